/*
 * Plays scripted answers to the client's listing calls and checks which offsets they ask for, how
 * often they pause, what they collect and how they end. Script() installs a request handler that
 * walks through the steps of a case, and Check() compares what the handler recorded, and the
 * returned listing, with that case. The page functions turn a step into the JSON of one kind of
 * listing, so one table serves them all. Script() must run before each Select, because it resets
 * the step counter and the recordings. Further tests cover exact URLs, log lines, a single page,
 * and changes to record sets.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "fake_service.h"

namespace ksvrsdk {
namespace {

using testing::Answer;

// One scripted answer: a page (total, offset, returned) or an error status.
struct Step {
  int status;
  // The three counts matter just for status 200; error steps such as {503} leave them at zero
  // because no page is built from them.
  int64_t total = 0;
  int64_t offset = 0;
  int64_t returned = 0;
};

// Names count on from the page's own offset: offset 100 with 50 returned gives n100 to n149. The
// first item of a full listing is therefore n0, which the tests use to see that pages are joined
// from the start.
std::string rrsetPage(const Step& s) {
  nlohmann::json items = nlohmann::json::array();
  for (int64_t i = 0; i < s.returned; ++i)
    items.push_back({{"ownerName", fmt::format("n{}", s.offset + i)}});
  return nlohmann::json{
      {"zoneName", "zone1."},
      {"rrsets", items},
      {"resultInfo",
       {{"totalCount", s.total}, {"offset", s.offset}, {"returnedCount", s.returned}}}}
      .dump();
}

std::string taskPage(const Step& s) {
  nlohmann::json items = nlohmann::json::array();
  for (int64_t i = 0; i < s.returned; ++i)
    items.push_back({{"taskId", fmt::format("t{}", s.offset + i)}});
  return nlohmann::json{
      {"tasks", items},
      {"resultInfo",
       {{"totalCount", s.total}, {"offset", s.offset}, {"returnedCount", s.returned}}}}
      .dump();
}

// A page of the listing member `list` whose items carry their position under `key`.
std::function<std::string(const Step&)> itemPage(std::string list, std::string key) {
  // Both strings are captured by value, since the parameters are gone by the time the handler
  // calls the returned function.
  return [list, key](const Step& s) {
    nlohmann::json items = nlohmann::json::array();
    for (int64_t i = 0; i < s.returned; ++i)
      items.push_back({{key, fmt::format("n{}", s.offset + i)}});
    return nlohmann::json{
        {"zoneName", "acct1"},
        {list, items},
        {"resultInfo",
         {{"totalCount", s.total}, {"offset", s.offset}, {"returnedCount", s.returned}}}}
        .dump();
  };
}

// Each case describes one whole listing run: what the service answers, and what the client must
// have done by the end of it.
struct Case {
  const char* name;
  std::vector<Step> steps;
  std::vector<std::string> offsets;  // the offsets asked for, in order
  // Waits between attempts, not attempts: five requests at one offset, the first four failing,
  // make four pauses.
  size_t pauses;
  // Counts what the listing holds at the end, also after an error, because pages read before the
  // failure are kept.
  size_t items;
  std::string error;  // empty: no error; else a part of the error text
};

// The next offset is the page's offset plus its returned count: 0+100 leads to 100, 100+100 to
// 200, and 200+50 reaches the total of 250 and ends the run. Server errors are retried at the same
// offset with a pause before each retry; the fifth in a row ends the listing without another
// pause. Client errors end it at once. A page that does not move the offset forward is an error:
// in the last case the request for 100 is answered with offset 0 and 100 items, so the next offset
// would be 100 again. That page's items still count, hence 200.
const Case kCases[] = {
    {"one page", {{200, 3, 0, 3}}, {"0"}, 0, 3, ""},
    {"three pages",
     {{200, 250, 0, 100}, {200, 250, 100, 100}, {200, 250, 200, 50}},
     {"0", "100", "200"},
     0,
     250,
     ""},
    {"no page information", {{200, 0, 0, 0}}, {"0"}, 0, 0, ""},
    {"four server errors tolerated",
     {{503}, {500}, {503}, {502}, {200, 2, 0, 2}},
     {"0", "0", "0", "0", "0"},
     4,
     2,
     ""},
    {"fifth server error ends it",
     {{200, 150, 0, 100}, {500}, {500}, {500}, {500}, {500}},
     {"0", "100", "100", "100", "100", "100"},
     4,
     100,
     "500 Internal Server Error"},
    {"not found at once", {{404}}, {"0"}, 0, 0, ": 404 70002 m"},
    {"client error on a later page",
     {{200, 150, 0, 100}, {400}},
     {"0", "100"},
     0,
     100,
     ": 400 70002 m"},
    {"zero progress",
     {{200, 5, 0, 0}},
     {"0"},
     0,
     0,
     ": 200: listing stopped at offset 0: the page {TotalCount:5 Offset:0 "
     "ReturnedCount:0} does not advance the offset"},
    {"offset going back",
     {{200, 300, 0, 100}, {200, 300, 0, 100}},
     {"0", "100"},
     0,
     200,
     "listing stopped at offset 100"},
};

class ListingTest : public testing::FakeServiceTest {
 protected:
  // Takes the case by value into the handler, because the handler runs after Script() has returned
  // and one caller passes a temporary case. The step counter and pauses are reset first, as one
  // fixture object serves a whole loop of cases.
  void Script(const Case& c, std::function<std::string(const Step&)> page) {
    step_ = 0;
    pauses_.clear();
    Start([this, c, page](const HTTPRequest& r) {
      // The first page of some listings is the bare collection path.
      const size_t at = r.url.rfind("offset=");
      // Cuts off the 7 characters of "offset=" and takes the rest of the URL, which relies on the
      // offset being the last parameter: "?sort=NAME&query=q&offset=100" gives "100".
      offsets_.push_back(at == std::string::npos ? "0" : r.url.substr(at + 7));
      // Requests beyond the script get the last step again, so a client that asks too often shows
      // up as an extra offset in Check() and not as an out-of-range exception in the handler. With
      // one step, the second request picks min(1, 0) = 0.
      const Step& s = c.steps.at(std::min(step_++, c.steps.size() - 1));
      // A 5xx answer has no body, so the expected error text is the plain status, "500 Internal
      // Server Error". A 4xx answer carries a service error, which is where the code and message
      // in "404 70002 m" come from.
      if (s.status != 200) {
        return Answer(s.status,
                      s.status >= 500 ? "" : R"([{"errorCode":70002,"errorMessage":"m"}])");
      }
      return Answer(200, page(s));
    });
    // Offsets of the previous case would otherwise be compared with this one's.
    offsets_.clear();
  }

  // Call it after the Select that follows Script(), since it reads the offsets and pauses recorded
  // up to now. Offsets are compared as a whole list, so a missing, repeated or reordered request
  // fails too.
  template <class T>
  void Check(const Case& c, const Listing<T>& listing) {
    EXPECT_EQ(offsets_, c.offsets) << c.name;
    EXPECT_EQ(Pauses(), c.pauses) << c.name;
    EXPECT_EQ(listing.items.size(), c.items) << c.name;
    if (c.error.empty()) {
      EXPECT_TRUE(listing.status.ok()) << c.name << ": " << listing.status.error().message();
    } else {
      // Guards the error() call below; a failed assertion leaves this helper but does not stop the
      // calling test.
      ASSERT_FALSE(listing.status.ok()) << c.name;
      EXPECT_NE(listing.status.error().message().find(c.error), std::string::npos)
          << c.name << ": " << listing.status.error().message();
    }
  }

  // Index of the next step to play; it advances with each request and may run past the last step.
  size_t step_ = 0;
  // Offsets as text, in request order; a URL without an offset is recorded as "0".
  std::vector<std::string> offsets_;
};

TEST_F(ListingTest, RecordSets) {
  for (const Case& c : kCases) {
    Script(c, rrsetPage);
    const Listing<RRSet> listing = client_->RRSets.Select({"zone1.", "A", "app"});
    Check(c, listing);
    if (!listing.items.empty()) {
      EXPECT_EQ(listing.items.front().OwnerName, "n0");
    }
  }
}

TEST_F(ListingTest, Tasks) {
  for (const Case& c : kCases) {
    Script(c, taskPage);
    Check(c, client_->Tasks.Select(""));
  }
}

// Runs the whole table for the listings whose items sit under other member names, so paging,
// retries and error endings have to be the same for all of them.
TEST_F(ListingTest, GroupsAlertsEventsAndNotifications) {
  const GeoDirectionalPoolKey geo{{"acct1"}, ""};
  const IPDirectionalPoolKey ip{{"acct1"}, ""};
  const RRSetKey pool{"zone1.", "A", "pool1"};
  for (const Case& c : kCases) {
    Script(c, itemPage("geoGroups", "name"));
    const auto geos = client_->DirectionalPools.Geos().Select(geo, "");
    Check(c, geos);
    if (!geos.items.empty()) {
      EXPECT_EQ(geos.items.front().Name, "n0");
    }

    Script(c, itemPage("ipGroups", "name"));
    Check(c, client_->DirectionalPools.IPs().Select(ip, "q"));

    Script(c, itemPage("alerts", "ownerName"));
    const auto alerts = client_->Alerts.Select(pool);
    Check(c, alerts);
    if (!alerts.items.empty()) {
      EXPECT_EQ(alerts.items.front().OwnerName, "n0");
    }

    Script(c, itemPage("events", "id"));
    Check(c, client_->Events.Select(pool, ""));

    Script(c, itemPage("notifications", "email"));
    const auto notifications = client_->Notifications.Select(pool, "");
    Check(c, notifications);
    ASSERT_NE(notifications.response, nullptr);
    // A notification listing keeps the response of its last request, so after several pages or
    // retries the URL is that of the final one. It is present after errors as well.
    EXPECT_EQ(notifications.response->request_url, transport_->ServiceRequests().back().url);
  }
}

// Pins how the listings differ on the wire and in the log. Alerts, and events without a query, ask
// for the bare collection path first and add the offset from the second page on; the others send
// offset=0. Group and notification log lines differ in their prefix, and notifications log each
// page twice.
TEST_F(ListingTest, FirstPagesAndLogLinesOfEachListing) {
  struct Listed {
    const char* name;
    std::function<std::string(const Step&)> page;
    std::function<void(Client&)> select;
    std::vector<std::string> urls;
    std::vector<std::string> lines;
  };
  const RRSetKey pool{"zone1.", "A", "pool1"};
  const std::string base = "https://api.test/v1/zones/zone1./rrsets/A/pool1";
  const std::string info0 = "ResultInfo: {TotalCount:3 Offset:0 ReturnedCount:2}\n";
  const std::string info2 = "ResultInfo: {TotalCount:3 Offset:2 ReturnedCount:1}\n";
  // Total 3: the first page returns 2 items from offset 0, so the second request asks for offset 2
  // and gets the last one.
  const std::vector<Step> two_pages = {{200, 3, 0, 2}, {200, 3, 2, 1}};
  const Listed cases[] = {
      {"geo groups",
       itemPage("geoGroups", "name"),
       [](Client& c) {
         (void)c.DirectionalPools.Geos().Select({{"acct1"}, ""}, "q1");
       },
       {"https://api.test/v1/accounts/acct1/dirgroups/geo?sort=NAME&query=q1&offset=0",
        "https://api.test/v1/accounts/acct1/dirgroups/geo?sort=NAME&query=q1&offset=2"},
       {"[DEBUG] " + info0, "[DEBUG] " + info2}},
      {"ip groups",
       itemPage("ipGroups", "name"),
       [](Client& c) {
         (void)c.DirectionalPools.IPs().Select({{"acct1"}, ""}, "");
       },
       {"https://api.test/v1/accounts/acct1/dirgroups/ip?offset=0",
        "https://api.test/v1/accounts/acct1/dirgroups/ip?offset=2"},
       {info0, info2}},
      {"alerts",
       itemPage("alerts", "ownerName"),
       [&](Client& c) { (void)c.Alerts.Select(pool); },
       {base + "/alerts", base + "/alerts?offset=2"},
       {info0, info2}},
      {"events",
       itemPage("events", "id"),
       [&](Client& c) { (void)c.Events.Select(pool, ""); },
       {base + "/events", base + "/events?offset=2"},
       {info0, info2}},
      {"events with a query",
       itemPage("events", "id"),
       [&](Client& c) { (void)c.Events.Select(pool, "q1"); },
       {base + "/events?sort=NAME&query=q1&offset=0", base + "/events?sort=NAME&query=q1&offset=2"},
       {info0, info2}},
      {"notifications",
       itemPage("notifications", "email"),
       [&](Client& c) { (void)c.Notifications.Select(pool, ""); },
       {base + "/notifications?offset=0", base + "/notifications?offset=2"},
       {"DEBUG - " + info0, "[DEBUG] " + info0, "DEBUG - " + info2, "[DEBUG] " + info2}},
  };
  for (const auto& c : cases) {
    // Just the steps of this case are used; Check() is not called, so the expected offsets stay
    // empty.
    Script({c.name, two_pages, {}, 0, 3, ""}, c.page);
    CaptureLogs();
    c.select(*client_);
    std::vector<std::string> urls;
    for (const auto& r : transport_->ServiceRequests()) urls.push_back(r.url);
    EXPECT_EQ(urls, c.urls) << c.name;
    std::vector<std::string> lines;
    for (const auto& line : logs_) {
      if (line.find("ResultInfo") != std::string::npos) lines.push_back(line);
    }
    EXPECT_EQ(lines, c.lines) << c.name;
    // Log lines pile up across Script() calls, so they are emptied before the next listing.
    logs_.clear();
  }
}

// A page that could not be read counts as zeros in the log. The last line is the "DEBUG - " one,
// whereas after a good page a "[DEBUG] " line follows it.
TEST_F(ListingTest, FailedNotificationPageLogsZeroCounts) {
  CaptureLogs();
  // Entry 5 is "not found at once", a single 404; inserting a case before it would change what
  // this test plays.
  Script(kCases[5], itemPage("notifications", "email"));
  const auto listing = client_->Notifications.Select({"zone1.", "A", "pool1"}, "");
  ASSERT_FALSE(listing.status.ok());
  ASSERT_NE(listing.response, nullptr);
  EXPECT_EQ(listing.response->status_code, 404);
  EXPECT_EQ(logs_.back(), "DEBUG - ResultInfo: {TotalCount:0 Offset:0 ReturnedCount:0}\n");
}

// Both listings log into the same capture, so the two ResultInfo lines are compared together:
// record sets without a prefix, tasks with "[DEBUG] ". With neither type nor name, the record set
// query asks for ANY.
TEST_F(ListingTest, LogLines) {
  CaptureLogs();
  Script(kCases[0], rrsetPage);
  (void)client_->RRSets.Select({"zone1.", "", ""});
  // Read before the second Script(), after which index 0 is the first request of the task listing.
  const std::string rrsets_url = transport_->ServiceRequests().at(0).url;
  Script(kCases[0], taskPage);
  (void)client_->Tasks.Select("q");
  const std::string tasks_url = transport_->ServiceRequests().at(0).url;
  std::vector<std::string> info;
  for (const auto& line : logs_) {
    if (line.find("ResultInfo") != std::string::npos) info.push_back(line);
  }
  const std::vector<std::string> expected = {
      "ResultInfo: {TotalCount:3 Offset:0 ReturnedCount:3}\n",
      "[DEBUG] ResultInfo: {TotalCount:3 Offset:0 ReturnedCount:3}\n"};
  EXPECT_EQ(info, expected);
  EXPECT_EQ(rrsets_url, "https://api.test/v1/zones/zone1./rrsets/ANY?offset=0");
  EXPECT_EQ(tasks_url, "https://api.test/v1/tasks?sort=NAME&query=q&offset=0");
}

// Fetches one page at the given offset with no listing loop around it, so the sole request asks
// for 100 and the 404 response stays available to the caller.
TEST_F(ListingTest, SelectWithOffsetKeepsResponse) {
  Script(kCases[5], rrsetPage);
  const Page<RRSet> page = client_->RRSets.SelectWithOffset({"zone1.", "A", "app"}, 100);
  ASSERT_FALSE(page.outcome.ok());
  ASSERT_NE(page.outcome.response, nullptr);
  EXPECT_EQ(page.outcome.response->status_code, 404);
  EXPECT_EQ(offsets_, std::vector<std::string>{"100"});
}

class RRSetChangeTest : public testing::FakeServiceTest {};

TEST_F(RRSetChangeTest, CreateUpdateDelete) {
  std::string answer_body = R"({"message":"Successful"})";
  // The body is captured by reference so that the test can change the answer between calls without
  // starting the service again.
  Start([&answer_body](const HTTPRequest&) { return Answer(201, answer_body); });
  const RRSetKey key{"zone1.", "A", "app"};
  RRSet rrset{"app", "A", 0, std::vector<std::string>{"1.1.1.1"}, nullptr};
  EXPECT_TRUE(client_->RRSets.Create(key, rrset).ok());
  EXPECT_TRUE(client_->RRSets.Update(key, rrset).ok());
  EXPECT_TRUE(client_->RRSets.Delete(key).ok());
  // From here on the answer is 201 with an empty body. Create reads the body and fails at its end,
  // although the service answered with success, so the outcome counts as unknown. Delete succeeds
  // with the same answer.
  answer_body = "";
  const Outcome created = client_->RRSets.Create(key, rrset);
  ASSERT_FALSE(created.ok());
  EXPECT_EQ(created.error().message(),
            "POST https://api.test/v1/zones/zone1./rrsets/A/app: 201: reading the answer: EOF");
  EXPECT_TRUE(OutcomeUnknown(created.error()));
  EXPECT_EQ(created.response->status_code, 201);
  EXPECT_TRUE(client_->RRSets.Delete(key).ok());

  const auto requests = transport_->ServiceRequests();
  // Create, update, delete, then the failed create and the last delete. The failed create was sent
  // once and not repeated.
  ASSERT_EQ(requests.size(), 5u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].url, "https://api.test/v1/zones/zone1./rrsets/A/app");
  // A ttl of 0 is written out, and the encoded body ends with a newline.
  EXPECT_EQ(requests[0].body, R"({"ownerName":"app","rrtype":"A","ttl":0,"rdata":["1.1.1.1"]})"
                              "\n");
  EXPECT_EQ(requests[1].method, "PUT");
  EXPECT_EQ(requests[2].method, "DELETE");
  EXPECT_EQ(requests[2].body, "");
}

}  // namespace
}  // namespace ksvrsdk
