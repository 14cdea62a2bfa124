/*
 * Checks that each service call turns its key and record into the right HTTP request, and the
 * answer into the right result. The fixture answers with status_ and body_, which a test changes
 * between calls to play success and failure on one client. Requests are then read back from
 * transport_ and compared by method, URL and body. The last test covers keys that must be refused
 * before anything is sent.
 */
#include <gtest/gtest.h>

#include "fake_service.h"

namespace ksvrsdk {
namespace {

using testing::Answer;

class ServicesTest : public testing::FakeServiceTest {
 protected:
  // Answers every request with `status_` and `body_`.
  void SetUp() override {
    // The callback reads status_ and body_ when a request arrives, not when it is set up, so
    // assigning to them changes the next answer without a restart.
    Start([this](const HTTPRequest&) { return Answer(status_, body_); });
  }

  int status_ = 200;
  std::string body_;
};

TEST_F(ServicesTest, ChangeRequests) {
  // The calls in the table capture these values by reference, so they must be declared before it
  // and outlive it.
  const RRSetKey pool{"zone1.", "A", "pool1"};
  const GeoDirectionalPoolKey geo{{"acct1"}, "g1"};
  const IPDirectionalPoolKey ip{{"acct1"}, "i1"};
  const EventKey event{"zone1.", "A", "pool1", "e1"};
  const NotificationKey notification{"zone1.", "A", "pool1", "ops@example.com"};
  const EventInfoDTO event_body{
      "", "1.2.3.4", "MAINTENANCE", *Time::Parse("2026-12-21T14:05:00Z"), "", Time(), ""};
  const NotificationDTO notification_body{"ops@example.com", {{"1.2.3.4", {true, true, false}}}};
  struct Case {
    // Stored as a function, so that the same table can be run once against a success and once
    // against an error.
    std::function<Outcome()> call;
    std::string method;
    std::string path;
    std::string body;
  };
  const std::string v1 = "https://api.test/v1/";
  // The path comes from the key and the body from the record; neither fills in the other. Updating
  // event e1 therefore sends an empty id, and an update with {} sends a record whose keys are all
  // present but empty. The @ of an e-mail address stays unescaped in the path.
  const Case cases[] = {
      {[&] {
         return client_->DirectionalPools.Geos().Create(geo, {"g1", "d", {"US"}});
       },
       "POST", "accounts/acct1/dirgroups/geo/g1",
       R"({"name":"g1","description":"d","codes":["US"]})"},
      {[&] {
         return client_->DirectionalPools.Geos().Update(geo, {"g1", "", {}});
       },
       "PUT", "accounts/acct1/dirgroups/geo/g1", R"({"name":"g1","description":"","codes":[]})"},
      {[&] { return client_->DirectionalPools.Geos().Delete(geo); }, "DELETE",
       "accounts/acct1/dirgroups/geo/g1", ""},
      {[&] {
         return client_->DirectionalPools.IPs().Create(ip, {"i1", "", {{"", "", "", "1.2.3.4"}}});
       },
       "POST", "accounts/acct1/dirgroups/ip/i1",
       R"({"name":"i1","description":"","ips":[{"address":"1.2.3.4"}]})"},
      {[&] { return client_->DirectionalPools.IPs().Update(ip, {}); }, "PUT",
       "accounts/acct1/dirgroups/ip/i1", R"({"name":"","description":"","ips":[]})"},
      {[&] { return client_->DirectionalPools.IPs().Delete(ip); }, "DELETE",
       "accounts/acct1/dirgroups/ip/i1", ""},
      {[&] { return client_->Accounts.Delete({"acct1"}); }, "DELETE", "accounts/acct1", ""},
      {[&] { return client_->Events.Create(pool, event_body); }, "POST",
       "zones/zone1./rrsets/A/pool1/events",
       R"({"id":"","poolRecord":"1.2.3.4","type":"MAINTENANCE","start":"2026-12-21T14:05:00Z",)"
       R"("repeat":"","end":"0001-01-01T00:00:00Z","notify":""})"},
      {[&] { return client_->Events.Update(event, event_body); }, "PUT",
       "zones/zone1./rrsets/A/pool1/events/e1",
       R"({"id":"","poolRecord":"1.2.3.4","type":"MAINTENANCE","start":"2026-12-21T14:05:00Z",)"
       R"("repeat":"","end":"0001-01-01T00:00:00Z","notify":""})"},
      {[&] { return client_->Events.Delete(event); }, "DELETE",
       "zones/zone1./rrsets/A/pool1/events/e1", ""},
      {[&] { return client_->Notifications.Create(notification, notification_body); }, "POST",
       "zones/zone1./rrsets/A/pool1/notifications/ops@example.com",
       R"({"email":"ops@example.com","poolRecords":[{"poolRecord":"1.2.3.4",)"
       R"("notification":{"probe":true,"record":true,"scheduled":false}}]})"},
      {[&] { return client_->Notifications.Update(notification, {}); }, "PUT",
       "zones/zone1./rrsets/A/pool1/notifications/ops@example.com",
       R"({"email":"","poolRecords":[]})"},
      {[&] { return client_->Notifications.Delete(notification); }, "DELETE",
       "zones/zone1./rrsets/A/pool1/notifications/ops@example.com", ""},
  };
  // Change answers are not read: an empty success body is no error.
  status_ = 201;
  for (const auto& c : cases) {
    const Outcome outcome = c.call();
    EXPECT_TRUE(outcome.ok()) << c.path << ": " << outcome.error().message();
    // Takes the latest request, which belongs to this call because the calls run one after
    // another.
    const HTTPRequest sent = transport_->ServiceRequests().back();
    EXPECT_EQ(sent.method, c.method) << c.path;
    EXPECT_EQ(sent.url, v1 + c.path);
    // A JSON body ends with a line break, but a DELETE must have no body at all, not even that
    // line break.
    EXPECT_EQ(sent.body, c.body.empty() ? "" : c.body + "\n") << c.path;
  }
  // The second round runs the same calls against an error body, a list with one entry.
  status_ = 404;
  body_ = R"([{"errorCode":70002,"errorMessage":"gone"}])";
  for (const auto& c : cases) {
    const Outcome outcome = c.call();
    ASSERT_FALSE(outcome.ok()) << c.path;
    // The response stays available on a failed call, so a caller can still look at the status and
    // headers.
    ASSERT_NE(outcome.response, nullptr);
    EXPECT_EQ(outcome.error().message(), c.method + " " + v1 + c.path + ": 404 70002 gone");
    // The typed error can be recovered from the general one, which gives callers the code without
    // parsing the message.
    EXPECT_EQ(outcome.error().As<ErrorResponseList>()->Responses.at(0).ErrorCode, 70002);
  }
}

TEST_F(ServicesTest, Lookups) {
  // One body serves all five lookups, because each record takes the keys it knows and ignores the
  // rest.
  body_ = R"({"accountName":"acct1","name":"g1","codes":["US"],"ips":[{"cidr":"10.0.0.0/8"}],)"
          R"("id":"e1","start":"2026-12-21T14:05:00+01:00","email":"ops@example.com"})";
  const auto account = client_->Accounts.Find({"acct1"});
  EXPECT_EQ(account.item.AccountName, "acct1");
  const auto geo = client_->DirectionalPools.Geos().Find({{"acct1"}, "g1"});
  EXPECT_EQ(geo.item.Codes, std::vector<std::string>{"US"});
  const auto ip = client_->DirectionalPools.IPs().Find({{"acct1"}, "i1"});
  EXPECT_EQ(ip.item.IPs.at(0).CIDR, "10.0.0.0/8");
  const auto event = client_->Events.Find({"zone1.", "A", "pool1", "e1"});
  EXPECT_EQ(event.item.Start.Format(), "2026-12-21T14:05:00+01:00");
  const auto notification = client_->Notifications.Find({"zone1.", "A", "pool1", "ops@x"});
  EXPECT_EQ(notification.item.Email, "ops@example.com");
  std::vector<std::string> urls;
  // Comparing the whole list also proves that each lookup sent exactly one request, in this order.
  for (const auto& r : transport_->ServiceRequests()) urls.push_back(r.url);
  const std::vector<std::string> expected = {
      "https://api.test/v1/accounts/acct1", "https://api.test/v1/accounts/acct1/dirgroups/geo/g1",
      "https://api.test/v1/accounts/acct1/dirgroups/ip/i1",
      "https://api.test/v1/zones/zone1./rrsets/A/pool1/events/e1",
      "https://api.test/v1/zones/zone1./rrsets/A/pool1/notifications/ops@x"};
  EXPECT_EQ(urls, expected);

  // The total of 9 differs from the two accounts returned, so the test can tell that TotalCount
  // comes from resultInfo and not from the number of items.
  body_ = R"({"accounts":[{"accountName":"a"},{"accountName":"b"}],)"
          R"("resultInfo":{"totalCount":9,"offset":0,"returnedCount":2}})";
  const Page<Account> accounts = client_->Accounts.Select();
  ASSERT_TRUE(accounts.outcome.ok());
  ASSERT_EQ(accounts.items.size(), 2u);
  EXPECT_EQ(accounts.items[1].AccountName, "b");
  EXPECT_EQ(accounts.info.TotalCount, 9);
  EXPECT_EQ(transport_->ServiceRequests().back().url, "https://api.test/v1/accounts");

  status_ = 404;
  body_ = R"([{"errorCode":70002,"errorMessage":"m"}])";
  const auto missing = client_->Events.Find({"zone1.", "A", "pool1", "e9"});
  ASSERT_FALSE(missing.outcome.ok());
  // After a failure the item is an empty record, so callers have to look at the outcome before
  // they use it.
  EXPECT_EQ(missing.item, EventInfoDTO{});
  EXPECT_EQ(missing.outcome.response->status_code, 404);
  // An empty error body must still give a failed outcome. The pause count below shows that neither
  // error made the client wait for a retry.
  status_ = 500;
  body_ = "";
  const Page<Account> failed = client_->Accounts.Select();
  EXPECT_FALSE(failed.outcome.ok());
  EXPECT_TRUE(failed.items.empty());
  EXPECT_EQ(Pauses(), 0u);
}

TEST_F(ServicesTest, KeyPartsThatWouldChangeThePathAreRefusedBeforeSending) {
  struct Case {
    // The calls return different result types; reducing each to its status lets them share one
    // table.
    std::function<base::Status()> call;
    std::string error;
  };
  // A slash, a question mark or a hash anywhere in a part is refused, and so is a part that is
  // just "." or "..". Such a part would end up as another path, a query or a fragment: the GUID
  // "../../../A/app" would climb from the events of pool1 to a different record.
  const Case cases[] = {
      {[&] { return client_->Accounts.Find({"a/b"}).outcome.status; },
       R"(invalid account name "a/b")"},
      {[&] { return client_->Accounts.Delete({".."}).status; }, R"(invalid account name "..")"},
      {[&] {
         return client_->DirectionalPools.Geos().Delete({{"acct1"}, "g?x=1"}).status;
       },
       R"(invalid group name "g?x=1")"},
      {[&] {
         return client_->DirectionalPools.IPs().Select({{"a#b"}, ""}, "").status;
       },
       R"(invalid account name "a#b")"},
      {[&] {
         return client_->Events.Delete({"zone1.", "A", "pool1", "../../../A/app"}).status;
       },
       R"(invalid event GUID "../../../A/app")"},
      {[&] {
         return client_->Events.Create({"zone1.", "A", "."}, {}).status;
       },
       R"(invalid owner name ".")"},
      {[&] {
         return client_->Alerts.Select({"zone1./x", "A", "p"}).status;
       },
       R"(invalid zone "zone1./x")"},
      {[&] {
         return client_->Notifications.Update({"z", "A", "p", "a@b/c"}, {}).status;
       },
       R"(invalid notification e-mail address "a@b/c")"},
      {[&] {
         return client_->Notifications.Select({"z", "A?", "p"}, "").status;
       },
       R"(invalid record type "A?")"},
  };
  for (const auto& c : cases) {
    const base::Status status = c.call();
    ASSERT_FALSE(status.ok()) << c.error;
    // Searching with rfind from position 0 tests for a prefix, so the message may go on after the
    // quoted value.
    EXPECT_EQ(status.error().message().rfind(c.error, 0), 0u) << status.error().message();
  }
  // Looks at all requests rather than the service ones, so not even a token was asked for.
  EXPECT_TRUE(transport_->requests().empty());
  // Dots inside a longer part are allowed: "..e1" is an ordinary name, and so is an owner name
  // with a final dot.
  EXPECT_TRUE(client_->Events.Delete({"zone1.", "A", "pool1.zone1.", "..e1"}).ok());
}

}  // namespace
}  // namespace ksvrsdk
