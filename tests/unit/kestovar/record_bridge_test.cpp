/*
 * Pins the exact output of the record set type and of the small helpers that convert between sets,
 * blocks, text and records. These are pure conversions compared with literal results, with no
 * service or shared state involved.
 */
#include <gtest/gtest.h>

#include "kestovar/records/common.h"
#include "kestovar/resources/resource_kestovar_record.h"

namespace kestovar {
namespace {

// The identifier is a plain join with one dot and no normalising, so "app.zone1." and "zone1."
// give a doubled dot.
TEST(RRSetResourceTest, IdentifierJoinsOwnerNameAndZoneAsTheyAre) {
  struct Case {
    std::string owner, zone, id;
  };
  for (const auto& c : std::vector<Case>{{"app", "zone1", "app.zone1"},
                                         {"app", "zone1.", "app.zone1."},
                                         {"app.zone1.", "zone1.", "app.zone1..zone1."},
                                         {"", "zone1.", ".zone1."}}) {
    rRSetResource r;
    r.OwnerName = c.owner;
    r.Zone = c.zone;
    EXPECT_EQ(r.ID(), c.id);
  }
}

// A null profile is left out of the JSON body altogether. The text is compared as dumped, so field
// order matters too.
TEST(RRSetResourceTest, KeyAndBodyCarryTheRecordFields) {
  rRSetResource r{"app", "A", std::vector<std::string>{"10.0.0.1"}, 300, nullptr, "zone1."};
  EXPECT_EQ(r.RRSetKey().URI(), "zones/zone1./rrsets/A/app");
  auto body = r.RRSet();
  EXPECT_EQ(body.OwnerName, "app");
  EXPECT_EQ(body.TTL, 300);
  EXPECT_EQ(body.ToJSON().dump(),
            R"({"ownerName":"app","rrtype":"A","ttl":300,"rdata":["10.0.0.1"]})");

  // An empty type ends the path at "rrsets" and drops the owner name with it, giving the key for
  // the whole zone.
  r.RRType = "";
  EXPECT_EQ(r.RRSetKey().URI(), "zones/zone1./rrsets");
}

TEST(RRSetResourceTest, GoRenderings) {
  rRSetResource r{"app", "A",     std::vector<std::string>{"10.0.0.1", "10.0.0.2"},
                  3600,  nullptr, "zone1."};
  EXPECT_EQ(
      r.String(),
      "{OwnerName:app RRType:A RData:[10.0.0.1 10.0.0.2] TTL:3600 Profile:map[] Zone:zone1.}");
  EXPECT_EQ(r.GoString(),
            "kestovar.rRSetResource{OwnerName:\"app\", RRType:\"A\", RData:[]string{\"10.0.0.1\", "
            "\"10.0.0.2\"}, TTL:3600, Profile:map[string]interface {}(nil), Zone:\"zone1.\"}");
  // Absent data prints like an empty list. Profile keys are printed sorted, so "@context" precedes
  // "order" although it was added second.
  r.RData.reset();
  r.Profile = {{"order", "FIXED"}, {"@context", "x"}};
  EXPECT_EQ(r.String(),
            "{OwnerName:app RRType:A RData:[] TTL:3600 Profile:map[@context:x order:FIXED] "
            "Zone:zone1.}");
}

// Duplicates collapse, and an empty set converts to no value instead of an empty vector. The order
// out is the set's own: .1, .2, .3 returns as .2, .1, .3.
TEST(BridgeHelpersTest, SetsOfStringsAndHosts) {
  EXPECT_EQ(makeSetFromStrings({"b", "a", "b"}).Len(), 2);
  EXPECT_EQ(makeSetFromStrings({}).Len(), 0);
  EXPECT_FALSE(stringsOfSet(makeSetFromStrings({})).has_value());
  EXPECT_EQ(stringsOfSet(makeSetFromStrings({"10.0.0.2", "10.0.0.1"})),
            (std::vector<std::string>{"10.0.0.2", "10.0.0.1"}));
  EXPECT_EQ(stringsOfSet(makeSetFromStrings({"192.0.2.1", "192.0.2.2", "192.0.2.3"})),
            (std::vector<std::string>{"192.0.2.2", "192.0.2.1", "192.0.2.3"}));

  // Only the host is taken from each block. An empty host is kept, so results still line up with
  // the blocks.
  schema::Datum::List blocks{schema::Datum::Map{{"host", "1.1.1.1"}, {"weight", 2}},
                             schema::Datum::Map{{"host", "2.2.2.2"}},
                             schema::Datum::Map{{"host", ""}}};
  EXPECT_EQ(unzipRdataHosts(blocks), (std::vector<std::string>{"1.1.1.1", "2.2.2.2", ""}));
}

// Unlike the identifier, this doesn't repeat the zone when the name already includes it, and an
// empty name stands for the zone itself.
TEST(BridgeHelpersTest, Hostname) {
  EXPECT_EQ(hostnameOf("app.zone1.", "zone1."), "app.zone1.");
  EXPECT_EQ(hostnameOf("app", "zone1."), "app.zone1.");
  EXPECT_EQ(hostnameOf("", "zone1."), "zone1.");
}

// A single leading sign is allowed and the entire text must be a number, so "12abc" gives 0 rather
// than 12. A value too large for 64 bits also gives 0 and isn't clamped.
TEST(RecordTest, ParseTTL) {
  struct Case {
    std::string text;
    int64_t ttl;
  };
  for (const auto& c : std::vector<Case>{{"3600", 3600},
                                         {"+300", 300},
                                         {"-5", -5},
                                         {"", 0},
                                         {"abc", 0},
                                         {"12abc", 0},
                                         {"++1", 0},
                                         {"+-1", 0},
                                         {" 1", 0},
                                         {"99999999999999999999", 0}}) {
    EXPECT_EQ(parseTTL(c.text), c.ttl) << c.text;
  }
}

// An entry must be exactly one JSON string, or null, which decodes to empty text. Spaces outside
// the quotes are ignored while those inside are kept. Bare text, numbers, objects, empty input and
// two strings in a row are errors.
TEST(RecordTest, DecodeTXTEntry) {
  EXPECT_EQ(*decodeTXTEntry("\"v=spf1 -all\""), "v=spf1 -all");
  EXPECT_EQ(*decodeTXTEntry("  \" \"  "), " ");
  EXPECT_EQ(*decodeTXTEntry("null"), "");
  EXPECT_EQ(*decodeTXTEntry(R"("a\"b")"), "a\"b");
  for (const char* bad : {"v=spf1", "12", "\"a\" \"b\"", "", "{}"}) {
    EXPECT_FALSE(decodeTXTEntry(bad).ok()) << bad;
  }
}

}  // namespace
}  // namespace kestovar
