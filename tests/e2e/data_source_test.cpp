// The data sources with the real host: each family reads what the service holds into outputs,
// plans again without changes, and fails naming what it looked up when the object is missing;
// a listing that finds nothing is an empty list.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "fixture/kestovar_fixture.h"

namespace e2e {
namespace {

using nlohmann::json;

// Drives the real host's command line against the emulator and compares the resulting outputs with
// what the emulator stores. A test fills the store through resources, admin calls or both, writes
// main.tf, and runs applyThenEmptyPlan() before anything else, because outputs() and
// StateAttributes() read the state that the apply leaves. Three of the tests then call
// expectPlanError(), which plans with an extra file beside the applied main.tf, so the lookup of
// the missing object is what fails. The paging test reads the emulator's request log instead, and
// clears it before each stretch that it measures.
class DataSourceTest : public KestovarTest {
 protected:
  // The outputs after an apply, by name, with their values.
  json outputs() {
    auto r = Terraform({"output", "-json", "-no-color"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    // With exceptions turned off, text that is not JSON gives a discarded value, which is not an
    // object, so the test reports the raw text instead of ending in a parse exception.
    const json parsed = json::parse(r.out, nullptr, false);
    EXPECT_TRUE(parsed.is_object()) << r.out;
    json values = json::object();
    // EXPECT_TRUE lets the function go on, so this return keeps the loop away from a value without
    // items; callers then get an empty object.
    if (!parsed.is_object()) return values;
    // The host wraps each output in an object that also holds its type and sensitivity; only the
    // value is kept, so tests can write out["www"]["ttl"].
    for (const auto& [name, output] : parsed.items()) values[name] = output["value"];
    return values;
  }

  // The second plan reads the data sources again with nothing pending, so a value that differs
  // between two reads, such as a list in changing order, shows up here as a change. Exit code 0
  // from Plan() counts as "no changes".
  void applyThenEmptyPlan() {
    Apply();
    auto again = Plan();
    EXPECT_EQ(again.exit_code, 0) << again.out << again.err;
  }

  // A plan of `config` (the managed objects kept) fails with `message`.
  void expectPlanError(const std::string& config, const std::string& message) {
    // The host loads every .tf file of the folder as one configuration, so this block joins
    // main.tf and its address must not repeat one used there.
    workspace_.WriteFile("missing.tf", config);
    auto plan = Plan();
    EXPECT_EQ(plan.exit_code, 1) << plan.out << plan.err;
    // The message must stand unbroken on stderr, so a change to the provider's wording or to its
    // path format has to be made in these tests too.
    EXPECT_NE(plan.err.find(message), std::string::npos) << plan.err;
    // An empty .tf file adds nothing to the configuration, so the next call or plan starts again
    // from main.tf alone.
    workspace_.WriteFile("missing.tf", "");
  }

  // Looks for the full owner name with its trailing dot, as the store holds it, and gives JSON
  // null when nothing matches. Callers that index the result rely on the record set being there.
  json storedRRSet(const std::string& owner_name, const std::string& type) const {
    for (const auto& r : StoredRRSets()) {
      if (r["ownerName"] == owner_name && r["rrtype"] == type) return r;
    }
    return nullptr;
  }
};

TEST_F(DataSourceTest, RecordSetsReadWhatTheServiceHolds) {
  // Data blocks with literal arguments need depends_on, or they would be read while planning,
  // before the records exist; `static` gets the same order by referring to its pool. The record
  // `copy` takes its ttl and rdata from a data source, and `all` waits for `copy`, so it is read
  // after all four record sets are written. Its zone is spelled without the final dot, which must
  // find the same zone.
  workspace_.WriteMain(Main(R"(
resource "kestovar_record" "www" {
  zone  = "example.com."
  name  = "www"
  type  = "A"
  ttl   = "300"
  rdata = ["192.0.2.1", "192.0.2.2"]
}

resource "kestovar_record" "info" {
  zone  = "example.com."
  name  = "info"
  type  = "TXT"
  rdata = ["hello world"]
}

resource "kestovar_rdpool" "static" {
  zone  = "example.com."
  name  = "static"
  rdata = ["192.0.2.30"]
}

data "kestovar_record" "www" {
  zone       = "example.com."
  name       = "www"
  type       = "A"
  depends_on = [kestovar_record.www]
}

data "kestovar_record" "static" {
  zone = kestovar_rdpool.static.zone
  name = kestovar_rdpool.static.name
  type = "A"
}

data "kestovar_records" "all" {
  zone = "example.com"
  depends_on = [kestovar_record.www, kestovar_record.info, kestovar_rdpool.static,
  kestovar_record.copy]
}

data "kestovar_records" "txt" {
  zone       = "example.com."
  type       = "TXT"
  depends_on = [kestovar_record.info]
}

data "kestovar_records" "by_name" {
  zone       = "example.com."
  name       = "www.example.com."
  depends_on = [kestovar_record.www]
}

data "kestovar_records" "empty_zone" {
  zone = "nothing.example."
}

data "kestovar_records" "no_mx" {
  zone       = "example.com."
  type       = "MX"
  depends_on = [kestovar_record.www]
}

resource "kestovar_record" "copy" {
  zone  = "example.com."
  name  = "copy"
  type  = "A"
  ttl   = data.kestovar_record.www.ttl
  rdata = data.kestovar_record.www.rdata
}

output "www" { value = data.kestovar_record.www }
output "static_pool" { value = data.kestovar_record.static.pool }
output "all" { value = data.kestovar_records.all.records }
output "txt" { value = data.kestovar_records.txt.records }
output "by_name" { value = data.kestovar_records.by_name.records }
output "empty_zone" { value = data.kestovar_records.empty_zone.records }
output "no_mx" { value = data.kestovar_records.no_mx.records }
)"));
  applyThenEmptyPlan();

  const json out = outputs();
  const json www = storedRRSet("www.example.com.", "A");
  // Stops here if the record is absent, since the comparisons below index into it.
  ASSERT_FALSE(www.is_null()) << StoredRRSets();
  EXPECT_EQ(out["www"]["ttl"], www["ttl"]);
  EXPECT_EQ(out["www"]["rdata"], www["rdata"]);
  // The configuration says only "www"; hostname is the absolute form, made from "www" and
  // "example.com.".
  EXPECT_EQ(out["www"]["hostname"], "www.example.com.");
  // A plain record set has an empty pool, while the one created by kestovar_rdpool, read through
  // the same data source, names its kind.
  EXPECT_EQ(out["www"]["pool"], "");
  EXPECT_EQ(out["static_pool"], "rdpool");
  EXPECT_EQ(storedRRSet("copy.example.com.", "A")["rdata"], www["rdata"]);
  // The configuration gives the ttl as the string "300"; after passing through the data source
  // into `copy` it is stored as the number 300.
  EXPECT_EQ(storedRRSet("copy.example.com.", "A")["ttl"], 300);

  // The listing in the service's order, one entry per stored record set.
  const json stored = StoredRRSets();
  // All four record sets are in example.com., so the zone's listing can be held against the whole
  // store. The sizes must match before the loop indexes both lists with the same i.
  ASSERT_EQ(out["all"].size(), stored.size()) << out["all"];
  for (size_t i = 0; i < stored.size(); ++i) {
    EXPECT_EQ(out["all"][i]["name"], stored[i]["ownerName"]);
    EXPECT_EQ(out["all"][i]["rdata"], stored[i]["rdata"]);
  }
  // Compares whole objects, so an added or renamed attribute fails here as well. The `info` record
  // sets no ttl and reads back 3600, and its short name comes back as the absolute one.
  EXPECT_EQ(out["txt"], json::array({{{"zone", "example.com."},
                                      {"name", "info.example.com."},
                                      {"type", "TXT"},
                                      {"ttl", 3600},
                                      {"rdata", {"hello world"}},
                                      {"hostname", "info.example.com."},
                                      {"pool", ""}}}));
  ASSERT_EQ(out["by_name"].size(), 1u) << out["by_name"];
  EXPECT_EQ(out["by_name"][0]["rdata"], www["rdata"]);
  // Two ways to find nothing, a zone without record sets and a type that the zone lacks, both give
  // an empty list, neither null nor an error.
  EXPECT_EQ(out["empty_zone"], json::array());
  EXPECT_EQ(out["no_mx"], json::array());

  // Unlike a listing, the read of a single record set fails when it finds nothing. The path in the
  // message carries the type and the name as configured, "nope", not the absolute name.
  expectPlanError(R"(
data "kestovar_record" "missing" {
  zone = "example.com."
  name = "nope"
  type = "A"
}
)",
                  "the service has no record set zones/example.com./rrsets/A/nope");
}

TEST_F(DataSourceTest, ARecordsListingReadsEachPageOnce) {
  for (int i = 0; i < 250; ++i) {
    // Seeds the store directly, so no resource manages these record sets. Three-digit padding
    // makes text order equal number order: host000 comes first and host249 last, at index 249.
    emulator_.Admin("POST", "/__admin/store/rrsets",
                    {{"zone", "big.example."},
                     {"ownerName", fmt::format("host{:03}.big.example.", i)},
                     {"rrtype", "A"},
                     {"ttl", 300},
                     {"rdata", {"192.0.2.1"}}});
  }
  // Single record-set reads of the same zone in the same plan share its one listing.
  std::string singles;
  // Doubled braces are literal braces to fmt. For i = 1 the number is 10, giving the block "h10"
  // that reads "host010"; the last one, for i = 19, reads "host190".
  for (int i = 0; i < 20; ++i) {
    singles += fmt::format(
        "data \"kestovar_record\" \"h{0}\" {{\n  zone = \"big.example.\"\n  name = "
        "\"host{0:03}\"\n  type = \"A\"\n}}\n",
        i * 10);
  }
  // Index 249 exists only if all three pages were joined, and its name also shows that they were
  // joined in order, even when they arrive out of order.
  workspace_.WriteMain(Main(R"(
data "kestovar_records" "big" {
  zone = "big.example."
}

output "count" { value = length(data.kestovar_records.big.records) }
output "last" { value = data.kestovar_records.big.records[249].name }
)" + singles));
  // Empties the request log, so that the requests counted below come from the runs that follow.
  emulator_.Admin("DELETE", "/__admin/requests");
  applyThenEmptyPlan();
  EXPECT_EQ(outputs()["count"], 250);
  EXPECT_EQ(outputs()["last"], "host249.big.example.");
  // Three pages of 100 for each of the three reads: apply, its refresh and the plan after.
  std::vector<std::string> offsets;
  // Keeps the requests for the listing of the whole zone, whose path ends in ANY; requests with
  // any other path are not counted.
  for (const auto& r : emulator_.Admin("GET", "/__admin/requests")) {
    if (r["path"] == "/v1/zones/big.example./rrsets/ANY") offsets.push_back(r["query"]);
  }
  // A total that is no multiple of three would mean a listing that missed or repeated a page. Nine
  // is the upper limit, three reads of three pages. An empty log passes both of these checks, but
  // fails the comparison of the first three offsets.
  EXPECT_EQ(offsets.size() % 3, 0u);
  EXPECT_LE(offsets.size(), 9u);
  // The pages after the first are asked for at once, so they may arrive in any order.
  std::vector<std::string> first(offsets.begin(),
                                 offsets.begin() + std::min<size_t>(3, offsets.size()));
  // Sorting as text gives the expected order here: "offset=0", "offset=100", "offset=200".
  std::sort(first.begin(), first.end());
  EXPECT_EQ(first, std::vector<std::string>({"offset=0", "offset=100", "offset=200"}));

  // Clears the log once more, so that exactly one plan is measured.
  emulator_.Admin("DELETE", "/__admin/requests");
  auto plan = Plan();
  EXPECT_EQ(plan.exit_code, 0) << plan.out << plan.err;
  // Whether the single reads wait for the listing or go on their own depends on when each
  // arrives; the listing itself reads each of its pages once.
  std::vector<std::string> pages;
  for (const auto& r : emulator_.Admin("GET", "/__admin/requests")) {
    if (r["path"] == "/v1/zones/big.example./rrsets/ANY") pages.push_back(r["query"]);
  }
  std::sort(pages.begin(), pages.end());
  // Exact equality: a second listing of the zone within the plan would leave six entries, with
  // each offset twice.
  EXPECT_EQ(pages, std::vector<std::string>({"offset=0", "offset=100", "offset=200"}))
      << "one plan, one listing of the zone's three pages";
}

TEST_F(DataSourceTest, PoolsAndProbesReadEveryAttribute) {
  // The probes data source takes its zone and name from the pool, which says nothing about the
  // probe; without depends_on it could be read before the probe exists. The record `bare` gives a
  // record set that exists but has no probes.
  workspace_.WriteMain(Main(R"(
resource "kestovar_tcpool" "app" {
  zone                = "example.com."
  name                = "app"
  description         = "app servers"
  backup_record_rdata = "192.0.2.99"
  rdata {
    host   = "192.0.2.20"
    weight = 4
  }
}

resource "kestovar_rdpool" "static" {
  zone  = "example.com."
  name  = "static"
  order = "FIXED"
  rdata = ["192.0.2.30", "192.0.2.31"]
}

resource "kestovar_dirpool" "geo" {
  zone        = "example.com."
  name        = "geo"
  type        = "A"
  description = "by region"
  rdata {
    host = "192.0.2.40"
    geo_info {
      name  = "europe"
      codes = ["DE", "FR"]
    }
  }
}

resource "kestovar_probe_ping" "app" {
  zone      = kestovar_tcpool.app.zone
  name      = kestovar_tcpool.app.name
  agents    = ["NEW_YORK", "DALLAS"]
  threshold = 1
  interval  = "ONE_MINUTE"
}

resource "kestovar_record" "bare" {
  zone  = "example.com."
  name  = "bare"
  type  = "A"
  rdata = ["192.0.2.50"]
}

data "kestovar_tcpool" "app" {
  zone = kestovar_tcpool.app.zone
  name = kestovar_tcpool.app.name
}

data "kestovar_rdpool" "static" {
  zone = kestovar_rdpool.static.zone
  name = kestovar_rdpool.static.name
}

data "kestovar_dirpool" "geo" {
  zone = kestovar_dirpool.geo.zone
  name = kestovar_dirpool.geo.name
  type = kestovar_dirpool.geo.type
}

data "kestovar_probes" "app" {
  zone       = kestovar_tcpool.app.zone
  name       = kestovar_tcpool.app.name
  depends_on = [kestovar_probe_ping.app]
}

data "kestovar_probes" "bare" {
  zone = kestovar_record.bare.zone
  name = kestovar_record.bare.name
}

output "tcpool" { value = data.kestovar_tcpool.app }
output "rdpool" { value = data.kestovar_rdpool.static }
output "dirpool" { value = data.kestovar_dirpool.geo }
output "probes" { value = data.kestovar_probes.app.probes }
output "no_probes" { value = data.kestovar_probes.bare.probes }
)"));
  applyThenEmptyPlan();
  const json out = outputs();

  // Every attribute the resource holds, as the resource's own read gave it.
  for (const auto& [output, address] :
       std::vector<std::pair<std::string, std::string>>{{"tcpool", "kestovar_tcpool.app"},
                                                        {"rdpool", "kestovar_rdpool.static"},
                                                        {"dirpool", "kestovar_dirpool.geo"}}) {
    // The resource's state leaves zeros null where its configuration does; the data source
    // writes what it read.
    const json resource = StateAttributes(address);
    // Walks the resource's attributes, so each of them, apart from the two skipped, must exist in
    // the data source under the same name. Attributes that only the data source has are not looked
    // at.
    for (const auto& [attribute, value] : resource.items()) {
      // the resource's own settings
      if (attribute == "timeouts" || attribute == "allow_overwrite") continue;
      // `out` is const, so this lookup cannot add a missing key; the data source must really have
      // the attribute.
      const json& read = out[output][attribute];
      // An attribute that is null or an empty list in the state may be read as null or as the zero
      // value of its type: "", 0, false or an empty list.
      if (value.is_null() || value == json::array()) {
        EXPECT_TRUE(read.is_null() || read == "" || read == 0 || read == false ||
                    read == json::array())
            << output << "." << attribute << ": " << read;
      } else if (attribute != "rdata" || !value[0].is_object()) {
        // Plain values are compared whole, including the string rdata of kestovar_rdpool. Looking
        // at value[0] is possible because empty lists were taken by the branch before.
        EXPECT_EQ(read, value) << output << "." << attribute;
      } else {
        // Blocks whose unset fields the resource leaves null: their hosts, in set order.
        ASSERT_EQ(read.size(), value.size()) << read;
        for (size_t i = 0; i < value.size(); ++i) {
          EXPECT_EQ(read[i]["host"], value[i]["host"]) << output << ".rdata " << i;
        }
      }
    }
  }

  const json probe = StateAttributes("kestovar_probe_ping.app");
  ASSERT_EQ(out["probes"].size(), 1u) << out["probes"];
  EXPECT_EQ(out["probes"][0]["id"], probe["id"]);
  EXPECT_EQ(out["probes"][0]["type"], "PING");
  // The braces hold two plain strings and no pairs, so nlohmann makes an array of them; the order
  // of the agents counts as well.
  EXPECT_EQ(out["probes"][0]["agents"], json({"NEW_YORK", "DALLAS"}));
  EXPECT_EQ(out["probes"][0]["threshold"], 1);
  EXPECT_EQ(out["probes"][0]["interval"], "ONE_MINUTE");
  // The test creates a single probe, so the first entry of the store is the one that the data
  // source read.
  const json stored = emulator_.Admin("GET", "/__admin/store")["probes"][0]["probe"];
  // `details` is JSON inside a string. Both sides are compared as parsed values, so key order and
  // spacing do not matter.
  EXPECT_EQ(json::parse(out["probes"][0]["details"].get<std::string>()), stored["details"]);
  // A record set without probes gives an empty list; a record set that does not exist is an error,
  // as the last check of this test shows.
  EXPECT_EQ(out["no_probes"], json::array());

  // The data block sets no type, yet the message names type A. The pool data source says "pool
  // record set", where the probes one below says "record set".
  expectPlanError(R"(
data "kestovar_rdpool" "missing" {
  zone = "example.com."
  name = "gone"
}
)",
                  "the service has no pool record set zones/example.com./rrsets/A/gone");
  expectPlanError(R"(
data "kestovar_probes" "missing" {
  zone = "example.com."
  name = "gone"
}
)",
                  "the service has no record set zones/example.com./rrsets/A/gone");
}

TEST_F(DataSourceTest, AccountsGroupsAndPoolItemsReadWhatTheServiceHolds) {
  // Kept in a variable because the same object is both seeded here and expected from the data
  // source below.
  const json europe = {{"name", "europe"}, {"description", "EU"}, {"codes", {"DE", "FR"}}};
  emulator_.Admin("POST", "/__admin/store/dirgroups",
                  {{"account", kUser}, {"kind", "geo"}, {"group", europe}});
  emulator_.Admin("POST", "/__admin/store/dirgroups",
                  {{"account", kUser},
                   {"kind", "ip"},
                   {"group",
                    {{"name", "office-berlin"},
                     {"description", ""},
                     {"ips", {{{"cidr", "203.0.113.0/24"}}}}}}});
  // A second ip group whose name does not contain "office", so the query has something to leave
  // out.
  emulator_.Admin("POST", "/__admin/store/dirgroups",
                  {{"account", kUser},
                   {"kind", "ip"},
                   {"group", {{"name", "lab"}, {"description", ""}, {"ips", json::array()}}}});
  // Two pages of geo groups.
  emulator_.Admin("PUT", "/__admin/config", {{"page_size", 1}});
  // Added after europe but expected before it, so the check below does not follow the order of
  // insertion.
  emulator_.Admin("POST", "/__admin/store/dirgroups",
                  {{"account", kUser},
                   {"kind", "geo"},
                   {"group", {{"name", "asia"}, {"description", ""}, {"codes", {"JP"}}}}});
  // The event, the notification and the alerts each start from a copy of this key, so fields added
  // to one do not reach the others. The items are stored before the apply creates the pool record
  // set they belong to.
  const json item_of = {{"zone", "example.com."}, {"ownerName", "static"}, {"rrtype", "A"}};
  json event = item_of;
  event["collection"] = "events";
  event["item"] = {{"id", "e1"},
                   {"poolRecord", "192.0.2.30"},
                   {"type", "MAINTENANCE"},
                   {"start", "2026-12-24T08:00:00Z"},
                   {"repeat", "NEVER"},
                   {"end", "2026-12-24T09:30:00Z"},
                   {"notify", "ops@example.com"}};
  emulator_.Admin("POST", "/__admin/store/pool_items", event);
  json notification = item_of;
  notification["collection"] = "notifications";
  // The service nests the three flags under "notification"; the data source puts them next to
  // pool_record.
  notification["item"] = {
      {"email", "ops@example.com"},
      {"poolRecords",
       {{{"poolRecord", "192.0.2.30"},
         {"notification", {{"probe", true}, {"record", false}, {"scheduled", true}}}}}}};
  emulator_.Admin("POST", "/__admin/store/pool_items", notification);
  json alert = item_of;
  alert["collection"] = "alerts";
  // Each round replaces the whole item, so the two alerts differ only in their date. The second
  // date has a fraction of a second, which must come back unchanged. "failoverOccured" is the key
  // as the service spells it, while the attribute is failover_occurred.
  for (const char* date : {"2026-12-20T10:00:00Z", "2026-12-21T11:30:00.5Z"}) {
    alert["item"] = {{"poolRecord", "192.0.2.30"}, {"probeType", "PING"},
                     {"probeStatus", "FAILED"},    {"alertDate", date},
                     {"failoverOccured", true},    {"ownerName", "static.example.com."},
                     {"status", "ACTIVE"}};
    emulator_.Admin("POST", "/__admin/store/pool_items", alert);
  }

  // The seeds belong to kUser while the ip group blocks spell out "alice", so the two must stay
  // equal. The geo groups take their account from the accounts data source, and the record
  // `alerted` builds its rdata from the alerts, which shows that the values can feed other blocks.
  workspace_.WriteMain(Main(R"(
resource "kestovar_rdpool" "static" {
  zone  = "example.com."
  name  = "static"
  rdata = ["192.0.2.30"]
}

resource "kestovar_rdpool" "quiet" {
  zone  = "example.com."
  name  = "quiet"
  rdata = ["192.0.2.31"]
}

data "kestovar_accounts" "all" {}

data "kestovar_geo_groups" "all" {
  account = data.kestovar_accounts.all.accounts[0].account_name
}

data "kestovar_ip_groups" "offices" {
  account = "alice"
  query   = "office"
}

data "kestovar_ip_groups" "none" {
  account = "alice"
  query   = "nothing-like-this"
}

data "kestovar_probe_alerts" "static" {
  zone = kestovar_rdpool.static.zone
  name = kestovar_rdpool.static.name
}

data "kestovar_events" "static" {
  zone = kestovar_rdpool.static.zone
  name = kestovar_rdpool.static.name
  type = "A"
}

data "kestovar_notifications" "static" {
  zone = kestovar_rdpool.static.zone
  name = kestovar_rdpool.static.name
}

data "kestovar_events" "quiet" {
  zone = kestovar_rdpool.quiet.zone
  name = kestovar_rdpool.quiet.name
}

resource "kestovar_record" "alerted" {
  zone  = "example.com."
  name  = "alerted"
  type  = "TXT"
  rdata = [for a in data.kestovar_probe_alerts.static.alerts : a.alert_date]
}

output "accounts" { value = data.kestovar_accounts.all.accounts }
output "geo" { value = data.kestovar_geo_groups.all.groups }
output "offices" { value = data.kestovar_ip_groups.offices.groups }
output "no_groups" { value = data.kestovar_ip_groups.none.groups }
output "alerts" { value = data.kestovar_probe_alerts.static.alerts }
output "events" { value = data.kestovar_events.static.events }
output "notifications" { value = data.kestovar_notifications.static.notifications }
output "no_events" { value = data.kestovar_events.quiet.events }
)"));
  applyThenEmptyPlan();
  const json out = outputs();

  EXPECT_EQ(out["accounts"], json::array({{{"account_name", kUser},
                                           {"account_holder_user_name", kUser},
                                           {"owner_user_name", kUser},
                                           {"number_of_users", 1},
                                           {"number_of_groups", 4},
                                           {"account_type", "ORGANIZATION"}}}))
      << out["accounts"];
  // With one group per page, a reader that stopped after the first page would return only one of
  // the two.
  EXPECT_EQ(out["geo"],
            json::array({{{"name", "asia"}, {"description", ""}, {"codes", {"JP"}}}, europe}));
  // Only the cidr was seeded; the other three fields of the address entry come back as empty
  // strings, not null.
  EXPECT_EQ(out["offices"],
            json::array(
                {{{"name", "office-berlin"},
                  {"description", ""},
                  {"ips",
                   {{{"start", ""}, {"end", ""}, {"cidr", "203.0.113.0/24"}, {"address", ""}}}}}}));
  EXPECT_EQ(out["no_groups"], json::array());
  ASSERT_EQ(out["alerts"].size(), 2u) << out["alerts"];
  // Index 1 is the alert posted second, so this also checks that the alerts keep their order.
  EXPECT_EQ(out["alerts"][1], json({{"pool_record", "192.0.2.30"},
                                    {"probe_type", "PING"},
                                    {"probe_status", "FAILED"},
                                    {"alert_date", "2026-12-21T11:30:00.5Z"},
                                    {"failover_occurred", true},
                                    {"owner_name", "static.example.com."},
                                    {"status", "ACTIVE"}}));
  EXPECT_EQ(out["events"], json::array({{{"id", "e1"},
                                         {"pool_record", "192.0.2.30"},
                                         {"type", "MAINTENANCE"},
                                         {"start", "2026-12-24T08:00:00Z"},
                                         {"repeat", "NEVER"},
                                         {"end", "2026-12-24T09:30:00Z"},
                                         {"notify", "ops@example.com"}}}));
  EXPECT_EQ(out["notifications"], json::array({{{"email", "ops@example.com"},
                                                {"pool_records",
                                                 {{{"pool_record", "192.0.2.30"},
                                                   {"probe", true},
                                                   {"record", false},
                                                   {"scheduled", true}}}}}}));
  // The pool `quiet` exists but has no events, so its list is empty; for a record set that does
  // not exist the lookup fails, as checked at the end.
  EXPECT_EQ(out["no_events"], json::array());

  // The label "missing" keeps the address apart from the geo groups block `all` in main.tf.
  expectPlanError(R"(
data "kestovar_geo_groups" "missing" {
  account = "nobody"
}
)",
                  "the service has no account nobody");
  expectPlanError(R"(
data "kestovar_notifications" "missing" {
  zone = "example.com."
  name = "gone"
}
)",
                  "the service has no record set zones/example.com./rrsets/A/gone");
}

}  // namespace
}  // namespace e2e
