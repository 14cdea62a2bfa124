/*
 * Checks the advice text derived from an error: which failures get a hint, how it begins, and that
 * the long credentials hint is not repeated. Errors are built in memory, either as a service's
 * answer with status, method, URL and code, or as a request that was never sent. Several carry a
 * prefix, so the advice has to be found through the wrapping.
 */
#include "kestovar/provider/error_advice.h"

#include <gtest/gtest.h>

#include "ksvrsdk/error_response.h"
#include "ksvrsdk/request_error.h"

namespace kestovar {
namespace {

using ksvrsdk::Delivery;

// Builds the error of a request that did get an answer. The message is a fixed "m", so advice can
// depend on the status, method, URL and code but not on the service's wording.
base::Error answered(int status, const std::string& method, const std::string& url, int64_t code) {
  auto response = std::make_shared<ksvrsdk::Response>();
  response->status_code = status;
  response->request_method = method;
  response->request_url = url;
  auto list = std::make_shared<ksvrsdk::ErrorResponseList>();
  list->Response = response;
  ksvrsdk::ErrorResponse entry;
  entry.ErrorCode = code;
  entry.ErrorMessage = "m";
  list->Responses.push_back(entry);
  return base::Error(list);
}

TEST(ErrorAdviceTest, NamesWhatToCheckForEachKindOfFailure) {
  const std::string zone = "https://api.test/v1/zones/z./rrsets/A/app";
  struct Case {
    const char* name;
    base::Error error;
    std::string advice;  // the start of the detail; "" for none
  };
  // Two rows share status 404 and code 70002, yet the POST to /probes gets advice and the GET of
  // the record set gets none. The 500 row has the prefix "not found: " to show that the status
  // decides, not the prefix.
  const Case cases[] = {
      {"unreachable",
       ksvrsdk::Unreachable(ksvrsdk::ClassifiedError(
           "Get \"" + zone + "\": dial tcp 127.0.0.1:1: connection refused", Delivery::kNotSent)),
       "The service could not be reached. Check `baseurl` (KESTOVAR_BASEURL)"},
      {"missing pool", answered(404, "POST", zone + "/probes", 70002).WithPrefix("create failed: "),
       "The pool record set it belongs to does not exist (yet)."},
      {"missing record set on a read", answered(404, "GET", zone, 70002), ""},
      {"server error", answered(500, "GET", zone, 1).WithPrefix("not found: "),
       "The service failed to serve the request."},
      {"refusal", answered(400, "PUT", zone, 2000).WithPrefix("update failed: "), ""},
  };
  for (const Case& c : cases) {
    const std::string advice = ErrorAdvice(c.error);
    // An empty expectation needs its own branch: starts_with("") is true for any text and would
    // hide unwanted advice.
    if (c.advice.empty()) {
      EXPECT_EQ(advice, "") << c.name;
    } else {
      EXPECT_TRUE(advice.starts_with(c.advice)) << c.name << ": " << advice;
    }
  }
}

// ErrorAdvice remembers across calls that it has named the credentials. The first call here must
// therefore be the first refused sign-in in the process; an earlier one would already have used up
// the long text.
TEST(ErrorAdviceTest, TheCredentialsAreNamedInFullOnce) {
  const base::Error refused = ksvrsdk::Classified(
      ksvrsdk::SignInRefused(
          base::Error("oauth2: cannot fetch token: 401 Unauthorized (invalid_grant: bad "
                      "credentials)"))
          .WithPrefix("Get \"https://api.test/v1/zones/z./rrsets/A/a\": "),
      Delivery::kNotSent);
  const std::string first = ErrorAdvice(refused);
  EXPECT_NE(first.find("KESTOVAR_USERNAME and KESTOVAR_PASSWORD"), std::string::npos) << first;
  const std::string second = ErrorAdvice(refused);
  EXPECT_EQ(second,
            "The sign-in was refused, as for the first error of this run: check the credentials.");
}

}  // namespace
}  // namespace kestovar
