// The shared fetch of one listing page and the walk of the listing operations over the pages of
// one listing.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "base/log.h"
#include "ksvrsdk/ksvrsdk.h"
#include "ksvrsdk/listing.h"
#include "ksvrsdk/request_error.h"

namespace ksvrsdk {

inline constexpr int kMaxServerErrors = 5;
inline constexpr std::chrono::seconds kRetryPause{5};

// One page: refused before sending when `key_check` failed, else a GET of `uri` decoded as
// `List`, whose member `items` holds the page's items and `Resultinfo` its place in the listing.
// A `List` with `static base::Result<List> Decode(std::string_view)` is decoded from the answer
// text; any other through its FromJSON, item by item while the answer is parsed when `items_key`
// names the answer's array of items, else as one JSON tree.
template <class List, class Item>
Page<Item> FetchPage(const Client& client, const base::Status& key_check, const std::string& uri,
                     const char* items_key, std::vector<Item> List::*items) {
  Page<Item> page;
  if (!key_check.ok()) {
    page.outcome.status = key_check;
    return page;
  }
  List list;
  if constexpr (requires(std::string_view text) { List::Decode(text); }) {
    std::string body;
    page.outcome = client.Get(uri, ResultTarget::Bytes(&body));
    if (!page.outcome.ok()) return page;
    auto decoded = List::Decode(body);
    if (!decoded.ok()) {
      page.outcome.status = decoded.error();
      return page;
    }
    list = std::move(decoded).value();
  } else if (items_key != nullptr) {
    page.outcome = client.Get(uri, ResultTarget::IntoListing(&list, items_key, items));
  } else {
    page.outcome = client.Get(uri, ResultTarget::Into(&list));
  }
  page.items = std::move(list.*items);
  page.info = list.Resultinfo;
  return page;
}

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
      if (response && IsServerErrorStatus(response->status_code) &&
          ++server_errors < kMaxServerErrors) {
        client.Sleep(kRetryPause);
        continue;
      }
      listing.status = page.outcome.status;
      return listing;
    }
    // Formatted only for a log that keeps it: the tag is the line's start.
    if (base::LogEnabled(log_tag)) {
      base::Log(fmt::format("{}ResultInfo: {}\n", log_tag, page.info.String()));
    }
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
