// Accounts of the service and the accounts service.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "ksvrsdk/common.h"
#include "ksvrsdk/found.h"
#include "ksvrsdk/http.h"
#include "ksvrsdk/listing.h"

namespace ksvrsdk {

class Client;

// Names an account; its path is relative to the versioned API root, the name inserted unchanged.
struct AccountKey {
  std::string name;

  // "accounts" for an empty name, else "accounts/<name>".
  std::string URI() const;
  bool operator==(const AccountKey&) const = default;
};

struct Account {
  std::string AccountName;
  std::string AccountHolderUserName;
  std::string OwnerUserName;
  int64_t NumberOfUsers = 0;
  int64_t NumberOfGroups = 0;
  std::string AccountType;

  nlohmann::ordered_json ToJSON() const;
  static base::Result<Account> FromJSON(const nlohmann::json& j);
  bool operator==(const Account&) const = default;
};

struct AccountListDTO {
  std::vector<Account> Accounts;
  ResultInfo Resultinfo;

  nlohmann::ordered_json ToJSON() const;
  static base::Result<AccountListDTO> FromJSON(const nlohmann::json& j);
};

class AccountsService {
 public:
  explicit AccountsService(Client& client) : client_(client) {}

  // The accounts of one GET "accounts", in the answer's order: one request, no paging, no retry.
  Page<Account> Select() const;
  Found<Account> Find(const AccountKey& key) const;
  Outcome Delete(const AccountKey& key) const;

 private:
  Client& client_;
};

}  // namespace ksvrsdk
