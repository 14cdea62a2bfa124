#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "kestovar/provider/provider.h"

namespace kestovar {
namespace {

// Every attribute and block below `block` that has no description, by its path.
void undescribed(const schema::Block& block, const std::string& path,
                 std::vector<std::string>& out) {
  if (block.description.empty()) out.push_back(path);
  for (const auto& a : block.attributes) {
    if (a.description.empty()) out.push_back(path + "." + a.name);
  }
  for (const auto& nb : block.block_types) undescribed(*nb.block, path + "." + nb.type_name, out);
}

TEST(ProviderSchema, TheProviderEveryTypeAndEveryAttributeHaveADescription) {
  auto schema = Provider()->GetSchema();
  std::vector<std::string> missing;
  undescribed(schema.provider.block, "provider", missing);
  for (const auto& [name, s] : schema.resource_schemas) undescribed(s.block, name, missing);
  EXPECT_TRUE(missing.empty()) << ::testing::PrintToString(missing);
}

TEST(ProviderSchema, TypesImportByTheirDocumentedText) {
  struct Case {
    std::string type_name, form, text;
    std::map<std::string, std::string> want;  // attribute -> value after import
  };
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
  auto provider = Provider();
  ASSERT_TRUE(
      provider
          ->Configure("1.11.4", schema::Value::Object(
                                    {{"username", schema::Value::String("u")},
                                     {"password", schema::Value::String("p")},
                                     {"baseurl", schema::Value::String("http://127.0.0.1:1/")}}))
          .empty());
  for (const auto& c : cases) {
    const schema::Resource* def = provider->ResourceDefinition(c.type_name);
    ASSERT_NE(def, nullptr) << c.type_name;
    EXPECT_EQ(def->import_form, c.form);
    auto bad = provider->ImportResourceState(c.type_name, c.text + "/extra");
    ASSERT_EQ(bad.diagnostics.size(), 1u);
    EXPECT_NE(bad.diagnostics[0].summary.find("expected " + c.form), std::string::npos);
    if (c.want.empty()) continue;
    auto r = provider->ImportResourceState(c.type_name, c.text);
    ASSERT_TRUE(r.diagnostics.empty()) << c.type_name << ": " << r.diagnostics[0].summary;
    ASSERT_EQ(r.imported_resources.size(), 1u);
    for (const auto& [attribute, value] : c.want) {
      EXPECT_EQ(r.imported_resources[0].state.Attribute(attribute)->AsString(), value)
          << c.type_name << "." << attribute;
    }
  }
}

}  // namespace
}  // namespace kestovar
