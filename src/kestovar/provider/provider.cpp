/*
 * Assembles the provider that the host talks to: the settings of its block, the resources and data
 * sources, and the hooks for plans, moves, errors and lists. Provider() only wires these together;
 * the client comes into being when the host runs the configure closure, which first passes the
 * resolved settings to the plan checks and then to providerConfigure. The resulting client travels
 * as schema::Meta to the operations and finally to providerStop. The plan checks are one object
 * shared by the configure and plan-check closures.
 */
#include "kestovar/provider/provider.h"

#include <fmt/format.h>

#include "kestovar/checks/zone_plan_checks.h"
#include "kestovar/data_sources/data_source_kestovar_groups.h"
#include "kestovar/data_sources/data_source_kestovar_pool_items.h"
#include "kestovar/data_sources/data_source_kestovar_pools.h"
#include "kestovar/data_sources/data_source_kestovar_probes.h"
#include "kestovar/data_sources/data_source_kestovar_record.h"
#include "kestovar/functions/functions.h"
#include "kestovar/provider/config.h"
#include "kestovar/provider/destroy_warnings.h"
#include "kestovar/provider/error_advice.h"
#include "kestovar/provider/identities.h"
#include "kestovar/provider/list_resources.h"
#include "kestovar/provider/move_state.h"
#include "kestovar/provider/timeouts.h"
#include "kestovar/records/shared_record_sets.h"
#include "kestovar/resources/resource_kestovar_dirpool.h"
#include "kestovar/resources/resource_kestovar_event.h"
#include "kestovar/resources/resource_kestovar_groups.h"
#include "kestovar/resources/resource_kestovar_notification.h"
#include "kestovar/resources/resource_kestovar_probe_http.h"
#include "kestovar/resources/resource_kestovar_probe_ping.h"
#include "kestovar/resources/resource_kestovar_rdpool.h"
#include "kestovar/resources/resource_kestovar_record.h"
#include "kestovar/resources/resource_kestovar_record_value.h"
#include "kestovar/resources/resource_kestovar_tcpool.h"

namespace kestovar {

namespace {

constexpr const char* kProviderDescription =
    "Manages record sets, pools, probes, directional groups, notifications and events of the "
    "Kestovar managed DNS service through its REST API. The provider signs in with a user name and "
    "password; each setting can also come from "
    "its environment variable (`KESTOVAR_USERNAME`, `KESTOVAR_PASSWORD`, `KESTOVAR_BASEURL`).";

// The largest request_timeout: a day.
constexpr int64_t kMaxRequestTimeout = 86400;
// Upper bound of max_requests_per_second; the lower bound is 0, which stands for no fixed rate.
constexpr int64_t kMaxRequestsPerSecond = 100000;
// Bounds of answer_memory_limit in MiB: one largest answer (64 MiB) with its decoding, and 1 TiB.
constexpr int64_t kMinAnswerMemoryLimit = 256;
// The lower bound follows from an answer taking its size and three times that more while decoded:
// 64 + 3 * 64 = 256 MiB. The upper one is 2^20 = 1048576 MiB.
constexpr int64_t kMaxAnswerMemoryLimit = int64_t{1} << 20;

// Collects the problem in the returned Validation instead of failing the call, so the host can
// report it with others; an empty result means the value is accepted.
schema::Validation validRequestTimeout(const schema::Datum& value, const std::string& key) {
  schema::Validation v;
  const int64_t seconds = value.AsInt();
  // Both ends are allowed: 1 and 86400 pass, 0 and 86401 do not. Zero is refused because no
  // request could finish in no time.
  if (seconds < 1 || seconds > kMaxRequestTimeout) {
    v.errors.push_back(fmt::format("expected {} to be in the range (1 - {}), got {}", key,
                                   kMaxRequestTimeout, seconds));
  }
  return v;
}

// A number setting that must lie between `low` and `high`.
schema::ValidateFunc inRange(int64_t low, int64_t high) {
  // The bounds are captured by value, as the returned function is kept in the schema long after
  // this call has ended.
  return [low, high](const schema::Datum& value, const std::string& key) {
    schema::Validation v;
    const int64_t n = value.AsInt();
    // Both bounds belong to the range, so inRange(0, 100) takes 0 as well as 100.
    if (n < low || n > high) {
      v.errors.push_back(
          fmt::format("expected {} to be in the range ({} - {}), got {}", key, low, high, n));
    }
    return v;
  };
}

}  // namespace

// The keys are also read by name in providerConfigure and by the plan checks, so renaming a
// setting means changing its readers too. Only username and password are required; the other
// settings are optional and carry a default. Each setting also names an environment variable.
schema::SchemaMap providerSchema() {
  using schema::ValueType;
  // The two percent settings work on the record sets of one zone: with max_zone_delete_percent at
  // 25 and 200 record sets listed, 50 deletions may pass and the 51st fails its plan. A new number
  // setting needs a validate function here, since providerConfigure passes the values on without
  // checking ranges itself.
  return {
      {"username",
       {.type = ValueType::kString,
        .required = true,
        .env_default = "KESTOVAR_USERNAME",
        .description = "Kestovar Username."}},
      // Sensitive so the host never shows the password in plans or output.
      {"password",
       {.type = ValueType::kString,
        .required = true,
        .sensitive = true,
        .env_default = "KESTOVAR_PASSWORD",
        .description = "Kestovar User Password"}},
      {"answer_memory_limit",
       {.type = ValueType::kInt,
        .optional = true,
        .default_value = kDefaultAnswerMemoryLimit,
        .env_default = "KESTOVAR_ANSWER_MEMORY_LIMIT",
        .description = "Most memory in MiB that the answers being read from the service may "
                       "take at once, for all resources together: an answer holds its size, and "
                       "three times that more while it is decoded. An answer that does not fit "
                       "fails with an error that says how large it is. The default holds four "
                       "answers of 60 MB at once (the largest answer is 64 MiB); raise it for "
                       "more, or lower it on a machine with little memory.",
        .validate = inRange(kMinAnswerMemoryLimit, kMaxAnswerMemoryLimit)}},
      {"baseurl",
       {.type = ValueType::kString,
        .optional = true,
        .default_value = kDefaultBaseURL,
        .env_default = "KESTOVAR_BASEURL",
        .description = "Kestovar Base URL"}},
      {"request_timeout",
       {.type = ValueType::kInt,
        .optional = true,
        .default_value = kDefaultRequestTimeout,
        .env_default = "KESTOVAR_REQUEST_TIMEOUT",
        .description = "Longest time in seconds that one request to the service may take, "
                       "from connecting to the last byte of the answer, with its retries and "
                       "pauses. A request whose pause (one the service asked for with "
                       "`Retry-After`, which holds every request) would end later fails at "
                       "once. Raise it on slow links.",
        .validate = validRequestTimeout}},
      {"max_requests_per_second",
       {.type = ValueType::kInt,
        .optional = true,
        .default_value = int64_t{0},
        .env_default = "KESTOVAR_MAX_REQUESTS_PER_SECOND",
        .description = "Most requests per second that this provider sends to the service, for "
                       "all resources together. `0` sends freely until the service answers "
                       "429 (too many requests), then slows down and speeds up again while "
                       "the service lets it. Set it a little below your account's limit when "
                       "other tools share that limit.",
        .validate = inRange(0, kMaxRequestsPerSecond)}},
      {"max_retries",
       {.type = ValueType::kInt,
        .optional = true,
        .default_value = int64_t{ksvrsdk::kDefaultMaxRetries},
        .env_default = "KESTOVAR_MAX_RETRIES",
        .description = "How many times one request is sent again after the service answered "
                       "429, or 503 with a `Retry-After` header to a read, each after the "
                       "pause the service asks for or a growing pause of its own; all of it "
                       "within `request_timeout`. The sign-in is tried as often again after a "
                       "5xx answer or a failed connection. `0` reports the first such answer as "
                       "an error.",
        .validate = inRange(0, ksvrsdk::kLargestMaxRetries)}},
      {"allow_unencrypted_http",
       {.type = ValueType::kBool,
        .optional = true,
        .default_value = false,
        .env_default = "KESTOVAR_ALLOW_UNENCRYPTED_HTTP",
        .description = "Allows a `baseurl` with `http://` to a host other than this machine. "
                       "The password and the tokens then cross the network unencrypted, so "
                       "this is for closed test networks only; `http://` to a loopback address "
                       "(`127.0.0.1`, `::1`, `localhost`) needs no such permission."}},
      {"zone_snapshots",
       {.type = ValueType::kBool,
        .optional = true,
        .default_value = true,
        .env_default = "KESTOVAR_ZONE_SNAPSHOTS",
        .description = "Reads the record sets and pools of a zone for plan, refresh and import "
                       "with one listing of the zone (a few pages) instead of one request each. "
                       "The read after a change, and every read in a zone that this run has "
                       "changed, still asks the service for the one record set. Set `false` "
                       "for one request per record set; plans then check record sets "
                       "against each other but not against the live zone."}},
      {"max_zone_delete_percent",
       {.type = ValueType::kInt,
        .optional = true,
        .default_value = kDefaultMaxZoneDeletePercent,
        .env_default = "KESTOVAR_MAX_ZONE_DELETE_PERCENT",
        .description = "Most record sets of one zone, in percent of those its listing holds, "
                       "that one plan may delete: destroys (`terraform destroy` and "
                       "`plan -destroy` too), resources left out of the configuration and "
                       "replacements that move a record set to another name or type. The plan "
                       "of the resource that goes past it fails, naming the zone and the counts; "
                       "zones of at most 10 record sets are never stopped. Setting "
                       "`KESTOVAR_ALLOW_ZONE_DELETES` to the zone (zones separated by commas, or "
                       "`all`) lets one run pass. `100` turns the guard off.",
        .validate = inRange(0, 100)}},
      {"max_zone_change_percent",
       {.type = ValueType::kInt,
        .optional = true,
        .default_value = kDefaultMaxZoneChangePercent,
        .env_default = "KESTOVAR_MAX_ZONE_CHANGE_PERCENT",
        .description = "Most record sets of one zone, in percent of those its listing holds, "
                       "that one plan may delete, update or replace, counted as for "
                       "`max_zone_delete_percent`. Setting `KESTOVAR_ALLOW_ZONE_CHANGES` to the "
                       "zone (or `all`) lets one run pass. `100`, the default, turns this guard "
                       "off.",
        .validate = inRange(0, 100)}},
  };
}

// The order matters in two places: the resource map must be complete before CheckSharedRecordSets
// gets it, and both maps are moved into the provider, so nothing may be added to them afterwards.
// Nothing here contacts the service.
std::shared_ptr<schema::Provider> Provider() {
  schema::ResourceMap resources;
  // Each resource goes through withTimeouts, which adds the `timeouts` block and puts its create,
  // update and delete under a deadline. A resource registered without it would have neither.
  resources["kestovar_record"] = withTimeouts(resourceKestovarRecord());
  resources["kestovar_record_value"] = withTimeouts(resourceKestovarRecordValue());
  resources["kestovar_tcpool"] = withTimeouts(resourceKestovarTcpool());
  resources["kestovar_rdpool"] = withTimeouts(resourceKestovarRdpool());
  resources["kestovar_dirpool"] = withTimeouts(resourceKestovarDirpool());
  resources["kestovar_probe_ping"] = withTimeouts(resourceKestovarProbePing());
  resources["kestovar_probe_http"] = withTimeouts(resourceKestovarProbeHTTP());
  resources["kestovar_geo_group"] = withTimeouts(resourceKestovarGeoGroup());
  resources["kestovar_ip_group"] = withTimeouts(resourceKestovarIPGroup());
  resources["kestovar_notification"] = withTimeouts(resourceKestovarNotification());
  resources["kestovar_event"] = withTimeouts(resourceKestovarEvent());
  // Runs on the finished map, after the wrapping, so a record-set type added below this line would
  // be left out.
  CheckSharedRecordSets(resources);

  // Data sources are registered as they are: withTimeouts covers only create, update and delete,
  // which they do not have.
  schema::DataSourceMap data_sources;
  data_sources["kestovar_record"] = dataSourceKestovarRecord();
  data_sources["kestovar_records"] = dataSourceKestovarRecords();
  data_sources["kestovar_tcpool"] = dataSourceKestovarTcpool();
  data_sources["kestovar_rdpool"] = dataSourceKestovarRdpool();
  data_sources["kestovar_dirpool"] = dataSourceKestovarDirpool();
  data_sources["kestovar_probes"] = dataSourceKestovarProbes();
  data_sources["kestovar_accounts"] = dataSourceKestovarAccounts();
  data_sources["kestovar_geo_groups"] = dataSourceKestovarGeoGroups();
  data_sources["kestovar_ip_groups"] = dataSourceKestovarIPGroups();
  data_sources["kestovar_probe_alerts"] = dataSourceKestovarProbeAlerts();
  data_sources["kestovar_events"] = dataSourceKestovarEvents();
  data_sources["kestovar_notifications"] = dataSourceKestovarNotifications();

  // Held by a shared pointer because two closures use the same object: configure gives it the
  // settings, and the plan check below relies on them. Each closure keeps it alive after this
  // function returns.
  auto plan_checks = std::make_shared<ZonePlanChecks>();
  auto configure = [plan_checks](schema::ResourceData& d) {
    // Comes before the client is built, so the plan checks have their settings whether or not
    // providerConfigure succeeds.
    plan_checks->Configure(d);
    return providerConfigure(d);
  };
  // The maps are empty for this function from here on; the setters below add the parts that the
  // constructor does not take.
  auto provider = std::make_shared<schema::Provider>(providerSchema(), std::move(resources),
                                                     configure, providerStop, kProviderDescription,
                                                     std::move(data_sources));
  provider->SetFunctions(ProviderFunctions());
  // Lets `moved` blocks change a record set's type without deleting and creating it.
  provider->SetMoves(RecordSetMoves());
  provider->SetDestroyChecks(RecordSetDestroyChecks());
  provider->SetErrorDetail(ErrorAdvice);
  // The captured copy of plan_checks is the object configured above; a second ZonePlanChecks here
  // would never see the provider's settings.
  provider->SetPlanCheck([plan_checks](const std::string& type_name, const schema::Value& prior,
                                       const schema::Value& planned, const schema::Value& config,
                                       const schema::Meta& meta) {
    return plan_checks->Check(type_name, prior, planned, config, meta);
  });
  // The type names used as keys in the identities and lists must equal those registered as
  // resources above, since they are matched as text.
  provider->SetIdentities(ResourceIdentities());
  provider->SetListResources(ListResources());
  return provider;
}

void providerStop(const schema::Meta& meta) {
  // The meta may hold no client, for instance when configuring failed; then there is nothing to
  // stop.
  if (auto* client = schema::MetaAs<ksvrsdk::Client>(meta)) client->Stop();
}

// Reads nine settings into a Config and lets it build the client. The two percent limits are
// absent because they concern plans, not requests; the plan checks take them from the same
// ResourceData.
base::Result<schema::Meta> providerConfigure(schema::ResourceData& d) {
  // Filled by position, so the order must match the fields of Config. Several neighbours are of
  // the same type, and swapping two of them would still compile.
  Config config{d.GetString("username"),
                d.GetString("password"),
                d.GetString("baseurl"),
                d.GetInt("request_timeout"),
                d.GetInt("max_requests_per_second"),
                d.GetInt("max_retries"),
                d.GetBool("allow_unencrypted_http"),
                d.GetBool("zone_snapshots"),
                d.GetInt("answer_memory_limit")};
  auto client = config.Client();
  // The error goes to the host unchanged, and no meta is handed out without a client.
  if (!client.ok()) return client.error();
  // The client is moved out of the result into the meta, which the host then passes to each
  // operation.
  return schema::Meta(std::move(client).value());
}

}  // namespace kestovar
