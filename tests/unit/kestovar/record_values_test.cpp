/*
 * Runs tables of record sets through the value-level helpers and compares whole result lists, so
 * order and spelling are checked along with membership. The first test takes one starting set and
 * checks adding, removing and lookup against it. The second gives CompareReadBack a set read
 * before an edit and one read after it. In both, values match by DNS meaning rather than byte by
 * byte.
 */
#include "kestovar/records/record_values.h"

#include <gtest/gtest.h>

namespace kestovar {
namespace {

using Records = std::vector<std::string>;

TEST(RecordValues, AddAndRemoveCompareAsDns) {
  struct Case {
    std::string name;
    std::string type;
    Records rdata;
    std::string value;
    Records added;
    Records removed;
  };
  const std::vector<Case> cases = {
      {"new TXT value goes last",
       "TXT",
       {"v=spf1 -all"},
       "verify=1",
       {"v=spf1 -all", "verify=1"},
       {"v=spf1 -all"}},
      {"TXT quoted by the service is the same text",
       "TXT",
       {"\"verify=1\"", "other"},
       "verify=1",
       {"\"verify=1\"", "other"},
       {"other"}},
      {"TXT in zone-file form is the same text", "TXT", {"abc"}, "\"a\" \"bc\"", {"abc"}, {}},
      {"NS names compare folded",
       "NS",
       {"NS1.Example.NET."},
       "ns1.example.net",
       {"NS1.Example.NET."},
       {}},
      {"MX by preference and target",
       "MX",
       {"10 mx.example.com."},
       "20 mx.example.com.",
       {"10 mx.example.com.", "20 mx.example.com."},
       {"10 mx.example.com."}},
      {"CAA by flags, tag and value",
       "CAA",
       {"0 issue \"ca.example\""},
       "0 ISSUE \"ca.example\"",
       {"0 issue \"ca.example\""},
       {}},
      {"an empty record set", "TXT", {}, "x", {"x"}, {}},
      {"the last value leaves nothing", "TXT", {"x"}, "x", {"x"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(HoldsValue(c.type, c.added, c.value), true);
    // A value already held under another spelling adds nothing: for TXT {"abc"} and the value "a"
    // "bc" the quoted strings join to abc, so the set comes back unchanged, in its stored
    // spelling.
    EXPECT_EQ(WithValue(c.type, c.rdata, c.value), c.added);
    // Removal starts again from rdata, not from the added set, so a value that was never there
    // must leave the set as it was.
    EXPECT_EQ(WithoutValue(c.type, c.rdata, c.value), c.removed);
    EXPECT_FALSE(HoldsValue(c.type, c.removed, c.value));
  }
}

TEST(RecordValues, TheReadBackShowsOtherWritersChanges) {
  struct Case {
    std::string name;
    bool adding;
    Records before;
    Records after;
    // True when the edit shows in `after`: our value present after adding, absent after removing.
    // Adding and then reading {"a", "b"} gives false.
    bool ours_in_place;
    Records appeared;
    Records vanished;
  };
  const std::vector<Case> cases = {
      {"added as read", true, {"a"}, {"a", "ours"}, true, {}, {}},
      {"added, the service quoting it", true, {"a"}, {"\"a\"", "\"ours\""}, true, {}, {}},
      {"added, another value came too", true, {"a"}, {"a", "ours", "b"}, true, {"b"}, {}},
      {"replaced by a writer that read before us", true, {"a"}, {"a", "b"}, false, {"b"}, {}},
      {"replaced by a writer that removed its own", true, {"a", "b"}, {"a"}, false, {}, {"b"}},
      {"the record set deleted after us", true, {"a"}, {}, false, {}, {"a"}},
      {"removed as read", false, {"a", "ours"}, {"a"}, true, {}, {}},
      {"removed, the last one", false, {"ours"}, {}, true, {}, {}},
      {"removed, then written back by a writer that read before us",
       false,
       {"a", "ours"},
       {"a", "ours", "b"},
       false,
       {"b"},
       {}},
      {"removed, another value went too", false, {"a", "b", "ours"}, {"b"}, true, {}, {"a"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The edited value is reported through ours_in_place alone and the two lists name other
    // values: removing "ours" and reading back {"a", "ours", "b"} gives appeared {"b"}, without
    // "ours".
    const auto compare = CompareReadBack("TXT", c.before, c.after, "ours", c.adding);
    EXPECT_EQ(compare.ours_in_place, c.ours_in_place);
    EXPECT_EQ(compare.appeared, c.appeared);
    EXPECT_EQ(compare.vanished, c.vanished);
  }
}

}  // namespace
}  // namespace kestovar
