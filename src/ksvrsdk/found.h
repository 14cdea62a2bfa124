// What a lookup of one item returns.
#pragma once

#include "ksvrsdk/http.h"

namespace ksvrsdk {

// The item as far as the answer was decoded (normally empty after an error) and how its request
// ended.
template <class T>
struct Found {
  T item;
  Outcome outcome;
};

}  // namespace ksvrsdk
