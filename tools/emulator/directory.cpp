/*
 * Keeps accounts and their groups in memory, in two maps linked by the account name. The
 * constructor turns each user into a seed object, and Reset rebuilds accounts_ from those seeds
 * and drops the groups. The number of groups is worked out in Account whenever an account is read,
 * and Accounts goes through it too.
 */
#include "directory.h"

namespace emulator {

Directory::Directory(const std::vector<std::pair<std::string, std::string>>& users) {
  for (const auto& [user, password] : users) {
    seeds_.push_back(Json{{"accountName", user},
                          {"accountHolderUserName", user},
                          {"ownerUserName", user},
                          {"numberOfUsers", 1},
                          {"numberOfGroups", 0},
                          {"accountType", "ORGANIZATION"}});
  }
  Reset();
}

void Directory::Reset() {
  accounts_.clear();
  groups_.clear();
  for (const Json& seed : seeds_) PutAccount(seed);
}

void Directory::PutAccount(Json account) {
  // The name is copied out first because the object is moved into the map next. get throws when
  // accountName is missing or not a string, so callers must pass one.
  const std::string name = account["accountName"].get<std::string>();
  accounts_.insert_or_assign(name, std::move(account));
}

Json Directory::Account(const std::string& name) const {
  const auto it = accounts_.find(name);
  if (it == accounts_.end()) return nullptr;
  Json account = it->second;
  // The count goes into a copy, so a numberOfGroups given to PutAccount stays stored but is
  // overridden in the answer.
  std::int64_t groups = 0;
  for (const auto& [key, group] : groups_) groups += std::get<0>(key) == name ? 1 : 0;
  account["numberOfGroups"] = groups;
  return account;
}

std::vector<Json> Directory::Accounts() const {
  std::vector<Json> out;
  for (const auto& [name, account] : accounts_) out.push_back(Account(name));
  return out;
}

bool Directory::RemoveAccount(const std::string& name) {
  if (accounts_.erase(name) == 0) return false;
  std::erase_if(groups_, [&](const auto& entry) { return std::get<0>(entry.first) == name; });
  return true;
}

std::vector<const Json*> Directory::Groups(const std::string& account,
                                           const std::string& kind) const {
  std::vector<const Json*> out;
  // The pointers lead into groups_ and hold until the entry is removed or Reset runs; PutGroup on
  // the same key changes the value behind them.
  for (const auto& [key, group] : groups_) {
    if (std::get<0>(key) == account && std::get<1>(key) == kind) out.push_back(&group);
  }
  return out;
}

const Json* Directory::Group(const std::string& account, const std::string& kind,
                             const std::string& name) const {
  const auto it = groups_.find(GroupKey{account, kind, name});
  return it == groups_.end() ? nullptr : &it->second;
}

void Directory::PutGroup(const std::string& account, const std::string& kind,
                         const std::string& name, Json group) {
  groups_.insert_or_assign(GroupKey{account, kind, name}, std::move(group));
}

bool Directory::RemoveGroup(const std::string& account, const std::string& kind,
                            const std::string& name) {
  return groups_.erase(GroupKey{account, kind, name}) > 0;
}

Json Directory::AllGroups() const {
  // Starting from an array makes the answer [] rather than null when there are no groups.
  Json out = Json::array();
  for (const auto& [key, group] : groups_) {
    out.push_back(
        Json{{"account", std::get<0>(key)}, {"kind", std::get<1>(key)}, {"group", group}});
  }
  return out;
}

}  // namespace emulator
