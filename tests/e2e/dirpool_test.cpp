/*
 * Runs Terraform against the emulator to check how a kestovar_dirpool resource becomes a stored
 * record set, and how it is updated, replaced, recreated and removed. A Pool is rendered to
 * configuration text by dirpool(), applied through the fixture, and the result is read back from
 * the emulator's store and the Terraform state. The stored hosts and the rdataInfo entries of the
 * profile are parallel lists, so the tests compare both in a fixed order. Other tests cover input
 * refused before any record set changes, and a host that is configured twice.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "fixture/kestovar_fixture.h"

namespace {

using nlohmann::json;

const std::string kDirContext = "http://schemas.kestovar.com/DirPool.jsonschema";

// The values that vary between tests; a designated initializer overrides some and the rest keep
// these defaults. The strings go into the configuration unescaped, so codes holds the quoted list
// items without the brackets.
struct Pool {
  std::string name = "dir1";
  std::string type = "A";
  std::string codes = R"("DE", "FR")";
  std::string description = "by region";
  std::string conflict_resolve;
  // Inserted inside the third rdata block, just before its closing brace, so it needs its own line
  // break at the end.
  std::string extra_rdata;
};

std::string dirpool(const Pool& p) {
  // An empty value leaves the attribute out altogether instead of writing an empty string. That is
  // how Lifecycle gets to see "GEO" in the state without having configured it.
  std::string conflict =
      p.conflict_resolve.empty() ? "" : "  conflict_resolve = \"" + p.conflict_resolve + "\"\n";
  return R"(
resource "kestovar_dirpool" "geo" {
  zone        = "zone1."
  name        = ")" +
         p.name + R"("
  type        = ")" +
         p.type + R"("
  description = ")" +
         p.description + "\"\n" + conflict + R"(
  rdata {
    host = "192.0.2.10"
    geo_info {
      name  = "europe"
      codes = [)" +
         p.codes + R"(]
    }
  }
  rdata {
    host = "192.0.2.11"
    ip_info {
      name = "offices"
      ips {
        start = "10.0.0.1"
        end   = "10.0.0.9"
      }
      ips {
        cidr = "10.1.0.0/16"
      }
      ips {
        address = "10.2.0.1"
      }
    }
  }
  rdata {
    host               = "192.0.2.12"
    all_non_configured = true
)" + p.extra_rdata +
         R"(  }
  no_response {
    all_non_configured = true
  }
}
)";
}

class DirpoolE2E : public e2e::KestovarTest {
 protected:
  testsupport::ProcessResult apply(const Pool& p) {
    workspace_.WriteMain(Main(dirpool(p)));
    return Terraform({"apply", "-auto-approve", "-no-color"});
  }
  // Returns 0 when nothing is to change and 2 when changes are pending. An exit code of 1 is an
  // error and is reported here, so a caller's comparison is not the only trace of it.
  int plan() {
    auto r = Plan();
    EXPECT_NE(r.exit_code, 1) << r.out << r.err;
    return r.exit_code;
  }
  // ASSERT macros cannot be used in a function that returns a value. With an empty store the
  // caller gets an empty object, whose lookups give null and fail the comparisons that follow.
  json only() {
    json all = StoredRRSets();
    EXPECT_EQ(all.size(), 1u) << all.dump();
    return all.empty() ? json::object() : all[0];
  }
};

// The hosts in set order: the hash codes 1002056632, 1287461678 and 2729671170 sorted as text.
const json kOrderedHosts = {"192.0.2.11", "192.0.2.10", "192.0.2.12"};

json storedProfile(const json& codes) {
  return {{"@context", kDirContext},
          {"description", "by region"},
          {"conflictResolve", "GEO"},
          {"rdataInfo",
           {{{"ipInfo",
              {{"name", "offices"},
               {"ips",
                {{{"cidr", "10.1.0.0/16"}},
                 {{"address", "10.2.0.1"}},
                 {{"start", "10.0.0.1"}, {"end", "10.0.0.9"}}}}}}},
            {{"geoInfo", {{"name", "europe"}, {"codes", codes}}}},
            {{"allNonConfigured", true}}}},
          {"noResponse", {{"allNonConfigured", true}}}};
}

TEST_F(DirpoolE2E, Lifecycle) {
  ASSERT_TRUE(emulator_.ok());
  auto created = apply(Pool{});
  ASSERT_TRUE(created.ok()) << created.out << created.err;
  json stored = only();
  EXPECT_EQ(stored["ownerName"], "dir1.zone1.");
  EXPECT_EQ(stored["rrtype"], "A");
  EXPECT_EQ(stored["ttl"], 3600);
  EXPECT_EQ(stored["rdata"], kOrderedHosts);
  EXPECT_EQ(stored["profile"], storedProfile({"FR", "DE"}));
  // Each of these checks expects only the requests of the latest apply: POST for the create, PUT
  // for the update, DELETE and then POST for the replacement.
  EXPECT_EQ(RecordSetChanges(), std::vector<std::string>{"POST"});
  auto state = StateAttributes("kestovar_dirpool.geo");
  EXPECT_EQ(state["id"], "dir1.zone1.");
  EXPECT_EQ(state["hostname"], "dir1.zone1.");
  EXPECT_EQ(state["conflict_resolve"], "GEO");
  EXPECT_EQ(state["rdata"].size(), 3u);
  EXPECT_EQ(plan(), 0);

  // GB is written last but stored between FR and DE, so the expected list is neither the written
  // order nor the old list with one item appended.
  auto updated = apply(Pool{.codes = R"("DE", "FR", "GB")"});
  ASSERT_TRUE(updated.ok()) << updated.out << updated.err;
  EXPECT_NE(updated.out.find("0 added, 1 changed, 0 destroyed"), std::string::npos) << updated.out;
  stored = only();
  EXPECT_EQ(stored["rdata"], kOrderedHosts);
  EXPECT_EQ(stored["profile"], storedProfile({"FR", "GB", "DE"}));
  EXPECT_EQ(RecordSetChanges(), std::vector<std::string>{"PUT"});
  EXPECT_EQ(plan(), 0);

  // The type cannot change in place: the old record set is deleted before the new one is posted.
  auto retyped = apply(Pool{.type = "AAAA", .codes = R"("DE", "FR", "GB")"});
  ASSERT_TRUE(retyped.ok()) << retyped.out << retyped.err;
  EXPECT_NE(retyped.out.find("1 added, 0 changed, 1 destroyed"), std::string::npos) << retyped.out;
  EXPECT_EQ(only()["rrtype"], "AAAA");
  EXPECT_EQ(RecordSetChanges(), (std::vector<std::string>{"DELETE", "POST"}));

  // Removes the record set behind Terraform's back. The plan must notice the loss and report
  // pending changes, and the next apply, with the configuration untouched, must restore the same
  // profile.
  emulator_.Admin("DELETE", "/__admin/store/rrsets/zone1./AAAA/dir1.zone1.");
  EXPECT_EQ(plan(), 2);
  auto recreated = Terraform({"apply", "-auto-approve", "-no-color"});
  ASSERT_TRUE(recreated.ok()) << recreated.out << recreated.err;
  EXPECT_EQ(only()["profile"], storedProfile({"FR", "GB", "DE"}));
  EXPECT_EQ(plan(), 0);

  auto destroyed = Terraform({"destroy", "-auto-approve", "-no-color"});
  ASSERT_TRUE(destroyed.ok()) << destroyed.out << destroyed.err;
  EXPECT_TRUE(StoredRRSets().empty());
}

TEST_F(DirpoolE2E, ValidatorsRejectAtPlanTime) {
  ASSERT_TRUE(emulator_.ok());
  struct Case {
    Pool pool;
    std::string error;
  };
  // The description has 256 characters, and "geo" differs from the accepted 'GEO' only in case, so
  // the check is case sensitive.
  std::vector<Case> cases = {
      {Pool{.description = std::string(256, 'd')},
       "'description' too long, must be less than 255 characters"},
      {Pool{.conflict_resolve = "geo"},
       "only 'GEO', and 'IP' are supported values for 'conflict_resolve'"},
  };
  for (const auto& c : cases) {
    workspace_.WriteMain(Main(dirpool(c.pool)));
    auto r = Terraform({"plan", "-no-color"});
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
  }
  // An empty request log shows that both values were refused without contacting the service.
  EXPECT_TRUE(emulator_.Admin("GET", "/__admin/requests").empty());
}

TEST_F(DirpoolE2E, TwoGeoGroupsInOneRecordFailTheCreate) {
  ASSERT_TRUE(emulator_.ok());
  // Both blocks land in the rdata block of 192.0.2.12. The apply must stop before it sends a
  // change, which leaves the store empty.
  auto r = apply(Pool{.extra_rdata = R"(    geo_info {
      codes = ["US"]
    }
    geo_info {
      codes = ["CA"]
    }
)"});
  EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
  EXPECT_NE(r.err.find("geo_info: only 0 or 1 blocks alowed, got: 2"), std::string::npos) << r.err;
  EXPECT_TRUE(RecordSetChanges().empty());
  EXPECT_TRUE(StoredRRSets().empty());
}

TEST_F(DirpoolE2E, SameHostTwiceIsOneRecordAndThenNoChange) {
  ASSERT_TRUE(emulator_.ok());
  workspace_.WriteMain(Main(R"(
resource "kestovar_dirpool" "twice" {
  zone        = "zone1."
  name        = "dir2"
  type        = "A"
  description = "twice"
  rdata {
    host = "192.0.2.20"
    geo_info {
      codes = ["DE"]
    }
  }
  rdata {
    host = "192.0.2.20"
    geo_info {
      codes = ["FR"]
    }
  }
}
)"));
  auto created = Terraform({"apply", "-auto-approve", "-no-color"});
  ASSERT_TRUE(created.ok()) << created.out << created.err;
  json stored = only();
  // The two blocks collapse into one host with one profile entry. Which of DE and FR survives is
  // not checked; what matters is that the following plan finds nothing to do.
  EXPECT_EQ(stored["rdata"], json({"192.0.2.20"}));
  EXPECT_EQ(stored["profile"]["rdataInfo"].size(), 1u);
  EXPECT_EQ(plan(), 0);
}

}  // namespace
