/*
 * Wraps a transport and logs one line for each exchange that passes through it, once the answer or
 * error is there. The answer goes back to the caller unchanged, whether or not it was logged. The
 * stage keeps no state besides the inner transport, to which it also forwards Interrupt.
 */
#include "ksvrsdk/trace_stage.h"

#include <chrono>

#include <fmt/format.h>

#include "base/log.h"
#include "base/utf8_prefix.h"
#include "ksvrsdk/url.h"

namespace ksvrsdk {
namespace {

constexpr const char* kTraceTag = "[TRACE]";
constexpr size_t kShownBodyBytes = 4096;

// `body` on one line: control characters escaped, cut after kShownBodyBytes (at a character
// boundary) with the whole size named.
std::string shownBody(const std::string& body) {
  std::string out;
  const std::string_view shown = base::Utf8Prefix(body, kShownBodyBytes);
  for (const char ch : shown) {
    // Through a signed char, bytes from 0x80 up would be negative and pass for control characters;
    // as unsigned they are copied, which keeps UTF-8 text whole. A tab comes out as "\x09".
    const auto c = static_cast<unsigned char>(ch);
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c < 0x20 || c == 0x7F) {
      out += fmt::format("\\x{:02x}", c);
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  if (shown.size() < body.size()) out += fmt::format("… ({} bytes)", body.size());
  return out;
}

class TraceStage : public Transport {
 public:
  explicit TraceStage(std::shared_ptr<Transport> inner) : inner_(std::move(inner)) {}

  base::Result<ResponsePtr> RoundTrip(const HTTPRequest& request) override {
    // Tested first, so that with tracing off an exchange costs neither clock reads nor formatting.
    if (!base::LogEnabled(kTraceTag)) return inner_->RoundTrip(request);
    const auto started = std::chrono::steady_clock::now();
    auto answer = inner_->RoundTrip(request);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - started);
    // Covers both directions, since the answer to a request with credentials may hold secrets too.
    const bool bodies = !request.carries_credentials;
    const std::string sent =
        request.body.empty() || !bodies ? "" : fmt::format("; sent: {}", shownBody(request.body));
    if (!answer.ok()) {
      // The URL can carry a password of its own, so it is redacted whatever the request holds.
      base::Log(fmt::format("{} {} {}: failed after {} ms: {}{}", kTraceTag, request.method,
                            RedactURL(request.url), took.count(), answer.error().message(), sent));
    } else {
      base::Log(fmt::format("{} {} {}: {} in {} ms{}{}", kTraceTag, request.method,
                            RedactURL(request.url), (*answer)->status, took.count(), sent,
                            bodies ? "; answered: " + shownBody((*answer)->body) : ""));
    }
    return answer;
  }

  void Interrupt() override { inner_->Interrupt(); }

 private:
  std::shared_ptr<Transport> inner_;
};

}  // namespace

std::shared_ptr<Transport> NewTraceStage(std::shared_ptr<Transport> inner) {
  return std::make_shared<TraceStage>(std::move(inner));
}

}  // namespace ksvrsdk
