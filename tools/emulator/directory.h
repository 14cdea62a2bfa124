// Accounts and their account-level directional groups.
#pragma once

#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "http_util.h"

namespace emulator {

class Directory {
 public:
  // One account per user, named after the user, held again after every Reset.
  explicit Directory(const std::vector<std::pair<std::string, std::string>>& users);

  void Reset();
  // Adds or replaces the account named by the object's "accountName".
  void PutAccount(Json account);
  // The account as the service answers it, with its current number of groups; null when missing.
  Json Account(const std::string& name) const;
  std::vector<Json> Accounts() const;
  // Removes the account and its groups.
  bool RemoveAccount(const std::string& name);

  // Groups of `kind` ("geo" or "ip") of an account, in name order.
  std::vector<const Json*> Groups(const std::string& account, const std::string& kind) const;
  const Json* Group(const std::string& account, const std::string& kind,
                    const std::string& name) const;
  // Adds or replaces.
  void PutGroup(const std::string& account, const std::string& kind, const std::string& name,
                Json group);
  bool RemoveGroup(const std::string& account, const std::string& kind, const std::string& name);
  // Every group as {"account","kind","group"}.
  Json AllGroups() const;

 private:
  using GroupKey = std::tuple<std::string, std::string, std::string>;  // account, kind, name

  std::vector<Json> seeds_;
  std::map<std::string, Json> accounts_;
  std::map<GroupKey, Json> groups_;
};

}  // namespace emulator
