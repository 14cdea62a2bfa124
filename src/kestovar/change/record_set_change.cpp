#include "kestovar/change/record_set_change.h"

#include <algorithm>
#include <memory>

#include <fmt/format.h>

#include "base/gofmt.h"
#include "kestovar/change/change_engine.h"
#include "kestovar/change/holds_members.h"
#include "schema/framework/move_state.h"

namespace kestovar {

namespace {

// The records of `rrset` in sorted order; TXT texts as the type's read takes them, without the
// quotes the service may add.
std::vector<std::string> sortedRecords(const ksvrsdk::RRSet& rrset, const std::string& type) {
  std::vector<std::string> records = rrset.RData.value_or(std::vector<std::string>{});
  if (type == "TXT") {
    for (auto& record : records) {
      if (auto text = decodeTXTEntry(record); text.ok()) record = *text;
    }
  }
  std::sort(records.begin(), records.end());
  return records;
}

// The engine's change of the record set, `send` being the one request. The last record set
// the survey found is kept in `found`, for what a create does about it.
Change changeOf(const RecordSetChange& change, std::function<ksvrsdk::Outcome()> send,
                const std::shared_ptr<ksvrsdk::RRSet>& found = nullptr) {
  const ksvrsdk::RRSetKey key = change.record.RRSetKey();
  const ksvrsdk::Client& client = change.client;
  const ksvrsdk::RRSet sent = change.record.RRSet();
  auto survey = [&client, key, sent, found]() -> Survey {
    auto now = surveyRecordSet(client, key, "");
    if (!now.ok()) return now.error();
    if (!now->has_value()) return std::vector<Candidate>{};
    if (found) *found = **now;
    return std::vector<Candidate>{{key.URI(), holdsWhatWasSent(**now, sent)}};
  };
  // The kind as the service holds it now, not as the plan saw it; an object moved here from
  // another type is of that type's kind until this change rewrites it.
  const bool moved = schema::IsMoved(change.data.Private());
  auto check = [&client, key, type_name = change.type_name, moved]() -> base::Status {
    if (moved) return base::Ok();
    auto found = ofKind(surveyRecordSet(client, key, ""), key, type_name);
    if (!found.ok()) return found.error();
    return base::Ok();
  };
  return Change{change.data,      change.meta,     change.read,
                change.type_name, change.failed,   "the record set " + key.URI(),
                survey,           std::move(send), check};
}

// The import text of the record set of `key` for `type_name`: the pools of type "A" only are
// imported without the type.
std::string importText(const ksvrsdk::RRSetKey& key, const std::string& type_name) {
  if (type_name == "kestovar_tcpool" || type_name == "kestovar_rdpool") {
    return fmt::format("{}/{}", key.Zone, key.Name);
  }
  return fmt::format("{}/{}/{}", key.Zone, key.Name, key.Type);
}

std::string describeRecordSet(const ksvrsdk::RRSet& rrset) {
  return fmt::format("TTL {} and the records {}{}", rrset.TTL,
                     base::GoList(rrset.RData.value_or(std::vector<std::string>{})),
                     rrset.Profile.is_null() ? "" : ", with a pool profile");
}

// What a create does about the record set `existing` in its place: with allow_overwrite, one
// PUT replaces a record set of its own kind; without it, the service refuses the create and the
// error names both ways to manage the record set here. One of another kind is never replaced.
base::Result<TakeOver> overExisting(const RecordSetChange& change, const ksvrsdk::RRSet& existing) {
  const ksvrsdk::RRSetKey key = change.record.RRSetKey();
  const bool allowed = change.data.GetBool(kAllowOverwrite);
  auto kind = ofKind(std::optional<ksvrsdk::RRSet>(existing), key, change.type_name);
  if (!kind.ok()) {
    if (allowed) {
      return kind.error().WithPrefix(
          "allow_overwrite replaces a record set of the same kind only, and ");
    }
    return TakeOver{.hint = "; " + kind.error().message()};
  }
  if (!allowed) {
    return TakeOver{.hint = fmt::format(
                        "; the record set {} exists already: import it (id \"{}\") to manage it "
                        "here, or set allow_overwrite = true to replace it with this resource's",
                        key.URI(), importText(key, change.type_name))};
  }
  const ksvrsdk::Client& client = change.client;
  return TakeOver{
      .send = [&client, key,
               sent = change.record.RRSet()] { return client.RRSets.Update(key, sent); },
      .replaced = describeRecordSet(existing)};
}

}  // namespace

bool holdsWhatWasSent(const ksvrsdk::RRSet& found, const ksvrsdk::RRSet& sent) {
  return found.TTL == sent.TTL &&
         sortedRecords(found, sent.RRType) == sortedRecords(sent, sent.RRType) &&
         holdsMembers(found.Profile, sent.Profile);
}

base::Status createRecordSet(const RecordSetChange& change) {
  const ksvrsdk::RRSetKey key = change.record.RRSetKey();
  if (auto st = checkRecordSetKey(key); !st.ok()) return st.error().WithPrefix(change.failed);
  auto found = std::make_shared<ksvrsdk::RRSet>();
  Change create = changeOf(
      change, [&change, key] { return change.client.RRSets.Create(key, change.record.RRSet()); },
      found);
  create.over_existing = [&change, found] { return overExisting(change, *found); };
  return CreateKeyed(create, change.record.ID());
}

base::Status updateRecordSet(const RecordSetChange& change) {
  const ksvrsdk::RRSetKey key = change.record.RRSetKey();
  if (auto st = checkRecordSetKey(key); !st.ok()) return st.error().WithPrefix(change.failed);
  return UpdateObject(changeOf(
      change, [&change, key] { return change.client.RRSets.Update(key, change.record.RRSet()); }));
}

base::Status deleteRecordSet(const RecordSetChange& change) {
  const ksvrsdk::RRSetKey key = change.record.RRSetKey();
  if (auto st = checkRecordSetKey(key); !st.ok()) return st.error().WithPrefix(change.failed);
  return DeleteObject(
      changeOf(change, [&change, key] { return change.client.RRSets.Delete(key); }));
}

}  // namespace kestovar
