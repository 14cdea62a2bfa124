/*
 * Lists the accounts with their geo and IP groups, then renders them as two HCL texts, one of
 * resources and one of import blocks. All requests happen while reading, so rendering works on
 * plain data and has no error to return. Each group's resource and import block are added in the
 * same loop step under the same generated label, which keeps the two texts in agreement.
 */
#include "kestovar/export/group_config.h"

#include <fmt/format.h>

#include "kestovar/export/hcl.h"
#include "kestovar/export/resource_names.h"
#include "kestovar/export/settings_block.h"
#include "ksvrsdk/account/account.h"

namespace kestovar::exporter {

namespace {

void importBlock(const std::string& to, const std::string& id, Body& imports) {
  // Separates this block from the previous one; the first import gets no blank line, so the file
  // does not start with one.
  if (!imports.Empty()) imports.BlankLine();
  Body& import = imports.Block("import");
  import.Attribute("to", to);
  import.Attribute("id", Quoted(id));
}

void groupAddresses(const std::vector<ksvrsdk::IPAddrDTO>& ips, Body& body) {
  for (const auto& ip : ips) {
    body.BlankLine();
    Body& block = body.Block("ips");
    // Only the parts that are set are written: an entry holding just a CIDR becomes a block with
    // cidr alone, a range one with start and end.
    if (!ip.Start.empty()) block.Attribute("start", Quoted(ip.Start));
    if (!ip.End.empty()) block.Attribute("end", Quoted(ip.End));
    if (!ip.CIDR.empty()) block.Attribute("cidr", Quoted(ip.CIDR));
    if (!ip.Address.empty()) block.Attribute("address", Quoted(ip.Address));
  }
}

// The resource block `type.name` of one group, with the attributes every group has.
Body& groupBlock(const std::string& type, const std::string& name, const std::string& account,
                 const std::string& group, const std::string& description, Body& file) {
  file.BlankLine();
  Body& body = file.Block(fmt::format("resource \"{}\" \"{}\"", type, name));
  body.Attribute("account", Quoted(account));
  body.Attribute("name", Quoted(group));
  if (!description.empty()) body.Attribute("description", Quoted(description));
  return body;
}

}  // namespace

// The first failed request drops everything read so far, so a caller gets the groups of all listed
// accounts or an error, not a partial list.
base::Result<std::vector<AccountGroups>> ReadGroups(const ksvrsdk::Client& client) {
  auto accounts = client.Accounts.Select();
  if (!accounts.outcome.ok()) return accounts.outcome.error().WithPrefix("listing accounts: ");
  std::vector<AccountGroups> out;
  for (const auto& account : accounts.items) {
    AccountGroups groups{.account = account.AccountName, .geo = {}, .ip = {}};
    auto geo = client.DirectionalPools.Geos().Select({{account.AccountName}, ""}, "");
    if (!geo.status.ok()) {
      return geo.status.error().WithPrefix("listing the geo groups of " + account.AccountName +
                                           ": ");
    }
    auto ip = client.DirectionalPools.IPs().Select({{account.AccountName}, ""}, "");
    if (!ip.status.ok()) {
      return ip.status.error().WithPrefix("listing the IP groups of " + account.AccountName + ": ");
    }
    groups.geo = std::move(geo.items);
    groups.ip = std::move(ip.items);
    out.push_back(std::move(groups));
  }
  return out;
}

GroupConfig RenderGroups(const std::vector<AccountGroups>& accounts) {
  GroupConfig out;
  Body file;
  Body imports;
  SettingsBlocks(kImportVersion, file);
  // Terraform labels must be unique per resource type, hence one register for each: a geo and an
  // IP group may share a label. Both outlive the account loop, so a group "office" in two accounts
  // becomes "office" and "office_2".
  ResourceNames geo_names;
  ResourceNames ip_names;
  for (const auto& account : accounts) {
    for (const auto& g : account.geo) {
      const std::string name = geo_names.Unique(NamePart(g.Name));
      Body& body =
          groupBlock("kestovar_geo_group", name, account.account, g.Name, g.Description, file);
      body.Attribute("codes", QuotedList(g.Codes));
      // The label is only an address inside the configuration, while the id keeps the group's own
      // spelling: "EU West" in account "acme" is imported to kestovar_geo_group.eu_west with the
      // id "acme/EU West".
      importBlock("kestovar_geo_group." + name, account.account + "/" + g.Name, imports);
    }
    for (const auto& g : account.ip) {
      const std::string name = ip_names.Unique(NamePart(g.Name));
      groupAddresses(g.IPs, groupBlock("kestovar_ip_group", name, account.account, g.Name,
                                       g.Description, file));
      importBlock("kestovar_ip_group." + name, account.account + "/" + g.Name, imports);
    }
    out.resources += account.geo.size() + account.ip.size();
  }
  out.main = file.Render();
  out.imports = imports.Render();
  return out;
}

}  // namespace kestovar::exporter
