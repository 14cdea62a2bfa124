#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "fake_service.h"
#include "ksvrsdk/answer_budget.h"

namespace ksvrsdk {
namespace {

constexpr size_t kMiB = size_t{1} << 20;

TEST(AnswerBudgetTest, ReservationsShareTheLimitAndGiveBackWhenDone) {
  auto budget = std::make_shared<AnswerBudget>(100 * kMiB, "raise it");
  auto first = budget->Reserve(60 * kMiB, "reading its body");
  ASSERT_TRUE(first.ok());
  AnswerReservation second = budget->Open();
  EXPECT_TRUE(second.GrowTo(30 * kMiB, "reading its body").ok());
  EXPECT_TRUE(second.GrowTo(10 * kMiB, "reading its body").ok());  // never shrinks
  EXPECT_EQ(second.bytes(), 30 * kMiB);
  EXPECT_EQ(budget->in_use(), 90 * kMiB);

  const base::Status refused = second.GrowTo(50 * kMiB, "reading its body of 52428800 bytes");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message(),
            "answer too large for the memory budget: reading its body of 52428800 bytes needs "
            "50.0 MiB, and other answers being read hold 60.0 MiB of the 100.0 MiB that answers "
            "may take at once; raise it");
  EXPECT_EQ(second.bytes(), 30 * kMiB);
  EXPECT_EQ(budget->in_use(), 90 * kMiB);

  AnswerReservation moved = std::move(*first);
  { AnswerReservation gone = std::move(moved); }
  EXPECT_EQ(budget->in_use(), 30 * kMiB);
  EXPECT_TRUE(second.GrowTo(100 * kMiB, "reading its body").ok());
  EXPECT_FALSE(budget->Reserve(1, "decoding").ok());
  second = AnswerReservation();
  EXPECT_EQ(budget->in_use(), 0u);
  EXPECT_FALSE(budget->Reserve(100 * kMiB + 1, "decoding").ok());
  EXPECT_EQ(budget->in_use(), 0u);
}

class AnswerBudgetDispatchTest : public testing::FakeServiceTest {};

// Decoding reserves three times the body beside it; the response handed back holds none of it.
TEST_F(AnswerBudgetDispatchTest, DecodingReservesItsWorkingMemoryAndGivesItBack) {
  auto budget = std::make_shared<AnswerBudget>(2 * kMiB, "raise answer_memory_limit");
  options_.transport_options.answer_budget = budget;
  const std::string small = R"({"rrsets":[{"ownerName":"a"}]})";
  const std::string large = R"({"zoneName":")" + std::string(kMiB + 1, 'z') + R"("})";
  Start([&](const HTTPRequest& r) {
    return testing::Answer(200, r.url.ends_with("/large") ? large : small);
  });
  RRSetListDTO list;
  const Outcome read =
      client_->Get("small", ResultTarget::IntoListing(&list, "rrsets", &RRSetListDTO::Rrsets));
  ASSERT_TRUE(read.ok()) << read.error().message();
  ASSERT_EQ(list.Rrsets.size(), 1u);
  EXPECT_TRUE(read.response->body.empty());
  EXPECT_EQ(budget->in_use(), 0u);

  const Outcome refused = client_->Get("large", ResultTarget::Into(&list));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message(),
            fmt::format("GET https://api.test/v1/large: 200: reading the answer: answer too "
                        "large for the memory budget: decoding its body of {} bytes needs 3.0 "
                        "MiB, and other answers being read hold 0.0 MiB of the 2.0 MiB that "
                        "answers may take at once; raise answer_memory_limit",
                        large.size()));
  EXPECT_EQ(budget->in_use(), 0u);
}

}  // namespace
}  // namespace ksvrsdk
