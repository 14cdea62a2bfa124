/*
 * Splits absolute URLs into their parts, writes them back as text and masks passwords for display.
 * URL::Parse cuts the text from the outside in, has checkHost judge the authority and stores the
 * path decoded, while user, query and fragment stay as written. String reverses this, with
 * EscapedPath encoding the path again. RedactURL works on plain text without parsing, so Parse can
 * use it in errors about text that is no valid URL.
 */
#include "ksvrsdk/url.h"

#include <cctype>

#include <fmt/format.h>

#include "base/gofmt.h"

namespace ksvrsdk {
namespace {

bool isHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// `text` with its %XX escapes decoded; the error names a malformed escape.
base::Result<std::string> unescaped(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    // Both digits must lie inside the text: in "ab%4" the escape starts at 2 and 2 + 2 reaches the
    // size 4, so "%4" is reported. The check also ensures that stoi below gets two hex digits and
    // cannot throw.
    if (i + 2 >= text.size() || !isHex(text[i + 1]) || !isHex(text[i + 2])) {
      return base::Error(fmt::format("invalid URL escape {}", base::GoQuote(text.substr(i, 3))));
    }
    out.push_back(static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16)));
    // Skips the two digits; the loop's own step passes the '%'.
    i += 2;
  }
  return out;
}

bool validScheme(std::string_view scheme) {
  if (scheme.empty() || !std::isalpha(static_cast<unsigned char>(scheme[0]))) return false;
  for (const char c : scheme) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') {
      return false;
    }
  }
  return true;
}

// Checks the host and port of an authority ("host", "host:port", "[v6]:port").
base::Status checkHost(std::string_view host) {
  std::string_view port;
  if (!host.empty() && host.front() == '[') {
    const size_t close = host.find(']');
    if (close == std::string_view::npos) return base::Error("missing ']' in host");
    const std::string_view after = host.substr(close + 1);
    if (!after.empty() && after.front() != ':') {
      return base::Error(fmt::format("invalid port {} after host", base::GoQuote(after)));
    }
    if (!after.empty()) port = after.substr(1);
    if (close == 1) return base::Error("empty address in host");
  } else {
    // The last colon starts the port. Any colon left before it is refused below, so an IPv6
    // address is accepted only in brackets: "::1" leaves the host ":" and fails.
    const size_t colon = host.rfind(':');
    if (colon != std::string_view::npos) {
      port = host.substr(colon + 1);
      host = host.substr(0, colon);
    }
    if (host.empty()) return base::Error("missing host");
    for (const char c : host) {
      const auto u = static_cast<unsigned char>(c);
      if (u <= ' ' || u == 0x7f || c == '<' || c == '>' || c == '"' || c == '\\' || c == '^' ||
          c == '`' || c == '{' || c == '|' || c == '}' || c == ':') {
        return base::Error(fmt::format("invalid character {} in host name",
                                       base::GoQuote(std::string_view(&c, 1))));
      }
    }
  }
  // No port and an empty one ("host:") both pass.
  if (port.empty()) return base::Status();
  long number = 0;
  for (const char c : port) {
    // The limit is tested after each digit, so number cannot overflow however long the port is:
    // "65536" fails at its last digit, when 6553 * 10 + 6 exceeds 65535.
    if (!std::isdigit(static_cast<unsigned char>(c)) ||
        (number = number * 10 + (c - '0')) > 65535) {
      return base::Error(
          fmt::format("invalid port {} after host", base::GoQuote(":" + std::string(port))));
    }
  }
  return base::Status();
}

// Tells which bytes a path may carry unescaped. '%', '?' and '#' are not among them: written bare,
// they would read as an escape or as the start of the query or fragment.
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

// An absolute URL with an authority: scheme "://" [userinfo "@"] host [":" port] path
// ["?" query] ["#" fragment]. Dot segments stay as written: request paths go out exactly as
// they are built.
base::Result<URL> URL::Parse(std::string_view text) {
  // Errors quote the URL, so its password is masked first.
  auto fail = [&](const std::string& reason) {
    return base::Error(fmt::format("parse {}: {}", base::GoQuote(RedactURL(text)), reason));
  };
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u < ' ' || u == 0x7f) return fail("invalid control character in URL");
  }
  const size_t scheme_end = text.find("://");
  if (scheme_end == std::string_view::npos || !validScheme(text.substr(0, scheme_end))) {
    return fail("missing protocol scheme");
  }
  URL url;
  url.Scheme = std::string(text.substr(0, scheme_end));
  std::string_view rest = text.substr(scheme_end + 3);
  // The fragment goes before the query, because a '?' after the '#' belongs to the fragment:
  // "h/p?a#b?c" has the query "a" and the fragment "b?c".
  if (const size_t hash = rest.find('#'); hash != std::string_view::npos) {
    url.Fragment = std::string(rest.substr(hash + 1));
    rest = rest.substr(0, hash);
  }
  if (const size_t question = rest.find('?'); question != std::string_view::npos) {
    url.RawQuery = std::string(rest.substr(question + 1));
    rest = rest.substr(0, question);
  }
  // With the query already cut off, a slash inside it cannot be taken for the path: "h?x=/y" has
  // the host "h" and the path "/".
  const size_t slash = rest.find('/');
  std::string_view authority = rest.substr(0, slash);
  const std::string_view path = slash == std::string_view::npos ? "/" : rest.substr(slash);
  // The last '@' ends the user part, so "u:p@w@h" gives the user "u:p@w" and the host "h".
  if (const size_t at = authority.rfind('@'); at != std::string_view::npos) {
    url.User = std::string(authority.substr(0, at));
    authority = authority.substr(at + 1);
  }
  if (auto host = checkHost(authority); !host.ok()) return fail(host.error().message());
  url.Host = std::string(authority);
  auto decoded = unescaped(path);
  if (!decoded.ok()) return fail(decoded.error().message());
  url.Path = std::move(decoded).value();
  return url;
}

std::string URL::EscapedPath() const {
  static constexpr char kHexDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(Path.size());
  for (const char ch : Path) {
    const auto c = static_cast<unsigned char>(ch);
    if (keptInPath(c)) {
      out.push_back(ch);
    } else {
      // The high four bits give the first digit and the low four the second: a space, 0x20,
      // becomes "%20". The array has no terminating zero, hence the explicit size in append.
      const char escaped[] = {'%', kHexDigits[c >> 4], kHexDigits[c & 0xF]};
      out.append(escaped, sizeof(escaped));
    }
  }
  return out;
}

std::string URL::String() const {
  const std::string path = EscapedPath();
  std::string out;
  // The 7 is room for "://", '@', '/', '?' and '#'.
  out.reserve(Scheme.size() + User.size() + Host.size() + path.size() + RawQuery.size() +
              Fragment.size() + 7);
  out += Scheme;
  out += "://";
  if (!User.empty()) {
    out += User;
    out += '@';
  }
  out += Host;
  // Parse always stores a leading slash, but a Path set by hand may lack it and would otherwise
  // run into the host.
  if (!path.empty() && path.front() != '/') out.push_back('/');
  out += path;
  if (!RawQuery.empty()) {
    out += '?';
    out += RawQuery;
  }
  if (!Fragment.empty()) {
    out += '#';
    out += Fragment;
  }
  return out;
}

std::string RedactURL(std::string_view url) {
  const size_t scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos) return std::string(url);
  const size_t authority = scheme_end + 3;
  // The search for '@' stops where the authority ends, so one in the path or query is not mistaken
  // for the end of a user part.
  const size_t authority_end = url.find_first_of("/?#", authority);
  const std::string_view host_part = url.substr(authority, authority_end - authority);
  const size_t at = host_part.rfind('@');
  if (at == std::string_view::npos) return std::string(url);
  // The first colon ends the user name, as the password may hold more of them; a user without a
  // password is left as it is.
  const size_t colon = host_part.substr(0, at).find(':');
  if (colon == std::string_view::npos) return std::string(url);
  std::string out(url.substr(0, authority + colon + 1));
  out += "xxxxx";
  out += url.substr(authority + at);
  return out;
}

}  // namespace ksvrsdk
