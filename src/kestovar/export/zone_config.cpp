/*
 * Turns the record sets of a zone into Terraform text: resource blocks, matching import blocks and
 * a list of refusals. RenderZone hands the work to a writer that sorts the sets, decides once
 * between a for_each map and separate blocks, then checks and converts one set at a time.
 * Converted objects collect in entries_ (map form) or written_ (own block), refused ones in
 * refused_, and finish assembles the output from these. A pool is written before its probes,
 * notifications and events, which refer to its address. One ResourceNames serves the whole run, so
 * processing order decides the numeric suffixes.
 */
#include "kestovar/export/zone_config.h"

#include <algorithm>

#include <fmt/format.h>

#include "kestovar/export/hcl.h"
#include "kestovar/export/pool_blocks.h"
#include "kestovar/export/pool_item_blocks.h"
#include "kestovar/export/resource_names.h"
#include "kestovar/export/settings_block.h"
#include "kestovar/records/common.h"
#include "kestovar/records/dns_compare.h"

namespace kestovar::exporter {

namespace {

// The name of the one kestovar_record resource that uses for_each, and of its locals map.
constexpr const char* kRecordsName = "records";
// The default TTL of kestovar_record: a record set with it leaves ttl out.
constexpr int64_t kDefaultRecordTTL = 3600;
// Record types the service keeps for itself.
constexpr const char* kServiceOwnedType = "SOA";

// Changes only the ASCII letters A to Z, whatever the locale, so the bytes of UTF-8 characters
// pass through as they are.
std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// A resource as written: its block and the text its import block gives as id.
struct Written {
  std::string type;
  std::string name;
  Body body;
  // An HCL expression with its quotes already in place; finish writes it unchanged, so it must not
  // be quoted a second time.
  std::string import_id;
};

// A plain record set in the for_each map.
struct MapEntry {
  // Comes from ResourceNames, so it is a unique identifier that can stand unquoted in the map; it
  // is also the each.key of the instance.
  std::string key;
  Body value;
};

// The record data of a plain record set as a user writes it: TXT data as the one text its
// strings carry, unless that text would read back as other strings.
std::vector<std::string> plainRdata(const ksvrsdk::RRSet& rrset) {
  std::vector<std::string> out = rrset.RData.value_or(std::vector<std::string>{});
  if (rrset.RRType != "TXT") return out;
  for (auto& entry : out) {
    std::string content = TxtContent(entry);
    // The text replaces the entry only if TxtContent maps it to itself, so reading it again gives
    // the same content. Otherwise the entry keeps the form the service gave.
    if (TxtContent(content) == content) entry = std::move(content);
  }
  return out;
}

// Keeps references to the zone and options, so both must outlive it. Render moves the collected
// bodies and refusals out, so a writer is good for one call.
class ZoneWriter {
 public:
  ZoneWriter(const ZoneContents& zone, const ZoneOptions& options)
      : zone_(zone), options_(options) {}

  ZoneConfig Render() {
    std::vector<const ZoneRecordSet*> sets;
    for (const auto& set : zone_.record_sets) sets.push_back(&set);
    // Names get "_2", "_3" in the order they are requested, so sorting by owner and type keeps
    // them independent of the listing order. Sets with equal keys stay in listing order. The sort
    // moves pointers, leaving the caller's vector alone.
    std::stable_sort(sets.begin(), sets.end(),
                     [this](const auto* a, const auto* b) { return sortKey(*a) < sortKey(*b); });
    // The choice must be made before the first recordSet call, because plainRecord shapes its body
    // by it. Sets refused later still count here: six plain sets of which one is refused give a
    // map of five entries.
    size_t plain = 0;
    for (const auto* set : sets) plain += set->resource_type == "kestovar_record" ? 1 : 0;
    use_map_ = options_.for_each && plain >= kForEachFrom;
    for (const auto* set : sets) recordSet(*set);
    return finish();
  }

 private:
  std::pair<std::string, std::string> sortKey(const ZoneRecordSet& set) const {
    return {lower(RelativeOwner(set.rrset.OwnerName, zone_.zone)), set.rrset.RRType};
  }

  // The zone keeps its final dot, so ids in "example.com." start with "example.com./".
  std::string importPrefix() const { return zone_.zone + "/"; }

  void refuse(std::string object, std::string reason) {
    refused_.push_back({std::move(object), std::move(reason)});
  }

  void recordSet(const ZoneRecordSet& set) {
    const auto& rrset = set.rrset;
    const std::string what = fmt::format("record set {} {}", rrset.OwnerName, rrset.RRType);
    const std::string relative = RelativeOwner(rrset.OwnerName, zone_.zone);
    // Name and type become parts of import ids joined by "/", so they are checked before anything
    // is written, for plain sets and pools alike. The first check that fails gives the one reason
    // listed for the set.
    if (auto st = checkKeyPart("name", relative); !st.ok())
      return refuse(what, st.error().message());
    if (auto st = checkKeyPart("type", rrset.RRType); !st.ok()) {
      return refuse(what, st.error().message());
    }
    if (rrset.RRType == kServiceOwnedType) {
      return refuse(what, "the service keeps the zone's SOA record set itself");
    }
    if (set.resource_type.empty()) {
      auto context = ksvrsdk::GetContext(rrset.Profile);
      return refuse(what, fmt::format("no resource type manages a pool whose profile \"@context\" "
                                      "is {}",
                                      context.ok() ? *context : "missing"));
    }
    // Owner "www" with type A gives the base "www_a". Whatever is not a plain record is a pool
    // from here on, as the empty resource type was refused above.
    const std::string base = NamePart(relative) + "_" + lower(rrset.RRType);
    if (set.resource_type == "kestovar_record") return plainRecord(rrset, relative, base);
    pool(set, relative, base, what);
  }

  void plainRecord(const ksvrsdk::RRSet& rrset, const std::string& relative,
                   const std::string& base) {
    const std::string name = names_.Unique(base);
    Body body;
    // Map entries leave the zone out because mapResource sets it once on the shared resource.
    if (!use_map_) body.Attribute("zone", "local.zone");
    body.Attribute("name", Quoted(relative));
    body.Attribute("type", Quoted(rrset.RRType));
    if (use_map_) {
      // An entry carries its ttl even when it is the default 3600, since mapResource reads
      // each.value.ttl for all instances. A block of its own leaves 3600 out but writes, say, 300.
      body.Attribute("ttl", Number(rrset.TTL));
    } else if (rrset.TTL != kDefaultRecordTTL) {
      body.Attribute("ttl", Quoted(Number(rrset.TTL)));
    }
    body.Attribute("rdata", QuotedList(plainRdata(rrset)));
    if (use_map_) {
      // No import id is stored here; the for_each import block builds it from the entry's name and
      // type.
      entries_.push_back({name, std::move(body)});
      return;
    }
    written_.push_back({"kestovar_record", name, std::move(body),
                        Quoted(importPrefix() + relative + "/" + rrset.RRType)});
  }

  void pool(const ZoneRecordSet& set, const std::string& relative, const std::string& base,
            const std::string& what) {
    const auto& rrset = set.rrset;
    const OwnerExpressions literal{"local.zone", Quoted(relative)};
    Body body;
    // A resource type that is neither tcpool nor rdpool is taken as a directional pool, so a new
    // pool type needs its own branch here.
    base::Status st = set.resource_type == "kestovar_tcpool"   ? TcpoolBody(rrset, literal, body)
                      : set.resource_type == "kestovar_rdpool" ? RdpoolBody(rrset, literal, body)
                                                               : DirpoolBody(rrset, literal, body);
    // The items would refer to a resource that is not in the file, so they are refused with their
    // pool. No name has been requested yet, so a refused pool uses up no suffix.
    if (!st.ok()) {
      refuse(what, st.error().message());
      refuseItems(set, "its pool is not exported");
      return;
    }
    const std::string name = names_.Unique(base);
    // Only a directional pool has the record type in its import id: "example.com./www/A", against
    // "example.com./www" for the other two kinds.
    const bool typed = set.resource_type == "kestovar_dirpool";
    written_.push_back({set.resource_type, name, std::move(body),
                        Quoted(importPrefix() + relative + (typed ? "/" + rrset.RRType : ""))});
    const std::string address = set.resource_type + "." + name;
    // The items take zone and name from the pool resource, as in kestovar_tcpool.www_a.name,
    // rather than as literals. Terraform derives from such references that the pool must exist
    // before its items.
    const OwnerExpressions owner{address + ".zone", address + ".name"};
    probes(set, relative, owner);
    notifications(set, relative, owner);
    events(set, relative, owner);
  }

  // Describes the items in the same words as probes, notifications and events do, so an object
  // reads alike in the refusal list whichever path refused it.
  void refuseItems(const ZoneRecordSet& set, const std::string& reason) {
    const std::string of = " of " + set.rrset.OwnerName;
    for (const auto& p : set.items.probes) {
      refuse(fmt::format("probe {} ({}){}", p.ID, p.ProbeType, of), reason);
    }
    for (const auto& n : set.items.notifications) refuse("notification " + n.Email + of, reason);
    for (const auto& e : set.items.events) refuse("event " + e.ID + of, reason);
  }

  void probes(const ZoneRecordSet& set, const std::string& relative,
              const OwnerExpressions& owner) {
    const std::string base = NamePart(relative);
    for (const auto& probe : set.items.probes) {
      const std::string what =
          fmt::format("probe {} ({}) of {}", probe.ID, probe.ProbeType, set.rrset.OwnerName);
      const std::string type = ProbeResourceType(probe.ProbeType);
      if (type.empty()) {
        refuse(what, "no resource type manages probes of type " + probe.ProbeType);
        // A refused probe does not stop the loop; the pool and its remaining probes are still
        // written.
        continue;
      }
      if (auto st = checkKeyPart("probe id", probe.ID); !st.ok()) {
        refuse(what, st.error().message());
        continue;
      }
      Body body;
      if (auto st = ProbeBody(probe, owner, body); !st.ok()) {
        refuse(what, st.error().message());
        continue;
      }
      // The name is requested only once the body has succeeded, so refused probes leave no gaps in
      // the numbering. Two DNS probes of "www" become "www_dns" and "www_dns_2", if those names
      // are still free.
      written_.push_back({type, names_.Unique(base + "_" + lower(probe.ProbeType)), std::move(body),
                          Quoted(importPrefix() + relative + "/" + probe.ID)});
    }
  }

  void notifications(const ZoneRecordSet& set, const std::string& relative,
                     const OwnerExpressions& owner) {
    for (const auto& n : set.items.notifications) {
      if (auto st = checkKeyPart("email", n.Email); !st.ok()) {
        refuse("notification " + n.Email + " of " + set.rrset.OwnerName, st.error().message());
        continue;
      }
      Body body;
      NotificationBody(n, owner, set.rrset.RRType, body);
      const std::string local = n.Email.substr(0, n.Email.find('@'));
      written_.push_back(
          {"kestovar_notification", names_.Unique(NamePart(relative) + "_" + NamePart(local)),
           std::move(body),
           Quoted(fmt::format("{}{}/{}/{}", importPrefix(), relative, set.rrset.RRType, n.Email))});
    }
  }

  void events(const ZoneRecordSet& set, const std::string& relative,
              const OwnerExpressions& owner) {
    std::vector<const ksvrsdk::EventInfoDTO*> sorted;
    for (const auto& e : set.items.events) sorted.push_back(&e);
    // All events of an owner share the base "<owner>_event", so the suffix alone tells them apart.
    // Ordering by the start text and then the id keeps the suffixes independent of the order in
    // which the service lists them.
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto* a, const auto* b) {
      return std::pair(a->Start.Format(), a->ID) < std::pair(b->Start.Format(), b->ID);
    });
    for (const auto* e : sorted) {
      if (auto st = checkKeyPart("event id", e->ID); !st.ok()) {
        refuse("event " + e->ID + " of " + set.rrset.OwnerName, st.error().message());
        continue;
      }
      Body body;
      EventBody(*e, owner, set.rrset.RRType, body);
      written_.push_back(
          {"kestovar_event", names_.Unique(NamePart(relative) + "_event"), std::move(body),
           Quoted(fmt::format("{}{}/{}/{}", importPrefix(), relative, set.rrset.RRType, e->ID))});
    }
  }

  void mapResource(Body& file, Body& imports) {
    Body& resource = file.Block(fmt::format("resource \"kestovar_record\" \"{}\"", kRecordsName));
    resource.Attribute("for_each", fmt::format("local.{}", kRecordsName));
    resource.BlankLine();
    resource.Attribute("zone", "local.zone");
    // These must be the attribute names plainRecord puts into each map entry, because they are
    // read back as each.value.<name>.
    for (const char* attribute : {"name", "type", "ttl", "rdata"}) {
      resource.Attribute(attribute, fmt::format("each.value.{}", attribute));
    }
    // The id is put together by hand because its ${each.value...} parts must stay live templates.
    // For "www" and type A it evaluates to "example.com./www/A", the same form plainRecord writes
    // for a single block.
    Body& import = imports.Block("import");
    import.Attribute("for_each", fmt::format("local.{}", kRecordsName));
    import.Attribute("to", fmt::format("kestovar_record.{}[each.key]", kRecordsName));
    import.Attribute(
        "id", "\"" + TemplateText(importPrefix()) + "${each.value.name}/${each.value.type}\"");
  }

  ZoneConfig finish() {
    ZoneConfig out;
    // Tests the entries rather than use_map_: if every plain set was refused, there is no map, and
    // the lower Terraform version is enough.
    const bool mapped = !entries_.empty();
    Body file;
    SettingsBlocks(mapped ? kForEachImportVersion : kImportVersion, file);
    file.BlankLine();
    Body& locals = file.Block("locals");
    locals.Attribute("zone", Quoted(zone_.zone));
    Body imports;
    if (mapped) {
      locals.BlankLine();
      Body& map = locals.Block(fmt::format("{} =", kRecordsName));
      // Assigning to the reference Block returns fills the new block with the body built earlier;
      // entry.value is moved from and must not be read afterwards.
      for (auto& entry : entries_) map.Block(entry.key + " =") = std::move(entry.value);
      file.BlankLine();
      mapResource(file, imports);
      out.resources += entries_.size();
    }
    for (auto& w : written_) {
      file.BlankLine();
      file.Block(fmt::format("resource \"{}\" \"{}\"", w.type, w.name)) = std::move(w.body);
      // The separator depends on what is already there, so the imports text does not begin with a
      // blank line when no for_each import precedes.
      if (!imports.Empty()) imports.BlankLine();
      Body& import = imports.Block("import");
      import.Attribute("to", w.type + "." + w.name);
      import.Attribute("id", w.import_id);
    }
    out.resources += written_.size();
    out.main = file.Render();
    out.imports = imports.Render();
    out.refused = std::move(refused_);
    return out;
  }

  const ZoneContents& zone_;
  const ZoneOptions& options_;
  bool use_map_ = false;
  // Shared by map keys and resources of all types, so a name occurs once in the whole
  // configuration, not just once per type.
  ResourceNames names_;
  std::vector<MapEntry> entries_;
  std::vector<Written> written_;
  std::vector<Refusal> refused_;
};

}  // namespace

ZoneConfig RenderZone(const ZoneContents& zone, const ZoneOptions& options) {
  return ZoneWriter(zone, options).Render();
}

// An empty list still gives the heading line; a caller that wants no output for it has to test
// first.
std::string RefusalComments(const std::string& heading, const std::vector<Refusal>& refused) {
  std::string out = "# " + heading + "\n";
  for (const auto& r : refused) out += fmt::format("# {}: {}\n", r.object, r.reason);
  return out;
}

}  // namespace kestovar::exporter
