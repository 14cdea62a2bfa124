#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "ksvrsdk/http.h"
#include "ksvrsdk/url.h"

namespace ksvrsdk {
namespace {

// libcurl is loaded once per process, so the missing library is tried in a fresh one.
TEST(CurlLibraryDeathTest, NamesALibcurlThatCannotBeLoaded) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        setenv("KESTOVAR_LIBCURL", "libcurl-missing.so.4", 1);
        auto url = URL::Parse("https://host/");
        auto answer = NewCurlTransport()->RoundTrip({"GET", "http://127.0.0.1:9/", {}, ""});
        std::fprintf(stderr, "parse: %s\nrequest: %s\n",
                     url.ok() ? "ok" : url.error().message().c_str(),
                     answer.ok() ? "ok" : answer.error().message().c_str());
        std::exit(0);
      },
      testing::ExitedWithCode(0),
      "parse: parse \"https://host/\": cannot load libcurl, which the provider needs for its "
      "requests: libcurl-missing.so.4: cannot open shared object file.*\n"
      "request: cannot load libcurl, which the provider needs for its requests: "
      "libcurl-missing.so.4: cannot open");
}

}  // namespace
}  // namespace ksvrsdk
