// The shared rules of create, update and delete for every record-set type, against a scripted
// service: what a change leaves in the state for each way the service can answer.
#include <gtest/gtest.h>

#include <deque>
#include <functional>

#include "kestovar/change/record_set_change.h"
#include "kestovar/resources/resource_kestovar_dirpool.h"
#include "kestovar/resources/resource_kestovar_rdpool.h"
#include "kestovar/resources/resource_kestovar_record.h"
#include "kestovar/resources/resource_kestovar_tcpool.h"
#include "pool_fixture.h"

namespace kestovar {
namespace {

using ksvrsdk::HTTPRequest;
using ksvrsdk::ResponsePtr;
using ksvrsdk::testing::Answer;
using nlohmann::json;
using testing::Str;
using Attrs = std::map<std::string, schema::Value>;

// One record-set type with a small valid configuration. The tests call `build` themselves to learn
// what the resource would send, and make the service's listing from that.
struct TypeUnderTest {
  std::string name;
  schema::Resource resource;
  Attrs config;
  std::function<base::Result<rRSetResource>(const schema::ResourceData&)> build;
};

std::vector<TypeUnderTest> types() {
  // `block` and `dir_block` refer into the schemas of these two locals, so both must stay alive
  // until the rows below are built.
  schema::Resource tcpool = resourceKestovarTcpool();
  const auto& block = tcpool.schema.at("rdata").elem.resource->schema;
  schema::Resource dirpool = resourceKestovarDirpool();
  const auto& dir_block = dirpool.schema.at("rdata").elem.resource->schema;
  return {
      {"kestovar_record",
       resourceKestovarRecord(),
       {{"zone", Str("zone1.")},
        {"name", Str("www")},
        {"type", Str("A")},
        {"ttl", Str("300")},
        {"rdata", testing::StringSet({"10.0.0.1"})}},
       newRRSetResource},
      {"kestovar_tcpool",
       tcpool,
       {{"zone", Str("zone1.")},
        {"name", Str("www")},
        {"description", Str("web")},
        {"rdata", testing::BlockSet(block, {{{"host", Str("10.0.0.1")}}})}},
       newRRSetResourceFromTcpool},
      {"kestovar_rdpool",
       resourceKestovarRdpool(),
       {{"zone", Str("zone1.")}, {"name", Str("www")}, {"rdata", testing::StringSet({"10.0.0.1"})}},
       newRRSetResourceFromRdpool},
      {"kestovar_dirpool",
       dirpool,
       {{"zone", Str("zone1.")},
        {"name", Str("www")},
        {"type", Str("A")},
        {"description", Str("by region")},
        {"rdata", testing::BlockSet(dir_block, {{{"host", Str("10.0.0.1")},
                                                 {"all_non_configured", testing::Bool(true)}}})}},
       makeDirpoolRRSetResource},
  };
}

using Reply = base::Result<ResponsePtr>;

// One expected request: the first unanswered step whose method matches and whose URL contains
// `url_part` answers it.
struct Step {
  // Compared for equality, while `url_part` may match anywhere in the URL. A short part therefore
  // also matches longer paths, and the order of the steps decides which one answers.
  std::string method;
  std::string url_part;
  // Gets the listing at request time, because the case tables are written once while the listing
  // differs for each type.
  std::function<Reply(const std::string& listing)> reply;
};

// An error in place of a response: the caller gets no status at all, so it can't tell whether the
// service carried out the request.
Reply dropped(const std::string&) { return base::Error("Recv failure: Connection reset by peer"); }
// A fixed answer that ignores the listing. The lambda captures by value since the step outlives
// this call.
Step step(std::string method, std::string part, int status, std::string body = {},
          ksvrsdk::Headers headers = {}) {
  return {std::move(method), std::move(part),
          [=](const std::string&) { return Answer(status, body, headers); }};
}
// The record set found under its key, exactly as the type under test would send it.
Step listed() {
  return {"GET", "/rrsets/A/www?offset=0",
          [](const std::string& listing) { return Answer(200, listing); }};
}
// The service's answer for a key that holds nothing: a 404 with error code 70002 in the body.
Step notListed() {
  return step("GET", "/rrsets/A/www?offset=0", 404,
              R"([{"errorCode":70002,"errorMessage":"Data not found."}])");
}
// The record set listed with another TTL than the one sent.
Step listedWithTTL(int ttl) {
  // Only the TTL is changed, which is enough to make the listed record set differ from the one
  // sent.
  return {"GET", "/rrsets/A/www?offset=0", [ttl](const std::string& listing) {
            json page = json::parse(listing);
            page["rrsets"][0]["ttl"] = ttl;
            return Answer(200, page.dump());
          }};
}
// The default part also occurs in the listing URL, so droppedOn("GET") breaks a lookup of the
// record set, just as droppedOn("POST") breaks the create.
Step droppedOn(std::string method, std::string part = "/rrsets/A/www") {
  return {std::move(method), std::move(part), dropped};
}
// An asynchronous answer: 202 with the task id in both the body and the X-Task-Id header. The
// outcome then has to be fetched through /tasks/t1.
Step accepted(const std::string& method) {
  return step(method, "/rrsets/A/www", 202, R"({"taskId":"t1"})", {{"X-Task-Id", "t1"}});
}
// One poll of the task. Its URL part is also contained in /tasks/t1/result, so a script must list
// its polls ahead of the step for the result.
Step task(const std::string& status) {
  return step(
      "GET", "/tasks/t1", 200,
      json{{"taskId", "t1"}, {"taskStatusCode", status}, {"resultUri", "tasks/t1/result"}}.dump());
}

enum class Op { kCreate, kUpdate, kDelete };

struct Case {
  std::string name;
  Op op;
  std::vector<Step> steps;
  bool ok;
  // Whether the id is still set after the operation. For a create, a kept id means the record set
  // stays in the state even if the create failed. Deletes expect it kept on success as well, since
  // the operation itself does not clear it.
  bool id_kept;
  std::string error_part;           // in the error text
  bool state_from_service = false;  // hostname written by a read
  bool warned = false;              // a lost answer settled by finding the object as sent
};

// Answers requests from a list of steps that is used up as it goes. A request without a step fails
// the test, and the tests check that no step is left over, so together they pin the exact set of
// requests an operation makes.
class ChangeRulesTest : public ksvrsdk::testing::FakeServiceTest {
 protected:
  // Starts a fresh script and drops whatever was left of the previous one. Call it before building
  // the schema::Meta, because it also replaces `shared_`, the client that the Meta is given.
  void Script(std::vector<Step> steps, std::string listing) {
    steps_ = std::deque<Step>(steps.begin(), steps.end());
    Start([this, listing](const HTTPRequest& r) -> Reply {
      std::lock_guard<std::mutex> lock(steps_mutex_);
      // Takes the first step that matches, not simply the first step. Repeated lookups of one key
      // are thus answered in script order: with {notListed(), POST, listed()}, the first GET gets
      // the 404 and the second the listing.
      for (auto it = steps_.begin(); it != steps_.end(); ++it) {
        if (it->method == r.method && r.url.find(it->url_part) != std::string::npos) {
          // The reply has to be made before the erase, which destroys the step and its function.
          auto reply = it->reply(listing);
          steps_.erase(it);
          return reply;
        }
      }
      // ADD_FAILURE records the failure but does not leave the handler, so a response is still
      // needed for the operation to come to an end.
      ADD_FAILURE() << "unexpected request " << r.method << " " << r.url;
      return Answer(599, "");
    });
    // The Meta takes a shared pointer, so the fixture's client is moved out of `client_` for each
    // script.
    shared_ = std::shared_ptr<ksvrsdk::Client>(std::move(client_));
  }
  // Takes the same lock as the handler, which erases from `steps_`.
  size_t Unanswered() {
    std::lock_guard<std::mutex> lock(steps_mutex_);
    return steps_.size();
  }

  std::shared_ptr<ksvrsdk::Client> shared_;

 private:
  std::mutex steps_mutex_;
  std::deque<Step> steps_;
};

// The rule behind the table: a create that was clearly refused leaves no id, and one whose outcome
// stays unknown keeps it, so that a record set the service may hold is not forgotten. If a record
// set is found that can't be shown to come from this create, the id is cleared and the record set
// is left alone.
TEST_F(ChangeRulesTest, EveryTypeKeepsWhatTheServiceMayHold) {
  const std::string refused_body = R"([{"errorCode":2111,"errorMessage":"already exists"}])";
  // A create starts with a lookup of the key. After a clear success one more listing follows, the
  // read-back. After a lost answer there are two: the first settles whether the change was carried
  // out, the second is the read-back. A dropped create that finds its record set therefore reads
  // notListed(), droppedOn("POST"), listed(), listed(). The task that never finishes is polled
  // five times before it is settled in the same way.
  const std::vector<Case> cases = {
      {"create refused",
       Op::kCreate,
       {notListed(), step("POST", "/rrsets/A/www", 400, refused_body)},
       false,
       false,
       "400 2111 already exists"},
      {"create answered 5xx, nothing listed",
       Op::kCreate,
       {notListed(), step("POST", "/rrsets/A/www", 503, "busy"), notListed()},
       false,
       true,
       "does not list the record set zones/zone1./rrsets/A/www (yet)"},
      {"create answered 502 but carried out",
       Op::kCreate,
       {notListed(), step("POST", "/rrsets/A/www", 502, "bad gateway"), listed(), listed()},
       true,
       true,
       "",
       true,
       true},
      {"create answered with a redirect but carried out",
       Op::kCreate,
       {notListed(), step("POST", "/rrsets/A/www", 302, "", {{"Location", "/elsewhere"}}), listed(),
        listed()},
       true,
       true,
       "",
       true,
       true},
      {"create 201 with an empty body",
       Op::kCreate,
       {notListed(), step("POST", "/rrsets/A/www", 201), listed()},
       true,
       true,
       "",
       true},
      {"create applied, read-back finds nothing",
       Op::kCreate,
       {notListed(), step("POST", "/rrsets/A/www", 201, "{}"), notListed()},
       false,
       true,
       "does not list it right after"},
      {"create dropped, the service lists it as sent",
       Op::kCreate,
       {notListed(), droppedOn("POST"), listed(), listed()},
       true,
       true,
       "",
       true,
       true},
      {"create dropped, the record set was there before",
       Op::kCreate,
       {listed(), droppedOn("POST")},
       false,
       false,
       "already existed before this create, so it is not taken"},
      {"create dropped, a record set unlike it appeared",
       Op::kCreate,
       {notListed(), droppedOn("POST"), listedWithTTL(60)},
       false,
       false,
       "does not hold what was sent, so it is not taken"},
      {"create dropped, the service does not list it",
       Op::kCreate,
       {notListed(), droppedOn("POST"), notListed()},
       false,
       true,
       "does not list the record set zones/zone1./rrsets/A/www (yet)"},
      {"create dropped, the lookup fails too",
       Op::kCreate,
       {notListed(), droppedOn("POST"), droppedOn("GET")},
       false,
       true,
       "up failed too"},
      {"create with the key unreadable before, applied",
       Op::kCreate,
       {droppedOn("GET"), step("POST", "/rrsets/A/www", 201), listed()},
       true,
       true,
       "",
       true},
      {"create with the key unreadable before, dropped, then listed",
       Op::kCreate,
       {droppedOn("GET"), droppedOn("POST"), listed()},
       false,
       false,
       "held before the create could not be checked"},
      {"create with the key unreadable before, dropped, nothing listed",
       Op::kCreate,
       {droppedOn("GET"), droppedOn("POST"), notListed()},
       false,
       true,
       "does not list the record set zones/zone1./rrsets/A/www (yet)"},
      {"create task in ERROR",
       Op::kCreate,
       {notListed(), accepted("POST"), task("ERROR")},
       false,
       false,
       "ERROR"},
      {"create task never finishing, then found as sent",
       Op::kCreate,
       {notListed(), accepted("POST"), task("IN_PROCESS"), task("IN_PROCESS"), task("IN_PROCESS"),
        task("IN_PROCESS"), task("IN_PROCESS"), listed(), listed()},
       true,
       true,
       "",
       true,
       true},
      {"create task complete, result fetch failing",
       Op::kCreate,
       {notListed(), accepted("POST"), task("COMPLETE"), droppedOn("GET", "/tasks/t1/result"),
        listed(), listed()},
       true,
       true,
       "",
       true,
       true},
      {"create task complete, result fetch answering 500",
       Op::kCreate,
       {notListed(), accepted("POST"), task("COMPLETE"),
        step("GET", "/tasks/t1/result", 500, "oops"), listed(), listed()},
       true,
       true,
       "",
       true,
       true},
      {"create task complete, result gone",
       Op::kCreate,
       {notListed(), accepted("POST"), task("COMPLETE"),
        step("GET", "/tasks/t1/result", 404, R"([{"errorCode":70002,"errorMessage":"gone"}])"),
        notListed()},
       false,
       true,
       "does not list the record set zones/zone1./rrsets/A/www (yet)"},
      {"create task complete with an error result",
       Op::kCreate,
       {notListed(), accepted("POST"), task("COMPLETE"),
        step("GET", "/tasks/t1/result", 400, refused_body)},
       false,
       false,
       "2111"},
      {"create task complete",
       Op::kCreate,
       {notListed(), accepted("POST"), task("COMPLETE"), step("GET", "/tasks/t1/result", 201),
        listed()},
       true,
       true,
       "",
       true},
      {"update refused",
       Op::kUpdate,
       {step("PUT", "/rrsets/A/www", 400, refused_body)},
       false,
       true,
       "2111"},
      {"update 200 with an empty body",
       Op::kUpdate,
       {step("PUT", "/rrsets/A/www", 200), listed()},
       true,
       true,
       "",
       true},
      {"update applied, read-back finds nothing",
       Op::kUpdate,
       {step("PUT", "/rrsets/A/www", 200), notListed()},
       false,
       true,
       "does not list it right after"},
      {"update dropped, found as sent",
       Op::kUpdate,
       {droppedOn("PUT"), listed(), listed()},
       true,
       true,
       "",
       true,
       true},
      {"update dropped, found otherwise",
       Op::kUpdate,
       {droppedOn("PUT"), listedWithTTL(60), listed()},
       false,
       true,
       "the service lists the record set zones/zone1./rrsets/A/www",
       true},
      {"delete of a record set already gone",
       Op::kDelete,
       {step("DELETE", "/rrsets/A/www", 404,
             R"([{"errorCode":70002,"errorMessage":"Data not found."}])")},
       true,
       true,
       ""},
      {"delete refused",
       Op::kDelete,
       {step("DELETE", "/rrsets/A/www", 400, refused_body)},
       false,
       true,
       "2111"},
      {"delete answered 500, still listed",
       Op::kDelete,
       {step("DELETE", "/rrsets/A/www", 500, ""), listed()},
       false,
       true,
       "still lists the record set"},
      {"delete dropped, then gone",
       Op::kDelete,
       {droppedOn("DELETE"), notListed()},
       true,
       true,
       "",
       false,
       true},
      {"delete dropped, still listed",
       Op::kDelete,
       {droppedOn("DELETE"), listed()},
       false,
       true,
       "still lists the record set"},
  };
  // Each case runs for each type, because all of them are meant to follow the same rules; the
  // trace names the pair that failed.
  for (const auto& type : types()) {
    for (const auto& c : cases) {
      SCOPED_TRACE(type.name + ": " + c.name);
      schema::ResourceData d = testing::Planned(type.resource.schema, type.config);
      auto r = type.build(d);
      ASSERT_TRUE(r.ok());
      // What the resource would send serves as what the service lists, so listed() means "found as
      // sent" for any of the types.
      auto listing = r->RRSet().ToJSON();
      // The service lists the full owner name, although the configuration holds only "www".
      listing["ownerName"] = "www.zone1.";
      // An update or delete first checks the record set's kind.
      std::vector<Step> steps = c.steps;
      if (c.op != Op::kCreate) steps.insert(steps.begin(), listed());
      Script(steps, testing::ListingOf({listing}));
      // Built after Script, which has just replaced the client.
      const schema::Meta meta(shared_);
      base::Status st;
      switch (c.op) {
        case Op::kCreate:
          st = type.resource.create(d, meta);
          break;
        case Op::kUpdate:
          // Update and delete work on an object that is already in the state, so the id is set
          // first; a create has to set it itself.
          d.SetId("www.zone1.");
          st = type.resource.update(d, meta);
          break;
        case Op::kDelete:
          d.SetId("www.zone1.");
          st = type.resource.destroy(d, meta);
          break;
      }
      // The message is read only from a failed status, because the expectation can also fail when
      // the operation succeeded unexpectedly.
      EXPECT_EQ(st.ok(), c.ok) << (st.ok() ? "" : st.error().message());
      EXPECT_EQ(d.Id(), c.id_kept ? "www.zone1." : "");
      if (!st.ok()) {
        EXPECT_NE(st.error().message().find(c.error_part), std::string::npos)
            << st.error().message();
      }
      // No configuration sets hostname, so a value here can only come from a read. The update
      // found otherwise expects it too: even though it fails, the state must show what the service
      // now holds.
      if (c.state_from_service) {
        EXPECT_EQ(d.GetString("hostname"), "www.zone1.");
      }
      // An ASSERT, since the block below indexes the first warning. It also proves that cases not
      // marked as warned give no warning at all.
      ASSERT_EQ(d.Warnings().size(), c.warned ? 1u : 0u);
      if (c.warned) {
        const std::string& summary = d.Warnings()[0].summary;
        // Two wordings are accepted: one for an answer that was lost, one for a task still
        // unfinished when the polling ended.
        const bool lost = summary.find("the service's answer to the ") != std::string::npos &&
                          summary.find(" was lost") != std::string::npos;
        const bool unfinished = summary.find("the service's task for the ") != std::string::npos &&
                                summary.find(" was still unfinished") != std::string::npos;
        EXPECT_TRUE(lost || unfinished) << summary;
        EXPECT_NE(d.Warnings()[0].detail.find("taken as done"), std::string::npos);
      }
      // A leftover step means the operation skipped a request it should have made, such as the
      // read-back.
      EXPECT_EQ(Unanswered(), 0u);
    }
  }
}

// The record set listed as another kind than the type's: a plain one for a pool, a pool for a
// plain record set.
Step listedAsOtherKind() {
  return {"GET", "/rrsets/A/www?offset=0", [](const std::string& listing) {
            json page = json::parse(listing);
            json& rrset = page["rrsets"][0];
            // Works out the other kind from the listing itself, so one step serves all types. The
            // profile may be present but null, which counts as plain.
            if (rrset.contains("profile") && !rrset["profile"].is_null()) {
              rrset.erase("profile");
            } else {
              // The @context alone marks the kind here; no other member of the pool profile is
              // given.
              rrset["profile"] = {{"@context", std::string(ksvrsdk::ProfileSchemaTCPool)}};
            }
            return Answer(200, page.dump());
          }};
}

// The key is taken from the start in each of these cases. Without allow_overwrite the create still
// sends its POST and reports the service's refusal; with it, a PUT replaces the record set, but
// only one of the same kind.
TEST_F(ChangeRulesTest, ACreateOverAnExistingRecordSetTakesItOverOnlyWhenAllowed) {
  const std::string refused_body = R"([{"errorCode":2111,"errorMessage":"already exists"}])";
  struct OverCase {
    std::string name;
    bool allow;
    std::vector<Step> steps;
    bool ok;
    // Each part must occur in the one error message; empty for cases that succeed.
    std::vector<std::string> error_parts;
    std::vector<std::string> warnings;  // a part of each warning's summary, in order
  };
  // The record set from before carries TTL 60, which differs from what is sent. That is how a
  // lookup after a lost PUT tells the old record set from the new one: the old one fails the
  // create, while one found as sent gives two warnings, for the lost answer and for the takeover.
  const std::vector<OverCase> cases = {
      {"not allowed: the service refuses, both ways are named",
       false,
       {listedWithTTL(60), step("POST", "/rrsets/A/www", 400, refused_body)},
       false,
       {"2111", "import it (id \"zone1./www", "or set allow_overwrite = true"},
       {}},
      {"allowed: one PUT replaces it",
       true,
       {listedWithTTL(60), step("PUT", "/rrsets/A/www", 200, R"({"message":"Successful"})"),
        listed()},
       true,
       {},
       {"was taken over"}},
      {"allowed, the PUT's answer lost, found as sent",
       true,
       {listedWithTTL(60), droppedOn("PUT"), listed(), listed()},
       true,
       {},
       {"was lost", "was taken over"}},
      {"allowed, the PUT's answer lost, still the old record set",
       true,
       {listedWithTTL(60), droppedOn("PUT"), listedWithTTL(60)},
       false,
       {"does not hold what was sent, so it is not taken"},
       {}},
      {"allowed, the PUT refused",
       true,
       {listedWithTTL(60), step("PUT", "/rrsets/A/www", 400, refused_body)},
       false,
       {"2111"},
       {}},
      {"allowed, another kind: refused before any change",
       true,
       {listedAsOtherKind()},
       false,
       {"allow_overwrite replaces a record set of the same kind only", "not "},
       {}},
      {"not allowed, another kind: the service refuses, the kind is named",
       false,
       {listedAsOtherKind(), step("POST", "/rrsets/A/www", 400, refused_body)},
       false,
       {"2111", "not "},
       {}},
  };
  for (const auto& type : types()) {
    for (const auto& c : cases) {
      SCOPED_TRACE(type.name + ": " + c.name);
      // A copy, so that allow_overwrite from one case does not carry over into the next.
      Attrs config = type.config;
      config["allow_overwrite"] = testing::Bool(c.allow);
      schema::ResourceData d = testing::Planned(type.resource.schema, config);
      auto r = type.build(d);
      ASSERT_TRUE(r.ok());
      auto listing = r->RRSet().ToJSON();
      listing["ownerName"] = "www.zone1.";
      Script(c.steps, testing::ListingOf({listing}));
      auto st = type.resource.create(d, schema::Meta(shared_));
      EXPECT_EQ(st.ok(), c.ok) << (st.ok() ? "" : st.error().message());
      // Stricter than for a create on a free key: any failure leaves the id empty, so a record set
      // that was there before does not enter the state by way of a failed create.
      EXPECT_EQ(d.Id(), c.ok ? "www.zone1." : "");
      for (const auto& part : c.error_parts) {
        // Guards the call to error() below; cases that succeed have no parts and never get here.
        ASSERT_FALSE(st.ok());
        EXPECT_NE(st.error().message().find(part), std::string::npos) << st.error().message();
      }
      ASSERT_EQ(d.Warnings().size(), c.warnings.size());
      for (size_t i = 0; i < c.warnings.size(); ++i) {
        EXPECT_NE(d.Warnings()[i].summary.find(c.warnings[i]), std::string::npos)
            << d.Warnings()[i].summary;
      }
      if (!c.warnings.empty()) {
        // The takeover warning comes last, and its detail must give the old values, since the PUT
        // has replaced them on the service.
        EXPECT_NE(d.Warnings().back().detail.find("It held TTL 60"), std::string::npos)
            << d.Warnings().back().detail;
      }
      EXPECT_EQ(Unanswered(), 0u);
    }
  }
}

// Zone and name become parts of the request path. A "/" or ".." in them could lead to another
// record set, and "?" or "#" would cut the path short, so both the schema's validator and the
// operations have to refuse them.
TEST_F(ChangeRulesTest, KeyPartsThatWouldReaddressThePathAreRefusedBeforeAnyRequest) {
  struct KeyCase {
    std::string attribute;
    std::string value;
    std::string problem;
  };
  const std::vector<KeyCase> cases = {
      {"name", "../../../other.zone./rrsets/A/www", "may not hold \"/\""},
      {"name", "..", "may not be \".\" or \"..\""},
      {"zone", ".", "may not be \".\" or \"..\""},
      {"name", "www?offset=1", "may not hold \"?\""},
      {"name", "www#x", "may not hold \"#\""},
      {"zone", "zone1.\n", "may not hold control characters"},
      {"zone", "", "may not be empty"},
  };
  for (const auto& type : types()) {
    for (const auto& c : cases) {
      SCOPED_TRACE(type.name + ": " + c.attribute + " " + c.value);
      Attrs config = type.config;
      config[c.attribute] = Str(c.value);
      const auto& validate = type.resource.schema.at(c.attribute).validate;
      ASSERT_TRUE(validate);
      // First the validator on its own: one error, naming both the attribute and the problem.
      auto v = validate(schema::Datum(c.value), c.attribute);
      ASSERT_EQ(v.errors.size(), 1u);
      EXPECT_NE(v.errors[0].find(c.attribute), std::string::npos) << v.errors[0];
      EXPECT_NE(v.errors[0].find(c.problem), std::string::npos) << v.errors[0];

      // Then the operations get the same bad value without the validator in between, and must
      // refuse it by themselves.
      schema::ResourceData d(std::make_shared<const schema::SchemaMap>(type.resource.schema),
                             testing::Obj(type.resource.schema, config));
      // An empty script, so any request at all would be reported as unexpected.
      Script({}, "");
      const schema::Meta meta(shared_);
      // A single ResourceData serves all three operations in turn; each is refused for the same
      // reason, with the attribute named after "invalid".
      for (const auto& op : {type.resource.create, type.resource.read, type.resource.destroy}) {
        auto st = op(d, meta);
        ASSERT_FALSE(st.ok());
        EXPECT_NE(st.error().message().find("invalid " + c.attribute + " "), std::string::npos)
            << st.error().message();
        EXPECT_NE(st.error().message().find(c.problem), std::string::npos) << st.error().message();
      }
      // Checked on the transport itself: the refusal has to come before the lookup that a create
      // would otherwise begin with.
      EXPECT_TRUE(transport_->requests().empty());
    }
  }
}

// After a lost answer only a record set holding what was sent may be taken for the create's.
TEST(ChangeRules, WhatCountsAsHoldingWhatWasSent) {
  // A nullptr profile becomes a JSON null, which stands for a plain record set.
  auto rrset = [](std::string type, std::vector<std::string> rdata, int64_t ttl, json profile) {
    ksvrsdk::RRSet r;
    r.RRType = std::move(type);
    r.RData = std::move(rdata);
    r.TTL = ttl;
    r.Profile = std::move(profile);
    return r;
  };
  const json rd = {{"@context", testing::RDContext()}, {"order", "FIXED"}};
  // The same profile with one member more. The two are compared both ways round: extra members in
  // the found profile are accepted, missing ones are not.
  json rd_more = rd;
  rd_more["description"] = "added by the service";
  // Records are compared without regard to order, and TXT data without regard to added quotes, but
  // an additional record or another TTL makes the record sets differ. Extra members are tolerated
  // only inside a profile that was sent: where none was sent, finding one means another kind of
  // record set.
  const struct {
    std::string name;
    ksvrsdk::RRSet found;
    ksvrsdk::RRSet sent;
    bool holds;
  } cases[] = {
      {"records in another order", rrset("A", {"b", "a"}, 60, nullptr),
       rrset("A", {"a", "b"}, 60, nullptr), true},
      {"TXT quoted by the service", rrset("TXT", {"\"v=spf1 -all\""}, 60, nullptr),
       rrset("TXT", {"v=spf1 -all"}, 60, nullptr), true},
      {"a member the service added", rrset("A", {"a"}, 60, rd_more), rrset("A", {"a"}, 60, rd),
       true},
      {"another TTL", rrset("A", {"a"}, 300, nullptr), rrset("A", {"a"}, 60, nullptr), false},
      {"another record", rrset("A", {"a", "c"}, 60, nullptr), rrset("A", {"a"}, 60, nullptr),
       false},
      {"a member missing", rrset("A", {"a"}, 60, rd), rrset("A", {"a"}, 60, rd_more), false},
      {"a profile where none was sent", rrset("A", {"a"}, 60, rd), rrset("A", {"a"}, 60, nullptr),
       false},
  };
  // The argument order matters, because the comparison is not symmetric: found first, then sent.
  for (const auto& c : cases) EXPECT_EQ(holdsWhatWasSent(c.found, c.sent), c.holds) << c.name;
}

TEST(RecordTTL, MustBeAWholeNumber) {
  // Copied out, because the resource is a temporary that is gone after this line; a reference into
  // its schema would dangle.
  const auto validate = resourceKestovarRecord().schema.at("ttl").validate;
  ASSERT_TRUE(validate);
  // A sign is allowed, and "-5" passes because this validator looks only at the form of the
  // number, not at its range.
  for (const char* good : {"3600", "+300", "-5", "0"}) {
    EXPECT_TRUE(validate(schema::Datum(good), "ttl").errors.empty()) << good;
  }
  // The whole text has to be the number, so trailing letters, a leading space and a fraction are
  // refused. The last value is well formed but has 20 digits, more than a 64-bit integer can hold,
  // and must give an error instead of being wrapped or clamped.
  for (const char* bad : {"abc", "", "12abc", " 1", "1.5", "99999999999999999999"}) {
    auto v = validate(schema::Datum(bad), "ttl");
    ASSERT_EQ(v.errors.size(), 1u) << bad;
    EXPECT_NE(v.errors[0].find("expected ttl to be a whole number"), std::string::npos)
        << v.errors[0];
  }
}

}  // namespace
}  // namespace kestovar
