/*
 * Builds, reads and compares trees of typed values. A known value keeps its content in a variant,
 * where lists and sets hold a shared const vector and maps and objects a shared const map.
 * Building a set drops repeated elements, and comparing sets ignores their order; both go through
 * hashOf for larger sets, so hashOf and operator== have to agree on what is equal. The accessors
 * go by the variant's content and not by the type, so null and unknown values read as empty, zero
 * or false.
 */
#include "schema/host/value.h"

#include <algorithm>
#include <functional>
#include <unordered_map>

namespace schema {
namespace {

// The result depends on the order in which hashes are mixed in. Lists need that; sets have to sort
// their hashes first.
size_t mix(size_t seed, size_t h) {
  return seed ^ (h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

// Equal values hash alike; a set hashes its distinct element hashes, so order and repeated
// elements do not count.
size_t hashOf(const Value& v) {
  // Only the kind enters the hash, not the full type, so an empty list of strings and one of
  // numbers collide. That is harmless, as lookups confirm a match with operator==.
  size_t h = static_cast<size_t>(v.type().kind());
  if (!v.IsKnown()) return mix(h, v.IsNull() ? 1 : 2);
  switch (v.type().kind()) {
    case TypeKind::kString:
      return mix(h, std::hash<std::string>()(v.AsString()));
    case TypeKind::kNumber:
      // Hashing the text relies on equal numbers printing alike; otherwise equal values would miss
      // each other in the index.
      return mix(h, std::hash<std::string>()(v.AsNumber().ToString()));
    case TypeKind::kBool:
      return mix(h, v.AsBool() ? 3 : 4);
    case TypeKind::kList:
      for (const auto& e : v.Elements()) h = mix(h, hashOf(e));
      return h;
    case TypeKind::kSet: {
      std::vector<size_t> hashes;
      for (const auto& e : v.Elements()) hashes.push_back(hashOf(e));
      std::sort(hashes.begin(), hashes.end());
      // Removes adjacent repeats only, hence the sort before it: hashes 7, 3, 7 become 3, 7.
      // Repeats must not count because a set may hold equal elements with unknowns several times,
      // and operator== looks at size and membership, not at how often each occurs.
      hashes.erase(std::unique(hashes.begin(), hashes.end()), hashes.end());
      for (size_t e : hashes) h = mix(h, e);
      return h;
    }
    case TypeKind::kMap:
    case TypeKind::kObject:
      for (const auto& [k, e] : v.Entries())
        h = mix(mix(h, std::hash<std::string>()(k)), hashOf(e));
      return h;
    case TypeKind::kDynamic:
      break;
  }
  return h;
}

// Values by hash, so that membership takes one lookup instead of a scan.
class ValueIndex {
 public:
  // Keeps the address only, so the indexed values must stay alive and in place as long as the
  // index is used.
  void Add(const Value& v) { index_.emplace(hashOf(v), &v); }
  bool Contains(const Value& v) const {
    // Different values can share a hash, so each candidate is still compared in full.
    auto [lo, hi] = index_.equal_range(hashOf(v));
    return std::any_of(lo, hi, [&](const auto& kv) { return *kv.second == v; });
  }

 private:
  std::unordered_multimap<size_t, const Value*> index_;
};

// Sets of up to this many elements are compared pairwise, larger ones through a hash index.
constexpr size_t kFewElements = 8;

// One direction only, and repeats are not counted: {1, 1} is contained in {1, 2}. The size of
// `in`, the side being searched, decides whether an index pays.
bool containsAll(const std::vector<Value>& of, const std::vector<Value>& in) {
  if (in.size() <= kFewElements) {
    return std::all_of(of.begin(), of.end(), [&](const Value& v) {
      return std::find(in.begin(), in.end(), v) != in.end();
    });
  }
  ValueIndex index;
  for (const auto& v : in) index.Add(v);
  return std::all_of(of.begin(), of.end(), [&](const Value& v) { return index.Contains(v); });
}

}  // namespace

Value Value::Null(Type type) { return Value(std::move(type), State::kNull); }

Value Value::Unknown(Type type) { return Value(std::move(type), State::kUnknown); }

Value Value::String(std::string s) {
  Value v(Type::String(), State::kKnown);
  v.data_ = std::move(s);
  return v;
}

Value Value::NumberValue(Number n) {
  Value v(Type::Number(), State::kKnown);
  v.data_ = std::move(n);
  return v;
}

Value Value::Bool(bool b) {
  Value v(Type::Bool(), State::kKnown);
  v.data_ = b;
  return v;
}

Value Value::List(Type element, std::vector<Value> elements) {
  return Sequence(Type::List(std::move(element)), std::move(elements));
}

Value Value::Set(Type element, std::vector<Value> elements) {
  return Sequence(Type::Set(std::move(element)), std::move(elements));
}

Value Value::Sequence(Type type, std::vector<Value> elements) {
  Value v(std::move(type), State::kKnown);
  // The type's kind alone decides: anything but a set keeps its elements as given, repeats
  // included.
  if (v.type_.kind() != TypeKind::kSet) {
    v.data_ = std::make_shared<const std::vector<Value>>(std::move(elements));
    return v;
  }
  std::vector<Value> unique;
  unique.reserve(elements.size());
  // Only wholly known elements can be shown equal; elements with unknowns stay apart, as the host
  // keeps them. A few elements are compared pairwise, more through their hashes.
  std::unordered_multimap<size_t, size_t> known;  // hash → position in `unique`
  for (auto& e : elements) {
    // Moving elements out leaves the size of the vector unchanged, so the whole loop stays on one
    // branch.
    if (elements.size() <= kFewElements) {
      const bool repeated =
          e.IsWhollyKnown() && std::find(unique.begin(), unique.end(), e) != unique.end();
      if (!repeated) unique.push_back(std::move(e));
      continue;
    }
    if (e.IsWhollyKnown()) {
      size_t h = hashOf(e);
      auto [lo, hi] = known.equal_range(h);
      if (std::any_of(lo, hi, [&](const auto& kv) { return unique[kv.second] == e; })) continue;
      // Recorded before the push below, when the size of `unique` is the position this element is
      // about to take. For a, b, a the first two get 0 and 1, and the second a finds position 0
      // and is skipped.
      known.emplace(h, unique.size());
    }
    // An element with unknowns arrives here without an entry in `known`, so later elements are
    // never matched against it.
    unique.push_back(std::move(e));
  }
  v.data_ = std::make_shared<const std::vector<Value>>(std::move(unique));
  return v;
}

Value Value::Map(Type element, std::map<std::string, Value> entries) {
  return MapOf(Type::Map(std::move(element)), std::move(entries));
}

Value Value::MapOf(Type type, std::map<std::string, Value> entries) {
  Value v(std::move(type), State::kKnown);
  v.data_ = std::make_shared<const std::map<std::string, Value>>(std::move(entries));
  return v;
}

Value Value::Object(std::map<std::string, Value> attributes) {
  std::map<std::string, Type> types;
  // Names come in ascending order, so the hint at the end is right each time. The types must be
  // collected before `attributes` is moved from below.
  for (const auto& [name, value] : attributes) types.emplace_hint(types.end(), name, value.type());
  Value v(Type::Object(std::move(types)), State::kKnown);
  v.data_ = std::make_shared<const std::map<std::string, Value>>(std::move(attributes));
  return v;
}

Value Value::ObjectOf(const Type& type, std::map<std::string, Value> attributes) {
  const auto& types = type.attributes();
  // Both maps are sorted by name, so a walk in pairs is enough. The size test has to come first,
  // because std::equal reads as many entries from `attributes` as `types` has. Types {a, b}
  // against attributes {a, c} fail at the second pair, and the type is then derived from the
  // values.
  const bool fits =
      type.kind() == TypeKind::kObject && types.size() == attributes.size() &&
      std::equal(types.begin(), types.end(), attributes.begin(), [](const auto& t, const auto& a) {
        return t.first == a.first && t.second == a.second.type();
      });
  if (!fits) return Object(std::move(attributes));
  // Copies the given type, so values built from it share its attribute map and their types compare
  // equal by pointer.
  Value v(type, State::kKnown);
  v.data_ = std::make_shared<const std::map<std::string, Value>>(std::move(attributes));
  return v;
}

bool Value::IsWhollyKnown() const {
  if (state_ == State::kUnknown) return false;
  // Null counts as known, at the top and nested: a list holding a null is wholly known, one
  // holding an unknown is not.
  if (state_ == State::kNull) return true;
  if (auto* e = std::get_if<SharedElements>(&data_)) {
    return std::all_of((*e)->begin(), (*e)->end(),
                       [](const Value& v) { return v.IsWhollyKnown(); });
  }
  if (auto* m = std::get_if<SharedEntries>(&data_)) {
    return std::all_of((*m)->begin(), (*m)->end(),
                       [](const auto& kv) { return kv.second.IsWhollyKnown(); });
  }
  return true;
}

const std::string& Value::AsString() const {
  static const std::string kEmpty;
  auto* s = std::get_if<std::string>(&data_);
  return s ? *s : kEmpty;
}

const Number& Value::AsNumber() const {
  static const Number kZero;
  auto* n = std::get_if<Number>(&data_);
  return n ? *n : kZero;
}

bool Value::AsBool() const {
  auto* b = std::get_if<bool>(&data_);
  return b ? *b : false;
}

const std::vector<Value>& Value::Elements() const {
  static const std::vector<Value> kEmpty;
  auto* e = std::get_if<SharedElements>(&data_);
  return e ? **e : kEmpty;
}

const std::map<std::string, Value>& Value::Entries() const {
  static const std::map<std::string, Value> kEmpty;
  auto* m = std::get_if<SharedEntries>(&data_);
  return m ? **m : kEmpty;
}

const Value* Value::Attribute(const std::string& name) const {
  // Maps keep their entries in the same form as objects, so without this test a map key would be
  // found as an attribute.
  if (type_.kind() != TypeKind::kObject) return nullptr;
  const auto& entries = Entries();
  auto it = entries.find(name);
  return it == entries.end() ? nullptr : &it->second;
}

AttributeCursor::AttributeCursor(const Value& object)
    : entries_(object.IsKnown() && object.type().kind() == TypeKind::kObject ? &object.Entries()
                                                                             : nullptr) {
  // The cursor points into the object's own map, so that map must outlive it. Without a map `at_`
  // stays unset, and Next returns before touching it.
  if (entries_ != nullptr) at_ = entries_->begin();
}

// Stays on the entry it finds, and a later name moves past it. With entries a and c, asking for b
// stops at c and gives nullptr, and asking for c then succeeds; going back to a would give nullptr
// although it exists.
const Value* AttributeCursor::Next(const std::string& name) {
  if (entries_ == nullptr) return nullptr;
  while (at_ != entries_->end() && at_->first < name) ++at_;
  return at_ != entries_->end() && at_->first == name ? &at_->second : nullptr;
}

bool Value::operator==(const Value& other) const {
  if (state_ != other.state_ || type_ != other.type_) return false;
  if (state_ != State::kKnown) return true;
  // Makes the std::get calls below valid: both sides hold the same alternative from here on.
  if (data_.index() != other.data_.index()) return false;
  // Copies share their children: the same children are equal without a look inside.
  if (auto* e = std::get_if<SharedElements>(&data_)) {
    const auto& b = std::get<SharedElements>(other.data_);
    if (*e == b) return true;
    const auto& a = **e;
    if (a.size() != b->size()) return false;
    // {1, 2} and {2, 1} differ as vectors but pass by membership. Both directions are needed since
    // unknowns may repeat: {unknown, unknown} is contained in {unknown, 1}, but not the other way
    // round.
    if (type_.kind() == TypeKind::kSet)
      return a == *b || (containsAll(a, *b) && containsAll(*b, a));
    return a == *b;
  }
  if (auto* m = std::get_if<SharedEntries>(&data_)) {
    const auto& b = std::get<SharedEntries>(other.data_);
    return *m == b || **m == *b;
  }
  return data_ == other.data_;
}

}  // namespace schema
