// HCL text as `terraform fmt` writes it: string literals and templates escaped, bodies of
// attributes and nested blocks indented by two spaces, the "=" of adjacent one-line attributes
// aligned.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kestovar::exporter {

// `text` as an HCL quoted string: quotes, backslashes and control characters escaped, and "${"
// and "%{" doubled so that the host reads the text literally.
std::string Quoted(std::string_view text);

// The inside of a quoted template (no quotes around it), escaped as Quoted escapes it, for
// joining with interpolations such as "${each.value.name}".
std::string TemplateText(std::string_view text);

// A whole number as HCL writes it.
std::string Number(int64_t n);

// ["a", "b"] of the quoted strings; [] when empty.
std::string QuotedList(const std::vector<std::string>& items);

// A body: attributes and blocks in the order added, with blank lines where asked.
class Body {
 public:
  // name = expression; `expression` is HCL as it stands (a multi-line one is written as given,
  // and ends the run of aligned attributes).
  void Attribute(std::string name, std::string expression);
  // A nested block `header {` … `}`; the header is written as given (`rdata`,
  // `resource "kestovar_record" "www"`, `www_a =` for an object value). The reference stays
  // valid while this body lives.
  Body& Block(std::string header);
  void BlankLine();
  bool Empty() const { return items_.empty(); }

  // The body's lines, each indented by `indent` levels and ending in a newline.
  std::string Render(int indent = 0) const;

 private:
  struct Attr {
    std::string name;
    std::string expression;
  };
  struct Nested {
    std::string header;
    std::unique_ptr<Body> body;
  };
  struct Blank {};
  std::vector<std::variant<Attr, Nested, Blank>> items_;
};

}  // namespace kestovar::exporter
