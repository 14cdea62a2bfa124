/*
 * Builds account request paths and converts accounts and account lists to and from JSON. Each
 * FromJSON fills a local record through the json_codec readers and returns either that record or
 * the first error in the order of its list, so a half-filled record never reaches the caller.
 */
#include "ksvrsdk/account/account.h"

#include <fmt/format.h>

#include "ksvrsdk/json_codec.h"

namespace ksvrsdk {

std::string AccountKey::URI() const {
  if (name.empty()) return "accounts";
  return fmt::format("accounts/{}", name);
}

nlohmann::ordered_json Account::ToJSON() const {
  return {{"accountName", AccountName},       {"accountHolderUserName", AccountHolderUserName},
          {"ownerUserName", OwnerUserName},   {"numberOfUsers", NumberOfUsers},
          {"numberOfGroups", NumberOfGroups}, {"accountType", AccountType}};
}

base::Result<Account> Account::FromJSON(const nlohmann::json& j) {
  Account a;
  // The braced list is built in full before the loop starts, so the readers run even when
  // ExpectObject has failed and must cope with a value that is no object. List order decides which
  // error is reported.
  for (const base::Status& s :
       {ExpectObject(j, "Account"), ReadString(j, "Account", "accountName", &a.AccountName),
        ReadString(j, "Account", "accountHolderUserName", &a.AccountHolderUserName),
        ReadString(j, "Account", "ownerUserName", &a.OwnerUserName),
        ReadInt64(j, "Account", "numberOfUsers", &a.NumberOfUsers),
        ReadInt64(j, "Account", "numberOfGroups", &a.NumberOfGroups),
        ReadString(j, "Account", "accountType", &a.AccountType)}) {
    if (!s.ok()) return s.error();
  }
  return a;
}

nlohmann::ordered_json AccountListDTO::ToJSON() const {
  return {{"accounts", JSONList(Accounts)}, {"resultInfo", Resultinfo.ToJSON()}};
}

base::Result<AccountListDTO> AccountListDTO::FromJSON(const nlohmann::json& j) {
  AccountListDTO list;
  for (const base::Status& s :
       {ExpectObject(j, "AccountListDTO"),
        ReadRecords(j, "AccountListDTO", "accounts", "[]Account", &list.Accounts),
        ReadRecord(j, "resultInfo", &list.Resultinfo)}) {
    if (!s.ok()) return s.error();
  }
  return list;
}

}  // namespace ksvrsdk
