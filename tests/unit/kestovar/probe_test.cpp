/*
 * Follows probe resources from configuration blocks to the requests they send, and from the
 * service's answers back into resource data. The first tests call the pure functions for limits,
 * identifiers and request bodies; the ProbeOps tests run create, read, update and delete against a
 * scripted service, then compare the identifier, the error and often the exact request sequence. A
 * script must be started before Meta() or Requests() is used, and starting another one begins a
 * new request record.
 */
#include <gtest/gtest.h>

#include "kestovar/probes/probe_operations.h"
#include "kestovar/resources/resource_kestovar_probe_http.h"
#include "kestovar/resources/resource_kestovar_probe_ping.h"
#include "pool_fixture.h"

namespace kestovar {
namespace {

using nlohmann::json;
using testing::BlockList;
using testing::Inner;
using testing::Int;
using testing::Str;
using Attrs = std::map<std::string, schema::Value>;
using schema::Value;

// Built on the first call and kept for the whole run, so the references that Inner() returns into
// it stay valid.
const schema::SchemaMap& pingSchema() {
  static const schema::SchemaMap s = resourceKestovarProbePing().schema;
  return s;
}
const schema::SchemaMap& httpSchema() {
  static const schema::SchemaMap s = resourceKestovarProbeHTTP().schema;
  return s;
}
Value strings(const std::vector<std::string>& items) {
  std::vector<Value> values;
  for (const auto& s : items) values.push_back(Str(s));
  return Value::List(schema::Type::String(), std::move(values));
}

// The order warning, critical, fail is also that of the braced limit values in the expectations,
// so limit("rtt", 1, 2, 3) matches {"rtt", {1, 2, 3}}.
Attrs limit(const std::string& name, int64_t warning, int64_t critical, int64_t fail) {
  return {{"name", Str(name)},
          {"warning", Int(warning)},
          {"critical", Int(critical)},
          {"fail", Int(fail)}};
}

Value limits(std::vector<Attrs> blocks) {
  return testing::BlockSet(limitBlock().schema, std::move(blocks));
}

// An attribute passed in `more` wins, because emplace leaves an existing key alone: with
// {{"threshold", Int(3)}} the threshold is 3, not 2. For `blocks`, {} means no ping_probe block at
// all, while {{}} means one block filled with the schema's defaults. The interval is left to its
// default too.
schema::ResourceData ping(std::vector<Attrs> blocks, Attrs more = {}) {
  more.emplace("zone", Str("zone1."));
  more.emplace("name", Str("app"));
  more.emplace("agents", strings({"NEW_YORK", "DALLAS"}));
  more.emplace("threshold", Int(2));
  more.emplace("ping_probe", BlockList(Inner(pingSchema(), "ping_probe"), std::move(blocks)));
  return testing::Planned(pingSchema(), more);
}

schema::ResourceData http(std::vector<Attrs> blocks, Attrs more = {}) {
  more.emplace("zone", Str("zone1."));
  more.emplace("name", Str("app"));
  // Agents are a set here, whereas ping() passes a list. "DALLAS" is given twice on purpose, so
  // that the build test can show it is sent once.
  more.emplace("agents", testing::StringSet({"PALO_ALTO", "DALLAS", "NEW_YORK", "DALLAS"}));
  more.emplace("threshold", Int(2));
  more.emplace("http_probe", BlockList(Inner(httpSchema(), "http_probe"), std::move(blocks)));
  return testing::Planned(httpSchema(), more);
}

const schema::SchemaMap& transactionSchema() {
  return Inner(Inner(httpSchema(), "http_probe"), "transaction");
}
const schema::SchemaMap& totalSchema() {
  return Inner(Inner(httpSchema(), "http_probe"), "total_limits");
}

// Goes through the serialised text, so the cases compare what would be sent, including which
// members are left out. EXPECT_TRUE is used because the ASSERT macros need a function that returns
// void.
json sent(const probeResource& r) {
  auto j = r.ProbeInfoDTO().ToJSON();
  EXPECT_TRUE(j.ok());
  return json::parse(j->dump());
}

TEST(ProbeLimits, TheNameAloneIsTheIdentity) {
  std::vector<std::string> lines;
  // The sink refers to the local `lines`, so it must be taken down again before this test ends.
  base::SetLogSink([&](std::string_view line) { lines.emplace_back(line); });
  const int64_t h = hashLimits(schema::Datum::Map{{"name", "total"}, {"fail", 3}});
  EXPECT_EQ(hashLimits(schema::Datum::Map{{"name", "total"}, {"fail", 9}}), h);
  base::SetLogSink({});
  // The code does not fit a signed 32-bit integer, whose maximum is 2147483647, hence int64_t. The
  // exact number is pinned because the codes also decide the order in which a set lists its
  // limits.
  EXPECT_EQ(h, 3257917790);
  EXPECT_EQ(lines.at(0), "[INFO] hashLimits(): total -> 3257917790\n");

  EXPECT_EQ(makeSetFromLimits(std::map<std::string, ksvrsdk::ProbeDetailsLimitDTO>{}).Len(), 0);
  EXPECT_EQ(makeSetFromLimits(std::nullopt).Len(), 0);
  const auto set = makeSetFromLimits(std::map<std::string, ksvrsdk::ProbeDetailsLimitDTO>{
      {"lossPercent", {1, 2, 3}}, {"total", {4, 5, 6}}});
  std::vector<std::string> names;
  for (const auto& e : set.List()) names.push_back(e.AsMap().at("name").AsString());
  // The map holds "lossPercent" before "total", yet the set lists "total" first: the order is that
  // of the hash codes compared as text, not that of the names.
  EXPECT_EQ(names, (std::vector<std::string>{"total", "lossPercent"})) << "codes as text";
  // limitsOfSet undoes makeSetFromLimits, so limits survive the way into resource data and back.
  EXPECT_EQ(limitsOfSet(set),
            (ksvrsdk::ProbeLimits{{{"lossPercent", {1, 2, 3}}, {"total", {4, 5, 6}}}}));
}

// probeIdentifierProblem returns the reason an identifier cannot be used, and an empty text when
// it can. The identifier becomes the last segment of a request path, so "../other" would lead to a
// different resource and an empty one to the listing. Dots and spaces inside a longer segment are
// accepted.
TEST(ProbeIdentifier, OnlyASinglePathSegmentAddressesAProbe) {
  for (const char* ok : {"abc", "0f3a", "a.b", "a b", "%2F"}) {
    EXPECT_EQ(probeIdentifierProblem(ok), "") << ok;
  }
  for (const char* bad : {"", ".", "..", "a/b", "/", "x?y", "#", "../other"}) {
    EXPECT_NE(probeIdentifierProblem(bad), "") << bad;
  }
}

// Zone and name are path segments of the record set's URI as well. Their schema validators refuse
// such values while planning, before an operation builds a request from them.
TEST(ProbeKey, ZoneAndNameThatWouldReaddressThePathFailAtPlanTime) {
  for (const auto& resource : {resourceKestovarProbePing(), resourceKestovarProbeHTTP()}) {
    for (const std::string attribute : {"zone", "name"}) {
      const auto& validate = resource.schema.at(attribute).validate;
      ASSERT_TRUE(validate) << attribute;
      EXPECT_TRUE(validate(schema::Datum("app"), attribute).errors.empty());
      for (const std::string bad : {"../x", "..", ""}) {
        EXPECT_EQ(validate(schema::Datum(bad), attribute).errors.size(), 1u) << attribute << bad;
      }
    }
  }
}

TEST(PingProbeBuild, DetailsFromTheBlock) {
  struct Case {
    std::string name;
    std::vector<Attrs> blocks;
    json details;
  };
  // Without a block the details are null, which differs from an empty block: that one sends the
  // defaults 3 and 56. A packets value of 0 is omitted from the body instead of being sent as 0.
  // When "loss" is given as 1, 2, 3 and again as 7, 8, 9, the first one stays, since limits are
  // told apart by name alone.
  const std::vector<Case> cases = {
      {"no block", {}, nullptr},
      {"defaults", {{}}, json::parse(R"({"packets":3,"packetSize":56,"limits":{}})")},
      {"zero packets left out",
       {{{"packets", Int(0)}}},
       json::parse(R"({"packetSize":56,"limits":{}})")},
      {"a name twice is one limit",
       {{{"limit",
          limits({limit("loss", 1, 2, 3), limit("loss", 7, 8, 9), limit("rtt", 4, 5, 6)})}}},
       json::parse(R"({"packets":3,"packetSize":56,"limits":{
           "loss":{"warning":1,"critical":2,"fail":3},"rtt":{"warning":4,"critical":5,"fail":6}}})")},
  };
  for (const auto& c : cases) {
    auto r = makePingProbeResource(ping(c.blocks));
    ASSERT_TRUE(r.ok()) << c.name;
    json j = sent(*r);
    EXPECT_EQ(j["details"], c.details) << c.name;
    EXPECT_EQ(j["type"], "PING");
    EXPECT_EQ(j["interval"], "FIVE_MINUTES");
    EXPECT_EQ(j["agents"], json({"NEW_YORK", "DALLAS"})) << "configured order";
    // A probe that is not created yet has no identifier, and an empty one is omitted rather than
    // sent as "". The same goes for a pool record that is not configured.
    EXPECT_FALSE(j.contains("id"));
    EXPECT_FALSE(j.contains("poolRecord"));
    // The configuration names no record type; the probe's record set is addressed as type A.
    EXPECT_EQ(r->RRSetKey().URI(), "zones/zone1./rrsets/A/app");
  }
  auto two = makePingProbeResource(ping({{}, {}}));
  ASSERT_FALSE(two.ok());
  EXPECT_EQ(two.error().message(), "ping_probe: only 0 or 1 blocks alowed, got: 2");
}

TEST(HTTPProbeBuild, DetailsFromTheBlock) {
  struct Case {
    std::string name;
    std::vector<Attrs> blocks;
    json details;
  };
  // Transactions keep their list order, since they are steps and not a set. The second one leaves
  // out its unset transmittedData and followRedirects, but still sends an empty "limits". Of the
  // two total_limits blocks only the first counts: its fail of 9 is sent with warning and critical
  // written out as 0, and the second block's warning of 1 does not appear.
  const std::vector<Case> cases = {
      {"no block", {}, nullptr},
      {"no transactions is an empty list", {{}}, json::parse(R"({"transactions":[]})")},
      {"transactions in list order, first total limits only",
       {{{"transaction",
          BlockList(transactionSchema(), {{{"method", Str("POST")},
                                           {"url", Str("https://x/b")},
                                           {"transmitted_data", Str("a=1")},
                                           {"follow_redirects", Value::Bool(true)},
                                           {"limit", limits({limit("run", 1, 2, 3)})}},
                                          {{"method", Str("GET")}, {"url", Str("https://x/a")}}})},
         {"total_limits", BlockList(totalSchema(), {{{"fail", Int(9)}}, {{"warning", Int(1)}}})}}},
       json::parse(R"({"transactions":[
           {"method":"POST","url":"https://x/b","transmittedData":"a=1","followRedirects":true,
            "limits":{"run":{"warning":1,"critical":2,"fail":3}}},
           {"method":"GET","url":"https://x/a","limits":{}}],
           "totalLimits":{"warning":0,"critical":0,"fail":9}})")},
  };
  for (const auto& c : cases) {
    auto r = makeHTTPProbeResource(http(c.blocks));
    ASSERT_TRUE(r.ok()) << c.name;
    json j = sent(*r);
    EXPECT_EQ(j["details"], c.details) << c.name;
    EXPECT_EQ(j["type"], "HTTP");
    // Four configured agents become three, in the set's own order instead of the configured one.
    EXPECT_EQ(j["agents"], json({"NEW_YORK", "PALO_ALTO", "DALLAS"})) << "set order, once each";
  }
  auto two = makeHTTPProbeResource(http({{}, {}}));
  ASSERT_FALSE(two.ok());
  EXPECT_EQ(two.error().message(), "http_probe: only 0 or 1 blocks alowed, got: 2");
}

// A scripted service: each request gets the first answer whose method and path suffix match.
class ProbeOps : public ksvrsdk::testing::FakeServiceTest {
 protected:
  // Suffixes are compared with the end of the URL, so "/probes" does not match ".../probes/p1",
  // and a listing can be scripted next to a single probe.
  struct Route {
    std::string method;
    std::string suffix;  // of the URL
    int status;
    std::string body;
    ksvrsdk::Headers headers;
    bool once = false;  // answers one request only
  };
  void Serve(std::vector<Route> routes) {
    // The handler shares this list by pointer: a lambda's captures are const inside its body, but
    // the list they point to can still be changed, which erasing a used route needs.
    auto left = std::make_shared<std::vector<Route>>(std::move(routes));
    Start([left](const ksvrsdk::HTTPRequest& r) {
      for (auto it = left->begin(); it != left->end(); ++it) {
        if (r.method == it->method && r.url.ends_with(it->suffix)) {
          // The answer must be built before the route is erased, because it reads the route's
          // status, body and headers. Returning at once also keeps the invalidated iterator from
          // being used again.
          auto answer = ksvrsdk::testing::Answer(it->status, it->body, it->headers);
          if (it->once) left->erase(it);
          return answer;
        }
      }
      // A request that no route matches gets an error status, so an unforeseen call shows up in
      // the outcome or in the request list.
      return ksvrsdk::testing::Answer(500, "unexpected");
    });
    // Start() leaves the new client in client_. It has to be moved over after every start, or
    // Meta() would hand out the client of the previous script.
    shared_ = std::shared_ptr<ksvrsdk::Client>(std::move(client_));
  }
  schema::Meta Meta() const { return schema::Meta(shared_); }
  std::vector<std::string> Requests() const {
    std::vector<std::string> out;
    for (const auto& r : transport_->ServiceRequests()) {
      // Cuts the base address off by its length, so entries read like "GET
      // zones/zone1./rrsets/A/app/probes".
      out.push_back(r.method + " " + r.url.substr(std::string("https://api.test/v1/").size()));
    }
    return out;
  }

  std::shared_ptr<ksvrsdk::Client> shared_;
};

const std::string kProbes = "zones/zone1./rrsets/A/app/probes";
// Differs from what ping({{}}) configures in interval, agent order, threshold, packet count and
// packet size, so a test can tell that a value was taken from the answer and not left over from
// the configuration.
const std::string kPingAnswer =
    R"({"id":"id-1","type":"PING","interval":"ONE_MINUTE","agents":["DALLAS","NEW_YORK"],)"
    R"("threshold":4,"poolRecord":"192.0.2.1",)"
    R"("details":{"packets":5,"packetSize":64,"limits":{"rtt":{"warning":1,"critical":2,"fail":3}}}})";
// A 404 with this error list means that the object is gone. A 404 with another error code is a
// failure; ReadOutcomes has both.
const std::string kNotFound = R"([{"errorCode":70002,"errorMessage":"Data not found."}])";

// Create lists the existing probes, posts the new one, takes "loc-1" from the Location header and
// reads that probe. The answer to this read calls itself "id-1", and this becomes the final
// identifier.
TEST_F(ProbeOps, CreateTakesLocationThenTheAnswersId) {
  Serve({{"GET", "/probes", 200, R"({"probes":[]})"},
         {"POST", "/probes", 201, "", {{"Location", "loc-1"}}},
         {"GET", "/probes/loc-1", 200, kPingAnswer}});
  CaptureLogs();
  auto d = ping({{}});
  auto st = resourceKestovarProbePingCreate(d, Meta());
  // Capturing ends before the first ASSERT, which may leave the test early and would otherwise
  // leave the sink set.
  base::SetLogSink({});
  ASSERT_TRUE(st.ok()) << st.error().message();
  EXPECT_EQ(d.Id(), "id-1");
  // Other code logs while the sink is set, so only the lines that name this resource type are
  // compared.
  std::vector<std::string> ours;
  for (const auto& line : logs_) {
    if (line.find("kestovar_probe_ping") != std::string::npos) ours.push_back(line);
  }
  // The read line shows the new identifier "loc-1" beside the configured threshold of 2; the
  // answer's threshold of 4 first appears in the response line. This pins that the data is logged
  // before it is overwritten.
  EXPECT_EQ(ours, (std::vector<std::string>{
                      "[INFO] kestovar_probe_ping create: kestovar.probeResource{Name:\"app\", "
                      "Zone:\"zone1.\", ID:\"\", Agents:[]string{\"NEW_YORK\", \"DALLAS\"}, "
                      "Interval:\"FIVE_MINUTES\", PoolRecord:\"\", Threshold:2, Type:\"PING\", "
                      "Details:}, detail: ksvrsdk.PingProbeDetailsDTO{Packets:3, PacketSize:56, "
                      "Limits:map[string]ksvrsdk.ProbeDetailsLimitDTO{}}\n",
                      "[INFO] kestovar_probe_ping.id: loc-1\n",
                      "[DEBUG] kestovar_probe_ping read: kestovar.probeResource{Name:\"app\", "
                      "Zone:\"zone1.\", ID:\"loc-1\", Agents:[]string{\"NEW_YORK\", \"DALLAS\"}, "
                      "Interval:\"FIVE_MINUTES\", PoolRecord:\"\", Threshold:2, Type:\"PING\", "
                      "Details:}\n",
                      "[DEBUG] kestovar_probe_ping response: ksvrsdk.ProbeInfoDTO{ID:\"id-1\", "
                      "PoolRecord:\"192.0.2.1\", ProbeType:\"PING\", Interval:\"ONE_MINUTE\", "
                      "Agents:[]string{\"DALLAS\", \"NEW_YORK\"}, Threshold:4, "
                      "Details:{\"packets\":5,\"packetSize\":64,\"limits\":{\"rtt\":{\"warning\":1,"
                      "\"critical\":2,\"fail\":3}}}}\n"}));
  EXPECT_EQ(Requests(), (std::vector<std::string>{"GET " + kProbes, "POST " + kProbes,
                                                  "GET " + kProbes + "/loc-1"}));
  EXPECT_EQ(d.GetInt("threshold"), 4);
  EXPECT_EQ(d.GetString("interval"), "ONE_MINUTE");
  EXPECT_EQ(d.GetString("pool_record"), "192.0.2.1");
  EXPECT_EQ(d.Get("agents").ToString(), "[DALLAS NEW_YORK]") << "the answer's order";
  const auto block = d.GetList("ping_probe").at(0).AsMap();
  EXPECT_EQ(block.at("packets").AsInt(), 5);
  EXPECT_EQ(block.at("packet_size").AsInt(), 64);
  EXPECT_EQ(limitsOfSet(block.at("limit").AsSet()), (ksvrsdk::ProbeLimits{{{"rtt", {1, 2, 3}}}}));
}

// When the Location header gives no usable identifier, create lists the probes again and looks for
// one that was not there before and equals the configuration. Exactly one match is taken, with a
// warning. With none, with several, or with a failed listing, create fails but keeps the resource
// under kUnconfirmedProbeID, so that a probe which may exist is not forgotten.
TEST_F(ProbeOps, CreateWithoutAUsableLocationFindsTheProbeOrFails) {
  const std::string like =
      R"({"id":"found-1","type":"PING","interval":"FIVE_MINUTES","agents":["DALLAS","NEW_YORK"],"threshold":2,)"
      R"("details":{"packets":3,"packetSize":56,"limits":{}}})";
  // Equal to `like` except for the identifier and the order of the agents, which does not matter
  // in the comparison. Both match ping({{}}), so a listing with both as new probes is ambiguous.
  const std::string like_too =
      R"({"id":"found-2","type":"PING","interval":"FIVE_MINUTES","agents":["NEW_YORK","DALLAS"],"threshold":2,)"
      R"("details":{"packets":3,"packetSize":56,"limits":{}}})";
  const std::string other_details =
      R"({"id":"other","type":"PING","interval":"FIVE_MINUTES","agents":["NEW_YORK","DALLAS"],"threshold":2,)"
      R"("details":{"packets":9,"limits":{}}})";
  const std::string unlike =
      R"({"id":"unlike","type":"PING","interval":"FIVE_MINUTES","agents":["DALLAS"],"threshold":2,"details":null})";
  auto listing = [](std::vector<std::string> probes) {
    std::string out = R"({"probes":[)";
    for (size_t i = 0; i < probes.size(); ++i) out += (i ? "," : "") + probes[i];
    return out + "]}";
  };
  // `before` is what the listing ahead of the POST shows, and `after` is the route that answers
  // the listing behind it.
  struct Case {
    std::string name;
    ksvrsdk::Headers headers;
    std::vector<std::string> before;
    Route after;
    std::string id;     // afterwards
    std::string error;  // empty: taken, with a warning
  };
  const std::string kept =
      "; the probe may exist, so it is kept as \"unconfirmed/create\" and looked up again by the "
      "next refresh; once it is in place, run `terraform untaint` on this resource "
      "(kestovar_probe_ping with id unconfirmed/create) to keep it";
  // In the second row three probes are listed afterwards: "found-1" was there before, "other" has
  // 9 packets instead of 3, and so "found-2" is the only candidate left. In the third row the only
  // probe like it is an old one, so nothing is taken, since it may belong to somebody else.
  const std::vector<Case> cases = {
      {"no header, one new like it",
       {},
       {unlike},
       {"GET", "/probes", 200, listing({unlike, like})},
       "found-1",
       ""},
      {"empty header, one like it already there and one new",
       {{"Location", ""}},
       {like},
       {"GET", "/probes", 200, listing({like, other_details, like_too})},
       "found-2",
       ""},
      {"a foreign path, only one like it that was there before",
       {{"Location", "../x"}},
       {like},
       {"GET", "/probes", 200, listing({like, unlike})},
       kUnconfirmedProbeID,
       "create failed: the \"Location\" header \"../x\" of the service's answer cannot be a probe "
       "identifier: it holds \"/\", so it is not a single path segment; no new probe like it was "
       "found among the probes of zones/zone1./rrsets/A/app" +
           kept},
      {"dot, two new alike",
       {{"Location", "."}},
       {},
       {"GET", "/probes", 200, listing({like, like_too})},
       kUnconfirmedProbeID,
       "create failed: the \"Location\" header \".\" of the service's answer cannot be a probe "
       "identifier: \".\" names no probe; 2 new probes like it were found among the probes of "
       "zones/zone1./rrsets/A/app (\"found-1\", \"found-2\"), so none is taken for it" +
           kept},
      {"listing fails",
       {{"Location", "?q"}},
       {},
       {"GET", "/probes", 404, kNotFound},
       kUnconfirmedProbeID,
       "create failed: the \"Location\" header \"?q\" of the service's answer cannot be a probe "
       "identifier: it holds \"?\", so it is not a single path segment; the record set's probes "
       "could not be listed to find it: GET https://api.test/v1/" +
           kProbes + ": 404 70002 Data not found." + kept},
  };
  for (const auto& c : cases) {
    // Both listings have the same method and suffix. This route answers the first one and is then
    // removed, which lets c.after answer the second.
    Serve({{"GET", "/probes", 200, listing(c.before), {}, true},
           {"POST", "/probes", 201, "", c.headers},
           c.after,
           {"GET", "/probes/found-1", 200, like},
           {"GET", "/probes/found-2", 200, like_too}});
    auto d = ping({{}});
    auto st = resourceKestovarProbePingCreate(d, Meta());
    EXPECT_EQ(st.ok() ? "" : st.error().message(), c.error) << c.name;
    EXPECT_EQ(d.Id(), c.id) << c.name;
    EXPECT_EQ(d.Warnings().size(), c.error.empty() ? 1u : 0u) << c.name;
    // The private data holds the identifiers seen before the POST. It is needed only while the
    // probe is unconfirmed, when a later read must tell a new probe from an old one, so it is
    // empty once a probe was taken.
    EXPECT_EQ(d.Private().empty(), c.error.empty()) << c.name << ": the probes seen before";
  }
}

// A location is reduced to its last segment only if its path is that of this record set's probes.
// The zone may lack its final dot, the name may be fully qualified, and case does not matter.
// Another zone, another name, a query or a further segment makes the function return the text
// unchanged; as it contains "/", it then fails the identifier check instead of addressing a
// foreign probe.
TEST(ProbeLocation, NamesTheProbeInAnyFormOfItsPath) {
  probeResource r;
  r.Zone = "zone1.";
  r.Name = "app";
  const struct {
    std::string location;
    std::string id;
  } cases[] = {
      {"p-1", "p-1"},
      {"/v1/zones/zone1./rrsets/A/app/probes/p-1", "p-1"},
      {"zones/zone1/rrsets/a/APP.zone1./probes/p-1", "p-1"},
      {"https://api.test/v1/zones/zone1./rrsets/A/app.zone1./probes/p-1", "p-1"},
      {"https://api.test/v1/zones/zone1./rrsets/A/app/probes/p-1?x=1",
       "https://api.test/v1/zones/zone1./rrsets/A/app/probes/p-1?x=1"},
      {"/v1/zones/zone2./rrsets/A/app/probes/p-1", "/v1/zones/zone2./rrsets/A/app/probes/p-1"},
      {"/v1/zones/zone1./rrsets/A/www/probes/p-1", "/v1/zones/zone1./rrsets/A/www/probes/p-1"},
      {"/v1/zones/zone1./rrsets/A/app/probes/p-1/x", "/v1/zones/zone1./rrsets/A/app/probes/p-1/x"},
      {"/v1/zones/zone1./rrsets/A/app/probes/..", ".."},
      {"https://api.test", "https://api.test"},
  };
  for (const auto& c : cases) EXPECT_EQ(probeIDFromLocation(c.location, r), c.id) << c.location;
}

// A connection lost during the POST leaves it open whether the probe was made, so create looks for
// it as it does without a Location. A 400 answer settles the matter: nothing was made, the
// identifier stays empty and no second listing is sent.
TEST_F(ProbeOps, CreateWithAnUnknownOutcomeLooksTheProbeUp) {
  const std::string like = R"({"probes":[{"id":"made-1","type":"PING","interval":"FIVE_MINUTES",)"
                           R"("agents":["NEW_YORK","DALLAS"],"threshold":2,"details":null}]})";
  // Counts the listings, so the probe is absent from the first and present in later ones, as if
  // the POST had succeeded unseen.
  int listings = 0;
  // The return type is spelled out because the branches return different types, an error and an
  // answer.
  Start([&](const ksvrsdk::HTTPRequest& r) -> base::Result<ksvrsdk::ResponsePtr> {
    if (r.method == "POST") return base::Error("connection reset by peer");
    if (r.url.ends_with("/probes")) {
      return ksvrsdk::testing::Answer(200, listings++ == 0 ? R"({"probes":[]})" : like);
    }
    return ksvrsdk::testing::Answer(
        200, R"({"id":"made-1","type":"PING","interval":"FIVE_MINUTES","threshold":2})");
  });
  shared_ = std::shared_ptr<ksvrsdk::Client>(std::move(client_));
  auto d = ping({});
  auto st = resourceKestovarProbePingCreate(d, Meta());
  ASSERT_TRUE(st.ok()) << st.error().message();
  EXPECT_EQ(d.Id(), "made-1");
  ASSERT_EQ(d.Warnings().size(), 1u);
  EXPECT_NE(d.Warnings()[0].detail.find("connection reset by peer"), std::string::npos);

  Serve({{"GET", "/probes", 200, R"({"probes":[]})"},
         {"POST", "/probes", 400, R"({"errorCode":2000,"errorMessage":"bad"})"}});
  auto refused = ping({});
  st = resourceKestovarProbePingCreate(refused, Meta());
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().message(),
            "create failed: POST https://api.test/v1/" + kProbes + ": 400 2000 bad");
  EXPECT_EQ(refused.Id(), "");
  EXPECT_EQ(Requests(), (std::vector<std::string>{"GET " + kProbes, "POST " + kProbes}))
      << "no lookup after a refusal";
}

// A probe kept as unconfirmed is found by the next read, or deleted by the next delete, through
// the task of its create while the service knows it, else the record set's probes; it is never
// addressed by its placeholder identifier. What cannot be told yet fails the read, so that the
// host neither deletes nor creates a probe after it.
TEST_F(ProbeOps, AnUnconfirmedProbeIsLookedUpByReadAndDelete) {
  // Matches ping({{}}) in every compared field, so whether it is taken depends on the private data
  // and the task alone.
  const std::string like = R"({"id":"made-1","type":"PING","interval":"FIVE_MINUTES",)"
                           R"("agents":["NEW_YORK","DALLAS"],"threshold":2,)"
                           R"("details":{"packets":3,"packetSize":56,"limits":{}}})";
  const std::string found =
      R"({"id":"made-1","type":"PING","interval":"FIVE_MINUTES","agents":["DALLAS","NEW_YORK"],)"
      R"("threshold":2,"details":{"packets":3,"packetSize":56}})";
  const std::string made_too = R"({"id":"made-2","type":"PING","interval":"FIVE_MINUTES",)"
                               R"("agents":["NEW_YORK","DALLAS"],"threshold":2,)"
                               R"("details":{"packets":3,"packetSize":56,"limits":{}}})";
  auto listing = [](const std::string& probes) { return R"({"probes":[)" + probes + "]}"; };
  // The resultUri leads to the request "GET tasks/t1/result", which the expected lists contain
  // only for a completed task.
  auto task = [](const std::string& status) {
    return R"({"taskId":"t1","taskStatusCode":")" + status + R"(","resultUri":"tasks/t1/result"})";
  };
  // Every row runs a read and then a delete from the same unconfirmed state, because both must
  // come to the same conclusion about which probe is meant.
  struct Case {
    std::string name;
    std::string listed;       // the listing's probes
    std::string before;       // the private data: the probes seen before, the create's task
    std::string task_status;  // of task t1; "": the service does not know it
    std::string read_id;
    std::string read_error;  // empty: the read succeeds
    std::vector<std::string> read_requests;
    std::string delete_error;  // empty: the delete succeeds
    std::vector<std::string> delete_requests;
  };
  const std::string list = "GET " + kProbes;
  const std::string ask = "GET tasks/t1";
  const std::string result = "GET tasks/t1/result";
  // The private data as create leaves it: the identifiers listed before the POST, and the task
  // that makes the probe if there is one.
  const std::string with_task = R"({"probes_before":[],"create_task":"t1"})";
  const std::string two_alike =
      "the create of this probe was never confirmed, and 2 new probes like it exist among the "
      "probes of zones/zone1./rrsets/A/app (\"made-1\", \"made-2\"), so which one it made is not "
      "known; delete the one it made at the service, then remove this resource from the state";
  const std::string running =
      "the create of this probe was never confirmed, and its task t1 has not finished, so the "
      "probe it makes is not known yet; apply again once the task has finished";
  // A known task decides before any listing. COMPLETE names the probe through its result, which
  // settles even two equal candidates; PENDING is an error, as the probe may still appear; ERROR
  // means nothing was made, so the read clears the identifier and the delete has nothing to do. If
  // the task is unknown, the listing decides as in the rows without one. Without private data an
  // old probe cannot be told from a new one, so none is taken.
  const std::vector<Case> cases = {
      {"one new like it",
       like,
       R"({"probes_before":[]})",
       "",
       "made-1",
       "",
       {list, "GET " + kProbes + "/made-1"},
       "",
       {list, "DELETE " + kProbes + "/made-1"}},
      {"one like it, there before the create",
       like,
       R"({"probes_before":["made-1"]})",
       "",
       kUnconfirmedProbeID,
       "",
       {list},
       "",
       {list}},
      {"one like it, nothing known of before (an older state)",
       like,
       "",
       "",
       kUnconfirmedProbeID,
       "",
       {list},
       "",
       {list}},
      {"none yet", "", R"({"probes_before":[]})", "", kUnconfirmedProbeID, "", {list}, "", {list}},
      {"record set gone", "gone", R"({"probes_before":[]})", "", "", "", {list}, "", {list}},
      {"two new alike",
       like + "," + made_too,
       R"({"probes_before":[]})",
       "",
       kUnconfirmedProbeID,
       two_alike,
       {list},
       "delete failed: " + two_alike,
       {list}},
      {"two new alike, its task made the second",
       like + "," + made_too,
       with_task,
       "COMPLETE",
       "made-2",
       "",
       {ask, result, "GET " + kProbes + "/made-2"},
       "",
       {ask, result, "DELETE " + kProbes + "/made-2"}},
      {"its task still runs",
       like,
       with_task,
       "PENDING",
       kUnconfirmedProbeID,
       running,
       {ask},
       "delete failed: " + running,
       {ask}},
      {"its task failed", like, with_task, "ERROR", "", "", {ask}, "", {ask}},
      {"its task is no longer known",
       like,
       with_task,
       "",
       "made-1",
       "",
       {ask, list, "GET " + kProbes + "/made-1"},
       "",
       {ask, list, "DELETE " + kProbes + "/made-1"}},
  };
  for (const auto& c : cases) {
    // "gone" is a marker of this table and not listing content; it stands for a record set that no
    // longer exists.
    const Route list_route = c.listed == "gone" ? Route{"GET", "/probes", 404, kNotFound}
                                                : Route{"GET", "/probes", 200, listing(c.listed)};
    const Route task_route = c.task_status.empty()
                                 ? Route{"GET", "/tasks/t1", 404, kNotFound}
                                 : Route{"GET", "/tasks/t1", 200, task(c.task_status)};
    // The result of a finished task carries a Location header like the direct answer to a create,
    // and here it points to the second of the two equal probes.
    const Route result_route{"GET", "/tasks/t1/result", 201, "", {{"Location", "made-2"}}};
    Serve({list_route,
           task_route,
           result_route,
           {"GET", "/probes/made-1", 200, found},
           {"GET", "/probes/made-2", 200, made_too}});
    auto d = ping({{}});
    d.SetId(kUnconfirmedProbeID);
    d.SetPrivate(c.before);
    auto st = resourceKestovarProbePingRead(d, Meta());
    EXPECT_EQ(st.ok() ? "" : st.error().message(), c.read_error) << c.name;
    EXPECT_EQ(d.Id(), c.read_id) << c.name;
    EXPECT_EQ(Requests(), c.read_requests) << c.name;

    Serve({list_route,
           task_route,
           result_route,
           {"DELETE", "/probes/made-1", 204, ""},
           {"DELETE", "/probes/made-2", 204, ""}});
    // The read may have replaced the identifier, so the unconfirmed state is restored for the
    // delete. The new script above also makes Requests() start empty.
    d.SetId(kUnconfirmedProbeID);
    d.SetPrivate(c.before);
    st = resourceKestovarProbePingDelete(d, Meta());
    EXPECT_EQ(st.ok() ? "" : st.error().message(), c.delete_error) << c.name;
    EXPECT_EQ(Requests(), c.delete_requests) << c.name;
  }

  // A listing that fails says nothing about the probe. The read must therefore fail and keep the
  // placeholder, since clearing it would make the host create a second probe.
  Serve({{"GET", "/probes", 503, "busy"}});
  auto d = ping({{}});
  d.SetId(kUnconfirmedProbeID);
  auto st = resourceKestovarProbePingRead(d, Meta());
  ASSERT_FALSE(st.ok());
  // rfind with position 0 tests for a prefix: the message must begin with this text, and what
  // follows is left open.
  EXPECT_EQ(st.error().message().rfind(
                "not found: the create of this probe was never confirmed, and listing the probes "
                "of zones/zone1./rrsets/A/app to find it failed: GET https://api.test/v1/" +
                    kProbes + ": Response had non-successful Status: \"503\"",
                0),
            0u)
      << st.error().message();
  EXPECT_EQ(d.Id(), kUnconfirmedProbeID);
  // An update needs the address of an existing probe, which the placeholder is not, so it is
  // refused with the advice to replace the resource.
  st = resourceKestovarProbePingUpdate(d, Meta());
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().message(),
            "update failed: the probe \"unconfirmed/create\" was never confirmed by the service, "
            "so it cannot be changed in place; replace it");
}

TEST_F(ProbeOps, ReadOutcomes) {
  struct Case {
    std::string name;
    int status;
    std::string body;
    std::string id;  // afterwards
    std::string error;
  };
  // An empty identifier tells the host that the probe is gone, so only the first row may clear it.
  // In the rows about details the answer's identifier is already taken when the error is found:
  // the read asks for "p1" and ends with "p2" or "p3". A probe of another type is refused, and the
  // message names the resource type that manages it where there is one.
  const std::vector<Case> cases = {
      {"gone", 404, kNotFound, "", ""},
      {"other error list", 404, R"([{"errorCode":1,"errorMessage":"m"}])", "p1",
       "not found: GET https://api.test/v1/" + kProbes + "/p1: 404 1 m"},
      {"no details", 200, R"({"id":"p1","type":"PING","threshold":7})", "p1",
       "ProbeInfo.details missing: the service's answer for probe \"p1\" carries no details"},
      {"null details", 200, R"({"id":"p2","type":"PING","threshold":7,"details":null})", "p2",
       "ProbeInfo.details missing: the service's answer for probe \"p2\" carries no details"},
      {"undecodable details", 200,
       R"({"id":"p3","type":"PING","threshold":7,"details":{"packets": "x"}})", "p3",
       "ProbeInfo.details could not be unmarshalled: json: cannot unmarshal string into field "
       "PingProbeDetailsDTO.packets of type int64, Details: {\"packets\": \"x\"}"},
      {"an HTTP probe", 200, R"({"id":"p1","type":"HTTP","threshold":7,"details":{}})", "p1",
       "not found: the probe zones/zone1./rrsets/A/app/probes/p1 is a probe of type \"HTTP\", "
       "not \"PING\" as kestovar_probe_ping manages; manage it as kestovar_probe_http"},
      {"a DNS probe", 200, R"({"id":"p1","type":"DNS","threshold":7,"details":{}})", "p1",
       "not found: the probe zones/zone1./rrsets/A/app/probes/p1 is a probe of type \"DNS\", "
       "not \"PING\" as kestovar_probe_ping manages, and no resource type of this provider "
       "manages it"},
      {"no id", 200, R"({"type":"PING","threshold":7,"details":{}})", "p1",
       "the service's answer for probe \"p1\" has no usable \"id\" (\"\": it is empty); the "
       "identifier is kept"},
  };
  for (const auto& c : cases) {
    Serve({{"GET", "/probes/p1", c.status, c.body}});
    auto d = ping({{}});
    d.SetId("p1");
    auto st = resourceKestovarProbePingRead(d, Meta());
    EXPECT_EQ(st.ok() ? "" : st.error().message(), c.error) << c.name;
    EXPECT_EQ(d.Id(), c.id) << c.name;
    // The row's name selects this check, so keep the word "details" in it when renaming. The
    // threshold of 7 shows that the plain attributes are written before the details are decoded.
    if (c.name.find("details") != std::string::npos) {
      EXPECT_EQ(d.GetInt("threshold"), 7) << c.name;
    }
  }
}

TEST_F(ProbeOps, EveryOperationRefusesTwoBlocksAndUnusableIdentifiers) {
  // No routes are needed: every call below must be refused before a request is sent, which the
  // empty request list at the end confirms.
  Serve({});
  using Op = base::Status (*)(schema::ResourceData&, const schema::Meta&);
  const std::vector<std::pair<std::string, Op>> ops = {{"create", resourceKestovarProbePingCreate},
                                                       {"read", resourceKestovarProbePingRead},
                                                       {"update", resourceKestovarProbePingUpdate},
                                                       {"delete", resourceKestovarProbePingDelete}};
  for (const auto& [name, op] : ops) {
    auto d = ping({{}, {}});
    // A usable identifier, so the second block is the only reason to refuse.
    d.SetId("p1");
    auto st = op(d, Meta());
    ASSERT_FALSE(st.ok()) << name;
    EXPECT_EQ(st.error().message(),
              "Could not load kestovar_probe_ping configuration: ping_probe: only 0 or 1 blocks "
              "alowed, got: 2")
        << name;
  }
  // Starts after "create", which must therefore stay first in `ops`: a create has no identifier
  // yet and does not depend on this one.
  for (const auto& [name, op] :
       std::vector<std::pair<std::string, Op>>(ops.begin() + 1, ops.end())) {
    auto d = ping({{}});
    d.SetId("a/b");
    auto st = op(d, Meta());
    ASSERT_FALSE(st.ok()) << name;
    EXPECT_NE(st.error().message().find("the probe identifier \"a/b\" cannot be used"),
              std::string::npos)
        << name;
  }
  EXPECT_TRUE(Requests().empty());
}

// Without a details block the configuration leaves the details to the service: a read takes
// whatever it holds, even none, and an update sends back what it holds now.
TEST_F(ProbeOps, DetailsWithoutABlockStayTheServices) {
  for (const char* answer : {R"({"id":"p1","type":"PING","threshold":2})",
                             R"({"id":"p1","type":"PING","threshold":2,"details":null})"}) {
    Serve({{"GET", "/probes/p1", 200, answer}});
    auto d = ping({});
    d.SetId("p1");
    auto st = resourceKestovarProbePingRead(d, Meta());
    EXPECT_TRUE(st.ok()) << answer << ": " << st.error().message();
    EXPECT_EQ(d.Id(), "p1");
  }

  Serve({{"PUT", "/probes/p1", 200, "{}"}, {"GET", "/probes/p1", 200, kPingAnswer}});
  auto d = ping({}, {{"threshold", Int(3)}});
  d.SetId("p1");
  auto st = resourceKestovarProbePingUpdate(d, Meta());
  ASSERT_TRUE(st.ok()) << st.error().message();
  // The PUT is the second request. The update first reads the probe, because without a block it
  // has no details of its own to send and must not wipe those of the service.
  ASSERT_EQ(Requests().at(1), "PUT " + kProbes + "/p1");
  const json put = json::parse(transport_->ServiceRequests().at(1).body);
  EXPECT_EQ(put["threshold"], 3);
  // The packet count of 5 and the limits from the answer come back unchanged, while the threshold
  // is the configured 3.
  EXPECT_EQ(put["details"], json::parse(kPingAnswer)["details"]);
}

TEST_F(ProbeOps, UpdateSendsTheWholeProbeAndDeleteReportsRefusals) {
  Serve({{"PUT", "/probes/p1", 200, "{}"},
         {"GET", "/probes/p1", 200, kPingAnswer},
         {"DELETE", "/probes/p1", 404, kNotFound}});
  auto d = ping({{{"packets", Int(0)}}}, {{"pool_record", Str("192.0.2.1")}});
  d.SetId("p1");
  auto st = resourceKestovarProbePingUpdate(d, Meta());
  ASSERT_TRUE(st.ok()) << st.error().message();
  // With a block the details come from the configuration, so no read goes ahead and the PUT is the
  // very first request.
  const auto put = transport_->ServiceRequests().at(0);
  EXPECT_EQ(
      json::parse(put.body),
      json::parse(R"({"id":"p1","poolRecord":"192.0.2.1","type":"PING","interval":"FIVE_MINUTES",
                "agents":["NEW_YORK","DALLAS"],"threshold":2,"details":{"packetSize":56,"limits":{}}})"));
  // The update ends with a read, whose answer names the probe "id-1"; this is why "p1" is set
  // again below.
  EXPECT_EQ(d.Id(), "id-1");

  // A probe that is already gone counts as deleted; any other refusal fails the delete.
  d.SetId("p1");
  auto del = resourceKestovarProbePingDelete(d, Meta());
  EXPECT_TRUE(del.ok()) << del.error().message();

  Serve({{"DELETE", "/probes/p1", 400, R"({"errorCode":2000,"errorMessage":"in use"})"}});
  d.SetId("p1");
  del = resourceKestovarProbePingDelete(d, Meta());
  ASSERT_FALSE(del.ok());
  EXPECT_EQ(del.error().message(),
            "delete failed: DELETE https://api.test/v1/" + kProbes + "/p1: 400 2000 in use");
  // A refused delete keeps the identifier, so the probe stays in the state and can be deleted
  // later.
  EXPECT_EQ(d.Id(), "p1");
}

TEST_F(ProbeOps, HTTPReadWritesTheAnswersTransactionsAndTotalLimits) {
  const std::string answer =
      R"({"id":"h1","type":"HTTP","interval":"ONE_MINUTE","agents":["DALLAS","NEW_YORK","DALLAS"],"threshold":1,)"
      R"("details":{"transactions":[{"method":"GET","url":"https://x/b"},)"
      R"({"method":"POST","url":"https://x/a","transmittedData":"d","followRedirects":true,)"
      R"("limits":{"run":{"warning":1,"critical":2,"fail":3}}}]%s}})";
  // `total` is pasted in right after the transactions array, so it brings its own leading comma or
  // is empty.
  struct Case {
    std::string name;
    std::string total;  // the answer's totalLimits member
    std::vector<Attrs> configured_totals;
    std::vector<int64_t> fails;  // fail of each total_limits block written
  };
  // The answer has at most one set of total limits, the configuration may have several. Without
  // one in the answer the configured blocks vanish. With a fail of 9 it replaces the first
  // configured block, and the second keeps its 2, giving {9, 2}.
  const std::vector<Case> cases = {
      {"no total limits in the answer", "", {{{"fail", Int(1)}}}, {}},
      {"the answer's first, configured extras kept",
       R"(,"totalLimits":{"fail":9})",
       {{{"fail", Int(1)}}, {{"fail", Int(2)}}},
       {9, 2}},
  };
  for (const auto& c : cases) {
    std::string body = answer;
    body.replace(body.find("%s"), 2, c.total);
    Serve({{"GET", "/probes/h1", 200, body}});
    auto d = http({{{"total_limits", BlockList(totalSchema(), c.configured_totals)}}});
    d.SetId("h1");
    auto st = resourceKestovarProbeHTTPRead(d, Meta());
    ASSERT_TRUE(st.ok()) << c.name << ": " << st.error().message();
    // The answer names "DALLAS" twice, and the set keeps one of them.
    EXPECT_EQ(d.GetSet("agents").Len(), 2) << c.name;
    const auto block = d.GetList("http_probe").at(0).AsMap();
    const auto& transactions = block.at("transaction").AsList();
    ASSERT_EQ(transactions.size(), 2u) << c.name;
    EXPECT_EQ(transactions[0].AsMap().at("url").AsString(), "https://x/b") << "answer order";
    EXPECT_EQ(transactions[1].AsMap().at("transmitted_data").AsString(), "d");
    EXPECT_TRUE(transactions[1].AsMap().at("follow_redirects").AsBool());
    EXPECT_EQ(limitsOfSet(transactions[1].AsMap().at("limit").AsSet()),
              (ksvrsdk::ProbeLimits{{{"run", {1, 2, 3}}}}));
    std::vector<int64_t> fails;
    for (const auto& t : block.at("total_limits").AsList())
      fails.push_back(t.AsMap().at("fail").AsInt());
    EXPECT_EQ(fails, c.fails) << c.name;
  }
}

// The answer carries details, but a read must not add a block that the configuration lacks. The
// other attributes are still updated, as the threshold of 4 shows.
TEST_F(ProbeOps, ABlockIsWrittenOnlyWhenTheResourceHasOne) {
  Serve({{"GET", "/probes/p1", 200, kPingAnswer}});
  auto d = ping({});
  d.SetId("p1");
  ASSERT_TRUE(resourceKestovarProbePingRead(d, Meta()).ok());
  EXPECT_TRUE(d.GetList("ping_probe").empty());
  EXPECT_EQ(d.GetInt("threshold"), 4);
}

}  // namespace
}  // namespace kestovar
