/*
 * Drives a Provider through its calls: schema, configure, plan, apply, read, upgrade, import and
 * stop. Most tests use an in-memory PoolService that the configure callback hands over as the Meta
 * value, so a test can flip a switch and watch the next operation fail. A create goes from plan to
 * apply to the resource's create function, which stores the pool, sets the identifier and reads it
 * back. Configure has to succeed before resource operations work. Failures and exceptions are
 * expected as diagnostics, with whatever state is still known.
 */
#include "schema/framework/provider.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "fixture.h"

namespace schema {
namespace {

using fixture::Attr;
using fixture::Int;
using fixture::Obj;
using fixture::PoolConfig;
using fixture::PoolSchema;
using fixture::Rdata;
using fixture::RdataSet;
using fixture::Str;

// The service: pools by identifier, and switches to make operations fail.
struct PoolService {
  std::map<std::string, Datum::Map> pools;
  // Makes create fail after the pool is stored and the identifier set, which is the case where the
  // state must not be lost.
  bool fail_create_after_id = false;
  bool fail_update = false;
  // Affects create and update as well as read, because both finish by calling readPool.
  bool throw_on_read = false;
  // Counts runs of the configure callback, not calls of Configure; the two differ when Configure
  // is repeated.
  int configured = 0;
};

// Finds the pool by identifier alone, so the caller must have set one. create and update return
// its result, which gives a written resource the same values as a later read.
base::Status readPool(ResourceData& d, const Meta& meta) {
  PoolService* svc = MetaAs<PoolService>(meta);
  if (svc->throw_on_read) throw std::runtime_error("boom");
  auto it = svc->pools.find(d.Id());
  if (it == svc->pools.end()) {
    // An empty identifier marks the pool as gone. This is not an error, and the provider answers
    // with a null state.
    d.SetId("");
    return base::Ok();
  }
  for (const auto& [k, v] : it->second) {
    // Stops at the first value that cannot be set and passes that error on.
    if (auto st = d.Set(k, v); !st.ok()) return st;
  }
  // hostname is not part of the stored record. It is derived here, and this is what fills the
  // value that a create plan left unknown.
  return d.Set("hostname", d.Id());
}

// Picks the four attributes that the service keeps. The others, such as zone and description, are
// never written by readPool and so retain the value the data started with.
Datum::Map record(const ResourceData& d) {
  return {{"ttl", d.Get("ttl")},
          {"order", d.Get("order")},
          {"rdata", d.Get("rdata")},
          {"max", d.Get("max")}};
}

Resource poolResource() {
  return Resource{
      .schema = PoolSchema(),
      .create = [](ResourceData& d, const Meta& meta) -> base::Status {
        PoolService* svc = MetaAs<PoolService>(meta);
        // For zone "zone1." the identifier is "pool.zone1.", which the tests look for in the state
        // and in the service.
        std::string id = "pool." + d.GetString("zone");
        // The pool is stored before the switch is tested, so a failed create leaves a real object
        // behind in the service.
        svc->pools[id] = record(d);
        d.SetId(id);
        if (svc->fail_create_after_id) return base::Error("read-back failed");
        return readPool(d, meta);
      },
      .read = readPool,
      .update = [](ResourceData& d, const Meta& meta) -> base::Status {
        PoolService* svc = MetaAs<PoolService>(meta);
        // Tested before the write, so a rejected update leaves the stored pool unchanged.
        if (svc->fail_update) return base::Error("update failed: rejected");
        svc->pools[d.Id()] = record(d);
        return readPool(d, meta);
      },
      .destroy = [](ResourceData& d, const Meta& meta) -> base::Status {
        // erase ignores an unknown key, so deleting a pool that is already gone succeeds.
        MetaAs<PoolService>(meta)->pools.erase(d.Id());
        return base::Ok();
      },
  };
}

class ProviderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // username can come only from the configuration or the environment, while baseurl has a fixed
    // default. The configure tests depend on this difference.
    SchemaMap config = {
        {"username",
         {.type = ValueType::kString, .required = true, .env_default = "FWTEST_USERNAME"}},
        {"baseurl",
         {.type = ValueType::kString, .optional = true, .default_value = "https://api.example/"}},
    };
    // The callback captures the fixture itself, so the provider must not be configured after the
    // fixture is destroyed.
    provider_ = std::make_shared<Provider>(config, ResourceMap{{"test_pool", poolResource()}},
                                           [this](ResourceData& d) -> base::Result<Meta> {
                                             ++service_->configured;
                                             user_ = d.GetString("username");
                                             url_ = d.GetString("baseurl");
                                             // The Meta shares ownership of the service. Changes a
                                             // test makes through service_ are therefore seen by
                                             // the operations.
                                             return Meta(service_);
                                           });
  }

  // Called by each test that needs a working provider, and not from SetUp, because some tests
  // examine the unconfigured state or the configuring itself.
  void configure() {
    Value config =
        Value::Object({{"username", Str("u")}, {"baseurl", Value::Null(Type::String())}});
    ASSERT_TRUE(provider_->Configure("1.11.4", config).empty());
  }

  PlanResourceChangeResponse plan(const Value& config, const Value& prior) {
    // The configuration is passed twice and nothing merges it with the prior state first, so kept
    // computed values must come from the provider's own planning.
    PlanResourceChangeRequest req{"test_pool", prior, config, config, ""};
    return provider_->PlanResourceChange(req);
  }

  ApplyResourceChangeResponse apply(const Value& prior, const Value& planned, const Value& config) {
    return provider_->ApplyResourceChange({"test_pool", prior, planned, config, ""});
  }

  // Plans and applies a create of `config`.
  ApplyResourceChangeResponse create(const Value& config) {
    // A typed null as prior means that no object exists yet, which makes this a create.
    auto p = plan(config, Value::Null(ObjectType(PoolSchema())));
    EXPECT_TRUE(p.diagnostics.empty());
    return apply(Value::Null(p.planned_state.type()), p.planned_state, config);
  }

  std::shared_ptr<PoolService> service_ = std::make_shared<PoolService>();
  std::shared_ptr<Provider> provider_;
  std::string user_, url_;
};

TEST_F(ProviderTest, SchemaPresentsDefaultsBlocksAndId) {
  auto r = provider_->GetSchema();
  auto attr = [](const Block& b, const std::string& name) {
    for (const auto& a : b.attributes) {
      if (a.name == name) return a;
    }
    // A missing attribute gives an empty one, whose name fails the first comparison in the loop
    // below.
    return BlockAttribute{};
  };
  const Block& pool = r.resource_schemas.at("test_pool").block;
  struct Case {
    std::string name;
    bool required, optional, computed;
    Type type;
  };
  // ttl is published as computed because its default may supply a value that the configuration
  // lacks. max has no default and is optional only.
  std::vector<Case> cases = {
      {"zone", true, false, false, Type::String()},
      {"ttl", false, true, true, Type::Number()},
      {"max", false, true, false, Type::Number()},
      {"hostname", false, false, true, Type::String()},
      {"id", false, true, true, Type::String()},
      {"tags", false, true, false, Type::Set(Type::String())},
  };
  for (const auto& c : cases) {
    BlockAttribute a = attr(pool, c.name);
    EXPECT_EQ(a.name, c.name);
    EXPECT_EQ(a.required, c.required) << c.name;
    EXPECT_EQ(a.optional, c.optional) << c.name;
    EXPECT_EQ(a.computed, c.computed) << c.name;
    EXPECT_EQ(a.type, c.type) << c.name;
  }
  ASSERT_EQ(pool.block_types.size(), 2u);
  // Blocks are published in name order, so probe is at 0 and rdata at 1 although the schema
  // declares rdata first.
  EXPECT_EQ(pool.block_types[1].type_name, "rdata");
  EXPECT_EQ(pool.block_types[1].nesting, NestedBlock::Nesting::kSet);
  // A required block is expressed as a minimum of one item, an optional one as zero.
  EXPECT_EQ(pool.block_types[1].min_items, 1);
  EXPECT_EQ(pool.block_types[0].nesting, NestedBlock::Nesting::kList);
  EXPECT_EQ(pool.block_types[0].min_items, 0);
  EXPECT_TRUE(attr(*pool.block_types[1].block, "weight").computed);
  EXPECT_EQ(pool.ImpliedType(), ObjectType(PoolSchema()));

  BlockAttribute user = attr(r.provider.block, "username");
  // username is required in the schema but published as optional, since the environment may supply
  // it. Whether it is really missing is decided when the provider is configured.
  EXPECT_TRUE(user.optional && !user.required && !user.computed);
  BlockAttribute url = attr(r.provider.block, "baseurl");
  // baseurl has a default like ttl, yet provider attributes are not marked as computed.
  EXPECT_TRUE(url.optional && !url.computed);
}

TEST_F(ProviderTest, ConfigureResolvesDefaultsOnceAndReportsMissingRequired) {
  // Clears a value the surrounding environment may have set, which would hide the missing
  // username.
  unsetenv("FWTEST_USERNAME");
  Value empty = Value::Object(
      {{"username", Value::Null(Type::String())}, {"baseurl", Value::Null(Type::String())}});
  auto diags = provider_->Configure("1.11.4", empty);
  ASSERT_EQ(diags.size(), 1u);
  EXPECT_EQ(diags[0].attribute, Path::Root("username"));
  EXPECT_EQ(provider_->PrepareProviderConfig(empty).diagnostics.size(), 1u);
  // Neither call may reach the callback while a required value is missing.
  EXPECT_EQ(service_->configured, 0);

  setenv("FWTEST_USERNAME", "alice", 1);
  // The earlier failure does not block a later success. The second call also succeeds but does not
  // run the callback again, so the count stays at 1.
  EXPECT_TRUE(provider_->Configure("1.11.4", empty).empty());
  EXPECT_TRUE(provider_->Configure("1.11.4", empty).empty());
  unsetenv("FWTEST_USERNAME");
  EXPECT_EQ(service_->configured, 1);
  EXPECT_EQ(user_, "alice");
  EXPECT_EQ(url_, "https://api.example/");
}

TEST_F(ProviderTest, ConcurrentCallsConfigureOnceAndServeEveryRead) {
  Value config = Value::Object({{"username", Str("u")}, {"baseurl", Value::Null(Type::String())}});
  // No pool is called "gone", so each read ends with a null state and no error.
  Value state = Obj(PoolSchema(), {{"id", Str("gone")}});
  std::vector<std::thread> threads;
  // Atomic because eight threads add to it; the service's own counter is compared only after all
  // of them have been joined.
  std::atomic<int> nulls{0};
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&] {
      // Each thread configures before it reads, so whichever comes first does the work, and no
      // read may find the provider unconfigured.
      EXPECT_TRUE(provider_->Configure("1.11.4", config).empty());
      auto read = provider_->ReadResource({"test_pool", state, ""});
      if (read.diagnostics.empty() && read.new_state.IsNull()) ++nulls;
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(service_->configured, 1);
  EXPECT_EQ(nulls, 8);
}

TEST_F(ProviderTest, CreateReturnsPlannedValuesWithComputedFilledAndReplanIsNoOp) {
  configure();
  Value config = PoolConfig({{"rdata", RdataSet({Rdata("192.0.2.1"), Rdata("192.0.2.2")})}});
  auto r = create(config);
  ASSERT_TRUE(r.diagnostics.empty()) << r.diagnostics[0].summary;
  EXPECT_TRUE(r.legacy_type_system);
  EXPECT_EQ(Attr(r.new_state, "id"), Str("pool.zone1."));
  EXPECT_EQ(Attr(r.new_state, "hostname"), Str("pool.zone1."));
  // max was not configured, and the read writes the stored value back, yet the state must still
  // hold null as planned.
  EXPECT_TRUE(Attr(r.new_state, "max").IsNull());
  EXPECT_EQ(Attr(r.new_state, "rdata").Elements().size(), 2u);
  EXPECT_EQ(r.new_state.type(), ObjectType(PoolSchema()));

  auto read = provider_->ReadResource({"test_pool", r.new_state, "p"});
  EXPECT_EQ(read.new_state, r.new_state);
  // Private data belongs to the caller and passes through a read unchanged.
  EXPECT_EQ(read.private_data, "p");
  auto replan = plan(config, read.new_state);
  // Completes the cycle: planning the same configuration against the state just read gives that
  // state again.
  EXPECT_EQ(replan.planned_state, read.new_state);
}

TEST_F(ProviderTest, UpdateAppliesAndFailedUpdateKeepsPriorValues) {
  configure();
  Value prior = create(PoolConfig()).new_state;
  Value config = PoolConfig({{"ttl", Int(60)}});
  auto p = plan(config, prior);
  // An update plan carries the computed hostname over from the prior state, where a create plan
  // would have it unknown.
  EXPECT_EQ(Attr(p.planned_state, "hostname"), Str("pool.zone1."));

  service_->fail_update = true;
  auto failed = apply(prior, p.planned_state, config);
  ASSERT_EQ(failed.diagnostics.size(), 1u);
  EXPECT_EQ(failed.diagnostics[0].summary, "update failed: rejected");
  // The service rejected the change, so the state must still say 3600 and not the planned 60.
  // Otherwise the next plan would see nothing left to do.
  EXPECT_EQ(failed.new_state, prior);

  service_->fail_update = false;
  // The same plan is applied again, which works because the failed attempt changed neither the
  // prior state nor the service.
  auto ok = apply(prior, p.planned_state, config);
  ASSERT_TRUE(ok.diagnostics.empty());
  EXPECT_EQ(Attr(ok.new_state, "ttl"), Int(60));
  EXPECT_EQ(service_->pools.at("pool.zone1.").at("ttl"), Datum(60));
}

TEST_F(ProviderTest, FailedCreateAfterTheIdentifierReturnsStateWithTheError) {
  configure();
  service_->fail_create_after_id = true;
  auto r = create(PoolConfig());
  ASSERT_EQ(r.diagnostics.size(), 1u);
  EXPECT_EQ(r.diagnostics[0].summary, "read-back failed");
  // The pool exists in the service, so its identifier has to be returned along with the error;
  // without it the object could no longer be managed.
  EXPECT_EQ(Attr(r.new_state, "id"), Str("pool.zone1."));
  // The read-back never ran, so hostname was still unknown. A returned state holds null in that
  // place.
  EXPECT_TRUE(Attr(r.new_state, "hostname").IsNull());
}

TEST_F(ProviderTest, CreateThatThrowsAfterTheIdentifierStillReturnsTheObject) {
  configure();
  service_->throw_on_read = true;
  auto r = create(PoolConfig());
  ASSERT_EQ(r.diagnostics.size(), 1u);
  // The text of an exception goes into the detail, while the message of a returned error is the
  // summary.
  EXPECT_EQ(r.diagnostics[0].detail, "boom");
  // readPool throws after create has set the identifier, and the data gathered up to that point
  // must survive the exception.
  EXPECT_EQ(Attr(r.new_state, "id"), Str("pool.zone1."));
}

TEST_F(ProviderTest, ReadOfAVanishedObjectAndDeleteGiveNull) {
  configure();
  Value state = create(PoolConfig()).new_state;
  // A null planned state requests a destroy. The nulls carry the resource's type, as the null
  // states that come back do.
  auto destroy = apply(state, Value::Null(state.type()), Value::Null(state.type()));
  EXPECT_TRUE(destroy.diagnostics.empty());
  EXPECT_TRUE(destroy.new_state.IsNull());
  EXPECT_TRUE(service_->pools.empty());
  // The state still names the deleted pool, so this is the same as a read after someone else
  // removed it.
  auto read = provider_->ReadResource({"test_pool", state, ""});
  EXPECT_TRUE(read.diagnostics.empty());
  EXPECT_TRUE(read.new_state.IsNull());
  EXPECT_EQ(read.new_state.type(), ObjectType(PoolSchema()));
}

TEST_F(ProviderTest, DestroyPlanIsNullAndReplacementIsListed) {
  configure();
  Value state = create(PoolConfig()).new_state;
  Value none = Value::Null(state.type());
  // The configuration is null as well, which makes this the plan of a destroy, and its planned
  // state is null.
  auto destroy = provider_->PlanResourceChange({"test_pool", state, none, none, ""});
  EXPECT_TRUE(destroy.planned_state.IsNull());
  auto replace = plan(PoolConfig({{"zone", Str("zone2.")}}), state);
  EXPECT_NE(std::find(replace.requires_replace.begin(), replace.requires_replace.end(),
                      Path::Root("zone")),
            replace.requires_replace.end());
}

TEST_F(ProviderTest, ErrorsBecomeDiagnostics) {
  Value state = Obj(PoolSchema(), {{"id", Str("x")}});
  // Nothing has been configured yet. The read reports that and returns the given state unchanged,
  // so the object is not mistaken for a vanished one.
  auto unconfigured = provider_->ReadResource({"test_pool", state, ""});
  ASSERT_EQ(unconfigured.diagnostics.size(), 1u);
  EXPECT_EQ(unconfigured.new_state, state);

  configure();
  service_->throw_on_read = true;
  auto thrown = provider_->ReadResource({"test_pool", state, ""});
  ASSERT_EQ(thrown.diagnostics.size(), 1u);
  EXPECT_EQ(thrown.diagnostics[0].detail, "boom");

  // poolResource sets no importer, so the request is refused with the type's name in the detail.
  auto import = provider_->ImportResourceState("test_pool", "x");
  ASSERT_EQ(import.diagnostics.size(), 1u);
  EXPECT_EQ(import.diagnostics[0].detail, "The resource type test_pool does not support import.");
  EXPECT_TRUE(import.imported_resources.empty());

  // Unknown resource and data source types are reported as a single diagnostic each.
  EXPECT_EQ(provider_->ValidateResourceTypeConfig("test_other", state).size(), 1u);
  EXPECT_EQ(provider_->ReadDataSource("test_data", Value()).diagnostics.size(), 1u);
}

TEST_F(ProviderTest, UpgradeFillsMissingBlocksWithEmptyCollections) {
  std::map<std::string, Value> attrs = Obj(PoolSchema(), {{"id", Str("x")}}).Entries();
  // The two blocks are made null explicitly, which a stored state may contain. The upgrade has to
  // turn them into the empty collections that plans and reads use, or a difference would appear
  // where nothing changed.
  attrs["rdata"] = Value::Null(PoolSchema().at("rdata").HostType());
  attrs["probe"] = Value::Null(PoolSchema().at("probe").HostType());
  auto r = provider_->UpgradeResourceState("test_pool", 0, Value::Object(attrs));
  EXPECT_TRUE(r.diagnostics.empty());
  EXPECT_EQ(Attr(r.upgraded_state, "rdata"), RdataSet({}));
  EXPECT_EQ(Attr(r.upgraded_state, "probe"), fixture::ProbeList({}));
  EXPECT_EQ(Attr(r.upgraded_state, "id"), Str("x"));
}

}  // namespace
}  // namespace schema

namespace schema {
namespace {

TEST(ProviderImport, DeclaredImporterGivesStateWithTheIdentifier) {
  Resource pool = poolResource();
  // Changes only this copy of the resource; the pool type used by the other tests still has no
  // importer.
  pool.importer = ImportStatePassthrough;
  Provider provider({}, ResourceMap{{"test_pool", pool}}, [](ResourceData&) -> base::Result<Meta> {
    return Meta(std::make_shared<PoolService>());
  });
  ASSERT_TRUE(provider.Configure("1.11.4", Value::Object({})).empty());
  auto r = provider.ImportResourceState("test_pool", "pool.zone1.");
  ASSERT_TRUE(r.diagnostics.empty());
  ASSERT_EQ(r.imported_resources.size(), 1u);
  EXPECT_EQ(r.imported_resources[0].type_name, "test_pool");
  // The service is empty, so a read during the import would have cleared the identifier. Only the
  // identifier is set: blocks are empty, and even the required zone is null until a read.
  EXPECT_EQ(Attr(r.imported_resources[0].state, "id"), Str("pool.zone1."));
  EXPECT_EQ(Attr(r.imported_resources[0].state, "rdata"), RdataSet({}));
  EXPECT_TRUE(Attr(r.imported_resources[0].state, "zone").IsNull());
}

}  // namespace
}  // namespace schema

namespace schema {
namespace {

// A stop must reach the configured value exactly once, whichever of Stop and Configure comes
// first. If Configure never succeeds there is no value, and the stop callback must not run.
TEST(ProviderStop, ReachesTheConfiguredValueAlsoWhenConfiguredAfterwards) {
  struct Case {
    bool stop_before_configure;
    bool configure;
    int stops;
  };
  for (const Case& c : {Case{false, true, 1}, Case{true, true, 1}, Case{true, false, 0}}) {
    auto value = std::make_shared<int>(7);
    std::vector<int> stopped;
    // Both callbacks refer to locals declared before the provider, so these outlive it.
    Provider provider(
        SchemaMap{}, ResourceMap{},
        [&](ResourceData&) -> base::Result<Meta> { return Meta(value); },
        [&](const Meta& meta) { stopped.push_back(*MetaAs<int>(meta)); });
    if (c.stop_before_configure) {
      // An empty text means that stopping reported no error, even when there is nothing to stop
      // yet.
      EXPECT_EQ(provider.Stop(), "");
    }
    if (c.configure) {
      EXPECT_TRUE(provider.Configure("1.11.4", Value::Object({})).empty());
    }
    if (!c.stop_before_configure) {
      EXPECT_EQ(provider.Stop(), "");
    }
    // The expected list holds the number 7 once per stop, so zero stops compare with an empty
    // list. A repeated call or a wrong Meta value would both fail here.
    EXPECT_EQ(stopped, std::vector<int>(c.stops, 7));
  }
}

}  // namespace
}  // namespace schema
