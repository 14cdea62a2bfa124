#include "kestovar/checks/zone_guard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestovar {
namespace {

struct GuardStep {
  std::string key;
  ZoneEffect effect;
};

std::vector<GuardStep> guardSteps(ZoneEffect effect, int from, int to) {
  std::vector<GuardStep> out;
  for (int i = from; i < to; ++i) out.push_back({"rs" + std::to_string(i), effect});
  return out;
}

std::vector<GuardStep> operator+(std::vector<GuardStep> a, const std::vector<GuardStep>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

constexpr ZoneEffect kGuardDelete = ZoneEffect::kDelete;
constexpr ZoneEffect kGuardChange = ZoneEffect::kChange;
constexpr ZoneEffect kGuardKeep = ZoneEffect::kKeep;

TEST(ZoneGuard, TheStepThatPassesALimitFailsOnceNamingTheZoneTheCountsAndTheSetting) {
  struct Case {
    std::string name;
    ZoneGuardSettings settings;
    std::optional<int64_t> size;
    std::vector<GuardStep> steps;
    int failing_step;  // -1: none fails
    std::vector<std::string> mentions;
  };
  const ZoneGuardSettings defaults;
  const Case cases[] = {
      {"40% of 50 deleted",
       defaults,
       50,
       guardSteps(kGuardDelete, 0, 20),
       15,
       {"This plan deletes 16 of the 50 record sets of zone example.com. (32%)",
        "max_zone_delete_percent allows a plan to delete up to 30%", "at least 16",
        "KESTOVAR_MAX_ZONE_DELETE_PERCENT",
        "KESTOVAR_ALLOW_ZONE_DELETES=example.com. (or "
        "KESTOVAR_ALLOW_ZONE_DELETES=all)"}},
      {"the limit raised", {.max_delete_percent = 50}, 50, guardSteps(kGuardDelete, 0, 20), -1, {}},
      {"the zone acknowledged without its dot",
       {.allowed_deletes = "example.com"},
       50,
       guardSteps(kGuardDelete, 0, 20),
       -1,
       {}},
      {"all acknowledged", {.allowed_deletes = "ALL"}, 50, guardSteps(kGuardDelete, 0, 20), -1, {}},
      {"the zone among others",
       {.allowed_deletes = "other.org., Example.COM."},
       50,
       guardSteps(kGuardDelete, 0, 20),
       -1,
       {}},
      {"another zone acknowledged",
       {.allowed_deletes = "other.org"},
       50,
       guardSteps(kGuardDelete, 0, 20),
       15,
       {"deletes 16 of the 50"}},
      {"acknowledging changes leaves deletes guarded",
       {.allowed_changes = "all"},
       50,
       guardSteps(kGuardDelete, 0, 20),
       15,
       {"deletes 16"}},
      {"a zone of 10 emptied", defaults, 10, guardSteps(kGuardDelete, 0, 10), -1, {}},
      {"a zone of 11 loses 4",
       defaults,
       11,
       guardSteps(kGuardDelete, 0, 4),
       3,
       {"deletes 4 of the 11 record sets of zone example.com. (36.4%)"}},
      {"the same record set planned again counts once",
       defaults,
       50,
       guardSteps(kGuardDelete, 0, 15) + guardSteps(kGuardDelete, 0, 15),
       -1,
       {}},
      {"a record set created again is not deleted",
       defaults,
       50,
       guardSteps(kGuardKeep, 0, 5) + guardSteps(kGuardDelete, 0, 20),
       -1,
       {}},
      {"updates count against the change limit",
       {.max_change_percent = 50},
       50,
       guardSteps(kGuardChange, 0, 30),
       25,
       {"This plan changes 26 of the 50 record sets of zone example.com. (52%)",
        "max_zone_change_percent allows a plan to change up to 50%",
        "KESTOVAR_MAX_ZONE_CHANGE_PERCENT", "KESTOVAR_ALLOW_ZONE_CHANGES=example.com."}},
      {"deletes count against the change limit too",
       {.max_change_percent = 50},
       50,
       guardSteps(kGuardDelete, 0, 10) + guardSteps(kGuardChange, 10, 30),
       25,
       {"changes 26 of the 50"}},
      {"a record set deleted and created again is changed",
       {.max_change_percent = 50},
       50,
       guardSteps(kGuardKeep, 0, 26) + guardSteps(kGuardDelete, 0, 26),
       51,
       {"changes 26 of the 50"}},
      {"a record set planned again as kept after its delete no longer counts as deleted",
       defaults,
       50,
       guardSteps(kGuardDelete, 0, 15) + guardSteps(kGuardKeep, 0, 10) +
           guardSteps(kGuardDelete, 15, 25),
       -1,
       {}},
      {"a record set changed and deleted counts once against the change limit",
       {.max_delete_percent = 100, .max_change_percent = 50},
       50,
       guardSteps(kGuardChange, 0, 20) + guardSteps(kGuardDelete, 0, 20) +
           guardSteps(kGuardDelete, 20, 26),
       45,
       {"changes 26 of the 50"}},
      {"changes acknowledged",
       {.max_change_percent = 50, .allowed_changes = "example.com."},
       50,
       guardSteps(kGuardChange, 0, 30),
       -1,
       {}},
      {"the change guard off by default", defaults, 50, guardSteps(kGuardChange, 0, 50), -1, {}},
      {"creates count neither",
       {.max_change_percent = 0},
       50,
       guardSteps(kGuardKeep, 0, 50),
       -1,
       {}},
      {"a limit of 0 stops the first delete",
       {.max_delete_percent = 0},
       20,
       guardSteps(kGuardDelete, 0, 2),
       0,
       {"deletes 1 of the 20 record sets of zone example.com. (5%)"}},
      {"a limit of 100 stops nothing",
       {.max_delete_percent = 100},
       50,
       guardSteps(kGuardDelete, 0, 50),
       -1,
       {}},
      {"a zone whose size is not known",
       defaults,
       std::nullopt,
       guardSteps(kGuardDelete, 0, 50),
       -1,
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ZoneGuard guard;
    guard.Configure(c.settings);
    int failed_at = -1;
    int failures = 0;
    for (size_t i = 0; i < c.steps.size(); ++i) {
      auto found =
          guard.Plan({"example.com", c.steps[i].key, c.steps[i].effect}, [&] { return c.size; });
      if (!found) continue;
      ++failures;
      if (failed_at < 0) failed_at = static_cast<int>(i);
      EXPECT_EQ(found->severity, schema::Severity::kError);
      const std::string text = found->summary + " | " + found->detail;
      for (const auto& m : c.mentions) EXPECT_NE(text.find(m), std::string::npos) << text;
    }
    EXPECT_EQ(failed_at, c.failing_step);
    EXPECT_LE(failures, 1);
  }
}

TEST(ZoneGuard, ZonesAreCountedApartAndListedOnlyWhenACountCouldPassALimit) {
  ZoneGuard guard;
  guard.Configure({});
  int listings = 0;
  auto size = [&] {
    ++listings;
    return std::optional<int64_t>(50);
  };
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(guard.Plan({"a.example", "rs" + std::to_string(i), kGuardDelete}, size));
  }
  EXPECT_EQ(listings, 0);
  for (int i = 0; i < 15; ++i) {
    EXPECT_FALSE(guard.Plan({"a.example", "rs" + std::to_string(i), kGuardDelete}, size));
    EXPECT_FALSE(guard.Plan({"b.example", "rs" + std::to_string(i), kGuardDelete}, size));
  }
  EXPECT_GT(listings, 0);
  EXPECT_TRUE(guard.Plan({"b.example", "rs15", kGuardDelete}, size));
}

}  // namespace
}  // namespace kestovar
