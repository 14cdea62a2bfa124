// How attribute schemas are presented to the host.
#pragma once

#include "schema/framework/schema.h"
#include "schema/host/protocol.h"

namespace schema {

enum class BlockFor { kProvider, kResource };

// The host's view of a schema map:
// - an attribute with a default (fixed or from the environment) is optional, and for
//   resources also computed so that the plan may fill it; a required attribute with an
//   environment default is therefore optional (the framework reports it missing itself);
// - lists and sets of nested blocks are LIST and SET blocks, at least one item when required;
// - everything else is an attribute of the host type (integers are numbers).
Block ToBlock(const SchemaMap& schema, BlockFor kind, const std::string& description = {});

}  // namespace schema
