/*
 * Decides whether a request goes through an HTTP proxy and, if so, which one and with what
 * credentials. The proxy variables are read once into a ProxySettings: the two proxy values are
 * kept as raw text, while the exception list is sorted into address ranges, host suffixes and a
 * bypass-all flag. For then picks the value by request scheme, checks the target against those
 * exceptions, and only afterwards parses the proxy value. A malformed proxy value is therefore
 * reported by For, and only for targets that are not bypassed.
 */
#include "ksvrsdk/proxy_settings.h"

#include <arpa/inet.h>
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>

#include <fmt/format.h>

#include "base/gofmt.h"
#include "ksvrsdk/url.h"

namespace ksvrsdk {
namespace {

std::string lowered(std::string_view s) {
  std::string out(s);
  // The lambda takes unsigned char because std::tolower is undefined for negative values, which
  // bytes above 0x7F would be where char is signed.
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::string_view trimmedSpace(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// The first of the two names that is set.
std::string either(const ProxySettings::Lookup& lookup, const char* upper, const char* lower) {
  std::string value = lookup(upper);
  // An empty value counts as unset, so an empty upper-case variable falls through to the
  // lower-case one.
  return value.empty() ? lookup(lower) : value;
}

// An IPv4 or IPv6 address in network order, 4 or 16 bytes; empty when `text` is none.
std::vector<unsigned char> addressBytes(std::string_view text) {
  // inet_pton needs NUL-terminated text, which a string_view does not promise.
  const std::string s(text);
  std::array<unsigned char, 16> bytes{};
  if (inet_pton(AF_INET, s.c_str(), bytes.data()) == 1) return {bytes.begin(), bytes.begin() + 4};
  if (inet_pton(AF_INET6, s.c_str(), bytes.data()) == 1) return {bytes.begin(), bytes.end()};
  return {};
}

// Covers IPv4 addresses starting with 127, the same range mapped into IPv6, and the IPv6 loopback.
// The empty result for a host name gives false.
bool isLoopback(const std::vector<unsigned char>& ip) {
  if (ip.size() == 4) return ip[0] == 127;
  if (ip.size() != 16) return false;
  const bool v4_mapped = std::all_of(ip.begin(), ip.begin() + 10, [](auto b) { return b == 0; }) &&
                         ip[10] == 0xff && ip[11] == 0xff;
  if (v4_mapped) return ip[12] == 127;
  return std::all_of(ip.begin(), ip.begin() + 15, [](auto b) { return b == 0; }) && ip[15] == 1;
}

// Whether `ip` lies in `range`: an address, or an address with "/bits".
bool inRange(const std::vector<unsigned char>& ip, std::string_view range) {
  const size_t slash = range.find('/');
  const std::vector<unsigned char> base = addressBytes(range.substr(0, slash));
  // Families are not mixed: an IPv4-mapped IPv6 address has 16 bytes and so does not match a
  // 4-byte IPv4 range.
  if (base.empty() || base.size() != ip.size()) return false;
  // Without a slash every bit counts, which makes a single address an exact match.
  size_t bits = base.size() * 8;
  if (slash != std::string_view::npos) {
    const std::string count(range.substr(slash + 1));
    char* end = nullptr;
    const unsigned long n = std::strtoul(count.c_str(), &end, 10);
    // A prefix that is empty, has trailing text or exceeds the address length makes the entry
    // match nothing.
    if (count.empty() || *end != '\0' || n > bits) return false;
    bits = n;
  }
  // Bits are compared from the most significant down. With /20, that is two whole bytes and the
  // top four bits of the third; with /0, nothing is compared and any address of the same family
  // matches.
  for (size_t i = 0; i < bits; ++i) {
    const unsigned char mask = static_cast<unsigned char>(0x80 >> (i % 8));
    if ((ip[i / 8] & mask) != (base[i / 8] & mask)) return false;
  }
  return true;
}

std::string percentDecoded(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // A percent sign without two hex digits after it is copied as it stands: "p%40ss" becomes
    // "p@ss", but "100%" is unchanged.
    if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
      out.push_back(static_cast<char>(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16)));
      i += 2;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

std::string basicCredential(std::string_view userinfo) {
  const std::string plain = percentDecoded(userinfo);
  // Base64 turns each started group of 3 bytes into 4 characters, and EVP_EncodeBlock adds a NUL,
  // hence the extra byte. Nine bytes need 12 + 1; the returned count, 12, leaves out the NUL,
  // which the resize then cuts off.
  std::string encoded(4 * ((plain.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()),
                                reinterpret_cast<const unsigned char*>(plain.data()),
                                static_cast<int>(plain.size()));
  encoded.resize(static_cast<size_t>(n));
  return "Basic " + encoded;
}

// The proxy named by `value` of variable `name`; as with the host, a value without a scheme
// means an http proxy.
base::Result<Proxy> parseProxy(const char* name, const std::string& value) {
  // Lets a value such as "proxyhost:3128" parse as a URL with a host and port.
  const std::string text = value.find("://") == std::string::npos ? "http://" + value : value;
  auto url = URL::Parse(text);
  if (!url.ok()) return base::Error(fmt::format("{}: {}", name, url.error().message()));
  if (lowered(url->Scheme) != "http") {
    return base::Error(fmt::format("{}: proxy scheme {} is not supported (only http)", name,
                                   base::GoQuote(url->Scheme)));
  }
  Proxy proxy;
  std::string_view host = url->Host;
  std::string_view port = "80";
  // The last colon separates a port only if no "]" follows it. In "[::1]:3128" it does, but in
  // "[::1]" it belongs to the address, so the port stays 80.
  if (const size_t colon = host.rfind(':');
      colon != std::string_view::npos && host.find(']', colon) == std::string_view::npos) {
    port = host.substr(colon + 1);
    host = host.substr(0, colon);
  }
  // The host is stored without brackets.
  if (host.size() >= 2 && host.front() == '[') host = host.substr(1, host.size() - 2);
  if (host.empty()) {
    return base::Error(
        fmt::format("{}: {} names no proxy host", name, base::GoQuote(RedactURL(value))));
  }
  proxy.host = std::string(host);
  proxy.port = std::string(port);
  if (!url->User.empty()) proxy.authorization = basicCredential(url->User);
  return proxy;
}

}  // namespace

ProxySettings ProxySettings::FromEnvironment(const Lookup& lookup) {
  ProxySettings settings;
  settings.http_proxy_ = either(lookup, "HTTP_PROXY", "http_proxy");
  settings.https_proxy_ = either(lookup, "HTTPS_PROXY", "https_proxy");
  const std::string no_proxy = either(lookup, "NO_PROXY", "no_proxy");
  // The views taken below point into no_proxy, which must outlive the loop.
  std::string_view rest = no_proxy;
  while (!rest.empty()) {
    const size_t comma = rest.find(',');
    std::string entry = lowered(trimmedSpace(rest.substr(0, comma)));
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    if (entry.empty()) continue;
    if (entry == "*") {
      settings.bypass_all_ = true;
      continue;
    }
    // Addresses are recognised before any port is split off, since the colons of an IPv6 address
    // would otherwise be taken for a port separator.
    if (entry.find('/') != std::string::npos || !addressBytes(entry).empty()) {
      settings.addresses_.push_back(entry);
      continue;
    }
    if (entry.front() == '[') {  // a bracketed address, perhaps with a port
      const size_t close = entry.find(']');
      if (close == std::string::npos) continue;
      std::string address = entry.substr(1, close - 1);
      if (close + 2 < entry.size() && entry[close + 1] == ':') {
        // Addresses with a port go among the host exceptions because addresses_ has no place for a
        // port. The leading dot follows the form used there, and true lets the address itself
        // match.
        settings.exceptions_.push_back({"." + address, entry.substr(close + 2), true});
      } else {
        settings.addresses_.push_back(std::move(address));
      }
      continue;
    }
    Exception exception;
    if (const size_t colon = entry.rfind(':'); colon != std::string::npos) {
      exception.port = entry.substr(colon + 1);
      entry.resize(colon);
    }
    // "*.corp.test" becomes ".corp.test", which is the form for names below the domain only.
    if (entry.rfind("*.", 0) == 0) entry.erase(0, 1);
    if (entry.empty()) continue;
    // The stored host always begins with a dot. "corp.test" is kept as ".corp.test" with
    // match_host set, so it covers the domain and what lies below it; an entry written with the
    // dot covers only the latter.
    exception.match_host = entry.front() != '.';
    exception.host = exception.match_host ? "." + entry : entry;
    settings.exceptions_.push_back(exception);
  }
  return settings;
}

ProxySettings ProxySettings::FromEnvironment() {
  return FromEnvironment([](const char* name) {
    // getenv returns null for an unset variable, and building a string from null is undefined, so
    // it becomes empty text.
    const char* value = std::getenv(name);
    return std::string(value != nullptr ? value : "");
  });
}

bool ProxySettings::bypasses(std::string_view host_text, std::string_view port) const {
  const std::string host = lowered(host_text);
  // Local targets are bypassed before the configured exceptions are looked at, so no setting can
  // send them to a proxy. An IPv6 host must come without brackets to be recognised as an address.
  if (host.empty() || host == "localhost") return true;
  const std::vector<unsigned char> ip = addressBytes(host);
  if (isLoopback(ip)) return true;
  if (bypass_all_) return true;
  if (!ip.empty()) {
    for (const std::string& range : addresses_) {
      if (inRange(ip, range)) return true;
    }
  }
  for (const Exception& e : exceptions_) {
    // The dot in e.host makes the match stop at a label boundary: ".corp.test" matches
    // "a.corp.test" but not "notcorp.test".
    const bool below = host.size() > e.host.size() &&
                       host.compare(host.size() - e.host.size(), e.host.size(), e.host) == 0;
    const bool itself = e.match_host && host == std::string_view(e.host).substr(1);
    // An exception without a port holds for all ports; otherwise the ports are compared as text.
    if ((below || itself) && (e.port.empty() || e.port == port)) {
      return true;
    }
  }
  return false;
}

base::Result<std::optional<Proxy>> ProxySettings::For(std::string_view scheme,
                                                      std::string_view host,
                                                      std::string_view port) const {
  // Any scheme other than https uses the http setting.
  const bool https = lowered(scheme) == "https";
  const std::string& value = https ? https_proxy_ : http_proxy_;
  // An empty optional means a direct connection, which is a success and distinct from the error
  // for an unusable proxy value.
  if (value.empty() || bypasses(host, port)) return std::optional<Proxy>();
  auto proxy = parseProxy(https ? "HTTPS_PROXY" : "HTTP_PROXY", value);
  if (!proxy.ok()) return proxy.error();
  return std::optional<Proxy>(std::move(proxy).value());
}

}  // namespace ksvrsdk
