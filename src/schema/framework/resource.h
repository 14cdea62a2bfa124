// A resource type: its attribute schema and its create, read, update and delete operations.
// The same record, with only a schema, describes a nested block.
#pragma once

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "base/result.h"
#include "schema/framework/schema.h"
#include "schema/host/diagnostics.h"
#include "schema/host/value.h"

namespace schema {

class ResourceData;

// The configured value of the provider (its client), as the configure function returned it.
using Meta = std::any;

using CrudFunc = std::function<base::Status(ResourceData& data, const Meta& meta)>;
// Fills the resource data of an import; the identifier holds the user's import text.
using ImportFunc = std::function<base::Status(ResourceData& data, const Meta& meta)>;
// Checks a whole configuration (values may be unknown) beyond what single attributes declare:
// errors and warnings, each with the attribute path it concerns.
using CheckConfigFunc = std::function<Diagnostics(const Value& config)>;

struct Resource {
  SchemaMap schema;
  CrudFunc create;
  CrudFunc read;
  CrudFunc update;  // none: every change replaces the resource
  CrudFunc destroy;
  ImportFunc importer;      // none: the type cannot be imported
  std::string import_form;  // the import text users give ("ZONE/NAME/TYPE"); none: undocumented
  std::string description;
  CheckConfigFunc check_config;  // none: the attribute checks are all
};

// An importer that keeps the import text as the identifier and lets read fill the rest.
base::Status ImportStatePassthrough(ResourceData& data, const Meta& meta);

// What the std::shared_ptr<T> held by the configured value points to; nullptr when it holds
// something else.
template <class T>
T* MetaAs(const Meta& meta) {
  auto* p = std::any_cast<std::shared_ptr<T>>(&meta);
  return p ? p->get() : nullptr;
}

}  // namespace schema
