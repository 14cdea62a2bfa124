// `moved` blocks between a record and each pool type, in both directions: the record set stays
// where it is and is rewritten once, by one PUT, as its new type.
#include <gtest/gtest.h>

#include "fixture/kestovar_fixture.h"

namespace e2e {
namespace {

using nlohmann::json;

// Zone, name and the two addresses are the same as in each pool below, so a move keeps pointing at
// the same record set.
const char* kTargetRecord = R"(
resource "kestovar_record" "www" {
  zone  = "example.com."
  name  = "www"
  type  = "A"
  ttl   = "300"
  rdata = ["192.0.2.1", "192.0.2.2"]
}
)";

// The type is joined with ".www" to form the address used in the moved block; the resource is the
// configuration that declares that address.
struct Pool {
  const char* type;
  const char* resource;
};

const Pool kPools[] = {
    {"kestovar_rdpool", R"(
resource "kestovar_rdpool" "www" {
  zone  = "example.com."
  name  = "www"
  ttl   = 300
  order = "FIXED"
  rdata = ["192.0.2.1", "192.0.2.2"]
}
)"},
    {"kestovar_tcpool", R"(
resource "kestovar_tcpool" "www" {
  zone        = "example.com."
  name        = "www"
  ttl         = 300
  description = "moved"
  rdata {
    host = "192.0.2.1"
  }
  rdata {
    host     = "192.0.2.2"
    priority = 2
  }
}
)"},
    {"kestovar_dirpool", R"(
resource "kestovar_dirpool" "www" {
  zone        = "example.com."
  name        = "www"
  type        = "A"
  ttl         = 300
  description = "moved"
  rdata {
    host               = "192.0.2.1"
    all_non_configured = true
  }
  rdata {
    host = "192.0.2.2"
    geo_info {
      name  = "europe"
      codes = ["DE"]
    }
  }
}
)"},
};

class MoveTest : public KestovarTest {
 protected:
  // Writes the configuration with a moved block, checks the plan, applies it and checks that
  // one PUT rewrote the record set and that nothing is left to do.
  void move(const std::string& from, const std::string& to, const std::string& resource) {
    SCOPED_TRACE(from + " -> " + to);
    // The file now declares the target alone. The moved block ties it to the old address; without
    // it the host would plan a destroy and a create.
    workspace_.WriteMain(Main(resource) + "moved {\n  from = " + from + "\n  to   = " + to +
                         "\n}\n");
    auto plan = Plan();
    // Exit code 2 means changes are planned. Stopping here keeps a failed plan from being applied.
    ASSERT_EQ(plan.exit_code, 2) << plan.out << plan.err;
    EXPECT_NE(plan.out.find("# " + to + " will be updated in-place\n  # (moved from " + from + ")"),
              std::string::npos)
        << plan.out;
    EXPECT_NE(plan.out.find("Plan: 0 to add, 1 to change, 0 to destroy."), std::string::npos)
        << plan.out;
    // Throws away the changes logged so far, such as the POST of the first apply, so the check
    // below sees this move alone.
    RecordSetChanges();
    Apply();
    // A replacement would show up here as a DELETE and a POST.
    EXPECT_EQ(RecordSetChanges(), std::vector<std::string>{"PUT"});
    auto again = Plan();
    EXPECT_EQ(again.exit_code, 0) << again.out << again.err;
  }
};

TEST_F(MoveTest, RecordToEachPoolAndBackIsOneUpdateInPlace) {
  for (const auto& pool : kPools) {
    SCOPED_TRACE(pool.type);
    workspace_.WriteMain(Main(kTargetRecord));
    Apply();
    // Kept whole, so that the way back can be checked for anything the pool type left behind.
    const json record = StoredRRSets();

    move("kestovar_record.www", std::string(pool.type) + ".www", pool.resource);
    json stored = StoredRRSets();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_FALSE(stored[0]["profile"].is_null()) << stored.dump();

    // Ending on the record also prepares the next pass: its first apply finds the record already
    // in the state under the same address.
    move(std::string(pool.type) + ".www", "kestovar_record.www", kTargetRecord);
    EXPECT_EQ(StoredRRSets(), record);
  }
}

// The record set holds AAAA data and the target pool an IPv4 address, so the move is refused while
// planning.
TEST_F(MoveTest, AMoveThatCannotWorkFailsAndChangesNothing) {
  workspace_.WriteMain(Main(R"(
resource "kestovar_record" "v6" {
  zone  = "example.com."
  name  = "v6"
  type  = "AAAA"
  rdata = ["2001:db8::1"]
}
)"));
  Apply();
  // Forgets the POST that created the record, so the empty list at the end speaks for the refused
  // plan.
  RecordSetChanges();
  workspace_.WriteMain(Main(R"(
resource "kestovar_rdpool" "v6" {
  zone  = "example.com."
  name  = "v6"
  rdata = ["192.0.2.1"]
}
moved {
  from = kestovar_record.v6
  to   = kestovar_rdpool.v6
}
)"));
  auto plan = Plan();
  EXPECT_EQ(plan.exit_code, 1) << plan.out << plan.err;
  EXPECT_NE(plan.err.find("Cannot move kestovar_record to kestovar_rdpool"), std::string::npos)
      << plan.err;
  EXPECT_NE(plan.err.find("holds \"AAAA\" records"), std::string::npos) << plan.err;
  EXPECT_TRUE(RecordSetChanges().empty());
}

}  // namespace
}  // namespace e2e
