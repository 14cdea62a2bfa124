/*
 * Checks what large listings cost in memory, and that one beyond the budget is refused with a
 * clear error. ServeLargePages prepares the emulator's answers, then Probe runs a separate program
 * that reads them and prints its endings and its peak. Measuring a child process keeps this test's
 * own memory out of the figure. The number of prepared answers must match the number of readers,
 * as each reader takes one.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "support/emulator.h"
#include "support/process.h"

namespace {

using nlohmann::json;

constexpr const char* kUser = "alice";
constexpr const char* kPassword = "pw-Zq81-secret";
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang tells of the sanitizer through __has_feature. The check is nested because a preprocessor
// without that feature could not parse the call in a shared condition.
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// Must stay above the 50 MiB budget that the second test sets.
constexpr size_t kAnswerBytes = size_t{60} << 20;
// Under the sanitizers memory is theirs and reading is many times slower: the answers read at
// once are smaller there, and their peak is not held against their size.
constexpr size_t kConcurrentAnswerBytes = kSanitized ? size_t{2} << 20 : kAnswerBytes;
// One record set of a listing page, about 100 bytes of JSON.
constexpr const char* kItem =
    R"j({"ownerName":"host-0001.big.example.","rrtype":"A (1)","ttl":300,)j"
    R"j("rdata":["192.0.2.1","192.0.2.2"]})j";

struct ProbeRun {
  std::vector<std::string> endings;  // one per reader
  // Stays -1 when the program printed no peak line.
  long peak_kib = -1;
};

class AnswerMemoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    emu_ = std::make_unique<testsupport::Emulator>(
        std::vector<std::string>{"--user", std::string(kUser) + ":" + kPassword});
    ASSERT_TRUE(emu_->ok());
  }

  struct Page {
    size_t items;
    size_t bytes;
  };

  // The next `count` listings of zone "big." answer with one page of about `bytes` of record
  // sets.
  Page ServeLargePages(int count, size_t bytes) {
    const std::string item = kItem;
    const std::string head = R"({"zoneName":"big.","rrsets":[)";
    // The extra byte is the comma between items: 99 + 1 bytes each, so 60 MiB gives 629145 items.
    const size_t times = bytes / (item.size() + 1);
    const std::string tail = fmt::format(
        R"(],"resultInfo":{{"totalCount":{0},"offset":0,"returnedCount":{0}}}}})", times);
    emu_->Admin("POST", "/__admin/faults",
                {{"method", "GET"},
                 {"path", "/v1/zones/big./rrsets"},
                 {"count", count},
                 {"status", 200},
                 {"body", head},
                 {"repeat", item},
                 {"repeat_times", times},
                 {"tail", tail}});
    // The last item has no comma after it, hence the -1. The size must be exact, because the
    // budget test looks for it in the error text.
    return {times, head.size() + times * (item.size() + 1) - 1 + tail.size()};
  }

  ProbeRun Probe(int readers, std::vector<std::string> extra = {}) {
    std::vector<std::string> argv = testsupport::BuiltProgram(KESTOVAR_ANSWER_MEMORY_PROBE_PATH);
    // The program takes its arguments by position, so the optional budget in `extra` has to come
    // last.
    argv.insert(argv.end(), {emu_->BaseURL(), kUser, kPassword, "big.", std::to_string(readers)});
    argv.insert(argv.end(), extra.begin(), extra.end());
    const auto result = testsupport::RunProcess({.argv = argv});
    EXPECT_TRUE(result.ok()) << result.err;
    ProbeRun run;
    std::istringstream lines(result.out);
    std::string line;
    while (std::getline(lines, line)) {
      if (line.rfind("peak_kib ", 0) == 0) {
        run.peak_kib = std::atol(line.c_str() + 9);
      } else {
        // The program prints endings by reader index, whichever thread finished first.
        run.endings.push_back(line);
      }
    }
    return run;
  }

  std::unique_ptr<testsupport::Emulator> emu_;
};

TEST_F(AnswerMemoryTest, FourLargeAnswersReadAtOnceCostLessThanFourTimesTheirSize) {
  const Page page = ServeLargePages(4, kConcurrentAnswerBytes);
  const ProbeRun run = Probe(4);
  ASSERT_EQ(run.endings.size(), 4u);
  for (const auto& ending : run.endings) EXPECT_EQ(ending, fmt::format("ok {}", page.items));
  ASSERT_GT(run.peak_kib, 0);
  // The peak is in KiB and the page in bytes: a peak of 491520 KiB against four pages of 62914599
  // bytes gives 2.00.
  const double ratio = static_cast<double>(run.peak_kib) * 1024 / (4.0 * page.bytes);
  RecordProperty("peak_to_answers", fmt::format("{:.2f}", ratio));
  std::printf("peak %ld KiB for 4 answers of %zu bytes: %.2fx\n", run.peak_kib, page.bytes, ratio);
  if (!kSanitized) {
    EXPECT_LT(ratio, 4.0);
  }
}

TEST_F(AnswerMemoryTest, AnAnswerBeyondTheBudgetFailsWithItsSizeAndTheSetting) {
  const Page page = ServeLargePages(1, kAnswerBytes);
  // The budget is in MiB. A refused read is printed as an ending and the program still exits with
  // 0, so Probe's own check holds.
  const ProbeRun run = Probe(1, {"50"});
  ASSERT_EQ(run.endings.size(), 1u);
  const std::string& ending = run.endings[0];
  EXPECT_EQ(ending.rfind("error Get \"http://", 0), 0u) << ending;
  EXPECT_NE(ending.find(fmt::format("answer too large for the memory budget: reading its body "
                                    "of {} bytes needs 60.0 MiB",
                                    page.bytes)),
            std::string::npos)
      << ending;
  // The probe program hands this hint to its AnswerBudget, so finding it here shows that the
  // caller's text reaches the error.
  EXPECT_NE(ending.find("; raise the budget"), std::string::npos) << ending;
}

}  // namespace
