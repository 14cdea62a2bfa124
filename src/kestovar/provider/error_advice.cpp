#include "kestovar/provider/error_advice.h"

#include <atomic>

#include "ksvrsdk/error_response.h"
#include "ksvrsdk/request_error.h"

namespace kestovar {
namespace {

// The status of the service's error answer in `error`; 0 when it holds none.
int answerStatus(const base::Error& error) {
  if (const auto* one = error.As<ksvrsdk::ErrorResponse>(); one && one->Response) {
    return one->Response->status_code;
  }
  if (const auto* list = error.As<ksvrsdk::ErrorResponseList>(); list && list->Response) {
    return list->Response->status_code;
  }
  return 0;
}

// A create of an object below a pool record set that the service does not hold.
bool missingParent(const base::Error& error, const std::string& text) {
  if (!ksvrsdk::IsNotFound(error) || text.find("create failed") == std::string::npos) return false;
  for (const char* below : {"/probes", "/events", "/notifications"}) {
    if (text.find(below) != std::string::npos) return true;
  }
  return false;
}

std::string signInAdvice() {
  static std::atomic<bool> told{false};
  if (told.exchange(true)) {
    return "The sign-in was refused, as for the first error of this run: check the credentials.";
  }
  return "The service refused the sign-in. Check `username` and `password` in the provider "
         "block, or the environment variables KESTOVAR_USERNAME and KESTOVAR_PASSWORD (the "
         "provider block wins when both are set), and that `baseurl` (KESTOVAR_BASEURL) names "
         "the service of that account. Every resource of this run fails the same way until "
         "they are right.";
}

}  // namespace

std::string ErrorAdvice(const base::Error& error) {
  const std::string text = error.message();
  if (ksvrsdk::IsSignInRefused(error)) return signInAdvice();
  if (ksvrsdk::IsUnreachable(error)) {
    return "The service could not be reached. Check `baseurl` (KESTOVAR_BASEURL), the network "
           "and the proxy variables (HTTPS_PROXY, NO_PROXY). The sign-in is tried again up to "
           "`max_retries` times (KESTOVAR_MAX_RETRIES), and each request gives up after "
           "`request_timeout` seconds (KESTOVAR_REQUEST_TIMEOUT).";
  }
  if (missingParent(error, text)) {
    return "The pool record set it belongs to does not exist (yet). Refer to the pool's "
           "attributes (for example `zone = kestovar_tcpool.app.zone` and `name = "
           "kestovar_tcpool.app.name`) so that the pool is created first, or add `depends_on`.";
  }
  if (answerStatus(error) >= 500) {
    return "The service failed to serve the request. A listing page that fails so is read "
           "again up to 4 times, 5 seconds apart, and a 429 (or a read's 503 with Retry-After) "
           "up to `max_retries` times (KESTOVAR_MAX_RETRIES); nothing else is sent again, and a "
           "change never twice. Run the command again: the next run checks what this one left "
           "behind.";
  }
  return "";
}

}  // namespace kestovar
