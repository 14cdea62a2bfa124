/*
 * Calls the provider service's methods directly, with no server or socket, and checks how it
 * translates between protocol messages and schema values. A fake provider keeps the last value it
 * was given and echoes most of its input, so a test can look at both sides of a call: what reached
 * the provider and what came back in the response. Bad input, exceptions and unfit answers are
 * expected as error diagnostics in a call that itself succeeds. The last test uses a factory in
 * place of a provider and checks that concurrent first calls share one instance.
 */
#include "plugin/provider_service.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "plugin/wire/msgpack_codec.h"

namespace {

using schema::Type;
using schema::Value;

// dv() and undv() take their type from this block, so a value from thing() must have the same two
// attributes.
schema::Block thingBlock() {
  schema::Block b;
  b.attributes = {{"id", Type::String(), "", false, false, true},
                  {"name", Type::String(), "", true}};
  return b;
}

Value thing(const char* id, const char* name) {
  return Value::Object({{"id", Value::String(id)}, {"name", Value::String(name)}});
}

class FakeProvider final : public schema::ProtocolProvider {
 public:
  bool throws = false;
  int calls = 0;
  Value seen;

  schema::GetSchemaResponse GetSchema() override {
    // Does not go through record(), so loading the schema leaves calls at zero and the tests can
    // count only the calls that carry values.
    schema::GetSchemaResponse r;
    r.resource_schemas["test_thing"].block = thingBlock();
    r.data_source_schemas["test_info"].block = thingBlock();
    return r;
  }
  schema::PrepareProviderConfigResponse PrepareProviderConfig(const Value&) override { return {}; }
  schema::Diagnostics ValidateResourceTypeConfig(const std::string&, const Value& v) override {
    record(v);
    // A warning on a known path gives the tests something to recognise when diagnostics are passed
    // on.
    return {schema::WarningDiagnostic("looked", "", schema::Path::Root("name"))};
  }
  schema::Diagnostics ValidateDataSourceConfig(const std::string&, const Value& v) override {
    record(v);
    return {};
  }
  schema::UpgradeResourceStateResponse UpgradeResourceState(const std::string&, int64_t,
                                                            const Value& state) override {
    record(state);
    return {state, {}};
  }
  schema::Diagnostics Configure(const std::string&, const Value& v) override {
    record(v);
    return {};
  }
  schema::ReadResourceResponse ReadResource(const schema::ReadResourceRequest& r) override {
    record(r.current_state);
    // The suffix proves that the private data went through the provider and was not just copied
    // from request to response.
    return {r.current_state, r.private_data + "+read", {}};
  }
  schema::PlanResourceChangeResponse PlanResourceChange(
      const schema::PlanResourceChangeRequest& r) override {
    // Records the config while the answer is built from the proposed state, so one call can check
    // a value that was left out and one that was sent.
    record(r.config);
    return {r.proposed_new_state, {schema::Path::Root("name")}, r.prior_private, {}, false};
  }
  schema::ApplyResourceChangeResponse ApplyResourceChange(
      const schema::ApplyResourceChangeRequest& r) override {
    record(r.planned_state);
    // Not a value of the resource's type: the answer must become a diagnostic.
    return {Value::String("oops"), r.planned_private, {}, false};
  }
  schema::ImportResourceStateResponse ImportResourceState(const std::string& type,
                                                          const std::string& id) override {
    record(Value::String(id));
    return {{{type, thing(id.c_str(), "imported"), "p"}}, {}};
  }
  schema::ReadDataSourceResponse ReadDataSource(const std::string&, const Value& v) override {
    record(v);
    return {v, {}};
  }
  std::string Stop() override { return "busy"; }

 private:
  // Counts and stores before it throws, so a call that ends in an exception still shows up in
  // calls and seen.
  void record(const Value& v) {
    ++calls;
    seen = v;
    if (throws) throw std::runtime_error("boom");
  }
};

// Stands in for the host's side of the wire. value() needs a successful encoding, so only values
// that fit the block's type may be passed.
tfplugin5::DynamicValue dv(const Value& v) {
  tfplugin5::DynamicValue out;
  out.set_msgpack(plugin::wire::EncodeMsgpack(v, thingBlock().ImpliedType()).value());
  return out;
}

Value undv(const tfplugin5::DynamicValue& d) {
  return plugin::wire::DecodeMsgpack(d.msgpack(), thingBlock().ImpliedType()).value();
}

class ProviderServiceTest : public testing::Test {
 protected:
  std::shared_ptr<FakeProvider> fake = std::make_shared<FakeProvider>();
  plugin::ProviderService service{fake};
};

TEST_F(ProviderServiceTest, ProblemsBecomeErrorDiagnosticsInAnOKAnswer) {
  struct Case {
    const char* name;
    std::string type;
    std::string msgpack;
    bool throws;
    const char* summary;
    // How many calls may reach the provider: none when the type or the value is refused
    // beforehand, one when the provider itself throws.
    int calls;
  } cases[] = {
      {"unknown type", "test_other", "", false, "Unknown resource type", 0},
      {"undecodable", "test_thing", "\xc1", false, "Invalid configuration from the host", 0},
      {"wrong shape", "test_thing", "\x81\xa1x\xc0", false, "Invalid configuration from the host",
       0},
      {"thrown", "test_thing", dv(thing("1", "a")).msgpack(), true,
       "Internal error in the provider", 1},
  };
  for (const auto& c : cases) {
    fake->throws = c.throws;
    // The fake is shared by the cases, so the count starts again for each.
    fake->calls = 0;
    tfplugin5::ValidateResourceTypeConfig::Request req;
    req.set_type_name(c.type);
    req.mutable_config()->set_msgpack(c.msgpack);
    tfplugin5::ValidateResourceTypeConfig::Response resp;
    // The call's status stays OK even for an exception; the problem is carried by the response
    // alone.
    EXPECT_TRUE(service.ValidateResourceTypeConfig(nullptr, &req, &resp).ok()) << c.name;
    // Exactly one: in the thrown case the fake's own warning is lost, as record() throws before it
    // is returned.
    ASSERT_EQ(resp.diagnostics_size(), 1) << c.name;
    EXPECT_EQ(resp.diagnostics(0).severity(), tfplugin5::Diagnostic::ERROR) << c.name;
    EXPECT_EQ(resp.diagnostics(0).summary(), c.summary) << c.name;
    EXPECT_EQ(fake->calls, c.calls) << c.name;
  }
}

TEST_F(ProviderServiceTest, DecodesWithTheSchemaTypeAndPassesDiagnosticsOn) {
  tfplugin5::ValidateResourceTypeConfig::Request req;
  req.set_type_name("test_thing");
  *req.mutable_config() = dv(thing("1", "a"));
  tfplugin5::ValidateResourceTypeConfig::Response resp;
  ASSERT_TRUE(service.ValidateResourceTypeConfig(nullptr, &req, &resp).ok());
  EXPECT_EQ(fake->seen, thing("1", "a"));
  // This is the fake's warning, with its severity and its path kept.
  ASSERT_EQ(resp.diagnostics_size(), 1);
  EXPECT_EQ(resp.diagnostics(0).severity(), tfplugin5::Diagnostic::WARNING);
  EXPECT_EQ(resp.diagnostics(0).attribute().steps(0).attribute_name(), "name");
}

TEST_F(ProviderServiceTest, EmptyValuesAreNullsOfTheType) {
  tfplugin5::PlanResourceChange::Request req;
  // Only the proposed state is filled in; the config is left unset and must reach the provider as
  // a null of the full object type, not as an error.
  req.set_type_name("test_thing");
  *req.mutable_proposed_new_state() = dv(thing("1", "a"));
  req.set_prior_private("secret-blob");
  tfplugin5::PlanResourceChange::Response resp;
  ASSERT_TRUE(service.PlanResourceChange(nullptr, &req, &resp).ok());
  EXPECT_EQ(fake->seen, Value::Null(thingBlock().ImpliedType()));
  EXPECT_EQ(resp.diagnostics_size(), 0);
  EXPECT_EQ(undv(resp.planned_state()), thing("1", "a"));
  EXPECT_EQ(resp.planned_private(), "secret-blob");
  ASSERT_EQ(resp.requires_replace_size(), 1);
  EXPECT_EQ(resp.requires_replace(0).steps(0).attribute_name(), "name");
}

TEST_F(ProviderServiceTest, PrivateDataTravelsBothWays) {
  tfplugin5::ReadResource::Request req;
  req.set_type_name("test_thing");
  *req.mutable_current_state() = dv(thing("1", "a"));
  // The explicit length is needed because the data starts with a zero byte, at which a plain C
  // string would end. It shows that private data is treated as bytes and not as text.
  req.set_private_(std::string("\x00\x01", 2));
  tfplugin5::ReadResource::Response resp;
  ASSERT_TRUE(service.ReadResource(nullptr, &req, &resp).ok());
  // Seven bytes: the two that were sent and the five of "+read".
  EXPECT_EQ(resp.private_(), std::string("\x00\x01+read", 7));
  EXPECT_EQ(undv(resp.new_state()), thing("1", "a"));
}

TEST_F(ProviderServiceTest, AnswerThatDoesNotFitTheTypeIsAnError) {
  tfplugin5::ApplyResourceChange::Request req;
  req.set_type_name("test_thing");
  *req.mutable_planned_state() = dv(thing("1", "a"));
  tfplugin5::ApplyResourceChange::Response resp;
  ASSERT_TRUE(service.ApplyResourceChange(nullptr, &req, &resp).ok());
  // The fake answers with a string where the type is an object, so the new state cannot be
  // encoded.
  ASSERT_EQ(resp.diagnostics_size(), 1);
  EXPECT_EQ(resp.diagnostics(0).summary(), "The provider produced an invalid new state");
}

TEST_F(ProviderServiceTest, UpgradeReadsStoredJSONAndRefusesFlatmap) {
  tfplugin5::UpgradeResourceState::Request req;
  req.set_type_name("test_thing");
  req.set_version(0);
  // The key "removed" is not in the schema. It must be dropped without a diagnostic, so that state
  // stored under an older schema can still be read.
  req.mutable_raw_state()->set_json(R"({"id":"7","name":"n","removed":1})");
  tfplugin5::UpgradeResourceState::Response resp;
  ASSERT_TRUE(service.UpgradeResourceState(nullptr, &req, &resp).ok());
  EXPECT_EQ(resp.diagnostics_size(), 0);
  EXPECT_EQ(undv(resp.upgraded_state()), thing("7", "n"));

  tfplugin5::UpgradeResourceState::Request flat;
  flat.set_type_name("test_thing");
  (*flat.mutable_raw_state()->mutable_flatmap())["id"] = "7";
  tfplugin5::UpgradeResourceState::Response flat_resp;
  ASSERT_TRUE(service.UpgradeResourceState(nullptr, &flat, &flat_resp).ok());
  ASSERT_EQ(flat_resp.diagnostics_size(), 1);
  EXPECT_EQ(flat_resp.diagnostics(0).severity(), tfplugin5::Diagnostic::ERROR);
  // A refused upgrade leaves the field unset, so the host cannot take it for a null state.
  EXPECT_FALSE(flat_resp.has_upgraded_state());
}

TEST_F(ProviderServiceTest, SchemaImportDataSourceAndStop) {
  tfplugin5::GetProviderSchema::Response schema;
  ASSERT_TRUE(service.GetSchema(nullptr, nullptr, &schema).ok());
  EXPECT_TRUE(schema.server_capabilities().get_provider_schema_optional());
  // The fake sets no schema for the provider itself, yet the response must still carry a block for
  // it.
  EXPECT_TRUE(schema.provider().has_block());
  EXPECT_EQ(schema.resource_schemas().at("test_thing").block().attributes_size(), 2);

  tfplugin5::ImportResourceState::Request imp;
  imp.set_type_name("test_thing");
  imp.set_id("abc");
  tfplugin5::ImportResourceState::Response imp_resp;
  ASSERT_TRUE(service.ImportResourceState(nullptr, &imp, &imp_resp).ok());
  ASSERT_EQ(imp_resp.imported_resources_size(), 1);
  EXPECT_EQ(imp_resp.imported_resources(0).type_name(), "test_thing");
  EXPECT_EQ(imp_resp.imported_resources(0).private_(), "p");
  EXPECT_EQ(undv(imp_resp.imported_resources(0).state()), thing("abc", "imported"));

  tfplugin5::ReadDataSource::Request ds;
  // This name exists as a resource but not as a data source, where only test_info is known, so the
  // two kinds must be looked up separately.
  ds.set_type_name("test_thing");
  tfplugin5::ReadDataSource::Response ds_resp;
  ASSERT_TRUE(service.ReadDataSource(nullptr, &ds, &ds_resp).ok());
  ASSERT_EQ(ds_resp.diagnostics_size(), 1);
  EXPECT_EQ(ds_resp.diagnostics(0).summary(), "Unknown data source type");

  tfplugin5::Stop::Response stop;
  ASSERT_TRUE(service.Stop(nullptr, nullptr, &stop).ok());
  // The provider's text arrives in the error field while the call itself is OK.
  EXPECT_EQ(stop.error(), "busy");
}

// The process announces itself before the provider exists; the first calls, arriving at once
// on several threads, must all wait for the one provider and its schema.
TEST(ProviderServiceLoad, ProviderIsMadeOnceAtFirstUseWhateverCallComesFirst) {
  std::atomic<int> made{0};
  plugin::ProviderService service([&made] {
    ++made;
    // Keeps the factory busy long enough for the other threads to arrive while the provider is
    // still being made.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return std::make_shared<FakeProvider>();
  });
  // Constructing the service must not run the factory.
  EXPECT_EQ(made, 0);

  // Each thread writes only its own slot, so no lock is needed; -1 would show a slot that was not
  // filled.
  std::vector<int> resources(8, -1);
  std::vector<std::thread> callers;
  for (size_t i = 0; i < resources.size(); ++i) {
    // i is captured by value because the loop changes it while the threads run. Even slots ask for
    // the schema and odd ones for the metadata, so both ways in compete to be first.
    callers.emplace_back([&service, &resources, i] {
      if (i % 2 == 0) {
        tfplugin5::GetProviderSchema::Response schema;
        service.GetSchema(nullptr, nullptr, &schema);
        resources[i] = schema.resource_schemas_size();
      } else {
        tfplugin5::ProviderMetadata::Response metadata;
        service.GetMetadata(nullptr, nullptr, &metadata);
        resources[i] = metadata.resources_size();
      }
    });
  }
  // The slots may be read only once the threads have ended.
  for (auto& t : callers) t.join();
  // An explicit load after the first use must find the provider there and not make a second one.
  service.Load();
  EXPECT_EQ(made, 1);
  // Each caller saw the one resource type, so none got an answer from a schema that was not loaded
  // yet.
  EXPECT_EQ(resources, std::vector<int>(8, 1));
}

}  // namespace
