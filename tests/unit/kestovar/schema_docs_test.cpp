/*
 * Checks the provider's schemas against their own documentation, without a service to talk to. One
 * test walks the schema tree for missing descriptions; the others configure a provider against a
 * dead local address and drive import and plan-time validation through it. Import is checked both
 * ways, with a text of the stated form and with one that has a part too many. Validation is
 * checked from two sides: lists that are closed must refuse other values, while names the service
 * owns must pass whatever their spelling.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "kestovar/provider/provider.h"
#include "pool_fixture.h"

namespace kestovar {
namespace {

// Every attribute and block below `block` that has no description, by its path.
void undescribed(const schema::Block& block, const std::string& path,
                 std::vector<std::string>& out) {
  // The block itself is reported under its bare path, its attributes under path.name, so an entry
  // such as kestovar_tcpool.rdata.host leads straight to the place in the schema.
  if (block.description.empty()) out.push_back(path);
  for (const auto& a : block.attributes) {
    if (a.description.empty()) out.push_back(path + "." + a.name);
  }
  // Recursion carries the path and the same `out` list down, so nested blocks at any depth end up
  // in one flat list.
  for (const auto& nb : block.block_types) undescribed(*nb.block, path + "." + nb.type_name, out);
}

TEST(ProviderSchema, TheProviderEveryTypeAndEveryAttributeHaveADescription) {
  auto schema = Provider()->GetSchema();
  std::vector<std::string> missing;
  // All findings are gathered before the single check below, so one failing run prints every
  // missing description rather than the first.
  undescribed(schema.provider.block, "provider", missing);
  for (const auto& [name, s] : schema.resource_schemas) undescribed(s.block, name, missing);
  EXPECT_TRUE(missing.empty()) << ::testing::PrintToString(missing);
}

// A provider configured against an address nothing answers on: checks need no service.
std::shared_ptr<schema::Provider> providerConfiguredForChecks() {
  auto provider = Provider();
  // Configure returns diagnostics, and an empty list means success. A failure is recorded here but
  // does not stop the caller, which still gets the provider.
  EXPECT_TRUE(
      provider
          ->Configure("1.11.4", schema::Value::Object(
                                    {{"username", schema::Value::String("u")},
                                     {"password", schema::Value::String("p")},
                                     {"baseurl", schema::Value::String("http://127.0.0.1:1/")}}))
          .empty());
  return provider;
}

// Each type states its import form as text, and that text must agree with what the importer
// accepts. The form is checked in three places: on the definition, in the error for a bad text,
// and by a real import.
TEST(ProviderSchema, TypesImportByTheirDocumentedText) {
  struct Case {
    std::string type_name, form, text;
    std::map<std::string, std::string> want;  // attribute -> value after import
  };
  // The identifier differs by type. For a probe it is the last part of the text alone, as in
  // "zone1./app/0A1B2C" giving 0A1B2C. For kestovar_rdpool it is name, dot and zone, so
  // "zone1./static" gives static.zone1. with the zone's own final dot.
  const std::vector<Case> cases = {
      {"kestovar_record",
       "ZONE/NAME/TYPE",
       "example.com./www/TXT",
       {{"zone", "example.com."}, {"name", "www"}, {"type", "TXT"}, {"id", "www.example.com."}}},
      {"kestovar_tcpool",
       "ZONE/NAME",
       "example.com/app.example.com.",
       {{"zone", "example.com"},
        {"name", "app.example.com."},
        {"id", "app.example.com..example.com"}}},
      // Its import also asks the service, so only its form is checked here.
      {"kestovar_dirpool", "ZONE/NAME/TYPE", "zone1./geo/AAAA", {}},
      {"kestovar_probe_ping",
       "ZONE/NAME/PROBE_ID",
       "zone1./app/0A1B2C",
       {{"zone", "zone1."}, {"name", "app"}, {"id", "0A1B2C"}}},
      {"kestovar_probe_http",
       "ZONE/NAME/PROBE_ID",
       "zone1./web/p-7",
       {{"zone", "zone1."}, {"name", "web"}, {"id", "p-7"}}},
      {"kestovar_rdpool",
       "ZONE/NAME",
       "zone1./static",
       {{"zone", "zone1."}, {"name", "static"}, {"id", "static.zone1."}}},
  };
  auto provider = providerConfiguredForChecks();
  for (const auto& c : cases) {
    // Asserted rather than expected, because the next line dereferences the pointer.
    const schema::Resource* def = provider->ResourceDefinition(c.type_name);
    ASSERT_NE(def, nullptr) << c.type_name;
    EXPECT_EQ(def->import_form, c.form);
    // One slash too many must be refused with exactly one diagnostic that quotes the form, not
    // absorbed into the last part. The dirpool case goes through this check too.
    auto bad = provider->ImportResourceState(c.type_name, c.text + "/extra");
    ASSERT_EQ(bad.diagnostics.size(), 1u);
    EXPECT_NE(bad.diagnostics[0].summary.find("expected " + c.form), std::string::npos);
    // An empty `want` marks a type whose successful import can't be tried here.
    if (c.want.empty()) continue;
    auto r = provider->ImportResourceState(c.type_name, c.text);
    // The streamed message reads diagnostics[0], which is evaluated only when the assertion fails,
    // that is when the list has an element.
    ASSERT_TRUE(r.diagnostics.empty()) << c.type_name << ": " << r.diagnostics[0].summary;
    ASSERT_EQ(r.imported_resources.size(), 1u);
    // Only the attributes named in the table are compared; others the import may set go unchecked.
    for (const auto& [attribute, value] : c.want) {
      EXPECT_EQ(r.imported_resources[0].state.Attribute(attribute)->AsString(), value)
          << c.type_name << "." << attribute;
    }
  }
}

// The words a description writes in backticks.
std::set<std::string> backtickedWords(const std::string& text) {
  std::set<std::string> out;
  // `open` is moved inside the body, and the loop's last clause searches on from there. For "`GEO`
  // or `IP`" the first pair is at 0 and 4, the search resumes at 5, and the result is {GEO, IP}.
  for (size_t open = text.find('`'); open != std::string::npos; open = text.find('`', open)) {
    const size_t close = text.find('`', open + 1);
    // A backtick without a partner ends the scan, and the text after it is not taken as a word.
    if (close == std::string::npos) break;
    out.insert(text.substr(open + 1, close - open - 1));
    // Stepping past the closing backtick matters: resuming on it would make it the opening one of
    // the next pair, and the text between two words would be collected instead.
    open = close + 1;
  }
  return out;
}

std::string lowerCased(std::string text) {
  // std::tolower is undefined for negative values other than EOF, which a plain char can hold for
  // bytes above 127, hence the cast to unsigned char first.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Keeps errors only, so a warning doesn't fail a case that expects an empty list. Summary and
// detail are joined with a space, which lets callers search both in one string.
std::vector<std::string> planErrors(const schema::Diagnostics& diags) {
  std::vector<std::string> out;
  for (const auto& d : diags) {
    if (d.severity == schema::Severity::kError) out.push_back(d.summary + " " + d.detail);
  }
  return out;
}

// A list the service closes takes the values its description names, exactly as written; the
// same value in another letter case, and any other value, fail the plan with the validator's
// text; a value known only when applying passes.
TEST(ProviderSchema, ClosedListsTakeExactlyTheValuesTheirDescriptionsName) {
  struct Case {
    std::string type_name, attribute;
    // Serves twice: as the words the description must name and as the values that must pass, so
    // the documentation and the validator can't drift apart unnoticed.
    std::set<std::string> values;
    std::string refused, message;
    std::map<std::string, schema::Value> rest;  // the other attributes a configuration needs
  };
  using testing::Str;
  const std::vector<Case> cases = {
      {"kestovar_rdpool",
       "order",
       {"ROUND_ROBIN", "FIXED", "RANDOM"},
       "SPREAD",
       "expected order to be one of [ROUND_ROBIN FIXED RANDOM], got SPREAD",
       {{"zone", Str("zone1.")}, {"name", Str("pool1")}, {"rdata", testing::StringSet({})}}},
      {"kestovar_dirpool",
       "conflict_resolve",
       {"GEO", "IP"},
       "ASN",
       "only 'GEO', and 'IP' are supported values for 'conflict_resolve'",
       {{"zone", Str("zone1.")},
        {"name", Str("pool1")},
        {"type", Str("A")},
        {"description", Str("d")}}},
  };
  auto provider = providerConfiguredForChecks();
  for (const auto& c : cases) {
    const schema::SchemaMap& schema = provider->ResourceDefinition(c.type_name)->schema;
    const schema::Schema& attribute = schema.at(c.attribute);
    // Equality works in both directions: a value missing from the description fails, and so does
    // any other word put in backticks there, such as an attribute name.
    EXPECT_EQ(backtickedWords(attribute.description), c.values) << attribute.description;
    // A default outside the closed list would make a configuration that leaves the attribute out
    // depend on a value the validator refuses.
    EXPECT_TRUE(c.values.count(attribute.default_value.AsString())) << c.attribute;
    auto validate = [&](const schema::Value& value) {
      // A fresh copy for each call, so the value tried before doesn't leak into the next
      // configuration.
      auto config = c.rest;
      config[c.attribute] = value;
      return planErrors(
          provider->ValidateResourceTypeConfig(c.type_name, testing::Obj(schema, config)));
    };
    for (const auto& v : c.values) {
      EXPECT_EQ(validate(Str(v)), std::vector<std::string>{}) << c.attribute << " " << v;
      // The values in the table are upper case, so the lowered form always differs: "GEO" becomes
      // "geo" and must be refused with one error naming the attribute.
      auto lower = validate(Str(lowerCased(v)));
      ASSERT_EQ(lower.size(), 1u) << c.attribute << " " << v;
      EXPECT_NE(lower[0].find(c.attribute), std::string::npos) << lower[0];
    }
    auto refused = validate(Str(c.refused));
    ASSERT_EQ(refused.size(), 1u) << c.attribute;
    // Only the beginning is compared, since planErrors appends a space and the detail after the
    // summary.
    EXPECT_EQ(refused[0].substr(0, c.message.size()), c.message);
    // An unknown value can't be judged at plan time, so refusing it would block configurations
    // that take the value from another resource.
    EXPECT_EQ(validate(schema::Value::Unknown(schema::Type::String())), std::vector<std::string>{});
  }
}

// Names from the service's own lists (states, intervals, methods, agents, event types and
// repeats, region codes) are sent as written: no plan refuses one the examples leave out.
TEST(ProviderSchema, ServiceNamesOutsideTheExamplesPassThePlan) {
  using testing::BlockList;
  using testing::BlockSet;
  using testing::Inner;
  using testing::Int;
  using testing::Str;
  using testing::StringSet;
  auto provider = providerConfiguredForChecks();
  // The explicit return type keeps this a reference into the provider's definition; without it the
  // lambda would return a copy of the whole map. `provider` is held for the length of the test, so
  // the references below stay usable.
  auto schemaOf = [&](const std::string& type_name) -> const schema::SchemaMap& {
    return provider->ResourceDefinition(type_name)->schema;
  };
  const schema::SchemaMap& tcpool = schemaOf("kestovar_tcpool");
  const schema::SchemaMap& http = schemaOf("kestovar_probe_http");
  // The transaction block sits inside http_probe, so its schema is reached in two steps.
  const schema::SchemaMap& transaction = Inner(Inner(http, "http_probe"), "transaction");
  const schema::SchemaMap& dirpool = schemaOf("kestovar_dirpool");
  const schema::SchemaMap& dir_rdata = Inner(dirpool, "rdata");
  const std::map<std::string, schema::Value> key = {{"zone", Str("zone1.")},
                                                    {"name", Str("pool1")}};
  auto with = [&key](std::map<std::string, schema::Value> more) {
    // insert leaves a key already in `more` alone, so a case could give its own zone or name and
    // the shared key would only fill the gaps.
    more.insert(key.begin(), key.end());
    return more;
  };
  struct Case {
    std::string type_name;
    std::map<std::string, schema::Value> config;
  };
  // Letter case varies too, as in "Standby", "dallas" and "half_minute", so a check for one fixed
  // spelling would show up as a plan error.
  const std::vector<Case> cases = {
      {"kestovar_tcpool",
       with({{"description", Str("d")},
             {"rdata", BlockSet(Inner(tcpool, "rdata"),
                                {{{"host", Str("192.0.2.1")}, {"state", Str("ACTIVE")}},
                                 {{"host", Str("192.0.2.2")}, {"state", Str("Standby")}}})}})},
      {"kestovar_probe_ping",
       with({{"agents", schema::Value::List(schema::Type::String(), {Str("SOUTH_POLE")})},
             {"threshold", Int(1)},
             {"interval", Str("TEN_MINUTES")}})},
      {"kestovar_probe_http",
       with({{"agents", StringSet({"NEW_YORK", "dallas"})},
             {"threshold", Int(1)},
             {"interval", Str("half_minute")},
             {"http_probe",
              BlockList(Inner(http, "http_probe"),
                        {{{"transaction",
                           BlockList(transaction, {{{"method", Str("PROPFIND")},
                                                    {"url", Str("https://example.com/")}}})}}})}})},
      {"kestovar_event", with({{"pool_record", Str("192.0.2.1")},
                               {"event_type", Str("SWAP_RECORDS")},
                               {"start", Str("2027-01-01T00:00:00Z")},
                               {"repeat", Str("FORTNIGHTLY")}})},
      {"kestovar_dirpool",
       with({{"type", Str("A")},
             {"description", Str("d")},
             {"rdata", BlockSet(dir_rdata,
                                {{{"host", Str("192.0.2.1")},
                                  {"all_non_configured", testing::Bool(true)},
                                  {"geo_info",
                                   BlockList(Inner(dir_rdata, "geo_info"),
                                             {{{"codes", StringSet({"EU", "A1", "xk"})}}})}}})}})},
      {"kestovar_geo_group",
       {{"account", Str("acct1")}, {"name", Str("g1")}, {"codes", StringSet({"EU", "A1", "xk"})}}},
  };
  for (const auto& c : cases) {
    const schema::SchemaMap& schema = schemaOf(c.type_name);
    auto diags = provider->ValidateResourceTypeConfig(c.type_name, testing::Obj(schema, c.config));
    // Comparing with an empty list, rather than testing for emptiness, prints the unexpected
    // errors when a case fails.
    EXPECT_EQ(planErrors(diags), std::vector<std::string>{}) << c.type_name;
  }
}

}  // namespace
}  // namespace kestovar
