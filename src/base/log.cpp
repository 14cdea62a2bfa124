/*
 * Drops, masks and writes log lines, or hands them to a sink. A line passes the level check first,
 * then gets its line feed and its masking, and only then is the mutex taken that orders output and
 * guards the sink. The atomic flag lets the level check see a sink without that lock.
 */
#include "base/log.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <mutex>

namespace base {
namespace {

std::mutex& sinkMutex() {
  static std::mutex m;
  return m;
}

LogSink& sink() {
  static LogSink s;
  return s;
}

// Mirrors whether sink() is set, so that LogEnabled takes no lock.
std::atomic<bool> has_sink{false};

std::string_view envOrEmpty(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr ? std::string_view(v) : std::string_view();
}

// The environment is read on the first call only; changing TF_LOG later has no effect.
LogLevel hostLevel() {
  static const LogLevel kLevel = HostLogLevel(envOrEmpty("TF_LOG"), envOrEmpty("TF_LOG_PROVIDER"));
  return kLevel;
}

bool equalsUpper(std::string_view a, std::string_view upper) {
  return a.size() == upper.size() &&
         std::equal(a.begin(), a.end(), upper.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == y;
         });
}

void writeAll(std::string_view line) {
  const char* p = line.data();
  size_t left = line.size();
  while (left > 0) {
    // write may take only part of the line, so the loop goes on from what is left; a failure other
    // than EINTR drops the rest.
    ssize_t n = ::write(STDERR_FILENO, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
}

}  // namespace

LogLevel HostLogLevel(std::string_view tf_log, std::string_view tf_log_provider) {
  const std::string_view value = tf_log_provider.empty() ? tf_log : tf_log_provider;
  if (value.empty()) return LogLevel::kOff;
  struct Named {
    std::string_view name;
    LogLevel level;
  };
  for (const Named& n : {Named{"TRACE", LogLevel::kTrace}, Named{"DEBUG", LogLevel::kDebug},
                         Named{"INFO", LogLevel::kInfo}, Named{"WARN", LogLevel::kWarn},
                         Named{"ERROR", LogLevel::kError}, Named{"OFF", LogLevel::kOff}}) {
    if (equalsUpper(value, n.name)) return n.level;
  }
  return LogLevel::kTrace;
}

// The tag must open the line: "[WARN] x" is kWarn, but " [WARN] x" is kDebug.
LogLevel LineLevel(std::string_view line) {
  for (const auto& [tag, level] :
       {std::pair{"[TRACE]", LogLevel::kTrace}, std::pair{"[INFO]", LogLevel::kInfo},
        std::pair{"[WARN]", LogLevel::kWarn}, std::pair{"[ERROR]", LogLevel::kError}}) {
    if (line.rfind(tag, 0) == 0) return level;
  }
  return LogLevel::kDebug;
}

bool LogEnabled(std::string_view text) {
  if (has_sink.load(std::memory_order_relaxed)) return true;
  const LogLevel host = hostLevel();
  return host != LogLevel::kOff && LineLevel(text) >= host;
}

void Log(std::string_view text) {
  if (!LogEnabled(text)) return;
  std::string line(text);
  if (line.empty() || line.back() != '\n') line.push_back('\n');
  MaskSecrets(&line);
  std::lock_guard<std::mutex> lock(sinkMutex());
  if (sink()) {
    // Runs with the mutex held, so a sink must not call Log or SetLogSink itself.
    sink()(line);
  } else {
    writeAll(line);
  }
}

void SetLogSink(LogSink s) {
  std::lock_guard<std::mutex> lock(sinkMutex());
  // Tested before the move on the next line, which may leave `s` empty.
  has_sink.store(static_cast<bool>(s));
  sink() = std::move(s);
}

}  // namespace base
