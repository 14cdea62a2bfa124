// The memory that the answers being read may take, one budget for every request of a process:
// an answer reserves the bytes of its body as they come, and the working memory of its
// decoding, before it takes them, and gives them back when it is done. A reservation that does
// not fit fails with an error that says how large the answer is and what to raise, instead of
// growing the process until the system ends it. Thread-safe.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"

namespace ksvrsdk {

class AnswerBudget;

// Bytes taken from an AnswerBudget, given back when it is destroyed. Move-only; an empty one
// (default-constructed or moved from) holds nothing.
class AnswerReservation {
 public:
  AnswerReservation() = default;
  AnswerReservation(AnswerReservation&& other) noexcept;
  AnswerReservation& operator=(AnswerReservation&& other) noexcept;
  AnswerReservation(const AnswerReservation&) = delete;
  AnswerReservation& operator=(const AnswerReservation&) = delete;
  ~AnswerReservation();

  // Holds `bytes` in all from now on (never fewer than it holds). When the budget cannot give
  // the difference nothing changes and the error names `purpose` ("reading its body").
  base::Status GrowTo(size_t bytes, std::string_view purpose);
  size_t bytes() const { return bytes_; }

 private:
  friend class AnswerBudget;
  explicit AnswerReservation(std::shared_ptr<AnswerBudget> budget) : budget_(std::move(budget)) {}
  void release();

  std::shared_ptr<AnswerBudget> budget_;
  size_t bytes_ = 0;
};

class AnswerBudget : public std::enable_shared_from_this<AnswerBudget> {
 public:
  // `limit` bytes for all answers being read at once; `advice` ends the error of a reservation
  // that does not fit ("raise answer_memory_limit ...").
  AnswerBudget(size_t limit, std::string advice);

  // An empty reservation against this budget, to grow as the answer comes. The budget must be
  // owned by a shared_ptr.
  AnswerReservation Open();
  // Open, grown to `bytes` at once.
  base::Result<AnswerReservation> Reserve(size_t bytes, std::string_view purpose);

  size_t limit() const { return limit_; }
  size_t in_use() const { return in_use_.load(); }

 private:
  friend class AnswerReservation;
  // Takes `more` bytes unless that would pass the limit; `held` is what the asking reservation
  // has already, for the error text.
  base::Status take(size_t more, size_t held, std::string_view purpose);
  void give(size_t bytes) { in_use_.fetch_sub(bytes); }

  const size_t limit_;
  const std::string advice_;
  std::atomic<size_t> in_use_{0};
};

// Enough for a few of the largest answers at once (TransportOptions::max_answer_bytes) with
// their decoding; ordinary answers are kilobytes.
inline constexpr size_t kDefaultAnswerMemoryLimit = size_t{1} << 30;

// The budget of the process for clients that are given none, with kDefaultAnswerMemoryLimit.
std::shared_ptr<AnswerBudget> DefaultAnswerBudget();

}  // namespace ksvrsdk
