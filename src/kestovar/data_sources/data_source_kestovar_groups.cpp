/*
 * Defines three data sources that list accounts, geo groups and IP groups, and writes the
 * service's answers into computed attributes. Accounts have their own read; the two group sources
 * share one schema builder and one read template, and differ in the call that lists and the
 * function that turns a group into a map. A read gets the client, lists, fills the list attribute
 * and sets the identifier last, so a failure on the way returns before an identifier is set.
 */
#include "kestovar/data_sources/data_source_kestovar_groups.h"

#include "base/log.h"
#include "kestovar/data_sources/data_source_bridge.h"
#include "kestovar/records/common.h"

namespace kestovar {
namespace {

using schema::Datum;
using schema::ValueType;

schema::Schema computed(ValueType type, std::string description) {
  return {.type = type, .computed = true, .description = std::move(description)};
}

// The element resource describes the fields of one entry. The maps that the reads build have to
// use the same keys as that element's schema.
schema::Schema computedList(schema::Resource element, std::string description) {
  return {.type = ValueType::kList,
          .computed = true,
          .description = std::move(description),
          .elem = schema::ElemOf(std::move(element))};
}

// The keys here and those of the map in readAccounts belong together: a field added or renamed in
// one has to change in the other.
schema::Resource accountObject() {
  schema::Resource r;
  r.schema = {
      {"account_name", computed(ValueType::kString, "The account's name.")},
      {"account_holder_user_name",
       computed(ValueType::kString, "The user name of the account's holder.")},
      {"owner_user_name", computed(ValueType::kString, "The user name of the account's owner.")},
      {"number_of_users", computed(ValueType::kInt, "How many users the account has.")},
      {"number_of_groups",
       computed(ValueType::kInt, "How many account-level directional groups it has.")},
      {"account_type", computed(ValueType::kString, "The account's type, `ORGANIZATION` …")},
  };
  return r;
}

base::Status readAccounts(schema::ResourceData& d, const schema::Meta& meta) {
  auto client = clientOf(meta);
  if (!client.ok()) return client.error();
  base::Log("[INFO] kestovar_accounts data source read");
  auto page = client.value()->Accounts.Select();
  // Tested before the items are used, so a failed listing is an error and does not pass for an
  // empty list of accounts.
  if (!page.outcome.ok()) {
    return listingFailed("kestovar_accounts", "the accounts", page.outcome.error());
  }
  Datum::List accounts;
  for (const auto& a : page.items) {
    accounts.emplace_back(Datum::Map{{"account_name", a.AccountName},
                                     {"account_holder_user_name", a.AccountHolderUserName},
                                     {"owner_user_name", a.OwnerUserName},
                                     {"number_of_users", a.NumberOfUsers},
                                     {"number_of_groups", a.NumberOfGroups},
                                     {"account_type", a.AccountType}});
  }
  // An empty answer still sets the attribute, to an empty list.
  if (auto st = d.Set("accounts", accounts); !st.ok()) {
    return st.error().WithPrefix("kestovar_accounts: ");
  }
  // The source takes no input to derive an identifier from, so a fixed text serves. It must not be
  // empty, as an empty identifier stands for an object that does not exist.
  d.SetId("accounts");
  return base::Ok();
}

// account and query, and the list attribute `groups` of `element`.
schema::SchemaMap groupsSchema(const std::string& kind, schema::Resource element) {
  // The kind only goes into the description of account. The query is optional and unchecked, while
  // account goes through the path part check of keyInput.
  return {
      {"account", keyInput("The account whose " + kind + " groups are listed.")},
      {"query",
       {.type = ValueType::kString,
        .optional = true,
        .description = "Only the groups whose name holds this text; all groups when left out."}},
      {"groups", computedList(std::move(element), "The groups in name order.")},
  };
}

// Lists the groups of `kind` with `list(account, query)` and writes them with `object`.
template <class List, class Object>
base::Status readGroups(schema::ResourceData& d, const schema::Meta& meta,
                        const std::string& type_name, List list, Object object) {
  // The two callables carry what differs between the kinds: list takes the client, the account key
  // and the query and returns a listing with status and items; object turns one item into a map
  // whose keys match the element schema given to groupsSchema.
  auto client = clientOf(meta);
  if (!client.ok()) return client.error();
  const std::string account = d.GetString("account");
  // Repeats the check of the schema's validator, which can judge only values known at plan time;
  // an account name that comes from another resource may be known only now.
  if (auto st = checkKeyPart("account", account); !st.ok())
    return st.error().WithPrefix(type_name + ": ");
  base::Logf("[INFO] {} data source read: account {}", type_name, account);
  // A query that was left out reads as an empty string and is passed on like any other, so the
  // list call takes both cases.
  auto listing = list(**client, ksvrsdk::AccountKey{account}, d.GetString("query"));
  if (!listing.status.ok()) {
    // An unknown account becomes the "not found" error that names it, while an account without
    // groups passes this test and gives an empty list.
    return listingFailed(type_name, "account " + account, listing.status.error());
  }
  Datum::List groups;
  // Keeps the order of the listing; nothing is sorted here.
  for (const auto& group : listing.items) groups.emplace_back(object(group));
  if (auto st = d.Set("groups", groups); !st.ok()) return st.error().WithPrefix(type_name + ": ");
  // The identifier is the account alone, so reads of one account with different queries share it.
  d.SetId(account);
  return base::Ok();
}

}  // namespace

schema::Resource dataSourceKestovarAccounts() {
  schema::Resource r;
  r.description = "Lists the accounts the signed-in user can reach.";
  r.schema = {
      {"accounts", computedList(accountObject(), "The accounts as the service lists them.")}};
  // The read needs no captured state, so a plain function is enough; the group sources use lambdas
  // to pass their own callables to readGroups.
  r.read = readAccounts;
  return r;
}

schema::Resource dataSourceKestovarGeoGroups() {
  schema::Resource element;
  // These three keys have to match the map built in the read below, where stringList turns the
  // codes into the list of strings declared here.
  element.schema = {
      {"name", computed(ValueType::kString, "The group's name.")},
      {"description", computed(ValueType::kString, "The group's description.")},
      {"codes",
       {.type = ValueType::kList,
        .computed = true,
        .description = "The region codes of the group.",
        .elem = schema::ElemOf(ValueType::kString)}},
  };
  // Declared after the element, which is moved into the schema below and must not be used after
  // that.
  schema::Resource r;
  r.description =
      "Lists the account-level geo directional groups of an account, all pages. An account the "
      "service does not have is an error; one without groups gives an empty list.";
  r.schema = groupsSchema("geo", std::move(element));
  r.read = [](schema::ResourceData& d, const schema::Meta& meta) {
    return readGroups(
        d, meta, "kestovar_geo_groups",
        [](const ksvrsdk::Client& c, const ksvrsdk::AccountKey& account, const std::string& q) {
          return c.DirectionalPools.Geos().Select({account, ""}, q);
        },
        [](const ksvrsdk::AccountLevelGeoDirectionalGroupDTO& g) {
          return Datum::Map{
              {"name", g.Name}, {"description", g.Description}, {"codes", stringList(g.Codes)}};
        });
  };
  return r;
}

schema::Resource dataSourceKestovarIPGroups() {
  schema::Resource address;
  // One entry type covers three forms: a range by start and end, a network by cidr, or a single
  // address.
  address.schema = {
      {"start", computed(ValueType::kString, "The first address of a range.")},
      {"end", computed(ValueType::kString, "The last address of a range.")},
      {"cidr", computed(ValueType::kString, "A network in CIDR notation.")},
      {"address", computed(ValueType::kString, "A single address.")},
  };
  schema::Resource element;
  element.schema = {
      {"name", computed(ValueType::kString, "The group's name.")},
      {"description", computed(ValueType::kString, "The group's description.")},
      {"ips",
       computedList(std::move(address),
                    "The group's ranges, networks and addresses; each entry sets one form.")},
  };
  schema::Resource r;
  r.description =
      "Lists the account-level IP directional groups of an account, all pages. An account the "
      "service does not have is an error; one without groups gives an empty list.";
  r.schema = groupsSchema("IP", std::move(element));
  r.read = [](schema::ResourceData& d, const schema::Meta& meta) {
    return readGroups(
        d, meta, "kestovar_ip_groups",
        [](const ksvrsdk::Client& c, const ksvrsdk::AccountKey& account, const std::string& q) {
          return c.DirectionalPools.IPs().Select({account, ""}, q);
        },
        [](const ksvrsdk::AccountLevelIPDirectionalGroupDTO& g) {
          Datum::List ips;
          // Copies all four fields of an entry without testing which form it has, so fields of the
          // other forms are passed on as the service's record holds them. A group without entries
          // gives an empty list.
          for (const auto& ip : g.IPs) {
            ips.emplace_back(Datum::Map{
                {"start", ip.Start}, {"end", ip.End}, {"cidr", ip.CIDR}, {"address", ip.Address}});
          }
          return Datum::Map{{"name", g.Name}, {"description", g.Description}, {"ips", ips}};
        });
  };
  return r;
}

}  // namespace kestovar
