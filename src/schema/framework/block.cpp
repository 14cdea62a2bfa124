/*
 * Turns a schema map into the host's block description: nested blocks recurse into ToBlock and
 * become block types, while the other entries become plain attributes.
 */
#include "schema/framework/block.h"

#include <algorithm>

#include "schema/framework/resource.h"

namespace schema {

Block ToBlock(const SchemaMap& schema, BlockFor kind, const std::string& description) {
  Block block;
  block.description = description;
  for (const auto& [name, s] : schema) {
    if (s.IsBlock()) {
      NestedBlock nb;
      nb.type_name = name;
      // A block without a description of its own shows the one of its element resource.
      const std::string& about =
          s.description.empty() ? s.elem.resource->description : s.description;
      nb.block = std::make_shared<const Block>(ToBlock(s.elem.resource->schema, kind, about));
      nb.nesting =
          s.type == ValueType::kList ? NestedBlock::Nesting::kList : NestedBlock::Nesting::kSet;
      // A required block with min_items 0 is sent as 1 and one with 2 stays 2; an optional block
      // keeps its number as it is.
      nb.min_items = s.required ? std::max(1, s.min_items) : s.min_items;
      nb.max_items = s.max_items;
      block.block_types.push_back(std::move(nb));
      continue;
    }
    BlockAttribute a;
    a.name = name;
    a.type = s.HostType();
    a.description = s.description;
    a.sensitive = s.sensitive;
    // Tested before `required`, so an attribute with a default is not sent as required.
    if (s.HasDefault()) {
      a.optional = true;
      a.computed = kind == BlockFor::kResource || s.computed;
    } else {
      a.required = s.required;
      a.optional = s.optional;
      a.computed = s.computed;
    }
    block.attributes.push_back(std::move(a));
  }
  return block;
}

}  // namespace schema
