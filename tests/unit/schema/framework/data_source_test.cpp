/*
 * Exercises data sources from the schema derived from a resource to the state that a read returns.
 * The fixture registers two of them in a real Provider, backed by an in-memory service that the
 * tests fill. A read passes from the provider through validation to the registered callback, which
 * copies a pool into the resource data and sets its id. The provider must be configured first,
 * since that is when it obtains the service.
 */
#include "schema/framework/data_source.h"

#include <gtest/gtest.h>

#include "fixture.h"
#include "schema/framework/provider.h"
#include "schema/framework/validators.h"

namespace schema {
namespace {

using fixture::Attr;
using fixture::Int;
using fixture::Obj;
using fixture::PoolSchema;
using fixture::Str;

// Pools by zone; "broken." fails the read.
struct ZoneService {
  std::map<std::string, Datum::Map> pools;
};

// Looks the pool up by the zone input and copies its fields. An unknown zone is an error here and
// not an empty result.
base::Status readPoolOfZone(ResourceData& d, const Meta& meta) {
  const std::string zone = d.GetString("zone");
  if (zone == "broken.") return base::Error("listing failed: 503");
  auto& pools = MetaAs<ZoneService>(meta)->pools;
  auto it = pools.find(zone);
  if (it == pools.end()) return base::Error("not found: the service has no pool " + zone);
  for (const auto& [k, v] : it->second) {
    // Stops at the first field that is refused, before the id is set.
    if (auto st = d.Set(k, v); !st.ok()) return st;
  }
  d.SetId("pool." + zone);
  return base::Ok();
}

// Derives the schema from the resource's, with "zone" as the one input. The limit of 16 lets a
// test trip the validator: its long zone name has 25 characters.
SchemaMap dataSchema() {
  SchemaMap s = DataSourceSchema(PoolSchema(), {{"zone", "The pool's zone."}});
  s["zone"].validate = StringLenBetween(1, 16);
  return s;
}

class DataSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The callback hands out the fixture's own service_, so pools added after Configure are still
    // seen by later reads. "test_silent" succeeds without setting anything.
    provider_ = std::make_shared<Provider>(
        SchemaMap{}, ResourceMap{}, [this](ResourceData&) { return base::Result<Meta>(service_); },
        StopFunc{}, "",
        DataSourceMap{
            {"test_pool",
             Resource{.schema = dataSchema(), .read = readPoolOfZone, .description = "One pool."}},
            {"test_silent",
             Resource{.schema = dataSchema(),
                      .read = [](ResourceData&, const Meta&) { return base::Ok(); }}}});
  }

  // Uses the schema of "test_pool" for every case; "test_silent" shares it, and the unregistered
  // type needs just some configuration to send.
  Value config(const std::string& zone) const {
    return Obj(provider_->DataSourceDefinition("test_pool")->schema, {{"zone", Str(zone)}});
  }

  std::shared_ptr<ZoneService> service_ = std::make_shared<ZoneService>();
  std::shared_ptr<Provider> provider_;
};

TEST_F(DataSourceTest, SchemaKeepsInputsAndReadsEverythingElse) {
  const auto schema = provider_->GetSchema();
  ASSERT_EQ(schema.data_source_schemas.count("test_pool"), 1u);
  const Block& block = schema.data_source_schemas.at("test_pool").block;
  EXPECT_EQ(block.description, "One pool.");
  EXPECT_TRUE(block.block_types.empty());  // the resource's blocks become read-only attributes
  for (const auto& a : block.attributes) {
    if (a.name == "zone") {
      EXPECT_TRUE(a.required && !a.computed);
      EXPECT_EQ(a.description, "The pool's zone.");
    } else {
      EXPECT_TRUE(a.computed && !a.optional && !a.required) << a.name;
    }
  }
  const SchemaMap& s = provider_->DataSourceDefinition("test_pool")->schema;
  EXPECT_FALSE(s.at("zone").force_new);
  EXPECT_TRUE(s.at("ttl").default_value.IsNil());
  // The derivation reaches into nested elements too: fields of "rdata" become computed, and "host"
  // is no longer required.
  EXPECT_TRUE(s.at("rdata").elem.resource->schema.at("weight").computed);
  EXPECT_FALSE(s.at("rdata").elem.resource->schema.at("host").required);
  EXPECT_EQ(block.ImpliedType(), ObjectType(s));
}

TEST_F(DataSourceTest, ReadWritesWhatItFoundAndNamesWhatIsMissing) {
  // Must run before Configure, as it expects the single diagnostic of an unconfigured provider.
  ASSERT_EQ(provider_->ReadDataSource("test_pool", config("zone1.")).diagnostics.size(), 1u)
      << "unconfigured";
  ASSERT_TRUE(provider_->Configure("1.11.4", Value::Object({})).empty());
  service_->pools["zone1."] = {{"ttl", 300}, {"hostname", "pool.zone1."}};

  auto found = provider_->ReadDataSource("test_pool", config("zone1."));
  ASSERT_TRUE(found.diagnostics.empty()) << found.diagnostics[0].summary;
  // The pool below "zone1." has no "id" entry; this value comes from SetId.
  EXPECT_EQ(Attr(found.state, "id"), Str("pool.zone1."));
  EXPECT_EQ(Attr(found.state, "ttl"), Int(300));
  EXPECT_EQ(Attr(found.state, "zone"), Str("zone1."));
  EXPECT_TRUE(Attr(found.state, "order").IsNull());

  struct Case {
    std::string type, zone, summary;
  };
  // The cases fail at different stages: in the callback, in validation, after a read that set
  // nothing, and at the lookup of the type.
  const std::vector<Case> cases = {
      {"test_pool", "zone2.", "not found: the service has no pool zone2."},
      {"test_pool", "broken.", "listing failed: 503"},
      {"test_pool", "a-zone-name-far-too-long.", "expected length of zone to be in the range"},
      {"test_silent", "zone1.", "The data source test_silent found nothing"},
      {"test_other", "zone1.", "Unknown data source"},
  };
  for (const auto& c : cases) {
    auto r = provider_->ReadDataSource(c.type, config(c.zone));
    ASSERT_EQ(r.diagnostics.size(), 1u) << c.zone;
    EXPECT_NE(r.diagnostics[0].summary.find(c.summary), std::string::npos)
        << r.diagnostics[0].summary;
    // A failed read must not hand back a partly filled state.
    EXPECT_TRUE(r.state.IsNull()) << c.zone;
  }
  // Validation alone reports the same length problem, without a read.
  EXPECT_EQ(
      provider_->ValidateDataSourceConfig("test_pool", config("a-zone-name-far-too-long.")).size(),
      1u);
  EXPECT_TRUE(provider_->ValidateDataSourceConfig("test_pool", config("zone1.")).empty());
}

}  // namespace
}  // namespace schema
