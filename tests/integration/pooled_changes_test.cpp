#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <fmt/format.h>

#include "ksvrsdk/ksvrsdk.h"
#include "support/emulator.h"
#include "support/tcp_relay.h"

namespace ksvrsdk {
namespace {

using nlohmann::json;

class PooledChangesTest : public ::testing::Test {
 protected:
  void StartThrough(std::chrono::milliseconds idle_close) {
    emu_ = std::make_unique<testsupport::Emulator>(
        std::vector<std::string>{"--user", "alice:pw-pooled"});
    ASSERT_TRUE(emu_->ok());
    relay_ = std::make_unique<testsupport::TCPRelay>(emu_->port(), idle_close);
    ASSERT_GT(relay_->port(), 0);
    auto client =
        NewClient("alice", "pw-pooled", fmt::format("http://127.0.0.1:{}/", relay_->port()));
    ASSERT_TRUE(client.ok()) << client.error().message();
    client_ = std::move(client).value();
  }

  // Creates, updates and deletes `count` record sets, pausing `between` after each change.
  void ChangeRecordSets(int count, std::chrono::milliseconds between) {
    for (int i = 0; i < count; ++i) {
      const RRSetKey key{"zone1.", "A", fmt::format("h{}", i)};
      RRSet rrset{key.Name, "A", 300, std::vector<std::string>{"192.0.2.1"}, nullptr};
      EXPECT_TRUE(client_->RRSets.Create(key, rrset).ok()) << key.Name;
      std::this_thread::sleep_for(between);
      rrset.TTL = 600;
      EXPECT_TRUE(client_->RRSets.Update(key, rrset).ok()) << key.Name;
      std::this_thread::sleep_for(between);
      EXPECT_TRUE(client_->RRSets.Delete(key).ok()) << key.Name;
      std::this_thread::sleep_for(between);
    }
  }

  // Each change of the request log went out once.
  void ExpectEachChangeOnce(size_t changes) {
    std::map<std::string, int> sent;
    for (const auto& entry : emu_->Admin("GET", "/__admin/requests")) {
      const std::string method = entry.value("method", "");
      if (method == "POST" || method == "PUT" || method == "DELETE") {
        ++sent[method + " " + entry.value("path", "")];
      }
    }
    size_t total = 0;
    for (const auto& [change, times] : sent) {
      EXPECT_EQ(times, 1) << change;
      total += static_cast<size_t>(times);
    }
    EXPECT_EQ(total, changes);
  }

  std::unique_ptr<testsupport::Emulator> emu_;
  std::unique_ptr<testsupport::TCPRelay> relay_;
  std::unique_ptr<Client> client_;
};

TEST_F(PooledChangesTest, ChangesTravelOnPooledConnections) {
  StartThrough(std::chrono::milliseconds(0));
  ChangeRecordSets(20, std::chrono::milliseconds(0));
  // The grant's and the changes' requests share one connection.
  EXPECT_LE(relay_->Connections(), 2);
  ExpectEachChangeOnce(1 + 60);
}

TEST_F(PooledChangesTest, ConnectionsTheServerClosedWhileIdleAreNotUsedForChanges) {
  StartThrough(std::chrono::milliseconds(100));
  ChangeRecordSets(4, std::chrono::milliseconds(250));
  EXPECT_GE(relay_->Connections(), 12);
  ExpectEachChangeOnce(1 + 12);
}

}  // namespace
}  // namespace ksvrsdk
