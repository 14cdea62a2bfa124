/*
 * Checks how the log level follows from two settings, how a line's tag gives its level, and what
 * reaches an installed sink. The sink and the secrets outlast a single call, so each test that
 * sets a sink removes it again before comparing.
 */
#include "base/log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace base {
namespace {

TEST(LogLevelTest, HostLevelFromTheEnvironment) {
  struct Case {
    std::string tf_log, tf_log_provider;
    LogLevel want;
  };
  // Case does not matter, and "JSON" and the unknown word "1" both give trace. A non-empty second
  // value wins over the first, even when it is OFF.
  const Case cases[] = {
      {"", "", LogLevel::kOff},        {"TRACE", "", LogLevel::kTrace},
      {"debug", "", LogLevel::kDebug}, {"INFO", "", LogLevel::kInfo},
      {"Warn", "", LogLevel::kWarn},   {"ERROR", "", LogLevel::kError},
      {"off", "", LogLevel::kOff},     {"JSON", "", LogLevel::kTrace},
      {"1", "", LogLevel::kTrace},     {"TRACE", "ERROR", LogLevel::kError},
      {"", "INFO", LogLevel::kInfo},   {"DEBUG", "OFF", LogLevel::kOff},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HostLogLevel(c.tf_log, c.tf_log_provider), c.want)
        << "TF_LOG=" << c.tf_log << " TF_LOG_PROVIDER=" << c.tf_log_provider;
  }
}

TEST(LogLevelTest, LineLevelFromItsTag) {
  EXPECT_EQ(LineLevel("[TRACE] x"), LogLevel::kTrace);
  EXPECT_EQ(LineLevel("[DEBUG] x"), LogLevel::kDebug);
  EXPECT_EQ(LineLevel("[INFO] x"), LogLevel::kInfo);
  EXPECT_EQ(LineLevel("[WARN] x"), LogLevel::kWarn);
  EXPECT_EQ(LineLevel("[ERROR] x"), LogLevel::kError);
  EXPECT_EQ(LineLevel("ResultInfo: {TotalCount:3}"), LogLevel::kDebug);
  // A single leading space is enough to make the tag ordinary text, which counts as debug.
  EXPECT_EQ(LineLevel(" [ERROR] not at the start"), LogLevel::kDebug);
}

TEST(LogTest, ASinkReceivesEveryLine) {
  std::vector<std::string> lines;
  SetLogSink([&](std::string_view line) { lines.emplace_back(line); });
  EXPECT_TRUE(LogEnabled("[TRACE] x"));
  Logf("[DEBUG] {} of {}", 1, 2);
  // Log leaves braces alone, whereas Logf fills them in.
  Log("ResultInfo: {}");
  // The sink holds a reference to `lines`, so it must be gone before that vector is.
  SetLogSink({});
  EXPECT_EQ(lines, (std::vector<std::string>{"[DEBUG] 1 of 2\n", "ResultInfo: {}\n"}));
}

TEST(LogTest, SecretsAreMaskedWhereverTheyAppear) {
  AddSecret("hunter2-secret");
  AddSecret("ab");  // too short to mask
  std::vector<std::string> lines;
  SetLogSink([&](std::string_view line) { lines.emplace_back(line); });
  // Adjacent occurrences are replaced one by one, hence the doubled word in the expected line.
  Log("[DEBUG] echo: hunter2-secret and hunter2-secrethunter2-secret, ab");
  SetLogSink({});
  EXPECT_EQ(lines, (std::vector<std::string>{"[DEBUG] echo: REDACTED and REDACTEDREDACTED, ab\n"}));
}

}  // namespace
}  // namespace base
