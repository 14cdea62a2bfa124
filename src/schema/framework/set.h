// A set whose elements are identified by a hash function: each element's code is the decimal
// text of its hash; equal codes are one element (the first added stays), and listing yields
// the elements in ascending order of their codes compared as text.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "schema/framework/datum.h"

namespace schema {

// Returns an element's hash; a negative result counts as its absolute value.
using SetHashFunc = std::function<int64_t(const Datum&)>;

// The string hash of the element's text (integers and booleans as decimal text and
// "true"/"false"; nested-block maps as their attributes "name:value;" in name order).
int64_t HashAny(const Datum& element);

class Set {
 public:
  // A set using `hash`; a set built without one uses HashAny.
  explicit Set(SetHashFunc hash = nullptr);

  void Add(const Datum& element);
  void Remove(const Datum& element);
  bool Contains(const Datum& element) const;
  int Len() const { return static_cast<int>(elements_.size()); }
  // The elements in set order.
  std::vector<Datum> List() const;
  // The decimal code of `element` under this set's hash function.
  std::string Code(const Datum& element) const;
  // The element with that code, or nullptr.
  const Datum* Find(const std::string& code) const;

  // Code → element, in set order.
  const std::map<std::string, Datum>& elements() const { return elements_; }

  bool operator==(const Set& other) const { return elements_ == other.elements_; }
  bool operator!=(const Set& other) const { return !(*this == other); }

 private:
  SetHashFunc hash_;
  std::map<std::string, Datum> elements_;  // std::string order is the text order of codes
};

// A set of `items` with the hash function `hash`, added in order.
Set NewSet(SetHashFunc hash, const std::vector<Datum>& items);
// A set of strings hashed by the string hash of each text.
Set NewStringSet(const std::vector<std::string>& items);
// The set hash function of sets of strings.
int64_t HashStringElement(const Datum& element);

}  // namespace schema
