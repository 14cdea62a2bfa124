// A parsed absolute URL: the base URL of the client and the URLs derived from it.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace ksvrsdk {

struct URL {
  std::string Scheme;
  std::string User;  // user information as written, without the "@"
  std::string Host;  // host name or bracketed address, with ":port" when one was given
  std::string Path;  // decoded
  std::string RawQuery;
  std::string Fragment;  // as written

  // Parses an absolute URL; the error names the text and what is wrong with it.
  static base::Result<URL> Parse(std::string_view text);

  // Path with every byte that a URL path may not hold percent-encoded.
  std::string EscapedPath() const;
  // The URL as text; the query is written unchanged.
  std::string String() const;
};

// `url` with the password of its user information replaced by "xxxxx", for logs and errors.
std::string RedactURL(std::string_view url);

}  // namespace ksvrsdk
