/*
 * Writes the bodies of the probes, notifications and events of a pool, which they name through the
 * owner expressions. Notifications and events are copied field by field and cannot fail, while a
 * probe's details must first be decoded according to its type. That decoding treats everything
 * that is not PING as HTTP, so ProbeBody should be called only for types to which
 * ProbeResourceType gives a name.
 */
#include "kestovar/export/pool_item_blocks.h"

namespace kestovar::exporter {

namespace {

// The defaults of the probe resources' schemas: a value equal to one is left out.
constexpr const char* kDefaultInterval = "FIVE_MINUTES";
constexpr int64_t kDefaultPackets = 3;
constexpr int64_t kDefaultPacketSize = 56;
constexpr const char* kDefaultPoolType = "A";

// Writes all three values even when they are zero. It serves both the named limit blocks and
// total_limits, so the name is left to the caller.
void limitValues(const ksvrsdk::ProbeDetailsLimitDTO& limit, Body& block) {
  block.Attribute("warning", Number(limit.Warning));
  block.Attribute("critical", Number(limit.Critical));
  block.Attribute("fail", Number(limit.Fail));
}

void limitBlocks(const ksvrsdk::ProbeLimits& limits, Body& body) {
  // An absent set of limits writes no blocks; otherwise there is one block per entry, in the
  // container's own order.
  if (!limits) return;
  for (const auto& [name, limit] : *limits) {
    Body& block = body.Block("limit");
    block.Attribute("name", Quoted(name));
    limitValues(limit, block);
  }
}

// With 3 packets of size 56 and no limits nothing is added, and the block renders as "ping_probe
// {}".
void pingDetails(const ksvrsdk::PingProbeDetailsDTO& details, Body& block) {
  if (details.Packets != kDefaultPackets) block.Attribute("packets", Number(details.Packets));
  if (details.PacketSize != kDefaultPacketSize) {
    block.Attribute("packet_size", Number(details.PacketSize));
  }
  limitBlocks(details.Limits, block);
}

void httpDetails(const ksvrsdk::HTTPProbeDetailsDTO& details, Body& block) {
  // Absent transactions are read as an empty list, so the loop adds no blocks.
  for (const auto& t : details.Transactions.value_or(std::vector<ksvrsdk::Transaction>{})) {
    Body& transaction = block.Block("transaction");
    transaction.Attribute("method", Quoted(t.Method));
    transaction.Attribute("url", Quoted(t.URL));
    if (!t.TransmittedData.empty()) {
      transaction.Attribute("transmitted_data", Quoted(t.TransmittedData));
    }
    if (t.FollowRedirects) transaction.Attribute("follow_redirects", "true");
    limitBlocks(t.Limits, transaction);
  }
  if (details.TotalLimits) limitValues(*details.TotalLimits, block.Block("total_limits"));
}

// Missing details take three forms: a null pointer, empty data, or the JSON text "null". The
// pointer is tested first because the other two tests go through it, and detailsBlock dereferences
// it unchecked, so it may run only after this returns true.
bool hasDetails(const ksvrsdk::ProbeInfoDTO& probe) {
  return probe.Details != nullptr && !probe.Details->GetData().empty() &&
         probe.Details->GetData() != "null";
}

// The details block of a PING or HTTP probe that has details.
base::Status detailsBlock(const ksvrsdk::ProbeInfoDTO& probe, Body& body) {
  if (probe.ProbeType == ksvrsdk::kProbeTypePING) {
    // Decoding comes before the call to Block, so details that do not decode leave no empty block
    // behind.
    auto details = probe.Details->PingProbeDetails();
    if (!details.status.ok()) return details.status.error().WithPrefix("its details: ");
    pingDetails(details.record, body.Block("ping_probe"));
  } else {
    auto details = probe.Details->HTTPProbeDetails();
    if (!details.status.ok()) return details.status.error().WithPrefix("its details: ");
    httpDetails(details.record, body.Block("http_probe"));
  }
  return base::Ok();
}

// A pool of type A gets no type attribute; one of type AAAA gets type = "AAAA".
void poolAttributes(const OwnerExpressions& owner, const std::string& rrtype, Body& body) {
  body.Attribute("zone", owner.zone);
  body.Attribute("name", owner.name);
  if (rrtype != kDefaultPoolType) body.Attribute("type", Quoted(rrtype));
}

}  // namespace

std::string ProbeResourceType(const ksvrsdk::ProbeType& type) {
  if (type == ksvrsdk::kProbeTypePING) return "kestovar_probe_ping";
  if (type == ksvrsdk::kProbeTypeHTTP) return "kestovar_probe_http";
  return "";
}

// The common attributes are written before the details are decoded, so on an error the body is
// already partly filled and must not be rendered as a finished resource.
base::Status ProbeBody(const ksvrsdk::ProbeInfoDTO& probe, const OwnerExpressions& owner,
                       Body& body) {
  body.Attribute("zone", owner.zone);
  body.Attribute("name", owner.name);
  if (!probe.PoolRecord.empty()) body.Attribute("pool_record", Quoted(probe.PoolRecord));
  // Written even without agents, as an empty list.
  body.Attribute("agents", QuotedList(probe.Agents.value_or(std::vector<std::string>{})));
  body.Attribute("threshold", Number(probe.Threshold));
  if (probe.Interval != kDefaultInterval) body.Attribute("interval", Quoted(probe.Interval));
  // Returning here also skips the blank line, which would otherwise end the body with nothing
  // after it.
  if (!hasDetails(probe)) return base::Ok();
  body.BlankLine();
  return detailsBlock(probe, body);
}

void NotificationBody(const ksvrsdk::NotificationDTO& notification, const OwnerExpressions& owner,
                      const std::string& rrtype, Body& body) {
  poolAttributes(owner, rrtype, body);
  body.Attribute("email", Quoted(notification.Email));
  for (const auto& record : notification.PoolRecords) {
    body.BlankLine();
    Body& block = body.Block("pool_records");
    block.Attribute("pool_record", Quoted(record.PoolRecord));
    // Only flags that are on are written, so a record with none of them on yields a block with
    // pool_record alone.
    if (record.Notification.Probe) block.Attribute("probe", "true");
    if (record.Notification.Record) block.Attribute("record", "true");
    if (record.Notification.Scheduled) block.Attribute("scheduled", "true");
  }
}

void EventBody(const ksvrsdk::EventInfoDTO& event, const OwnerExpressions& owner,
               const std::string& rrtype, Body& body) {
  poolAttributes(owner, rrtype, body);
  body.Attribute("pool_record", Quoted(event.PoolRecord));
  body.Attribute("event_type", Quoted(event.EventType));
  body.Attribute("start", Quoted(event.Start.Format()));
  // A zero time marks an event without an end, so the attribute is left out rather than written as
  // a date.
  if (!event.End.IsZero()) body.Attribute("end", Quoted(event.End.Format()));
  if (!event.Repeat.empty()) body.Attribute("repeat", Quoted(event.Repeat));
  if (!event.Notify.empty()) body.Attribute("notify", Quoted(event.Notify));
}

}  // namespace kestovar::exporter
