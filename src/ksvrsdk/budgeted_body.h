// The body type of the answers the transport reads: a string whose bytes are reserved from an
// answer budget before they are stored, so that the answers being read at once stay within it.
#pragma once

#include <boost/beast/core/buffer_traits.hpp>
#include <boost/beast/core/buffers_range.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/optional.hpp>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "ksvrsdk/answer_budget.h"

namespace ksvrsdk {

// Boost.Beast's Body concept names the members value_type and reader.
// NOLINTBEGIN(readability-identifier-naming)
struct BudgetedBody {
  struct value_type {
    std::string text;
    // Open it from the budget before reading; it then holds the bytes of `text`.
    AnswerReservation reservation;
    // Why the budget refused the body, when it did (the read then ends with an error).
    std::optional<base::Error> refusal;
  };

  class reader {
   public:
    template <bool IsRequest, class Fields>
    reader(boost::beast::http::header<IsRequest, Fields>&, value_type& body) : body_(body) {}

    void init(const boost::optional<std::uint64_t>& length, boost::system::error_code& ec) {
      ec = {};
      if (!length) return;
      const auto bytes = static_cast<size_t>(*length);
      if (reserve(bytes, "reading its body of " + std::to_string(bytes) + " bytes", ec)) {
        body_.text.reserve(bytes);
      }
    }

    template <class ConstBufferSequence>
    size_t put(const ConstBufferSequence& buffers, boost::system::error_code& ec) {
      ec = {};
      const size_t n = boost::beast::buffer_bytes(buffers);
      std::string& text = body_.text;
      const size_t need = text.size() + n;
      if (need > body_.reservation.bytes()) {
        // Without a length the body grows by doubling, as a string would.
        const std::string purpose = fmt::format("reading its body, {} bytes so far,", need);
        boost::system::error_code ignored;
        const size_t doubled = std::max(need, 2 * body_.reservation.bytes());
        if (!reserve(doubled, purpose, ignored) && !reserve(need, purpose, ec)) return 0;
        text.reserve(body_.reservation.bytes());
      }
      for (const auto buffer : boost::beast::buffers_range_ref(buffers)) {
        text.append(static_cast<const char*>(buffer.data()), buffer.size());
      }
      return n;
    }

    void finish(boost::system::error_code& ec) { ec = {}; }

   private:
    bool reserve(size_t bytes, const std::string& purpose, boost::system::error_code& ec) {
      auto grown = body_.reservation.GrowTo(bytes, purpose);
      if (grown.ok()) {
        body_.refusal.reset();
        return true;
      }
      body_.refusal = grown.error();
      ec = boost::beast::http::error::buffer_overflow;
      return false;
    }

    value_type& body_;
  };
};
// NOLINTEND(readability-identifier-naming)

}  // namespace ksvrsdk
