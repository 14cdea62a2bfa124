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
  void StartThrough(std::chrono::milliseconds idle_close,
                    std::chrono::milliseconds close_delay = std::chrono::milliseconds(0)) {
    emu_ = std::make_unique<testsupport::Emulator>(
        std::vector<std::string>{"--user", "alice:pw-pooled"});
    ASSERT_TRUE(emu_->ok());
    relay_ = std::make_unique<testsupport::TCPRelay>(emu_->port(), idle_close, close_delay);
    ASSERT_GT(relay_->port(), 0);
    auto client =
        NewClient("alice", "pw-pooled", fmt::format("http://127.0.0.1:{}/", relay_->port()));
    ASSERT_TRUE(client.ok()) << client.error().message();
    client_ = std::move(client).value();
  }

  // Creates, updates and deletes `count` record sets, pausing `between` after each change; the
  // changes that failed.
  int ChangeRecordSets(int count, std::chrono::milliseconds between) {
    int failed = 0;
    for (int i = 0; i < count; ++i) {
      const RRSetKey key{"zone1.", "A", fmt::format("h{}", i)};
      RRSet rrset{key.Name, "A", 300, std::vector<std::string>{"192.0.2.1"}, nullptr};
      failed += client_->RRSets.Create(key, rrset).ok() ? 0 : 1;
      std::this_thread::sleep_for(between);
      rrset.TTL = 600;
      failed += client_->RRSets.Update(key, rrset).ok() ? 0 : 1;
      std::this_thread::sleep_for(between);
      failed += client_->RRSets.Delete(key).ok() ? 0 : 1;
      std::this_thread::sleep_for(between);
    }
    return failed;
  }

  // How often each change of the request log went out.
  std::map<std::string, int> SentChanges() {
    std::map<std::string, int> sent;
    for (const auto& entry : emu_->Admin("GET", "/__admin/requests")) {
      const std::string method = entry.value("method", "");
      if (method == "POST" || method == "PUT" || method == "DELETE") {
        ++sent[method + " " + entry.value("path", "")];
      }
    }
    return sent;
  }

  // Each change of the request log went out once.
  void ExpectEachChangeOnce(size_t changes) {
    size_t total = 0;
    for (const auto& [change, times] : SentChanges()) {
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
  EXPECT_EQ(ChangeRecordSets(20, std::chrono::milliseconds(0)), 0);
  // The grant's and the changes' requests share one connection.
  EXPECT_LE(relay_->Connections(), 2);
  ExpectEachChangeOnce(1 + 60);
}

TEST_F(PooledChangesTest, ConnectionsTheServerClosedWhileIdleAreNotUsedForChanges) {
  StartThrough(std::chrono::milliseconds(100));
  EXPECT_EQ(ChangeRecordSets(4, std::chrono::milliseconds(250)), 0);
  EXPECT_GE(relay_->Connections(), 12);
  ExpectEachChangeOnce(1 + 12);
}

// A server that closes idle connections before the client can see the close loses the first
// change written into one, which is never sent again; the changes after it take fresh
// connections.
TEST_F(PooledChangesTest, AfterAChangeLostInAClosingConnectionChangesTakeFreshOnes) {
  StartThrough(std::chrono::milliseconds(30), std::chrono::milliseconds(150));
  EXPECT_EQ(ChangeRecordSets(3, std::chrono::milliseconds(60)), 1);
  const std::map<std::string, int> sent = SentChanges();
  EXPECT_EQ(sent.size(), 1u + 9 - 1);
  for (const auto& [change, times] : sent) EXPECT_EQ(times, 1) << change;
}

}  // namespace
}  // namespace ksvrsdk
