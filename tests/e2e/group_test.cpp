// The account-level directional group types with the real host: create, an empty second plan,
// in-place updates, out-of-band deletion re-created, import by "ACCOUNT/NAME", a group of the
// same name that was there before left alone, and destroy to an empty service.
#include <gtest/gtest.h>

#include "fixture/kestovar_fixture.h"

namespace e2e {
namespace {

using nlohmann::json;

// codes is pasted as a complete HCL list, such as ["FR", "DE"], while description and cidr go
// inside quotes. Accounts and names are fixed, so different arguments describe the same two groups
// with other contents.
std::string groups(const std::string& description, const std::string& codes,
                   const std::string& cidr) {
  return R"(
resource "kestovar_geo_group" "europe" {
  account     = "alice"
  name        = "europe"
  description = ")" +
         description + R"("
  codes       = )" +
         codes + R"(
}

resource "kestovar_ip_group" "offices" {
  account = "alice"
  name    = "offices"
  ips {
    start = "198.51.100.1"
    end   = "198.51.100.63"
  }
  ips {
    cidr = ")" +
         cidr + R"("
  }
}
)";
}

class GroupTest : public KestovarTest {
 protected:
  // Asks the emulator directly, so the checks see what the service holds rather than what
  // terraform recorded.
  json storedGroups() { return emulator_.Admin("GET", "/__admin/store")["dirgroups"]; }

  // Callers pass 0 for an empty plan and 2 for one with changes. An empty summary leaves the text
  // unchecked.
  void expectPlan(int exit_code, const std::string& summary) {
    auto plan = Plan();
    EXPECT_EQ(plan.exit_code, exit_code) << plan.out << plan.err;
    if (!summary.empty()) {
      EXPECT_NE(plan.out.find(summary), std::string::npos) << plan.out;
    }
  }
};

TEST_F(GroupTest, LifecycleImportAndForeignGroups) {
  workspace_.WriteMain(Main(groups("EU", R"(["FR", "DE"])", "203.0.113.0/24")));
  Apply();
  json stored = storedGroups();
  ASSERT_EQ(stored.size(), 2u) << stored;
  EXPECT_EQ(
      stored[0]["group"],
      json({{"name", "europe"}, {"description", "EU"}, {"codes", {"FR", "DE"}}}));  // set order
  EXPECT_EQ(stored[1]["group"]["ips"], json({{{"start", "198.51.100.1"}, {"end", "198.51.100.63"}},
                                             {{"cidr", "203.0.113.0/24"}}}));
  EXPECT_EQ(StateAttributes("kestovar_geo_group.europe")["id"], "alice/europe");
  expectPlan(0, "");

  workspace_.WriteMain(Main(groups("Europe", R"(["DE", "FR", "GB"])", "203.0.113.0/25")));
  // The first group gets a new description and one more code, the second a narrower CIDR, so both
  // count as changed and neither is replaced.
  expectPlan(2, "0 to add, 2 to change, 0 to destroy");
  Apply();
  stored = storedGroups();
  // Written as DE, FR, GB but stored as FR, GB, DE: the order comes from the set, not from the
  // configuration.
  EXPECT_EQ(stored[0]["group"]["codes"], json({"FR", "GB", "DE"}));
  EXPECT_EQ(stored[1]["group"]["ips"][1]["cidr"], "203.0.113.0/25");
  expectPlan(0, "");

  emulator_.Admin("DELETE", "/__admin/store/dirgroups/alice/geo/europe");
  emulator_.Admin("DELETE", "/__admin/store/dirgroups/alice/ip/offices");
  // Terraform still has both groups in its state, so only its refresh can reveal that they are
  // gone.
  expectPlan(2, "2 to add, 0 to change, 0 to destroy");
  Apply();
  EXPECT_EQ(storedGroups().size(), 2u);

  for (const std::string address : {"kestovar_geo_group.europe", "kestovar_ip_group.offices"}) {
    const json created = StateAttributes(address);
    // Drops the resource from the state only; the group stays in the service. Importing it by its
    // former id, such as alice/europe, must then rebuild exactly the attributes captured before,
    // and the plan must be empty.
    ASSERT_EQ(Terraform({"state", "rm", address}).exit_code, 0);
    auto import = Terraform(
        {"import", "-input=false", "-no-color", address, created["id"].get<std::string>()});
    ASSERT_EQ(import.exit_code, 0) << import.out << import.err;
    EXPECT_EQ(StateAttributes(address), created);
    expectPlan(0, "");
  }
  auto bad_import =
      Terraform({"import", "-input=false", "-no-color", "kestovar_geo_group.other", "alice"});
  EXPECT_NE(bad_import.exit_code, 0);

  auto destroy = Terraform({"destroy", "-auto-approve", "-input=false", "-no-color"});
  EXPECT_EQ(destroy.exit_code, 0) << destroy.out << destroy.err;
  EXPECT_TRUE(storedGroups().empty()) << storedGroups();

  // A group of the same name that this workspace did not create is neither taken nor changed.
  const json foreign = {{"name", "europe"}, {"description", "theirs"}, {"codes", {"IT"}}};
  emulator_.Admin("POST", "/__admin/store/dirgroups",
                  {{"account", kUser}, {"kind", "geo"}, {"group", foreign}});
  workspace_.WriteMain(Main(groups("EU", R"(["DE"])", "203.0.113.0/24")));
  auto apply = Terraform({"apply", "-auto-approve", "-input=false", "-no-color"});
  EXPECT_EQ(apply.exit_code, 1);
  EXPECT_NE(apply.err.find("already exists"), std::string::npos) << apply.err;
  // The refused create must leave no state entry, since a later destroy would otherwise delete a
  // group that this workspace does not own.
  EXPECT_TRUE(StateAttributes("kestovar_geo_group.europe").is_null());
  // Compares the whole group, so a changed description or code list would show.
  EXPECT_EQ(storedGroups()[0]["group"], foreign);
}

}  // namespace
}  // namespace e2e
