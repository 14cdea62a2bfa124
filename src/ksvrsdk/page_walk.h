// The shared walk of the listing operations over the pages of one listing.
#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>

#include <fmt/format.h>

#include "base/log.h"
#include "ksvrsdk/ksvrsdk.h"
#include "ksvrsdk/listing.h"

namespace ksvrsdk {

inline constexpr int kMaxServerErrors = 5;
inline constexpr std::chrono::seconds kRetryPause{5};

// Reads the pages `fetch(offset)` from offset 0 until the next offset reaches the total count.
// A page failing with status 500 or higher is fetched again after a pause until the listing has
// seen kMaxServerErrors of them; any other failure ends the walk. Each page's ResultInfo is
// logged after `log_tag`. A page that does not move the offset forward ends the walk with an
// error, since asking again would repeat it forever.
template <class T, class Fetch>
Listing<T> WalkPages(const Client& client, Fetch fetch, std::string_view log_tag) {
  Listing<T> listing;
  int64_t offset = 0;
  int server_errors = 0;
  while (true) {
    Page<T> page = fetch(offset);
    listing.response = page.outcome.response;
    if (!page.outcome.ok()) {
      const ResponsePtr& response = page.outcome.response;
      if (response && response->status_code >= 500 && ++server_errors < kMaxServerErrors) {
        client.Sleep(kRetryPause);
        continue;
      }
      listing.status = page.outcome.status;
      return listing;
    }
    base::Log(fmt::format("{}ResultInfo: {}\n", log_tag, page.info.String()));
    if (listing.items.empty()) {
      listing.items = std::move(page.items);
    } else {
      listing.items.reserve(listing.items.size() + page.items.size());
      for (T& item : page.items) listing.items.push_back(std::move(item));
    }
    int64_t next = 0;
    if (__builtin_add_overflow(page.info.ReturnedCount, page.info.Offset, &next)) {
      next = page.info.ReturnedCount > 0 ? INT64_MAX : INT64_MIN;
    }
    if (next >= page.info.TotalCount) return listing;
    if (next <= offset) {
      const ResponsePtr& response = page.outcome.response;
      listing.status = base::Error(fmt::format(
          "{} {}: {}: listing stopped at offset {}: the page {} does not advance the offset",
          response ? response->request_method : "",
          response ? RedactURL(response->request_url) : "", response ? response->status : "",
          offset, page.info.String()));
      return listing;
    }
    offset = next;
  }
}

}  // namespace ksvrsdk
