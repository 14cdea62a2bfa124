/*
 * Escapes text into HCL literals and renders a tree of bodies. A Body only collects items in the
 * order they are added; layout waits until Render walks them and descends into nested bodies one
 * level deeper. Alignment has to wait as well, because the width of a name column depends on
 * attributes added later in the same run.
 */
#include "kestovar/export/hcl.h"

#include <fmt/format.h>

namespace kestovar::exporter {

namespace {

constexpr const char* kIndent = "  ";

std::string indentOf(int levels) {
  std::string out;
  for (int i = 0; i < levels; ++i) out += kIndent;
  return out;
}

// The widest name in the run of one-line attributes starting at `from`.
size_t alignedWidth(const auto& items, size_t from) {
  size_t width = 0;
  for (size_t i = from; i < items.size(); ++i) {
    // The item struct is private to Body, so this free function selects it by index: Attr must
    // stay the first alternative of the variant.
    const auto* attr = std::get_if<0>(&items[i]);
    if (attr == nullptr) break;
    width = std::max(width, attr->name.size());
    // A multi-line attribute still counts towards the width but is the last of its run, matching
    // how Render resets in_run.
    if (attr->expression.find('\n') != std::string::npos) break;
  }
  return width;
}

}  // namespace

std::string TemplateText(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '$':
      case '%':
        out += c;
        // Doubled only before a brace: "${a}" becomes "$${a}", while "$5" stays as it is.
        if (i + 1 < text.size() && text[i + 1] == '{') out += c;
        break;
      default:
        // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed and
        // would be escaped as control characters.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
          out += fmt::format("\\u{:04x}", static_cast<unsigned char>(c));
        } else {
          out += c;
        }
    }
  }
  return out;
}

std::string Quoted(std::string_view text) { return "\"" + TemplateText(text) + "\""; }

std::string Number(int64_t n) { return fmt::format("{}", n); }

std::string QuotedList(const std::vector<std::string>& items) {
  std::string out = "[";
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ", ";
    out += Quoted(items[i]);
  }
  return out + "]";
}

void Body::Attribute(std::string name, std::string expression) {
  items_.emplace_back(Attr{std::move(name), std::move(expression)});
}

Body& Body::Block(std::string header) {
  // The nested body lives on the heap, so when items_ grows only the pointer moves and references
  // handed out earlier stay good.
  items_.emplace_back(Nested{std::move(header), std::make_unique<Body>()});
  return *std::get<Nested>(items_.back()).body;
}

void Body::BlankLine() { items_.emplace_back(Blank{}); }

std::string Body::Render(int indent) const {
  const std::string pad = indentOf(indent);
  std::string out;
  size_t width = 0;
  bool in_run = false;
  for (size_t i = 0; i < items_.size(); ++i) {
    if (const auto* attr = std::get_if<Attr>(&items_[i])) {
      // Measured once, at the first attribute of a run: "ttl" next to "name" gives width 4, so
      // "ttl" is padded by one space.
      if (!in_run) width = alignedWidth(items_, i);
      in_run = attr->expression.find('\n') == std::string::npos;
      out += fmt::format("{}{:<{}} = {}\n", pad, attr->name, width, attr->expression);
      continue;
    }
    in_run = false;
    if (const auto* nested = std::get_if<Nested>(&items_[i]); nested && nested->body->Empty()) {
      out += fmt::format("{}{} {{}}\n", pad, nested->header);
    } else if (nested) {
      out += fmt::format("{}{} {{\n{}{}}}\n", pad, nested->header, nested->body->Render(indent + 1),
                         pad);
    } else {
      out += "\n";
    }
  }
  return out;
}

}  // namespace kestovar::exporter
