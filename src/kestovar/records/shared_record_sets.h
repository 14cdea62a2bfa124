// The plan-time check that one configuration does not manage a record set both whole
// (kestovar_record) and value by value (kestovar_record_value): the two would undo each other's
// changes on every apply.
// The protocol shows a provider one resource at a time, so the check notes the key of each
// resource the host asks it to validate (once per resource, and again per instance with the
// values known at plan time) in one registry of the provider process; the second type to name a
// key fails its plan with an error naming both. What it cannot see: keys still unknown when
// planning, resources of other provider configurations (aliases, which run in processes of their
// own), of other workspaces, and resources left out by -target.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "schema/framework/provider.h"
#include "schema/host/diagnostics.h"
#include "schema/host/value.h"

namespace kestovar {

class SharedRecordSets {
 public:
  // Notes that a resource of `type_name` with configuration `config` manages its record set;
  // an error diagnostic when the other type noted the same key (in any DNS form) before. Keys
  // with an unknown part are not noted.
  std::optional<schema::Diagnostic> Note(const std::string& type_name, const schema::Value& config);

 private:
  struct Managers {
    bool whole = false;
    bool by_value = false;
  };
  std::mutex mu_;
  std::map<std::string, Managers> keys_;
};

// Adds the check, with one registry for this provider, to the configuration checks of
// kestovar_record and kestovar_record_value in `resources`.
void CheckSharedRecordSets(schema::ResourceMap& resources);

}  // namespace kestovar
