/*
 * Builds the callbacks that decide whether two values of an attribute are the same in DNS terms.
 * Each brings both sides to one canonical text with the functions of dns_compare and compares the
 * results, leaving the values themselves as they are. The record-data callbacks first need one
 * type for both objects, taken from the `type` attribute, since it selects how the data is read.
 */
#include "kestovar/records/dns_forms.h"

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "kestovar/records/dns_compare.h"

namespace kestovar {

namespace {

using schema::FormContext;
using schema::Value;

std::string attributeText(const Value& object, const std::string& name) {
  const Value* v = object.Attribute(name);
  return v == nullptr ? std::string() : v->AsString();
}

// The record type both objects name, or nullopt when they differ.
std::optional<std::string> commonType(const FormContext& c) {
  // Folded, so "MX" and "mx" agree. Two objects without a type agree too, with "" as the type.
  std::string a = FoldName(attributeText(c.object_a, "type"));
  std::string b = FoldName(attributeText(c.object_b, "type"));
  if (a != b) return std::nullopt;
  return attributeText(c.object_b, "type");
}

// Whether `a` and `b` have as many elements and each has an equal in the other, once every
// element is mapped by `canon`.
bool sameElements(const Value& a, const Value& b, const std::function<Value(const Value&)>& canon) {
  if (a.Elements().size() != b.Elements().size()) return false;
  std::vector<Value> x, y;
  for (const auto& e : a.Elements()) x.push_back(canon(e));
  for (const auto& e : b.Elements()) y.push_back(canon(e));
  auto covers = [](const std::vector<Value>& from, const std::vector<Value>& in) {
    return std::all_of(from.begin(), from.end(), [&](const Value& v) {
      return std::find(in.begin(), in.end(), v) != in.end();
    });
  };
  // Both directions are needed although the sizes match, as elements may coincide once mapped: [x,
  // x] is covered by [x, y], but y is not covered by [x, x].
  return covers(x, y) && covers(y, x);
}

}  // namespace

void CompareNamesAsDns(schema::SchemaMap& schema) {
  schema.at("zone").same_in_form = [](const Value& a, const Value& b, const FormContext&) {
    return FoldName(a.AsString()) == FoldName(b.AsString());
  };
  schema.at("name").same_in_form = [](const Value& a, const Value& b, const FormContext& c) {
    return AbsoluteOwner(a.AsString(), attributeText(c.object_a, "zone")) ==
           AbsoluteOwner(b.AsString(), attributeText(c.object_b, "zone"));
  };
}

schema::SameInFormFunc SameTTLText() {
  return [](const Value& a, const Value& b, const FormContext&) {
    return SameWholeNumber(a.AsString(), b.AsString());
  };
}

schema::SameInFormFunc SameRdataStrings() {
  return [](const Value& a, const Value& b, const FormContext& c) {
    auto type = commonType(c);
    if (!type) return false;
    return sameElements(
        a, b, [&](const Value& e) { return Value::String(CanonicalRdata(*type, e.AsString())); });
  };
}

schema::SameInFormFunc SameRdataText() {
  return [](const Value& a, const Value& b, const FormContext& c) {
    auto type = commonType(c);
    return type && CanonicalRdata(*type, a.AsString()) == CanonicalRdata(*type, b.AsString());
  };
}

schema::SameInFormFunc SameRdataBlocks() {
  return [](const Value& a, const Value& b, const FormContext& c) {
    auto type = commonType(c);
    if (!type) return false;
    return sameElements(a, b, [&](const Value& e) {
      std::map<std::string, Value> attrs = e.Entries();
      // Only `host` is mapped; the other attributes enter the comparison as they stand, and a
      // block without a host is compared unmapped.
      if (auto host = attrs.find("host"); host != attrs.end()) {
        host->second = Value::String(CanonicalRdata(*type, host->second.AsString()));
      }
      return Value::Object(std::move(attrs));
    });
  };
}

}  // namespace kestovar
