// The libcurl transport. Easy handles are pooled: a handle keeps its open connections (and its
// TLS sessions and DNS entries) after a request, so the next request that takes it from the pool,
// on whichever thread, reuses them.
#include <curl/curl.h>

#include <cstdlib>
#include <mutex>
#include <vector>

#include <fmt/format.h>

#include "ksvrsdk/http.h"

namespace ksvrsdk {
namespace {

struct Collected {
  std::string status_line;
  Headers headers;
  std::string body;
};

// Callbacks run inside libcurl's C code: nothing may be thrown through it. Returning fewer bytes
// than given makes libcurl end the transfer with a write error instead.
size_t onBody(char* data, size_t size, size_t count, void* user) noexcept {
  try {
    static_cast<Collected*>(user)->body.append(data, size * count);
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

class curlTransport : public Transport {
 public:
  ~curlTransport() override {
    for (CURL* handle : idle_) curl_easy_cleanup(handle);
  }

  base::Result<ResponsePtr> RoundTrip(const HTTPRequest& request) override {
    CURL* handle = acquire();
    if (handle == nullptr) return base::Error("curl: cannot create a handle");
    auto result = perform(handle, request);
    release(handle);
    return result;
  }

 private:
  CURL* acquire() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!idle_.empty()) {
        CURL* handle = idle_.back();
        idle_.pop_back();
        return handle;
      }
    }
    return curl_easy_init();
  }

  void release(CURL* handle) {
    std::lock_guard<std::mutex> lock(mutex_);
    idle_.push_back(handle);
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

  // libcurl itself reads http_proxy, https_proxy, all_proxy and no_proxy from the environment.
  static base::Result<ResponsePtr> perform(CURL* handle, const HTTPRequest& request) {
    curl_easy_reset(handle);
    Collected collected;
    CurlHeaders headers(request.headers);
    char error_text[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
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
    setMethod(handle, request);

    const CURLcode rc = curl_easy_perform(handle);
    // The buffers set above live on this stack frame; the handle must not keep them.
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, nullptr);
    if (rc != CURLE_OK) {
      return base::Error(error_text[0] != '\0' ? std::string(error_text)
                                               : std::string(curl_easy_strerror(rc)));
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

  std::mutex mutex_;
  std::vector<CURL*> idle_;
};

}  // namespace

std::shared_ptr<Transport> NewCurlTransport() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  return std::make_shared<curlTransport>();
}

}  // namespace ksvrsdk
