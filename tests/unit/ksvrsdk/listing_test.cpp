#include <gtest/gtest.h>

#include <fmt/format.h>

#include "fake_service.h"

namespace ksvrsdk {
namespace {

using testing::Answer;

// One scripted answer: a page (total, offset, returned) or an error status.
struct Step {
  int status;
  int64_t total = 0;
  int64_t offset = 0;
  int64_t returned = 0;
};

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

struct Case {
  const char* name;
  std::vector<Step> steps;
  std::vector<std::string> offsets;  // the offsets asked for, in order
  size_t pauses;
  size_t items;
  std::string error;  // empty: no error; else a part of the error text
};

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
     "?offset=0: 200: listing stopped at offset 0: the page {TotalCount:5 Offset:0 "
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
  void Script(const Case& c, std::string (*page)(const Step&)) {
    step_ = 0;
    pauses_.clear();
    Start([this, c, page](const HTTPRequest& r) {
      offsets_.push_back(r.url.substr(r.url.rfind("offset=") + 7));
      const Step& s = c.steps.at(std::min(step_++, c.steps.size() - 1));
      if (s.status != 200) {
        return Answer(s.status,
                      s.status >= 500 ? "" : R"([{"errorCode":70002,"errorMessage":"m"}])");
      }
      return Answer(200, page(s));
    });
    offsets_.clear();
  }

  template <class T>
  void Check(const Case& c, const Listing<T>& listing) {
    EXPECT_EQ(offsets_, c.offsets) << c.name;
    EXPECT_EQ(Pauses(), c.pauses) << c.name;
    EXPECT_EQ(listing.items.size(), c.items) << c.name;
    if (c.error.empty()) {
      EXPECT_TRUE(listing.status.ok()) << c.name << ": " << listing.status.error().message();
    } else {
      ASSERT_FALSE(listing.status.ok()) << c.name;
      EXPECT_NE(listing.status.error().message().find(c.error), std::string::npos)
          << c.name << ": " << listing.status.error().message();
    }
  }

  size_t step_ = 0;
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

TEST_F(ListingTest, LogLines) {
  CaptureLogs();
  Script(kCases[0], rrsetPage);
  (void)client_->RRSets.Select({"zone1.", "", ""});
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
  Start([&answer_body](const HTTPRequest&) { return Answer(201, answer_body); });
  const RRSetKey key{"zone1.", "A", "app"};
  RRSet rrset{"app", "A", 0, std::vector<std::string>{"1.1.1.1"}, nullptr};
  EXPECT_TRUE(client_->RRSets.Create(key, rrset).ok());
  EXPECT_TRUE(client_->RRSets.Update(key, rrset).ok());
  EXPECT_TRUE(client_->RRSets.Delete(key).ok());
  answer_body = "";
  const Outcome created = client_->RRSets.Create(key, rrset);
  ASSERT_FALSE(created.ok());
  EXPECT_EQ(created.error().message(),
            "POST https://api.test/v1/zones/zone1./rrsets/A/app: 201: reading the answer: EOF");
  EXPECT_TRUE(OutcomeUnknown(created.error()));
  EXPECT_EQ(created.response->status_code, 201);
  EXPECT_TRUE(client_->RRSets.Delete(key).ok());

  const auto requests = transport_->ServiceRequests();
  ASSERT_EQ(requests.size(), 5u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].url, "https://api.test/v1/zones/zone1./rrsets/A/app");
  EXPECT_EQ(requests[0].body, R"({"ownerName":"app","rrtype":"A","ttl":0,"rdata":["1.1.1.1"]})"
                              "\n");
  EXPECT_EQ(requests[1].method, "PUT");
  EXPECT_EQ(requests[2].method, "DELETE");
  EXPECT_EQ(requests[2].body, "");
}

}  // namespace
}  // namespace ksvrsdk
