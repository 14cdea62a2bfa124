#include "ksvrsdk/url.h"

#include <curl/curl.h>

#include <memory>

#include <fmt/format.h>

#include "base/gofmt.h"

namespace ksvrsdk {
namespace {

using CurlURL = std::unique_ptr<CURLU, decltype(&curl_url_cleanup)>;

// One part of a parsed URL, "" when it is absent.
std::string part(CURLU* handle, CURLUPart which, unsigned int flags = 0) {
  char* value = nullptr;
  if (curl_url_get(handle, which, &value, flags) != CURLUE_OK || value == nullptr) return {};
  std::string text(value);
  curl_free(value);
  return text;
}

bool keptInPath(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  switch (c) {
    case '-':
    case '_':
    case '.':
    case '~':
    case '$':
    case '&':
    case '+':
    case ',':
    case '/':
    case ':':
    case ';':
    case '=':
    case '@':
      return true;
    default:
      return false;
  }
}

}  // namespace

base::Result<URL> URL::Parse(std::string_view text) {
  CurlURL handle(curl_url(), &curl_url_cleanup);
  if (!handle) return base::Error("parse: out of memory");
  const std::string input(text);
  // Dot segments stay as written: request paths go out exactly as they are built.
  const CURLUcode rc = curl_url_set(handle.get(), CURLUPART_URL, input.c_str(), CURLU_PATH_AS_IS);
  if (rc != CURLUE_OK) {
    return base::Error(
        fmt::format("parse {}: {}", base::GoQuote(RedactURL(text)), curl_url_strerror(rc)));
  }
  URL url;
  url.Scheme = part(handle.get(), CURLUPART_SCHEME);
  url.User = part(handle.get(), CURLUPART_USER);
  const std::string password = part(handle.get(), CURLUPART_PASSWORD);
  if (!password.empty()) url.User += ":" + password;
  url.Host = part(handle.get(), CURLUPART_HOST);
  const std::string port = part(handle.get(), CURLUPART_PORT);
  if (!port.empty()) url.Host += ":" + port;
  url.Path = part(handle.get(), CURLUPART_PATH, CURLU_URLDECODE);
  url.RawQuery = part(handle.get(), CURLUPART_QUERY);
  url.Fragment = part(handle.get(), CURLUPART_FRAGMENT);
  return url;
}

std::string URL::EscapedPath() const {
  std::string out;
  for (const char ch : Path) {
    const auto c = static_cast<unsigned char>(ch);
    if (keptInPath(c)) {
      out.push_back(ch);
    } else {
      out += fmt::format("%{:02X}", c);
    }
  }
  return out;
}

std::string URL::String() const {
  std::string out = Scheme + "://";
  if (!User.empty()) out += User + "@";
  out += Host;
  const std::string path = EscapedPath();
  if (!path.empty() && path.front() != '/') out.push_back('/');
  out += path;
  if (!RawQuery.empty()) out += "?" + RawQuery;
  if (!Fragment.empty()) out += "#" + Fragment;
  return out;
}

std::string RedactURL(std::string_view url) {
  const size_t scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos) return std::string(url);
  const size_t authority = scheme_end + 3;
  const size_t authority_end = url.find_first_of("/?#", authority);
  const std::string_view host_part = url.substr(authority, authority_end - authority);
  const size_t at = host_part.rfind('@');
  if (at == std::string_view::npos) return std::string(url);
  const size_t colon = host_part.substr(0, at).find(':');
  if (colon == std::string_view::npos) return std::string(url);
  std::string out(url.substr(0, authority + colon + 1));
  out += "xxxxx";
  out += url.substr(authority + at);
  return out;
}

}  // namespace ksvrsdk
