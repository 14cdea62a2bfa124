// Checks of one planned record set against the others planned in this process and against its
// live zone. The host plans each resource on its own, concurrently, so each plan is checked
// against the plans that came before it and then kept for those that follow: of a pair, the
// second to arrive reports, naming the first.
//
// Errors, since the service would hold data that DNS does not allow or a resource would
// overwrite another:
// - two resources of the configuration for one record set (its zone, owner name and type equal
//   however written);
// - a CNAME beside other data at one name in the configuration (RFC 1034 section 3.6.2; RRSIG
//   and NSEC may stand beside it, RFC 4035);
// - a CNAME at the zone's apex, which always holds the zone's SOA and NS records.
// Warnings, since the service serves them and many resolvers and mail servers cope:
// - a CNAME beside other data in the live zone: the live record set may be deleted by a plan
//   that comes later (or applied earlier) in the same run, which the provider cannot know; its
//   deletes planned earlier are left out;
// - an MX, SRV or NS target that is a CNAME, in the configuration or in the live zone (RFC 2181
//   section 10.3, RFC 2782).
// Each finding names both resources, or the resource and the live record set; a warning is given
// once per pair. Only the plans of CNAMEs and of record sets with targets consult the live zone
// (NeedsLiveZone), so that plans of other record sets cost no listing.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "kestovar/checks/live_zones.h"
#include "kestovar/checks/planned_record_set.h"
#include "schema/host/diagnostics.h"
#include "schema/host/value.h"

namespace kestovar {

// Thread-safe.
class CrossChecks {
 public:
  // Checks the record set a resource plans, from its `config`, and keeps it for later plans.
  // `had_prior`: the resource exists already. The second plan of a replacement (no prior, the
  // config of a plan with a prior kept earlier) is the same resource: it passes unchecked.
  // `live`: the zone as listed; none: no live checks.
  schema::Diagnostics Plan(const PlannedRecordSet& planned, const schema::Value& config,
                           bool had_prior, const LiveZone* live);
  // A planned delete of `deleted`: live checks leave its record set out from now on.
  void Delete(const PlannedRecordSet& deleted);
  // Whether Plan checks `planned` against its live zone: a CNAME, or a record set with targets.
  static bool NeedsLiveZone(const PlannedRecordSet& planned);

 private:
  struct Entry {
    PlannedRecordSet record_set;
    schema::Value config;
    bool had_prior = false;
    bool paired = false;  // its replacement's second plan came
  };

  // The earlier plan whose second plan this is, marked paired; nullptr when there is none.
  Entry* firstPlanOf(const PlannedRecordSet& planned, const schema::Value& config, bool had_prior);
  void checkConfigured(const Entry& entry, schema::Diagnostics& out);
  void checkLive(const Entry& entry, const LiveZone& live, schema::Diagnostics& out);
  // Whether a warning about the pair of `a` and `b` was given before, marking it given.
  bool reportedBefore(const std::string& a, const std::string& b);
  bool plannedOrDeleted(const std::string& zone_key, const LiveRecordSet& live) const;

  std::mutex mutex_;
  std::vector<std::unique_ptr<Entry>> entries_;
  std::map<std::string, std::vector<Entry*>> by_owner_;
  std::map<std::string, std::vector<Entry*>> by_target_;
  std::set<std::string> deleted_;  // keys as RecordSetKeyText writes them
  std::set<std::string> reported_;
};

}  // namespace kestovar
