// The change rules of objects a create names itself, against a scripted answer and lookups:
// what each operation leaves (identifier, error, warning) for each way the service can answer.
#include "kestovar/keyed_change.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "ksvrsdk/ksvrsdk.h"

namespace kestovar {
namespace {

// Builds a service answer together with the verdict CheckResponse derives from its status, so the
// rows see errors made the way the client makes them. The request method stays POST even where a
// row uses the outcome for an update or delete.
ksvrsdk::Outcome answer(int status, const std::string& body = "{}") {
  auto response = std::make_shared<ksvrsdk::Response>();
  response->status_code = status;
  response->status = std::to_string(status);
  response->body = body;
  response->request_method = "POST";
  response->request_url = "https://api.example/v1/accounts/a/dirgroups/geo/g";
  return {response, ksvrsdk::CheckResponse(response)};
}

ksvrsdk::Outcome applied() { return answer(201); }
// The service answered with a refusal, so the outcome is known and no lookup is needed afterwards.
ksvrsdk::Outcome refused() {
  return answer(400, R"([{"errorCode":2111,"errorMessage":"exists"}])");
}
ksvrsdk::Outcome missing() { return answer(404, R"([{"errorCode":70002,"errorMessage":"gone"}])"); }
// No response at all: the request may or may not have been carried out. This is the outcome that
// makes the change rules look the object up.
ksvrsdk::Outcome lost() { return {nullptr, base::Error("Recv failure: Connection reset by peer")}; }

// The first flag tells whether the object exists, the second whether it holds what was sent.
const KeyedLookup kAbsent{false, false};
const KeyedLookup kAsSent{true, true};
const KeyedLookup kOther{true, false};

// One row: the operation, the scripted service, and what must be left behind. `reads` is the
// number of times the read callback must run.
struct KeyedCase {
  std::string name;
  base::Status (*run)(const KeyedChange&);
  std::vector<KeyedLookup> lookups;  // in order; a missing one fails the lookup
  ksvrsdk::Outcome outcome;
  std::string id_after;  // "" : no identifier
  std::string error;     // "" : success
  bool warning = false;
  int reads = 0;
};

// A create looks the object up before sending, so that after a lost answer an object that was
// already there is not taken for its own. Absent before and as sent afterwards means it is adopted
// with a warning. The identifier is kept when the outcome stays open, so the object is not
// forgotten, and dropped when the object found is not the one this create made.
TEST(KeyedChange, EachAnswerLeavesWhatTheRulesSay) {
  const std::string id = "a/g";
  const std::vector<KeyedCase> cases = {
      {"create applied", createKeyed, {kAbsent}, applied(), id, "", false, 1},
      {"create refused", createKeyed, {kAbsent}, refused(), "", "create failed: ", false, 0},
      {"create lost, there before",
       createKeyed,
       {kAsSent, kAsSent},
       lost(),
       "",
       "already existed before this create",
       false,
       0},
      {"create lost, new and as sent", createKeyed, {kAbsent, kAsSent}, lost(), id, "", true, 1},
      {"create lost, new but different",
       createKeyed,
       {kAbsent, kOther},
       lost(),
       "",
       "does not hold what was sent",
       false,
       0},
      {"create lost, nothing",
       createKeyed,
       {kAbsent, kAbsent},
       lost(),
       id,
       "does not list the geo group",
       false,
       0},
      {"create lost, lookup fails", createKeyed, {kAbsent}, lost(), id, "looking", false, 0},
      {"create, first lookup fails", createKeyed, {}, applied(), "", "could not be read", false, 0},
      {"update lost, as sent", updateKeyed, {kAsSent}, lost(), id, "", true, 1},
      {"update lost, different",
       updateKeyed,
       {kOther},
       lost(),
       id,
       "the outcome is unknown",
       false,
       1},
      {"update refused", updateKeyed, {}, refused(), id, "update failed: ", false, 0},
      {"delete applied", deleteKeyed, {}, applied(), id, "", false, 0},
      {"delete of one already gone", deleteKeyed, {}, missing(), id, "", false, 0},
      {"delete lost, gone", deleteKeyed, {kAbsent}, lost(), id, "", true, 0},
      {"delete lost, still there", deleteKeyed, {kAsSent}, lost(), id, "still lists", false, 0},
  };
  for (const auto& c : cases) {
    // A schema with nothing but the computed identifier is enough, as the operations get
    // everything else through the callbacks.
    schema::ResourceData data(std::make_shared<const schema::SchemaMap>(schema::SchemaMap{
                                  {"id", {.type = schema::ValueType::kString, .computed = true}}}),
                              schema::Value());
    // A create starts without an identifier; updates and deletes start with one. The successful
    // delete rows still expect it afterwards, so deleteKeyed itself does not clear it.
    if (c.run != createKeyed) data.SetId(id);
    // The counters are fresh for each row and captured by reference, so the callbacks are valid
    // only within this pass of the loop.
    size_t next_lookup = 0;
    int sends = 0, reads = 0;
    const std::string failed = c.run == createKeyed   ? "create failed: "
                               : c.run == updateKeyed ? "update failed: "
                                                      : "delete failed: ";
    KeyedChange change{data,
                       schema::Meta(),
                       [&reads](schema::ResourceData&, const schema::Meta&) {
                         ++reads;
                         return base::Ok();
                       },
                       "kestovar_geo_group",
                       failed,
                       "the geo group accounts/a/dirgroups/geo/g",
                       id,
                       [&]() -> base::Result<KeyedLookup> {
                         // Running past the scripted lookups fails the lookup. An empty list thus
                         // fails the one before the send, and a list of one fails the one after a
                         // lost answer.
                         if (next_lookup >= c.lookups.size()) return base::Error("lookup: 503");
                         return c.lookups[next_lookup++];
                       },
                       [&] {
                         ++sends;
                         return c.outcome;
                       }};
    const base::Status status = c.run(change);
    // The change is sent once and not repeated after a lost answer. If the lookup before a create
    // fails, nothing may be sent, because a later lost answer could not be judged.
    EXPECT_EQ(sends, c.name == "create, first lookup fails" ? 0 : 1) << c.name;
    EXPECT_EQ(data.Id(), c.id_after) << c.name;
    EXPECT_EQ(reads, c.reads) << c.name;
    EXPECT_EQ(!data.Warnings().empty(), c.warning) << c.name;
    if (c.error.empty()) {
      EXPECT_TRUE(status.ok()) << c.name << ": " << status.error().message();
    } else {
      ASSERT_FALSE(status.ok()) << c.name;
      EXPECT_NE(status.error().message().find(c.error), std::string::npos)
          << c.name << ": " << status.error().message();
      // The row's text may stand anywhere in the message, but the operation's prefix must open it,
      // also for errors that come from a lookup.
      EXPECT_EQ(status.error().message().rfind(failed, 0), 0u) << c.name;
    }
  }
}

}  // namespace
}  // namespace kestovar
