#include "kestovar/record_set_change.h"

#include <algorithm>

#include "kestovar/change_engine.h"
#include "kestovar/holds_members.h"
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

// The engine's change of the record set, `send` being the one request.
Change changeOf(const RecordSetChange& change, std::function<ksvrsdk::Outcome()> send) {
  const ksvrsdk::RRSetKey key = change.record.RRSetKey();
  const ksvrsdk::Client& client = change.client;
  const ksvrsdk::RRSet sent = change.record.RRSet();
  auto survey = [&client, key, sent]() -> Survey {
    auto found = surveyRecordSet(client, key, "");
    if (!found.ok()) return found.error();
    if (!found->has_value()) return std::vector<Candidate>{};
    return std::vector<Candidate>{{key.URI(), holdsWhatWasSent(**found, sent)}};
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

}  // namespace

bool holdsWhatWasSent(const ksvrsdk::RRSet& found, const ksvrsdk::RRSet& sent) {
  return found.TTL == sent.TTL &&
         sortedRecords(found, sent.RRType) == sortedRecords(sent, sent.RRType) &&
         holdsMembers(found.Profile, sent.Profile);
}

base::Status createRecordSet(const RecordSetChange& change) {
  const ksvrsdk::RRSetKey key = change.record.RRSetKey();
  if (auto st = checkRecordSetKey(key); !st.ok()) return st.error().WithPrefix(change.failed);
  return CreateKeyed(
      changeOf(change,
               [&change, key] { return change.client.RRSets.Create(key, change.record.RRSet()); }),
      change.record.ID());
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
