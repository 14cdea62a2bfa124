// The fault points of a change over the account-level groups, notifications and events: after
// the faulty apply and a clean one, the service holds exactly the objects the state names, with
// nothing orphaned and nothing foreign taken.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "fixture/reliability_fixture.h"

namespace e2e {
namespace {

using nlohmann::json;

// One case of the matrix. The phase decides which configuration is applied under fault, and the
// method which of its requests the fault meets.
struct KeyedFaultRow {
  std::string name;
  Phase phase;
  std::string method;
  json fault;  // what the matching request meets, once per object
};

// gtest finds this by name and prints the row's name in its messages instead of the raw bytes of
// the struct.
void PrintTo(const KeyedFaultRow& row, std::ostream* os) { *os << row.name; }

constexpr const char* kPool = "/v1/zones/example.com./rrsets/A/static";

// The request paths below which each object's changes go.
const std::vector<std::string>& changePaths() {
  // Three entries end in a name the configuration fixes. The events entry stops at the collection,
  // because the configuration gives an event no id.
  static const std::vector<std::string> paths = {
      "/v1/accounts/alice/dirgroups/geo/europe",
      "/v1/accounts/alice/dirgroups/ip/offices",
      std::string(kPool) + "/notifications/ops@example.com",
      std::string(kPool) + "/events",
  };
  return paths;
}

// The pool alone, or the pool with four items. Going from "first" to "second" changes every item:
// both group descriptions, the event's notify text, and the notification's probe from true to
// false. Leaving the items out makes the next apply delete all four while their pool stays.
std::string objects(const std::string& description, bool with_items = true) {
  std::string hcl = R"(
resource "kestovar_rdpool" "static" {
  zone  = "example.com."
  name  = "static"
  rdata = ["192.0.2.30"]
}
)";
  if (!with_items) return hcl;
  return hcl + fmt::format(R"(
resource "kestovar_geo_group" "europe" {{
  account     = "alice"
  name        = "europe"
  description = "{0}"
  codes       = ["DE", "FR"]
}}

resource "kestovar_ip_group" "offices" {{
  account     = "alice"
  name        = "offices"
  description = "{0}"
  ips {{
    cidr = "203.0.113.0/24"
  }}
}}

resource "kestovar_notification" "ops" {{
  zone  = kestovar_rdpool.static.zone
  name  = kestovar_rdpool.static.name
  email = "ops@example.com"
  pool_records {{
    pool_record = "192.0.2.30"
    probe       = {1}
  }}
}}

resource "kestovar_event" "maintenance" {{
  zone        = kestovar_rdpool.static.zone
  name        = kestovar_rdpool.static.name
  pool_record = "192.0.2.30"
  event_type  = "MAINTENANCE"
  start       = "2026-12-24T08:00:00Z"
  notify      = "{0}"
}}
)",
                           description, description == "first" ? "true" : "false");
}

std::vector<KeyedFaultRow> keyedRows() {
  // The rows differ in whether the change took effect before the answer was lost: a refused or
  // dropped create leaves nothing behind, while drop_after and carry_out leave an object the
  // provider got no success answer for.
  const json refused = {{"status", 400},
                        {"body", R"({"errorCode":2000,"errorMessage":"refused on purpose"})"}};
  return {
      {"CreateAnswered4xx", Phase::kCreate, "POST", refused},
      {"CreateAnswered5xx", Phase::kCreate, "POST", {{"status", 503}, {"body", "busy"}}},
      {"CreateDropped", Phase::kCreate, "POST", {{"drop", true}}},
      {"CreateAppliedThenDropped", Phase::kCreate, "POST", {{"drop_after", true}}},
      {"CreateAppliedThenAnswered5xx",
       Phase::kCreate,
       "POST",
       {{"carry_out", true}, {"status", 502}, {"body", "gateway"}}},
      {"UpdateAppliedThenDropped", Phase::kUpdate, "PUT", {{"drop_after", true}}},
      {"DeleteAppliedThenDropped", Phase::kDelete, "DELETE", {{"drop_after", true}}},
  };
}

class KeyedFaultMatrix : public ReliabilityTest,
                         public ::testing::WithParamInterface<KeyedFaultRow> {
 protected:
  // The objects the service holds and those the state names, as "geo:alice/europe",
  // "notification:ops@example.com", "event:<id>".
  std::set<std::string> stored() {
    // The keys must be spelled exactly as inState() spells them, since the test compares the two
    // sets directly. The pool's record set is in neither.
    std::set<std::string> out;
    const json store = emulator_.Admin("GET", "/__admin/store");
    for (const auto& g : store["dirgroups"]) {
      out.insert(fmt::format("{}:{}/{}", g["kind"].get<std::string>(),
                             g["account"].get<std::string>(),
                             g["group"]["name"].get<std::string>()));
    }
    for (const auto& item : store["pool_items"]) {
      const bool event = item["collection"] == "events";
      out.insert(event ? "event:" + item["item"]["id"].get<std::string>()
                       : "notification:" + item["item"]["email"].get<std::string>());
    }
    return out;
  }

  std::set<std::string> inState() {
    std::set<std::string> out;
    for (const auto& res : ShownResources()) {
      const std::string type = res["type"];
      const std::string id = res["values"]["id"];
      if (type == "kestovar_geo_group") out.insert("geo:" + id);
      if (type == "kestovar_ip_group") out.insert("ip:" + id);
      if (type == "kestovar_notification")
        out.insert("notification:" + id.substr(id.rfind('/') + 1));
      if (type == "kestovar_event") out.insert("event:" + id.substr(id.rfind('/') + 1));
    }
    return out;
  }
};

TEST_P(KeyedFaultMatrix, NothingIsLostAndACleanApplyConverges) {
  const KeyedFaultRow& row = GetParam();
  workspace_.WriteMain(Main(objects("first")));
  // An update or delete needs objects to work on, so they are first created with no fault set. A
  // delete row then writes the pool alone, an update row all items with "second".
  if (row.phase != Phase::kCreate) {
    Apply();
    workspace_.WriteMain(Main(objects("second", row.phase == Phase::kUpdate)));
  }
  // One single-use fault per object, set after the setup apply so that it meets the change under
  // test.
  for (const auto& path : changePaths()) {
    json f = row.fault;
    f["method"] = row.method;
    f["path"] = path;
    f["count"] = 1;
    emulator_.Admin("POST", "/__admin/faults", f);
  }
  auto faulty = ApplyOnce();
  // Drops any fault that no request used up; otherwise the clean apply below could still run into
  // it.
  emulator_.Admin("DELETE", "/__admin/faults");
  // A failed apply leaves what it could not settle in the state, never an orphan.
  if (faulty.exit_code == 0) {
    EXPECT_EQ(stored(), inState()) << faulty.out;
  }

  auto clean = ApplyOnce();
  EXPECT_EQ(clean.exit_code, 0) << clean.out << clean.err;
  auto plan = Run({"plan", "-detailed-exitcode", "-input=false", "-no-color"});
  EXPECT_EQ(plan.exit_code, 0) << plan.out << plan.err;
  EXPECT_EQ(stored(), inState());
  // Four is two groups, one notification and one event.
  EXPECT_EQ(stored().size(), row.phase == Phase::kDelete ? 0u : 4u) << faulty.out << faulty.err;
  EXPECT_EQ(crashes_, 0);
  EXPECT_EQ(hangs_, 0);
}

// The row name becomes the last part of the test name, as in ".../CreateDropped", so it must be
// unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(EveryFaultPoint, KeyedFaultMatrix, ::testing::ValuesIn(keyedRows()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace e2e
