/*
 * Turns a provider's schema and the collected examples into Markdown pages held in memory; no file
 * is read or written here. RenderSite goes through the resource types, data sources and functions,
 * stops at the first one without an example, and builds the index last. The page builders join
 * front matter, example and schema lists, and renderSchema calls itself for nested objects. Links
 * in the attribute lines and the sections they lead to agree because both take their names from
 * anchorOf.
 */
#include "render.h"

#include <fmt/format.h>

#include <sstream>
#include <vector>

#include "function_pages.h"
#include "schema/framework/resource.h"

namespace docgen {
namespace {

using schema::Schema;
using schema::SchemaMap;
using schema::ValueType;

const char* primitiveName(ValueType t) {
  switch (t) {
    case ValueType::kString:
      return "String";
    case ValueType::kInt:
      return "Number";
    case ValueType::kBool:
      return "Boolean";
    default:
      return "String";
  }
}

// The block test comes before the object test, so a nested resource reads "Block List" when it is
// a block and "List of Object" when it is not. Maps skip the object case and name their element
// type, as in "Map of String".
std::string kindName(const Schema& s) {
  const char* collection = s.type == ValueType::kList  ? "List"
                           : s.type == ValueType::kSet ? "Set"
                           : s.type == ValueType::kMap ? "Map"
                                                       : nullptr;
  if (collection == nullptr) return primitiveName(s.type);
  if (s.IsBlock()) return fmt::format("Block {}", collection);
  if (s.elem.resource && s.type != ValueType::kMap) return fmt::format("{} of Object", collection);
  return fmt::format("{} of {}", collection, primitiveName(s.ElemType()));
}

std::string defaultText(const schema::Datum& d) {
  switch (d.kind()) {
    case schema::Datum::Kind::kString:
      // The quotes keep an empty string visible as "" in the page.
      return fmt::format("\"{}\"", d.AsString());
    case schema::Datum::Kind::kInt:
      return std::to_string(d.AsInt());
    case schema::Datum::Kind::kBool:
      return d.AsBool() ? "true" : "false";
    default:
      return d.ToString();
  }
}

std::string anchorOf(const std::string& path) { return "nestedblock--" + path; }

// One "- `name` (Kind) Description." line with what the schema adds.
std::string attributeLine(const std::string& name, const Schema& s, const std::string& path) {
  // Joined with commas inside the parentheses, for example "(String, Sensitive)".
  std::vector<std::string> notes = {kindName(s)};
  if (s.sensitive) notes.push_back("Sensitive");
  std::string line = fmt::format("- `{}` ({})", name, fmt::join(notes, ", "));
  if (!s.description.empty()) {
    line += " " + s.description;
    // More sentences may follow on the same line, so the description has to end in a full stop.
    if (s.description.back() != '.') line += '.';
  }
  // The order of these cases matters. A variable together with a default is tested first, since
  // the later variable cases say nothing of a default; then a required attribute with only a
  // variable, then any other with only a variable, and last a plain default. With neither, nothing
  // is added.
  if (!s.env_default.empty() && !s.default_value.IsNil()) {
    line += fmt::format(
        " Defaults to the environment variable `{}` when it is set and not empty, else to `{}`.",
        s.env_default, defaultText(s.default_value));
  } else if (!s.env_default.empty() && s.required) {
    line += fmt::format(" Required: set here or in the environment variable `{}`.", s.env_default);
  } else if (!s.env_default.empty()) {
    line += fmt::format(" It can also come from the environment variable `{}`.", s.env_default);
  } else if (!s.default_value.IsNil()) {
    line += fmt::format(" Defaults to `{}`.", defaultText(s.default_value));
  }
  // The same condition selects the nested sections in renderSchema, and path + name is the name
  // used there, so each link has its target. Change both together.
  if (s.elem.resource && s.type != ValueType::kMap) {
    line += fmt::format(" See [below for the nested schema](#{}).", anchorOf(path + name));
  }
  return line + "\n";
}

// The Required, Optional and Read-Only lists of a schema map, then its nested blocks.
void renderSchema(std::ostringstream& out, const SchemaMap& schema, const std::string& path,
                  const std::string& heading) {
  struct Group {
    const char* title;
    bool (*member)(const Schema&);
  };
  // An attribute lands in at most one group. One that is both optional and computed is listed as
  // Optional, because Read-Only excludes optional attributes; one that is neither required,
  // optional nor computed is in no list.
  const Group groups[] = {
      // An attribute with a default, its environment variable included, is optional to the host.
      {"Required", [](const Schema& s) { return s.required && !s.HasDefault(); }},
      {"Optional",
       [](const Schema& s) {
         return (s.required && s.HasDefault()) || (!s.required && s.optional);
       }},
      {"Read-Only", [](const Schema& s) { return !s.required && !s.optional && s.computed; }},
  };
  for (const auto& g : groups) {
    std::string lines;
    for (const auto& [name, s] : schema) {
      if (g.member(s)) lines += attributeLine(name, s, path);
    }
    // A group without members gets no heading.
    if (lines.empty()) continue;
    out << heading << " " << g.title << "\n\n" << lines << "\n";
  }
  // A second pass, so that the nested sections come after all the lists of this level instead of
  // splitting them.
  for (const auto& [name, s] : schema) {
    // Nested blocks, and the objects of a read-only list or set.
    if (!s.elem.resource || s.type == ValueType::kMap) continue;
    // The path grows with each level: a block rule at the top gives "rule", and a block target
    // inside it is rendered with the path "rule--" and gives "rule--target". Equal names in
    // different blocks thus keep different anchors.
    const std::string nested = path + name;
    out << "<a id=\"" << anchorOf(nested) << "\"></a>\n";
    out << "### Nested Schema for `" << nested << "`\n\n";
    renderSchema(out, s.elem.resource->schema, nested + "--", "####");
  }
}

// Only removes: "a\n\n\n" becomes "a\n", while a text without a final newline is returned without
// one.
std::string endingInOneNewline(std::string text) {
  while (text.size() > 1 && text[text.size() - 1] == '\n' && text[text.size() - 2] == '\n') {
    text.pop_back();
  }
  return text;
}

// The description goes into a YAML literal block, where quotes and colons need no escaping. The
// format indents one line, so it takes a description of a single line.
std::string frontMatter(const std::string& title, const std::string& description) {
  return fmt::format("---\npage_title: \"{}\"\nsubcategory: \"\"\ndescription: |-\n  {}\n---\n\n",
                     title, description);
}

std::string codeBlock(const std::string& language, const std::string& text) {
  std::string body = text;
  // The closing fence must start its own line; empty text adds no blank line.
  if (!body.empty() && body.back() != '\n') body += '\n';
  return fmt::format("```{}\n{}```\n", language, body);
}

struct ImportCommand {
  std::string address, id;
};

// Reads the commands of an import.sh by splitting each line at white space. "terraform import
// kestovar_record.a x/y" gives the address kestovar_record.a and the id x/y; blank lines, comments
// and other commands are skipped.
std::vector<ImportCommand> importCommands(const std::string& text) {
  std::vector<ImportCommand> out;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string tf, import;
    ImportCommand c;
    // The four reads come first, so a line with fewer than four words fails before its words are
    // compared.
    if (words >> tf >> import >> c.address >> c.id && tf == "terraform" && import == "import") {
      out.push_back(c);
    }
  }
  return out;
}

// Shows the same commands twice: as import blocks built from the parsed lines, and as the script's
// own text. When no line can be parsed, the block part is left out and the shell part remains.
std::string importSection(const schema::Resource& r, const Example& example) {
  std::ostringstream out;
  out << "## Import\n\n";
  out << "An existing object is imported by the text `" << r.import_form
      << "`, with each part written as in the configuration. The provider then reads the "
         "object; an object that the service does not have is not imported.\n\n";
  std::string blocks;
  for (const auto& c : importCommands(example.import_commands)) {
    if (!blocks.empty()) blocks += "\n";
    // Doubled braces are how fmt writes a single literal brace.
    blocks += fmt::format("import {{\n  to = {}\n  id = \"{}\"\n}}\n", c.address, c.id);
  }
  if (!blocks.empty()) {
    out << "With an `import` block (Terraform 1.5 and later; `terraform plan "
           "-generate-config-out=FILE` writes the resource's configuration):\n\n"
        << codeBlock("terraform", blocks) << "\n";
  }
  out << "With the `terraform import` command:\n\n" << codeBlock("shell", example.import_commands);
  return out.str();
}

// Relies on RenderSite having checked that the configuration is not empty and, for a type with an
// importer, that there are import commands.
std::string resourcePage(const std::string& provider_name, const std::string& type_name,
                         const schema::Resource& r, const Example& example) {
  std::ostringstream out;
  out << frontMatter(type_name + " Resource - " + provider_name, r.description);
  out << "# " << type_name << " (Resource)\n\n" << r.description << "\n\n";
  out << "## Example Usage\n\n" << codeBlock("terraform", example.config) << "\n";
  out << "## Schema\n\n";
  renderSchema(out, r.schema, "", "###");
  // Trimming the notes and adding one newline leaves a single blank line before the import
  // section; if the notes come last, the final trim removes it.
  if (!example.notes.empty()) out << endingInOneNewline(example.notes) << "\n";
  if (r.importer) out << importSection(r, example);
  return endingInOneNewline(out.str());
}

std::string dataSourcePage(const std::string& provider_name, const std::string& type_name,
                           const schema::Resource& r, const Example& example) {
  std::ostringstream out;
  out << frontMatter(type_name + " Data Source - " + provider_name, r.description);
  out << "# " << type_name << " (Data Source)\n\n" << r.description << "\n\n";
  out << "## Example Usage\n\n" << codeBlock("terraform", example.config) << "\n";
  out << "## Schema\n\n";
  renderSchema(out, r.schema, "", "###");
  if (!example.notes.empty()) out << endingInOneNewline(example.notes) << "\n";
  return endingInOneNewline(out.str());
}

// The definitions are dereferenced without a null test, so both lists must hold only names taken
// from this provider's schema. Links use ShortName just as RenderSite does for its page keys,
// which keeps them pointing at existing pages.
std::string indexPage(schema::Provider& provider, const Site& site,
                      const std::vector<std::string>& types,
                      const std::vector<std::string>& data_sources) {
  const std::string description = provider.GetSchema().provider.block.description;
  std::ostringstream out;
  out << frontMatter("Kestovar Provider", description);
  out << "# Kestovar Provider\n\n" << description << "\n\n";
  out << "## Resource Types\n\n";
  for (const auto& t : types) {
    out << fmt::format("- [`{}`](resources/{}.md): {}\n", t, ShortName(site.provider_name, t),
                       provider.ResourceDefinition(t)->description);
  }
  if (!data_sources.empty()) out << "\n## Data Sources\n\n";
  for (const auto& t : data_sources) {
    out << fmt::format("- [`{}`](data-sources/{}.md): {}\n", t, ShortName(site.provider_name, t),
                       provider.DataSourceDefinition(t)->description);
  }
  if (!provider.Functions().empty()) {
    out << "\n## Functions\n\n";
    for (const auto& [name, f] : provider.Functions()) {
      // Adds a full stop after a function's summary, whereas the descriptions above are printed as
      // they stand.
      out << fmt::format("- [`{}`](functions/{}.md): {}.\n", name, name, f.signature.summary);
    }
  }
  out << "\n## Example Usage\n\n" << codeBlock("terraform", site.index_example.config) << "\n";
  out << "## Schema\n\n";
  renderSchema(out, provider.ConfigSchema(), "", "###");
  out << site.index_example.notes;
  return endingInOneNewline(out.str());
}

}  // namespace

std::string ShortName(const std::string& provider_name, const std::string& type_name) {
  const std::string prefix = provider_name + "_";
  // rfind from position 0 can match only at the start, so this is a prefix test. A name without
  // the prefix is returned unchanged.
  return type_name.rfind(prefix, 0) == 0 ? type_name.substr(prefix.size()) : type_name;
}

base::Result<std::map<std::string, std::string>> RenderSite(schema::Provider& provider,
                                                            const Site& site) {
  std::vector<std::string> types;
  const auto schema = provider.GetSchema();
  for (const auto& [name, s] : schema.resource_schemas) types.push_back(name);
  std::map<std::string, std::string> pages;
  for (const auto& t : types) {
    const std::string short_name = ShortName(site.provider_name, t);
    auto example = site.examples.find(short_name);
    // An empty configuration counts as missing, because main's readFile gives empty text for a
    // file it cannot open.
    if (example == site.examples.end() || example->second.config.empty()) {
      return base::Error(fmt::format("{} has no example: examples/{}/main.tf", t, short_name));
    }
    const schema::Resource* r = provider.ResourceDefinition(t);
    // Import commands are demanded only from types that have an importer, the same condition under
    // which resourcePage writes the section.
    if (r->importer && example->second.import_commands.empty()) {
      return base::Error(
          fmt::format("{} has no import example: examples/{}/import.sh", t, short_name));
    }
    pages["resources/" + short_name + ".md"] =
        resourcePage(site.provider_name, t, *r, example->second);
  }
  std::vector<std::string> data_sources;
  for (const auto& [name, s] : schema.data_source_schemas) data_sources.push_back(name);
  for (const auto& t : data_sources) {
    const std::string short_name = ShortName(site.provider_name, t);
    auto example = site.data_source_examples.find(short_name);
    if (example == site.data_source_examples.end() || example->second.config.empty()) {
      return base::Error(
          fmt::format("{} has no example: examples/data-sources/{}/main.tf", t, short_name));
    }
    pages["data-sources/" + short_name + ".md"] =
        dataSourcePage(site.provider_name, t, *provider.DataSourceDefinition(t), example->second);
  }
  // Function names are looked up as they are, with no provider prefix to take off.
  for (const auto& [name, f] : provider.Functions()) {
    auto example = site.function_examples.find(name);
    if (example == site.function_examples.end() || example->second.empty()) {
      return base::Error(
          fmt::format("function {} has no example: examples/functions/{}/function.tf", name, name));
    }
    pages["functions/" + name + ".md"] =
        FunctionPage(site.provider_name, name, f.signature, example->second);
  }
  // Reached only when every type, data source and function has its example, so a caller gets
  // either the whole site or an error, and the index never links to a page that was not rendered.
  pages["index.md"] = indexPage(provider, site, types, data_sources);
  return pages;
}

}  // namespace docgen
