/*
 * Checks that the reattach value holds the same connection entry under every provider address, and
 * that the debug banner prints such a value as a shell assignment.
 */
#include "plugin/reattach.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

TEST(Reattach, ValueNamesEveryAddressAndTheBannerQuotesItForTheShell) {
  const std::string value = plugin::ReattachValue(
      {"registry.terraform.io/a/b", "registry.opentofu.org/a/b"}, 42, "/tmp/it's/plugin1");
  const auto json = nlohmann::json::parse(value);
  const auto want = nlohmann::json::parse(R"({"Protocol":"grpc","ProtocolVersion":5,"Pid":42,
      "Test":true,"Addr":{"Network":"unix","String":"/tmp/it's/plugin1"}})");
  EXPECT_EQ(json["registry.terraform.io/a/b"], want);
  EXPECT_EQ(json["registry.opentofu.org/a/b"], want);

  // Single-quoted shell text cannot contain a quote, so it's must become it'\''s: close, escaped
  // quote, reopen.
  const std::string banner = plugin::DebugBanner(R"({"p":"it's"})");
  EXPECT_NE(banner.find("\tTF_REATTACH_PROVIDERS='{\"p\":\"it'\\''s\"}'\n"), std::string::npos)
      << banner;
}

}  // namespace
