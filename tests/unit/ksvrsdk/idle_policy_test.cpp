/*
 * Checks by tables of cases how the timeout in a keep-alive header is read and when an idle
 * connection may carry another request, with a stricter limit for changes than for other requests.
 */
#include "ksvrsdk/idle_policy.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace ksvrsdk {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

TEST(KeepAliveTimeoutTest, ReadsTheTimeoutParameter) {
  struct Case {
    std::string header;
    std::optional<seconds> want;
  };
  // The name matches in either case and with spaces around "=". A timeout of 0 is a value of its
  // own, not the same as an absent or malformed one.
  const Case cases[] = {
      {"timeout=5, max=100", seconds(5)}, {"max=100, Timeout = 30", seconds(30)},
      {"timeout=0", seconds(0)},          {"", std::nullopt},
      {"max=100", std::nullopt},          {"timeout=", std::nullopt},
      {"timeout=-1", std::nullopt},       {"timeout=2.5", std::nullopt},
      {"timeouts=5", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(KeepAliveTimeout(c.header), c.want) << c.header;
}

TEST(MayReuseTest, ChangesTakeOnlyConnectionsIdleWellBelowTheServersTimeout) {
  struct Case {
    bool change;
    milliseconds idle;
    std::optional<seconds> server;
    bool want;
  };
  // With a server timeout of 5 s a change is accepted at 2.4 s idle and refused at 2.6 s; other
  // requests pass at 4.9 s and fail at 5.1 s.
  const Case cases[] = {
      {true, milliseconds(2400), seconds(5), true},
      {true, milliseconds(2600), seconds(5), false},
      {false, milliseconds(4900), seconds(5), true},
      {false, milliseconds(5100), seconds(5), false},
      {true, milliseconds(0), seconds(0), false},
      {true, milliseconds(1900), std::nullopt, true},
      {true, milliseconds(2100), std::nullopt, false},
      {false, seconds(60), std::nullopt, true},
      {false, seconds(100), std::nullopt, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MayReuse(c.change, c.idle, c.server), c.want)
        << c.change << " " << c.idle.count() << " ms";
  }
}

}  // namespace
}  // namespace ksvrsdk
