/*
 * Lists, finds and deletes accounts through the client's HTTP calls. Find and Delete return a
 * failed name check without sending a request; Select uses an empty key, whose path is the whole
 * collection, and so passes no check.
 */
#include "ksvrsdk/account/account.h"
#include "ksvrsdk/key_part.h"
#include "ksvrsdk/ksvrsdk.h"
#include "ksvrsdk/page_walk.h"

namespace ksvrsdk {

Page<Account> AccountsService::Select() const {
  return FetchPage(client_, base::Ok(), AccountKey{}.URI(), "accounts", &AccountListDTO::Accounts);
}

Found<Account> AccountsService::Find(const AccountKey& key) const {
  Found<Account> found;
  if (auto s = CheckKeyParts({{"account name", &key.name}}); !s.ok()) {
    found.outcome.status = s;
    return found;
  }
  found.outcome = client_.Get(key.URI(), ResultTarget::Into(&found.item));
  return found;
}

Outcome AccountsService::Delete(const AccountKey& key) const {
  if (auto s = CheckKeyParts({{"account name", &key.name}}); !s.ok()) return {nullptr, s};
  return client_.Delete(key.URI(), {});
}

}  // namespace ksvrsdk
