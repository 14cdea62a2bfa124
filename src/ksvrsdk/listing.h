// What the listing operations return: one page, or all pages of a listing.
#pragma once

#include <vector>

#include "base/result.h"
#include "ksvrsdk/common.h"
#include "ksvrsdk/http.h"

namespace ksvrsdk {

// One page as decoded (also when `outcome` holds an error) and how its request ended.
template <class T>
struct Page {
  std::vector<T> items;
  ResultInfo info;
  Outcome outcome;
};

// The items of all pages read, in page order; on error, those gathered before it. `response` is
// that of the last request made (none when it failed without one).
template <class T>
struct Listing {
  std::vector<T> items;
  base::Status status;
  ResponsePtr response;
};

}  // namespace ksvrsdk
