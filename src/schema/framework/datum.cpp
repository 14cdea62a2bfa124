/*
 * Builds, compares and prints the dynamic value. `kind_` tells which member holds the contents;
 * strings and collections sit behind shared pointers to const data, so copying a Datum copies no
 * elements. Accessors do not fail on the wrong kind but return an empty value, so a caller that
 * must tell a mismatch from an empty value has to look at kind().
 */
#include "schema/framework/datum.h"

#include "schema/framework/set.h"

namespace schema {

Datum::Datum(std::string s)
    : kind_(Kind::kString), string_(std::make_shared<const std::string>(std::move(s))) {}

// A null pointer gives an empty string, since building a std::string from null is undefined. The
// kind is then string, not nil.
Datum::Datum(const char* s) : Datum(std::string(s ? s : "")) {}

Datum::Datum(bool b) : kind_(Kind::kBool), bool_(b) {}

Datum::Datum(List list)
    : kind_(Kind::kList), list_(std::make_shared<const List>(std::move(list))) {}

Datum::Datum(Map map) : kind_(Kind::kMap), map_(std::make_shared<const Map>(std::move(map))) {}

// Defined here because the header only forward declares Set, and make_shared needs the complete
// type.
Datum::Datum(Set set) : kind_(Kind::kSet), set_(std::make_shared<const Set>(std::move(set))) {}

// Only the outer level counts: an empty list is zero, but a list holding a single 0 is not.
bool Datum::IsZero() const {
  switch (kind_) {
    case Kind::kNil:
      return true;
    case Kind::kString:
      return string_->empty();
    case Kind::kInt:
      return int_ == 0;
    case Kind::kBool:
      return !bool_;
    case Kind::kList:
      return list_->empty();
    case Kind::kMap:
      return map_->empty();
    case Kind::kSet:
      return set_->Len() == 0;
  }
  return true;
}

const std::string& Datum::AsString() const {
  // The accessors return references, so the fallback has to be static to outlive the call.
  static const std::string kEmpty;
  return kind_ == Kind::kString ? *string_ : kEmpty;
}

const Datum::List& Datum::AsList() const {
  static const List kEmpty;
  return kind_ == Kind::kList ? *list_ : kEmpty;
}

const Datum::Map& Datum::AsMap() const {
  static const Map kEmpty;
  return kind_ == Kind::kMap ? *map_ : kEmpty;
}

const Set& Datum::AsSet() const {
  static const Set kEmpty;
  return kind_ == Kind::kSet ? *set_ : kEmpty;
}

bool Datum::operator==(const Datum& other) const {
  // Nil, 0, false and "" are all zero but not equal to each other. Once the kinds match, the
  // pointer for that kind is set on both sides and can be dereferenced.
  if (kind_ != other.kind_) return false;
  switch (kind_) {
    case Kind::kNil:
      return true;
    case Kind::kString:
      return *string_ == *other.string_;
    case Kind::kInt:
      return int_ == other.int_;
    case Kind::kBool:
      return bool_ == other.bool_;
    case Kind::kList:
      return *list_ == *other.list_;
    case Kind::kMap:
      return *map_ == *other.map_;
    case Kind::kSet:
      return *set_ == *other.set_;
  }
  return false;
}

std::string Datum::ToString() const {
  switch (kind_) {
    case Kind::kNil:
      return "<nil>";
    case Kind::kString:
      // Strings are printed without quotes, so a list of "a b" and a list of "a" and "b" both
      // print as [a b]. The text suits messages, not comparisons.
      return *string_;
    case Kind::kInt:
      return std::to_string(int_);
    case Kind::kBool:
      return bool_ ? "true" : "false";
    case Kind::kList:
    case Kind::kSet: {
      std::string out = "[";
      for (const auto& e : kind_ == Kind::kList ? *list_ : set_->List()) {
        if (out.size() > 1) out += " ";
        out += e.ToString();
      }
      return out + "]";
    }
    case Kind::kMap: {
      std::string out = "map[";
      bool first = true;
      for (const auto& [k, v] : *map_) {
        if (!first) out += " ";
        first = false;
        out += k + ":" + v.ToString();
      }
      return out + "]";
    }
  }
  return "";
}

const char* KindName(Datum::Kind kind) {
  switch (kind) {
    case Datum::Kind::kNil:
      return "nil";
    case Datum::Kind::kString:
      return "string";
    case Datum::Kind::kInt:
      return "integer";
    case Datum::Kind::kBool:
      return "boolean";
    case Datum::Kind::kList:
      return "list";
    case Datum::Kind::kMap:
      return "map";
    case Datum::Kind::kSet:
      return "set";
  }
  return "unknown";
}

}  // namespace schema
