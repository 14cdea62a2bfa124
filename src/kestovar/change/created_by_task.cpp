/*
 * Settles a create whose outcome was unknown: its task is asked first, and the place is surveyed
 * only when the task gives no answer. FindByTask reduces the task's status and result to one
 * finding; SettleUnconfirmed turns a made, running or refused one straight into its verdict and
 * lets kNotKnown fall through to the survey and ClaimUnconfirmed. NotKnownYet words the two
 * undecided verdicts, so it expects a value whose Undecided() is true.
 */
#include "kestovar/change/created_by_task.h"

#include <fmt/format.h>

#include "ksvrsdk/error_response.h"
#include "ksvrsdk/path_part.h"
#include "ksvrsdk/request_error.h"
#include "ksvrsdk/task.h"

namespace kestovar {

base::Result<TaskFinding> FindByTask(
    const ksvrsdk::Client& client, const std::string& task,
    const std::function<base::Result<std::string>(const ksvrsdk::Outcome&)>& named) {
  const std::string reading = "reading task " + task + " of the create: ";
  // A malformed id ends as an error, not as kNotKnown, which would lead on to the survey.
  if (auto valid = ksvrsdk::ValidatePathPart("task id", task); !valid.ok()) {
    return valid.error().WithPrefix(reading);
  }
  auto found = client.Tasks.Find(ksvrsdk::TaskID{task});
  if (!found.outcome.ok()) {
    if (ksvrsdk::IsNotFound(found.outcome.error())) return TaskFinding{};
    return found.outcome.error().WithPrefix(reading);
  }
  const std::string& status = found.task.TaskStatusCode;
  if (status == "ERROR") return TaskFinding{TaskFinding::Kind::kRefused};
  // Any status besides ERROR and COMPLETE counts as running, so an unfamiliar one leaves the
  // object undecided.
  if (status != "COMPLETE") return TaskFinding{TaskFinding::Kind::kRunning};
  auto result = client.Tasks.FindResultByTask(found.task);
  if (!result.ok()) return result.error().WithPrefix(reading);
  const int code = (*result)->status_code;
  if (ksvrsdk::IsSuccessStatus(code)) {
    auto name = named(ksvrsdk::Outcome{*result, base::Ok()});
    // A successful result that yields no name drops its error, so the survey can still look for
    // the object.
    if (!name.ok()) return TaskFinding{};
    return TaskFinding{TaskFinding::Kind::kMade, *name};
  }
  // A "not found" result is the create's own answer or a result that is gone: it cannot tell.
  const base::Status checked = ksvrsdk::CheckResponse(*result);
  if (!checked.ok() && ksvrsdk::IsNotFound(checked.error())) return TaskFinding{};
  // A refusal of the fetch itself (sign-in, rights, rate) says nothing about the create.
  const bool of_fetch = code == 401 || code == 403 || code == 429;
  // A 403 passes this line and, when CheckResponse reports it, ends as the error below, so the
  // create is not taken as refused.
  if (ksvrsdk::IsRefusalStatus(code) && !of_fetch) return TaskFinding{TaskFinding::Kind::kRefused};
  // What is left may be no error at all, and the return below needs one to read.
  if (checked.ok()) return TaskFinding{};
  return checked.error().WithPrefix(reading + "its result: ");
}

base::Result<Unconfirmed> SettleUnconfirmed(const ksvrsdk::Client& client,
                                            const schema::ResourceData& data,
                                            const UnconfirmedParts& parts) {
  const std::string never = "the create of this " + parts.noun + " was never confirmed, and ";
  if (const std::string task = UnconfirmedTask(data); !task.empty()) {
    auto finding = FindByTask(client, task, parts.named);
    if (!finding.ok()) return finding.error().WithPrefix(never);
    switch (finding->kind) {
      case TaskFinding::Kind::kMade:
        return Unconfirmed{.claim = {Claim::Kind::kOurs, {finding->name}}};
      case TaskFinding::Kind::kRunning:
        return Unconfirmed{.running = true};
      case TaskFinding::Kind::kRefused:
        return Unconfirmed{.refused = true};
      case TaskFinding::Kind::kNotKnown:
        break;
    }
  }
  auto now = parts.survey();
  if (!now.ok()) {
    if (ksvrsdk::IsNotFound(now.error())) return now.error();
    return now.error().WithPrefix(never + "listing " + parts.place + " to find it failed: ");
  }
  // The claim can be kSeveral here, which is undecided although no task is running.
  return Unconfirmed{.claim = ClaimUnconfirmed(data, parts.seen_before_key, *now)};
}

std::string NotKnownYet(const schema::ResourceData& data, const UnconfirmedParts& parts,
                        const Unconfirmed& settled) {
  const std::string never = "the create of this " + parts.noun + " was never confirmed, and ";
  // A running verdict carries a default claim, so it must be handled before the text that counts
  // and lists the claim's ids.
  if (settled.running) {
    return fmt::format(
        "{}its task {} has not finished, so the {} it makes is not known yet; apply again once "
        "the task has finished",
        never, UnconfirmedTask(data), parts.noun);
  }
  return fmt::format(
      "{}{} new {}s like it exist among {} ({}), so which one it made is not known; delete the "
      "one it made at the service, then remove this resource from the state",
      never, settled.claim.ids.size(), parts.noun, parts.place, parts.listed(settled.claim.ids));
}

}  // namespace kestovar
