#include <stdlib.h>

#include <gtest/gtest.h>

#include "base/log.h"
#include "kestovar/config.h"
#include "kestovar/provider.h"
#include "schema/config_check.h"

namespace kestovar {
namespace {

using schema::Value;

Value providerBlock(std::optional<std::string> username, std::optional<std::string> baseurl) {
  auto text = [](const std::optional<std::string>& s) {
    return s ? Value::String(*s) : Value::Null(schema::Type::String());
  };
  return Value::Object({{"username", text(username)},
                        {"password", Value::String("pw")},
                        {"baseurl", text(baseurl)}});
}

class ProviderConfigTest : public ::testing::Test {
 protected:
  void TearDown() override {
    unsetenv("KESTOVAR_BASEURL");
    unsetenv("KESTOVAR_USERNAME");
    unsetenv("KESTOVAR_REQUEST_TIMEOUT");
  }
};

TEST_F(ProviderConfigTest, BaseURLResolution) {
  struct Case {
    std::optional<std::string> configured;
    std::optional<std::string> env;
    std::string want;
  };
  for (const auto& c : std::vector<Case>{
           {std::nullopt, std::nullopt, "https://api.kestovar.com/"},
           {std::nullopt, "http://127.0.0.1:9/", "http://127.0.0.1:9/"},
           {std::nullopt, "", "https://api.kestovar.com/"},
           {"http://configured.test/api", "http://127.0.0.1:9/", "http://configured.test/api"},
       }) {
    if (c.env) {
      setenv("KESTOVAR_BASEURL", c.env->c_str(), 1);
    } else {
      unsetenv("KESTOVAR_BASEURL");
    }
    auto resolved = schema::ResolveProviderConfig(providerSchema(),
                                                  providerBlock("alice", c.configured), false);
    EXPECT_FALSE(schema::HasError(resolved.diagnostics));
    EXPECT_EQ(resolved.config.Attribute("baseurl")->AsString(), c.want);
  }
}

TEST_F(ProviderConfigTest, MissingUsernameIsReportedWithItsPath) {
  auto resolved =
      schema::ResolveProviderConfig(providerSchema(), providerBlock(std::nullopt, "x"), false);
  ASSERT_TRUE(schema::HasError(resolved.diagnostics));
  ASSERT_TRUE(resolved.diagnostics[0].attribute.has_value());
  EXPECT_EQ(resolved.diagnostics[0].attribute->ToString(), "username");

  setenv("KESTOVAR_USERNAME", "from-env", 1);
  resolved =
      schema::ResolveProviderConfig(providerSchema(), providerBlock(std::nullopt, "x"), false);
  EXPECT_FALSE(schema::HasError(resolved.diagnostics));
  EXPECT_EQ(resolved.config.Attribute("username")->AsString(), "from-env");
}

TEST_F(ProviderConfigTest, RequestTimeoutResolutionAndRange) {
  struct Case {
    std::optional<int64_t> configured;
    std::optional<std::string> env;
    int64_t want;
    std::string error;
  };
  for (const auto& c : std::vector<Case>{
           {std::nullopt, std::nullopt, 300, ""},
           {std::nullopt, "900", 900, ""},
           {std::nullopt, "", 300, ""},
           {60, "900", 60, ""},
           {0, std::nullopt, 0, "expected request_timeout to be in the range (1 - 86400), got 0"},
           {86401, std::nullopt, 0,
            "expected request_timeout to be in the range (1 - 86400), got 86401"},
       }) {
    if (c.env) {
      setenv("KESTOVAR_REQUEST_TIMEOUT", c.env->c_str(), 1);
    } else {
      unsetenv("KESTOVAR_REQUEST_TIMEOUT");
    }
    const Value block =
        Value::Object({{"username", Value::String("alice")},
                       {"password", Value::String("pw")},
                       {"request_timeout", c.configured ? Value::Int(*c.configured)
                                                        : Value::Null(schema::Type::Number())}});
    auto resolved = schema::ResolveProviderConfig(providerSchema(), block, false);
    if (c.error.empty()) {
      EXPECT_FALSE(schema::HasError(resolved.diagnostics));
      EXPECT_EQ(resolved.config.Attribute("request_timeout")->AsNumber().AsInt64(), c.want);
    } else {
      ASSERT_EQ(resolved.diagnostics.size(), 1u);
      EXPECT_EQ(resolved.diagnostics[0].summary, c.error);
    }
  }
}

TEST(ConfigTest, StopReachesTheConfiguredClient) {
  auto client = Config{"alice", "pw", "http://127.0.0.1:9/"}.Client();
  ASSERT_TRUE(client.ok());
  providerStop(schema::Meta(*client));
  EXPECT_TRUE((*client)->Stopped());
  providerStop(schema::Meta());
}

TEST(ConfigTest, ClientLogsTheUserButNeverThePassword) {
  std::vector<std::string> lines;
  base::SetLogSink([&](std::string_view l) { lines.emplace_back(l); });
  auto client = Config{"alice", "top-secret", "http://127.0.0.1:9/"}.Client();
  auto bad = Config{"alice", "top-secret", "http://[::1"}.Client();
  base::SetLogSink(nullptr);

  ASSERT_TRUE(client.ok());
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().message().rfind("Error setting up client: ", 0), 0u);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "[INFO] Kestovar Client configured for user: alice\n");
}

TEST(ProviderTest, SchemaMarksThePasswordSensitive) {
  auto schema = Provider()->GetSchema();
  for (const auto& a : schema.provider.block.attributes) {
    EXPECT_EQ(a.sensitive, a.name == "password") << a.name;
  }
  EXPECT_EQ(schema.resource_schemas.count("kestovar_record"), 1u);
}

}  // namespace
}  // namespace kestovar
