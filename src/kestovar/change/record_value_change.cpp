#include "kestovar/change/record_value_change.h"

#include <chrono>
#include <optional>

#include <fmt/format.h>

#include "base/gofmt.h"
#include "base/log.h"
#include "kestovar/change/change_engine.h"
#include "kestovar/change/record_set_locks.h"
#include "kestovar/change/settle_window.h"
#include "kestovar/records/common.h"
#include "kestovar/records/record_values.h"
#include "ksvrsdk/change_verdict.h"

namespace kestovar {

namespace {

using ksvrsdk::ChangeVerdict;

constexpr const char* kValueType = "kestovar_record_value";
// How often a change that other writers' older writes keep replacing is written back before
// the apply gives up, asking to apply again.
constexpr int kMaxWriteBacks = 5;

std::vector<std::string> recordsOf(const std::optional<ksvrsdk::RRSet>& rrset) {
  if (!rrset) return {};
  return rrset->RData.value_or(std::vector<std::string>{});
}

// The one request that makes the record set of `key` hold `rdata`: a POST when there is none
// (`current` empty), a DELETE when nothing is left, else a PUT of the whole record set as the
// service holds it with `rdata` in place of its records.
ksvrsdk::Outcome writeRecords(const ValueChange& change,
                              const std::optional<ksvrsdk::RRSet>& current,
                              const std::vector<std::string>& rdata) {
  const ksvrsdk::RRSetsService& rrsets = change.client.RRSets;
  if (!current) {
    return rrsets.Create(change.key, ksvrsdk::RRSet{.OwnerName = change.key.Name,
                                                    .RRType = change.key.Type,
                                                    .TTL = change.ttl,
                                                    .RData = rdata});
  }
  if (rdata.empty()) return rrsets.Delete(change.key);
  ksvrsdk::RRSet whole = *current;
  whole.RData = rdata;
  return rrsets.Update(change.key, whole);
}

std::vector<std::string> recordsChanged(const ValueChange& change,
                                        const std::vector<std::string>& rdata, bool adding) {
  return adding ? WithValue(change.key.Type, rdata, change.value)
                : WithoutValue(change.key.Type, rdata, change.value);
}

std::string valueText(const ValueChange& change) {
  return fmt::format("the value {} of the record set {}", base::GoQuote(change.value),
                     change.key.URI());
}

// The other writer's change that a read-back showed, for the warning.
std::string otherChange(const ReadBackCompare& compare) {
  std::string text;
  if (!compare.appeared.empty()) text += "it added " + base::GoList(compare.appeared);
  if (!compare.vanished.empty()) {
    text += (text.empty() ? "it removed " : " and removed ") + base::GoList(compare.vanished);
  }
  return text.empty() ? "it wrote the record set back as it was before this change" : text;
}

// What one write of the change and its read-back found.
struct Written {
  enum class Kind {
    kRefused,         // the service refused the write: nothing changed (`error`)
    kReadBackFailed,  // the write may have been made; the read-back failed (`error`)
    kReadBack,        // `after` and `compare` hold the read-back
  };
  Kind kind = Kind::kReadBack;
  std::optional<base::Error> error;  // kReadBack: the write's error when its outcome is unknown
  std::optional<ksvrsdk::RRSet> after;
  ReadBackCompare compare;
  std::chrono::steady_clock::duration write_took{};  // the write's exchange
};

// One write of the change over the record set `current`, then its read-back.
Written writeAndReadBack(const ValueChange& change, const std::optional<ksvrsdk::RRSet>& current,
                         bool adding) {
  const std::vector<std::string> before = recordsOf(current);
  const auto write_start = std::chrono::steady_clock::now();
  auto outcome = writeRecords(change, current, recordsChanged(change, before, adding));
  Written written;
  written.write_took = std::chrono::steady_clock::now() - write_start;
  switch (ksvrsdk::VerdictOf(outcome)) {
    case ChangeVerdict::kNotFound:
      // A removal whose record set went away since the read has nothing left to remove.
      if (!adding) break;
      [[fallthrough]];
    case ChangeVerdict::kRefused:
      return {Written::Kind::kRefused, outcome.error()};
    case ChangeVerdict::kApplied:
      break;
    case ChangeVerdict::kUnknown:
      base::Logf("[INFO] {}: the outcome of the change of {} is unknown ({}); reading it back",
                 kValueType, valueText(change), outcome.error().message());
      written.error = outcome.error();
      break;
  }
  auto after = ReadSharedRecordSet(change.client, change.key, false);
  if (!after.ok()) return {Written::Kind::kReadBackFailed, after.error()};
  written.after = *after;
  written.compare =
      CompareReadBack(change.key.Type, before, recordsOf(*after), change.value, adding);
  return written;
}

// The error of a change whose read-back failed: an add keeps its identifier, so the host keeps
// the object (tainted) for the next apply to check.
base::Status readBackFailed(const ValueChange& change, bool adding, const std::string& failed,
                            const Written& written) {
  if (adding) change.data.SetId(change.id);
  return base::Error(
      fmt::format("{}{} was written, but reading the record set back failed ({}), {}", failed,
                  valueText(change), written.error->message(),
                  adding ? kKeptForNextApply : "so the value stays in the state"));
}

// The record set read once more `window` after a write whose read-back showed this change: what
// an older write of another process that landed since did to it. Nothing when the read is not
// made (stopped, or the operation's deadline comes first) or fails: the read-back stands.
std::optional<Written> settleRead(const ValueChange& change, const Written& confirmed, bool adding,
                                  std::chrono::milliseconds window) {
  if (!PauseToSettle(change.client, window)) {
    base::Logf("[INFO] {}: no settle read of {}: {}", kValueType, valueText(change),
               change.client.Stopped() ? "stopped" : "the operation's deadline comes first");
    return std::nullopt;
  }
  auto now = ReadSharedRecordSet(change.client, change.key, false);
  if (!now.ok()) {
    base::Logf("[INFO] {}: the settle read of {} failed ({}); the read-back showed the change",
               kValueType, valueText(change), now.error().message());
    return std::nullopt;
  }
  Written later;
  later.after = *now;
  later.compare = CompareReadBack(change.key.Type, recordsOf(confirmed.after), recordsOf(*now),
                                  change.value, adding);
  return later;
}

// From a write's read-back on: while a read-back or settle read lacks this change, another
// writer's older write replaced it, and the record set as it then is gets written once more
// with this change (its other values as they are), up to kMaxWriteBacks times; each write
// whose read-back shows the change is followed by one settle read `window` later.
base::Status settle(const ValueChange& change, bool adding, const std::string& failed,
                    Written latest, std::chrono::milliseconds window) {
  const std::optional<base::Error> lost_answer = latest.error;
  std::string other;  // the first change of another writer that replaced this one
  int write_backs = 0;
  for (;;) {
    if (latest.compare.ours_in_place) {
      auto later = settleRead(change, latest, adding, window);
      if (!later || later->compare.ours_in_place) break;
      latest = std::move(*later);
    } else if (latest.error) {
      // An unknown outcome is never settled by sending the change again.
      return base::Error(fmt::format(
          "{}{}; the outcome is unknown and the read-back shows {} {}, so nothing is "
          "sent again; apply again",
          failed, latest.error->message(), valueText(change), adding ? "missing" : "still there"));
    }
    if (other.empty()) other = otherChange(latest.compare);
    if (write_backs == kMaxWriteBacks) {
      return base::Error(fmt::format(
          "{}another writer's change replaced that of {} ({}), and again after each of the {} "
          "times it was written back; apply again",
          failed, valueText(change), other, kMaxWriteBacks));
    }
    base::Logf("[INFO] {}: another writer's change replaced that of {} ({}); writing it back",
               kValueType, valueText(change), otherChange(latest.compare));
    latest = writeAndReadBack(change, latest.after, adding);
    ++write_backs;
    switch (latest.kind) {
      case Written::Kind::kRefused:
        return latest.error->WithPrefix(
            fmt::format("{}another writer's change replaced that of {} ({}), and writing it "
                        "back was refused: ",
                        failed, valueText(change), other));
      case Written::Kind::kReadBackFailed:
        return readBackFailed(change, adding, failed, latest);
      case Written::Kind::kReadBack:
        break;
    }
  }
  if (adding) change.data.SetId(change.id);
  if (lost_answer) {
    change.data.AddWarning(
        fmt::format("{}: the service's answer to the change was lost", kValueType),
        fmt::format("The answer was: {}. Then the read-back found {} {}, so the change is "
                    "taken as done.",
                    lost_answer->message(), valueText(change), adding ? "in place" : "gone"));
  }
  if (write_backs > 0) {
    change.data.AddWarning(
        fmt::format("{}: another writer changed the record set {} at the same time", kValueType,
                    change.key.URI()),
        fmt::format("Its change ({}) replaced this one's, so {} was written back over the "
                    "record set as it then was, keeping the other change ({} write-backs, at "
                    "most {}). The service has no conditional write: an older write of another "
                    "process that lands after the last settle read, {} ms after the last "
                    "read-back, still {}.",
                    other, valueText(change), write_backs, kMaxWriteBacks, window.count(),
                    adding ? "removes the value unseen, which the next plan of this workspace "
                             "shows"
                           : "brings the value back unseen, and no workspace manages it then"));
  }
  return base::Ok();
}

base::Status changeValue(const ValueChange& change, bool adding) {
  const std::string failed = adding ? "create failed: " : "delete failed: ";
  auto lock = LockRecordSet(change.client, change.key);
  if (!lock.ok()) return lock.error().WithPrefix(failed);
  const auto read_start = std::chrono::steady_clock::now();
  auto current = ReadSharedRecordSet(change.client, change.key, false);
  if (!current.ok()) return current.error().WithPrefix(failed);
  const auto read_took = std::chrono::steady_clock::now() - read_start;
  if (HoldsValue(change.key.Type, recordsOf(*current), change.value) == adding) {
    if (!adding) {
      base::Logf("[INFO] {}: {} was already gone", kValueType, valueText(change));
      return base::Ok();
    }
    change.data.SetId(change.id);
    change.data.AddWarning(
        fmt::format("{}: the value was in the record set already", kValueType),
        fmt::format("{} was there before this create; it is taken for this resource, so "
                    "destroying the resource removes it.",
                    valueText(change)));
    return base::Ok();
  }
  Written first = writeAndReadBack(change, *current, adding);
  switch (first.kind) {
    case Written::Kind::kRefused:
      return first.error->WithPrefix(failed);
    case Written::Kind::kReadBackFailed:
      return readBackFailed(change, adding, failed, first);
    case Written::Kind::kReadBack:
      break;
  }
  const auto window = SettleWindow(read_took + first.write_took);
  return settle(change, adding, failed, std::move(first), window);
}

}  // namespace

base::Result<std::optional<ksvrsdk::RRSet>> ReadSharedRecordSet(const ksvrsdk::Client& client,
                                                                const ksvrsdk::RRSetKey& key,
                                                                bool from_snapshot) {
  auto found = readRecordSet(client, key, "", from_snapshot);
  if (!found.ok() || !found->has_value()) return found;
  if (resourceTypeOf(**found) == "kestovar_record") return found;
  auto kind = ofKind(std::move(found), key, "kestovar_record");
  return kind.error().WithPrefix(
      fmt::format("{} holds values of plain record sets only, and ", kValueType));
}

base::Status AddRecordValue(const ValueChange& change) { return changeValue(change, true); }

base::Status RemoveRecordValue(const ValueChange& change) { return changeValue(change, false); }

}  // namespace kestovar
