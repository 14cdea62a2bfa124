// The process logger: one whole line per write to standard error (the host collects it).
// The host keeps a provider's lines only from its provider log level up (TF_LOG_PROVIDER, else
// TF_LOG; neither set means off), reading the level from each line's tag ("[DEBUG]", "[INFO]" …;
// a line without a tag counts as DEBUG). Lines the host would drop are not written, and not
// even formatted by Logf. Every line is masked first: the secrets registered with AddSecret
// (base/secrets.h) show as "REDACTED".
#pragma once

#include <fmt/format.h>

#include <functional>
#include <string>
#include <string_view>

#include "base/secrets.h"

namespace base {

// Whether a line starting like `text` would be kept: always while a sink is set.
bool LogEnabled(std::string_view text);

// Writes `text` to standard error in one write, adding a line feed when it has none.
void Log(std::string_view text);

template <class... Args>
void Logf(fmt::format_string<Args...> format, Args&&... args) {
  const fmt::string_view text = format;
  if (!LogEnabled(std::string_view(text.data(), text.size()))) return;
  Log(fmt::format(format, std::forward<Args>(args)...));
}

// The levels of the host's logger, lowest first.
enum class LogLevel { kTrace, kDebug, kInfo, kWarn, kError, kOff };

// The host's provider log level from the values of TF_LOG and TF_LOG_PROVIDER ("" when unset):
// TF_LOG_PROVIDER wins when set; neither set is kOff; a value the host does not know (or JSON)
// makes it log everything.
LogLevel HostLogLevel(std::string_view tf_log, std::string_view tf_log_provider);

// The level of a line from its tag.
LogLevel LineLevel(std::string_view line);

// Replaces standard error as the destination of log lines (tests capture them); an empty
// function restores standard error. The sink receives each line with its line feed.
using LogSink = std::function<void(std::string_view line)>;
void SetLogSink(LogSink sink);

}  // namespace base
