/*
 * Holds the data side of an exchange: lookups on requests, setters on responses, and the decoding
 * of targets and forms. A response carries its body either as a ready string or as a function that
 * makes it in parts, and each content setter switches the other form off. ParseQuery splits the
 * raw text first and decodes the pieces afterwards, so escaped separators stay data.
 */
#include "http_message.h"

#include <optional>
#include <utility>

namespace emulator {
namespace {

std::string firstValue(const HeaderFields& headers, const std::string& name) {
  auto it = headers.find(name);
  return it == headers.end() ? std::string() : it->second;
}

std::optional<int> hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return std::nullopt;
}

}  // namespace

std::string Request::Header(const std::string& name) const { return firstValue(headers, name); }

bool Request::HasParam(const std::string& name) const { return params.count(name) > 0; }

std::string Request::Param(const std::string& name) const {
  auto it = params.find(name);
  return it == params.end() ? std::string() : it->second;
}

std::string Response::Header(const std::string& name) const { return firstValue(headers, name); }

// Adds a field beside those of the same name instead of replacing them, so the content setters
// erase Content-Type first.
void Response::SetHeader(const std::string& name, const std::string& value) {
  headers.emplace(name, value);
}

void Response::SetContent(std::string content, const std::string& content_type) {
  body = std::move(content);
  // sendBody prefers made_body whenever it is set, so one left from an earlier call would hide
  // this body.
  made_body = nullptr;
  headers.erase("Content-Type");
  SetHeader("Content-Type", content_type);
}

void Response::SetMadeContent(std::size_t size, const std::string& content_type, BodyPart part) {
  body.clear();
  made_body_size = size;
  made_body = std::move(part);
  headers.erase("Content-Type");
  SetHeader("Content-Type", content_type);
}

std::string DecodeUrl(std::string_view text, bool plus_as_space) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // "%41" gives 4 * 16 + 1 = 65, 'A'; an incomplete or non-hex escape such as "%4" or "%zz" is
    // kept as it stands. Decoded bytes are not scanned again: "%2541" becomes "%41".
    if (c == '%' && i + 2 < text.size()) {
      const auto high = hexDigit(text[i + 1]);
      const auto low = hexDigit(text[i + 2]);
      if (high && low) {
        out.push_back(static_cast<char>(*high * 16 + *low));
        i += 2;
        continue;
      }
    }
    out.push_back(plus_as_space && c == '+' ? ' ' : c);
  }
  return out;
}

QueryFields ParseQuery(std::string_view text) {
  QueryFields params;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('&', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view field = text.substr(start, end - start);
    const std::size_t equals = field.find('=');
    const std::string_view name = field.substr(0, equals);
    // In "a=1&&b&=x" the gap and "=x" are skipped for want of a name, while "b" gets an empty
    // value. "a=b=c" splits at the first '=' only.
    if (!name.empty()) {
      const std::string_view value =
          equals == std::string_view::npos ? std::string_view() : field.substr(equals + 1);
      params.emplace(DecodeUrl(name, true), DecodeUrl(value, true));
    }
    start = end + 1;
  }
  return params;
}

}  // namespace emulator
