/*
 * Gives a resource a `timeouts` block and wraps its create, update and delete so that each runs
 * under the limit the block sets. withTimeouts is the entry point: it extends the schema and then
 * replaces the operations with closures that read the limit at call time. ParseDuration serves
 * both the validation of the block and the reading of the limit, so the two accept the same texts.
 * An update that touches only settings of the provider itself ends before the service is asked.
 */
#include "kestovar/provider/timeouts.h"

#include <cmath>
#include <vector>

#include <fmt/format.h>

#include "base/gofmt.h"
#include "base/log.h"
#include "kestovar/records/common.h"
#include "ksvrsdk/operation_deadline.h"
#include "schema/framework/resource_data.h"

namespace kestovar {

namespace {

using schema::ValueType;

// Zero marks an unknown unit; ParseDuration turns it into an error.
double unitMilliseconds(std::string_view unit) {
  if (unit == "ms") return 1;
  if (unit == "s") return 1000;
  if (unit == "m") return 60 * 1000;
  if (unit == "h") return 60 * 60 * 1000;
  return 0;
}

// The limit of `operation` ("create") that the resource's block sets, or the default.
base::Result<std::chrono::milliseconds> limitOf(const schema::ResourceData& d,
                                                const std::string& operation) {
  const schema::Datum::List blocks = d.GetList("timeouts");
  if (blocks.empty()) return std::chrono::milliseconds(kDefaultTimeout);
  const auto& block = blocks.front().AsMap();
  auto it = block.find(operation);
  // A limit that is left out, empty or not a text gives the default, so a block may set just one
  // of the three operations.
  if (it == block.end() || it->second.kind() != schema::Datum::Kind::kString ||
      it->second.AsString().empty()) {
    return std::chrono::milliseconds(kDefaultTimeout);
  }
  auto limit = ParseDuration(it->second.AsString());
  // The prefix tells which limit is wrong, for example "timeouts.create: ".
  if (!limit.ok()) return limit.error().WithPrefix("timeouts." + operation + ": ");
  return limit;
}

schema::CrudFunc underDeadline(schema::CrudFunc operation, std::string name) {
  // An operation the resource lacks must stay empty; wrapped, it would look present and fail only
  // when called.
  if (!operation) return operation;
  return [operation, name](schema::ResourceData& d, const schema::Meta& meta) -> base::Status {
    auto limit = limitOf(d, name);
    if (!limit.ok()) return limit.error();
    // The limit counts from the start of this call, on a clock that changes of the system time do
    // not shift. The object must be a named local so that it lives until the operation returns.
    ksvrsdk::OperationDeadline deadline(std::chrono::steady_clock::now() + *limit);
    return operation(d, meta);
  };
}

// An update whose only change is the `timeouts` block (or another setting of the provider's
// own, such as allow_overwrite) has nothing to send: the new values reach the state from the
// plan.
schema::CrudFunc unlessOnlyTimeouts(schema::CrudFunc update, std::vector<std::string> attributes) {
  if (!update) return update;
  return [update, attributes](schema::ResourceData& d, const schema::Meta& meta) -> base::Status {
    for (const auto& name : attributes) {
      // The first real change is enough, and the full update then runs with all its data.
      if (d.HasChange(name)) return update(d, meta);
    }
    base::Logf("[DEBUG] only the timeouts block changed; nothing is sent to the service");
    return base::Ok();
  };
}

schema::ValidateFunc validateDuration() {
  return [](const schema::Datum& v, const std::string& key) {
    // Values of another kind are not judged here; limitOf falls back to the default for them.
    if (v.kind() != schema::Datum::Kind::kString) return schema::Validation{};
    if (auto parsed = ParseDuration(v.AsString()); !parsed.ok()) {
      return schema::Validation{{}, {key + ": " + parsed.error().message()}};
    }
    return schema::Validation{};
  };
}

schema::Schema limitAttribute(const char* operation) {
  return {.type = ValueType::kString,
          .optional = true,
          .description = fmt::format("How long a {} may take, for example `30m`; default `{}m`.",
                                     operation, kDefaultTimeout.count()),
          .validate = validateDuration()};
}

}  // namespace

// Adds up number and unit pairs: "1h30m" is 1 * 3600000 + 30 * 60000 = 5400000 ms. Fractions are
// allowed, so "1.5s" is 1500 ms. Units may come in any order and may repeat.
base::Result<std::chrono::milliseconds> ParseDuration(const std::string& text) {
  const auto invalid = [&text](const char* why) {
    return base::Error(fmt::format("invalid duration {}: {}", base::GoQuote(text), why));
  };
  if (text.empty()) return invalid("it is empty");
  double total = 0;
  size_t at = 0;
  while (at < text.size()) {
    const size_t number_end = text.find_first_not_of("0123456789.", at);
    // Catches a text that starts with a unit or a sign, such as "-5m".
    if (number_end == at) return invalid("a number must come before each unit");
    const std::string number = text.substr(at, number_end - at);
    // The digits run to the end of the text, as in "30" or the tail of "1m30".
    if (number_end == std::string::npos) return invalid("a unit (ms, s, m or h) must follow");
    const size_t unit_end = text.find_first_of("0123456789.", number_end);
    // Takes everything up to the next digit or dot, so "5m 30s" yields the unit "m " with its
    // space and is refused.
    const std::string unit = text.substr(number_end, unit_end - number_end);
    const double scale = unitMilliseconds(unit);
    if (scale == 0) return invalid("the units are ms, s, m and h");
    char* parsed_end = nullptr;
    const double value = std::strtod(number.c_str(), &parsed_end);
    // strtod stops at the first character it cannot use: "1.2.3" ends after "1.2", and a lone "."
    // yields nothing.
    if (parsed_end != number.c_str() + number.size()) return invalid("a number is malformed");
    total += value * scale;
    at = unit_end == std::string::npos ? text.size() : unit_end;
  }
  // A year is far beyond any wait of the service, and keeps the sum within the clock's range.
  constexpr double kMaxMilliseconds = 365.0 * 24 * 60 * 60 * 1000;
  // Must precede the cast, because converting an infinite or too large double to an integer is
  // undefined.
  if (!std::isfinite(total) || total > kMaxMilliseconds) return invalid("it is too long");
  // Drops fractions of a millisecond, so "1.5ms" becomes 1 ms.
  return std::chrono::milliseconds(static_cast<int64_t>(total));
}

schema::Resource withTimeouts(schema::Resource resource) {
  schema::Resource block;
  block.description = "Time limits of the operations on this object.";
  block.schema = {{"create", limitAttribute("create")},
                  {"update", limitAttribute("update")},
                  {"delete", limitAttribute("delete")}};
  // emplace leaves a `timeouts` attribute that the resource already has untouched.
  resource.schema.emplace(
      "timeouts", schema::Schema{.type = ValueType::kList,
                                 .optional = true,
                                 .description = "At most one block: how long a create, update or "
                                                "delete may wait for the service's tasks before "
                                                "its outcome counts as unknown and is looked up.",
                                 .max_items = 1,
                                 .elem = schema::ElemOf(std::move(block))});
  resource.create = underDeadline(std::move(resource.create), "create");
  std::vector<std::string> attributes;
  // Lists the attributes whose change calls for a request. An attribute that only the provider
  // itself uses must be excluded here too, or changing it alone would send an update.
  for (const auto& [name, attribute] : resource.schema) {
    if (name != "timeouts" && name != "id" && name != kAllowOverwrite) {
      attributes.push_back(name);
    }
  }
  // The deadline is the outer layer, so the limit is parsed, and a bad one reported, even when the
  // update then has nothing to send.
  resource.update = underDeadline(
      unlessOnlyTimeouts(std::move(resource.update), std::move(attributes)), "update");
  resource.destroy = underDeadline(std::move(resource.destroy), "delete");
  return resource;
}

}  // namespace kestovar
