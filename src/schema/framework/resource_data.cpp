/*
 * Resolves attribute reads and writes for one resource in layers: a value in written_ wins over
 * the host's values, and the schema's zero value fills the gap. Get, GetOk and HasChange share
 * lookup, while Set normalizes into written_, which StateOver later lays over a base object to
 * build the state. The identifier lives apart in id_, so lookup, Set and StateOver each treat `id`
 * as a special case.
 */
#include "schema/framework/resource_data.h"

#include <cstdlib>
#include <vector>

#include "schema/framework/convert.h"
#include "schema/framework/resource.h"

namespace schema {
namespace {

constexpr const char* kIdKey = "id";

// Empty parts are kept ("a..b" gives "a", "", "b"), and the result has at least one part, so
// parts[0] exists.
std::vector<std::string> splitKey(const std::string& key) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    size_t dot = key.find('.', start);
    parts.push_back(key.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
    if (dot == std::string::npos) return parts;
    start = dot + 1;
  }
}

// One step below `d`: a list index, a map key or a set element code.
std::optional<Datum> step(const Datum& d, const std::string& part) {
  switch (d.kind()) {
    case Datum::Kind::kList: {
      char* end = nullptr;
      unsigned long i = std::strtoul(part.c_str(), &end, 10);
      // Empty text needs its own test because strtoul then stops at the terminator, as it does
      // after a good number. "-1" wraps to a huge unsigned value and fails the range test.
      if (part.empty() || *end != '\0' || i >= d.AsList().size()) return std::nullopt;
      return d.AsList()[i];
    }
    case Datum::Kind::kMap: {
      auto it = d.AsMap().find(part);
      if (it == d.AsMap().end()) return std::nullopt;
      return it->second;
    }
    case Datum::Kind::kSet: {
      const Datum* e = d.AsSet().Find(part);
      if (e == nullptr) return std::nullopt;
      return *e;
    }
    default:
      return std::nullopt;
  }
}

}  // namespace

ResourceData::ResourceData(std::shared_ptr<const SchemaMap> schema, Value values, Value prior)
    : schema_(std::move(schema)), values_(std::move(values)), prior_(std::move(prior)) {
  if (const Value* id = values_.IsKnown() ? values_.Attribute(kIdKey) : nullptr) {
    if (id->IsKnown()) id_ = id->AsString();
  }
}

Datum ResourceData::lookup(const std::string& key, const Value& from, bool written) const {
  // Most keys name a top-level attribute, with no parts to split off.
  const bool nested = key.find('.') != std::string::npos;
  const std::vector<std::string> parts = nested ? splitKey(key) : std::vector<std::string>();
  const std::string& top = nested ? parts[0] : key;
  auto it = schema_->find(top);
  if (it == schema_->end()) return Datum();
  Datum d;
  if (top == kIdKey && written) {
    d = Datum(id_);
  } else if (auto w = written ? written_.find(top) : written_.end(); w != written_.end()) {
    // A written nil means cleared: it reads as zero and must not fall through to the host's old
    // value.
    d = w->second.IsNil() ? it->second.Zero() : w->second;
  } else {
    const Value* v = from.IsKnown() ? from.Attribute(top) : nullptr;
    d = v ? ValueToDatum(it->second, *v) : it->second.Zero();
  }
  for (size_t i = 1; i < parts.size(); ++i) {
    // A failed step gives nil, not a zero value: with an empty list, "ping_probe.0.packets" is nil
    // while "ping_probe" is the empty list.
    auto next = step(d, parts[i]);
    if (!next) return Datum();
    d = std::move(*next);
  }
  return d;
}

Datum ResourceData::Get(const std::string& key) const { return lookup(key, values_, true); }

std::pair<Datum, bool> ResourceData::GetOk(const std::string& key) const {
  Datum d = Get(key);
  // Must be computed before `d` is moved from. An explicit false or 0 also counts as not ok.
  bool ok = !d.IsZero();
  return {std::move(d), ok};
}

base::Status ResourceData::Set(const std::string& key, const Datum& value) {
  auto it = schema_->find(key);
  if (it == schema_->end()) return base::Error("Invalid address to set: \"" + key + "\"");
  auto normalized = NormalizeDatum(it->second, value, key);
  if (!normalized.ok()) return normalized.error();
  if (key == kIdKey) {
    id_ = normalized->AsString();
    return base::Ok();
  }
  written_[key] = std::move(*normalized);
  return base::Ok();
}

base::Status ResourceData::SetAll(std::initializer_list<std::pair<std::string, Datum>> attributes) {
  for (const auto& [key, value] : attributes) {
    // Attributes set before the failing one stay written; nothing is rolled back.
    if (auto st = Set(key, value); !st.ok()) return st;
  }
  return base::Ok();
}

bool ResourceData::HasChange(const std::string& key) const {
  // Passing false keeps written_ and id_ out of the prior side, so `id` is read from prior_ there.
  return lookup(key, prior_, false) != Get(key);
}

Value ResourceData::StateOver(const Value& values) const {
  if (id_.empty()) return Value::Null(ObjectType(*schema_));
  std::map<std::string, Value> attrs;
  AttributeCursor held(values);
  // The map yields names in ascending order, which keeps the end() hints below right.
  for (const auto& [name, s] : *schema_) {
    const Value* v = held.Next(name);
    Value base = v ? *v : Value::Null(s.HostType());
    if (name == kIdKey) {
      attrs.emplace_hint(attrs.end(), name, DatumToValue(s, Datum(id_), base));
    } else if (auto w = written_.find(name); w != written_.end()) {
      // A written nil is passed on as nil here, unlike in lookup, which turns it into the zero
      // value.
      attrs.emplace_hint(attrs.end(), name, DatumToValue(s, w->second, base));
    } else {
      attrs.emplace_hint(attrs.end(), name, SettleValue(s, base));
    }
  }
  return Value::ObjectOf(values.type(), std::move(attrs));
}

base::Status ImportStatePassthrough(ResourceData&, const Meta&) { return base::Ok(); }

}  // namespace schema
