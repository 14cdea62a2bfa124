// The change engine against a scripted answer and surveys: what each operation leaves
// (identifier, error, warning, placeholder) for each verdict and each state before and after.
#include "kestovar/change/change_engine.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "ksvrsdk/ksvrsdk.h"

namespace kestovar::engine_test {
namespace {

using kestovar::Candidate;

// Builds the outcome of one exchange. Without `error`, the SDK's CheckResponse derives the verdict
// from status and body, so refusals go through the same parsing as real ones. With `error`, the
// response is kept beside it, as when an answer arrived but the change is not settled.
ksvrsdk::Outcome answer(int status, const std::string& body = "{}",
                        std::optional<std::string> error = std::nullopt) {
  auto response = std::make_shared<ksvrsdk::Response>();
  response->status_code = status;
  response->status = std::to_string(status);
  response->body = body;
  response->request_method = "POST";
  response->request_url = "https://api.example/v1/accounts/a/dirgroups/geo/g";
  if (error) return {response, base::Error(*error)};
  return {response, ksvrsdk::CheckResponse(response)};
}

ksvrsdk::Outcome applied() { return answer(201); }
ksvrsdk::Outcome refused() {
  return answer(400, R"([{"errorCode":2111,"errorMessage":"exists"}])");
}
ksvrsdk::Outcome missing() { return answer(404, R"([{"errorCode":70002,"errorMessage":"gone"}])"); }
// No response at all, only a transport error: the request may or may not have taken effect, which
// is the doubt the surveys have to settle.
ksvrsdk::Outcome lost() { return {nullptr, base::Error("Recv failure: Connection reset by peer")}; }
// Differs from lost() in that there is a response, with a task that has not ended. The outcome is
// just as open, but the warnings name the task as the cause.
ksvrsdk::Outcome unfinished() {
  return answer(202, R"({"taskId":"t1"})",
                "task t1 still \"PENDING\" after 5 polls, so whether the change was made is not "
                "known");
}

using Objects = std::vector<Candidate>;
// What a survey can find for the key `g`. The flag says whether the object holds what was sent, so
// `kOther` is the same key with different content.
const Objects kNone{};
const Objects kAsSent{{"g", true}};
const Objects kOther{{"g", false}};

enum class Op { kCreate, kUpdate, kDelete };

// One scripted run and what it must leave. `error` and `warning` are matched as fragments, and
// `reads` is the exact number of times the object is read back.
struct Case {
  std::string name;
  Op op;
  std::vector<Objects> surveys;  // in order; a missing one fails the survey
  ksvrsdk::Outcome outcome;
  std::string id_after;  // "" : no identifier
  std::string error;     // "" : success
  std::string warning;   // "" : none
  int reads = 0;
  int surveys_failing_first = 0;  // surveys that fail before the scripted ones
};

struct Ran {
  std::string id;
  std::string error;
  std::string warning;
  int sends = 0;
  int reads = 0;
  std::string private_data;
};

// Plays one case through an operation and records what it leaves. Surveys fail
// `surveys_failing_first` times, then return the scripted lists in order, then fail again once
// these run out. A create with `{kNone}` thus has a working survey before the request and a
// failing one after it.
Ran run(const Case& c, const std::function<base::Status(const Change&)>& operation) {
  schema::ResourceData data(std::make_shared<const schema::SchemaMap>(schema::SchemaMap{
                                {"id", {.type = schema::ValueType::kString, .computed = true}}}),
                            schema::Value());
  // Update and delete act on an object already in the state; a create has to start without an
  // identifier so that any it leaves is its own doing.
  if (c.op != Op::kCreate) data.SetId("a/g");
  Ran out;
  size_t next = 0;
  int failing = c.surveys_failing_first;
  const std::string failed = c.op == Op::kCreate   ? "create failed: "
                             : c.op == Op::kUpdate ? "update failed: "
                                                   : "delete failed: ";
  // The callbacks capture locals of this function by reference, so the Change must not be used
  // after run() returns.
  Change change{data,
                schema::Meta(),
                [&out](schema::ResourceData&, const schema::Meta&) {
                  // Reading succeeds and changes nothing, so the identifier seen afterwards is the
                  // one the engine set.
                  ++out.reads;
                  return base::Ok();
                },
                "kestovar_geo_group",
                failed,
                "the geo group accounts/a/dirgroups/geo/g",
                [&]() -> Survey {
                  if (failing > 0) {
                    --failing;
                    return base::Error("survey: 503");
                  }
                  // An exhausted script is a failing lookup, not an empty one; the engine must
                  // treat "could not look" and "found nothing" differently.
                  if (next >= c.surveys.size()) return base::Error("survey: 503");
                  return c.surveys[next++];
                },
                [&] {
                  ++out.sends;
                  return c.outcome;
                }};
  const base::Status status = operation(change);
  out.id = data.Id();
  out.private_data = data.Private();
  if (!status.ok()) {
    out.error = status.error().message();
    // Whatever went wrong, the message must open with the prefix of the operation.
    EXPECT_EQ(out.error.rfind(failed, 0), 0u) << c.name << ": " << out.error;
  }
  if (!data.Warnings().empty()) out.warning = data.Warnings().front().summary;
  return out;
}

void expect(const Case& c, const Ran& r) {
  // Exactly one request, even when its answer was lost: the doubt is settled by looking, not by
  // sending again, which could make a second object or repeat a change.
  EXPECT_EQ(r.sends, 1) << c.name;
  EXPECT_EQ(r.id, c.id_after) << c.name;
  EXPECT_EQ(r.reads, c.reads) << c.name;
  if (c.error.empty()) {
    EXPECT_EQ(r.error, "") << c.name;
  } else {
    EXPECT_NE(r.error.find(c.error), std::string::npos) << c.name << ": " << r.error;
  }
  if (c.warning.empty()) {
    EXPECT_EQ(r.warning, "") << c.name;
  } else {
    EXPECT_NE(r.warning.find(c.warning), std::string::npos) << c.name << ": " << r.warning;
  }
  // Whatever stays in the state after a failed create can be kept in place with untaint.
  if (c.op == Op::kCreate && !r.error.empty()) {
    // Checks both directions: a create that failed but kept an identifier must give the hint, and
    // one that left none, such as a refused create, must not.
    EXPECT_EQ(r.error.find("terraform untaint") != std::string::npos, !r.id.empty())
        << c.name << ": " << r.error;
  }
}

const char kLost[] = "answer to the create was lost";

// A clear verdict decides by itself. After a lost or unfinished create, an object absent before
// and now as sent is claimed with a warning. One that was there before, differs, or cannot be
// shown to be new is not claimed, and no identifier stays. If nothing is found or the lookup
// fails, the identifier stays with an error, because the object may still turn up.
TEST(ChangeEngine, KeyedObjectsForEachVerdictAndState) {
  const std::string id = "a/g";
  // The two trailing numbers are reads and surveys failing first. In "create, survey fails, lost,
  // nothing" the 1 makes the survey before the request fail, so `kNone` answers the one after it.
  // A failed first survey does not stop the create. Updates and deletes look only afterwards, so
  // they script at most one list.
  const std::vector<Case> cases = {
      {"create applied", Op::kCreate, {kNone}, applied(), id, "", "", 1},
      {"create refused", Op::kCreate, {kNone}, refused(), "", "create failed: "},
      {"create lost, there before",
       Op::kCreate,
       {kAsSent, kAsSent},
       lost(),
       "",
       "already existed before this create"},
      {"create lost, new and as sent", Op::kCreate, {kNone, kAsSent}, lost(), id, "", kLost, 1},
      {"create unfinished, new and as sent",
       Op::kCreate,
       {kNone, kAsSent},
       unfinished(),
       id,
       "",
       "task for the create was still unfinished",
       1},
      {"create lost, new but different",
       Op::kCreate,
       {kNone, kOther},
       lost(),
       "",
       "does not hold what was sent"},
      {"create lost, nothing",
       Op::kCreate,
       {kNone, kNone},
       lost(),
       id,
       "does not list the geo group accounts/a/dirgroups/geo/g (yet)"},
      {"create lost, lookup fails", Op::kCreate, {kNone}, lost(), id, "looking"},
      {"create, survey fails, applied", Op::kCreate, {}, applied(), id, "", "", 1, 1},
      {"create, survey fails, lost, found as sent",
       Op::kCreate,
       {kAsSent},
       lost(),
       "",
       "held before the create could not be checked",
       "",
       0,
       1},
      {"create, survey fails, lost, nothing",
       Op::kCreate,
       {kNone},
       lost(),
       id,
       "does not list the geo group accounts/a/dirgroups/geo/g (yet)",
       "",
       0,
       1},
      {"update applied", Op::kUpdate, {}, applied(), id, "", "", 1},
      {"update lost, as sent",
       Op::kUpdate,
       {kAsSent},
       lost(),
       id,
       "",
       "answer to the update was lost",
       1},
      {"update unfinished, as sent",
       Op::kUpdate,
       {kAsSent},
       unfinished(),
       id,
       "",
       "task for the update was still unfinished",
       1},
      {"update lost, different",
       Op::kUpdate,
       {kOther},
       lost(),
       id,
       "the outcome is unknown",
       "",
       1},
      {"update refused", Op::kUpdate, {}, refused(), id, "update failed: "},
      {"delete applied", Op::kDelete, {}, applied(), id},
      {"delete of one already gone", Op::kDelete, {}, missing(), id},
      {"delete lost, gone", Op::kDelete, {kNone}, lost(), id, "", "answer to the delete was lost"},
      {"delete lost, still there", Op::kDelete, {kAsSent}, lost(), id, "still lists"},
      {"delete lost, lookup fails", Op::kDelete, {}, lost(), id, "looking"},
  };
  for (const auto& c : cases) {
    expect(c, run(c, [&id, &c](const Change& change) {
             switch (c.op) {
               case Op::kCreate:
                 return CreateKeyed(change, id);
               case Op::kUpdate:
                 return UpdateObject(change);
               case Op::kDelete:
                 break;
             }
             // A delete leaves the identifier in the data even on success, and an object already
             // gone counts as deleted.
             return DeleteObject(change);
           }));
  }
}

// The check runs before anything is sent, and its error gets the operation's prefix. expect() does
// not fit here because it demands one request.
TEST(ChangeEngine, ACheckBeforeTheChangeRefusesIt) {
  for (Op op : {Op::kUpdate, Op::kDelete}) {
    const Case c{"checked", op, {}, applied(), "a/g", ""};
    auto checked = [op](const Change& change) {
      // The operation receives a const Change, so the check is set on a copy that keeps the same
      // callbacks.
      Change with_check = change;
      with_check.check = [] { return base::Status(base::Error("it is a pool now")); };
      return op == Op::kUpdate ? UpdateObject(with_check) : DeleteObject(with_check);
    };
    const Ran r = run(c, checked);
    EXPECT_EQ(r.sends, 0);
    EXPECT_NE(r.error.find("failed: it is a pool now"), std::string::npos) << r.error;
  }
}

// Objects the service names: "mine" is the new one, "theirs" was there before.
const char kHeld[] = "ph/held";

// The wording and naming rules for objects whose name the service chooses. `named` gives `n1`
// whatever the outcome, so `p/n1` in a result shows the name came from the answer, and `p/mine`
// that it came from a survey. The short texts starting with a semicolon make it visible which
// explanation was picked.
ServiceNamed thingParts(bool by_task = false) {
  return ServiceNamed{
      .place = "the things of p",
      .named = [](const ksvrsdk::Outcome&) -> base::Result<std::string> {
        return std::string("n1");
      },
      .id_of = [](const std::string& id) { return "p/" + id; },
      .object_of = [](const std::string& id) { return "the thing " + id; },
      .placeholder = kHeld,
      .seen_before_key = "things_before",
      .unconfirmed =
          [](const base::Error& cause, const std::string& why) {
            return base::Error("create failed: " + cause.message() + why);
          },
      .listing_failed = [](const base::Error&) { return std::string("; listing failed"); },
      .several = [](const std::vector<std::string>&) { return std::string("; several"); },
      .none = "; none",
      .by_task = by_task,
  };
}

// With no key known in advance, a lost create can only be recognised by comparing listings.
// Exactly one object that is both new and as sent is claimed; otherwise the placeholder becomes
// the identifier and the create fails.
TEST(ChangeEngine, ServiceNamedObjectsAreClaimedOnlyWhenNewAndAsSent) {
  const Candidate mine{"mine", true};
  const Candidate theirs{"theirs", true};
  const Candidate unlike{"unlike", false};
  const Candidate also{"also", true};
  const std::string kept = kHeld;
  const ServiceNamed parts = thingParts();
  struct NamedCase {
    Case c;
    std::string private_data;
  };
  // Private data keeps the names seen before the create while it is unconfirmed. An empty list
  // means nothing was there; no data means it is not known, as after a failed first survey. In
  // "lost, only the one there before", `theirs` drops out as old and `unlike` as different, so
  // none remains. A claimed object leaves no such record.
  const std::vector<NamedCase> cases = {
      {{"applied and named", Op::kCreate, {{theirs}}, applied(), "p/n1", "", "", 1}, ""},
      {{"lost, one new as sent",
        Op::kCreate,
        {{theirs}, {theirs, mine}},
        lost(),
        "p/mine",
        "",
        kLost,
        1},
       ""},
      {{"lost, only the one there before",
        Op::kCreate,
        {{theirs}, {theirs, unlike}},
        lost(),
        kept,
        "; none"},
       R"({"things_before":["theirs"]})"},
      {{"lost, two new alike", Op::kCreate, {{}, {mine, also}}, lost(), kept, "; several"},
       R"({"things_before":[]})"},
      {{"lost, listing fails after", Op::kCreate, {{}}, lost(), kept, "; listing failed"},
       R"({"things_before":[]})"},
      {{"survey fails, lost, one like it",
        Op::kCreate,
        {{mine}},
        lost(),
        kept,
        "held before the create could not be checked",
        "",
        0,
        1},
       ""},
      {{"survey fails, lost, none", Op::kCreate, {{}}, lost(), kept, "; none", "", 0, 1}, ""},
  };
  for (const auto& [c, private_data] : cases) {
    const Ran r =
        run(c, [&parts](const Change& change) { return CreateServiceNamed(change, parts); });
    expect(c, r);
    EXPECT_EQ(r.private_data, private_data) << c.name;
  }
}

// A type that settles by the create's task takes nothing found while that task runs: what looks
// alike may be another writer's. Without a task it claims as any other.
TEST(ChangeEngine, ACreateSettledByItsTaskTakesNothingFoundWhileItRuns) {
  const Candidate mine{"mine", true};
  // Starts from the ordinary unfinished answer and adds a header naming the task. The header goes
  // on a copy of the response, which then replaces the first one.
  ksvrsdk::Outcome running = unfinished();
  auto named_task = std::make_shared<ksvrsdk::Response>(*running.response);
  named_task->headers = {{"X-Task-Id", "t1"}};
  running.response = named_task;
  const ServiceNamed parts = thingParts(true);
  // Both cases script the same surveys, with `mine` appearing as new and as sent, so the different
  // results come from the outcome alone. While the task runs, its identifier is stored beside the
  // names seen before; the lost create has no task to wait for and claims `mine`.
  const struct {
    Case c;
    std::string private_data;
  } cases[] = {
      {{"its task runs",
        Op::kCreate,
        {{}, {mine}},
        running,
        kHeld,
        "; nothing found among the things of p is taken for it until its task t1 says what it "
        "made"},
       R"({"create_task":"t1","things_before":[]})"},
      {{"lost without a task", Op::kCreate, {{}, {mine}}, lost(), "p/mine", "", kLost, 1}, ""},
  };
  for (const auto& [c, private_data] : cases) {
    const Ran r =
        run(c, [&parts](const Change& change) { return CreateServiceNamed(change, parts); });
    expect(c, r);
    EXPECT_EQ(r.private_data, private_data) << c.name;
    // A fresh object that gets only the private text shows that the task can be recovered from it
    // later, without anything else from the create. With no private text, the task is empty.
    schema::ResourceData kept(std::make_shared<const schema::SchemaMap>(), schema::Value());
    kept.SetPrivate(r.private_data);
    EXPECT_EQ(UnconfirmedTask(kept), private_data.empty() ? "" : "t1") << c.name;
  }
}

// The later half of an unconfirmed create: the names stored under the given key are taken out of
// the current listing, and what is left decides the kind of claim.
TEST(ChangeEngine, AnUnconfirmedObjectIsClaimedAgainstWhatWasSeenBefore) {
  struct UnconfirmedCase {
    std::string name;
    std::string private_data;
    std::vector<Candidate> now;
    Claim::Kind kind;
  };
  // In the first case `a` was seen before, so only `b` is new and is ours. With no stored names,
  // or with `[1]`, whose entry is not a name, `b` cannot be shown to be new and counts as
  // another's. The empty list is different: it says nothing was there, so both objects are new and
  // neither can be chosen.
  const std::vector<UnconfirmedCase> cases = {
      {"new and as sent", R"({"k":["a"]})", {{"a", true}, {"b", true}}, Claim::Kind::kOurs},
      {"only the one seen before", R"({"k":["a"]})", {{"a", true}}, Claim::Kind::kOther},
      {"nothing known of before", "", {{"b", true}}, Claim::Kind::kOther},
      {"a broken record of before", R"({"k":[1]})", {{"b", true}}, Claim::Kind::kOther},
      {"two new alike", R"({"k":[]})", {{"a", true}, {"b", true}}, Claim::Kind::kSeveral},
      {"nothing", R"({"k":[]})", {}, Claim::Kind::kNothing},
  };
  for (const auto& c : cases) {
    schema::ResourceData data(std::make_shared<const schema::SchemaMap>(), schema::Value());
    data.SetPrivate(c.private_data);
    EXPECT_EQ(ClaimUnconfirmed(data, "k", c.now).kind, c.kind) << c.name;
  }
}

}  // namespace
}  // namespace kestovar::engine_test
