/*
 * Turns a pool record set and its decoded profile into the body of the matching resource. Each
 * public function finishes its checks before it writes, so the body is untouched when an error
 * comes back. Traffic-controller and directional profiles hold one entry per record, tied to the
 * record set's data by position alone, which is why the lengths are compared before anything is
 * indexed. Most optional settings are written only when they differ from the schema default.
 */
#include "kestovar/export/pool_blocks.h"

#include <fmt/format.h>

#include "ksvrsdk/profile.h"

namespace kestovar::exporter {

namespace {

// The defaults of the pool resources' schemas: a value equal to one is left out.
constexpr int64_t kDefaultTTL = 3600;
constexpr int64_t kDefaultPriority = 1;
constexpr int64_t kDefaultWeight = 2;
constexpr int64_t kDefaultThreshold = 1;
constexpr const char* kDefaultState = "NORMAL";
constexpr const char* kDefaultOrder = "ROUND_ROBIN";
constexpr const char* kDefaultConflictResolve = "GEO";

// Both strings are already HCL expressions and go in without Quoted; quoting local.zone would turn
// the reference into plain text.
void ownerAttributes(const OwnerExpressions& owner, Body& body) {
  body.Attribute("zone", owner.zone);
  body.Attribute("name", owner.name);
}

// A TTL of 3600 writes nothing, one of 300 writes ttl = 300.
void ttlAttribute(const ksvrsdk::RRSet& rrset, Body& body) {
  if (rrset.TTL != kDefaultTTL) body.Attribute("ttl", Number(rrset.TTL));
}

// Absent data reads as an empty list. The static vector makes it possible to return a reference in
// that case too; otherwise the reference points into `rrset` and lasts no longer than it does.
const std::vector<std::string>& rdataOf(const ksvrsdk::RRSet& rrset) {
  static const std::vector<std::string> kNone;
  return rrset.RData ? *rrset.RData : kNone;
}

base::Status needTypeA(const ksvrsdk::RRSet& rrset, std::string_view kind) {
  if (rrset.RRType == "A") return base::Ok();
  return base::Error(fmt::format("a {} of type {}: the resource type manages A record sets only",
                                 kind, rrset.RRType));
}

// Guards the loops that read the profile entry at a host's index: with 2 entries and 3 hosts, the
// third host would read past the end of the profile.
base::Status sameLength(size_t infos, size_t records) {
  if (infos == records) return base::Ok();
  return base::Error(
      fmt::format("the profile describes {} records but the record set has {}", infos, records));
}

// Only the host is written every time. A record with priority 1, weight 2, state NORMAL, threshold
// 1, probes on and no failover delay comes out as a block holding the host alone.
void tcpoolRecord(const std::string& host, const ksvrsdk::SBRDataInfo& info, Body& block) {
  block.Attribute("host", Quoted(host));
  if (info.Priority != kDefaultPriority) block.Attribute("priority", Number(info.Priority));
  if (info.Weight != kDefaultWeight) block.Attribute("weight", Number(info.Weight));
  if (info.State != kDefaultState) block.Attribute("state", Quoted(info.State));
  if (info.Threshold != kDefaultThreshold) block.Attribute("threshold", Number(info.Threshold));
  if (!info.RunProbes) block.Attribute("run_probes", "false");
  if (info.FailoverDelay != 0) block.Attribute("failover_delay", Number(info.FailoverDelay));
}

void ipsBlocks(const std::vector<ksvrsdk::IPAddrDTO>& ips, Body& body) {
  for (const auto& ip : ips) {
    Body& block = body.Block("ips");
    if (!ip.Start.empty()) block.Attribute("start", Quoted(ip.Start));
    if (!ip.End.empty()) block.Attribute("end", Quoted(ip.End));
    if (!ip.CIDR.empty()) block.Attribute("cidr", Quoted(ip.CIDR));
    if (!ip.Address.empty()) block.Attribute("address", Quoted(ip.Address));
  }
}

// The groups and all_non_configured of one record's or the no-response answer's information.
void directionalInfo(const ksvrsdk::DPRDataInfo& info, Body& body) {
  if (info.GeoInfo) {
    Body& geo = body.Block("geo_info");
    if (!info.GeoInfo->Name.empty()) geo.Attribute("name", Quoted(info.GeoInfo->Name));
    if (info.GeoInfo->IsAccountLevel) geo.Attribute("is_account_level", "true");
    // An absent list writes nothing, but one that is present and empty still writes codes = [], so
    // the two cases stay apart.
    if (info.GeoInfo->Codes) geo.Attribute("codes", QuotedList(*info.GeoInfo->Codes));
  }
  if (info.IPInfo) {
    Body& ip = body.Block("ip_info");
    if (!info.IPInfo->Name.empty()) ip.Attribute("name", Quoted(info.IPInfo->Name));
    if (info.IPInfo->IsAccountLevel) ip.Attribute("is_account_level", "true");
    if (info.IPInfo->Ips) ipsBlocks(*info.IPInfo->Ips, ip);
  }
  if (info.AllNonConfigured) body.Attribute("all_non_configured", "true");
}

// Decides whether DirpoolBody opens a no_response block at all. A group that is present counts
// even if its fields are empty.
bool setsAnything(const ksvrsdk::DPRDataInfo& info) {
  return info.AllNonConfigured || info.GeoInfo || info.IPInfo;
}

}  // namespace

// Checks the type first, then decodes the profile, then compares lengths, so the reason reported
// is the first of these that fails.
base::Status TcpoolBody(const ksvrsdk::RRSet& rrset, const OwnerExpressions& owner, Body& body) {
  if (auto st = needTypeA(rrset, "traffic-controller pool"); !st.ok()) return st;
  auto profile = ksvrsdk::GetTCPoolProfile(rrset.Profile);
  if (!profile.ok())
    return base::Error("its profile does not decode: " + profile.error().message());
  const auto& hosts = rdataOf(rrset);
  if (auto st = sameLength(profile->RDataInfo.size(), hosts.size()); !st.ok()) return st;

  ownerAttributes(owner, body);
  // Written even when empty, as in DirpoolBody, whereas RdpoolBody leaves an empty description
  // out.
  body.Attribute("description", Quoted(profile->Description));
  ttlAttribute(rrset, body);
  if (!profile->RunProbes) body.Attribute("run_probes", "false");
  if (!profile->ActOnProbes) body.Attribute("act_on_probes", "false");
  if (profile->MaxToLB != 0) body.Attribute("max_to_lb", Number(profile->MaxToLB));
  // The failover delay is nested under the backup's data: without a backup address, a delay in the
  // profile is not written.
  if (profile->BackupRecord && !profile->BackupRecord->RData.empty()) {
    body.Attribute("backup_record_rdata", Quoted(profile->BackupRecord->RData));
    if (profile->BackupRecord->FailoverDelay != 0) {
      body.Attribute("backup_record_failover_delay", Number(profile->BackupRecord->FailoverDelay));
    }
  }
  for (size_t i = 0; i < hosts.size(); ++i) {
    body.BlankLine();
    tcpoolRecord(hosts[i], profile->RDataInfo[i], body.Block("rdata"));
  }
  return base::Ok();
}

// This profile is not read for per-record entries, so there are no lengths to compare, and the
// records go into a single rdata list instead of one block each.
base::Status RdpoolBody(const ksvrsdk::RRSet& rrset, const OwnerExpressions& owner, Body& body) {
  if (auto st = needTypeA(rrset, "resource-distribution pool"); !st.ok()) return st;
  auto profile = ksvrsdk::GetRDPoolProfile(rrset.Profile);
  if (!profile.ok())
    return base::Error("its profile does not decode: " + profile.error().message());

  ownerAttributes(owner, body);
  if (!profile->Description.empty()) body.Attribute("description", Quoted(profile->Description));
  if (profile->Order != kDefaultOrder) body.Attribute("order", Quoted(profile->Order));
  ttlAttribute(rrset, body);
  body.Attribute("rdata", QuotedList(rdataOf(rrset)));
  return base::Ok();
}

// Has no check for type A, unlike the other two pools, so the record type is always written out.
base::Status DirpoolBody(const ksvrsdk::RRSet& rrset, const OwnerExpressions& owner, Body& body) {
  auto profile = ksvrsdk::GetDirPoolProfile(rrset.Profile);
  if (!profile.ok())
    return base::Error("its profile does not decode: " + profile.error().message());
  const auto& hosts = rdataOf(rrset);
  if (auto st = sameLength(profile->RDataInfo.size(), hosts.size()); !st.ok()) return st;

  ownerAttributes(owner, body);
  body.Attribute("type", Quoted(rrset.RRType));
  body.Attribute("description", Quoted(profile->Description));
  ttlAttribute(rrset, body);
  // Both an empty value and GEO stand for the default and are left out; any other value is
  // written.
  if (!profile->ConflictResolve.empty() && profile->ConflictResolve != kDefaultConflictResolve) {
    body.Attribute("conflict_resolve", Quoted(profile->ConflictResolve));
  }
  for (size_t i = 0; i < hosts.size(); ++i) {
    body.BlankLine();
    Body& block = body.Block("rdata");
    block.Attribute("host", Quoted(hosts[i]));
    directionalInfo(profile->RDataInfo[i], block);
  }
  // Tested before the call to Block, because opening the block adds it to the body even if nothing
  // is put inside.
  if (setsAnything(profile->NoResponse)) {
    body.BlankLine();
    directionalInfo(profile->NoResponse, body.Block("no_response"));
  }
  return base::Ok();
}

}  // namespace kestovar::exporter
