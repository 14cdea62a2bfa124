/*
 * Checks how probes are addressed, encoded, decoded and sent. The details of a probe come in a
 * shape that depends on the probe type, so their holder keeps the JSON text as received and
 * decodes it into a typed record when asked. Tests of the holder come first, then of the probe and
 * the probe listing, which both cut the details text out of a larger body. RawMember and
 * RawElements, which find such spans of text, are tested directly. The fixture tests at the end
 * run the probe calls of the client against a service with one fixed answer.
 */
#include "ksvrsdk/probe/probe.h"

#include <gtest/gtest.h>

#include "fake_service.h"
#include "ksvrsdk/json_codec.h"
#include "ksvrsdk/probe/raw_json.h"

namespace ksvrsdk {
namespace {

using nlohmann::json;

// Returns an empty string when encoding fails, so that the result is not dereferenced and the
// caller's comparison fails as well. The encoder ends its text with a newline, which the expected
// strings include.
std::string encoded(const ProbeInfoDTO& p) {
  auto j = p.ToJSON();
  EXPECT_TRUE(j.ok());
  return j.ok() ? EncodeJSON(*j) : std::string();
}

TEST(ProbeKeyTest, PathsHangBelowTheARecordSet) {
  struct Case {
    ProbeKey key;
    std::string uri;
  };
  // The key holds zone, name and id but no type: its record set is of type A in each case. An
  // empty name drops out of the path, while an empty id leaves the trailing slash.
  const Case cases[] = {
      {{"zone1.", "app", "abc"}, "zones/zone1./rrsets/A/app/probes/abc"},
      {{"zone1.", "app", ""}, "zones/zone1./rrsets/A/app/probes/"},
      {{"zone1.", "", "abc"}, "zones/zone1./rrsets/A/probes/abc"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.key.URI(), c.uri);
    EXPECT_EQ(c.key.RRSetKey().Type, "A");
    EXPECT_EQ(c.key.RRSetKey().Zone, c.key.Zone);
    EXPECT_EQ(c.key.RRSetKey().Name, c.key.Name);
  }
}

// The holder can have text, a record or both. Before Populate, encoding gives back the text;
// afterwards it gives the record.
TEST(ProbeDetailsTest, RawTextIsKeptUntilPopulate) {
  ProbeDetailsDTO d;
  ASSERT_TRUE(d.UnmarshalJSON(R"({"packets":3,"limits":{}})").ok());
  EXPECT_EQ(d.MarshalJSON(), R"({"packets":3,"limits":{}})");
  EXPECT_EQ(d.String(), R"({"packets":3,"limits":{}})");
  EXPECT_EQ(d.GoString(), d.GetData());
  EXPECT_TRUE(std::holds_alternative<std::monostate>(d.Detail));

  ASSERT_TRUE(d.Populate("PING").ok());
  EXPECT_EQ(d.Type(), "PING");
  EXPECT_EQ(d.MarshalJSON(), R"({"packets":3,"limits":{}})");
  // New text replaces the stored text but not the record, so MarshalJSON() still shows 3 packets
  // without a packetSize, and GetData() shows the new text with its spaces. Another Populate would
  // be needed to bring the two together.
  ASSERT_TRUE(d.UnmarshalJSON(R"({ "packets" : 3 , "packetSize": 0 })").ok());
  EXPECT_EQ(d.MarshalJSON(), R"({"packets":3,"limits":{}})") << "the record wins over new text";
  EXPECT_EQ(d.GetData(), R"({ "packets" : 3 , "packetSize": 0 })");
}

TEST(ProbeDetailsTest, Encodings) {
  struct Case {
    std::string name;
    ProbeDetailsDTO holder;
    std::string want;
  };
  // Holds a record with 5 packets and a text with 9, so the encoding shows which of them is used.
  ProbeDetailsDTO raw_and_record(PingProbeDetailsDTO{5, 0, std::nullopt});
  (void)raw_and_record.UnmarshalJSON(R"({"packets":9})");
  // Absent and empty are kept apart: a missing limits map or transaction list is written as null,
  // an empty one as {} or []. Zero counts and ports, false flags and empty transmitted data are
  // left out, as are missing total limits, but path, from and to are written even when empty.
  // Zeros inside a limit are written too. Limits come in the order of their names, so "loss"
  // precedes "total" although it was added second.
  const std::vector<Case> cases = {
      {"neither record nor text", ProbeDetailsDTO(), "null"},
      {"record wins over text", raw_and_record, R"({"packets":5,"limits":null})"},
      {"ping zeroes left out",
       ProbeDetailsDTO(PingProbeDetailsDTO{0, 0, std::map<std::string, ProbeDetailsLimitDTO>{}}),
       R"({"limits":{}})"},
      {"ping limits in name order",
       ProbeDetailsDTO(PingProbeDetailsDTO{
           3, 56,
           std::map<std::string, ProbeDetailsLimitDTO>{{"total", {1, 2, 3}}, {"loss", {0, 0, 0}}}}),
       R"({"packets":3,"packetSize":56,"limits":{"loss":{"warning":0,"critical":0,"fail":0},"total":{"warning":1,"critical":2,"fail":3}}})"},
      {"http empty transactions",
       ProbeDetailsDTO(HTTPProbeDetailsDTO{std::vector<Transaction>{}, std::nullopt}),
       R"({"transactions":[]})"},
      {"http absent transactions", ProbeDetailsDTO(HTTPProbeDetailsDTO{}),
       R"({"transactions":null})"},
      {"http transaction omissions and total limits",
       ProbeDetailsDTO(HTTPProbeDetailsDTO{
           std::vector<Transaction>{
               {"GET", "https://x/", "", false, std::map<std::string, ProbeDetailsLimitDTO>{}},
               {"POST", "https://x/l", "a=1", true, std::nullopt}},
           ProbeDetailsLimitDTO{4, 5, 6}}),
       R"({"transactions":[{"method":"GET","url":"https://x/","limits":{}},{"method":"POST","url":"https://x/l","transmittedData":"a=1","followRedirects":true,"limits":null}],"totalLimits":{"warning":4,"critical":5,"fail":6}})"},
      {"ftp path always written", ProbeDetailsDTO(FTPProbeDetailsDTO{}),
       R"({"path":"","limits":null})"},
      {"smtp send from and to always written",
       ProbeDetailsDTO(SMTPSENDProbeDetailsDTO{25, "", "", "", std::nullopt}),
       R"({"port":25,"from":"","to":"","limits":null})"},
      {"dns", ProbeDetailsDTO(DNSProbeDetailsDTO{53, true, "A", "www", std::nullopt}),
       R"({"port":53,"tcpOnly":true,"type":"A","ownerName":"www","limits":null})"},
      {"tcp", ProbeDetailsDTO(TCPProbeDetailsDTO{0, "10.0.0.1", std::nullopt}),
       R"({"controlIP":"10.0.0.1","limits":null})"},
      {"smtp", ProbeDetailsDTO(SMTPProbeDetailsDTO{}), R"({"limits":null})"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.holder.MarshalJSON(), c.want) << c.name;
}

TEST(ProbeDetailsTest, PopulateDispatchesOnTheExactType) {
  struct Case {
    std::string type;
    std::string text;
    std::string error;  // empty: Detail filled
    // Position in the variant, with 0 for no record; changing the order of its alternatives
    // changes these numbers.
    size_t index;       // the record kind Detail holds afterwards
  };
  // Type names must match exactly, so "ping" is refused like the empty type. When the type is
  // known but the text does not fit it, the error names the record and field, and Detail stays
  // empty.
  const Case cases[] = {
      {"PING", R"({"packets":2})", "", 4},
      {"HTTP", R"({"transactions":[]})", "", 3},
      {"DNS", R"({"port":53})", "", 1},
      {"FTP", R"({"path":"/"})", "", 2},
      {"SMTP", "{}", "", 5},
      {"SMTP_SEND", R"({"to":"a@b"})", "", 6},
      {"TCP", "{}", "", 7},
      {"ping", "{}", "Invalid ProbeType: \"ping\"", 0},
      {"", "{}", "Invalid ProbeType: \"\"", 0},
      {"PING", R"({"packets":"x"})",
       "json: cannot unmarshal string into field PingProbeDetailsDTO.packets of type int64", 0},
      {"HTTP", "[1]", "json: cannot unmarshal array into value of type HTTPProbeDetailsDTO", 0},
  };
  for (const auto& c : cases) {
    ProbeDetailsDTO d;
    (void)d.UnmarshalJSON(c.text);
    auto st = d.Populate(c.type);
    EXPECT_EQ(st.ok() ? "" : st.error().message(), c.error) << c.type << " " << c.text;
    EXPECT_EQ(d.Detail.index(), c.index) << c.type;
    // The type is remembered even when Populate fails.
    EXPECT_EQ(d.Type(), c.type);
  }
}

// The typed accessors decode the stored text on each call and hand back status and record
// together. They neither use nor fill the record inside the holder.
TEST(ProbeDetailsTest, AccessorsDecodeTheTextOnly) {
  ProbeDetailsDTO partly;
  (void)partly.UnmarshalJSON(R"({"packets":"x","packetSize":64,"limits":{"a":{"warning":1}}})");
  auto ping = partly.PingProbeDetails();
  // A member of the wrong type makes the status an error but does not stop the decoding:
  // packetSize 64 and the limit still arrive. Members missing from the limit are 0, so
  // {"warning":1} becomes {1, 0, 0}.
  EXPECT_FALSE(ping.status.ok());
  EXPECT_EQ(ping.record.PacketSize, 64) << "the other members are still read";
  ASSERT_TRUE(ping.record.Limits.has_value());
  EXPECT_EQ(ping.record.Limits->at("a"), (ProbeDetailsLimitDTO{1, 0, 0}));

  // This holder was built from a record and has no text, so the accessor reports the end of empty
  // input although a record is there.
  ProbeDetailsDTO local(PingProbeDetailsDTO{3, 56, std::nullopt});
  auto none = local.PingProbeDetails();
  ASSERT_FALSE(none.status.ok());
  EXPECT_EQ(none.status.error().message(), "unexpected end of JSON input");

  ProbeDetailsDTO http;
  (void)http.UnmarshalJSON(R"({"transactions":[{"method":"GET","url":"u","followRedirects":true,
      "limits":{"run":{"warning":1,"critical":2,"fail":3}}}],"totalLimits":{"fail":9},"x":1})");
  auto h = http.HTTPProbeDetails();
  ASSERT_TRUE(h.status.ok()) << h.status.error().message();
  ASSERT_EQ(h.record.Transactions->size(), 1u);
  EXPECT_TRUE((*h.record.Transactions)[0].FollowRedirects);
  EXPECT_EQ((*h.record.Transactions)[0].Limits->at("run"), (ProbeDetailsLimitDTO{1, 2, 3}));
  EXPECT_EQ(h.record.TotalLimits, (ProbeDetailsLimitDTO{0, 0, 9}));
  // A second call yields the transactions again, as each call builds its own record.
  EXPECT_FALSE(http.HTTPProbeDetails().record.Transactions->empty()) << "decoded afresh";

  // An unknown type name gives an empty record rather than one of the known kinds.
  auto wrong = http.GetDetailsObject("NOPE");
  EXPECT_TRUE(std::holds_alternative<std::monostate>(wrong.record));
}

TEST(ProbeInfoTest, Encoding) {
  // An empty id and pool record are left out, while type, interval and threshold are written in
  // any case. Missing agents and details become null.
  ProbeInfoDTO bare;
  bare.ProbeType = "PING";
  EXPECT_EQ(encoded(bare),
            R"({"type":"PING","interval":"","agents":null,"threshold":0,"details":null})"
            "\n");

  ProbeInfoDTO full;
  full.ID = "abc";
  full.PoolRecord = "192.0.2.1";
  full.ProbeType = "HTTP";
  full.Interval = "ONE_MINUTE";
  full.Agents = std::vector<std::string>{"DALLAS"};
  full.Threshold = 2;
  full.Details = std::make_shared<ProbeDetailsDTO>(
      HTTPProbeDetailsDTO{std::vector<Transaction>{}, std::nullopt});
  EXPECT_EQ(encoded(full),
            R"({"id":"abc","poolRecord":"192.0.2.1","type":"HTTP","interval":"ONE_MINUTE",)"
            R"("agents":["DALLAS"],"threshold":2,"details":{"transactions":[]}})"
            "\n");

  // The text is taken over unchecked when it is set, so broken JSON is noticed when the probe is
  // encoded, and ToJSON() fails.
  full.Details = std::make_shared<ProbeDetailsDTO>();
  (void)full.Details->UnmarshalJSON("{not json");
  EXPECT_FALSE(full.ToJSON().ok());
}

TEST(ProbeInfoTest, DecodingKeepsTheDetailsTextAsSent) {
  // The details carry uneven spacing, and the body has an unknown member "extra". Decoding ignores
  // the latter and keeps the details byte for byte, without the spaces around them, so key order
  // and inner spacing survive. GoString() prints the same text.
  const std::string body =
      R"({"id":"p1","type":"PING","interval":"HALF_MINUTE","agents":["b","a"],"threshold":1,)"
      R"("details": { "packets" : 3, "limits":{"z":{"warning":1}, "a":{}} } , "extra":[1]})";
  auto p = ProbeInfoDTO::Decode(body);
  ASSERT_TRUE(p.ok()) << p.error().message();
  EXPECT_EQ(p->ID, "p1");
  EXPECT_EQ(p->Agents, (std::vector<std::string>{"b", "a"}));
  ASSERT_NE(p->Details, nullptr);
  EXPECT_EQ(p->Details->GetData(), R"({ "packets" : 3, "limits":{"z":{"warning":1}, "a":{}} })");
  EXPECT_EQ(
      p->GoString(),
      R"(ksvrsdk.ProbeInfoDTO{ID:"p1", PoolRecord:"", ProbeType:"PING", Interval:"HALF_MINUTE", )"
      R"(Agents:[]string{"b", "a"}, Threshold:1, Details:{ "packets" : 3, "limits":{"z":{"warning":1}, "a":{}} }})");

  // A missing "details" member and an explicit null both lead to a null pointer, so callers must
  // test Details before using it.
  for (const std::string& none :
       {std::string(R"({"id":"p"})"), std::string(R"({"id":"p","details":null})")}) {
    auto q = ProbeInfoDTO::Decode(none);
    ASSERT_TRUE(q.ok());
    EXPECT_EQ(q->Details, nullptr) << none;
    EXPECT_TRUE(q->GoString().ends_with(", Details:<nil>}")) << q->GoString();
  }

  auto bad = ProbeInfoDTO::Decode(R"({"threshold":"2"})");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().message(),
            "json: cannot unmarshal string into field ProbeInfoDTO.threshold of type int64");
  EXPECT_FALSE(ProbeInfoDTO::Decode("").ok());
}

TEST(ProbeInfoTest, ListingKeepsEachProbesDetailsText) {
  const std::string body = R"({"probes":[
    {"id":"a","details":{"packets":1}},
    {"id":"b","details":null},
    {"id":"c","d\u0065tails":{"s":"}],\"{"}}],
    "queryInfo":{"q":"x"},"resultInfo":{"totalCount":3,"offset":0,"returnedCount":3}})";
  auto list = ProbeListDTO::Decode(body);
  ASSERT_TRUE(list.ok()) << list.error().message();
  ASSERT_EQ(list->Probes.size(), 3u);
  EXPECT_EQ(list->Probes[0].Details->GetData(), R"({"packets":1})");
  EXPECT_EQ(list->Probes[1].Details, nullptr);
  EXPECT_EQ(list->Probes[2].Details->GetData(), R"({"s":"}],\"{"})");
  EXPECT_EQ(list->Resultinfo.TotalCount, 3);
  EXPECT_EQ(list->Queryinfo.Q, "x");
  EXPECT_FALSE(ProbeListDTO::Decode(R"({"probes":{}})").ok());
}

TEST(RawJSONTest, SpansOfMembersAndElements) {
  struct Case {
    std::string text;
    std::string key;
    std::optional<std::string> want;
  };
  // With a repeated key the last value wins. Brackets and quotes inside strings do not end a
  // value, so "]" within the nested object is passed over. Text that is no object, is cut off or
  // is empty yields nothing instead of an error.
  const Case cases[] = {
      {R"({"a":1,"b":[1,{"c":"]"}],"d":"x"})", "b", R"([1,{"c":"]"}])"},
      {R"(  { "a" : true } )", "a", "true"},
      {R"({"a":1,"a":2})", "a", "2"},
      {R"({"a":"\"}"})", "a", R"("\"}")"},
      {R"({})", "a", std::nullopt},
      {R"([1])", "a", std::nullopt},
      {R"({"a":)", "a", std::nullopt},
      {"", "a", std::nullopt},
  };
  for (const auto& c : cases) {
    auto got = RawMember(c.text, c.key);
    EXPECT_EQ(got ? std::optional<std::string>(std::string(*got)) : std::nullopt, c.want) << c.text;
  }
  // Elements come back as views without the spaces around them; they point into the text, which
  // must outlive them. A null element is returned as "null", and the comma in "x,y" does not split
  // it.
  EXPECT_EQ(RawElements(R"([ {"a":[1]} , "x,y", null ])"),
            (std::vector<std::string_view>{R"({"a":[1]})", R"("x,y")", "null"}));
  EXPECT_TRUE(RawElements("[]").empty());
  EXPECT_TRUE(RawElements(R"({"a":1})").empty());
  // A cut-off array gives no elements at all, not even the complete 1 before the comma.
  EXPECT_TRUE(RawElements("[1,").empty());
}

class ProbesServiceTest : public testing::FakeServiceTest {
 protected:
  // Gives the same answer to each request. Status, body and headers are captured by value because
  // the handler outlives this call.
  void Serve(int status, std::string body, Headers headers = {}) {
    Start([=](const HTTPRequest&) { return testing::Answer(status, body, headers); });
  }
  // Needs at least one request to have been sent, as back() on an empty list is undefined.
  HTTPRequest last() { return transport_->ServiceRequests().back(); }
};

TEST_F(ProbesServiceTest, RequestsAndAnswers) {
  // The listing body also answers the create, update and delete calls below, which succeed all the
  // same.
  Serve(200, R"({"probes":[{"id":"a","type":"PING","details":{"packets":1}}]})");
  const RRSetKey rrset{"zone1.", "A", "app"};
  const ProbeKey key{"zone1.", "app", "a1"};
  const std::string base = "https://api.test/v1/zones/zone1./rrsets/A/app/probes";

  auto all = client_->Probes.Select(rrset, "");
  ASSERT_TRUE(all.outcome.ok());
  ASSERT_EQ(all.items.size(), 1u);
  EXPECT_EQ(all.items[0].Details->GetData(), R"({"packets":1})");
  // Without a query the probe listing uses the bare collection URL; with one it adds sort and
  // query but no offset.
  EXPECT_EQ(last().url, base);
  (void)client_->Probes.Select(rrset, "x");
  EXPECT_EQ(last().url, base + "?sort=NAME&query=x");

  ProbeInfoDTO probe;
  probe.ID = "a1";
  probe.ProbeType = "PING";
  probe.Agents = std::vector<std::string>{"x&y"};
  EXPECT_TRUE(client_->Probes.Create(rrset, probe).ok());
  EXPECT_EQ(last().method, "POST");
  EXPECT_EQ(last().url, base);
  EXPECT_EQ(
      last().body,
      R"({"id":"a1","type":"PING","interval":"","agents":["x\u0026y"],"threshold":0,"details":null})"
      "\n");
  EXPECT_TRUE(client_->Probes.Update(key, probe).ok());
  EXPECT_EQ(last().method, "PUT");
  EXPECT_EQ(last().url, base + "/a1");
  // The id is sent in the body as well as in the URL.
  EXPECT_NE(last().body.find(R"("id":"a1")"), std::string::npos);
  EXPECT_TRUE(client_->Probes.Delete(key).ok());
  EXPECT_EQ(last().method, "DELETE");
  EXPECT_EQ(last().url, base + "/a1");
  EXPECT_TRUE(last().body.empty());
}

// An empty 201 answer is a success here, whereas creating a record set reads the body and fails on
// an empty one. The Location header is the caller's way to learn the id of the new probe.
TEST_F(ProbesServiceTest, CreateDoesNotReadTheBodyAndKeepsTheLocation) {
  Serve(201, "", {{"Location", "new-1"}});
  auto created = client_->Probes.Create({"zone1.", "A", "app"}, ProbeInfoDTO{});
  ASSERT_TRUE(created.ok()) << created.error().message();
  EXPECT_EQ(created.response->Header("Location"), "new-1");
}

TEST_F(ProbesServiceTest, ErrorsComeBackTyped) {
  Serve(404, R"([{"errorCode":70002,"errorMessage":"Data not found."}])");
  auto found = client_->Probes.Find({"zone1.", "app", "gone"});
  ASSERT_FALSE(found.outcome.ok());
  // As() gives access to the service's own error list behind the general error, so callers can
  // test the code 70002 instead of the message text.
  const auto* list = found.outcome.error().As<ErrorResponseList>();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->Responses.at(0).ErrorCode, 70002);
  // On an error the item keeps its default values, and the response is still there to read the
  // status from.
  EXPECT_EQ(found.item.ID, "");
  EXPECT_EQ(found.outcome.response->status_code, 404);

  auto listing = client_->Probes.Select({"zone1.", "A", "app"}, "");
  EXPECT_FALSE(listing.outcome.ok());
  EXPECT_TRUE(listing.items.empty());
}

TEST_F(ProbesServiceTest, KeyPartsThatChangeThePathAreRefusedUnsent) {
  Serve(200, "{}");
  const ProbeKey bad_id{"zone1.", "app", "../x"};
  const RRSetKey bad_zone{"zone1/", "A", "app"};
  // rfind with start 0 can match just at the beginning, so the result 0 means the message starts
  // with this prefix; the rest of the text is left open.
  EXPECT_EQ(client_->Probes.Find(bad_id).outcome.error().message().rfind(
                "invalid probe id \"../x\": ", 0),
            0u);
  // Covers the other calls with a bad id, name or zone, so that each way into the service checks
  // its key before sending.
  EXPECT_FALSE(client_->Probes.Update(bad_id, ProbeInfoDTO{}).ok());
  EXPECT_FALSE(client_->Probes.Delete({"zone1.", "a?b", "p"}).ok());
  EXPECT_FALSE(client_->Probes.Create(bad_zone, ProbeInfoDTO{}).ok());
  EXPECT_FALSE(client_->Probes.Select(bad_zone, "").outcome.ok());
  EXPECT_TRUE(transport_->ServiceRequests().empty());
}

// The request went through, but "id" is a number where text is expected. The caller gets the
// decoding error together with the response, and so can tell this from a request that was never
// answered.
TEST_F(ProbesServiceTest, UndecodableAnswerIsAnErrorWithTheResponse) {
  Serve(200, R"({"id":7})");
  auto found = client_->Probes.Find({"zone1.", "app", "p"});
  ASSERT_FALSE(found.outcome.ok());
  EXPECT_EQ(found.outcome.error().message(),
            "json: cannot unmarshal number into field ProbeInfoDTO.id of type string");
  EXPECT_NE(found.outcome.response, nullptr);
}

}  // namespace
}  // namespace ksvrsdk
