// The process logger: one whole line per write to standard error (the host collects it).
#pragma once

#include <fmt/format.h>

#include <functional>
#include <string>
#include <string_view>

namespace base {

// Writes `text` to standard error in one write, adding a line feed when it has none.
void Log(std::string_view text);

template <class... Args>
void Logf(fmt::format_string<Args...> format, Args&&... args) {
  Log(fmt::format(format, std::forward<Args>(args)...));
}

// Replaces standard error as the destination of log lines (tests capture them); an empty
// function restores standard error. The sink receives each line with its line feed.
using LogSink = std::function<void(std::string_view line)>;
void SetLogSink(LogSink sink);

}  // namespace base
