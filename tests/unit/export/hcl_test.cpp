/*
 * Checks how configuration text is built: Quoted turns raw text into a string literal, and nested
 * Body objects collect attributes and blocks until Render prints the whole tree.
 */
#include "kestovar/export/hcl.h"

#include <gtest/gtest.h>

namespace kestovar::exporter {
namespace {

TEST(HclTest, QuotedEscapesWhatTheHostWouldRead) {
  struct Case {
    std::string text, quoted;
  };
  // Only `${` and `%{` open a template, so only there is the sign doubled; a lone `$` or `%`
  // stays. The explicit length 9 keeps the embedded NUL, at which the literal would otherwise end.
  for (const auto& c : std::vector<Case>{
           {"plain", R"("plain")"},
           {R"(say "hi")", R"("say \"hi\"")"},
           {R"(a\b)", R"("a\\b")"},
           {"${var.x} and %{ if }", R"("$${var.x} and %%{ if }")"},
           {"$ alone and 100%", R"("$ alone and 100%")"},
           {"line\nbreak\ttab\r", R"("line\nbreak\ttab\r")"},
           {std::string("nul\0bell\a", 9), R"("nul\u0000bell\u0007")"},
           {"ünïcode", R"("ünïcode")"},
       }) {
    EXPECT_EQ(Quoted(c.text), c.quoted) << c.text;
  }
}

TEST(HclTest, BodyAlignsAdjacentAttributesAndIndentsBlocks) {
  // Alignment is worked out within each body: `zone` is padded to the five letters of `rdata`,
  // `host` to the eight of `priority`. A block with no content closes on its own line as `{}`.
  Body file;
  Body& resource = file.Block(R"(resource "kestovar_record" "www_a")");
  resource.Attribute("zone", "local.zone");
  resource.Attribute("rdata", QuotedList({"192.0.2.1", "192.0.2.2"}));
  resource.BlankLine();
  Body& nested = resource.Block("rdata");
  nested.Attribute("host", Quoted("192.0.2.1"));
  nested.Attribute("priority", "2");
  file.BlankLine();
  file.Block(R"(provider "kestovar")");
  EXPECT_EQ(file.Render(), R"(resource "kestovar_record" "www_a" {
  zone  = local.zone
  rdata = ["192.0.2.1", "192.0.2.2"]

  rdata {
    host     = "192.0.2.1"
    priority = 2
  }
}

provider "kestovar" {}
)");
}

}  // namespace
}  // namespace kestovar::exporter
