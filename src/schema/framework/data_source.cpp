/*
 * Derives data source schemas by copying a resource type's schema: readOnly and ReadOnlySchema
 * call each other to make all levels computed only.
 */
#include "schema/framework/data_source.h"

#include "schema/framework/resource.h"

namespace schema {
namespace {

Schema readOnly(const Schema& s) {
  // Starts from an empty Schema, so a property not copied here, such as a validator, is dropped.
  Schema out;
  out.type = s.type;
  out.computed = true;
  out.sensitive = s.sensitive;
  out.description = s.description;
  out.elem = s.elem;
  out.set = s.set;
  if (s.elem.resource) {
    // The nested resource is copied before its schema is replaced, which leaves the original
    // resource type unchanged.
    Resource nested = *s.elem.resource;
    nested.schema = ReadOnlySchema(nested.schema);
    out.elem = ElemOf(std::move(nested));
  }
  return out;
}

}  // namespace

SchemaMap ReadOnlySchema(const SchemaMap& schema) {
  SchemaMap out;
  for (const auto& [name, s] : schema) out.emplace(name, readOnly(s));
  return out;
}

SchemaMap DataSourceSchema(const SchemaMap& schema,
                           const std::map<std::string, std::string>& inputs) {
  SchemaMap out;
  for (const auto& [name, s] : schema) {
    const auto input_description = inputs.find(name);
    if (input_description == inputs.end()) {
      out.emplace(name, readOnly(s));
      continue;
    }
    // Starts from a full copy instead, so validators and limits stay unless reset below.
    Schema input = s;
    input.required = true;
    input.optional = false;
    input.computed = false;
    input.force_new = false;
    // With a default left in place, ToBlock would present this required input as optional.
    input.default_value = Datum();
    input.env_default.clear();
    input.description = input_description->second;
    out.emplace(name, std::move(input));
  }
  return out;
}

}  // namespace schema
