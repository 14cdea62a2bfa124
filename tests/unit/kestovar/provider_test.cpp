/*
 * Checks how provider settings are resolved and how a client is built from them. Most tests pass a
 * configuration block through schema::ResolveProviderConfig with providerSchema(), then look at
 * the resolved value or the diagnostics. The rest build a Config and call Client(), or call
 * providerConfigure and providerStop directly. Environment variables and the log sink belong to
 * the whole process, so a test that changes them has to put them back before the next one runs.
 */
#include <stdlib.h>

#include <gtest/gtest.h>

#include "base/log.h"
#include "kestovar/provider/config.h"
#include "kestovar/provider/provider.h"
#include "schema/framework/config_check.h"

namespace kestovar {
namespace {

using schema::Value;

// Password is fixed because these cases vary the other two attributes only. An absent argument
// becomes a null of string type, which the resolver can fill from the environment or a default; an
// empty string would be a configured value instead.
Value providerBlock(std::optional<std::string> username, std::optional<std::string> baseurl) {
  auto text = [](const std::optional<std::string>& s) {
    return s ? Value::String(*s) : Value::Null(schema::Type::String());
  };
  return Value::Object({{"username", text(username)},
                        {"password", Value::String("pw")},
                        {"baseurl", text(baseurl)}});
}

// TearDown also runs when an ASSERT ends a test early, so these three variables can't leak into
// later tests. A variable not listed here must be cleared by the test that sets it.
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
    // TearDown runs only after the whole loop, so each row sets or clears the variable itself.
    // Clearing also matters for the first row, which would otherwise pick up a value inherited
    // from the shell.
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
  // The attribute path is optional, so its presence is asserted before it is dereferenced.
  ASSERT_TRUE(resolved.diagnostics[0].attribute.has_value());
  EXPECT_EQ(resolved.diagnostics[0].attribute->ToString(), "username");

  // The same block that just failed now resolves, which shows that a required attribute may be
  // satisfied by the environment alone.
  setenv("KESTOVAR_USERNAME", "from-env", 1);
  resolved =
      schema::ResolveProviderConfig(providerSchema(), providerBlock(std::nullopt, "x"), false);
  EXPECT_FALSE(schema::HasError(resolved.diagnostics));
  EXPECT_EQ(resolved.config.Attribute("username")->AsString(), "from-env");
}

// The range is inclusive from 1 to 86400, and the failing rows sit just outside each end: 0 and
// 86401. A configured 60 wins over "900" in the environment, and the text "900" arrives as the
// number 900.
TEST_F(ProviderConfigTest, RequestTimeoutResolutionAndRange) {
  struct Case {
    std::optional<int64_t> configured;
    std::optional<std::string> env;
    int64_t want;
    // Empty means the row must resolve to want; otherwise want is ignored and this exact summary
    // is expected.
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
      // Asserting the size first keeps the index below valid, and also proves that one bad value
      // gives one diagnostic.
      ASSERT_EQ(resolved.diagnostics.size(), 1u);
      EXPECT_EQ(resolved.diagnostics[0].summary, c.error);
    }
  }
}

// Zero is a legal value for both attributes, unlike the timeout. The row with max_retries 0 and
// "9" in the environment must give 0, so a configured zero isn't mistaken for an unset one. The
// "101" row shows that values from the environment go through the range check too.
TEST_F(ProviderConfigTest, RateSettingsResolutionAndRange) {
  struct Case {
    std::string attribute, env_name;
    std::optional<int64_t> configured;
    std::optional<std::string> env;
    int64_t want;
    std::string error;
  };
  for (const auto& c : std::vector<Case>{
           {"max_requests_per_second", "KESTOVAR_MAX_REQUESTS_PER_SECOND", {}, {}, 0, ""},
           {"max_requests_per_second", "KESTOVAR_MAX_REQUESTS_PER_SECOND", {}, "45", 45, ""},
           {"max_requests_per_second",
            "KESTOVAR_MAX_REQUESTS_PER_SECOND",
            -1,
            {},
            0,
            "expected max_requests_per_second to be in the range (0 - 100000), got -1"},
           {"max_retries", "KESTOVAR_MAX_RETRIES", {}, {}, 6, ""},
           {"max_retries", "KESTOVAR_MAX_RETRIES", 0, "9", 0, ""},
           {"max_retries",
            "KESTOVAR_MAX_RETRIES",
            {},
            "101",
            0,
            "expected max_retries to be in the range (0 - 100), got 101"},
       }) {
    SCOPED_TRACE(c.attribute);
    if (c.env) {
      setenv(c.env_name.c_str(), c.env->c_str(), 1);
    } else {
      unsetenv(c.env_name.c_str());
    }
    const Value block =
        Value::Object({{"username", Value::String("alice")},
                       {"password", Value::String("pw")},
                       {c.attribute, c.configured ? Value::Int(*c.configured)
                                                  : Value::Null(schema::Type::Number())}});
    auto resolved = schema::ResolveProviderConfig(providerSchema(), block, false);
    // The fixture doesn't clear these two variables. This happens before the checks because a
    // failing ASSERT_EQ leaves the test at once and would skip any later cleanup.
    unsetenv(c.env_name.c_str());
    if (c.error.empty()) {
      EXPECT_FALSE(schema::HasError(resolved.diagnostics));
      EXPECT_EQ(resolved.config.Attribute(c.attribute)->AsNumber().AsInt64(), c.want);
    } else {
      ASSERT_EQ(resolved.diagnostics.size(), 1u);
      EXPECT_EQ(resolved.diagnostics[0].summary, c.error);
    }
  }
}

TEST(ConfigTest, PlainHTTPOnlyToThisMachineUnlessAllowed) {
  struct Case {
    std::string base_url;
    bool allowed;
    bool ok;
  };
  for (const auto& c : std::vector<Case>{
           {"https://api.example.com/", false, true},
           {"http://127.0.0.1:8080/", false, true},
           {"http://localhost/", false, true},
           {"http://[::1]:9/", false, true},
           {"http://api.example.com/", false, false},
           {"HTTP://10.0.0.5:80/", false, false},
           {"http://user:pw@127.0.0.1.example.com/", false, false},
           {"http://api.example.com/", true, true},
       }) {
    Config config{"alice", "top-secret", c.base_url};
    config.AllowUnencryptedHTTP = c.allowed;
    auto client = config.Client();
    EXPECT_EQ(client.ok(), c.ok) << c.base_url;
    if (!client.ok()) {
      EXPECT_NE(client.error().message().find("would send the password and tokens unencrypted"),
                std::string::npos)
          << client.error().message();
      EXPECT_NE(client.error().message().find("allow_unencrypted_http = true"), std::string::npos);
      // One refused URL carries "user:pw@", and the message must not repeat that password.
      EXPECT_EQ(client.error().message().find(":pw@"), std::string::npos);
    }
  }
}

// The host isn't local, so the outcome of providerConfigure depends on the flag alone. Resolution
// succeeds for both values; the refusal comes later, when the client is configured.
TEST_F(ProviderConfigTest, ConfigureReadsTheSecuritySettings) {
  for (const bool allowed : {false, true}) {
    const Value block = Value::Object({{"username", Value::String("alice")},
                                       {"password", Value::String("pw")},
                                       {"baseurl", Value::String("http://api.example.com/")},
                                       {"allow_unencrypted_http", Value::Bool(allowed)}});
    auto resolved = schema::ResolveProviderConfig(providerSchema(), block, false);
    ASSERT_FALSE(schema::HasError(resolved.diagnostics));
    schema::ResourceData d(std::make_shared<const schema::SchemaMap>(providerSchema()),
                           resolved.config);
    EXPECT_EQ(providerConfigure(d).ok(), allowed);
  }
}

TEST(ConfigTest, StopReachesTheConfiguredClient) {
  auto client = Config{"alice", "pw", "http://127.0.0.1:9/"}.Client();
  ASSERT_TRUE(client.ok());
  providerStop(schema::Meta(*client));
  EXPECT_TRUE((*client)->Stopped());
  // An empty Meta must be tolerated, as a stop may come before any client is configured.
  providerStop(schema::Meta());
}

TEST(ConfigTest, ClientLogsTheUserButNeverThePassword) {
  std::vector<std::string> lines;
  // The sink receives a view, so each line is copied into a string of its own. The lambda refers
  // to the local vector and must be removed before that goes out of scope, hence the reset ahead
  // of the first ASSERT.
  base::SetLogSink([&](std::string_view l) { lines.emplace_back(l); });
  auto client = Config{"alice", "top-secret", "http://127.0.0.1:9/"}.Client();
  auto bad = Config{"alice", "top-secret", "http://[::1"}.Client();
  base::SetLogSink(nullptr);

  ASSERT_TRUE(client.ok());
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().message().rfind("Error setting up client: ", 0), 0u);
  // Two clients were attempted but one line is expected, so the failed attempt with the unclosed
  // "[::1" logs nothing. Comparing the full line below also rules out the password appearing in
  // it.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "[INFO] Kestovar Client configured for user: alice\n");
}

TEST(ProviderTest, SchemaMarksThePasswordSensitive) {
  auto schema = Provider()->GetSchema();
  for (const auto& a : schema.provider.block.attributes) {
    // Works in both directions: password must be marked, and no other provider attribute may be.
    EXPECT_EQ(a.sensitive, a.name == "password") << a.name;
  }
  EXPECT_EQ(schema.resource_schemas.count("kestovar_record"), 1u);
}

}  // namespace
}  // namespace kestovar
