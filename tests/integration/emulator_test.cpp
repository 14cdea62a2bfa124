/*
 * Drives a running emulator over HTTP as an API client would, and checks status codes, error codes
 * and bodies. Most tests share a fixture that starts a fresh emulator for each test, signs in on
 * the first request that needs a token and reuses that token afterwards. The admin paths prepare
 * or inspect state behind the API: the store, configuration, faults, tasks and the request log.
 * Order matters within a test, because a reset revokes tokens, faults are used up by matching
 * requests, and each sign-in shows up in the statistics and the log.
 */
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "support/emulator.h"

namespace {

using nlohmann::json;

// The user name and password have to agree with the --user option of the emulators below, or each
// sign-in fails.
constexpr const char* kTokenForm = "client_id=&grant_type=password&password=s3cret&username=alice";
// Profiles name their schema with this prefix followed by the pool kind. The same file name under
// another host is refused, as the bad bodies further down show.
const std::string kSchema = "http://schemas.kestovar.com/";

// GoogleTest builds a new fixture object for each test, so stored records, tokens and
// configuration do not carry over. The page size of 2 lets three or four records already spread
// over several pages.
class EmulatorTest : public ::testing::Test {
 protected:
  EmulatorTest() : emu_({"--user", "alice:s3cret", "--page-size", "2"}) {}

  // Each call makes a new client, so requests share no connection and a dropped one cannot affect
  // the next. The read timeout is in seconds and keeps a silent emulator from hanging the test.
  httplib::Client Client() const {
    httplib::Client client("127.0.0.1", emu_.port());
    client.set_read_timeout(10);
    return client;
  }

  // Signs in anew on each call, which adds a grant to the statistics and an entry to the request
  // log. The check is an EXPECT because ASSERT macros need a function that returns void. Without a
  // response the result is an empty string.
  std::string Token() {
    auto res =
        Client().Post("//v1/authorization/token", kTokenForm, "application/x-www-form-urlencoded");
    EXPECT_TRUE(res && res->status == 200);
    return res ? json::parse(res->body, nullptr, false).value("access_token", "") : "";
  }

  // The first use signs in and later ones reuse the token. A test that resets the emulator has to
  // clear token_ before the next call, or the revoked token is sent again.
  httplib::Headers Bearer() {
    if (token_.empty()) token_ = Token();
    return {{"Authorization", "Bearer " + token_}};
  }

  // The result tests false when no response arrived at all. An error status still counts as a
  // response, so tests check the result first and the status second.
  httplib::Result Get(const std::string& path) { return Client().Get(path, Bearer()); }
  httplib::Result Post(const std::string& path, const json& body) {
    return Client().Post(path, Bearer(), body.dump(), "application/json");
  }
  httplib::Result Put(const std::string& path, const json& body) {
    return Client().Put(path, Bearer(), body.dump(), "application/json");
  }
  httplib::Result Delete(const std::string& path) { return Client().Delete(path, Bearer()); }

  // Gives null when there was no response and a discarded value when the body is not JSON. The
  // false argument keeps the parser from throwing.
  static json Body(const httplib::Result& res) {
    return res ? json::parse(res->body, nullptr, false) : json();
  }

  // Covers the common case of an A record set with a TTL of 300. The name may be relative to the
  // zone: "app" is stored as "app.zone1.".
  static json RRSet(const std::string& name, std::vector<std::string> rdata) {
    return {{"ownerName", name}, {"rrtype", "A"}, {"ttl", 300}, {"rdata", rdata}};
  }

  testsupport::Emulator emu_;
  // Empty until Bearer() has signed in.
  std::string token_;
};

// The token path is accepted with one leading slash as well as with two, so the good and the bad
// sign-in use one form each.
TEST_F(EmulatorTest, GrantsTokensForValidCredentialsOnly) {
  ASSERT_TRUE(emu_.ok());
  // The credentials that count are those in the form. This header comes along and must not change
  // the outcome.
  httplib::Headers basic{{"Authorization", "Basic Og=="}};
  auto ok = Client().Post("//v1/authorization/token", basic, kTokenForm,
                          "application/x-www-form-urlencoded");
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->status, 200);
  json grant = Body(ok);
  EXPECT_EQ(grant["token_type"], "Bearer");
  EXPECT_EQ(grant["expires_in"], 3600);
  EXPECT_GE(grant["access_token"].get<std::string>().size(), 32u);
  EXPECT_TRUE(grant.contains("refresh_token"));

  auto bad = Client().Post("/v1/authorization/token",
                           "client_id=&grant_type=password&password=wrong&username=alice",
                           "application/x-www-form-urlencoded");
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad->status, 401);
  EXPECT_EQ(Body(bad)["error"], "invalid_grant");

  // The refused sign-in is not counted, so two requests leave one grant.
  EXPECT_EQ(emu_.Admin("GET", "/__admin/stats")["token_grants"], 1);
}

// The valid token is expected to get a 404, because zone1. does not exist here. That answer shows
// the request got past the token check, where the others stop at 401.
TEST_F(EmulatorTest, RejectsRequestsWithoutAValidBearerToken) {
  const std::string valid = Token();
  const std::vector<std::pair<std::string, int>> cases = {
      {"", 401}, {"Bearer nope", 401}, {"Basic Og==", 401}, {"Bearer " + valid, 404}};
  for (const auto& [authorization, status] : cases) {
    httplib::Headers headers;
    // The empty string stands for a request with no Authorization header at all, not for one with
    // an empty value.
    if (!authorization.empty()) headers.emplace("Authorization", authorization);
    auto res = Client().Get("/v1/zones/zone1./rrsets?offset=0", headers);
    ASSERT_TRUE(res) << authorization;
    EXPECT_EQ(res->status, status) << authorization;
    if (status == 401) {
      EXPECT_EQ(Body(res)["errorCode"], 60001) << authorization;
    }
  }
  // A reset revokes issued tokens, so the token that led to a 404 above now gives 401.
  emu_.Admin("POST", "/__admin/reset");
  auto revoked = Client().Get("/v1/zones/zone1./rrsets", {{"Authorization", "Bearer " + valid}});
  ASSERT_TRUE(revoked);
  EXPECT_EQ(revoked->status, 401);
}

// Starts its own emulator because the lifetime of one second would make the fixture's cached token
// run out during other tests.
TEST(EmulatorLifetimeTest, TokensRunOutAfterTheirLifetime) {
  testsupport::Emulator emu({"--user", "alice:s3cret", "--token-lifetime", "1"});
  httplib::Client client("127.0.0.1", emu.port());
  auto grant =
      client.Post("/v1/authorization/token", kTokenForm, "application/x-www-form-urlencoded");
  ASSERT_TRUE(grant);
  json body = json::parse(grant->body);
  EXPECT_EQ(body["expires_in"], 1);
  httplib::Headers bearer{{"Authorization", "Bearer " + body["access_token"].get<std::string>()}};
  // This request has to arrive within one second of the grant, so nothing slow belongs between the
  // two.
  EXPECT_EQ(client.Get("/v1/tasks?offset=0", bearer)->status, 200);
  // The extra 100 ms put the next request clearly past the lifetime of 1 s.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  EXPECT_EQ(client.Get("/v1/tasks?offset=0", bearer)->status, 401);

  // A lifetime of 0 means the token does not run out, which the answer expresses by leaving
  // expires_in out. The change applies to new grants without a restart.
  emu.Admin("PUT", "/__admin/config", {{"token_lifetime", 0}});
  auto forever =
      client.Post("/v1/authorization/token", kTokenForm, "application/x-www-form-urlencoded");
  EXPECT_FALSE(json::parse(forever->body).contains("expires_in"));
}

// Three A sets and one TXT set give the total of 4. totalCount counts what matches the path,
// returnedCount what is on this page: for type A at offset 2 that is 3 in total and 3 - 2 = 1
// returned.
TEST_F(EmulatorTest, ListsRecordSetsInPagesByOffset) {
  for (const char* name : {"a", "b", "c"}) {
    ASSERT_EQ(
        Post(std::string("/v1/zones/zone1./rrsets/A/") + name, RRSet(name, {"1.1.1.1"}))->status,
        201);
  }
  // The zone is written without its final dot and still means zone1. The body has neither owner
  // name nor type, so both come from the path.
  ASSERT_EQ(Post("/v1/zones/zone1/rrsets/TXT/a", {{"ttl", 60}, {"rdata", {"x"}}})->status, 201);

  struct Case {
    std::string path;
    int total, offset, returned;
    std::vector<std::string> owners;
  };
  // Results are ordered by owner name, not by creation: the TXT set of "a" was made last but
  // stands on the first page. An offset past the end, 9 of 4, is an empty page with status 200 and
  // not an error.
  const std::vector<Case> cases = {
      {"/v1/zones/zone1./rrsets/ANY?offset=0", 4, 0, 2, {"a.zone1.", "a.zone1."}},
      {"/v1/zones/zone1./rrsets/ANY?offset=2", 4, 2, 2, {"b.zone1.", "c.zone1."}},
      {"/v1/zones/zone1/rrsets/A?offset=2", 3, 2, 1, {"c.zone1."}},
      {"/v1/zones/zone1./rrsets/ANY/a?offset=0", 2, 0, 2, {"a.zone1.", "a.zone1."}},
      {"/v1/zones/zone1./rrsets/TXT/a.zone1.?offset=0", 1, 0, 1, {"a.zone1."}},
      {"/v1/zones/zone1./rrsets?offset=9", 4, 9, 0, {}},
  };
  for (const Case& c : cases) {
    auto res = Get(c.path);
    ASSERT_TRUE(res) << c.path;
    ASSERT_EQ(res->status, 200) << c.path;
    json page = Body(res);
    EXPECT_EQ(page["zoneName"], "zone1.") << c.path;
    EXPECT_EQ(page["resultInfo"],
              json({{"totalCount", c.total}, {"offset", c.offset}, {"returnedCount", c.returned}}))
        << c.path;
    std::vector<std::string> owners;
    for (const json& rrset : page["rrsets"]) owners.push_back(rrset["ownerName"]);
    EXPECT_EQ(owners, c.owners) << c.path;
  }

  // The new page size counts from the next request on: three of the four sets now fit on one page.
  emu_.Admin("PUT", "/__admin/config", {{"page_size", 3}});
  EXPECT_EQ(Body(Get("/v1/zones/zone1./rrsets/ANY?offset=0"))["resultInfo"]["returnedCount"], 3);

  // A type with no sets, an unknown zone and an unknown owner are all reported alike, as an array
  // holding one error, whereas an empty page inside a non-empty list is a success.
  for (const char* path : {"/v1/zones/zone1./rrsets/CNAME?offset=0",
                           "/v1/zones/zone2./rrsets?offset=0", "/v1/zones/zone1./rrsets/A/zz"}) {
    auto res = Get(path);
    ASSERT_TRUE(res) << path;
    EXPECT_EQ(res->status, 404) << path;
    json errors = Body(res);
    ASSERT_TRUE(errors.is_array()) << path;
    EXPECT_EQ(errors[0]["errorCode"], 70002) << path;
  }
  EXPECT_EQ(Get("/v1/zones/zone1./rrsets?offset=-1")->status, 400);
}

// With rrtype_codes the answers write each type with its number; the paths and the store keep
// the plain type.
TEST_F(EmulatorTest, WritesRecordTypesWithTheirNumbersWhenAsked) {
  // TYPE65000 has no name of its own, only the generic form that already carries its number, so
  // nothing is appended to it later.
  for (const char* type : {"A", "AAAA", "CAA", "CNAME", "TXT", "TYPE65000"}) {
    emu_.Admin("POST", "/__admin/store/rrsets",
               {{"zone", "zone1."}, {"ownerName", "a.zone1."}, {"rrtype", type}, {"ttl", 60}});
  }
  // Returns the types in the order of the page, so the comparisons below check order as well as
  // spelling.
  const auto types = [&](const std::string& path) {
    const json page = Body(Get(path));
    std::vector<std::string> out;
    for (const json& rrset : page["rrsets"]) out.push_back(rrset["rrtype"]);
    return out;
  };
  // With the fixture's page size of 2 the six sets would not fit into one answer.
  emu_.Admin("PUT", "/__admin/config", {{"page_size", 10}});
  const std::string all = "/v1/zones/zone1./rrsets/ANY/a?offset=0";
  EXPECT_EQ(types(all),
            (std::vector<std::string>{"A", "AAAA", "CAA", "CNAME", "TXT", "TYPE65000"}));
  EXPECT_EQ(emu_.Admin("PUT", "/__admin/config", {{"rrtype_codes", true}})["rrtype_codes"], true);
  EXPECT_EQ(types(all), (std::vector<std::string>{"A (1)", "AAAA (28)", "CAA (257)", "CNAME (5)",
                                                  "TXT (16)", "TYPE65000"}));
  // The setting changes how API answers are written and not what is stored, so the store still has
  // the bare "A".
  EXPECT_EQ(emu_.Admin("GET", "/__admin/store")["rrsets"][0]["rrtype"], "A");
  emu_.Admin("PUT", "/__admin/config", {{"rrtype_codes", false}});
  EXPECT_EQ(types("/v1/zones/zone1./rrsets/A/a?offset=0"), (std::vector<std::string>{"A"}));
}

// POST creates and PUT replaces, and neither does the other's work: a second POST is refused with
// 2111, and a PUT for a name that does not exist is a 404.
TEST_F(EmulatorTest, CreatesReplacesAndDeletesRecordSets) {
  const std::string path = "/v1/zones/zone1./rrsets/A/app";
  EXPECT_EQ(Post(path, RRSet("app", {"2.2.2.2", "1.1.1.1"}))->status, 201);
  auto again = Post(path, RRSet("app", {"3.3.3.3"}));
  EXPECT_EQ(again->status, 400);
  EXPECT_EQ(Body(again)[0]["errorCode"], 2111);

  EXPECT_EQ(Put("/v1/zones/zone1./rrsets/A/other", RRSet("other", {"1.1.1.1"}))->status, 404);
  auto replaced = Put(path, RRSet("app", {"9.9.9.9"}));
  EXPECT_EQ(replaced->status, 200);
  EXPECT_EQ(Body(replaced)["message"], "Successful");

  json stored = emu_.Admin("GET", "/__admin/store")["rrsets"];
  // One set is left, so the refused POST and the PUT for "other" stored nothing.
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0]["ownerName"], "app.zone1.");
  // The replacement swaps the whole list: neither of the two addresses from the first POST
  // remains.
  EXPECT_EQ(stored[0]["rdata"], json({"9.9.9.9"}));

  EXPECT_EQ(Delete(path)->status, 204);
  auto gone = Delete(path);
  EXPECT_EQ(gone->status, 404);
  EXPECT_EQ(Body(gone)[0]["errorCode"], 70002);
}

// The admin paths bypass the API's own checks: this profile has a context that a POST through the
// API would refuse, and it still comes back unchanged.
TEST_F(EmulatorTest, AdminStoreChangesAreSeenByTheApi) {
  emu_.Admin("POST", "/__admin/store/rrsets",
             {{"zone", "zone1"},
              {"ownerName", "raw.zone1."},
              {"rrtype", "A"},
              {"ttl", 5},
              {"rdata", {"1.2.3.4"}},
              {"profile", {{"@context", "whatever"}}}});
  json page = Body(Get("/v1/zones/zone1./rrsets/A/raw?offset=0"));
  ASSERT_EQ(page["rrsets"].size(), 1u);
  EXPECT_EQ(page["rrsets"][0]["profile"]["@context"], "whatever");

  emu_.Admin("DELETE", "/__admin/store/rrsets/zone1./A/raw");
  EXPECT_EQ(Get("/v1/zones/zone1./rrsets/A/raw?offset=0")->status, 404);

  // An array puts every record set of it, or none when one is malformed.
  const json a = {{"zone", "zone2"}, {"ownerName", "a.zone2."}, {"rrtype", "A"}};
  const json b = {{"zone", "zone2"}, {"ownerName", "b.zone2."}, {"rrtype", "A"}};
  // A plain client is used here because the status of the refused request is what matters.
  httplib::Client admin("127.0.0.1", emu_.port());
  EXPECT_EQ(admin.Post("/__admin/store/rrsets", json{a, {{"zone", 1}}}.dump(), "application/json")
                ->status,
            400);
  // The first element was valid, yet zone2. does not exist: the array was checked as a whole
  // before anything was stored.
  EXPECT_EQ(Get("/v1/zones/zone2./rrsets/ANY?offset=0")->status, 404);
  emu_.Admin("POST", "/__admin/store/rrsets", json{a, b});
  EXPECT_EQ(Body(Get("/v1/zones/zone2./rrsets/ANY?offset=0"))["resultInfo"]["totalCount"], 2);
}

// Accepted profiles have to come back exactly as they were sent. That is why whole objects are
// compared and not single members.
TEST_F(EmulatorTest, KeepsValidProfilesAndRejectsOthers) {
  // One entry, to go with the single address in the record sets below. The same profile with two
  // addresses is among the bad bodies.
  const json info = json::array({{{"state", "NORMAL"}, {"priority", 1}}});
  const json tc_profile = {{"@context", kSchema + "TCPool.jsonschema"}, {"rdataInfo", info}};
  auto ok = Post("/v1/zones/zone1./rrsets/A/tc",
                 {{"ttl", 60}, {"rdata", {"1.1.1.1"}}, {"profile", tc_profile}});
  EXPECT_EQ(ok->status, 201);
  EXPECT_EQ(Body(Get("/v1/zones/zone1./rrsets/A/tc?offset=0"))["rrsets"][0]["profile"], tc_profile);
  const json dir_profile = {{"@context", kSchema + "DirPool.jsonschema"},
                            {"rdataInfo", {{{"geoInfo", {{"name", "eu"}, {"codes", {"DE"}}}}}}},
                            {"noResponse", {{"allNonConfigured", true}}}};
  EXPECT_EQ(Post("/v1/zones/zone1./rrsets/A/dir",
                 {{"ttl", 60}, {"rdata", {"1.1.1.1"}}, {"profile", dir_profile}})
                ->status,
            201);
  EXPECT_EQ(Body(Get("/v1/zones/zone1./rrsets/A/dir?offset=0"))["rrsets"][0]["profile"],
            dir_profile);
  // For these two kinds the context alone is enough, while a DirPool with nothing but its context
  // is refused below.
  for (const char* kind : {"RDPool", "SBPool"}) {
    json body = {{"ttl", 60},
                 {"rdata", {"1.1.1.1"}},
                 {"profile", {{"@context", kSchema + kind + ".jsonschema"}}}};
    EXPECT_EQ(Post(std::string("/v1/zones/zone1./rrsets/A/") + kind, body)->status, 201) << kind;
  }

  // Each body has one defect: a foreign schema address, no context, one rdataInfo entry for two
  // addresses (once for each of two pool kinds), a DirPool without rdataInfo, a TTL given as text,
  // numeric addresses, JSON that breaks off, and an array in place of an object.
  const std::vector<std::string> bad_bodies = {
      json({{"ttl", 60},
            {"rdata", {"1.1.1.1"}},
            {"profile", {{"@context", "http://elsewhere/TCPool.jsonschema"}}}})
          .dump(),
      json({{"ttl", 60}, {"rdata", {"1.1.1.1"}}, {"profile", {{"order", "FIXED"}}}}).dump(),
      json({{"ttl", 60}, {"rdata", {"1.1.1.1", "2.2.2.2"}}, {"profile", tc_profile}}).dump(),
      json({{"ttl", 60}, {"rdata", {"1.1.1.1", "2.2.2.2"}}, {"profile", dir_profile}}).dump(),
      json({{"ttl", 60},
            {"rdata", {"1.1.1.1"}},
            {"profile", {{"@context", kSchema + "DirPool.jsonschema"}}}})
          .dump(),
      json({{"ttl", "sixty"}, {"rdata", {"1.1.1.1"}}}).dump(),
      json({{"ttl", 60}, {"rdata", {1, 2}}}).dump(),
      "{\"ttl\": 60, ",
      "[]",
  };
  for (const std::string& body : bad_bodies) {
    // Sent as raw text because the Post helper takes a JSON value, which could not express the
    // body that breaks off.
    auto res = Client().Post("/v1/zones/zone1./rrsets/A/bad", Bearer(), body, "application/json");
    ASSERT_TRUE(res) << body;
    EXPECT_EQ(res->status, 400) << body;
    json error = Body(res);
    // These errors are a single object, while a lookup that finds nothing answers with an array of
    // errors. A client has to cope with both shapes.
    EXPECT_TRUE(error.is_object() && error.contains("errorCode") && error.contains("errorMessage"))
        << res->body;
  }
  // All bad bodies went to the same name, so one lookup shows that none of them was stored.
  EXPECT_EQ(Get("/v1/zones/zone1./rrsets/A/bad?offset=0")->status, 404);
}

// In asynchronous mode a change is answered with 202 and a task id, and its real outcome is read
// from the task. With polls at 2, the first two status requests say PENDING, the third gives the
// final status, and it stays that way.
TEST_F(EmulatorTest, AnswersChangesWithTasksInAsynchronousMode) {
  struct Case {
    std::string final;
    std::vector<std::string> statuses;
  };
  const std::vector<Case> cases = {
      {"COMPLETE", {"PENDING", "PENDING", "COMPLETE", "COMPLETE"}},
      {"ERROR", {"PENDING", "PENDING", "ERROR"}},
      {"IN_PROCESS", {"PENDING", "PENDING", "IN_PROCESS", "IN_PROCESS"}},
  };
  for (const Case& c : cases) {
    emu_.Admin("PUT", "/__admin/async", {{"enabled", true}, {"polls", 2}, {"final", c.final}});
    // The final status doubles as the owner name, so each case works on a record set of its own.
    // The name in the path is the one that counts, as the body says "x" each time.
    const std::string path = "/v1/zones/zone1./rrsets/A/" + c.final;
    auto accepted = Post(path, RRSet("x", {"1.1.1.1"}));
    ASSERT_TRUE(accepted);
    EXPECT_EQ(accepted->status, 202);
    const std::string id = accepted->get_header_value("X-Task-Id");
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(Body(accepted)["taskId"], id);
    // The change is carried out at once, unless its task is to fail.
    EXPECT_EQ(Get(path + "?offset=0")->status, c.final == "ERROR" ? 404 : 200);

    std::vector<std::string> seen;
    // Each status request uses up one poll, so an extra look at the task inside this loop would
    // shift the sequence that is compared.
    for (std::size_t i = 0; i < c.statuses.size(); ++i) {
      json task = Body(Get("/v1/tasks/" + id));
      EXPECT_EQ(task["resultUri"], "tasks/" + id + "/result");
      seen.push_back(task["taskStatusCode"]);
    }
    EXPECT_EQ(seen, c.statuses);
    auto result = Get("//v1/tasks/" + id + "/result");
    // The change behind an ERROR task was not made, so the duplicate check further down would not
    // apply to it.
    if (c.final == "ERROR") {
      EXPECT_EQ(result->status, 400);
      EXPECT_EQ(Body(result)["errorCode"], 2000);
      continue;
    }
    EXPECT_EQ(result->status, 201);
    EXPECT_EQ(Body(result)["message"], "Successful");

    // The set already exists, but in this mode the refusal is not immediate: the request is
    // accepted with 202 and the 400 appears only in the task's result.
    auto failed = Post(path, RRSet("x", {"1.1.1.1"}));
    EXPECT_EQ(failed->status, 202);
    EXPECT_EQ(Get("/v1/tasks/" + failed->get_header_value("X-Task-Id") + "/result")->status, 400);
  }

  json tasks = Body(Get("/v1/tasks?offset=0"));
  // COMPLETE and IN_PROCESS made two tasks each and ERROR one, so 2 + 1 + 2 = 5. The page size of
  // 2 limits the list itself.
  EXPECT_EQ(tasks["resultInfo"]["totalCount"], 5);
  EXPECT_EQ(tasks["tasks"].size(), 2u);
  const std::string first = tasks["tasks"][0]["taskId"];
  EXPECT_EQ(Delete("/v1/tasks/" + first)->status, 204);
  EXPECT_EQ(Body(Get("/v1/tasks/" + first))[0]["errorCode"], 70002);

  // Back in synchronous mode the delete answers 204 straight away. The set it removes was created
  // by the first case.
  emu_.Admin("PUT", "/__admin/async", {{"enabled", false}});
  EXPECT_EQ(Delete("/v1/zones/zone1./rrsets/A/COMPLETE")->status, 204);
}

// A fault applies to requests that match its method and path and is used up by them. Afterwards
// the emulator answers normally again.
TEST_F(EmulatorTest, InjectsFaultsForMatchingRequests) {
  // The token is fetched before any fault is set, so that no sign-in made along the way can use
  // one up.
  const std::string token = Token();
  httplib::Headers bearer{{"Authorization", "Bearer " + token}};
  // The path is a prefix and also matches a request with a doubled leading slash. A count of 2
  // covers both rounds of the loop, and the third request gets the ordinary 404.
  emu_.Admin("POST", "/__admin/faults",
             {{"method", "GET"},
              {"path", "/v1/zones/"},
              {"count", 2},
              {"status", 503},
              {"body", "{\"errorCode\":1}"}});
  for (int i = 0; i < 2; ++i) {
    auto res = Client().Get("//v1/zones/zone1./rrsets?offset=0", bearer);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 503);
    EXPECT_EQ(res->body, "{\"errorCode\":1}");
  }
  EXPECT_EQ(Client().Get("/v1/zones/zone1./rrsets?offset=0", bearer)->status, 404);

  // Without a count the fault works once. The GET in between has the wrong method and leaves it in
  // place, so the first POST is dropped and the second one succeeds.
  emu_.Admin("POST", "/__admin/faults", {{"method", "POST"}, {"path", "/v1/"}, {"drop", true}});
  EXPECT_EQ(Client().Get("/v1/tasks?offset=0", bearer)->status, 200);
  auto dropped =
      Client().Post("/v1/authorization/token", kTokenForm, "application/x-www-form-urlencoded");
  // The connection ends without a response, so there is no status to read and the result itself is
  // false.
  EXPECT_FALSE(dropped);
  EXPECT_EQ(Client()
                .Post("/v1/authorization/token", kTokenForm, "application/x-www-form-urlencoded")
                ->status,
            200);

  // A fault with just a delay holds the answer back but does not change it, and one without a
  // method applies to a GET too. The steady clock keeps the measurement free from changes to the
  // system time.
  emu_.Admin("POST", "/__admin/faults", {{"path", "/v1/tasks"}, {"delay_ms", 300}});
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Client().Get("/v1/tasks?offset=0", bearer)->status, 200);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));

  emu_.Admin("POST", "/__admin/faults", {{"path", "/v1/"}, {"count", 5}, {"status", 500}});
  // Clears a fault that still had five uses left. Otherwise the next request would get its 500.
  emu_.Admin("DELETE", "/__admin/faults");
  EXPECT_EQ(Client().Get("/v1/tasks?offset=0", bearer)->status, 200);

  // A fault that could never apply is refused when it is set.
  auto rejected = Client().Post("/__admin/faults", "{\"count\":0}", "application/json");
  EXPECT_EQ(rejected->status, 400);
}

TEST_F(EmulatorTest, RequestLogHidesCredentials) {
  const std::string token = Token();
  // The header is written by hand because Bearer() would sign in once more and add a third entry
  // to the log.
  Client().Get("/v1/tasks?offset=0", {{"Authorization", "Bearer " + token}});
  json log = emu_.Admin("GET", "/__admin/requests");
  // The sign-in and the task list are the two entries. Admin requests are not logged, or the one
  // reading the log could appear in it.
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0]["path"], "//v1/authorization/token");
  EXPECT_EQ(log[0]["body"], "client_id=&grant_type=password&password=REDACTED&username=alice");
  EXPECT_EQ(log[0]["status"], 200);
  // Only the scheme is kept, which still shows that the request carried a token.
  EXPECT_EQ(log[1]["headers"]["Authorization"], "Bearer");
  EXPECT_EQ(log[1]["query"], "offset=0");
  // Searching the text of the whole log covers each field at once, including any that the checks
  // above do not name.
  const std::string text = log.dump();
  EXPECT_EQ(text.find("s3cret"), std::string::npos);
  EXPECT_EQ(text.find(token), std::string::npos);
  EXPECT_EQ(emu_.Admin("GET", "/__admin/stats")["requests"], 2);

  emu_.Admin("DELETE", "/__admin/requests");
  EXPECT_TRUE(emu_.Admin("GET", "/__admin/requests").empty());
}

// The codes tell the refusals apart: 2000 for malformed input, 1 for a path or method that is not
// served, 70002 for something that does not exist and 2111 for something that already does.
TEST_F(EmulatorTest, GroupAndPoolItemRequestsItCannotServe) {
  // The pool has to exist, or requests below it would fail for want of the record set. The
  // notification for a@b is there so that creating it again at the end of the table is a
  // duplicate.
  ASSERT_EQ(Post("/v1/zones/zone1./rrsets/A/pool1", RRSet("pool1", {"1.2.3.4"}))->status, 201);
  ASSERT_EQ(Post("/v1/zones/zone1./rrsets/A/pool1/notifications/a@b", json::object())->status, 201);
  struct Case {
    std::string method;
    std::string path;
    json body;
    int status;
    int code;
  };
  const std::string geo = "/v1/accounts/alice/dirgroups/geo/g1";
  const std::string pool = "/v1/zones/zone1./rrsets/A/pool1";
  const Case cases[] = {
      {"POST", geo, json::array(), 400, 2000},
      {"POST", geo, {{"codes", "US"}}, 400, 2000},
      {"POST", geo, {{"description", 1}}, 400, 2000},
      {"POST", "/v1/accounts/alice/dirgroups/ip/i1", {{"ips", {{{"cidr", 8}}}}}, 400, 2000},
      {"POST", "/v1/accounts/alice/dirgroups/other/x", json::object(), 404, 1},
      {"GET", "/v1/accounts/alice/dirgroups", nullptr, 404, 1},
      {"GET", "/v1/accounts/alice/dirgroups/geo/g1/x", nullptr, 404, 1},
      {"GET", "/v1/accounts/alice/dirgroups/geo?offset=x", nullptr, 400, 2000},
      {"PUT", "/v1/accounts/alice", json::object(), 404, 1},
      {"POST", "/v1/accounts", json::object(), 404, 1},
      {"GET", "/v1/accounts/nobody/dirgroups/geo", nullptr, 404, 70002},
      {"PUT", geo, json::object(), 404, 70002},
      {"POST", pool + "/alerts", json::object(), 404, 1},
      {"GET", pool + "/alerts/x", nullptr, 404, 1},
      {"GET", pool + "/events?offset=-1", nullptr, 400, 2000},
      {"POST", pool + "/events", {{"start", 5}}, 400, 2000},
      {"POST", pool + "/events/e1", json::object(), 404, 1},
      {"PUT", pool + "/events/e1", json::object(), 404, 70002},
      {"POST", pool + "/notifications", json::object(), 404, 1},
      {"POST",
       pool + "/notifications/x",
       {{"poolRecords", {{{"notification", {{"probe", "yes"}}}}}}},
       400,
       2000},
      {"POST", pool + "/notifications/a@b", json::object(), 400, 2111},
      {"GET", "/v1/zones/zone1./rrsets/A/other/events", nullptr, 404, 70002},
  };
  for (const auto& c : cases) {
    // Any method other than GET and POST is sent as PUT, so a DELETE case would need a branch of
    // its own. The body of a GET case is ignored.
    httplib::Result res = c.method == "GET"    ? Get(c.path)
                          : c.method == "POST" ? Post(c.path, c.body)
                                               : Put(c.path, c.body);
    ASSERT_TRUE(res) << c.method << " " << c.path;
    EXPECT_EQ(res->status, c.status) << c.method << " " << c.path;
    json body = Body(res);
    // Errors come as an object or as an array with one object, and this brings both to the same
    // form. An object without a code then yields 0, which no case expects.
    if (body.is_array()) body = body.at(0);
    EXPECT_EQ(body.value("errorCode", 0), c.code) << c.method << " " << c.path << ": " << res->body;
  }
  // Several cases tried to create groups, and a refused one must leave nothing behind.
  EXPECT_TRUE(emu_.Admin("GET", "/__admin/store")["dirgroups"].empty());
}

TEST_F(EmulatorTest, ResetBringsBackOneAccountPerUser) {
  ASSERT_EQ(Delete("/v1/accounts/alice")->status, 204);
  // Deleting the account does not revoke the token: the answer is 404 for the missing account and
  // not 401.
  EXPECT_EQ(Get("/v1/accounts/alice")->status, 404);
  emu_.Admin("POST", "/__admin/reset");
  // The reset revoked the cached token. Clearing it makes the next request sign in again, which
  // also shows that alice's credentials outlast both the deletion and the reset.
  token_.clear();
  const json accounts = Body(Get("/v1/accounts"));
  ASSERT_EQ(accounts["accounts"].size(), 1u);
  EXPECT_EQ(accounts["accounts"][0]["accountName"], "alice");
  EXPECT_EQ(accounts["resultInfo"]["totalCount"], 1);
}

}  // namespace
