// When an idle pooled connection may carry the next request. A server closes a connection that
// stayed idle past its keep-alive time-out, and a change written into one that it is closing is
// lost without an answer, so a change takes only a connection idle well below that time-out
// (half of what the server announced in "Keep-Alive: timeout=N", or a short default when it
// announced none); a read, which may go out again, takes one idle up to the time-out.
#pragma once

#include <chrono>
#include <optional>
#include <string_view>

namespace ksvrsdk {

// Reads may reuse a connection idle this long when the server announced no time-out.
inline constexpr std::chrono::seconds kReadIdleLimit{90};
// Changes may reuse a connection idle this long when the server announced no time-out: below
// the shortest time-outs servers commonly keep (5 s).
inline constexpr std::chrono::milliseconds kChangeIdleLimit{2000};

// The "timeout" parameter of a "Keep-Alive" header value ("timeout=5, max=100"); none when
// absent or unreadable.
std::optional<std::chrono::seconds> KeepAliveTimeout(std::string_view header);

// Whether a connection idle for `idle`, whose server announced `server_timeout`, may carry a
// change (`change`) or a read.
bool MayReuse(bool change, std::chrono::steady_clock::duration idle,
              std::optional<std::chrono::seconds> server_timeout);

}  // namespace ksvrsdk
