/*
 * Renders the documentation site of a small in-memory provider and looks for expected fragments in
 * the resulting pages. provider() supplies the schemas and site() the hand-written parts, and
 * RenderSite joins them into a map from page path to text, or an error. Each test builds its own
 * copies of both, so clearing an example or registering a function in one does not reach the
 * others. Errors are compared as whole messages, because they name the example file to add.
 */
#include "render.h"

#include <gtest/gtest.h>

#include "schema/framework/import.h"

namespace docgen {
namespace {

using schema::ValueType;

// Covers each way an attribute can be listed: required, optional with and without a default,
// computed, and a nested block. Some descriptions end in a full stop and some do not, since the
// page has to end both with exactly one: "The order" becomes "The order. Defaults to ...".
std::shared_ptr<schema::Provider> provider() {
  // Built before the pool, whose `rdata` attribute takes it as element. `weight` has no
  // description, so its line on the page goes straight from the type to the default.
  schema::Resource rdata{.description = "One record."};
  rdata.schema = {
      {"host", {.type = ValueType::kString, .required = true, .description = "The address."}},
      {"weight", {.type = ValueType::kInt, .optional = true, .default_value = 2}},
  };
  schema::Resource pool{.description = "A pool."};
  pool.schema = {
      {"zone", {.type = ValueType::kString, .required = true, .description = "The zone."}},
      {"order",
       {.type = ValueType::kString,
        .optional = true,
        .default_value = "FIXED",
        .description = "The order"}},
      {"tags", {.type = ValueType::kSet, .optional = true, .description = "Tags."}},
      {"hostname", {.type = ValueType::kString, .computed = true, .description = "The name."}},
      {"rdata",
       {.type = ValueType::kSet,
        .required = true,
        .description = "The records.",
        .elem = schema::ElemOf(rdata)}},
  };
  // A single import part, labelled `ZONE` for the reader and stored in `zone`; the identifier is
  // that part unchanged.
  schema::SetImport(pool, {.parts = {{"ZONE", "zone"}}, .id = [](const auto& p) { return p[0]; }});
  schema::SchemaMap config = {
      {"token",
       {.type = ValueType::kString,
        .required = true,
        .sensitive = true,
        .env_default = "EX_TOKEN",
        .description = "The token"}},
  };
  // The resource is registered as `ex_pool`, while site() keys its example by `pool`: example
  // lookup and page path both use the name without the provider's prefix.
  return std::make_shared<schema::Provider>(config, schema::ResourceMap{{"ex_pool", pool}}, nullptr,
                                            nullptr, "The Ex provider.");
}

// The pool's three texts are its configuration, its import commands and its notes, which the page
// places between the schema and the Import section.
Site site() {
  return Site{.provider_name = "ex",
              .index_example = {"provider \"ex\" {}\n", ""},
              .examples = {{"pool",
                            {"resource \"ex_pool\" \"p\" {}\n",
                             "# ZONE\nterraform import ex_pool.p zone1.\n",
                             "## Behaviour Notes\n\n- Pools are pools.\n"}}}};
}

TEST(Docgen, PagesListAttributesByPresenceWithDefaultsNestedBlocksAndImport) {
  auto p = provider();
  auto pages = RenderSite(*p, site());
  ASSERT_TRUE(pages.ok()) << pages.error().message();
  // The index and the one resource page; no function is registered, so there are no function
  // pages.
  ASSERT_EQ(pages->size(), 2u);
  const std::string& page = pages->at("resources/pool.md");
  // Fragments run across neighbouring lines to pin the order as well as the wording. `rdata` comes
  // before `zone` although it is declared last, and `id` is listed although the schema does not
  // declare it. Headings of the nested schema sit one level deeper than those of the page.
  for (const std::string want : {
           "page_title: \"ex_pool Resource - ex\"",
           "# ex_pool (Resource)\n\nA pool.\n",
           "```terraform\nresource \"ex_pool\" \"p\" {}\n```",
           "### Required\n\n- `rdata` (Block Set) The records. See [below for the nested "
           "schema](#nestedblock--rdata).\n- `zone` (String) The zone.\n",
           "### Optional\n\n- `order` (String) The order. Defaults to `\"FIXED\"`.\n"
           "- `tags` (Set of String) Tags.\n",
           "### Read-Only\n\n- `hostname` (String) The name.\n- `id` (String)",
           "<a id=\"nestedblock--rdata\"></a>\n### Nested Schema for `rdata`\n\n#### Required\n\n"
           "- `host` (String) The address.\n\n#### Optional\n\n- `weight` (Number) Defaults to "
           "`2`.\n",
           "`2`.\n\n## Behaviour Notes\n\n- Pools are pools.\n\n## Import\n",
           "imported by the text `ZONE`",
           "import {\n  to = ex_pool.p\n  id = \"zone1.\"\n}\n",
           "```shell\n# ZONE\nterraform import ex_pool.p zone1.\n```\n",
       }) {
    EXPECT_NE(page.find(want), std::string::npos) << want << "\n---\n" << page;
  }
  // Together these two demand exactly one newline at the end of the page.
  EXPECT_EQ(page.back(), '\n');
  EXPECT_NE(page[page.size() - 2], '\n');

  const std::string& index = pages->at("index.md");
  for (const std::string want : {
           "- [`ex_pool`](resources/pool.md): A pool.\n",
           "```terraform\nprovider \"ex\" {}\n```",
           // Required, but with an environment variable: optional to the host.
           "### Optional\n\n- `token` (String, Sensitive) The token. Required: set here or in the "
           "environment variable `EX_TOKEN`.\n",
       }) {
    EXPECT_NE(index.find(want), std::string::npos) << want << "\n---\n" << index;
  }
}

TEST(Docgen, ATypeWithoutAnExampleOrItsImportIsAnError) {
  auto p = provider();
  Site no_example = site();
  no_example.examples.clear();
  auto missing = RenderSite(*p, no_example);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().message(), "ex_pool has no example: examples/pool/main.tf");

  // The configuration example stays in place here, so rendering passes the first check and fails
  // on the import commands alone.
  Site no_import = site();
  no_import.examples["pool"].import_commands.clear();
  auto unimported = RenderSite(*p, no_import);
  ASSERT_FALSE(unimported.ok());
  EXPECT_EQ(unimported.error().message(), "ex_pool has no import example: examples/pool/import.sh");
}

TEST(Docgen, FunctionPagesGiveTheSignatureArgumentsAndExample) {
  auto p = provider();
  // The object's attributes are declared as start, end, but the page prints them as end, start, so
  // the expected signature does not follow this order.
  schema::FunctionSignature range{
      {{"cidr", schema::Type::String(), "A network."},
       {"tags", schema::Type::List(schema::Type::String()), "Tags."}},
      schema::Type::Object({{"start", schema::Type::String()}, {"end", schema::Type::String()}}),
      "The bounds of a network",
      "Gives the bounds."};
  p->SetFunctions({{"range", {range, nullptr}}});
  Site with_example = site();
  // The function is registered but its example is not yet there, which must fail the whole site
  // even though the resource page is complete.
  auto missing = RenderSite(*p, with_example);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().message(),
            "function range has no example: examples/functions/range/function.tf");

  // This example has no final newline, unlike the pool's, and still must end up with its closing
  // fence on a line of its own.
  with_example.function_examples["range"] = "output \"r\" {}";
  auto pages = RenderSite(*p, with_example);
  ASSERT_TRUE(pages.ok()) << pages.error().message();
  const std::string& page = pages->at("functions/range.md");
  for (const std::string want : {
           "page_title: \"range function - ex\"\n",
           "# function: range\n\nGives the bounds.\n",
           "```terraform\noutput \"r\" {}\n```",
           "range(cidr string, tags list(string)) object({end=string, start=string})\n",
           "1. `cidr` (string) A network.\n2. `tags` (list(string)) Tags.\n",
       }) {
    EXPECT_NE(page.find(want), std::string::npos) << want << "\n---\n" << page;
  }
  // The index shows the short summary with a full stop added, whereas the function's own page
  // shows the longer description.
  EXPECT_NE(
      pages->at("index.md").find("- [`range`](functions/range.md): The bounds of a network.\n"),
      std::string::npos);
}

}  // namespace
}  // namespace docgen
