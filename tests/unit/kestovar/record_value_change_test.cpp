// The settle check of kestovar_record_value against a service that holds one record set: an
// older write of another process landing before a given read of ours, what the change then
// writes back, how long it pauses, and when it gives up.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <thread>

#include "kestovar/change/record_set_locks.h"
#include "kestovar/resources/resource_kestovar_record_value.h"
#include "ksvrsdk/operation_deadline.h"
#include "pool_fixture.h"

namespace kestovar {
namespace {

using ksvrsdk::HTTPRequest;
using nlohmann::json;
using Records = std::vector<std::string>;
using std::chrono::milliseconds;

constexpr const char* kRecordSetPath = "/rrsets/TXT/www";

// A record set that the service holds, written by our requests and, before given reads of ours
// are answered, by older writes of another process.
class SettleCheckTest : public ksvrsdk::testing::FakeServiceTest {
 protected:
  // `stale[n]`: the records another process's older write leaves before our read n (from 1)
  // is answered; an empty list deletes the record set.
  void Serve(std::optional<Records> held, std::map<int, Records> stale, milliseconds write_delay) {
    held_ = std::move(held);
    Start([this, stale, write_delay](const HTTPRequest& r) {
      std::lock_guard<std::mutex> lock(store_mutex_);
      EXPECT_NE(r.url.find(kRecordSetPath), std::string::npos) << r.url;
      if (r.method == "GET") {
        if (++reads_ == stop_at_read_) shared_->Stop();
        if (auto it = stale.find(reads_); it != stale.end()) {
          held_ = it->second.empty() ? std::nullopt : std::optional<Records>(it->second);
        }
        if (!held_) {
          return ksvrsdk::testing::Answer(
              404, R"([{"errorCode":70002,"errorMessage":"Data not found."}])");
        }
        return ksvrsdk::testing::Answer(200, testing::ListingOf({json{{"ownerName", "www.zone1."},
                                                                      {"rrtype", "TXT (16)"},
                                                                      {"ttl", 300},
                                                                      {"rdata", *held_}}}));
      }
      std::this_thread::sleep_for(write_delay);
      writes_.push_back(r.method);
      if (r.method == "DELETE") {
        held_.reset();
        return ksvrsdk::testing::Answer(204, "");
      }
      held_ = json::parse(r.body)["rdata"].get<Records>();
      return ksvrsdk::testing::Answer(r.method == "POST" ? 201 : 200, "{}");
    });
    shared_ = std::shared_ptr<ksvrsdk::Client>(std::move(client_));
  }

  Records Held() {
    std::lock_guard<std::mutex> lock(store_mutex_);
    Records sorted = held_.value_or(Records{});
    std::sort(sorted.begin(), sorted.end());
    return sorted;
  }

  std::shared_ptr<ksvrsdk::Client> shared_;
  std::mutex store_mutex_;
  std::optional<Records> held_;
  int reads_ = 0;
  int stop_at_read_ = 0;  // the host stops the provider while this read of ours is answered
  std::vector<std::string> writes_;
};

schema::ResourceData valueData(const schema::Resource& r) {
  return testing::Planned(r.schema, {{"zone", testing::Str("zone1.")},
                                     {"name", testing::Str("www")},
                                     {"type", testing::Str("TXT")},
                                     {"value", testing::Str("mine")}});
}

TEST_F(SettleCheckTest, OlderWritesOfAnotherProcessAreAnsweredWithinBounds) {
  struct Case {
    std::string name;
    bool adding;
    Records held;
    std::map<int, Records> stale;  // by our read: 1 the read, 2 the read-back, 3 the settle read
    Records left;
    std::vector<std::string> writes;
    size_t pauses;
    std::string error_part;  // empty: done
    bool warned;
    milliseconds write_delay{0};
  };
  const Records theirs = {"spf", "theirs"};
  const std::vector<Case> cases = {
      {"add, no other writer", true, {"spf"}, {}, {"mine", "spf"}, {"PUT"}, 1, "", false},
      {"add, an older write lands after the read-back",
       true,
       {"spf"},
       {{3, theirs}},
       {"mine", "spf", "theirs"},
       {"PUT", "PUT"},
       2,
       "",
       true},
      {"add, an older write lands before the read-back",
       true,
       {"spf"},
       {{2, theirs}},
       {"mine", "spf", "theirs"},
       {"PUT", "PUT"},
       1,
       "",
       true},
      {"add, an older write lands after the write-back too",
       true,
       {"spf"},
       {{3, theirs}, {5, theirs}},
       {"mine", "spf", "theirs"},
       {"PUT", "PUT", "PUT"},
       3,
       "",
       true},
      {"add, older writes keep landing",
       true,
       {"spf"},
       {{3, theirs}, {5, theirs}, {7, theirs}, {9, theirs}, {11, theirs}, {13, theirs}},
       theirs,
       {"PUT", "PUT", "PUT", "PUT", "PUT", "PUT"},
       6,
       "and again after each of the 5 times it was written back; apply again",
       false},
      {"add, an older write deletes the record set after the read-back",
       true,
       {"spf"},
       {{3, {}}},
       {"mine"},
       {"PUT", "POST"},
       2,
       "",
       true},
      {"add, another writer's value vanishes after the read-back: not written back",
       true,
       {"spf", "theirs"},
       {{3, {"spf", "mine"}}},
       {"mine", "spf"},
       {"PUT"},
       1,
       "",
       false},
      {"remove, an older write brings it back after the read-back",
       false,
       {"spf", "mine"},
       {{3, {"spf", "mine", "theirs"}}},
       {"spf", "theirs"},
       {"PUT", "PUT"},
       2,
       "",
       true},
      {"remove the last value, an older write makes the record set again",
       false,
       {"mine"},
       {{3, {"mine", "theirs"}}},
       {"theirs"},
       {"DELETE", "PUT"},
       2,
       "",
       true},
      {"a slow service lengthens the pause",
       true,
       {"spf"},
       {},
       {"mine", "spf"},
       {"PUT"},
       1,
       "",
       false,
       milliseconds(60)},
  };
  const schema::Resource r = resourceKestovarRecordValue();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reads_ = 0;
    writes_.clear();
    pauses_.clear();
    Serve(c.held, c.stale, c.write_delay);
    schema::ResourceData d = valueData(r);
    if (!c.adding) d.SetId("zone1./www/TXT/mine");
    auto st = (c.adding ? r.create : r.destroy)(d, schema::Meta(shared_));
    EXPECT_EQ(st.ok(), c.error_part.empty()) << (st.ok() ? "" : st.error().message());
    if (!st.ok()) {
      EXPECT_NE(st.error().message().find(c.error_part), std::string::npos);
    }
    if (c.adding) {
      EXPECT_EQ(d.Id().empty(), !c.error_part.empty());
    }
    EXPECT_EQ(Held(), c.left);
    EXPECT_EQ(writes_, c.writes);
    EXPECT_EQ(pauses_.size(), c.pauses);
    const bool warned = std::any_of(d.Warnings().begin(), d.Warnings().end(), [](const auto& w) {
      return w.summary.find("another writer changed the record set") != std::string::npos;
    });
    EXPECT_EQ(warned, c.warned);
    for (auto pause : pauses_) {
      // Four times the read and write exchange, at least 100 ms, at most 1 s.
      if (c.write_delay.count() == 0) {
        EXPECT_EQ(pause, milliseconds(100));
      } else {
        EXPECT_GE(pause, 4 * c.write_delay);
        EXPECT_LE(pause, milliseconds(1000));
      }
    }
  }
}

// No settle read is made when its pause would end past the operation's deadline, nor once the
// host has stopped the provider: the read-back stands.
TEST_F(SettleCheckTest, NoSettleReadPastTheDeadlineOrAfterStop) {
  const schema::Resource r = resourceKestovarRecordValue();
  for (const bool stop : {false, true}) {
    SCOPED_TRACE(stop ? "stopped" : "deadline");
    reads_ = 0;
    pauses_.clear();
    stop_at_read_ = stop ? 2 : 0;
    Serve(Records{"spf"}, {}, milliseconds(0));
    std::optional<ksvrsdk::OperationDeadline> deadline;
    if (!stop) deadline.emplace(std::chrono::steady_clock::now() + milliseconds(50));
    schema::ResourceData d = valueData(r);
    auto st = r.create(d, schema::Meta(shared_));
    EXPECT_TRUE(st.ok()) << st.error().message();
    EXPECT_EQ(reads_, 2);
    EXPECT_TRUE(pauses_.empty());
  }
}

// A change waiting for another change of the same record set in this process waits no longer
// than its operation's deadline, nor long after the host stops the provider; it sends nothing.
TEST_F(SettleCheckTest, AWaitForAnotherChangeOfTheRecordSetIsBounded) {
  const schema::Resource r = resourceKestovarRecordValue();
  for (const bool stop : {false, true}) {
    SCOPED_TRACE(stop ? "stopped" : "deadline");
    reads_ = 0;
    Serve(Records{"spf"}, {}, milliseconds(0));
    auto held = LockRecordSet(*shared_, {"zone1.", "TXT", "WWW.zone1."});
    ASSERT_TRUE(held.ok());
    std::optional<ksvrsdk::OperationDeadline> deadline;
    std::thread stopper;
    if (stop) {
      stopper = std::thread([this] {
        std::this_thread::sleep_for(milliseconds(50));
        shared_->Stop();
      });
    } else {
      deadline.emplace(std::chrono::steady_clock::now() + milliseconds(50));
    }
    schema::ResourceData d = valueData(r);
    auto st = r.create(d, schema::Meta(shared_));
    if (stopper.joinable()) stopper.join();
    ASSERT_FALSE(st.ok());
    EXPECT_NE(st.error().message().find(stop ? "stopped while waiting for another change"
                                             : "time limit ran out while waiting for another"),
              std::string::npos)
        << st.error().message();
    EXPECT_EQ(reads_, 0);
  }
}

}  // namespace
}  // namespace kestovar
