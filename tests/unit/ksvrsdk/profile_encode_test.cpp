/*
 * Checks which members a profile writes to JSON and that decoding them restores the same profile.
 * Two small builders supply starting profiles, encodeCases pairs encoded profiles with their
 * expected text, and one loop compares the dumps. The last test goes through EncodeProfile and
 * DecodeProfile instead, comparing whole structs. The central concern is omission: some zero
 * values are written, others are dropped, and a dropped one must still decode to the value it had.
 */
#include <string>

#include <gtest/gtest.h>

#include "ksvrsdk/profile.h"
#include "ksvrsdk/profile_codec.h"

namespace ksvrsdk {
namespace {

TCPoolProfile tcPool() {
  TCPoolProfile p;
  p.Context = ProfileSchemaTCPool;
  p.Description = "web";
  p.RunProbes = true;
  return p;
}

// Leaves Description empty, so the cases built on it show that an empty description is still
// written.
DirPoolProfile dirPool() {
  DirPoolProfile p;
  p.Context = ProfileSchemaDirPool;
  return p;
}

// raw is encoded while the table is being built. json is the compact dump, so member order and the
// absence of spaces matter; names sort by byte, which puts "@context" first.
struct EncodeCase {
  std::string name;
  RawProfile raw;
  std::string json;
};

std::vector<EncodeCase> encodeCases() {
  std::vector<EncodeCase> cases;

  // RunProbes was set but ActOnProbes was not, and both appear. The empty rdataInfo list is
  // written as well, while the zero maxToLB and the unset backup record are left out.
  cases.push_back({"TCPoolMinimal", tcPool().RawProfile(),
                   R"({"@context":"http://schemas.kestovar.com/TCPool.jsonschema",)"
                   R"("actOnProbes":false,"description":"web","rdataInfo":[],"runProbes":true})"});

  TCPoolProfile tc = tcPool();
  tc.MaxToLB = 2;
  // Values are positional: state, runProbes, priority, failoverDelay, threshold, weight. The first
  // record's failoverDelay of 0 disappears from the output, yet its priority of 0 stays, as do the
  // second record's zero threshold and weight.
  tc.RDataInfo = {{"NORMAL", true, 0, 0, 1, 100}, {"ACTIVE", false, 2, 30, 0, 0}};
  tc.BackupRecord = BackupRecord{"10.0.0.9", 0};
  cases.push_back(
      {"TCPoolFull", tc.RawProfile(),
       R"({"@context":"http://schemas.kestovar.com/TCPool.jsonschema","actOnProbes":false,)"
       R"("backupRecord":{"rdata":"10.0.0.9"},"description":"web","maxToLB":2,"rdataInfo":[)"
       R"({"priority":0,"runProbes":true,"state":"NORMAL","threshold":1,"weight":100},)"
       R"({"failoverDelay":30,"priority":2,"runProbes":false,"state":"ACTIVE","threshold":0,)"
       R"("weight":0}],"runProbes":true})"});

  // A backup record that is set but all zero is written as {}, which keeps it distinguishable from
  // one that is not set.
  TCPoolProfile emptyBackup;
  emptyBackup.BackupRecord = BackupRecord{};
  cases.push_back({"TCPoolZeroBackupRecord", emptyBackup.RawProfile(),
                   R"({"@context":"","actOnProbes":false,"backupRecord":{},"description":"",)"
                   R"("rdataInfo":[],"runProbes":false})"});

  // RDPool writes an empty order, whereas the SBPool case that follows drops it.
  cases.push_back({"RDPoolEmptyTexts", RDPoolProfile{}.RawProfile(),
                   R"({"@context":"","description":"","order":""})"});

  cases.push_back({"SBPoolZero", SBPoolProfile{}.RawProfile(),
                   R"({"@context":"","actOnProbes":false,"backupRecords":[],"description":"",)"
                   R"("rdataInfo":[],"runProbes":false})"});

  SBPoolProfile sb;
  sb.Order = "FIXED";
  sb.MaxActive = 1;
  sb.MaxServed = 3;
  // The empty second record must remain as {} so the list keeps its length.
  sb.BackupRecords = {{"b1", 5}, {}};
  cases.push_back(
      {"SBPoolFull", sb.RawProfile(),
       R"({"@context":"","actOnProbes":false,"backupRecords":[{"failoverDelay":5,"rdata":"b1"},)"
       R"({}],"description":"","maxActive":1,"maxServed":3,"order":"FIXED","rdataInfo":[],)"
       R"("runProbes":false})"});

  // NoResponse is left out entirely while it holds nothing but defaults; the next case shows that
  // a single true flag brings it back.
  cases.push_back({"DirPoolNoResponseZero", dirPool().RawProfile(),
                   R"({"@context":"http://schemas.kestovar.com/DirPool.jsonschema",)"
                   R"("description":"","rdataInfo":[]})"});

  DirPoolProfile onlyAll = dirPool();
  onlyAll.NoResponse.AllNonConfigured = true;
  cases.push_back({"DirPoolNoResponseAllNonConfigured", onlyAll.RawProfile(),
                   R"({"@context":"http://schemas.kestovar.com/DirPool.jsonschema",)"
                   R"("description":"","noResponse":{"allNonConfigured":true},"rdataInfo":[]})"});

  DirPoolProfile dir = dirPool();
  dir.ConflictResolve = "IP";
  // The next records cover three states of codes: filled, set but empty, and unset. They come out
  // as a list, as [], and with no codes member at all.
  DPRDataInfo geo;
  geo.GeoInfo = GeoInfo{"europe", true, std::vector<std::string>{"DE", "FR"}};
  DPRDataInfo geoEmpty;
  geoEmpty.GeoInfo = GeoInfo{"none", false, std::vector<std::string>{}};
  DPRDataInfo geoAbsent;
  geoAbsent.GeoInfo = GeoInfo{"all", false, std::nullopt};
  DPRDataInfo ip;
  ip.Type = "IP";
  // The third text of an address is its cidr. Empty texts are dropped, so the second, default
  // address becomes {}.
  ip.IPInfo = IPInfo{"office", false, std::vector<IPAddrDTO>{{"", "", "10.0.0.0/8", ""}, {}}};
  DPRDataInfo ipAbsent;
  ipAbsent.IPInfo = IPInfo{"lab", false, std::nullopt};
  dir.RDataInfo = {geo, geoEmpty, geoAbsent, ip, ipAbsent, {}};
  cases.push_back(
      {"DirPoolLists", dir.RawProfile(),
       R"({"@context":"http://schemas.kestovar.com/DirPool.jsonschema","conflictResolve":"IP",)"
       R"("description":"","rdataInfo":[)"
       R"({"geoInfo":{"codes":["DE","FR"],"isAccountLevel":true,"name":"europe"}},)"
       R"({"geoInfo":{"codes":[],"name":"none"}},)"
       R"({"geoInfo":{"name":"all"}},)"
       R"({"ipInfo":{"ips":[{"cidr":"10.0.0.0/8"},{}],"name":"office"},"type":"IP"},)"
       R"({"ipInfo":{"name":"lab"}},)"
       R"({}]})"});
  return cases;
}

TEST(ProfileEncode, MembersAndOmissions) {
  for (const EncodeCase& c : encodeCases()) {
    EXPECT_EQ(c.raw.dump(), c.json) << c.name;
  }
}

// Equality covers entire structs, so a member lost in encoding shows up unless its default equals
// the original value.
TEST(ProfileEncode, DecodesBackToTheSameProfile) {
  TCPoolProfile tc = tcPool();
  tc.ActOnProbes = true;
  tc.MaxToLB = -4;
  tc.RDataInfo = {{"NORMAL", true, 1, 0, 2, 3}, {}};
  // Encodes as {} and has to come back as a set optional; decoding it to an unset one would break
  // the equality below.
  tc.BackupRecord = BackupRecord{};
  TCPoolProfile tcBack;
  ASSERT_TRUE(DecodeProfile(EncodeProfile(tc), &tcBack).ok());
  EXPECT_EQ(tcBack, tc);

  SBPoolProfile sb;
  sb.Context = ProfileSchemaSBPool;
  sb.Order = "RANDOM";
  sb.MaxServed = 9;
  sb.RDataInfo = {{"x", false, 0, 7, 0, 0}};
  sb.BackupRecords = {{"b", 1}};
  SBPoolProfile sbBack;
  ASSERT_TRUE(DecodeProfile(EncodeProfile(sb), &sbBack).ok());
  EXPECT_EQ(sbBack, sb);

  DirPoolProfile dir = dirPool();
  dir.Description = "d";
  // An empty list, not an unset one: it must survive as [] for the two profiles to compare equal.
  dir.NoResponse.GeoInfo = GeoInfo{"g", false, std::vector<std::string>{}};
  DPRDataInfo ip;
  ip.AllNonConfigured = true;
  ip.IPInfo = IPInfo{"i", true, std::vector<IPAddrDTO>{{"1.1.1.1", "1.1.1.9", "", ""}}};
  dir.RDataInfo = {ip};
  DirPoolProfile dirBack;
  ASSERT_TRUE(DecodeProfile(EncodeProfile(dir), &dirBack).ok());
  EXPECT_EQ(dirBack, dir);
}

}  // namespace
}  // namespace ksvrsdk
