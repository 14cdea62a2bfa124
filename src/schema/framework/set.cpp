/*
 * Keeps elements in a map keyed by the decimal text of their hash, so adding, removing and finding
 * an element all depend on its code, not on comparing contents. Without a hash function, the
 * element is first serialized to text and that text is hashed.
 */
#include "schema/framework/set.h"

#include "schema/framework/string_hash.h"

namespace schema {
namespace {

// Deterministic text of an element for the default hash.
std::string serialize(const Datum& d) {
  switch (d.kind()) {
    case Datum::Kind::kMap: {
      std::string out;
      // A block with name "a" and ttl 5 becomes "name:a;ttl:5;".
      for (const auto& [k, v] : d.AsMap()) out += k + ":" + serialize(v) + ";";
      return out;
    }
    case Datum::Kind::kList: {
      std::string out = "(";
      for (const auto& e : d.AsList()) out += serialize(e) + ";";
      return out + ")";
    }
    case Datum::Kind::kSet: {
      std::string out = "(";
      // A nested set contributes its codes in code order, so the order of insertion does not
      // change the text.
      for (const auto& [code, e] : d.AsSet().elements()) out += code + ";";
      return out + ")";
    }
    default:
      return d.ToString();
  }
}

}  // namespace

int64_t HashAny(const Datum& element) { return HashString(serialize(element)); }

int64_t HashStringElement(const Datum& element) { return HashString(element.AsString()); }

Set::Set(SetHashFunc hash) : hash_(std::move(hash)) {}

std::string Set::Code(const Datum& element) const {
  int64_t h = hash_ ? hash_(element) : HashAny(element);
  // The absolute value; the most negative integer has none and counts as 0.
  if (h < 0) h = h == INT64_MIN ? 0 : -h;
  // Hashes 42 and -42 both give "42". Codes sort as text, so "10" comes before "9".
  return std::to_string(h);
}

void Set::Add(const Datum& element) { elements_.emplace(Code(element), element); }

// Removes whichever element holds this code, even if its contents differ from `element`.
void Set::Remove(const Datum& element) { elements_.erase(Code(element)); }

bool Set::Contains(const Datum& element) const { return elements_.count(Code(element)) > 0; }

std::vector<Datum> Set::List() const {
  std::vector<Datum> out;
  out.reserve(elements_.size());
  for (const auto& [code, e] : elements_) out.push_back(e);
  return out;
}

// The pointer refers into the set and lasts only as long as that element stays in it.
const Datum* Set::Find(const std::string& code) const {
  auto it = elements_.find(code);
  return it == elements_.end() ? nullptr : &it->second;
}

Set NewSet(SetHashFunc hash, const std::vector<Datum>& items) {
  Set s(std::move(hash));
  for (const auto& item : items) s.Add(item);
  return s;
}

Set NewStringSet(const std::vector<std::string>& items) {
  Set s(HashStringElement);
  for (const auto& item : items) s.Add(Datum(item));
  return s;
}

}  // namespace schema
