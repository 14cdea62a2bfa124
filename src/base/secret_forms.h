// The forms in which a service may echo a secret it was sent: encoded for a form, a URL or a
// JSON string.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace base {

// `secret` itself and, without repeats: application/x-www-form-urlencoded (space as "+"),
// percent-encoded as RFC 3986 would for a query and for a path segment, each with upper- and
// lower-case hex; and the inside of a JSON string as JSON writers produce it (with or without
// "\/", with non-ASCII characters and "<", ">", "&" as \uXXXX or not, upper- or lower-case hex),
// also quoted again once and twice, as when a message quotes a JSON text holding it.
std::vector<std::string> SecretForms(std::string_view secret);

}  // namespace base
