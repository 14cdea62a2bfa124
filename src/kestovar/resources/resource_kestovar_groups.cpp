/*
 * Implements two account-level group resources, geo and IP, on one shared template. Each kind
 * fills a GroupKind with its service calls, its comparison and its conversions; groupResource
 * turns that into read, create, update and delete. Attributes become a group through `make`,
 * travel through `send`, and return through `find` and `populate`, while `same` tells the change
 * engine whether the service holds what was sent. A group is addressed by account and name, so its
 * identifier is known before the create and needs no search afterwards.
 */
#include "kestovar/resources/resource_kestovar_groups.h"

#include <fmt/format.h>

#include <algorithm>

#include "base/log.h"
#include "kestovar/change/keyed_change.h"
#include "kestovar/records/common.h"
#include "ksvrsdk/request_error.h"
#include "schema/framework/import.h"
#include "schema/framework/validators.h"

namespace kestovar {
namespace {

using schema::Datum;
using schema::ValueType;

// The attributes both kinds share: account and name (each replacing the group) and description.
schema::SchemaMap groupAttributes(const std::string& kind) {
  // Account and name form the key that keyOf builds, so changing either would address another
  // group; hence force_new. The description is not part of the key and can be updated in place.
  // `kind` is used only in the help text.
  return {
      {"account",
       {.type = ValueType::kString,
        .required = true,
        .force_new = true,
        .description = "The account that holds the group. Changing it replaces the group.",
        .validate = validateKeyPart()}},
      {"name",
       {.type = ValueType::kString,
        .required = true,
        .force_new = true,
        .description = "The group's name, unique among the account's " + kind +
                       " groups. Changing it replaces the group.",
        .validate = validateKeyPart()}},
      {"description",
       {.type = ValueType::kString,
        .optional = true,
        .description = "A free description of the group."}},
  };
}

// The identifier built here must equal the one the create passes to CreateKeyed: "shop" and
// "europe" give "shop/europe" in both places, so an imported group and a created one look alike in
// the state.
schema::ImportForm groupImportForm() {
  schema::ImportForm form{.parts = {{"ACCOUNT", "account"}, {"NAME", "name"}}};
  form.id = [](const std::vector<std::string>& parts) { return parts[0] + "/" + parts[1]; };
  return form;
}

// What one kind brings: its service, its group record and the conversions of its members.
template <class Group>
struct GroupKind {
  // Appears in the log lines and is passed to the change engine as the object's type.
  std::string type_name;  // "kestovar_geo_group"
  std::string kind;       // "geo", as in the path
  // Looks the group up by key. readGroup and the survey in groupChange both use it, so a refresh
  // and a change judge the same answer from the service.
  std::function<ksvrsdk::Found<Group>(const ksvrsdk::Client&, const ksvrsdk::DirectionalPoolKey&)>
      find;
  // The one request of a create (with the group), an update (with it) or a delete (without).
  std::function<ksvrsdk::Outcome(const ksvrsdk::Client&, const ksvrsdk::DirectionalPoolKey&,
                                 const std::string& operation, const Group& group)>
      send;
  // Whether the group the service holds is the one sent (members in any order).
  std::function<bool(const Group& found, const Group& sent)> same;
  // Builds the group from the attributes. It runs for a delete as well, where the result serves
  // the comparison and not the request.
  std::function<Group(const schema::ResourceData&)> make;
  // Writes description and members only; account and name are left alone because they were the key
  // of the lookup.
  std::function<base::Status(const Group&, schema::ResourceData&)> populate;
};

// The kind comes from the GroupKind and not from an attribute, so checkKey has only account and
// name to check.
ksvrsdk::DirectionalPoolKey keyOf(const schema::ResourceData& d, const std::string& kind) {
  return {ksvrsdk::AccountKey{d.GetString("account")}, kind, d.GetString("name")};
}

// Group cannot be deduced from the argument, so callers write checkKey<Group>(key). The account is
// checked first, and its error is the one reported when both parts are wrong.
template <class Group>
base::Status checkKey(const ksvrsdk::DirectionalPoolKey& key) {
  if (auto st = checkKeyPart("account", key.Account.name); !st.ok()) return st;
  return checkKeyPart("name", key.Name);
}

// Serves both as the resource's read and as the read handed to the change engine. The key is
// checked before the service is asked.
template <class Group>
base::Status readGroup(const GroupKind<Group>& k, schema::ResourceData& d,
                       const schema::Meta& meta) {
  auto client = clientOf(meta);
  if (!client.ok()) return client.error();
  const auto key = keyOf(d, k.kind);
  if (auto st = checkKey<Group>(key); !st.ok()) return st;
  auto found = k.find(**client, key);
  if (!found.outcome.ok()) {
    if (ksvrsdk::IsNotFound(found.outcome.error())) {
      // A missing group is not an error: the cleared identifier tells the host that it is gone.
      // Other failures keep the identifier, so a passing outage does not drop the group from the
      // state.
      d.SetId("");
      return base::Ok();
    }
    return found.outcome.error().WithPrefix("not found: ");
  }
  return k.populate(found.item, d);
  return base::Ok();
}

// One change of a group on the change engine.
template <class Group>
Change groupChange(const GroupKind<Group>& k, schema::ResourceData& d, const schema::Meta& meta,
                   const ksvrsdk::Client& client, const std::string& operation, const Group& sent) {
  // The key is computed once and copied into the lambdas, so the survey, the request and the
  // messages all refer to the same group.
  const auto key = keyOf(d, k.kind);
  schema::CrudFunc read = [k](schema::ResourceData& data, const schema::Meta& m) {
    return readGroup(k, data, m);
  };
  // Owns copies of k, key and sent but borrows the client, which has to outlive the Change. The
  // inner predicate in turn borrows from this lambda, so it is valid only during the call.
  auto survey = [k, key, &client, sent] {
    return KeyedSurveyOf(k.find(client, key), key.URI(),
                         [&k, &sent](const Group& found) { return k.same(found, sent); });
  };
  return Change{
      d,
      meta,
      read,
      k.type_name,
      operation + " failed: ",
      fmt::format("the {} group {}", k.kind, key.URI()),
      survey,
      [k, key, &client, operation, sent] { return k.send(client, key, operation, sent); }};
}

// Expects `r` with description and schema already filled in, and adds the import form and the
// operations. The lambdas copy `k`, because they live on in the returned resource after this
// function's parameter is gone.
template <class Group>
schema::Resource groupResource(schema::Resource r, GroupKind<Group> k) {
  schema::SetImport(r, groupImportForm());
  r.read = [k](schema::ResourceData& d, const schema::Meta& meta) { return readGroup(k, d, meta); };
  auto operation = [k](const std::string& name) {
    return [k, name](schema::ResourceData& d, const schema::Meta& meta) -> base::Status {
      auto client = clientOf(meta);
      if (!client.ok()) return client.error();
      const auto key = keyOf(d, k.kind);
      if (auto st = checkKey<Group>(key); !st.ok()) {
        return st.error().WithPrefix(name + " failed: ");
      }
      base::Logf("[INFO] {} {}: {}", k.type_name, name, key.URI());
      // `name` is also the operation string that `send` branches on, so the words "create",
      // "update" and "delete" must match in the registrations below and in both `send` functions.
      const Change change = groupChange(k, d, meta, **client, name, k.make(d));
      // Only the create passes an identifier, since the object has none yet; update and delete
      // work on the one already in the state.
      if (name == "create") return CreateKeyed(change, key.Account.name + "/" + key.Name);
      if (name == "update") return UpdateObject(change);
      return DeleteObject(change);
    };
  };
  r.create = operation("create");
  r.update = operation("update");
  r.destroy = operation("delete");
  return r;
}

// Takes its argument by value and sorts that copy, so the groups being compared keep their own
// order.
std::vector<std::string> sorted(std::vector<std::string> items) {
  std::sort(items.begin(), items.end());
  return items;
}

}  // namespace

schema::Resource resourceKestovarGeoGroup() {
  using Group = ksvrsdk::AccountLevelGeoDirectionalGroupDTO;
  schema::Resource r;
  r.description =
      "An account-level geo directional group: a named set of region codes that the "
      "directional pools of the account can refer to.";
  r.schema = groupAttributes("geo");
  // A set, because the order of the codes carries no meaning; `same` below ignores it as well, so
  // a service that returns the codes in another order causes no difference.
  r.schema.emplace(
      "codes", schema::Schema{
                   .type = ValueType::kSet,
                   .required = true,
                   .description =
                       "The region codes of the group, such as country codes (`DE`, `FR`). The "
                       "service's own codes, passed on as written and not checked by the provider.",
                   .elem = schema::ElemOf(ValueType::kString),
                   .set = schema::HashStringElement});
  GroupKind<Group> k;
  k.type_name = "kestovar_geo_group";
  k.kind = "geo";
  // The key is rebuilt without the kind, since choosing Geos() already fixes it.
  k.find = [](const ksvrsdk::Client& c, const ksvrsdk::DirectionalPoolKey& key) {
    return c.DirectionalPools.Geos().Find({key.Account, key.Name});
  };
  k.send = [](const ksvrsdk::Client& c, const ksvrsdk::DirectionalPoolKey& key,
              const std::string& operation, const Group& group) {
    // Whatever is neither "create" nor "update" falls through to the delete, which ignores
    // `group`.
    auto service = c.DirectionalPools.Geos();
    const ksvrsdk::GeoDirectionalPoolKey geo{key.Account, key.Name};
    if (operation == "create") return service.Create(geo, group);
    if (operation == "update") return service.Update(geo, group);
    return service.Delete(geo);
  };
  k.same = [](const Group& found, const Group& sent) {
    // {DE, FR} equals {FR, DE}, but repeats count: {DE, DE} differs from {DE}. The name is not
    // compared, because the lookup by key has already settled it.
    return found.Description == sent.Description && sorted(found.Codes) == sorted(sent.Codes);
  };
  k.make = [](const schema::ResourceData& d) {
    return Group{d.GetString("name"), d.GetString("description"),
                 stringsOfSet(d.GetSet("codes")).value_or(std::vector<std::string>{})};
  };
  k.populate = [](const Group& g, schema::ResourceData& d) {
    // Goes back through a set, matching the type declared for `codes`, so the order of the
    // service's answer is not recorded.
    return d.SetAll({{"description", g.Description}, {"codes", makeSetFromStrings(g.Codes)}});
  };
  return groupResource(std::move(r), std::move(k));
}

schema::Resource resourceKestovarIPGroup() {
  using Group = ksvrsdk::AccountLevelIPDirectionalGroupDTO;
  schema::Resource entry;
  entry.description =
      "One range, network or address: set `start` and `end`, `cidr`, or "
      "`address`.";
  // All four are optional because a block fills only those that its form uses; the others are sent
  // as empty text by `make`.
  entry.schema = {
      {"start",
       {.type = ValueType::kString,
        .optional = true,
        .description = "The first address of a range."}},
      {"end",
       {.type = ValueType::kString,
        .optional = true,
        .description = "The last address of a range."}},
      {"cidr",
       {.type = ValueType::kString,
        .optional = true,
        .description = "A network in CIDR notation, `203.0.113.0/24`."}},
      {"address",
       {.type = ValueType::kString, .optional = true, .description = "A single address."}},
  };
  schema::Resource r;
  r.description =
      "An account-level IP directional group: a named list of address ranges, networks and "
      "addresses that the directional pools of the account can refer to.";
  r.schema = groupAttributes("IP");
  // A list and not a set: the order of the blocks is kept in both directions and counts in the
  // comparison below.
  r.schema.emplace("ips", schema::Schema{.type = ValueType::kList,
                                         .required = true,
                                         .description = "The group's ranges, networks and "
                                                        "addresses, one block each, in order.",
                                         .elem = schema::ElemOf(std::move(entry))});
  GroupKind<Group> k;
  k.type_name = "kestovar_ip_group";
  k.kind = "ip";
  k.find = [](const ksvrsdk::Client& c, const ksvrsdk::DirectionalPoolKey& key) {
    return c.DirectionalPools.IPs().Find({key.Account, key.Name});
  };
  k.send = [](const ksvrsdk::Client& c, const ksvrsdk::DirectionalPoolKey& key,
              const std::string& operation, const Group& group) {
    auto service = c.DirectionalPools.IPs();
    const ksvrsdk::IPDirectionalPoolKey ip{key.Account, key.Name};
    if (operation == "create") return service.Create(ip, group);
    if (operation == "update") return service.Update(ip, group);
    return service.Delete(ip);
  };
  k.same = [](const Group& found, const Group& sent) {
    // Compares entry by entry in order, unlike the geo codes: two swapped entries count as a
    // difference. All four fields of an entry must agree.
    return found.Description == sent.Description && found.IPs == sent.IPs;
  };
  k.make = [](const schema::ResourceData& d) {
    Group g{d.GetString("name"), d.GetString("description"), {}};
    for (const Datum& block : d.GetList("ips")) {
      const Datum::Map& m = block.AsMap();
      // A key absent from the block reads as "", the same value that an unused field has when it
      // comes back from the service as empty text.
      auto text = [&m](const char* key) {
        auto it = m.find(key);
        return it == m.end() ? std::string() : it->second.AsString();
      };
      g.IPs.push_back({text("start"), text("end"), text("cidr"), text("address")});
    }
    return g;
  };
  k.populate = [](const Group& g, schema::ResourceData& d) {
    // Writes all four keys for each entry, empty ones included, in the order the service returned
    // them. This is the reverse of `make`, so a group read back and sent again is unchanged.
    Datum::List ips;
    for (const auto& ip : g.IPs) {
      ips.emplace_back(Datum::Map{
          {"start", ip.Start}, {"end", ip.End}, {"cidr", ip.CIDR}, {"address", ip.Address}});
    }
    return d.SetAll({{"description", g.Description}, {"ips", ips}});
  };
  return groupResource(std::move(r), std::move(k));
}

}  // namespace kestovar
