// The user documentation of a provider in the registry's layout, rendered from its schema:
// docs/index.md, one docs/resources/<name>.md per resource type, one
// docs/data-sources/<name>.md per data source and one docs/functions/<name>.md per function.
#pragma once

#include <map>
#include <string>

#include "base/result.h"
#include "schema/framework/provider.h"

namespace docgen {

// What the examples folder gives a page: the configuration, and the import commands
// ("terraform import ADDRESS ID" lines) for the resource pages.
struct Example {
  std::string config;
  std::string import_commands;
  std::string notes;  // hand-written sections put after the schema; none: no such sections
};

struct Site {
  std::string provider_name;                // "kestovar": the prefix of the type names
  Example index_example;                    // examples/basic, with the index page's notes
  std::map<std::string, Example> examples;  // by short type name ("record")
  std::map<std::string, Example> data_source_examples;   // by short data source name ("records")
  std::map<std::string, std::string> function_examples;  // by function name
};

// The short name of a resource type: "kestovar_record" -> "record".
std::string ShortName(const std::string& provider_name, const std::string& type_name);

// Every page by its path below docs/ ("index.md", "resources/record.md",
// "data-sources/records.md", "functions/fqdn.md"); an error naming the type, data source or
// function whose example is missing.
base::Result<std::map<std::string, std::string>> RenderSite(schema::Provider& provider,
                                                            const Site& site);

}  // namespace docgen
