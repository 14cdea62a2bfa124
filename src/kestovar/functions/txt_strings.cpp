#include "kestovar/functions/txt_strings.h"

namespace kestovar::functions {

namespace {

bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xc0) == 0x80; }

}  // namespace

std::vector<std::string> TxtSplit(std::string_view text) {
  std::vector<std::string> out;
  while (text.size() > kMaxTxtString) {
    size_t cut = kMaxTxtString;
    // Back up to the start of the character the cut would split; a run of continuation bytes
    // longer than a character can be (not UTF-8 at all) is cut where it stands.
    while (cut > kMaxTxtString - 3 && isContinuationByte(text[cut])) --cut;
    if (isContinuationByte(text[cut])) cut = kMaxTxtString;
    out.emplace_back(text.substr(0, cut));
    text.remove_prefix(cut);
  }
  out.emplace_back(text);
  return out;
}

std::string TxtJoin(const std::vector<std::string>& strings) {
  std::string out;
  for (const auto& s : strings) out += s;
  return out;
}

}  // namespace kestovar::functions
