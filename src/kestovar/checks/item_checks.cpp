/*
 * Both checks read their attributes through KnownText and return no findings when a value is
 * missing or unknown. The event check parses two times and compares them as instants; the
 * notification check tests the form of an address without looking anything up. Each gives at most
 * one error, attached to the attribute at fault.
 */
#include "kestovar/checks/item_checks.h"

#include <fmt/format.h>

#include "base/gofmt.h"
#include "kestovar/checks/config_values.h"
#include "ksvrsdk/time_value.h"

namespace kestovar {
namespace {

using schema::Diagnostics;
using schema::Path;
using schema::Value;

// Strictly later, to the nanosecond: equal times are not later, so an event that ends at the
// instant it starts passes.
bool laterThan(const ksvrsdk::Time& a, const ksvrsdk::Time& b) {
  return a.Unix() != b.Unix() ? a.Unix() > b.Unix() : a.Nanosecond() > b.Nanosecond();
}

// An address with one "@", a local part, and a domain of at least two non-empty labels; nothing
// that a mail address cannot hold unquoted.
bool mailAddress(std::string_view text) {
  const size_t at = text.find('@');
  if (at == std::string_view::npos || at == 0 || text.find('@', at + 1) != std::string_view::npos) {
    return false;
  }
  for (const char ch : text) {
    // Where char is signed, bytes from 0x80 up are negative and would count as control characters
    // below; the cast lets non-ASCII text through.
    const auto c = static_cast<unsigned char>(ch);
    if (c <= 0x20 || c == 0x7F || ch == ',' || ch == ';' || ch == '<' || ch == '>') return false;
  }
  const std::string_view domain = text.substr(at + 1);
  if (domain.empty() || domain.front() == '.' || domain.back() == '.' ||
      domain.find("..") != std::string_view::npos) {
    return false;
  }
  return domain.find('.') != std::string_view::npos;
}

}  // namespace

Diagnostics CheckEventConfig(const Value& config) {
  Diagnostics out;
  const auto start_text = KnownText(AttributeOf(config, "start"));
  const auto end_text = KnownText(AttributeOf(config, "end"));
  if (!start_text || !end_text || start_text->empty() || end_text->empty()) return out;
  auto start = ksvrsdk::Time::Parse(*start_text);
  auto end = ksvrsdk::Time::Parse(*end_text);
  // A time that does not parse gives no finding here, as there is nothing to compare.
  if (!start.ok() || !end.ok() || !laterThan(*start, *end)) return out;
  out.push_back(schema::ErrorDiagnostic(
      fmt::format("kestovar_event: end {} is before start {}", base::GoQuote(*end_text),
                  base::GoQuote(*start_text)),
      "An event ends after it starts; leave end out for an event without an end.",
      Path::Root("end")));
  return out;
}

Diagnostics CheckNotificationConfig(const Value& config) {
  Diagnostics out;
  const auto email = KnownText(AttributeOf(config, "email"));
  if (!email || mailAddress(*email)) return out;
  out.push_back(schema::ErrorDiagnostic(
      fmt::format("kestovar_notification: email {} is not a mail address", base::GoQuote(*email)),
      "Write one address such as ops@example.com: a name, \"@\" and a domain.",
      Path::Root("email")));
  return out;
}

}  // namespace kestovar
