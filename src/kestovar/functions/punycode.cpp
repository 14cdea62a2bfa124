/*
 * Encodes and decodes Punycode with a pair of mirrored state machines. Both walk code points in
 * ascending order and keep the same `n` and `bias`; each number in the text says how far to
 * advance before the next insertion. The two must call threshold and adapt with matching
 * arguments, or text written by one is misread by the other.
 */
#include "kestovar/functions/punycode.h"

#include <cstdint>
#include <limits>

namespace kestovar::functions {

namespace {

// The Bootstring parameters of Punycode (RFC 3492, section 5).
constexpr uint32_t kBase = 36;
constexpr uint32_t kTMin = 1;
constexpr uint32_t kTMax = 26;
constexpr uint32_t kSkew = 38;
constexpr uint32_t kDamp = 700;
constexpr uint32_t kInitialBias = 72;
constexpr uint32_t kInitialN = 0x80;
constexpr char32_t kMaxCodePoint = 0x10FFFF;
constexpr uint32_t kMax = std::numeric_limits<uint32_t>::max();

// Sets the bias for the next number from the size of the last one. The first delta is damped
// harder, as it usually holds the big jump from ASCII to the label's script.
uint32_t adapt(uint32_t delta, uint32_t points, bool first) {
  delta = first ? delta / kDamp : delta / 2;
  delta += delta / points;
  uint32_t k = 0;
  while (delta > ((kBase - kTMin) * kTMax) / 2) {
    delta /= kBase - kTMin;
    k += kBase;
  }
  return k + (kBase - kTMin + 1) * delta / (delta + kSkew);
}

char digitChar(uint32_t d) { return static_cast<char>(d < 26 ? 'a' + d : '0' + (d - 26)); }

// The value of a Punycode digit (letters in either case), or kBase for none.
uint32_t digitValue(char c) {
  if (c >= 'a' && c <= 'z') return static_cast<uint32_t>(c - 'a');
  if (c >= 'A' && c <= 'Z') return static_cast<uint32_t>(c - 'A');
  if (c >= '0' && c <= '9') return static_cast<uint32_t>(c - '0') + 26;
  return kBase;
}

uint32_t threshold(uint32_t k, uint32_t bias) {
  return k <= bias ? kTMin : k >= bias + kTMax ? kTMax : k - bias;
}

const base::Error& overflow() {
  static const base::Error kOverflow("the Punycode text overflows");
  return kOverflow;
}

}  // namespace

base::Result<std::string> PunycodeEncode(const std::vector<char32_t>& label) {
  std::string out;
  for (char32_t c : label) {
    if (c < 0x80) out += static_cast<char>(c);
  }
  const uint32_t basic = static_cast<uint32_t>(out.size());
  uint32_t handled = basic;
  // Written only after basic characters; the decoder likewise skips a hyphen only when something
  // stands before it.
  if (basic > 0) out += '-';
  uint32_t n = kInitialN, delta = 0, bias = kInitialBias;
  while (handled < label.size()) {
    uint32_t m = kMax;
    for (char32_t c : label) {
      // Finds the smallest code point not yet handled. One exists while `handled` is below the
      // label's size.
      if (c >= n && c < m) m = c;
    }
    // Tested by division before the product is formed, since unsigned arithmetic would wrap
    // silently.
    if (m - n > (kMax - delta) / (handled + 1)) return overflow();
    delta += (m - n) * (handled + 1);
    n = m;
    for (char32_t c : label) {
      // Each smaller code point passed is one more position to skip. In "bücher" delta is (0xFC -
      // 0x80) * 6 = 744, and passing "b" makes it 745, written as "kva".
      if (c < n && ++delta == 0) return overflow();
      if (c != n) continue;
      uint32_t q = delta;
      for (uint32_t k = kBase;; k += kBase) {
        const uint32_t t = threshold(k, bias);
        if (q < t) break;
        out += digitChar(t + (q - t) % (kBase - t));
        q = (q - t) / (kBase - t);
      }
      out += digitChar(q);
      bias = adapt(delta, handled + 1, handled == basic);
      delta = 0;
      ++handled;
    }
    // Steps over the end of the label to the next code point value, as the decoder's division by
    // the length does.
    ++delta;
    ++n;
  }
  return out;
}

base::Result<std::vector<char32_t>> PunycodeDecode(std::string_view text) {
  std::vector<char32_t> out;
  const size_t last_hyphen = text.rfind('-');
  // The last hyphen is the delimiter, because basic characters may contain hyphens themselves.
  const size_t basic = last_hyphen == std::string_view::npos ? 0 : last_hyphen;
  for (size_t i = 0; i < basic; ++i) {
    if (static_cast<unsigned char>(text[i]) >= 0x80) {
      return base::Error("the Punycode text holds a character that is not ASCII");
    }
    out.push_back(static_cast<char32_t>(text[i]));
  }
  uint32_t n = kInitialN, i = 0, bias = kInitialBias;
  for (size_t in = basic > 0 ? basic + 1 : 0; in < text.size();) {
    const uint32_t old_i = i;
    uint32_t w = 1;
    for (uint32_t k = kBase;; k += kBase) {
      if (in >= text.size()) return base::Error("the Punycode text ends inside a number");
      const uint32_t digit = digitValue(text[in++]);
      if (digit >= kBase)
        return base::Error("the Punycode text holds a character that is no digit");
      if (digit > (kMax - i) / w) return overflow();
      i += digit * w;
      const uint32_t t = threshold(k, bias);
      if (digit < t) break;
      if (w > kMax / (kBase - t)) return overflow();
      w *= kBase - t;
    }
    const uint32_t points = static_cast<uint32_t>(out.size()) + 1;
    // `old_i` is 0 only for the first number, since `i` is raised after each insertion; this
    // matches the encoder's `handled == basic`.
    bias = adapt(i - old_i, points, old_i == 0);
    if (i / points > kMax - n) return overflow();
    // One number holds both the code point and its place. For "bcher-kva" `i` is 745 and the new
    // length 6: 745 / 6 = 124 makes `n` 0xFC, and the remainder 1 puts it after "b".
    n += i / points;
    i %= points;
    if (n > kMaxCodePoint || (n >= 0xD800 && n <= 0xDFFF)) {
      return base::Error("the Punycode text decodes to a code point that is no character");
    }
    out.insert(out.begin() + i, static_cast<char32_t>(n));
    // The next insertion counts from behind this one, so repeated characters keep their order.
    ++i;
  }
  return out;
}

}  // namespace kestovar::functions
