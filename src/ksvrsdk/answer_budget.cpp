/*
 * Counts the bytes that answers hold and refuses any growth past the limit. Reservations opened
 * from a budget share ownership of it, take only the difference when they grow, and give
 * everything back on destruction or when overwritten by a move.
 */
#include "ksvrsdk/answer_budget.h"

#include <fmt/format.h>

namespace ksvrsdk {
namespace {

std::string sizeText(size_t bytes) {
  // 1048575 stays "1048575 bytes", while 1572864 becomes "1.5 MiB".
  if (bytes < (1 << 20)) return fmt::format("{} bytes", bytes);
  return fmt::format("{:.1f} MiB", static_cast<double>(bytes) / (1 << 20));
}

}  // namespace

AnswerReservation::AnswerReservation(AnswerReservation&& other) noexcept
    : budget_(std::move(other.budget_)), bytes_(other.bytes_) {
  // The move has emptied other.budget_; a leftover count would let GrowTo on the empty object
  // succeed with nothing taken.
  other.bytes_ = 0;
}

AnswerReservation& AnswerReservation::operator=(AnswerReservation&& other) noexcept {
  if (this != &other) {
    // The old bytes must go back before budget_ is replaced, since they belong to the old budget.
    release();
    budget_ = std::move(other.budget_);
    bytes_ = other.bytes_;
    other.bytes_ = 0;
  }
  return *this;
}

AnswerReservation::~AnswerReservation() { release(); }

void AnswerReservation::release() {
  if (budget_ && bytes_ > 0) budget_->give(bytes_);
  bytes_ = 0;
}

base::Status AnswerReservation::GrowTo(size_t bytes, std::string_view purpose) {
  if (bytes <= bytes_) return base::Ok();
  if (!budget_) return base::Error("no answer budget to reserve from");
  if (auto taken = budget_->take(bytes - bytes_, bytes_, purpose); !taken.ok()) return taken;
  bytes_ = bytes;
  return base::Ok();
}

AnswerBudget::AnswerBudget(size_t limit, std::string advice)
    : limit_(limit), advice_(std::move(advice)) {}

AnswerReservation AnswerBudget::Open() { return AnswerReservation(shared_from_this()); }

base::Result<AnswerReservation> AnswerBudget::Reserve(size_t bytes, std::string_view purpose) {
  AnswerReservation reservation = Open();
  if (auto grown = reservation.GrowTo(bytes, purpose); !grown.ok()) return grown.error();
  return reservation;
}

base::Status AnswerBudget::take(size_t more, size_t held, std::string_view purpose) {
  size_t used = in_use_.load();
  // Comparing with the room left avoids overflow in used + more. With a limit of 100 and 70 used,
  // 30 more fits and 31 does not. A failed exchange reloads `used`, so the test is repeated on the
  // fresh value.
  while (used <= limit_ && more <= limit_ - used) {
    if (in_use_.compare_exchange_weak(used, used + more)) return base::Ok();
  }
  const size_t others = used > held ? used - held : 0;
  std::string text = fmt::format(
      "answer too large for the memory budget: {} needs {}, and other answers being read hold "
      "{} of the {} that answers may take at once",
      purpose, sizeText(held + more), sizeText(others), sizeText(limit_));
  if (!advice_.empty()) text += "; " + advice_;
  return base::Error(std::move(text));
}

std::shared_ptr<AnswerBudget> DefaultAnswerBudget() {
  static const auto kBudget = std::make_shared<AnswerBudget>(
      kDefaultAnswerMemoryLimit, "read fewer answers at once or give the client a larger budget");
  return kBudget;
}

}  // namespace ksvrsdk
