/*
 * Pins the JSON text the client sends and the way it reads answers. The encoding tests compare
 * exact bytes, so a change of member order, escaping or final newline fails them. The decoding
 * tests go from a body to a parsed value with DecodeOneJSONValue and from there to records with
 * FromJSON, and compare error messages word for word. Two equivalences are checked over lists of
 * bodies: checking a body against decoding it, and decoding a listing while it is parsed against
 * decoding the finished tree.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "ksvrsdk/json_codec.h"
#include "ksvrsdk/ksvrsdk.h"
#include "ksvrsdk/rrset.h"
#include "ksvrsdk/task.h"

namespace ksvrsdk {
namespace {

TEST(EncodeJSONTest, GoEscapes) {
  // The member "z" comes before "a" and has to stay there, as an ordered_json keeps insertion
  // order. The output ends with a newline.
  const nlohmann::ordered_json doc = {{"z", "a<b>&c\u2028\u2029\n\"\x01"}, {"a", {1, true}}};
  EXPECT_EQ(EncodeJSON(doc),
            "{\"z\":\"a\\u003cb\\u003e\\u0026c\\u2028\\u2029\\n\\\"\\u0001\",\"a\":[1,true]}\n");
  // A byte that is not valid UTF-8 becomes U+FFFD, the bytes EF BF BD, and does not make the
  // encoding fail.
  EXPECT_EQ(EncodeJSON(nlohmann::ordered_json("bad \xff byte")), "\"bad \xEF\xBF\xBD byte\"\n");
  // Other characters that start with the separators' first byte pass unchanged.
  EXPECT_EQ(EncodeJSON(nlohmann::ordered_json("\u20ac\u2027\u202a<")),
            "\"\u20ac\u2027\u202a\\u003c\"\n");
}

TEST(EncodeJSONTest, RRSetRules) {
  struct Case {
    const char* name;
    RRSet rrset;
    std::string json;
  };
  // "z" is given before "@context" so that the expected text shows the profile's members being
  // sorted, while the record's own members keep their fixed order.
  RRSet with_profile{"app", "A", 300, std::vector<std::string>{"1.2.3.4", "5.6.7.8"},
                     RawProfile{{"z", 1}, {"@context", "x&y"}}};
  // Absent rdata is written as null and empty rdata as [], so the two stay distinct. A null
  // profile and an empty one are both left out.
  const Case cases[] = {
      {"absent rdata, no profile, ttl 0", RRSet{"app", "A", 0, std::nullopt, nullptr},
       R"({"ownerName":"app","rrtype":"A","ttl":0,"rdata":null})"},
      {"empty rdata, empty profile",
       RRSet{"a", "TXT", 5, std::vector<std::string>{}, RawProfile::object()},
       R"({"ownerName":"a","rrtype":"TXT","ttl":5,"rdata":[]})"},
      {"profile members sorted, & escaped", with_profile,
       R"({"ownerName":"app","rrtype":"A","ttl":300,"rdata":["1.2.3.4","5.6.7.8"],)"
       R"("profile":{"@context":"x\u0026y","z":1}})"},
  };
  for (const auto& c : cases) EXPECT_EQ(EncodeJSON(c.rrset.ToJSON()), c.json + "\n") << c.name;
}

// An empty or blank body reports "EOF" and one cut off inside a value "unexpected EOF". Text after
// the first complete value is ignored.
TEST(DecodeJSONTest, OneValue) {
  EXPECT_EQ(DecodeOneJSONValue("").error().message(), "EOF");
  EXPECT_EQ(DecodeOneJSONValue(" \n").error().message(), "EOF");
  EXPECT_EQ(DecodeOneJSONValue("{\"a\":").error().message(), "unexpected EOF");
  EXPECT_FALSE(DecodeOneJSONValue("<html>").ok());
  auto first = DecodeOneJSONValue(R"({"a":1} trailing)");
  ASSERT_TRUE(first.ok());
  EXPECT_EQ((*first)["a"], 1);
}

TEST(DecodeJSONTest, CheckingGivesTheErrorsOfDecoding) {
  // These are raw strings, so \x01 reaches the parser as a backslash and three characters, an
  // escape that JSON does not have. 1e99999 is well formed but too large for a double.
  const std::string bodies[] = {
      R"({"message":"Successful"})",
      R"({"a":1} trailing)",
      "",
      " \n",
      "{\"a\":",
      "<html>",
      "[1,]",
      R"({"a":"\x01"})",
      "1e99999",
      std::string(999, '[') + std::string(999, ']'),
      std::string(1001, '[') + std::string(1001, ']'),
  };
  // The loop asserts agreement and not which bodies are valid, so a new body can be added without
  // stating its outcome.
  for (const std::string& body : bodies) {
    const auto decoded = DecodeOneJSONValue(body);
    const base::Status checked = CheckOneJSONValue(body);
    ASSERT_EQ(checked.ok(), decoded.ok()) << body;
    if (!decoded.ok()) {
      EXPECT_EQ(checked.error().message(), decoded.error().message()) << body;
    }
  }
}

TEST(DecodeJSONTest, DeepNestingIsRefused) {
  // The wrapper adds four levels of its own: the page, the rrsets array, the record and the
  // profile. nested(990) is thus 994 deep and accepted, nested(997) is 1001 deep and refused.
  const auto nested = [](size_t depth) {
    return R"({"rrsets":[{"profile":{"a":)" + std::string(depth, '[') + std::string(depth, ']') +
           "}}]}";
  };
  EXPECT_TRUE(DecodeOneJSONValue(nested(990)).ok());
  // Two million levels would exhaust the stack of a parser that recursed without a bound, so the
  // refusal has to come during the parse and not after it.
  for (size_t depth : {997, 2000000}) {
    auto doc = DecodeOneJSONValue(nested(depth));
    ASSERT_FALSE(doc.ok()) << depth;
    EXPECT_EQ(doc.error().message(), "exceeded max depth");
  }
}

TEST(DecodeJSONTest, RRSetLenient) {
  // The delimiter j is needed because the text "A (1)" contains a parenthesis followed by a quote,
  // which would end a plain raw string. The unknown member "extra" must be ignored.
  auto r = RRSet::FromJSON(nlohmann::json::parse(
      R"j({"ownerName":"app.zone1.","rrtype":"A (1)","ttl":86400,"rdata":["1.1.1.1"],"extra":{"x":1},)j"
      R"("profile":{"@context":"http://schemas/tc","order":"FIXED"}})"));
  ASSERT_TRUE(r.ok()) << r.error().message();
  EXPECT_EQ(r->OwnerName, "app.zone1.");
  EXPECT_EQ(r->RRType, "A (1)");
  EXPECT_EQ(r->TTL, 86400);
  EXPECT_EQ(r->RData, (std::vector<std::string>{"1.1.1.1"}));
  EXPECT_EQ(r->Profile["order"], "FIXED");

  // Missing members take defaults: ttl is 0 and the profile is null. A null rdata gives no value,
  // while [] below gives an empty list.
  auto bare = RRSet::FromJSON(nlohmann::json::parse(R"({"rdata":null})"));
  ASSERT_TRUE(bare.ok());
  EXPECT_EQ(bare->TTL, 0);
  EXPECT_FALSE(bare->RData.has_value());
  EXPECT_TRUE(bare->Profile.is_null());
  auto empty = RRSet::FromJSON(nlohmann::json::parse(R"({"rdata":[]})"));
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(empty->RData, std::vector<std::string>{});
}

TEST(DecodeJSONTest, WrongTypesNameTheField) {
  struct Case {
    std::string json;
    std::string error;
  };
  // 18446744073709551615 is the largest unsigned 64-bit number and does not fit an int64, so it
  // has to be refused and not wrapped to -1. For rdata the message names []string when the whole
  // value is wrong and string when one element is.
  const Case cases[] = {
      {R"({"ttl":"300"})", "json: cannot unmarshal string into field RRSet.ttl of type int64"},
      {R"({"ttl":1.5})", "json: cannot unmarshal number into field RRSet.ttl of type int64"},
      {R"({"ttl":18446744073709551615})",
       "json: cannot unmarshal number into field RRSet.ttl of type int64"},
      {R"({"rdata":"1.1.1.1"})",
       "json: cannot unmarshal string into field RRSet.rdata of type []string"},
      {R"({"rdata":[1]})", "json: cannot unmarshal number into field RRSet.rdata of type string"},
      {R"({"profile":[]})",
       "json: cannot unmarshal array into field RRSet.profile of type RawProfile"},
      {R"([])", "json: cannot unmarshal array into value of type RRSet"},
  };
  for (const auto& c : cases) {
    auto r = RRSet::FromJSON(nlohmann::json::parse(c.json));
    ASSERT_FALSE(r.ok()) << c.json;
    EXPECT_EQ(r.error().message(), c.error);
  }
}

TEST(DecodeJSONTest, Pages) {
  auto list = RRSetListDTO::FromJSON(nlohmann::json::parse(
      R"({"zoneName":"zone1.","rrsets":[{"ownerName":"a"},{"ownerName":"b"}],)"
      R"("queryInfo":{"sort":"NAME","limit":100},"resultInfo":{"totalCount":3,"offset":0,"returnedCount":2}})"));
  ASSERT_TRUE(list.ok()) << list.error().message();
  ASSERT_EQ(list->Rrsets.size(), 2u);
  EXPECT_EQ(list->Rrsets[1].OwnerName, "b");
  EXPECT_EQ(list->Queryinfo.Limit, 100);
  EXPECT_EQ(list->Resultinfo.String(), "{TotalCount:3 Offset:0 ReturnedCount:2}");

  auto tasks = TaskListDTO::FromJSON(nlohmann::json::parse(
      R"({"tasks":[{"taskId":"t1","taskStatusCode":"COMPLETE","message":"m","resultUri":"r"}]})"));
  ASSERT_TRUE(tasks.ok());
  ASSERT_EQ(tasks->Tasks.size(), 1u);
  EXPECT_EQ(tasks->Tasks[0].ResultURI, "r");
  // The page has no "resultInfo", which is not an error and leaves the counts at zero.
  EXPECT_EQ(tasks->Resultinfo.TotalCount, 0);
  EXPECT_FALSE(TaskListDTO::FromJSON(nlohmann::json::parse(R"({"tasks":{}})")).ok());
  EXPECT_FALSE(
      RRSetListDTO::FromJSON(nlohmann::json::parse(R"({"resultInfo":{"offset":"0"}})")).ok());
}

// A listing page decoded item by item while it is parsed gives what decoding the whole tree
// gives: the same records, or the same first error.
TEST(DecodeJSONTest, StreamedPagesDecodeAsWholeOnes) {
  const auto whole = [](const std::string& body) -> base::Result<RRSetListDTO> {
    auto doc = DecodeOneJSONValue(body);
    if (!doc.ok()) return doc.error();
    return RRSetListDTO::FromJSON(*doc);
  };
  // The target is given the address of list, so list must outlive it. The parse comes first with
  // the target's streamed array; the decoder then runs on the document that the parse returned,
  // and list is complete only after both.
  const auto streamed = [](const std::string& body) -> base::Result<RRSetListDTO> {
    RRSetListDTO list;
    const ResultTarget target = ResultTarget::IntoListing(&list, "rrsets", &RRSetListDTO::Rrsets);
    auto doc = DecodeOneJSONValue(body, *target.streamed());
    if (!doc.ok()) return doc.error();
    if (auto decoded = target.decoder()(*doc); !decoded.ok()) return decoded.error();
    return list;
  };
  // A JSON object holds one value for each name, so with "rrsets" given twice the streamed side
  // must end with the records or the error of the occurrence that the tree keeps. An "rrsets"
  // inside a profile, inside "extra" or in an object within an array is not the listing and must
  // not be collected.
  const std::string bodies[] = {
      R"({"zoneName":"z.","rrsets":[{"ownerName":"a","rdata":["1"]},{"ownerName":"b"}],)"
      R"("resultInfo":{"totalCount":2,"offset":0,"returnedCount":2}})",
      R"({"rrsets":[]})",
      R"({"rrsets":null})",
      R"({})",
      R"(null)",
      R"([{"rrsets":[{"ownerName":"a"}]}])",
      R"({"rrsets":{"ownerName":"a"}})",
      R"({"rrsets":[{"ownerName":"a"}],"rrsets":[{"ownerName":"b"}]})",
      R"({"rrsets":[{"ownerName":"a"}],"rrsets":null})",
      R"({"rrsets":[{"ttl":"x"}],"rrsets":[{"ownerName":"b"}]})",
      R"({"rrsets":[{"ownerName":"b"}],"rrsets":[{"ttl":"x"}]})",
      R"({"rrsets":[{"ownerName":"a"},{"ttl":"x"},{"rdata":[1]}]})",
      R"({"rrsets":[7,{"ownerName":"a"}]})",
      R"({"rrsets":[null,[],{"ownerName":"a"}]})",
      R"({"zoneName":5,"rrsets":[{"ttl":"x"}]})",
      R"({"rrsets":[{"ttl":"x"}],"resultInfo":{"offset":"0"}})",
      R"({"rrsets":[{"ownerName":"a","profile":{"rrsets":[1,{"x":[2]}]}}],"queryInfo":{"q":"r"}})",
      R"({"extra":{"rrsets":[1]},"rrsets":[{"ownerName":"a"}]})",
      R"({"rrsets":[{"ownerName":"a"},)",
      R"({"rrsets":[{"ownerName":"a"}]} trailing)",
      R"({"rrsets":[{"ownerName":"a"}]}})",
      "",
      R"({"rrsets":[{"profile":)" + std::string(997, '[') + std::string(997, ']') + "}]}",
  };
  for (const std::string& body : bodies) {
    const auto a = whole(body);
    const auto b = streamed(body);
    ASSERT_EQ(a.ok(), b.ok()) << body;
    if (!a.ok()) {
      EXPECT_EQ(b.error().message(), a.error().message()) << body;
      continue;
    }
    EXPECT_EQ(b->ToJSON().dump(), a->ToJSON().dump()) << body;
  }
}

TEST(DecodeJSONTest, OnlyLargeStreamedPagesAreCountedFirst) {
  // Four of these items pass the size from which a page's items are counted before they come.
  const std::string item = R"({"ownerName":")" + std::string(20000, 'x') + R"("})";
  const auto items = [&](int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += (i > 0 ? "," : "") + item;
    return "[" + out + "]";
  };
  struct Case {
    const char* name;
    std::string body;
    std::optional<size_t> told;
  };
  // An item is 20016 bytes long. The last page holds four items in two arrays, 3 and 1, and the
  // expected 3 shows that the count is neither their sum nor that of the last array.
  const Case cases[] = {
      {"small page", R"({"rrsets":[{"ownerName":"a"},{"ownerName":"b"}]})", std::nullopt},
      {"large page", R"({"rrsets":)" + items(4) + "}", 4},
      {"the larger of two occurrences",
       R"({"rrsets":)" + items(3) + R"(,"rrsets":)" + items(1) + "}", 3},
  };
  for (const Case& c : cases) {
    std::optional<size_t> told;
    // told keeps no value unless the last callback runs, which is how the small page shows that
    // nothing was counted.
    const StreamedArray streamed{"rrsets", [](const nlohmann::json&) { return true; }, [] {},
                                 [&](size_t n) { told = n; }};
    ASSERT_TRUE(DecodeOneJSONValue(c.body, streamed).ok()) << c.name;
    EXPECT_EQ(told, c.told) << c.name;
  }
}

}  // namespace
}  // namespace ksvrsdk
