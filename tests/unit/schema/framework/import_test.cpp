/*
 * Follows an import text such as "zone1./www/A" on its way to a resource state. SplitImportText
 * cuts the text, the form maps the parts to attributes and builds the identifier from them, and an
 * optional after step can add values or fail the import. The import leaves lookup to a later
 * ReadResource call, which fills ttl or turns the state into null. Providers are configured before
 * they import or read, and SetImport runs on the resource before the provider receives it.
 */
#include "schema/framework/import.h"

#include <gtest/gtest.h>

#include "fixture.h"
#include "schema/framework/provider.h"

namespace schema {
namespace {

using fixture::Attr;
using fixture::Str;

// The schema declares no id; the last test relies on that to show that one is added.
const SchemaMap& recordSchema() {
  static const SchemaMap s = {
      {"zone", {.type = ValueType::kString, .required = true, .force_new = true}},
      {"name", {.type = ValueType::kString, .required = true, .force_new = true}},
      {"type", {.type = ValueType::kString, .required = true, .force_new = true}},
      {"ttl", {.type = ValueType::kInt, .optional = true, .default_value = 3600}},
  };
  return s;
}

ImportForm recordForm() {
  return ImportForm{
      .parts = {{"ZONE", "zone"}, {"NAME", "name"}, {"TYPE", "type"}},
      .id = [](const std::vector<std::string>& p) { return p[1] + "." + p[0]; },
  };
}

// A provider with one importable type whose read finds only "www" records.
std::shared_ptr<Provider> recordProvider() {
  Resource r{.schema = recordSchema()};
  r.read = [](ResourceData& d, const Meta&) -> base::Status {
    if (d.GetString("name") != "www") {
      // Clearing the identifier is how a read says that the object does not exist; ReadResource
      // then answers with a null state.
      d.SetId("");
      return base::Ok();
    }
    // 300 differs from the schema default of 3600, so a test can tell a value that was read from
    // one that was defaulted.
    return d.Set("ttl", 300);
  };
  // This has to come before the map is built, because the map takes a copy of r.
  SetImport(r, recordForm());
  auto p = std::make_shared<Provider>(SchemaMap{}, ResourceMap{{"test_record", r}},
                                      [](ResourceData&) -> base::Result<Meta> { return Meta(); });
  EXPECT_TRUE(p->Configure("1.11.4", Value::Object({})).empty());
  return p;
}

TEST(Import, TextsThatDoNotFitTheFormShowTheExpectedForm) {
  // The texts have too few parts, too many parts, an empty part in first, middle or last place, or
  // no content at all.
  for (const std::string text :
       {"zone1.", "zone1./www", "zone1./www/A/x", "/www/A", "zone1.//A", "zone1./www/", ""}) {
    auto parts = SplitImportText(recordForm(), text);
    ASSERT_FALSE(parts.ok()) << text;
    EXPECT_EQ(parts.error().message(),
              "unexpected import identifier \"" + text +
                  "\": expected ZONE/NAME/TYPE (3 non-empty parts separated by \"/\")");
  }
  auto parts = SplitImportText(recordForm(), "Zone1/www.zone1./txt");
  ASSERT_TRUE(parts.ok());
  EXPECT_EQ(*parts, (std::vector<std::string>{"Zone1", "www.zone1.", "txt"}));
}

TEST(Import, PartsFillTheirAttributesAsWrittenAndTheIdentifierAsACreateWould) {
  auto p = recordProvider();
  auto r = p->ImportResourceState("test_record", "Zone1./www/txt");
  ASSERT_TRUE(r.diagnostics.empty()) << r.diagnostics[0].summary;
  ASSERT_EQ(r.imported_resources.size(), 1u);
  const Value& state = r.imported_resources[0].state;
  EXPECT_EQ(Attr(state, "zone"), Str("Zone1."));
  EXPECT_EQ(Attr(state, "name"), Str("www"));
  EXPECT_EQ(Attr(state, "type"), Str("txt"));
  EXPECT_EQ(Attr(state, "id"), Str("www.Zone1."));
  // Import neither reads the service nor applies the default of 3600, so ttl stays null until the
  // read below sets it to 300.
  EXPECT_TRUE(Attr(state, "ttl").IsNull());

  auto read = p->ReadResource({"test_record", state, ""});
  ASSERT_TRUE(read.diagnostics.empty());
  EXPECT_EQ(Attr(read.new_state, "ttl"), Value::Int(300));
  EXPECT_EQ(Attr(read.new_state, "zone"), Str("Zone1."));
}

TEST(Import, MalformedTextIsAnErrorAndAMissingObjectReadsAsNull) {
  auto p = recordProvider();
  // Two parts instead of three: the text is rejected before any state is built, and the message
  // names the expected form.
  auto bad = p->ImportResourceState("test_record", "zone1./www");
  EXPECT_TRUE(bad.imported_resources.empty());
  ASSERT_EQ(bad.diagnostics.size(), 1u);
  EXPECT_NE(bad.diagnostics[0].summary.find("expected ZONE/NAME/TYPE"), std::string::npos);

  // The text fits the form, so the import succeeds although the read knows only "www". The absence
  // shows up in ReadResource, as a null state without a diagnostic.
  auto missing = p->ImportResourceState("test_record", "zone1./mail/A");
  ASSERT_EQ(missing.imported_resources.size(), 1u);
  auto read = p->ReadResource({"test_record", missing.imported_resources[0].state, ""});
  EXPECT_TRUE(read.diagnostics.empty());
  EXPECT_TRUE(read.new_state.IsNull());
}

TEST(Import, TheAfterStepSeesThePartsAndItsFailureFailsTheImport) {
  Resource r{.schema = recordSchema()};
  ImportForm form = recordForm();
  form.after = [](ResourceData& d, const Meta&) -> base::Status {
    if (d.GetString("type") == "BAD") return base::Error("cannot look it up");
    return d.Set("ttl", d.Id() == "www.zone1." ? 60 : 0);
  };
  SetImport(r, form);
  Provider p(SchemaMap{}, ResourceMap{{"test_record", r}},
             [](ResourceData&) -> base::Result<Meta> { return Meta(); });
  ASSERT_TRUE(p.Configure("1.11.4", Value::Object({})).empty());

  auto ok = p.ImportResourceState("test_record", "zone1./www/A");
  ASSERT_EQ(ok.imported_resources.size(), 1u);
  EXPECT_EQ(Attr(ok.imported_resources[0].state, "ttl"), Value::Int(60));
  // The parts are well formed, so the error comes from the after step alone. Its message becomes
  // the summary and no resource is returned.
  auto failed = p.ImportResourceState("test_record", "zone1./www/BAD");
  EXPECT_TRUE(failed.imported_resources.empty());
  ASSERT_EQ(failed.diagnostics.size(), 1u);
  EXPECT_EQ(failed.diagnostics[0].summary, "cannot look it up");
}

TEST(Import, TheFormIsPublishedAndTheAddedIdIsComputedOnly) {
  auto p = recordProvider();
  const Resource* def = p->ResourceDefinition("test_record");
  ASSERT_NE(def, nullptr);
  EXPECT_EQ(def->import_form, "ZONE/NAME/TYPE");
  EXPECT_EQ(def->schema.count("id"), 1u);
  const auto schema = p->GetSchema();
  for (const auto& a : schema.resource_schemas.at("test_record").block.attributes) {
    if (a.name != "id") continue;
    // Computed only means that a configuration cannot set the identifier.
    EXPECT_TRUE(a.computed && !a.optional && !a.required);
    EXPECT_FALSE(a.description.empty());
  }
  // An unknown type gives a null pointer, not an error, so callers must test the result.
  EXPECT_EQ(p->ResourceDefinition("test_other"), nullptr);
}

}  // namespace
}  // namespace schema
