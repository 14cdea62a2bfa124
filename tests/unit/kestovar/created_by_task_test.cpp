/*
 * Drives FindByTask against a fake service that answers for task t1 and for its result, and checks
 * what the finding says about the create behind that task. Each test installs its handler with
 * Start and then calls FindByTask with client_. The handler tells the two requests apart by the
 * end of the URL. The function passed as the last argument takes the created object's name from
 * the result.
 */
#include "kestovar/change/created_by_task.h"

#include <gtest/gtest.h>

#include "unit/ksvrsdk/fake_service.h"

namespace kestovar {
namespace {

using ksvrsdk::testing::Answer;
using Kind = TaskFinding::Kind;

constexpr const char* kTaskItemNotFound =
    R"([{"errorCode":70002,"errorMessage":"Data not found."}])";

std::string taskAnswer(const std::string& status) {
  return R"({"taskId":"t1","taskStatusCode":")" + status + R"(","resultUri":"tasks/t1/result"})";
}

// The last segment of the result's "Location", as a create names its object.
base::Result<std::string> lastLocationSegment(const ksvrsdk::Outcome& created) {
  // For "/v1/x/events/e1" this gives "e1". Without a slash rfind returns npos, and npos + 1 wraps
  // to 0, so the whole text is the name. An absent header is an error here, which FindByTask turns
  // into kNotKnown, not into a failure of its own.
  const std::string location = created.response->Header("Location");
  if (location.empty()) return base::Error("no Location");
  return location.substr(location.rfind('/') + 1);
}

class CreatedByTaskTest : public ksvrsdk::testing::FakeServiceTest {};

TEST_F(CreatedByTaskTest, TheTaskSaysWhatTheCreateMade) {
  struct Case {
    std::string name;
    int task_status;
    std::string task_body;
    int result_status;
    ksvrsdk::Headers result_headers;
    Kind kind;
    std::string made;
  };
  // A result_status of 0 marks the cases that the task's answer settles alone. Once the task is
  // complete, the result decides: 201 with a name means made, 400 means refused, and 404 leaves
  // the outcome unknown, as does a task that is gone itself.
  const Case cases[] = {
      {"pending", 200, taskAnswer("PENDING"), 0, {}, Kind::kRunning, ""},
      {"in process", 200, taskAnswer("IN_PROCESS"), 0, {}, Kind::kRunning, ""},
      {"failed", 200, taskAnswer("ERROR"), 0, {}, Kind::kRefused, ""},
      {"made",
       200,
       taskAnswer("COMPLETE"),
       201,
       {{"Location", "/v1/x/events/e1"}},
       Kind::kMade,
       "e1"},
      {"made, unnamed", 200, taskAnswer("COMPLETE"), 201, {}, Kind::kNotKnown, ""},
      {"refused", 200, taskAnswer("COMPLETE"), 400, {}, Kind::kRefused, ""},
      {"result not found", 200, taskAnswer("COMPLETE"), 404, {}, Kind::kNotKnown, ""},
      {"task gone", 404, kTaskItemNotFound, 0, {}, Kind::kNotKnown, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Start([&c](const ksvrsdk::HTTPRequest& r) {
      // The URL of the result ends in "/result", so it cannot match this first test.
      if (r.url.ends_with("/v1/tasks/t1")) return Answer(c.task_status, c.task_body);
      if (r.url.ends_with("/v1/tasks/t1/result")) {
        return Answer(c.result_status,
                      c.result_status == 201   ? R"({"message":"Successful"})"
                      : c.result_status == 404 ? kTaskItemNotFound
                                               : R"({"errorCode":2000,"errorMessage":"bad"})",
                      c.result_headers);
      }
      return Answer(500, "unexpected");
    });
    auto finding = FindByTask(*client_, "t1", lastLocationSegment);
    ASSERT_TRUE(finding.ok()) << finding.error().message();
    EXPECT_EQ(finding->kind, c.kind);
    EXPECT_EQ(finding->name, c.made);
  }
}

TEST_F(CreatedByTaskTest, AnUnreadableTaskOrResultIsAnError) {
  Start([](const ksvrsdk::HTTPRequest& r) {
    if (r.url.ends_with("/v1/tasks/t1")) return Answer(200, taskAnswer("COMPLETE"));
    return Answer(500, "busy");
  });
  auto finding = FindByTask(*client_, "t1", lastLocationSegment);
  ASSERT_FALSE(finding.ok());
  // Looking for the prefix with rfind from position 0 tries that position only, so 0 means the
  // message starts with it.
  EXPECT_EQ(finding.error().message().rfind("reading task t1 of the create: its result: ", 0), 0u)
      << finding.error().message();

  // The count is taken before the call and compared after it, which shows that an id with a slash
  // is refused before any request goes out.
  const size_t sent = transport_->ServiceRequests().size();
  auto readdressed = FindByTask(*client_, "../t1", lastLocationSegment);
  ASSERT_FALSE(readdressed.ok());
  EXPECT_EQ(
      readdressed.error().message(),
      R"(reading task ../t1 of the create: invalid task id "../t1": a request path part may not hold "/")");
  EXPECT_EQ(transport_->ServiceRequests().size(), sent);
}

}  // namespace
}  // namespace kestovar
