// The configuration of the account-level directional groups (kestovar_geo_group,
// kestovar_ip_group) of every account the user reaches, with an import block for each.
#pragma once

#include <string>
#include <vector>

#include "base/result.h"
#include "ksvrsdk/directional_pool/directional_pool.h"
#include "ksvrsdk/ksvrsdk.h"

namespace kestovar::exporter {

struct AccountGroups {
  std::string account;
  std::vector<ksvrsdk::AccountLevelGeoDirectionalGroupDTO> geo;
  std::vector<ksvrsdk::AccountLevelIPDirectionalGroupDTO> ip;
};

// The accounts and their groups as the service holds them now; any failed request is an error.
base::Result<std::vector<AccountGroups>> ReadGroups(const ksvrsdk::Client& client);

struct GroupConfig {
  std::string main;     // main.tf
  std::string imports;  // imports.tf
  size_t resources = 0;
};

GroupConfig RenderGroups(const std::vector<AccountGroups>& accounts);

}  // namespace kestovar::exporter
