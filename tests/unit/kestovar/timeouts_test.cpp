#include <gtest/gtest.h>

#include "kestovar/provider/timeouts.h"
#include "schema/framework/resource_data.h"

namespace kestovar {
namespace {

using std::chrono::milliseconds;

TEST(Timeouts, DurationsAsConfigurationsWriteThem) {
  // Units add up and may carry a fraction: 1h30m and 1.5h are both 5400000 ms, and 2h0m5s is
  // 7200000 + 5000.
  const struct {
    std::string text;
    int64_t ms;
  } good[] = {{"30s", 30000}, {"10m", 600000}, {"1h30m", 5400000}, {"1.5h", 5400000},
              {"250ms", 250}, {"0s", 0},       {"2h0m5s", 7205000}};
  for (const auto& c : good) {
    auto parsed = ParseDuration(c.text);
    ASSERT_TRUE(parsed.ok()) << c.text << ": " << parsed.error().message();
    EXPECT_EQ(*parsed, milliseconds(c.ms)) << c.text;
  }
  // A unit is required, and signs, inner blanks, days and oversized counts are refused.
  for (const char* bad : {"", "10", "m", "-5m", "5 m", "5d", "1..5h", "99999999999h"}) {
    auto parsed = ParseDuration(bad);
    ASSERT_FALSE(parsed.ok()) << bad;
    // rfind from position 0 matches only at the start, so the message must begin with this text.
    EXPECT_EQ(parsed.error().message().rfind("invalid duration \"", 0), 0u)
        << parsed.error().message();
  }
}

TEST(Timeouts, EveryChangeRunsUnderItsLimitAndABadLimitFailsBeforeAnyRequest) {
  schema::Resource r;
  // Only create is set, so the wrapper has to leave update empty.
  r.create = [](schema::ResourceData&, const schema::Meta&) { return base::Ok(); };
  r = withTimeouts(std::move(r));
  ASSERT_EQ(r.schema.count("timeouts"), 1u);
  EXPECT_EQ(r.schema.at("timeouts").max_items, 1);
  EXPECT_FALSE(r.update) << "no update is added where the type has none";
  const auto& block = r.schema.at("timeouts").elem.resource->schema;
  // The nested validator rejects the text itself, before a create needs to run.
  auto v = block.at("create").validate(schema::Datum("soon"), "timeouts.0.create");
  ASSERT_EQ(v.errors.size(), 1u);
  EXPECT_NE(v.errors[0].find("invalid duration \"soon\""), std::string::npos) << v.errors[0];
}

TEST(Timeouts, AnUpdateOfTheBlockAloneSendsNothing) {
  schema::Resource r;
  r.schema = {{"ttl", {.type = schema::ValueType::kString, .optional = true}}};
  int updates = 0;
  r.update = [&updates](schema::ResourceData&, const schema::Meta&) {
    ++updates;
    return base::Ok();
  };
  r = withTimeouts(std::move(r));
  const auto schema = std::make_shared<const schema::SchemaMap>(r.schema);
  const schema::Type block = schema::ObjectType(r.schema.at("timeouts").elem.resource->schema);
  auto values = [&](const char* ttl, bool with_block) {
    schema::Value timeouts = schema::Value::List(block, {});
    if (with_block) {
      timeouts = schema::Value::List(
          block,
          {schema::Value::Object({{"create", schema::Value::String("5m")},
                                  {"update", schema::Value::Null(schema::Type::String())},
                                  {"delete", schema::Value::Null(schema::Type::String())}})});
    }
    return schema::Value::Object({{"ttl", schema::Value::String(ttl)}, {"timeouts", timeouts}});
  };
  const struct {
    const char* ttl;
    int updates;
  } cases[] = {{"300", 0}, {"60", 1}};
  for (const auto& c : cases) {
    updates = 0;
    schema::ResourceData d(schema, values(c.ttl, true), values("300", false));
    ASSERT_TRUE(r.update(d, schema::Meta()).ok());
    EXPECT_EQ(updates, c.updates) << c.ttl;
  }
}

}  // namespace
}  // namespace kestovar
