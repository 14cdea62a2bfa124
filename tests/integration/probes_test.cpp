/*
 * Exercises the probe operations of the client library end to end against an emulator. Record sets
 * are placed through the admin interface, and probes are then created, found, listed, replaced and
 * deleted through the client. A probe belongs to a record set, so a test has to store that set
 * before a create can succeed. Pauses are counted instead of slept, which makes the number of task
 * polls visible and costs no time.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "base/log.h"
#include "ksvrsdk/ksvrsdk.h"
#include "support/emulator.h"

namespace ksvrsdk {
namespace {

using nlohmann::json;

class ProbesIntegrationTest : public ::testing::Test {
 protected:
  ProbesIntegrationTest() : emu_({"--user", "alice:pw-probes"}) {}

  void SetUp() override {
    // Drops log output during a test. The sink lives outside the fixture, so TearDown has to reset
    // it.
    base::SetLogSink([](std::string_view) {});
    ASSERT_TRUE(emu_.ok());
    ClientOptions options;
    // Counts pauses without sleeping. It captures the fixture, so the client must not be used
    // after the fixture is gone.
    options.sleeper = [this](std::chrono::milliseconds) { ++pauses_; };
    auto client = NewClient("alice", "pw-probes", emu_.BaseURL(), options);
    ASSERT_TRUE(client.ok()) << client.error().message();
    client_ = std::move(client).value();
  }
  void TearDown() override { base::SetLogSink({}); }

  // Writes to the store directly, so a test can set up record sets without going through the
  // client; the zone is appended to the relative name.
  void PutRRSet(const std::string& type, const std::string& name) {
    emu_.Admin("POST", "/__admin/store/rrsets",
               {{"zone", "zone1."},
                {"ownerName", name + ".zone1."},
                {"rrtype", type},
                {"ttl", 300},
                {"rdata", {"192.0.2.1"}}});
  }

  static ProbeInfoDTO Ping(int64_t threshold, std::optional<PingProbeDetailsDTO> details) {
    ProbeInfoDTO p;
    p.ProbeType = kProbeTypePING;
    p.Interval = "ONE_MINUTE";
    p.Agents = std::vector<std::string>{"NEW_YORK", "DALLAS"};
    p.Threshold = threshold;
    // Details stays null when none are given, which leaves the packet settings to the service.
    if (details) p.Details = std::make_shared<ProbeDetailsDTO>(*details);
    return p;
  }

  // The identifier from the "Location" header of a create that must succeed.
  std::string Create(const ProbeInfoDTO& probe) {
    const Outcome created = client_->Probes.Create(app_, probe);
    EXPECT_TRUE(created.ok()) << created.error().message();
    // The failed check above does not stop the test, so the response is not touched and callers
    // get an empty identifier.
    if (!created.ok()) return "";
    EXPECT_EQ(created.response->status_code, 201);
    return created.response->Header("Location");
  }

  // Gives 0 for success, for an empty list and for an error that is not a list, so a comparison
  // with a real code fails in those cases.
  static int64_t CodeOf(const base::Status& status) {
    const auto* list = status.ok() ? nullptr : status.error().As<ErrorResponseList>();
    return list && !list->Responses.empty() ? list->Responses[0].ErrorCode : 0;
  }

  testsupport::Emulator emu_;
  std::unique_ptr<Client> client_;
  int pauses_ = 0;
  const RRSetKey app_{"zone1.", "A", "app"};
};

TEST_F(ProbesIntegrationTest, CreateListFindReplaceDelete) {
  PutRRSet("A", "app");
  // The packet size of 0 is left out of the JSON, as the text compared below shows, and the limits
  // {1, 2, 3} become warning, critical and fail in that order.
  const std::string id =
      Create(Ping(2, PingProbeDetailsDTO{4, 0, ProbeLimits{{{"rtt", {1, 2, 3}}}}}));
  ASSERT_FALSE(id.empty());
  const ProbeKey key{"zone1.", "app", id};

  Found<ProbeInfoDTO> found = client_->Probes.Find(key);
  ASSERT_TRUE(found.outcome.ok()) << found.outcome.error().message();
  EXPECT_EQ(found.item.ID, id);
  EXPECT_EQ(found.item.Agents, (std::vector<std::string>{"NEW_YORK", "DALLAS"}));
  ASSERT_NE(found.item.Details, nullptr);
  EXPECT_EQ(found.item.Details->GetData(),
            R"({"packets":4,"limits":{"rtt":{"warning":1,"critical":2,"fail":3}}})");

  // Sent without details, yet it comes back with 3 packets of size 56, the defaults filled in by
  // the service.
  const std::string bare = Create(Ping(1, std::nullopt));
  Page<ProbeInfoDTO> listing = client_->Probes.Select(app_, "");
  ASSERT_TRUE(listing.outcome.ok());
  ASSERT_EQ(listing.items.size(), 2u);
  EXPECT_EQ(listing.items[0].ID, id);
  EXPECT_EQ(listing.items[1].ID, bare);
  auto defaults = listing.items[1].Details->PingProbeDetails();
  ASSERT_TRUE(defaults.status.ok());
  EXPECT_EQ(defaults.record.Packets, 3);
  EXPECT_EQ(defaults.record.PacketSize, 56);
  // An empty type above selects probes of any type; "PING" matches both and "HTTP" neither.
  EXPECT_EQ(client_->Probes.Select(app_, "PING").items.size(), 2u);
  EXPECT_TRUE(client_->Probes.Select(app_, "HTTP").items.empty());

  ProbeInfoDTO changed =
      Ping(5, PingProbeDetailsDTO{1, 32, std::map<std::string, ProbeDetailsLimitDTO>{}});
  changed.ID = id;
  ASSERT_TRUE(client_->Probes.Update(key, changed).ok());
  found = client_->Probes.Find(key);
  EXPECT_EQ(found.item.Threshold, 5);
  EXPECT_EQ(found.item.Details->PingProbeDetails().record.PacketSize, 32);

  ASSERT_TRUE(client_->Probes.Delete(key).ok());
  // After the delete, find, delete and update all report the same missing object, and the other
  // probe must still be listed.
  EXPECT_EQ(CodeOf(client_->Probes.Find(key).outcome.status), 70002);
  EXPECT_EQ(CodeOf(client_->Probes.Delete(key).status), 70002);
  EXPECT_EQ(CodeOf(client_->Probes.Update(key, changed).status), 70002);
  EXPECT_EQ(client_->Probes.Select(app_, "").items.size(), 1u);
}

TEST_F(ProbesIntegrationTest, ProbesNeedAnARecordSetAndGoWithIt) {
  // An existing CNAME set is refused with the same code as a missing A set.
  PutRRSet("CNAME", "alias");
  EXPECT_EQ(CodeOf(client_->Probes.Create(app_, Ping(1, std::nullopt)).status), 70002);
  EXPECT_EQ(
      CodeOf(client_->Probes.Create({"zone1.", "CNAME", "alias"}, Ping(1, std::nullopt)).status),
      70002);

  PutRRSet("A", "app");
  const std::string id = Create(Ping(1, std::nullopt));
  ASSERT_TRUE(
      client_->RRSets
          .Update(app_, RRSet{"app", "A", 60, std::vector<std::string>{"192.0.2.9"}, nullptr})
          .ok());
  EXPECT_TRUE(client_->Probes.Find({"zone1.", "app", id}).outcome.ok())
      << "a replaced record set keeps its probes";
  ASSERT_TRUE(client_->RRSets.Delete(app_).ok());
  EXPECT_EQ(CodeOf(client_->Probes.Find({"zone1.", "app", id}).outcome.status), 70002);
  // A new record set of the same name must start without probes; the old ones went with the
  // deleted set and are gone from the store too.
  PutRRSet("A", "app");
  EXPECT_TRUE(client_->Probes.Select(app_, "").items.empty());
  EXPECT_TRUE(emu_.Admin("GET", "/__admin/store")["probes"].empty());
}

TEST_F(ProbesIntegrationTest, InvalidProbesAreRefused) {
  PutRRSet("A", "app");
  ProbeInfoDTO no_type = Ping(1, std::nullopt);
  no_type.ProbeType = "";
  const Outcome refused = client_->Probes.Create(app_, no_type);
  ASSERT_FALSE(refused.ok());
  // An invalid probe yields a single error instead of a list, so CodeOf would give 0 here.
  const auto* single = refused.error().As<ErrorResponse>();
  ASSERT_NE(single, nullptr);
  EXPECT_EQ(single->ErrorCode, 2000);
  EXPECT_TRUE(client_->Probes.Select(app_, "").items.empty());
}

TEST_F(ProbesIntegrationTest, TaskModeKeepsTheLocationOfTheCreate) {
  PutRRSet("A", "app");
  emu_.Admin("PUT", "/__admin/async", {{"enabled", true}, {"polls", 1}});
  const std::string id = Create(Ping(1, std::nullopt));
  EXPECT_FALSE(id.empty());
  // With polls at 1, the task is pending once, which costs one pause. The identifier still has to
  // come from the answer to the create.
  EXPECT_EQ(pauses_, 1);
  const ProbeKey key{"zone1.", "app", id};
  EXPECT_TRUE(client_->Probes.Find(key).outcome.ok());
  ASSERT_TRUE(client_->Probes.Delete(key).ok());
  // The second delete is accepted as a task, and the client must turn that task's failed result
  // into the error of the call.
  EXPECT_EQ(CodeOf(client_->Probes.Delete(key).status), 70002) << "the task's result is the error";
}

}  // namespace
}  // namespace ksvrsdk
