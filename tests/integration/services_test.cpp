/*
 * Drives the SDK client's services over HTTP against an emulator that the fixture starts anew for
 * each test, with two items to a page. A test calls the client, then checks what it got back and,
 * through the emulator's admin endpoints, the requests that arrived or the data stored. Pauses go
 * through a sleeper that checks and counts them instead of waiting. A transport wrapper lets a
 * test change the emulator's behaviour between two requests of one listing. Error answers are told
 * apart by the first code in their error list.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>

#include <fmt/format.h>

#include "base/log.h"
#include "ksvrsdk/ksvrsdk.h"
#include "support/emulator.h"

namespace ksvrsdk {
namespace {

using nlohmann::json;

// The HTTP transport with a hook that runs after each answered service request.
class HookedTransport : public Transport {
 public:
  // The hook runs before the caller gets the answer, so whatever it changes in the emulator is in
  // place before the client can send its next request.
  base::Result<ResponsePtr> RoundTrip(const HTTPRequest& request) override {
    auto answer = inner_->RoundTrip(request);
    // A failed round trip holds no response to hand over. Token requests are left out because a
    // login would otherwise look like the answer to a service call.
    if (after && answer.ok() && request.url.find("/authorization/token") == std::string::npos) {
      after(**answer);
    }
    return answer;
  }
  std::function<void(const Response&)> after;

 private:
  std::shared_ptr<Transport> inner_ = NewHTTPTransport();
};

class ServicesIntegrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The sink captures `this` and shares `mutex_` with `Logs`. `TearDown` has to replace it
    // before the fixture, and with it `logs_`, is destroyed.
    base::SetLogSink([this](std::string_view line) {
      std::lock_guard<std::mutex> lock(mutex_);
      logs_.emplace_back(line);
    });
    // A page size of 2 makes short listings span pages: five items take offsets 0, 2 and 4, three
    // items take 0 and 2.
    emu_ = std::make_unique<testsupport::Emulator>(
        std::vector<std::string>{"--user", "alice:pw-8812", "--page-size", "2"});
    ASSERT_TRUE(emu_->ok());
    transport_ = std::make_shared<HookedTransport>();
    ClientOptions options;
    options.transport = transport_;
    // A pause other than 5 seconds fails the test. The count tells how often the client waited, be
    // it for a retry or for a task.
    options.sleeper = [this](std::chrono::milliseconds d) {
      EXPECT_EQ(d, std::chrono::seconds(5));
      ++pauses_;
    };
    auto client = NewClient("alice", "pw-8812", emu_->BaseURL(), options);
    ASSERT_TRUE(client.ok()) << client.error().message();
    client_ = std::move(client).value();
  }
  void TearDown() override { base::SetLogSink({}); }

  void Fault(json fault) { emu_->Admin("POST", "/__admin/faults", fault); }

  // The queries of the logged GET requests whose path starts with `prefix`, with their statuses.
  std::vector<std::string> Requests(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& entry : emu_->Admin("GET", "/__admin/requests")) {
      // `rfind` with position 0 can match only at the start of the path. Deeper paths match too:
      // the prefix of an events listing also takes in the GET of a single event.
      if (entry["method"] == "GET" && entry["path"].get<std::string>().rfind(prefix, 0) == 0) {
        out.push_back(
            fmt::format("{} {}", entry["status"].get<int>(), entry["query"].get<std::string>()));
      }
    }
    return out;
  }

  // Searches everything logged since `SetUp`, so a hit doesn't tell which call or case wrote the
  // line.
  bool Logs(std::string_view needle) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& line : logs_) {
      if (line.find(needle) != std::string::npos) return true;
    }
    return false;
  }

  // A failed assertion in here leaves only this helper; the calling test runs on without its
  // record set.
  void CreatePool() {
    const RRSet pool{"pool1", "A", 300, std::vector<std::string>{"1.2.3.4", "5.6.7.8"}, nullptr};
    ASSERT_TRUE(client_->RRSets.Create(pool_, pool).ok());
  }

  // Gives 0 for success, -1 for an error without a service error list or with an empty one, and
  // otherwise the first code in the list. It isn't limited to not-found codes: the duplicate
  // checks use it to expect 2111.
  static int64_t NotFoundCode(const base::Status& status) {
    if (status.ok()) return 0;
    const auto* list = status.error().As<ErrorResponseList>();
    return list == nullptr || list->Responses.empty() ? -1 : list->Responses[0].ErrorCode;
  }

  std::unique_ptr<testsupport::Emulator> emu_;
  std::shared_ptr<HookedTransport> transport_;
  std::unique_ptr<Client> client_;
  int pauses_ = 0;
  std::mutex mutex_;
  std::vector<std::string> logs_;
  const RRSetKey pool_{"zone1.", "A", "pool1"};
};

// The retry budget belongs to the whole listing, not to each page. Four server errors are survived
// when split 1 and 3 over two pages; split 1 and 4, the fifth ends the listing after four pauses.
// The two items of page one are still returned beside the error status.
TEST_F(ServicesIntegrationTest, GeoGroupListingOfThreePagesSharesItsRetryBudget) {
  const auto geos = client_->DirectionalPools.Geos();
  // The last group created is g3, so finding g5 at index 4 further down shows that the listing
  // isn't in creation order.
  for (const char* name : {"g5", "g1", "g4", "g2", "g3"}) {
    ASSERT_TRUE(geos.Create({{"alice"}, name}, {name, "", {"US"}}).ok());
  }
  struct Case {
    const char* name;
    int faults_before;       // 503 answers before the first page
    int faults_after_first;  // 503 answers injected once the first page came
    std::vector<std::string> requests;
    size_t items;
    int pauses;
    bool ok;
  };
  const Case cases[] = {
      {"three pages", 0, 0, {"200 offset=0", "200 offset=2", "200 offset=4"}, 5, 0, true},
      {"four server errors on two pages",
       1,
       3,
       {"503 offset=0", "200 offset=0", "503 offset=2", "503 offset=2", "503 offset=2",
        "200 offset=2", "200 offset=4"},
       5,
       4,
       true},
      {"the fifth ends it on page two",
       1,
       4,
       {"503 offset=0", "200 offset=0", "503 offset=2", "503 offset=2", "503 offset=2",
        "503 offset=2"},
       2,
       4,
       false},
  };
  for (const auto& c : cases) {
    emu_->Admin("DELETE", "/__admin/requests");
    pauses_ = 0;
    if (c.faults_before > 0) {
      Fault({{"method", "GET"},
             {"path", "/v1/accounts/alice/dirgroups/geo"},
             {"count", c.faults_before},
             {"status", 503}});
    }
    bool first = true;
    transport_->after = [&](const Response& r) {
      // Setting all faults up front would spend them on page one. Injected here, they meet the
      // request for offset=2. `first` stays true through 503 answers, so it is the first page that
      // counts, not the first answer.
      if (r.status_code == 200 && first && c.faults_after_first > 0) {
        Fault({{"method", "GET"},
               {"path", "/v1/accounts/alice/dirgroups/geo"},
               {"count", c.faults_after_first},
               {"status", 503}});
      }
      if (r.status_code == 200) first = false;
    };
    const auto listing = geos.Select({{"alice"}, ""}, "");
    // The hook refers to `first` and `c` of this iteration, so it must not outlive it.
    transport_->after = nullptr;
    EXPECT_EQ(listing.status.ok(), c.ok) << c.name;
    EXPECT_EQ(listing.items.size(), c.items) << c.name;
    EXPECT_EQ(pauses_, c.pauses) << c.name;
    EXPECT_EQ(Requests("/v1/accounts/alice/dirgroups/geo"), c.requests) << c.name;
    if (c.ok) {
      EXPECT_EQ(listing.items[4].Name, "g5") << c.name;
    }
  }
  EXPECT_TRUE(Logs("[DEBUG] ResultInfo: {TotalCount:5 Offset:4 ReturnedCount:1}\n"));
}

TEST_F(ServicesIntegrationTest, GeoGroupRoundTrip) {
  const auto geos = client_->DirectionalPools.Geos();
  const GeoDirectionalPoolKey key{{"alice"}, "europe"};
  const AccountLevelGeoDirectionalGroupDTO group{"europe", "EU & friends", {"DE", "FR"}};
  ASSERT_TRUE(geos.Create(key, group).ok());
  const Outcome twice = geos.Create(key, group);
  EXPECT_EQ(twice.error().As<ErrorResponseList>()->Responses.at(0).ErrorCode, 2111);
  EXPECT_EQ(twice.response->status_code, 400);

  const auto found = geos.Find(key);
  ASSERT_TRUE(found.outcome.ok()) << found.outcome.error().message();
  EXPECT_EQ(found.item, group);

  ASSERT_TRUE(geos.Update(key, {"europe", "", {"DE", "FR", "NL"}}).ok());
  EXPECT_EQ(geos.Find(key).item.Codes, (std::vector<std::string>{"DE", "FR", "NL"}));
  ASSERT_TRUE(geos.Create({{"alice"}, "asia"}, {"asia", "", {"JP"}}).ok());
  // The query filters by name: `eur` matches europe and leaves out asia, while both still count in
  // the account's number of groups.
  const auto queried = geos.Select({{"alice"}, ""}, "eur");
  ASSERT_TRUE(queried.status.ok());
  ASSERT_EQ(queried.items.size(), 1u);
  EXPECT_EQ(queried.items[0].Name, "europe");
  EXPECT_EQ(client_->Accounts.Find({"alice"}).item.NumberOfGroups, 2);

  ASSERT_TRUE(geos.Delete(key).ok());
  // Once the group is gone, an update is refused like a find or a delete; it is no way to create
  // the group again.
  EXPECT_EQ(NotFoundCode(geos.Find(key).outcome.status), 70002);
  EXPECT_EQ(NotFoundCode(geos.Delete(key).status), 70002);
  EXPECT_EQ(NotFoundCode(geos.Update(key, group).status), 70002);
}

TEST_F(ServicesIntegrationTest, IPGroupRoundTrip) {
  const auto ips = client_->DirectionalPools.IPs();
  const IPDirectionalPoolKey key{{"alice"}, "office"};
  // An entry names its addresses in one of three ways: a start and end, a CIDR block or, as in the
  // update below, a single address. The fields of the other ways stay empty.
  const AccountLevelIPDirectionalGroupDTO group{
      "office", "", {{"10.0.0.1", "10.0.0.9", "", ""}, {"", "", "192.168.0.0/16", ""}}};
  ASSERT_TRUE(ips.Create(key, group).ok());
  const auto found = ips.Find(key);
  ASSERT_TRUE(found.outcome.ok()) << found.outcome.error().message();
  EXPECT_EQ(found.item, group);
  // Looks at the stored form, which `Find` can't show: the second entry has just its `cidr` key,
  // with no empty strings for the unused fields.
  const auto stored = emu_->Admin("GET", "/__admin/store")["dirgroups"];
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0]["group"]["ips"][1], (json{{"cidr", "192.168.0.0/16"}}));

  ASSERT_TRUE(ips.Update(key, {"office", "moved", {{"", "", "", "172.16.0.1"}}}).ok());
  const auto listing = ips.Select({{"alice"}, ""}, "");
  ASSERT_TRUE(listing.status.ok());
  ASSERT_EQ(listing.items.size(), 1u);
  EXPECT_EQ(listing.items[0].Description, "moved");
  EXPECT_EQ(listing.items[0].IPs.at(0).Address, "172.16.0.1");
  EXPECT_TRUE(Logs("ResultInfo: {TotalCount:1 Offset:0 ReturnedCount:1}\n"));

  ASSERT_TRUE(ips.Delete(key).ok());
  EXPECT_EQ(NotFoundCode(ips.Find(key).outcome.status), 70002);
  EXPECT_TRUE(client_->DirectionalPools.Geos().Select({{"alice"}, ""}, "").items.empty());
}

TEST_F(ServicesIntegrationTest, Accounts) {
  const Page<Account> accounts = client_->Accounts.Select();
  ASSERT_TRUE(accounts.outcome.ok()) << accounts.outcome.error().message();
  ASSERT_EQ(accounts.items.size(), 1u);
  EXPECT_EQ(accounts.items[0].AccountName, "alice");
  emu_->Admin("POST", "/__admin/store/accounts",
              {{"accountName", "team2"}, {"ownerUserName", "bob"}, {"numberOfUsers", 4}});
  const auto team = client_->Accounts.Find({"team2"});
  ASSERT_TRUE(team.outcome.ok());
  EXPECT_EQ(team.item.OwnerUserName, "bob");
  EXPECT_EQ(team.item.NumberOfUsers, 4);
  EXPECT_EQ(client_->Accounts.Select().items.size(), 2u);
  ASSERT_TRUE(client_->Accounts.Delete({"team2"}).ok());
  EXPECT_EQ(NotFoundCode(client_->Accounts.Find({"team2"}).outcome.status), 70002);
  // Listing the groups of a deleted account is an error, not an empty listing with an ok status.
  EXPECT_EQ(NotFoundCode(client_->DirectionalPools.Geos().Select({{"team2"}, ""}, "").status),
            70002);
}

TEST_F(ServicesIntegrationTest, EventRoundTrip) {
  CreatePool();
  // The id stays empty because the service assigns it. The start has a fraction and a +01:00
  // offset, so a conversion to UTC or a loss of precision on the way would show in `Format` below.
  const EventInfoDTO event{"",
                           "1.2.3.4",
                           "MAINTENANCE",
                           *Time::Parse("2026-12-24T18:00:00.5+01:00"),
                           "WEEKLY",
                           *Time::Parse("2027-01-06T00:00:00Z"),
                           "ops@example.com"};
  const Outcome created = client_->Events.Create(pool_, event);
  ASSERT_TRUE(created.ok()) << created.error().message();
  EXPECT_EQ(created.response->status_code, 201);
  const std::string location = created.response->Header("Location");

  const auto listing = client_->Events.Select(pool_, "");
  ASSERT_TRUE(listing.status.ok());
  ASSERT_EQ(listing.items.size(), 1u);
  const std::string id = listing.items[0].ID;
  EXPECT_EQ(location, "/v1/zones/zone1./rrsets/A/pool1/events/" + id);
  // An empty query sends no parameters, so the entry is the status and a trailing blank. `back` is
  // the listing because it was the latest GET below this path.
  EXPECT_EQ(Requests("/v1/zones/zone1./rrsets/A/pool1/events").back(), "200 ");

  const EventKey key{"zone1.", "A", "pool1", id};
  const auto found = client_->Events.Find(key);
  ASSERT_TRUE(found.outcome.ok()) << found.outcome.error().message();
  EventInfoDTO expected = event;
  expected.ID = id;
  EXPECT_EQ(found.item, expected);
  EXPECT_EQ(found.item.Start.Format(), "2026-12-24T18:00:00.5+01:00");

  expected.Repeat = "NEVER";
  expected.End = Time();
  ASSERT_TRUE(client_->Events.Update(key, expected).ok());
  EXPECT_EQ(client_->Events.Find(key).item, expected);
  EXPECT_EQ(client_->Events.Select(pool_, id.substr(0, 4)).items.size(), 1u);
  EXPECT_EQ(Requests("/v1/zones/zone1./rrsets/A/pool1/events").back(),
            "200 sort=NAME&query=" + id.substr(0, 4) + "&offset=0");

  ASSERT_TRUE(client_->Events.Delete(key).ok());
  EXPECT_EQ(NotFoundCode(client_->Events.Find(key).outcome.status), 70002);
  EXPECT_TRUE(client_->Events.Select(pool_, "").items.empty());
}

TEST_F(ServicesIntegrationTest, NotificationRoundTrip) {
  CreatePool();
  const NotificationKey key{"zone1.", "A", "pool1", "ops@example.com"};
  const NotificationDTO notification{"ops@example.com",
                                     {{"1.2.3.4", {true, false, true}}, {"5.6.7.8", {}}}};
  ASSERT_TRUE(client_->Notifications.Create(key, notification).ok());
  EXPECT_EQ(NotFoundCode(client_->Notifications.Create(key, notification).status), 2111);
  const auto found = client_->Notifications.Find(key);
  ASSERT_TRUE(found.outcome.ok()) << found.outcome.error().message();
  EXPECT_EQ(found.item, notification);

  for (const char* email : {"a@example.com", "b@example.com"}) {
    const NotificationKey other{"zone1.", "A", "pool1", email};
    ASSERT_TRUE(client_->Notifications.Create(other, {email, {}}).ok());
  }
  emu_->Admin("DELETE", "/__admin/requests");
  const auto listing = client_->Notifications.Select(pool_, "");
  ASSERT_TRUE(listing.status.ok());
  ASSERT_EQ(listing.items.size(), 3u);
  // The entry created first comes first although the other two addresses sort before it, so this
  // listing isn't ordered by email.
  EXPECT_EQ(listing.items[0].Email, "ops@example.com");
  EXPECT_EQ(listing.response->status_code, 200);
  EXPECT_EQ(Requests("/v1/zones/zone1./rrsets/A/pool1/notifications"),
            (std::vector<std::string>{"200 offset=0", "200 offset=2"}));
  // Both lines describe the second page: 3 in total, offset 2, one returned. The same result info
  // is logged in two formats, and each has to be there.
  EXPECT_TRUE(Logs("DEBUG - ResultInfo: {TotalCount:3 Offset:2 ReturnedCount:1}\n"));
  EXPECT_TRUE(Logs("[DEBUG] ResultInfo: {TotalCount:3 Offset:2 ReturnedCount:1}\n"));

  ASSERT_TRUE(client_->Notifications.Update(key, {"ops@example.com", {}}).ok());
  EXPECT_TRUE(client_->Notifications.Find(key).item.PoolRecords.empty());
  ASSERT_TRUE(client_->Notifications.Delete(key).ok());
  EXPECT_EQ(NotFoundCode(client_->Notifications.Find(key).outcome.status), 70002);
  EXPECT_EQ(client_->Notifications.Select(pool_, "").items.size(), 2u);

  // The notifications go with their record set.
  ASSERT_TRUE(client_->RRSets.Delete(pool_).ok());
  // Two notifications were left before the delete. The record set comes back under the same key,
  // so survivors would turn up in this listing.
  CreatePool();
  EXPECT_TRUE(client_->Notifications.Select(pool_, "").items.empty());
}

TEST_F(ServicesIntegrationTest, AlertsRaisedByTheService) {
  CreatePool();
  // The first and third dates are one instant written with different offsets; the second is
  // 10:30:00.25 UTC.
  const char* dates[] = {"2026-12-21T10:00:00Z", "2026-12-21T12:30:00.25+02:00",
                         "2026-12-21T05:00:00-05:00"};
  for (const char* date : dates) {
    emu_->Admin("POST", "/__admin/store/alerts",
                {{"zone", "zone1."},
                 {"rrtype", "A"},
                 {"ownerName", "pool1"},
                 {"alert",
                  {{"poolRecord", "1.2.3.4"},
                   {"probeType", "HTTP"},
                   {"probeStatus", "FAIL"},
                   {"alertDate", date},
                   {"failoverOccured", true},
                   {"ownerName", "pool1.zone1."},
                   {"status", "ACTIVE"}}}});
  }
  const auto alerts = client_->Alerts.Select(pool_);
  ASSERT_TRUE(alerts.status.ok()) << alerts.status.error().message();
  ASSERT_EQ(alerts.items.size(), 3u);
  // The first page is asked for without parameters and the next one with an offset, unlike the
  // group listings, which start with `offset=0`.
  EXPECT_EQ(Requests("/v1/zones/zone1./rrsets/A/pool1/alerts"),
            (std::vector<std::string>{"200 ", "200 offset=2"}));
  EXPECT_EQ(alerts.items[1].AlertDate.Format(), "2026-12-21T12:30:00.25+02:00");
  // 05:00 at -05:00 is 10:00 UTC.
  EXPECT_TRUE(alerts.items[0].Equal(alerts.items[2]));
  EXPECT_FALSE(alerts.items[0].Equal(alerts.items[1]));
  EXPECT_TRUE(Logs("ResultInfo: {TotalCount:3 Offset:0 ReturnedCount:2}\n"));
}

TEST_F(ServicesIntegrationTest, NotFoundAnswerOfEachService) {
  CreatePool();
  const RRSetKey missing{"zone1.", "A", "nothing"};
  const GeoDirectionalPoolKey geo{{"alice"}, "none"};
  const IPDirectionalPoolKey ip{{"alice"}, "none"};
  struct Case {
    const char* name;
    base::Status status;
  };
  // The calls run in this order while the array is built; the loop below just compares the
  // statuses. Some lack the object itself, others its parent account or record set.
  const Case cases[] = {
      {"account", client_->Accounts.Find({"nobody"}).outcome.status},
      {"account delete", client_->Accounts.Delete({"nobody"}).status},
      {"geo group", client_->DirectionalPools.Geos().Find(geo).outcome.status},
      {"geo groups of a missing account",
       client_->DirectionalPools.Geos().Select({{"nobody"}, ""}, "").status},
      {"ip group", client_->DirectionalPools.IPs().Delete(ip).status},
      {"alerts of a missing record set", client_->Alerts.Select(missing).status},
      {"event", client_->Events.Find({"zone1.", "A", "pool1", "e-none"}).outcome.status},
      {"events of a missing record set", client_->Events.Create(missing, {}).status},
      {"notification", client_->Notifications.Update({"zone1.", "A", "pool1", "x@y"}, {}).status},
      {"notifications of a missing record set", client_->Notifications.Select(missing, "").status},
  };
  for (const auto& c : cases) EXPECT_EQ(NotFoundCode(c.status), 70002) << c.name;
  // A not-found answer is final: retrying it would have called the sleeper.
  EXPECT_EQ(pauses_, 0);
}

TEST_F(ServicesIntegrationTest, ChangesBelowAPoolRecordWaitOutTheirTasks) {
  CreatePool();
  // With one poll, a change costs one pause before its task is complete, which the count below
  // confirms.
  emu_->Admin("PUT", "/__admin/async", {{"enabled", true}, {"polls", 1}, {"final", "COMPLETE"}});
  const NotificationKey key{"zone1.", "A", "pool1", "ops@example.com"};
  const Outcome created = client_->Notifications.Create(key, {"ops@example.com", {}});
  ASSERT_TRUE(created.ok()) << created.error().message();
  // The caller gets the status of the creation itself, just as in the tests without tasks.
  EXPECT_EQ(created.response->status_code, 201);
  EXPECT_EQ(pauses_, 1);
  const Outcome again = client_->Notifications.Create(key, {"ops@example.com", {}});
  EXPECT_EQ(NotFoundCode(again.status), 2111);
  EXPECT_EQ(again.response->status_code, 400);
}

}  // namespace
}  // namespace ksvrsdk
