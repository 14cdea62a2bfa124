// The provider definition the host sees: configuration attributes, resource types, configure.
#pragma once

#include <memory>

#include "base/result.h"
#include "schema/framework/provider.h"
#include "schema/framework/resource_data.h"

namespace kestovar {

// Pure: builds the definition; the environment is read later, when values are resolved.
std::shared_ptr<schema::Provider> Provider();

// The provider block's attributes: username, password, baseurl and request_timeout.
schema::SchemaMap providerSchema();

// Builds the one client of the process from the resolved provider block.
base::Result<schema::Meta> providerConfigure(schema::ResourceData& d);

// The host's Stop: ends the client's requests and pauses in flight and refuses later requests.
void providerStop(const schema::Meta& meta);

}  // namespace kestovar
