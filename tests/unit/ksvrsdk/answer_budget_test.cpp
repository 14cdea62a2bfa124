#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include <boost/asio/buffer.hpp>

#include "fake_service.h"
#include "ksvrsdk/answer_budget.h"
#include "ksvrsdk/budgeted_body.h"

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

// A body without a length reserves as it grows, doubling while the budget allows and taking
// what it needs when doubling does not fit; one with a length reserves it before any byte.
TEST(AnswerBudgetTest, BodiesReserveBeforeTheyStore) {
  namespace http = boost::beast::http;
  auto budget = std::make_shared<AnswerBudget>(100, "raise it");
  http::response_header<> header;
  boost::system::error_code ec;
  BudgetedBody::value_type chunked;
  chunked.reservation = budget->Open();
  BudgetedBody::reader reader(header, chunked);
  reader.init(boost::none, ec);
  ASSERT_FALSE(ec);
  const std::string chunk(30, 'a');
  const size_t reserved_after[] = {30, 60, 90};
  for (size_t reserved : reserved_after) {
    EXPECT_EQ(reader.put(boost::asio::buffer(chunk), ec), chunk.size());
    ASSERT_FALSE(ec) << reserved;
    EXPECT_EQ(chunked.reservation.bytes(), reserved);
  }
  EXPECT_EQ(reader.put(boost::asio::buffer(chunk), ec), 0u);
  EXPECT_EQ(ec, http::error::buffer_overflow);
  ASSERT_TRUE(chunked.refusal.has_value());
  EXPECT_EQ(chunked.refusal->message(),
            "answer too large for the memory budget: reading its body, 120 bytes so far, needs "
            "120 bytes, and other answers being read hold 0 bytes of the 100 bytes that answers "
            "may take at once; raise it");
  EXPECT_EQ(chunked.text, std::string(90, 'a'));

  BudgetedBody::value_type sized;
  sized.reservation = budget->Open();
  BudgetedBody::reader sized_reader(header, sized);
  sized_reader.init(std::uint64_t{11}, ec);
  EXPECT_EQ(ec, http::error::buffer_overflow);
  EXPECT_NE(sized.refusal->message().find("reading its body of 11 bytes needs 11 bytes, and other "
                                          "answers being read hold 90 bytes of the 100 bytes"),
            std::string::npos);
  chunked = {};
  sized_reader.init(std::uint64_t{11}, ec);
  EXPECT_FALSE(ec);
  EXPECT_EQ(budget->in_use(), 11u);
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
                        "MiB, and other answers being read hold 0 bytes of the 2.0 MiB that "
                        "answers may take at once; raise answer_memory_limit",
                        large.size()));
  EXPECT_EQ(budget->in_use(), 0u);
}

}  // namespace
}  // namespace ksvrsdk
