// The libcurl transport. Each request runs on a pooled pair of an easy handle and a multi
// handle: the multi handle keeps the open connections (and the DNS entries) after a request, so
// the next request that takes the pair from the pool, on whichever thread, reuses them; and its
// wait can be woken from another thread, which is how Interrupt ends requests in flight.
#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <set>
#include <vector>

#include <fmt/format.h>

#include "ksvrsdk/http.h"
#include "ksvrsdk/request_error.h"

namespace ksvrsdk {
namespace {

// The longest wait between two looks at the interrupt flag, should a wake-up get lost.
constexpr int kPollMillis = 200;

using Clock = std::chrono::steady_clock;

struct Collected {
  std::string status_line;
  Headers headers;
  std::string body;
  size_t max_body = kMaxAnswerBytes;
  bool too_large = false;
  // When a byte last moved either way, and how many had moved by then.
  Clock::time_point last_moved = Clock::now();
  curl_off_t moved = 0;
};

// Progress callback: notes when the transfer last moved.
int onProgress(void* user, curl_off_t, curl_off_t down, curl_off_t, curl_off_t up) noexcept {
  auto* out = static_cast<Collected*>(user);
  if (down + up != out->moved) {
    out->moved = down + up;
    out->last_moved = Clock::now();
  }
  return 0;
}

// Callbacks run inside libcurl's C code: nothing may be thrown through it. Returning fewer bytes
// than given makes libcurl end the transfer with a write error instead.
size_t onBody(char* data, size_t size, size_t count, void* user) noexcept {
  auto* out = static_cast<Collected*>(user);
  if (size * count > out->max_body - out->body.size()) {
    out->too_large = true;
    return 0;
  }
  out->last_moved = Clock::now();
  try {
    out->body.append(data, size * count);
  } catch (...) {
    return 0;
  }
  return size * count;
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' '))
    s.remove_suffix(1);
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

// Each status line (there are several after "100 Continue") starts the headers afresh.
size_t onHeader(char* data, size_t size, size_t count, void* user) noexcept {
  auto* out = static_cast<Collected*>(user);
  out->last_moved = Clock::now();
  const std::string_view line(data, size * count);
  try {
    if (line.rfind("HTTP/", 0) == 0) {
      out->status_line = std::string(trimmed(line));
      out->headers.clear();
    } else if (const size_t colon = line.find(':'); colon != std::string_view::npos) {
      out->headers.emplace_back(std::string(trimmed(line.substr(0, colon))),
                                std::string(trimmed(line.substr(colon + 1))));
    }
  } catch (...) {
    return 0;
  }
  return size * count;
}

const char* reasonPhrase(long code) {
  switch (code) {
    case 200:
      return "OK";
    case 201:
      return "Created";
    case 202:
      return "Accepted";
    case 204:
      return "No Content";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 409:
      return "Conflict";
    case 429:
      return "Too Many Requests";
    case 500:
      return "Internal Server Error";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    case 504:
      return "Gateway Timeout";
    default:
      return "";
  }
}

// "404 Not Found": the code and reason of the status line, or the standard reason when the
// line has none (as in HTTP/2).
std::string statusText(const std::string& status_line, long code) {
  const size_t space = status_line.find(' ');
  if (space != std::string::npos) {
    const std::string_view rest = trimmed(std::string_view(status_line).substr(space + 1));
    if (rest.find(' ') != std::string_view::npos) return std::string(rest);
  }
  const std::string reason = reasonPhrase(code);
  return reason.empty() ? std::to_string(code) : fmt::format("{} {}", code, reason);
}

const char* caBundleFromEnvironment() {
  for (const char* name : {"CURL_CA_BUNDLE", "SSL_CERT_FILE"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return nullptr;
}

class CurlHeaders {
 public:
  explicit CurlHeaders(const Headers& headers) {
    for (const auto& [name, value] : headers) {
      add(value.empty() ? name + ";" : name + ": " + value);
    }
    add("Expect:");
  }
  ~CurlHeaders() { curl_slist_free_all(list_); }
  CurlHeaders(const CurlHeaders&) = delete;
  CurlHeaders& operator=(const CurlHeaders&) = delete;
  curl_slist* get() const { return list_; }

 private:
  void add(const std::string& line) {
    if (curl_slist* next = curl_slist_append(list_, line.c_str())) list_ = next;
  }
  curl_slist* list_ = nullptr;
};

// Errors that libcurl reports before anything of the request was written.
bool failedBeforeSending(CURLcode rc) {
  switch (rc) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
      return true;
    default:
      return false;
  }
}

// How a transfer run on a multi handle ended.
enum class Ending { kDone, kInterrupted, kStalled, kFailed };

bool idempotent(const std::string& method) { return method == "GET" || method == "HEAD"; }

// An easy handle with the multi handle it runs on.
struct Slot {
  CURL* easy = nullptr;
  CURLM* multi = nullptr;
};

class curlTransport : public Transport {
 public:
  explicit curlTransport(TransportOptions options) : options_(options) {
    options_.connect_timeout = std::min(options_.connect_timeout, options_.request_timeout);
    options_.stall_timeout = std::min(options_.stall_timeout, options_.request_timeout);
  }

  ~curlTransport() override {
    for (const Slot& slot : idle_) {
      curl_multi_cleanup(slot.multi);
      curl_easy_cleanup(slot.easy);
    }
  }

  base::Result<ResponsePtr> RoundTrip(const HTTPRequest& request) override {
    if (interrupted_) {
      return ClassifiedError("request not sent: the client was stopped", Delivery::kNotSent);
    }
    auto slot = acquire();
    if (!slot.ok()) return slot.error();
    auto result = perform(*slot, request);
    release(*slot);
    return result;
  }

  void Interrupt() override {
    interrupted_ = true;
    std::lock_guard<std::mutex> lock(mutex_);
    for (CURLM* multi : busy_) curl_multi_wakeup(multi);
  }

 private:
  base::Result<Slot> acquire() {
    std::lock_guard<std::mutex> lock(mutex_);
    Slot slot;
    if (!idle_.empty()) {
      slot = idle_.back();
      idle_.pop_back();
    } else {
      slot.easy = curl_easy_init();
      slot.multi = curl_multi_init();
      if (slot.easy == nullptr || slot.multi == nullptr) {
        curl_easy_cleanup(slot.easy);
        curl_multi_cleanup(slot.multi);
        return ClassifiedError("curl: cannot create a handle", Delivery::kNotSent);
      }
    }
    busy_.insert(slot.multi);
    return slot;
  }

  void release(const Slot& slot) {
    std::lock_guard<std::mutex> lock(mutex_);
    busy_.erase(slot.multi);
    idle_.push_back(slot);
  }

  static void setMethod(CURL* handle, const HTTPRequest& request) {
    if (request.method == "GET" && request.body.empty()) {
      curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
      return;
    }
    if (request.method == "HEAD") {
      curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
      return;
    }
    curl_easy_setopt(handle, CURLOPT_POST, 1L);
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(request.body.size()));
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, request.body.c_str());
    if (request.method != "POST") {
      curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
  }

  // libcurl re-sends a request by itself when a reused connection dies before any answer byte;
  // for a change that reached the service that would apply it twice. A fresh connection has no
  // such retry.
  static void setReuse(CURL* handle, const HTTPRequest& request) {
    if (!idempotent(request.method)) curl_easy_setopt(handle, CURLOPT_FRESH_CONNECT, 1L);
  }

  void setBounds(CURL* handle) const {
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(options_.connect_timeout.count()));
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS,
                     static_cast<long>(options_.request_timeout.count()));
    curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE,
                     static_cast<curl_off_t>(options_.max_answer_bytes));
  }

  // Runs the transfer on the slot's multi handle until it ends, stalls or the transport is
  // interrupted; `rc` gets libcurl's result of a transfer that ended.
  Ending run(const Slot& slot, const Collected& collected, CURLcode* rc) const {
    while (true) {
      int running = 0;
      if (curl_multi_perform(slot.multi, &running) != CURLM_OK) return Ending::kFailed;
      if (running == 0) {
        int queued = 0;
        while (CURLMsg* msg = curl_multi_info_read(slot.multi, &queued)) {
          if (msg->msg == CURLMSG_DONE && msg->easy_handle == slot.easy) {
            *rc = msg->data.result;
            return Ending::kDone;
          }
        }
        return Ending::kFailed;
      }
      if (interrupted_) return Ending::kInterrupted;
      if (Clock::now() - collected.last_moved > options_.stall_timeout) return Ending::kStalled;
      if (curl_multi_poll(slot.multi, nullptr, 0, kPollMillis, nullptr) != CURLM_OK) {
        return Ending::kFailed;
      }
    }
  }

  base::Error failure(Ending ending, CURLcode rc, const char* error_text,
                      const Collected& collected, bool sent) const {
    std::string text;
    if (ending == Ending::kInterrupted) {
      text = "request interrupted: the client was stopped";
    } else if (ending == Ending::kStalled) {
      text =
          fmt::format("request stalled: nothing moved for {} ms", options_.stall_timeout.count());
    } else if (ending == Ending::kFailed) {
      text = "curl: the transfer could not be run";
    } else if (collected.too_large || rc == CURLE_FILESIZE_EXCEEDED) {
      text =
          fmt::format("the answer is larger than the limit of {} bytes", options_.max_answer_bytes);
    } else {
      text = error_text[0] != '\0' ? std::string(error_text) : std::string(curl_easy_strerror(rc));
    }
    const bool not_sent = !sent || (ending == Ending::kDone && failedBeforeSending(rc));
    return ClassifiedError(std::move(text), not_sent ? Delivery::kNotSent : Delivery::kUnknown);
  }

  // libcurl itself reads http_proxy, https_proxy, all_proxy and no_proxy from the environment.
  base::Result<ResponsePtr> perform(const Slot& slot, const HTTPRequest& request) const {
    CURL* handle = slot.easy;
    curl_easy_reset(handle);
    Collected collected;
    collected.max_body = options_.max_answer_bytes;
    CurlHeaders headers(request.headers);
    char error_text[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(handle, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_TCP_KEEPALIVE, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    if (const char* bundle = caBundleFromEnvironment()) {
      curl_easy_setopt(handle, CURLOPT_CAINFO, bundle);
    }
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error_text);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &collected);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &collected);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &collected);
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    setMethod(handle, request);
    setReuse(handle, request);
    setBounds(handle);

    CURLcode rc = CURLE_FAILED_INIT;
    Ending ending = Ending::kFailed;
    if (curl_multi_add_handle(slot.multi, handle) == CURLM_OK) {
      ending = run(slot, collected, &rc);
      curl_multi_remove_handle(slot.multi, handle);
    }
    long request_bytes = 0;
    curl_easy_getinfo(handle, CURLINFO_REQUEST_SIZE, &request_bytes);
    // The buffers set above live on this stack frame; the handle must not keep them.
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, nullptr);
    if (ending != Ending::kDone || rc != CURLE_OK) {
      return failure(ending, rc, error_text, collected, request_bytes > 0);
    }
    long code = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &code);
    auto response = std::make_shared<Response>();
    response->status_code = static_cast<int>(code);
    response->status = statusText(collected.status_line, code);
    response->headers = std::move(collected.headers);
    response->body = std::move(collected.body);
    response->request_method = request.method;
    response->request_url = request.url;
    return ResponsePtr(std::move(response));
  }

  TransportOptions options_;
  std::atomic<bool> interrupted_{false};
  std::mutex mutex_;
  std::vector<Slot> idle_;
  std::set<CURLM*> busy_;
};

}  // namespace

std::shared_ptr<Transport> NewCurlTransport(TransportOptions options) {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  return std::make_shared<curlTransport>(options);
}

}  // namespace ksvrsdk
