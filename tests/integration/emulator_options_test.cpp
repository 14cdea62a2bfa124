// kestovar-emulator as a new user meets it: its options, its start-up line and its store file.
#include <signal.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/emulator.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// Runs the emulator until it exits by itself, so it suits calls that print something or fail at
// start-up. A run that would go on serving needs startUpLog or testsupport::Emulator instead.
testsupport::ProcessResult runEmulator(std::vector<std::string> args,
                                       std::map<std::string, std::string> env = {}) {
  testsupport::ProcessOptions options;
  options.argv = testsupport::BuiltProgram(KESTOVAR_EMULATOR_PATH);
  options.argv.insert(options.argv.end(), args.begin(), args.end());
  options.env = std::move(env);
  // These variables can supply an account, so values from the developer's own shell would change
  // the outcome. The carol case below passes the same names in env and expects them to count, so
  // env has to win over this list.
  options.unset_env = {"KESTOVAR_USERNAME", "KESTOVAR_PASSWORD"};
  options.timeout = 10s;
  return testsupport::RunProcess(options);
}

// Successful calls write to standard output alone and exit with 0. Bad options write to standard
// error alone and exit with 2, which sets them apart from the 1 that an unusable store file gives
// further down.
TEST(EmulatorOptions, HelpVersionAndBadOptions) {
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string out, err;  // expected to be found (empty: expected to be empty)
  };
  for (const auto& c : std::vector<Case>{
           {{"--help"}, 0, "--store FILE", ""},
           {{"-h"}, 0, "usage: kestovar-emulator [options]", ""},
           {{"--version"}, 0, "kestovar-emulator " KESTOVAR_VERSION "\n", ""},
           {{"--bogus"}, 2, "", "kestovar-emulator: unknown option --bogus (see --help)"},
           {{"--port", "0", "--verbose", "1"}, 2, "", "unknown option --verbose"},
           {{"--port"}, 2, "", "missing value for --port"},
           {{"--store", ""}, 2, "", "--store: expected a file name"},
           {{"--keep-alive-timeout", "0"}, 2, "", "--keep-alive-timeout: expected seconds"},
       }) {
    auto r = runEmulator(c.args);
    const std::string what = ::testing::PrintToString(c.args);
    EXPECT_EQ(r.exit_code, c.exit_code) << what;
    // An empty expectation means the stream stays empty.
    auto expectIn = [&](const std::string& stream, const std::string& want) {
      // Finding an empty string succeeds at position 0 of any text, so without this branch an
      // empty expectation would accept every output.
      if (want.empty()) {
        EXPECT_TRUE(stream.empty()) << what << stream;
      } else {
        EXPECT_NE(stream.find(want), std::string::npos) << what << stream;
      }
    };
    expectIn(r.out, c.out);
    expectIn(r.err, c.err);
  }
}

// Starts the emulator, reads its port, stops it with SIGTERM and returns its standard error.
std::string startUpLog(std::vector<std::string> args, std::map<std::string, std::string> env) {
  testsupport::ProcessOptions options;
  options.argv = testsupport::BuiltProgram(KESTOVAR_EMULATOR_PATH);
  // Port 0 asks the system for a free port, so runs side by side do not collide. The real number
  // is then known only from the line the emulator prints.
  options.argv.insert(options.argv.end(), {"--port", "0"});
  options.argv.insert(options.argv.end(), args.begin(), args.end());
  options.env = std::move(env);
  options.unset_env = {"KESTOVAR_USERNAME", "KESTOVAR_PASSWORD"};
  testsupport::ChildProcess child(options);
  // Waiting for this line also makes sure the emulator has started before the signal is sent.
  auto port = child.ReadLine(10s);
  EXPECT_TRUE(port.has_value());
  child.Kill(SIGTERM);
  auto r = child.Wait(10s);
  // Being stopped by SIGTERM counts as a normal end, so the exit code has to be 0.
  EXPECT_EQ(r.exit_code, 0);
  // The port goes on a line of its own in front of the log so that a caller can cut it off again.
  // "?" takes its place when no line came in time.
  return port.value_or("?") + "\n" + r.err;
}

// Covers the three sources of accounts: options, environment variables and none at all.
TEST(EmulatorOptions, StartUpLineNamesUsersPortAndBaseURL) {
  const std::string with_user = startUpLog({"--user", "alice:pw", "--user", "bob:pw2"}, {});
  const std::string port = with_user.substr(0, with_user.find('\n'));
  EXPECT_NE(with_user.find("base URL http://127.0.0.1:" + port + "/"), std::string::npos)
      << with_user;
  EXPECT_NE(with_user.find("users: alice, bob"), std::string::npos) << with_user;
  EXPECT_NE(with_user.find("store: in memory only"), std::string::npos) << with_user;
  // "pw" is also the beginning of "pw2", so this one search shows that neither password reaches
  // the log.
  EXPECT_EQ(with_user.find("pw"), std::string::npos) << with_user;

  const std::string from_env =
      startUpLog({}, {{"KESTOVAR_USERNAME", "carol"}, {"KESTOVAR_PASSWORD", "x"}});
  EXPECT_NE(from_env.find("users: carol"), std::string::npos) << from_env;

  const std::string none = startUpLog({}, {});
  EXPECT_NE(none.find("users: none"), std::string::npos) << none;
  EXPECT_NE(none.find("no account: every sign-in fails"), std::string::npos) << none;
}

// Each emulator lives in its own block, so it is gone before the next one opens the same file.
// What a later one reports can therefore have come only through the file.
TEST(EmulatorOptions, StoreFileKeepsRecordSetsAcrossARestart) {
  testsupport::TempDir dir;
  const std::string file = dir.path() + "/store.json";
  // The null profile is written out because the record set is compared as a whole after the
  // restart, and the store lists that member too.
  const json rrset = {{"zone", "zone1."}, {"ownerName", "www.zone1."}, {"rrtype", "A"},
                      {"ttl", 300},       {"rdata", {"192.0.2.1"}},    {"profile", nullptr}};
  {
    testsupport::Emulator first({"--user", "alice:pw", "--store", file});
    ASSERT_TRUE(first.ok());
    first.Admin("POST", "/__admin/store/rrsets", rrset);
    // Checked while the first emulator is still running: the change is saved when it is made, not
    // at shutdown.
    EXPECT_TRUE(std::filesystem::exists(file));
  }
  {
    testsupport::Emulator second({"--user", "alice:pw", "--store", file});
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(second.Admin("GET", "/__admin/store")["rrsets"], json::array({rrset}));
    second.Admin("DELETE", "/__admin/store/rrsets/zone1./A/www");
  }
  {
    testsupport::Emulator third({"--user", "alice:pw", "--store", file});
    EXPECT_TRUE(third.Admin("GET", "/__admin/store")["rrsets"].empty());
  }

  // The probe belongs to the zone and owner name of the record set. Deleting that set has to
  // remove the probe as well, and the emulator after the next restart shows whether the file lost
  // it too.
  const json probe = {{"zone", "zone1."},
                      {"ownerName", "www.zone1."},
                      {"probe", {{"id", "p1"}, {"type", "PING"}, {"threshold", 1}}}};
  // The stream is a temporary that is destroyed at the end of this statement, so the text is
  // flushed and the file closed before the next emulator reads it.
  std::ofstream(file) << json{{"rrsets", {rrset}}, {"probes", {probe}}}.dump();
  {
    testsupport::Emulator with_probe({"--user", "alice:pw", "--store", file});
    EXPECT_EQ(with_probe.Admin("GET", "/__admin/store")["probes"], json::array({probe}));
    with_probe.Admin("DELETE", "/__admin/store/rrsets/zone1./A/www");
  }
  testsupport::Emulator after_delete({"--user", "alice:pw", "--store", file});
  EXPECT_TRUE(after_delete.Admin("GET", "/__admin/store")["probes"].empty());

  testsupport::TempDir other;
  // A directory under the store's name exists but cannot be read as a file.
  std::filesystem::create_directories(other.path() + "/bad.json");
  auto unreadable = runEmulator({"--store", other.path() + "/bad.json"});
  EXPECT_EQ(unreadable.exit_code, 1);
  // This file can be read but holds plain text and no JSON, so the refusal concerns the content.
  auto r = runEmulator({"--store", "/proc/version"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("is not a store file"), std::string::npos) << r.err;
}

// Half of the data is seeded in the file and half is added through the admin API, so both loading
// and saving are covered for these kinds.
TEST(EmulatorOptions, StoreFileKeepsAccountsGroupsAndPoolItemsAcrossARestart) {
  testsupport::TempDir dir;
  const std::string file = dir.path() + "/store.json";
  const json group = {{"account", "alice"},
                      {"kind", "geo"},
                      {"group", {{"name", "europe"}, {"description", "EU"}, {"codes", {"DE"}}}}};
  const json event = {{"zone", "zone1."},
                      {"ownerName", "pool.zone1."},
                      {"rrtype", "A"},
                      {"collection", "events"},
                      {"item", {{"id", "e1"}, {"type", "MAINTENANCE"}}}};
  // An alert is posted under "alert", yet the store lists it among the pool items, with that
  // object as its "item".
  const json alert = {{"zone", "zone1."},
                      {"ownerName", "pool.zone1."},
                      {"rrtype", "A"},
                      {"alert", {{"poolRecord", "192.0.2.1"}, {"status", "FAILED"}}}};
  std::ofstream(file)
      << json{{"rrsets", json::array()}, {"dirgroups", {group}}, {"pool_items", {event}}}.dump();
  {
    testsupport::Emulator first({"--user", "alice:pw", "--store", file});
    ASSERT_TRUE(first.ok());
    first.Admin("POST", "/__admin/store/accounts", {{"accountName", "team"}});
    first.Admin("POST", "/__admin/store/alerts", alert);
  }
  testsupport::Emulator second({"--user", "alice:pw", "--store", file});
  ASSERT_TRUE(second.ok());
  const json store = second.Admin("GET", "/__admin/store");
  EXPECT_EQ(store["dirgroups"], json::array({group}));
  // One account is alice's from --user and the other is the added "team". A second alice after the
  // restart would make it three.
  ASSERT_EQ(store["accounts"].size(), 2u) << store["accounts"];
  EXPECT_EQ(store["accounts"][1]["accountName"], "team");
  ASSERT_EQ(store["pool_items"].size(), 2u) << store["pool_items"];
  // The alert comes first although the event was in the file before it, so these positions are not
  // the order of arrival.
  EXPECT_EQ(store["pool_items"][0]["item"], alert["alert"]);
  EXPECT_EQ(store["pool_items"][1], event);

  // This group lacks its account and its group object. One malformed entry is enough to stop the
  // start with exit code 1.
  std::ofstream(file) << json{{"rrsets", json::array()}, {"dirgroups", {{{"kind", "geo"}}}}}.dump();
  auto r = runEmulator({"--store", file});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("a directional group needs"), std::string::npos) << r.err;
}

}  // namespace
