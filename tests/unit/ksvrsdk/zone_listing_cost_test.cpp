#include <gtest/gtest.h>

#include <atomic>
#include <charconv>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fmt/format.h>

#include "fake_service.h"
#include "ksvrsdk/zone_snapshots.h"

namespace ksvrsdk {
namespace {

using testing::Answer;

// A zone "big." of record sets "r<i>.big.", listed `page_size` per page.
struct Zone {
  int64_t records = 0;
  int64_t page_size = 100;
  std::string rrtype = "A";
  int64_t failing_offset = -1;  // this page answers 500 its first `failures` times
  int failures = 0;
  int64_t stuck_offset = -1;  // this page claims offset 0: the listing does not advance
  // A page claims its whole size but carries only its last `carried` record sets, so that the
  // pages of a zone at the cap stay cheap.
  int64_t carried = INT64_MAX;
};

std::string bigZoneRRSet(const Zone& zone, int64_t i) {
  return fmt::format(R"({{"ownerName":"r{}.big.","rrtype":"{}","ttl":300,"rdata":["192.0.2.1"]}})",
                     i, zone.rrtype);
}

std::string bigZonePage(const Zone& zone, int64_t offset) {
  const int64_t end = std::min(zone.records, offset + zone.page_size);
  std::string items;
  const int64_t first = std::max(offset, end - zone.carried);
  for (int64_t i = first; i < end; ++i) items += (i == first ? "" : ",") + bigZoneRRSet(zone, i);
  return fmt::format(
      R"({{"rrsets":[{}],"resultInfo":{{"totalCount":{},"offset":{},"returnedCount":{}}}}})", items,
      zone.records, offset == zone.stuck_offset ? 0 : offset, end - offset);
}

int64_t numberInURL(const std::string& text, const std::string& marker) {
  const size_t at = text.find(marker) + marker.size();
  int64_t n = 0;
  std::from_chars(text.data() + at, text.data() + text.size(), n);
  return n;
}

testing::FakeTransport::Handler bigZoneService(Zone zone) {
  auto failed = std::make_shared<std::atomic<int>>(0);
  return [zone, failed](const HTTPRequest& r) {
    if (r.url.find("/rrsets/ANY?") != std::string::npos) {
      const int64_t offset = numberInURL(r.url, "offset=");
      if (offset == zone.failing_offset && failed->fetch_add(1) < zone.failures) {
        return Answer(500, "");
      }
      return Answer(200, bigZonePage(zone, offset));
    }
    const int64_t i = numberInURL(r.url, "/rrsets/A/r");
    if (i >= zone.records)
      return Answer(404, R"([{"errorCode":70002,"errorMessage":"Not found"}])");
    return Answer(200, fmt::format(R"({{"rrsets":[{}],"resultInfo":{{"totalCount":1,"offset":0,)"
                                   R"("returnedCount":1}}}})",
                                   bigZoneRRSet(zone, i)));
  };
}

class ZoneListingCostTest : public testing::FakeServiceTest {
 protected:
  void SetUp() override { options_.zone_snapshots = true; }

  // Reads r<i> and checks that the record set of that name came back.
  void Read(int64_t i) {
    const Listing<RRSet> found =
        client_->RRSets.SelectForRead({"big.", "A", fmt::format("r{}", i)});
    ASSERT_TRUE(found.status.ok()) << found.status.error().message();
    ASSERT_EQ(found.items.size(), 1u);
    EXPECT_EQ(found.items[0].OwnerName, fmt::format("r{}.big.", i));
  }
  // The listing pages asked for, and the reads by key.
  std::pair<int, int> Requests() const {
    std::pair<int, int> counts;
    for (const auto& r : transport_->ServiceRequests()) {
      ++(r.url.find("/rrsets/ANY?") != std::string::npos ? counts.first : counts.second);
    }
    return counts;
  }
};

TEST_F(ZoneListingCostTest, AZoneIsListedOnlyWhenTheListingCostsLessThanItsReads) {
  const int64_t cap = kMaxListedRecordSets;
  struct Case {
    const char* name;
    Zone zone;
    std::vector<int64_t> reads;    // one after the other
    std::pair<int, int> requests;  // listing pages, reads by key
    size_t pauses = 0;
  };
  const std::vector<Case> cases = {
      {"a zone in one page", {.records = 5, .page_size = 10}, {0, 1, 2, 3, 4}, {1, 0}},
      {"reads outnumbering the pages left",
       {.records = 30, .page_size = 10},
       {25, 15, 29, 5, 12},
       {3, 2}},
      {"few reads of a big zone", {.records = 1000}, {500, 900}, {1, 2}},
      {"reads in the first page", {.records = 1000}, {1, 2, 3}, {1, 0}},
      {"a zone above the cap",
       {.records = cap + 1, .page_size = cap / 2 + 1, .carried = 5},
       {cap - 2, cap - 1},
       {1, 2}},
      {"a zone at the cap",
       {.records = cap, .page_size = cap / 2, .carried = 5},
       {cap - 2, cap - 1},
       {2, 1}},
      {"types written with their code",
       {.records = 30, .page_size = 10, .rrtype = "A (1)"},
       {0, 25, 26, 27},
       {3, 1}},
      // The pages after the first are asked for at once: the one after a failing page too.
      {"a page failing for good",
       {.records = 30, .page_size = 10, .failing_offset = 10, .failures = 1000},
       {25, 15, 29, 28},
       {7, 4},
       4},
      {"a page failing twice",
       {.records = 30, .page_size = 10, .failing_offset = 10, .failures = 2},
       {25, 15, 29, 28},
       {5, 2},
       2},
      {"a page that does not advance",
       {.records = 30, .page_size = 10, .stuck_offset = 10},
       {25, 15, 29, 28},
       {3, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    pauses_.clear();
    Start(bigZoneService(c.zone));
    for (int64_t i : c.reads) Read(i);
    EXPECT_EQ(Requests(), c.requests);
    EXPECT_EQ(Pauses(), c.pauses);
  }
}

// The host reads ten record sets at a time: those waiting for the first page outnumber the nine
// pages left, so the plan of the whole zone costs its pages alone.
TEST_F(ZoneListingCostTest, ReadsWaitingForTheFirstPageListTheZone) {
  const Zone zone{.records = 1000};
  constexpr int kReaders = 10;
  std::atomic<int> started{0};
  Start([&, list = bigZoneService(zone)](const HTTPRequest& r) {
    if (r.url.ends_with("offset=0") && r.url.find("/ANY") != std::string::npos) {
      while (started < kReaders) std::this_thread::yield();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return list(r);
  });
  std::vector<std::thread> readers;
  for (int t = 0; t < kReaders; ++t) {
    readers.emplace_back([&, t] {
      ++started;
      for (int64_t i = zone.records - 1 - t; i >= 0; i -= kReaders) Read(i);
    });
  }
  for (auto& reader : readers) reader.join();
  EXPECT_EQ(Requests(), std::make_pair(10, 0));
}

// Ten creates under way at once: their surveys list a zone of fewer pages at once, and read a
// bigger one key by key until they outnumber its pages; either way each learns whether its key
// holds a record set.
TEST_F(ZoneListingCostTest, SurveysListTheZoneWhenTheCreatesUnderWayOutnumberItsPages) {
  struct Case {
    const char* name;
    Zone zone;
    int pages;
    int most_by_key;  // fewer when surveys meet the listing in flight and wait for it
  };
  const Case cases[] = {
      {"ten pages", {.records = 1000}, 10, 0},
      {"fifty pages", {.records = 5000}, 50, 49},
  };
  constexpr int kCreates = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::atomic<int> started{0};
    Start([&, list = bigZoneService(c.zone)](const HTTPRequest& r) {
      if (r.url.ends_with("offset=0") && r.url.find("/ANY") != std::string::npos) {
        while (started < kCreates) std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      return list(r);
    });
    std::atomic<int> absent{0};
    std::vector<std::thread> creates;
    for (int t = 0; t < kCreates; ++t) {
      creates.emplace_back([&, t] {
        ++started;
        for (int i = 0; i < 10; ++i) {
          const RRSetKey key{"big.", "A", fmt::format("r{}", c.zone.records + t * 10 + i)};
          auto surveyed = client_->RRSets.SurveyBeforeChange(key);
          if (surveyed.ok() && !surveyed->has_value()) ++absent;
        }
      });
    }
    for (auto& create : creates) create.join();
    EXPECT_EQ(absent, 100);
    EXPECT_EQ(Requests().first, c.pages);
    EXPECT_LE(Requests().second, c.most_by_key);
    auto held = client_->RRSets.SurveyBeforeChange({"big.", "A", "r7"});
    ASSERT_TRUE(held.ok());
    ASSERT_TRUE(held->has_value());
    EXPECT_EQ((*held)->OwnerName, "r7.big.");
  }
}

// The host starts the changes of an apply one after the other as others end, so that few
// surveys wait at once: those of the zone so far count too, and the listing ends the reads by key
// once it costs fewer requests than they did.
TEST_F(ZoneListingCostTest, SurveysOneAtATimeListTheZoneOnceTheyOutnumberItsPages) {
  const Zone zone{.records = 1000};
  Start(bigZoneService(zone));
  for (int i = 0; i < 30; ++i) {
    auto surveyed = client_->RRSets.SurveyBeforeChange({"big.", "A", fmt::format("r{}", 500 + i)});
    ASSERT_TRUE(surveyed.ok()) << surveyed.error().message();
    ASSERT_TRUE(surveyed->has_value());
    EXPECT_EQ((*surveyed)->OwnerName, fmt::format("r{}.big.", 500 + i));
  }
  EXPECT_EQ(Requests(), std::make_pair(10, 9));
}

// A listing of ten pages asks for the nine after the first kConcurrentPages at a time, so that
// its callers wait four round trips rather than ten; the walk still takes each page once, in
// order.
TEST_F(ZoneListingCostTest, ThePagesAfterTheFirstAreAskedForAtOnce) {
  const Zone zone{.records = 1000};
  std::mutex mutex;
  std::condition_variable changed;
  int in_flight = 0;
  int most = 0;
  Start([&, list = bigZoneService(zone)](const HTTPRequest& r) {
    if (r.url.find("/ANY") == std::string::npos || r.url.ends_with("offset=0")) return list(r);
    std::unique_lock<std::mutex> lock(mutex);
    most = std::max(most, ++in_flight);
    changed.notify_all();
    // Held until as many pages are asked for at once as the listing may ask (or 5 s passed).
    changed.wait_for(lock, std::chrono::seconds(5),
                     [&] { return most >= static_cast<int>(kConcurrentPages); });
    --in_flight;
    lock.unlock();
    return list(r);
  });
  const Listing<RRSet> all = client_->RRSets.SelectZoneForRead("big.");
  ASSERT_TRUE(all.status.ok()) << all.status.error().message();
  ASSERT_EQ(all.items.size(), 1000u);
  for (size_t i = 0; i < all.items.size(); ++i) {
    ASSERT_EQ(all.items[i].OwnerName, fmt::format("r{}.big.", i));
  }
  EXPECT_EQ(most, static_cast<int>(kConcurrentPages));
  EXPECT_EQ(Requests(), std::make_pair(10, 0));
}

// The service answers the listing of a zone without record sets with "not found": every survey
// of the zone learns from that one answer that its key is free.
TEST_F(ZoneListingCostTest, SurveysOfAZoneWithoutRecordSetsTakeOneRequest) {
  Start([](const HTTPRequest&) {
    return Answer(404, R"([{"errorCode":70002,"errorMessage":"Data not found."}])");
  });
  for (int i = 0; i < 5; ++i) {
    auto surveyed = client_->RRSets.SurveyBeforeChange({"empty.", "A", fmt::format("r{}", i)});
    ASSERT_TRUE(surveyed.ok()) << surveyed.error().message();
    EXPECT_FALSE(surveyed->has_value());
  }
  EXPECT_EQ(Requests(), std::make_pair(1, 0));
}

}  // namespace
}  // namespace ksvrsdk
