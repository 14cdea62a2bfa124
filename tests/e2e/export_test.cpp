// The export subcommand against the emulator, judged by the real host: the configuration it
// writes for a zone holding every kind of object imports everything, changes nothing, and
// plans nothing after the apply.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "fixture/kestovar_fixture.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// The trailing dot makes the name fully qualified. The tests pass the zone to the command as
// "example.com" without it, so the command has to arrive at the stored spelling by itself.
constexpr const char* kZone = "example.com.";

// Builds one stored record set. A record set without a pool leaves profile as nullptr, which
// becomes an explicit JSON null; the key is present in every object.
nlohmann::json rrset(const std::string& owner, const std::string& type, int ttl,
                     std::vector<std::string> rdata, nlohmann::json profile = nullptr) {
  return {{"zone", kZone}, {"ownerName", owner}, {"rrtype", type},
          {"ttl", ttl},    {"rdata", rdata},     {"profile", profile}};
}

// Each entry exercises a different part of the export. Changing the number of entries also changes
// the import count and possibly the read count that the first test expects.
nlohmann::json seededZone() {
  // Two rdataInfo entries, as many as app.example.com. has addresses. They differ in every field,
  // so values swapped between the two members would show up as a change in the plan.
  const nlohmann::json tcpool = {
      {"@context", "http://schemas.kestovar.com/TCPool.jsonschema"},
      {"description", "app servers"},
      {"runProbes", true},
      {"actOnProbes", false},
      {"maxToLB", 1},
      {"rdataInfo",
       {{{"state", "NORMAL"},
         {"runProbes", true},
         {"priority", 1},
         {"failoverDelay", 0},
         {"threshold", 1},
         {"weight", 4}},
        {{"state", "INACTIVE"},
         {"runProbes", false},
         {"priority", 2},
         {"failoverDelay", 5},
         {"threshold", 2},
         {"weight", 2}}}},
      {"backupRecord", {{"rdata", "192.0.2.99"}, {"failoverDelay", 30}}}};
  const nlohmann::json rdpool = {{"@context", "http://schemas.kestovar.com/RDPool.jsonschema"},
                                 {"order", "FIXED"},
                                 {"description", "static content"}};
  // Three entries for the three addresses of geo.example.com., one for each way of selecting
  // clients: by geography, by source address and as the catch-all. The ips list holds both of its
  // spellings, a start and end pair and a CIDR block.
  const nlohmann::json dirpool = {
      {"@context", "http://schemas.kestovar.com/DirPool.jsonschema"},
      {"description", "by region"},
      {"conflictResolve", "IP"},
      {"rdataInfo",
       {{{"geoInfo", {{"name", "europe"}, {"codes", {"DE", "FR"}}}}},
        {{"ipInfo",
          {{"name", "offices"},
           {"ips",
            {{{"start", "198.51.100.1"}, {"end", "198.51.100.63"}},
             {{"cidr", "203.0.113.0/24"}}}}}}},
        {{"allNonConfigured", true}}}},
      {"noResponse", {{"geoInfo", {{"name", "antarctica"}, {"codes", {"AQ"}}}}}}};
  // The one profile here that the export is expected to refuse. The arrays are spelled out with
  // json::array() because empty braces would not give an empty JSON array.
  const nlohmann::json sbpool = {{"@context", "http://schemas.kestovar.com/SBPool.jsonschema"},
                                 {"description", "no resource type"},
                                 {"rdataInfo", nlohmann::json::array()},
                                 {"backupRecords", nlohmann::json::array()}};
  // A single TXT character-string holds at most 255 bytes, so this 300-byte value is stored as two
  // quoted strings, 255 + 45. The export must keep the split, or the comparison of the store at
  // the end fails.
  const std::string long_text =
      "\"" + std::string(255, 'k') + "\" \"" + std::string(45, 'q') + "\"";
  // The list becomes a JSON array because its elements are objects. Some rows are there for their
  // spelling: the quote row holds escaped quotes plus ${ and %{, which open templates in Terraform
  // strings unless escaped, and MAIL keeps its capitals to show that letter case causes no change.
  return {
      rrset("www.example.com.", "A", 300, {"192.0.2.10", "192.0.2.11"}),
      rrset("www.example.com.", "AAAA", 300, {"2001:db8::10"}),
      rrset("example.com.", "TXT", 3600, {"\"v=spf1 include:_spf.example.net -all\""}),
      rrset("example.com.", "MX", 3600, {"10 mail.example.com.", "20 backup.example.net."}),
      rrset("quote.example.com.", "TXT", 600, {"\"say \\\"hi\\\" ${not} %{this}\""}),
      rrset("dkim._domainkey.example.com.", "TXT", 3600, {long_text}),
      rrset("alias.example.com.", "CNAME", 600, {"www.example.com."}),
      rrset("MAIL.example.com.", "A", 3600, {"192.0.2.25"}),
      rrset("app.example.com.", "A", 60, {"192.0.2.20", "192.0.2.21"}, tcpool),
      rrset("static.example.com.", "A", 3600, {"192.0.2.30", "192.0.2.31"}, rdpool),
      rrset("geo.example.com.", "A", 3600, {"192.0.2.40", "192.0.2.41", "192.0.2.42"}, dirpool),
      rrset("legacy.example.com.", "A", 3600, {}, sbpool),
  };
}

class ExportTest : public KestovarTest {
 protected:
  // Fills the store through the admin API. On top of the record sets it adds two probes for
  // app.example.com. and a notification and an event for static.example.com.; all but the DNS
  // probe are expected to be imported.
  void Seed() {
    emulator_.Admin("POST", "/__admin/store/rrsets", seededZone());
    emulator_.Admin(
        "POST", "/__admin/store/probes",
        {{"zone", kZone},
         {"ownerName", "app.example.com."},
         {"probe",
          {{"type", "PING"},
           {"interval", "ONE_MINUTE"},
           {"agents", {"NEW_YORK", "DALLAS"}},
           {"threshold", 2},
           {"details",
            {{"packets", 4},
             {"packetSize", 64},
             {"limits", {{"lossPercent", {{"warning", 10}, {"critical", 20}, {"fail", 50}}}}}}}}}});
    // The id is fixed so that the test can look for this very probe in the messages of the export.
    // Being of type DNS, it is refused, while the PING probe of the same owner is imported.
    emulator_.Admin("POST", "/__admin/store/probes",
                    {{"zone", kZone},
                     {"ownerName", "app.example.com."},
                     {"probe",
                      {{"id", "00000000000000dd"},
                       {"type", "DNS"},
                       {"interval", "ONE_MINUTE"},
                       {"agents", {"DALLAS"}},
                       {"threshold", 1},
                       {"details", {{"port", 53}}}}}});
    emulator_.Admin(
        "POST", "/__admin/store/pool_items",
        {{"zone", kZone},
         {"ownerName", "static.example.com."},
         {"rrtype", "A"},
         {"collection", "notifications"},
         {"item",
          {{"email", "ops@example.com"},
           {"poolRecords",
            {{{"poolRecord", "192.0.2.30"},
              {"notification", {{"probe", true}, {"record", false}, {"scheduled", true}}}}}}}}});
    // The two times use different offsets on purpose: 09:30 at +01:00 is 08:30 UTC, half an hour
    // after the start. The stored text is compared after the apply, so an end time rewritten in
    // UTC would fail the test even though it is the same instant.
    emulator_.Admin("POST", "/__admin/store/pool_items",
                    {{"zone", kZone},
                     {"ownerName", "static.example.com."},
                     {"rrtype", "A"},
                     {"collection", "events"},
                     {"item",
                      {{"id", "maintenance-1"},
                       {"poolRecord", "192.0.2.30"},
                       {"type", "MAINTENANCE"},
                       {"start", "2026-12-24T08:00:00Z"},
                       {"end", "2026-12-24T09:30:00+01:00"},
                       {"repeat", "NEVER"},
                       {"notify", "ops@example.com"}}}});
  }

  // Runs the built provider program directly with "export" as its first argument, without
  // Terraform. It returns whatever the process did and leaves judging the exit code to the caller.
  testsupport::ProcessResult Export(std::vector<std::string> args,
                                    const std::map<std::string, std::string>& env = {}) {
    testsupport::ProcessOptions options;
    options.argv = testsupport::BuiltProgram(KESTOVAR_PROVIDER_PATH);
    options.argv.push_back("export");
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    options.env = {{"KESTOVAR_USERNAME", kUser},
                   {"KESTOVAR_PASSWORD", password_},
                   {"KESTOVAR_BASEURL", emulator_.BaseURL()}};
    // Applied after the defaults, so a caller's entry replaces the one of the same name; the
    // failure test swaps in another password this way.
    for (const auto& [k, v] : env) options.env[k] = v;
    return testsupport::RunProcess(options);
  }

  // A file that can't be opened gives an empty string and no error. The callers notice through
  // their own checks: an empty refused.tf lacks the expected comment, and an empty main.tf breaks
  // the plan summary.
  static std::string ReadFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  void ExpectNoSecrets(const testsupport::ProcessResult& r) {
    for (const auto& secret : Secrets()) {
      EXPECT_EQ(r.out.find(secret), std::string::npos);
      EXPECT_EQ(r.err.find(secret), std::string::npos);
    }
  }

  // Kept apart from the Terraform workspace, so only the files a test copies over take part in the
  // plan.
  testsupport::TempDir out_;
};

TEST_F(ExportTest, ZoneImportsWithoutChangesAndThenPlansNothing) {
  Seed();
  // Snapshot taken before the export; the final comparison therefore covers the export, the plan
  // and the apply together.
  const auto stored = emulator_.Admin("GET", "/__admin/store");
  // Empties the request log so that the count below starts with the export and leaves out whatever
  // came before.
  emulator_.Admin("DELETE", "/__admin/requests");

  auto exported = Export({"--zone", "example.com", "--out", out_.path()});
  ASSERT_EQ(exported.exit_code, 0) << exported.out << exported.err;
  ExpectNoSecrets(exported);
  // Refused objects are named on stderr, yet the exit code stays 0: an object that can't be
  // exported does not fail the zone.
  EXPECT_NE(exported.err.find("legacy.example.com. A"), std::string::npos) << exported.err;
  EXPECT_NE(exported.err.find("probe 00000000000000dd (DNS)"), std::string::npos) << exported.err;

  // One listing page, then the probes, notifications and events of each of the three pools.
  std::vector<std::string> reads;
  for (const auto& r : emulator_.Admin("GET", "/__admin/requests")) {
    // Token requests are left out, so the expected count does not depend on how often the client
    // logs in.
    if (r["path"].get<std::string>().find("/token") == std::string::npos) {
      reads.push_back(r["method"].get<std::string>() + " " + r["path"].get<std::string>());
    }
  }
  EXPECT_EQ(reads.size(), 1u + 3u * 3u) << testing::PrintToString(reads);

  // The folder carries the zone name without its trailing dot.
  const fs::path folder = fs::path(out_.path()) / "example.com";
  const std::string refused = ReadFile(folder / "refused.tf");
  EXPECT_NE(refused.find("# record set legacy.example.com. A"), std::string::npos) << refused;
  workspace_.WriteFile("main.tf", ReadFile(folder / "main.tf"));
  workspace_.WriteFile("imports.tf", ReadFile(folder / "imports.tf"));
  // The refused file goes into the workspace too, which proves that its contents do not disturb
  // the configuration.
  workspace_.WriteFile("refused.tf", refused);

  auto plan = Terraform({"plan", "-input=false", "-no-color"});
  ASSERT_EQ(plan.exit_code, 0) << plan.out << plan.err;
  // 11 of the 12 record sets (all but legacy), the PING probe, the notification and the event make
  // 14. The zeros matter as much: any difference between the written configuration and the service
  // would count as a change.
  EXPECT_NE(plan.out.find("Plan: 14 to import, 0 to add, 0 to change, 0 to destroy."),
            std::string::npos)
      << plan.out << ReadFile(folder / "main.tf");
  Apply();
  auto again = Plan();
  EXPECT_EQ(again.exit_code, 0) << again.out << again.err;
  auto after = emulator_.Admin("GET", "/__admin/store");
  // JSON arrays compare in order and strings exactly, so reordered rdata or a respelled name fails
  // here even if it means the same in DNS.
  EXPECT_EQ(after["rrsets"], stored["rrsets"]);
  EXPECT_EQ(after["probes"], stored["probes"]);
  EXPECT_EQ(after["pool_items"], stored["pool_items"]);
}

TEST_F(ExportTest, FailuresExitNonZeroWithoutWriting) {
  // The zone is given without its final dot, while the message is expected to name it with one.
  auto unknown = Export({"--zone", "missing.example", "--out", out_.path()});
  EXPECT_EQ(unknown.exit_code, 1) << unknown.err;
  EXPECT_NE(unknown.err.find("missing.example."), std::string::npos) << unknown.err;
  // A failed export must not leave even an empty zone folder behind.
  EXPECT_FALSE(fs::exists(fs::path(out_.path()) / "missing.example"));
  ExpectNoSecrets(unknown);

  // An option without its value is a usage error with exit code 2, distinct from the 1 of an
  // export that was attempted and failed.
  auto usage = Export({"--zone"});
  EXPECT_EQ(usage.exit_code, 2);
  EXPECT_NE(usage.err.find("usage:"), std::string::npos) << usage.err;

  const std::string wrong_password = "wr0ng-Passw0rd";
  // The password reaches the process through the environment override. Both output streams are
  // then searched for it, since an error about the login is a likely place to echo it.
  auto wrong = Export({"--zone", "example.com"}, {{"KESTOVAR_PASSWORD", wrong_password}});
  EXPECT_EQ(wrong.exit_code, 1);
  EXPECT_EQ((wrong.out + wrong.err).find(wrong_password), std::string::npos) << wrong.err;
}

}  // namespace
}  // namespace e2e
