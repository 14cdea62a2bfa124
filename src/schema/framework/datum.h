// The dynamic value that resource operations read and write through ResourceData: nil, a
// string, an integer, a boolean, a list, a map (also a nested block's attributes) or a Set.
// Copies share their contents; a Datum never changes once built.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace schema {

class Set;

class Datum {
 public:
  using List = std::vector<Datum>;
  using Map = std::map<std::string, Datum>;
  enum class Kind { kNil, kString, kInt, kBool, kList, kMap, kSet };

  Datum() = default;
  Datum(std::string s);  // NOLINT: implicit so that resource code reads naturally
  Datum(const char* s);  // NOLINT
  template <class T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
  Datum(T v) : kind_(Kind::kInt), int_(static_cast<int64_t>(v)) {}  // NOLINT
  Datum(bool b);                                                    // NOLINT
  Datum(List list);                                                 // NOLINT
  Datum(Map map);                                                   // NOLINT
  Datum(Set set);                                                   // NOLINT

  Kind kind() const { return kind_; }
  bool IsNil() const { return kind_ == Kind::kNil; }
  // Nil, "", 0, false, or an empty list, map or set.
  bool IsZero() const;

  // The contents when the kind matches, else the kind's zero value.
  const std::string& AsString() const;
  int64_t AsInt() const { return kind_ == Kind::kInt ? int_ : 0; }
  bool AsBool() const { return kind_ == Kind::kBool && bool_; }
  const List& AsList() const;
  const Map& AsMap() const;
  // A set without a hash function of its own (it uses the default hash) for other kinds.
  const Set& AsSet() const;

  // Same kind and equal contents; sets compare by their element codes and elements.
  bool operator==(const Datum& other) const;
  bool operator!=(const Datum& other) const { return !(*this == other); }

  // Go-like rendering for messages: "abc", 3, true, [a b], map[k:v].
  std::string ToString() const;

 private:
  Kind kind_ = Kind::kNil;
  int64_t int_ = 0;
  bool bool_ = false;
  std::shared_ptr<const std::string> string_;
  std::shared_ptr<const List> list_;
  std::shared_ptr<const Map> map_;
  std::shared_ptr<const Set> set_;
};

const char* KindName(Datum::Kind kind);

}  // namespace schema
