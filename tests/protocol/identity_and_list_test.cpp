// Resource identity and list resources as Terraform 1.12 and 1.14 ask for them: every message
// through a real gRPC channel to the provider service, the service behind it an emulator.
#include <grpcpp/grpcpp.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "kestovar/provider/provider.h"
#include "ksvrsdk/ksvrsdk.h"
#include "plugin/dynamic_value.h"
#include "plugin/provider_service.h"
#include "plugin/wire/msgpack_codec.h"
#include "schema/host/identity.h"
#include "support/emulator.h"
#include "tfplugin5.grpc.pb.h"

namespace {

using schema::Type;
using schema::Value;

constexpr const char* kUser = "alice";
constexpr const char* kPassword = "s3cret-protocol-password";
// Ends in a dot, so an owner joined to it with a dot gives a fully qualified name.
constexpr const char* kZone = "big.test.";

// The type must match the identity schema of the resource being decoded: kestovar_rdpool has zone
// and name only, while kestovar_record also has the record type.
Type recordSetIdentity(bool with_type) {
  std::map<std::string, Type> attrs = {{"zone", Type::String()}, {"name", Type::String()}};
  if (with_type) attrs.emplace("type", Type::String());
  return Type::Object(attrs);
}

// Has the same three attributes as recordSetIdentity(true), so it can be compared directly with an
// identity decoded by that type.
Value identity(const std::string& name, const std::string& type) {
  return Value::Object({{"zone", Value::String(kZone)},
                        {"name", Value::String(name)},
                        {"type", Value::String(type)}});
}

// As the host sends values: not masked as the provider's answers are.
tfplugin5::DynamicValue encoded(const Value& v) {
  tfplugin5::DynamicValue out;
  // Encodes by the value's own type, so callers have to build the value, nulls included, with the
  // type the service expects.
  auto bytes = plugin::wire::EncodeMsgpack(v, v.type());
  EXPECT_TRUE(bytes.ok());
  if (bytes.ok()) out.set_msgpack(std::move(*bytes));
  return out;
}

// On failure the test is marked failed and a default value comes back, so the caller can go on
// comparing without touching a missing result.
Value decoded(const tfplugin5::DynamicValue& dv, const Type& type) {
  auto v = plugin::DecodeDynamicValue(dv, type);
  EXPECT_TRUE(v.ok()) << v.error().message();
  return v.ok() ? *v : Value();
}

// Joins the diagnostics of severity ERROR and skips warnings, so an empty string means that the
// call reported no error.
std::string errors(const google::protobuf::RepeatedPtrField<tfplugin5::Diagnostic>& diags) {
  std::string out;
  for (const auto& d : diags) {
    if (d.severity() == tfplugin5::Diagnostic::ERROR) out += d.summary() + ": " + d.detail() + "\n";
  }
  return out;
}

// Runs the provider service and its gRPC server inside the test process. Member order matters: the
// service is built from the provider, and the server, which holds a pointer to the service, is
// declared after it and so destroyed before it. The provider starts out unconfigured; tests that
// need it to reach the emulator call configure() themselves.
class IdentityAndList : public testing::Test {
 protected:
  IdentityAndList()
      : emulator_({"--user", std::string(kUser) + ":" + kPassword}),
        provider_(kestovar::Provider()),
        service_(provider_) {
    grpc::ServerBuilder builder;
    builder.RegisterService(&service_);
    server_ = builder.BuildAndStart();
    // An in-process channel needs no listening port, yet requests still pass through the generated
    // stub and the registered service.
    stub_ = tfplugin5::Provider::NewStub(server_->InProcessChannel(grpc::ChannelArguments()));
    // Taken from the provider's own schema, so that states are encoded and decoded with the
    // attributes it declares.
    record_type_ =
        provider_->GetSchema().resource_schemas.at("kestovar_record").block.ImpliedType();
  }
  // Stops the server while the members its handlers use are still alive.
  ~IdentityAndList() override { server_->Shutdown(); }

  void configure() {
    tfplugin5::Configure::Request req;
    // Every provider attribute, as the host sends them: null unless set here.
    const Type type = provider_->GetSchema().provider.block.ImpliedType();
    std::map<std::string, Value> config;
    for (const auto& [name, attribute] : type.attributes()) {
      config.emplace(name, Value::Null(attribute));
    }
    // These replace typed nulls. A name that is not in the schema would add an attribute and
    // change the type of the whole object.
    config["username"] = Value::String(kUser);
    config["password"] = Value::String(kPassword);
    config["baseurl"] = Value::String(emulator_.BaseURL());
    config["request_timeout"] = Value::Int(30);
    *req.mutable_config() = encoded(Value::Object(config));
    tfplugin5::Configure::Response resp;
    grpc::ClientContext ctx;
    // Two checks are needed: the gRPC status only says that the call went through, while errors of
    // the provider travel as diagnostics in a successful response.
    ASSERT_TRUE(stub_->Configure(&ctx, req, &resp).ok());
    ASSERT_EQ(errors(resp.diagnostics()), "");
  }

  // Fits the types "A" and "AAAA" only, as whatever is not "A" gets an IPv6 address. A null
  // profile makes a plain record set, while a profile with an "@context" makes a pool.
  void seed(const std::string& owner, const std::string& type, const nlohmann::json& profile) {
    emulator_.Admin("POST", "/__admin/store/rrsets",
                    {{"zone", kZone},
                     {"ownerName", owner + "." + kZone},
                     {"rrtype", type},
                     {"ttl", 300},
                     {"rdata", {type == "A" ? "192.0.2.1" : "2001:db8::1"}},
                     {"profile", profile}});
  }

  // Collects a whole listing. Callers pass a limit of 0 to get everything and a positive one to
  // cut the stream short.
  std::vector<tfplugin5::ListResource::Event> list(const std::string& type, int64_t limit,
                                                   bool include_object) {
    tfplugin5::ListResource::Request req;
    req.set_type_name(type);
    *req.mutable_config() = encoded(Value::Object({{"zone", Value::String(kZone)}}));
    req.set_limit(limit);
    req.set_include_resource_object(include_object);
    grpc::ClientContext ctx;
    auto reader = stub_->ListResource(&ctx, req);
    std::vector<tfplugin5::ListResource::Event> events;
    // Read returns false both at the end of the stream and on a broken one; only the status from
    // Finish tells them apart.
    for (tfplugin5::ListResource::Event e; reader->Read(&e);) events.push_back(e);
    EXPECT_TRUE(reader->Finish().ok());
    return events;
  }

  testsupport::Emulator emulator_;
  std::shared_ptr<schema::Provider> provider_;
  plugin::ProviderService service_;
  std::unique_ptr<grpc::Server> server_;
  std::unique_ptr<tfplugin5::Provider::Stub> stub_;
  Type record_type_;
};

TEST_F(IdentityAndList, SchemasDeclareIdentitiesAndListResources) {
  tfplugin5::GetProviderSchema::Response schema;
  {
    // A ClientContext serves a single call, hence the block around it.
    grpc::ClientContext ctx;
    ASSERT_TRUE(stub_->GetSchema(&ctx, {}, &schema).ok());
  }
  for (const char* type : {"kestovar_record", "kestovar_tcpool", "kestovar_rdpool",
                           "kestovar_dirpool", "kestovar_probe_ping", "kestovar_probe_http"}) {
    ASSERT_EQ(schema.list_resource_schemas().count(type), 1u) << type;
    // Also fixes the position: the zone has to be the first attribute of the block.
    const auto& zone = schema.list_resource_schemas().at(type).block().attributes(0);
    EXPECT_EQ(zone.name(), "zone");
    EXPECT_TRUE(zone.required());
  }

  tfplugin5::GetResourceIdentitySchemas::Response ids;
  grpc::ClientContext ctx;
  ASSERT_TRUE(stub_->GetResourceIdentitySchemas(&ctx, {}, &ids).ok());
  struct Want {
    const char* type;
    std::vector<std::string> attributes;
  };
  // Covers the different shapes of identity: with a record type, without one, and with a probe's
  // id.
  for (const auto& want : std::vector<Want>{{"kestovar_record", {"zone", "name", "type"}},
                                            {"kestovar_rdpool", {"zone", "name"}},
                                            {"kestovar_dirpool", {"zone", "name", "type"}},
                                            {"kestovar_probe_http", {"zone", "name", "id"}}}) {
    const auto& s = ids.identity_schemas().at(want.type);
    EXPECT_EQ(s.version(), 0);
    std::vector<std::string> names;
    for (const auto& a : s.identity_attributes()) {
      names.push_back(a.name());
      // The type is sent as JSON text, so the quotes belong to the expected value.
      EXPECT_EQ(a.type(), "\"string\"");
      EXPECT_TRUE(a.required_for_import());
    }
    // Compares vectors, so the order of the attributes counts as well as their names.
    EXPECT_EQ(names, want.attributes) << want.type;
  }
}

// Feeds the state and identity from one answer into the next request, as the host does from plan
// through apply and read, and then imports with the identity alone. The same identity must come
// out at every stage.
TEST_F(IdentityAndList, IdentityGoesWithEveryStateFromPlanToImport) {
  configure();
  const Value config = schema::ObjectOf(
      record_type_, {{"zone", Value::String(kZone)},
                     {"name", Value::String("www")},
                     {"type", Value::String("A")},
                     {"rdata", Value::Set(Type::String(), {Value::String("192.0.2.7")})}});
  const Type id_type = recordSetIdentity(true);

  tfplugin5::PlanResourceChange::Request plan_req;
  // A null prior state makes this plan a creation.
  plan_req.set_type_name("kestovar_record");
  *plan_req.mutable_prior_state() = encoded(Value::Null(record_type_));
  *plan_req.mutable_proposed_new_state() = encoded(config);
  *plan_req.mutable_config() = encoded(config);
  tfplugin5::PlanResourceChange::Response plan;
  {
    grpc::ClientContext ctx;
    ASSERT_TRUE(stub_->PlanResourceChange(&ctx, plan_req, &plan).ok());
  }
  ASSERT_EQ(errors(plan.diagnostics()), "");
  // Known before anything is created, since zone, name and type all come from the configuration.
  EXPECT_EQ(decoded(plan.planned_identity().identity_data(), id_type), identity("www", "A"));

  tfplugin5::ApplyResourceChange::Request apply_req;
  apply_req.set_type_name("kestovar_record");
  *apply_req.mutable_prior_state() = plan_req.prior_state();
  *apply_req.mutable_planned_state() = plan.planned_state();
  *apply_req.mutable_config() = plan_req.config();
  *apply_req.mutable_planned_identity() = plan.planned_identity();
  tfplugin5::ApplyResourceChange::Response apply;
  {
    grpc::ClientContext ctx;
    ASSERT_TRUE(stub_->ApplyResourceChange(&ctx, apply_req, &apply).ok());
  }
  ASSERT_EQ(errors(apply.diagnostics()), "");
  EXPECT_EQ(decoded(apply.new_identity().identity_data(), id_type), identity("www", "A"));

  tfplugin5::ReadResource::Request read_req;
  read_req.set_type_name("kestovar_record");
  *read_req.mutable_current_state() = apply.new_state();
  *read_req.mutable_current_identity() = apply.new_identity();
  tfplugin5::ReadResource::Response read;
  {
    grpc::ClientContext ctx;
    ASSERT_TRUE(stub_->ReadResource(&ctx, read_req, &read).ok());
  }
  ASSERT_EQ(errors(read.diagnostics()), "");
  EXPECT_EQ(decoded(read.new_identity().identity_data(), id_type), identity("www", "A"));

  // An import by identity alone, as an import block with `identity` sends it.
  tfplugin5::ImportResourceState::Request import_req;
  import_req.set_type_name("kestovar_record");
  *import_req.mutable_identity() = read.new_identity();
  tfplugin5::ImportResourceState::Response imported;
  {
    grpc::ClientContext ctx;
    ASSERT_TRUE(stub_->ImportResourceState(&ctx, import_req, &imported).ok());
  }
  ASSERT_EQ(errors(imported.diagnostics()), "");
  ASSERT_EQ(imported.imported_resources_size(), 1);
  EXPECT_EQ(decoded(imported.imported_resources(0).identity().identity_data(), id_type),
            identity("www", "A"));
  // Only the identity was sent, so the id in this state had to be worked out by the provider: the
  // owner name, a dot and the zone.
  const Value state = decoded(imported.imported_resources(0).state(), record_type_);
  EXPECT_EQ(*state.Attribute("id"), Value::String("www.big.test."));

  // An identity without its record type cannot name a record set.
  *import_req.mutable_identity()->mutable_identity_data() =
      encoded(Value::Object({{"zone", Value::String(kZone)},
                             {"name", Value::String("www")},
                             {"type", Value::String("")}}));
  grpc::ClientContext ctx;
  // The call itself still succeeds; the refusal arrives as a diagnostic.
  ASSERT_TRUE(stub_->ImportResourceState(&ctx, import_req, &imported).ok());
  EXPECT_NE(errors(imported.diagnostics()).find("the identity has no type"), std::string::npos)
      << errors(imported.diagnostics());
}

// Version 0 is the one the schema declares and must decode unchanged. Version 1 is refused even
// though its JSON is well formed, and JSON cut off before its closing brace is refused even at
// version 0.
TEST_F(IdentityAndList, StoredIdentitiesUpgradeOnlyFromKnownVersions) {
  struct Case {
    int64_t version;
    std::string json;
    std::string error;
  };
  for (const auto& c : std::vector<Case>{
           {0, R"({"zone":"big.test.","name":"www"})", ""},
           {1, R"({"zone":"big.test.","name":"www"})", "has version 1"},
           {0, R"({"zone":"big.test.")", "Invalid stored identity"},
       }) {
    tfplugin5::UpgradeResourceIdentity::Request req;
    req.set_type_name("kestovar_rdpool");
    req.set_version(c.version);
    req.mutable_raw_identity()->set_json(c.json);
    tfplugin5::UpgradeResourceIdentity::Response resp;
    grpc::ClientContext ctx;
    ASSERT_TRUE(stub_->UpgradeResourceIdentity(&ctx, req, &resp).ok());
    const std::string got = errors(resp.diagnostics());
    // An empty expectation stands for success, and only then is there an identity to decode.
    if (c.error.empty()) {
      EXPECT_EQ(got, "");
      EXPECT_EQ(decoded(resp.upgraded_identity().identity_data(), recordSetIdentity(false)),
                Value::Object({{"zone", Value::String(kZone)}, {"name", Value::String("www")}}));
    } else {
      EXPECT_NE(got.find(c.error), std::string::npos) << got;
    }
  }
}

TEST_F(IdentityAndList, ListConfigurationsAreValidated) {
  struct Case {
    std::string type;
    Value zone;
    std::string error;
  };
  // One accepted configuration, then a zone with a slash, an empty zone and a type name that the
  // provider does not have.
  for (const auto& c : std::vector<Case>{
           {"kestovar_record", Value::String(kZone), ""},
           {"kestovar_record", Value::String("a/b"), "zone"},
           {"kestovar_record", Value::String(""), "may not be empty"},
           {"kestovar_nothing", Value::String(kZone), "no list resource type kestovar_nothing"},
       }) {
    tfplugin5::ValidateListResourceConfig::Request req;
    req.set_type_name(c.type);
    *req.mutable_config() = encoded(Value::Object({{"zone", c.zone}}));
    tfplugin5::ValidateListResourceConfig::Response resp;
    grpc::ClientContext ctx;
    ASSERT_TRUE(stub_->ValidateListResourceConfig(&ctx, req, &resp).ok());
    const std::string got = errors(resp.diagnostics());
    if (c.error.empty()) {
      EXPECT_EQ(got, "") << c.type;
    } else {
      // Looks for a fragment, which leaves the rest of the wording free to change.
      EXPECT_NE(got.find(c.error), std::string::npos) << c.type << ": " << got;
    }
  }
}

TEST_F(IdentityAndList, AThousandRecordSetsStreamInOneListing) {
  // Plain record sets alternate between "A" and "AAAA", and one pool joins them in the same zone.
  // The store thus holds 1001 record sets, of which a listing of kestovar_record must show 1000.
  constexpr int kRecords = 1000;
  for (int i = 0; i < kRecords; ++i) seed(fmt::format("r{:04}", i), i % 2 ? "AAAA" : "A", nullptr);
  seed("pool", "A",
       {{"@context", "http://schemas.kestovar.com/RDPool.jsonschema"}, {"order", "FIXED"}});
  configure();

  auto events = list("kestovar_record", 0, false);
  // A failed listing can arrive as a single event holding an error, so its text is printed with
  // the wrong count.
  ASSERT_EQ(events.size(), static_cast<size_t>(kRecords))
      << (events.empty() ? "" : errors(events[0].diagnostic()));
  // A set drops repeats, so reaching 1000 entries shows that no record set was streamed twice in
  // place of another.
  std::set<std::string> names;
  for (const auto& e : events) {
    ASSERT_EQ(errors(e.diagnostic()), "");
    const Value id = decoded(e.identity().identity_data(), recordSetIdentity(true));
    names.insert(id.Attribute("name")->AsString() + "/" + id.Attribute("type")->AsString());
    EXPECT_EQ(e.display_name(),
              id.Attribute("name")->AsString() + ".big.test. " + id.Attribute("type")->AsString());
    EXPECT_FALSE(e.has_resource_object());
  }
  EXPECT_EQ(names.size(), static_cast<size_t>(kRecords));
  // Index 1 is odd and was therefore seeded as "AAAA".
  EXPECT_EQ(names.count("r0001/AAAA"), 1u);

  // The limit has to end the stream early, with far more than 25 record sets to list.
  EXPECT_EQ(list("kestovar_record", 25, false).size(), 25u);

  // The same zone listed by the pool's type gives just the pool, this time with its full object.
  auto pools = list("kestovar_rdpool", 0, true);
  ASSERT_EQ(pools.size(), 1u);
  ASSERT_EQ(errors(pools[0].diagnostic()), "");
  EXPECT_EQ(decoded(pools[0].identity().identity_data(), recordSetIdentity(false)),
            Value::Object({{"zone", Value::String(kZone)}, {"name", Value::String("pool")}}));
  ASSERT_TRUE(pools[0].has_resource_object());
  const Type pool_type =
      provider_->GetSchema().resource_schemas.at("kestovar_rdpool").block.ImpliedType();
  // The object decodes with the resource's own schema type, so it has the shape of a state. Its
  // order comes from the seeded profile and its id from the owner name and the zone.
  const Value pool = decoded(pools[0].resource_object(), pool_type);
  EXPECT_EQ(*pool.Attribute("order"), Value::String("FIXED"));
  EXPECT_EQ(*pool.Attribute("id"), Value::String("pool.big.test."));
}

// Probes are listed through the "A" record sets of the zone, each kind by its own type.
TEST_F(IdentityAndList, ProbesAreListedByKindWithTheirIdentifiers) {
  seed("app", "A", nullptr);
  // Carries no probe, so it must add nothing to either listing.
  seed("v6", "AAAA", nullptr);
  // A client of its own creates the probes directly at the emulator, so the listing is compared
  // with data that the provider did not write.
  auto client = ksvrsdk::NewClient(kUser, kPassword, emulator_.BaseURL(), {});
  ASSERT_TRUE(client.ok()) << client.error().message();
  std::map<std::string, std::string> ids;  // by probe type
  for (const char* type : {ksvrsdk::kProbeTypePING, ksvrsdk::kProbeTypeHTTP}) {
    ksvrsdk::ProbeInfoDTO probe;
    probe.ProbeType = type;
    probe.Interval = "ONE_MINUTE";
    probe.Agents = std::vector<std::string>{"NEW_YORK"};
    probe.Threshold = 1;
    auto created = (*client)->Probes.Create({kZone, "A", "app"}, probe);
    ASSERT_TRUE(created.ok()) << created.error().message();
    // The Location header of the creation names the new probe, and the provider has to list
    // exactly this text as the id.
    ids[type] = created.response->Header("Location");
  }
  configure();

  const Type probe_identity =
      Type::Object({{"zone", Type::String()}, {"name", Type::String()}, {"id", Type::String()}});
  // The second string of each pair is the key under which the loop above stored the id, so it has
  // to equal the probe type constant.
  for (const auto& [list_type, probe_type] :
       {std::pair{"kestovar_probe_ping", "PING"}, {"kestovar_probe_http", "HTTP"}}) {
    auto events = list(list_type, 0, false);
    // Both probes hang on the same record set, so a listing that ignored the kind would give two
    // events.
    ASSERT_EQ(events.size(), 1u) << list_type;
    ASSERT_EQ(errors(events[0].diagnostic()), "");
    EXPECT_EQ(decoded(events[0].identity().identity_data(), probe_identity),
              Value::Object({{"zone", Value::String(kZone)},
                             {"name", Value::String("app")},
                             {"id", Value::String(ids[probe_type])}}));
  }
}

// Leaves out configure() on purpose. The error comes as an event in a stream that ends normally,
// since list() also expects Finish to succeed.
TEST_F(IdentityAndList, ListingBeforeConfigureIsOneErrorEvent) {
  auto events = list("kestovar_record", 0, false);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_NE(errors(events[0].diagnostic()).find("not been configured"), std::string::npos);
}

}  // namespace
