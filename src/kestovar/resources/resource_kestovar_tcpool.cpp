/*
 * Manages an "A" record set whose records each carry their own settings. The service keeps
 * addresses and settings in two lists matched by position, while the attributes keep one set of
 * blocks. On the way out newRRSetResourceFromTcpool splits the blocks into the two lists; on the
 * way back makeSetFromRdata joins them and hashes the blocks by host again. Create, update and
 * delete pass the result to shared change helpers together with the read function, and read writes
 * the pool, its backup record and its blocks from the answer.
 */
#include "kestovar/resources/resource_kestovar_tcpool.h"

#include <fmt/format.h>

#include <utility>

#include "base/gofmt.h"
#include "base/log.h"
#include "kestovar/change/record_set_change.h"
#include "kestovar/checks/config_checks.h"
#include "kestovar/records/common.h"
#include "kestovar/records/dns_forms.h"
#include "schema/framework/string_hash.h"

namespace kestovar {

namespace {

using schema::ValueType;

// The keys given here are repeated as plain strings in blockOf, unzipRdataInfos and hashRdatas, so
// a renamed key has to change in all of them. A block that gives only its host gets delay 0,
// priority 1, probes on, state "NORMAL", threshold 1 and weight 2.
schema::Resource tcpoolRdataBlock() {
  schema::Resource block;
  block.description = "One record of the pool with its settings.";
  block.schema = {
      {"host",
       {.type = ValueType::kString,
        .required = true,
        .description = "The address of the record. It identifies the block: two blocks with "
                       "the same host are one record."}},
      {"failover_delay",
       {.type = ValueType::kInt,
        .optional = true,
        .default_value = 0,
        .description = "The failover delay of the record (the service's `failoverDelay`); `0` "
                       "sends none."}},
      {"priority",
       {.type = ValueType::kInt,
        .optional = true,
        .default_value = 1,
        .description = "The priority of the record within the pool."}},
      {"run_probes",
       {.type = ValueType::kBool,
        .optional = true,
        .default_value = true,
        .description = "Whether the service runs the probes of this record."}},
      {"state",
       {.type = ValueType::kString,
        .optional = true,
        .default_value = "NORMAL",
        .description = "The state of the record, for example `NORMAL` or `INACTIVE`. The service's "
                       "own names, passed on as written and not checked by the provider."}},
      {"threshold",
       {.type = ValueType::kInt,
        .optional = true,
        .default_value = 1,
        .description = "The probe threshold of the record: how many probe results decide its "
                       "health."}},
      {"weight",
       {.type = ValueType::kInt,
        .optional = true,
        .default_value = 2,
        .description = "The weight of the record among records of the same priority."}},
  };
  return block;
}

// Joins one address with its settings into the shape tcpoolRdataBlock declares. It is the reverse
// of unzipRdataInfos, which takes the same settings out of a block but leaves the host to
// unzipRdataHosts.
schema::Datum blockOf(const std::string& host, const ksvrsdk::SBRDataInfo& info) {
  return schema::Datum::Map{
      {"host", host},
      {"failover_delay", info.FailoverDelay},
      {"priority", info.Priority},
      {"run_probes", info.RunProbes},
      {"state", info.State},
      {"threshold", info.Threshold},
      {"weight", info.Weight},
  };
}

// The service's profile has no backup record: the state stops claiming one, so a lost backup
// record shows as drift. The failover delay goes with the record; a delay configured without a
// record was never sent and stays as configured.
base::Status clearBackupRecord(schema::ResourceData& d) {
  if (d.GetString("backup_record_rdata").empty()) return base::Ok();
  return d.SetAll({{"backup_record_rdata", schema::Datum()},
                   {"backup_record_failover_delay", schema::Datum()}});
}

}  // namespace

schema::Resource resourceKestovarTcpool() {
  schema::Resource r;
  r.description =
      "A traffic-controller pool of a Kestovar zone: an `A` record set whose records each have a "
      "state, a priority, a weight, a threshold and probe settings, with an optional backup "
      "record.";
  // Name, zone, ttl and hostname are used below but not declared here; they come from
  // poolAttributes.
  r.schema = poolAttributes();
  r.schema.insert({
      {"description",
       {.type = ValueType::kString,
        .required = true,
        .description = "A free description of the pool."}},
      {"rdata",
       {.type = ValueType::kSet,
        .required = true,
        .description = "The records of the pool, one block per address.",
        .elem = schema::ElemOf(tcpoolRdataBlock()),
        .set = hashRdatas}},
      {"run_probes",
       {.type = ValueType::kBool,
        .optional = true,
        .default_value = true,
        .description = "Whether the service runs the pool's probes."}},
      {"act_on_probes",
       {.type = ValueType::kBool,
        .optional = true,
        .default_value = true,
        .description = "Whether the service acts on what the probes find."}},
      {"max_to_lb",
       {.type = ValueType::kInt,
        .optional = true,
        .description = "The most records the service hands out at once; unset or `0` sends no "
                       "limit."}},
      {"backup_record_rdata",
       {.type = ValueType::kString,
        .optional = true,
        .description = "The address of the backup record, served when no record of the pool is "
                       "healthy; unset or empty: no backup record."}},
      {"backup_record_failover_delay",
       {.type = ValueType::kInt,
        .optional = true,
        .description = "The failover delay of the backup record; sent only with "
                       "`backup_record_rdata`, and not when `0`."}},
  });
  // Called after the insert, so it is handed the shared and the pool's own attributes together.
  CompareNamesAsDns(r.schema);
  r.check_config = CheckTcpoolConfig;
  schema::SetImport(r, recordSetImportForm(false));
  r.create = resourceKestovarTcpoolCreate;
  r.read = resourceKestovarTcpoolRead;
  r.update = resourceKestovarTcpoolUpdate;
  r.destroy = resourceKestovarTcpoolDelete;
  return r;
}

// Hashes the host alone, so a block whose weight goes from 2 to 5 keeps its hash and remains the
// same record. The schema's set and makeSetFromRdata both use this function; if they hashed
// differently, configured blocks and blocks read back would no longer line up.
int64_t hashRdatas(const schema::Datum& block) {
  const auto& m = block.AsMap();
  auto it = m.find("host");
  // A block without a host is hashed as empty text, so the lookup does not dereference a missing
  // entry.
  const std::string host = it == m.end() ? std::string() : it->second.AsString();
  int64_t hash = schema::HashString(host);
  base::Logf("[DEBUG] hashRdatas(): {} -> {}", host, hash);
  return hash;
}

// Returns one info per block in the order of the blocks. That order is the only link between
// settings and addresses, so no block may be skipped or moved here.
std::vector<ksvrsdk::SBRDataInfo> unzipRdataInfos(const schema::Datum::List& blocks) {
  std::vector<ksvrsdk::SBRDataInfo> infos;
  infos.reserve(blocks.size());
  for (const auto& block : blocks) {
    const auto& m = block.AsMap();
    ksvrsdk::SBRDataInfo info;
    // If the state or run_probes key is absent, the info keeps the value it was constructed with.
    if (auto it = m.find("state"); it != m.end()) info.State = it->second.AsString();
    if (auto it = m.find("run_probes"); it != m.end()) info.RunProbes = it->second.AsBool();
    info.Priority = intOf(m, "priority");
    info.FailoverDelay = intOf(m, "failover_delay");
    info.Threshold = intOf(m, "threshold");
    info.Weight = intOf(m, "weight");
    infos.push_back(std::move(info));
  }
  return infos;
}

// Pairs address i with info i and makes one block per info.
base::Result<schema::Datum::List> zipRData(const std::vector<std::string>& rdata,
                                           const std::vector<ksvrsdk::SBRDataInfo>& infos) {
  // Keeps rdata[i] within bounds in the loop below: 3 infos with 2 addresses would read past the
  // end, so that answer is refused with both counts in the message.
  if (infos.size() > rdata.size()) {
    return base::Error(
        fmt::format("RRSet.profile.rdataInfo has {} elements but the record set has only {} rdata",
                    infos.size(), rdata.size()));
  }
  schema::Datum::List blocks;
  blocks.reserve(infos.size());
  for (size_t i = 0; i < infos.size(); ++i) blocks.push_back(blockOf(rdata[i], infos[i]));
  return blocks;
}

// Passes on the error of zipRData, so a mismatch between the two lists reaches read before any
// block is stored.
base::Result<schema::Set> makeSetFromRdata(const std::vector<std::string>& rdata,
                                           const std::vector<ksvrsdk::SBRDataInfo>& infos) {
  auto blocks = zipRData(rdata, infos);
  if (!blocks.ok()) return blocks.error();
  return schema::NewSet(hashRdatas, *blocks);
}

base::Result<rRSetResource> newRRSetResourceFromTcpool(const schema::ResourceData& d) {
  // Taken once and used for both the settings and the addresses, so position i means the same
  // record in both lists.
  const schema::Datum::List blocks = d.GetSet("rdata").List();

  ksvrsdk::TCPoolProfile profile;
  profile.Context = std::string(ksvrsdk::ProfileSchemaTCPool);
  profile.ActOnProbes = d.GetBool("act_on_probes");
  profile.Description = d.GetString("description");
  profile.MaxToLB = d.GetInt("max_to_lb");
  profile.RunProbes = d.GetBool("run_probes");
  profile.RDataInfo = unzipRdataInfos(blocks);
  // A backup record is sent only when its address is non-empty. A failover delay of 5 with no
  // address therefore leaves BackupRecord unset and the delay is not sent.
  if (std::string backup = d.GetString("backup_record_rdata"); !backup.empty()) {
    profile.BackupRecord =
        ksvrsdk::BackupRecord{std::move(backup), d.GetInt("backup_record_failover_delay")};
  }

  rRSetResource r;
  r.OwnerName = d.GetString("name");
  r.RRType = "A";
  r.RData = unzipRdataHosts(blocks);
  r.TTL = d.GetInt("ttl");
  // Serialises the profile, so it has to come after the settings, the limit and the backup record
  // have been filled in.
  r.Profile = profile.RawProfile();
  r.Zone = d.GetString("zone");
  return r;
}

base::Status resourceKestovarTcpoolCreate(schema::ResourceData& d, const schema::Meta& meta) {
  auto client = clientOf(meta);
  if (!client.ok()) return client.error();
  auto r = newRRSetResourceFromTcpool(d);
  if (!r.ok()) return r.error();
  base::Logf("[INFO] kestovar_tcpool create: {}", r->GoString());

  // The prefix holds the whole record set that was attempted, so a failed create shows what was
  // sent; update and delete use a fixed text.
  return createRecordSet({**client, *r, d, meta, resourceKestovarTcpoolRead, "kestovar_tcpool",
                          fmt::format("create failed: {} -> ", r->GoString())});
}

base::Status resourceKestovarTcpoolRead(schema::ResourceData& d, const schema::Meta& meta) {
  auto client = clientOf(meta);
  if (!client.ok()) return client.error();
  // Built from the stored attributes only to get the key; the settings in it are not compared with
  // the answer.
  auto r = newRRSetResourceFromTcpool(d);
  if (!r.ok()) return r.error();

  auto found = readRecordSetOf(**client, r->RRSetKey(), "resource not found: ", "kestovar_tcpool");
  if (!found.ok()) return found.error();
  // An absent record set empties the identifier and ends without error, while a failed lookup has
  // already returned its error with the identifier kept.
  if (!found->has_value()) {
    d.SetId("");
    return base::Ok();
  }
  if (auto st = keepAllowOverwrite(d); !st.ok()) return st;
  const ksvrsdk::RRSet& rrset = **found;

  // Comes before the profile checks, so the TTL and hostname are already written if one of those
  // checks returns an error.
  if (auto st = d.SetAll(
          {{"ttl", rrset.TTL}, {"hostname", hostnameOf(rrset.OwnerName, d.GetString("zone"))}});
      !st.ok()) {
    return st;
  }

  // A record set with no profile, or with one that does not decode, is reported as an error and
  // not as a missing pool, so the identifier is kept.
  if (rrset.Profile.is_null()) {
    return base::Error("RRSet.profile missing: invalid TCPool schema in: " + GoStringRRSet(rrset));
  }
  auto profile = ksvrsdk::GetTCPoolProfile(rrset.Profile);
  if (!profile.ok()) {
    return base::Error("RRSet.profile could not be unmarshalled: " + profile.error().message() +
                       "\n");
  }

  if (auto st = d.SetAll({{"description", profile->Description},
                          {"run_probes", profile->RunProbes},
                          {"act_on_probes", profile->ActOnProbes},
                          {"max_to_lb", profile->MaxToLB}});
      !st.ok()) {
    return st;
  }
  // A backup record in the answer overwrites both attributes. Without one, clearBackupRecord
  // decides by the stored address whether there is anything to clear.
  auto backup =
      profile->BackupRecord
          ? d.SetAll({{"backup_record_rdata", profile->BackupRecord->RData},
                      {"backup_record_failover_delay", profile->BackupRecord->FailoverDelay}})
          : clearBackupRecord(d);
  if (!backup.ok()) return backup;

  // Absent record data is taken as an empty list. If the profile still lists an info, zipRData
  // then refuses the pair, since 1 info is more than 0 addresses.
  auto rdata =
      makeSetFromRdata(rrset.RData.value_or(std::vector<std::string>{}), profile->RDataInfo);
  if (!rdata.ok()) return rdata.error();
  if (auto st = d.Set("rdata", *rdata); !st.ok()) {
    return base::Error("rdata set failed: " + GoSyntaxError(st.error()));
  }
  return base::Ok();
}

base::Status resourceKestovarTcpoolUpdate(schema::ResourceData& d, const schema::Meta& meta) {
  auto client = clientOf(meta);
  if (!client.ok()) return client.error();
  auto r = newRRSetResourceFromTcpool(d);
  if (!r.ok()) return r.error();
  base::Logf("[INFO] kestovar_tcpool update: {}", r->String());

  // The whole pool is rebuilt and handed over, so changing the weight of one block sends the
  // settings of the others along with it.
  return updateRecordSet({**client, *r, d, meta, resourceKestovarTcpoolRead, "kestovar_tcpool",
                          "resource update failed: "});
}

base::Status resourceKestovarTcpoolDelete(schema::ResourceData& d, const schema::Meta& meta) {
  auto client = clientOf(meta);
  if (!client.ok()) return client.error();
  auto r = newRRSetResourceFromTcpool(d);
  if (!r.ok()) return r.error();
  base::Logf("[INFO] kestovar_tcpool delete: {}", r->String());

  // Takes the same inputs as update, so the helper has the full pool described by the attributes
  // and not only its key.
  return deleteRecordSet({**client, *r, d, meta, resourceKestovarTcpoolRead, "kestovar_tcpool",
                          "resource delete failed: "});
}

}  // namespace kestovar
