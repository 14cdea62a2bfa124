/*
 * Checks how the provider compares and validates DNS data, driven by two tables of resource bodies
 * that configOf() turns into one configuration each. The first test applies every case in one
 * spelling, then expects an empty plan for an equivalent spelling and the listed action for a real
 * difference. It also rewrites records in the emulator's store, to tell a change of spelling at
 * the service from real drift. The second test expects each invalid body to fail at validate with
 * its own message, and the valid counterparts to pass with warnings at most. Its runs must not
 * send a single request to the emulator.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "fixture/kestovar_fixture.h"

namespace {

using nlohmann::json;

// Longer than the 255 bytes that one DNS character string can hold, so as TXT data it has to be
// split into pieces of 255 and 45.
const std::string kLongText(300, 'x');

// One record set written in three ways: `first` is applied, `same` says the same in another
// form, `changed` differs for real. Each form is the resource's body below its labels.
struct FormCase {
  // Resource type and name joined by a dot. configOf() splits it for the block header, and the
  // test searches the plan output for it as the resource address.
  std::string label;
  // An empty `same` or `changed` means that the case keeps its first form in that round.
  std::string first, same, changed;
  std::string action;  // what the plan of `changed` does: "updated in-place", "replaced", ""
};

// The rdata is a complete list expression and goes in as it is, while the other values are put in
// quotes. The ttl is a string so that a spelling such as "0300" reaches the provider unchanged.
std::string recordBody(const std::string& name, const std::string& type, const std::string& rdata,
                       const std::string& ttl = "300", const std::string& zone = "example.com.") {
  return "  zone  = \"" + zone + "\"\n  name  = \"" + name + "\"\n  type  = \"" + type +
         "\"\n  ttl   = \"" + ttl + "\"\n  rdata = " + rdata + "\n";
}

// Only the first host varies; the second is a fixed catch-all. The no_response block holds the
// single code AQ, which the drift check later extends at the service.
std::string dirpoolBody(const std::string& name, const std::string& host, bool no_response) {
  return "  zone        = \"example.com.\"\n  name        = \"" + name +
         "\"\n  type        = \"AAAA\"\n  description = \"by region\"\n"
         "  rdata {\n    host = \"" +
         host +
         "\"\n    geo_info {\n      codes = [\"DE\"]\n    }\n  }\n"
         "  rdata {\n    host               = \"2001:db8::99\"\n"
         "    all_non_configured = true\n  }\n" +
         (no_response ? "  no_response {\n    geo_info {\n      codes = [\"AQ\"]\n    }\n  }\n"
                      : "");
}

std::string pool(const std::string& name) {
  return "  zone = \"example.com.\"\n  name = \"" + name +
         "\"\n  description = \"pool\"\n  rdata = [\"192.0.2.1\"]\n";
}

// Takes the ttl as a number. The overload further down takes it as text, and the type of the
// second argument decides which one a call gets.
std::string tcpoolBody(const std::string& name, int ttl) {
  return "  zone        = \"example.com.\"\n  name        = \"" + name +
         "\"\n  description = \"pool\"\n  ttl         = " + std::to_string(ttl) +
         "\n  rdata {\n    host = \"192.0.2.1\"\n  }\n";
}

// The probe names its record by a literal, which gives Terraform no reference to order by. Without
// depends_on it could create the probe before the record set ttl.example.com. exists.
std::string pingProbe(const std::string& name, int threshold) {
  return "  zone      = \"example.com.\"\n  name      = \"" + name +
         "\"\n  agents    = [\"DALLAS\"]\n  threshold = " + std::to_string(threshold) +
         "\n  depends_on = [kestovar_record.ttl]\n";
}

std::vector<FormCase> formCases() {
  // The long text as one list item made of two quoted strings, 255 and 45 bytes, which must count
  // as equal to the unsplit text.
  const std::string split =
      "[\"\\\"" + kLongText.substr(0, 255) + "\\\" \\\"" + kLongText.substr(255) + "\\\"\"]";
  // Names compare without case and relative to the zone, so "rel" in example.com. equals
  // "REL.example.com." in EXAMPLE.com, and "@" is the zone itself. Numbers compare by value: ttl
  // "0300" is 300 and MX preference "010" is 10. IPv6 addresses compare expanded: 2001:db8:0:0:1::
  // and 2001:DB8::1:0:0:0 are both 2001:db8:0:0:1:0:0:0. The order of rdata items does not count.
  // TXT content keeps its case, so "V=SPF1 -all" is a real change, while the quotes around it are
  // not.
  return {
      {"kestovar_record.relative", recordBody("rel", "A", R"(["192.0.2.1"])"),
       recordBody("REL.example.com.", "A", R"(["192.0.2.1"])", "300", "EXAMPLE.com"),
       recordBody("other", "A", R"(["192.0.2.1"])"), "replaced"},
      {"kestovar_record.ttl", recordBody("ttl", "A", R"(["192.0.2.2"])", "0300"),
       recordBody("ttl", "A", R"(["192.0.2.2"])", "300"),
       recordBody("ttl", "A", R"(["192.0.2.2"])", "301"), "updated in-place"},
      {"kestovar_record.aaaa", recordBody("v6", "AAAA", R"(["2001:db8::1", "2001:db8:0:0:1::"])"),
       recordBody("v6", "AAAA", R"(["2001:DB8::1:0:0:0", "2001:0DB8:0:0:0:0:0:1"])"),
       recordBody("v6", "AAAA", R"(["2001:db8::2", "2001:db8:0:0:1::"])"), "updated in-place"},
      {"kestovar_record.cname", recordBody("alias", "CNAME", R"(["Target.Example.com."])"),
       recordBody("alias", "CNAME", R"(["target.example.com"])"),
       recordBody("alias", "CNAME", R"(["other.example.com."])"), "updated in-place"},
      {"kestovar_record.ns", recordBody("sub", "NS", R"(["ns1.example.net.", "ns2.example.net."])"),
       recordBody("sub", "NS", R"(["NS2.EXAMPLE.NET", "ns1.example.net"])"),
       recordBody("sub", "NS", R"(["ns1.example.net.", "ns3.example.net."])"), "updated in-place"},
      {"kestovar_record.ptr", recordBody("1", "PTR", R"(["host.example.com."])"),
       recordBody("1", "PTR", R"(["HOST.example.com"])"), "", ""},
      {"kestovar_record.mx",
       recordBody("mail", "MX", R"(["10 mail.example.com.", "20 backup.example.com."])"),
       recordBody("mail", "MX", R"(["20 BACKUP.example.com", "010 mail.example.com"])"),
       recordBody("mail", "MX", R"(["10 mail.example.com.", "30 backup.example.com."])"),
       "updated in-place"},
      {"kestovar_record.srv", recordBody("_sip._tcp", "SRV", R"(["10 5 5060 sip.example.com."])"),
       recordBody("_sip._tcp", "SRV", R"(["10 5 5060 SIP.example.com"])"),
       recordBody("_sip._tcp", "SRV", R"(["10 5 5061 sip.example.com."])"), "updated in-place"},
      {"kestovar_record.txt", recordBody("spf", "TXT", R"(["v=spf1 -all"])"),
       recordBody("spf", "TXT", R"(["\"v=spf1 -all\""])"),
       recordBody("spf", "TXT", R"(["V=SPF1 -all"])"), "updated in-place"},
      {"kestovar_record.quoted", recordBody("quoted", "TXT", R"(["\"quoted text\""])"),
       recordBody("quoted", "TXT", R"(["quoted text"])"), "", ""},
      {"kestovar_record.long", recordBody("long", "TXT", "[\"" + kLongText + "\"]"),
       recordBody("long", "TXT", split), "", ""},
      {"kestovar_record.caa", recordBody("@", "CAA", R"(["0 issue \"ca.example.net\""])"),
       recordBody("example.com.", "CAA", R"(["0 ISSUE ca.example.net"])"),
       recordBody("@", "CAA", R"(["0 issue \"other.example.net\""])"), "updated in-place"},
      {"kestovar_record.imported", recordBody("imp", "A", R"(["192.0.2.7"])", "300", "example.com"),
       "", "", ""},
      {"kestovar_tcpool.tc", tcpoolBody("tc", 300), tcpoolBody("TC.example.com", 300),
       tcpoolBody("tc", 600), "updated in-place"},
      {"kestovar_probe_ping.ping", pingProbe("ttl", 1), pingProbe("TTL.example.com.", 1),
       pingProbe("ttl", 2), "updated in-place"},
      {"kestovar_rdpool.rd", pool("rd"), pool("RD.example.com."), pool("rd2"), "replaced"},
      {"kestovar_dirpool.dir", dirpoolBody("dir", "2001:db8::10", true),
       dirpoolBody("dir.example.com.", "2001:DB8:0::10", true),
       dirpoolBody("dir", "2001:db8::11", true), "updated in-place"},
  };
}

// The member pointer selects which form to write. A case without that form falls back to `first`,
// because a resource missing from the configuration would be planned for destruction. The label
// "kestovar_record.ttl" becomes the header resource "kestovar_record" "ttl".
std::string configOf(const std::vector<FormCase>& cases, std::string FormCase::*form) {
  std::string out;
  for (const auto& c : cases) {
    const std::string& body = (c.*form).empty() ? c.first : c.*form;
    size_t dot = c.label.find('.');
    out += "resource \"" + c.label.substr(0, dot) + "\" \"" + c.label.substr(dot + 1) + "\" {\n" +
           body + "}\n";
  }
  return out;
}

class DnsFormsE2E : public e2e::KestovarTest {
 protected:
  // The requests that changed something at the service since the log was last emptied.
  std::vector<std::string> changes() {
    std::vector<std::string> out;
    for (const auto& r : emulator_.Admin("GET", "/__admin/requests")) {
      // Reads are skipped, and so are token requests: signing in is not a GET but changes no
      // record.
      if (r["method"] != "GET" &&
          r["path"].get<std::string>().find("/authorization/token") == std::string::npos) {
        out.push_back(r["method"].get<std::string>() + " " + r["path"].get<std::string>());
      }
    }
    return out;
  }
  json stored(const std::string& type, const std::string& owner) {
    for (const auto& r : StoredRRSets()) {
      if (r["rrtype"] == type && r["ownerName"] == owner) return r;
    }
    // Reports the missing record set without ending the test, since a function with a return value
    // cannot use ASSERT. The caller goes on with an empty object.
    ADD_FAILURE() << "no " << type << " " << owner;
    return json::object();
  }
};

TEST_F(DnsFormsE2E, ADifferenceOnlyInFormPlansNothing) {
  const auto cases = formCases();
  // The configuration has to be written before the import, which needs a matching resource block
  // to import into.
  workspace_.WriteMain(Main(configOf(cases, &FormCase::first)));
  // Imported by its fully qualified name, configured relative to a zone without the dot.
  emulator_.Admin("POST", "/__admin/store/rrsets",
                  {{"zone", "example.com."},
                   {"ownerName", "imp.example.com."},
                   {"rrtype", "A"},
                   {"ttl", 300},
                   {"rdata", {"192.0.2.7"}},
                   {"profile", nullptr}});
  auto imported = Terraform(
      {"import", "-no-color", "kestovar_record.imported", "example.com./imp.example.com./A"});
  ASSERT_EQ(imported.exit_code, 0) << imported.out << imported.err;
  // The state now holds the full name, while the configuration says "imp" in zone "example.com".
  // The apply below must see no difference between the two.
  EXPECT_EQ(StateAttributes("kestovar_record.imported")["name"], "imp.example.com.");
  auto created = Terraform({"apply", "-auto-approve", "-no-color"});
  ASSERT_EQ(created.exit_code, 0) << created.out << created.err;
  // All cases but the imported one are new: 17 cases give 16 added. A change to the imported
  // record would break the "0 changed" part.
  EXPECT_NE(created.out.find(std::to_string(cases.size() - 1) + " added, 0 changed, 0 destroyed"),
            std::string::npos)
      << created.out;

  // The service answering in its own form leaves the configured form in the state.
  json aaaa = stored("AAAA", "v6.example.com.");
  // The same two addresses in another spelling and order, stored as if the service had normalized
  // them its own way.
  aaaa["rdata"] = {"2001:0db8:0:0:1:0:0:0", "2001:DB8::1"};
  emulator_.Admin("POST", "/__admin/store/rrsets", aaaa);
  json txt = stored("TXT", "long.example.com.");
  txt["rdata"] = {"\"" + kLongText.substr(0, 255) + "\" \"" + kLongText.substr(255) + "\""};
  emulator_.Admin("POST", "/__admin/store/rrsets", txt);
  // A refresh-only apply takes what the service answers into the state and leaves the resources
  // alone. The checks below therefore see exactly what the provider makes of the foreign spelling.
  auto refresh = Terraform({"apply", "-refresh-only", "-auto-approve", "-no-color"});
  ASSERT_EQ(refresh.exit_code, 0) << refresh.out << refresh.err;
  json v6 = StateAttributes("kestovar_record.aaaa")["rdata"];
  // The rdata is compared as a set, so it is sorted first. As text "2001:db8:0:0:1::" comes before
  // "2001:db8::1", because '0' sorts before ':'.
  std::sort(v6.begin(), v6.end());
  EXPECT_EQ(v6, json({"2001:db8:0:0:1::", "2001:db8::1"}));
  EXPECT_EQ(StateAttributes("kestovar_record.long")["rdata"], json({kLongText}));
  EXPECT_EQ(StateAttributes("kestovar_record.quoted")["rdata"], json({"\"quoted text\""}));
  EXPECT_EQ(StateAttributes("kestovar_record.ttl")["ttl"], "0300");

  auto unchanged = Plan();
  EXPECT_EQ(unchanged.exit_code, 0) << unchanged.out << unchanged.err;

  // Empties the request log, so that changes() below does not count the requests that created the
  // records.
  emulator_.Admin("DELETE", "/__admin/requests");
  workspace_.WriteMain(Main(configOf(cases, &FormCase::same)));
  auto same = Plan();
  EXPECT_EQ(same.exit_code, 0) << same.out << same.err;
  auto apply = Terraform({"apply", "-auto-approve", "-no-color"});
  EXPECT_EQ(apply.exit_code, 0) << apply.out << apply.err;
  EXPECT_NE(apply.out.find("0 added, 0 changed, 0 destroyed"), std::string::npos) << apply.out;
  // The summary line alone could hide a write that changes nothing, so the log must be free of
  // them too.
  EXPECT_TRUE(changes().empty()) << json(changes()).dump();

  // Real differences plan as they always did; a no_response changed at the service is drift.
  json dir = stored("AAAA", "dir.example.com.");
  // Adds AX to the AQ that is configured. The plan has to show this code as something to remove,
  // which the last check of the test looks for.
  dir["profile"]["noResponse"] = {{"geoInfo", {{"name", ""}, {"codes", {"AQ", "AX"}}}}};
  emulator_.Admin("POST", "/__admin/store/rrsets", dir);
  workspace_.WriteMain(Main(configOf(cases, &FormCase::changed)));
  auto changed = Plan();
  EXPECT_EQ(changed.exit_code, 2) << changed.out << changed.err;
  size_t updates = 0, replacements = 0;
  for (const auto& c : cases) {
    // The trailing space ends the address, so a label that is the beginning of a longer one does
    // not match it.
    const std::string header = "# " + c.label + " ";
    size_t at = changed.out.find(header);
    // These cases still have their first form in the configuration and must not be mentioned in
    // the plan at all.
    if (c.action.empty()) {
      EXPECT_EQ(at, std::string::npos) << c.label << "\n" << changed.out;
      continue;
    }
    // Must end the test on failure, because substr() throws when it starts at npos.
    ASSERT_NE(at, std::string::npos) << c.label << "\n" << changed.out;
    const std::string line = changed.out.substr(at, changed.out.find('\n', at) - at);
    if (c.action == "replaced") {
      ++replacements;
      EXPECT_NE(line.find("must be replaced"), std::string::npos) << line;
    } else {
      ++updates;
      EXPECT_NE(line.find("will be updated in-place"), std::string::npos) << line;
    }
  }
  // A replacement counts once as an addition and once as a destroy. The table has 2 replacements
  // and 11 updates, so the line reads 2 to add, 11 to change, 2 to destroy.
  EXPECT_NE(changed.out.find("Plan: " + std::to_string(replacements) + " to add, " +
                             std::to_string(updates) + " to change, " +
                             std::to_string(replacements) + " to destroy"),
            std::string::npos)
      << changed.out;
  EXPECT_NE(changed.out.find("\"AX\""), std::string::npos) << changed.out;
}

}  // namespace

namespace {

// A configuration refused at plan time, and its valid form.
struct InvalidCase {
  std::string label;
  // Both forms are required here: this table's configOf() has no fallback for an empty one.
  std::string invalid, valid;
  std::string message;  // the error's summary
};

// The block is inserted as it is, so a case can repeat a nested block that may appear only once.
std::string probe(const std::string& block) {
  return "  zone      = \"example.com.\"\n  name      = \"www\"\n  agents    = [\"DALLAS\"]\n"
         "  threshold = 1\n" +
         block;
}

// The ttl is text written without quotes, which allows 2147483648, one more than a 32-bit int can
// hold. The second parameter becomes the host of the only rdata block.
std::string tcpoolBody(const std::string& ttl, const std::string& rdata) {
  return "  zone        = \"example.com.\"\n  name        = \"tc\"\n  description = \"pool\"\n"
         "  ttl         = " +
         ttl + "\n  rdata {\n    host = \"" + rdata + "\"\n  }\n";
}

// Puts `count` geo_info blocks into one and the same rdata block, where at most one is accepted.
std::string geoBlocks(int count) {
  std::string out =
      "  zone        = \"example.com.\"\n  name        = \"dir\"\n"
      "  type        = \"A\"\n  description = \"d\"\n  rdata {\n"
      "    host               = \"192.0.2.1\"\n    all_non_configured = true\n";
  for (int i = 0; i < count; ++i) out += "    geo_info {\n      codes = [\"FR\"]\n    }\n";
  return out + "  }\n";
}

std::vector<InvalidCase> invalidCases() {
  const std::string string256(256, 't');
  return {
      {"kestovar_record.a_range", recordBody("a1", "A", R"(["999.1.1.1"])"),
       recordBody("a1", "A", R"(["192.0.2.1"])"),
       "kestovar_record: rdata \"999.1.1.1\" is not an IPv4 address in dotted-quad form"},
      {"kestovar_record.a_v6", recordBody("a2", "A", R"(["2001:db8::1"])"),
       recordBody("a2", "AAAA", R"(["2001:db8::1"])"),
       "kestovar_record: rdata \"2001:db8::1\" is not an IPv4 address"},
      {"kestovar_record.aaaa_v4", recordBody("a3", "AAAA", R"(["192.0.2.1"])"),
       recordBody("a3", "AAAA", R"(["::ffff:192.0.2.1"])"),
       "kestovar_record: rdata \"192.0.2.1\" is an IPv4 address; an AAAA record needs IPv6"},
      {"kestovar_record.cname_two",
       recordBody("c", "CNAME", R"(["a.example.com.", "b.example.com."])"),
       recordBody("c", "CNAME", R"(["a.example.com."])"),
       "kestovar_record: rdata of type CNAME holds 2 targets"},
      {"kestovar_record.mx_no_preference", recordBody("m", "MX", R"(["mail.example.com."])"),
       recordBody("m", "MX", R"(["10 mail.example.com."])"),
       "kestovar_record: rdata \"mail.example.com.\" is not MX data"},
      {"kestovar_record.srv_port", recordBody("s", "SRV", R"(["10 5 70000 sip.example.com."])"),
       recordBody("s", "SRV", R"(["10 5 7000 sip.example.com."])"),
       "kestovar_record: rdata \"10 5 70000 sip.example.com.\" is not SRV data"},
      {"kestovar_record.caa_flags", recordBody("@", "CAA", R"(["256 issue \"ca.example.net\""])"),
       recordBody("@", "CAA", R"(["128 issue \"ca.example.net\""])"),
       "kestovar_record: rdata \"256 issue \\\"ca.example.net\\\"\" is not CAA data"},
      {"kestovar_record.txt_string", recordBody("t", "TXT", "[\"\\\"" + string256 + "\\\"\"]"),
       recordBody("t", "TXT", "[\"" + string256 + "\"]"), "holds a quoted string of 256 bytes"},
      {"kestovar_record.ttl_negative", recordBody("n", "A", R"(["192.0.2.1"])", "-1"),
       recordBody("n", "A", R"(["192.0.2.1"])", "0"),
       "kestovar_record: ttl \"-1\" is outside 0 to 2147483647 seconds"},
      {"kestovar_tcpool.tc", tcpoolBody("2147483648", "192.0.2.300"),
       tcpoolBody("2147483647", "192.0.2.30"),
       "kestovar_tcpool: ttl \"2147483648\" is outside 0 to 2147483647 seconds"},
      {"kestovar_dirpool.dir", geoBlocks(2), geoBlocks(1),
       "geo_info: only 0 or 1 blocks alowed, got: 2"},
      {"kestovar_probe_ping.ping",
       probe("  ping_probe {\n    packets = 3\n  }\n  ping_probe {\n    packets = 4\n  }\n"),
       probe("  ping_probe {\n    packets = 3\n  }\n"),
       "Could not load kestovar_probe_ping configuration: ping_probe: only 0 or 1 blocks alowed, "
       "got: 2"},
      {"kestovar_probe_http.http", probe("  http_probe {\n  }\n  http_probe {\n  }\n"),
       probe("  http_probe {\n  }\n"),
       "Could not load kestovar_probe_http configuration: http_probe: only 0 or 1 blocks alowed, "
       "got: 2"},
  };
}

std::string configOf(const std::vector<InvalidCase>& cases, std::string InvalidCase::*form) {
  std::string out;
  for (const auto& c : cases) {
    size_t dot = c.label.find('.');
    out += "resource \"" + c.label.substr(0, dot) + "\" \"" + c.label.substr(dot + 1) + "\" {\n" +
           c.*form + "}\n";
  }
  return out;
}

// Warnings the valid configuration still gets: data the service may take, pools that may not
// answer as meant.
const char kWarnings[] = R"(
resource "kestovar_record" "leading_zero" {
  zone  = "example.com."
  name  = "z"
  type  = "A"
  rdata = ["010.0.0.1"]
}

resource "kestovar_dirpool" "overlap" {
  zone        = "example.com."
  name        = "overlap"
  type        = "A"
  description = "d"
  rdata {
    host = "192.0.2.1"
    geo_info {
      name  = "europe"
      codes = ["DE", "FR"]
    }
  }
  rdata {
    host = "192.0.2.2"
    geo_info {
      name  = "dach"
      codes = ["DE", "AT"]
    }
  }
}

resource "kestovar_tcpool" "no_backup" {
  zone        = "example.com."
  name        = "nb"
  description = "pool"
  rdata {
    host           = "192.0.2.1"
    failover_delay = 30
  }
}
)";

class RecordChecksE2E : public e2e::KestovarTest {};

TEST_F(RecordChecksE2E, InvalidValuesFailAtValidateNamingTheAttribute) {
  const auto cases = invalidCases();
  // All invalid resources go into one configuration, so a single run must report every one of
  // them; an error in one may not hide the others.
  workspace_.WriteMain(Main(configOf(cases, &InvalidCase::invalid)));
  auto validate = Terraform({"validate", "-no-color"});
  EXPECT_EQ(validate.exit_code, 1) << validate.out << validate.err;
  const std::string out = validate.out + validate.err;
  for (const auto& c : cases) {
    // Searches backwards from the message to the heading of its own error block. If the message is
    // missing, the search starts at the end of the output and the assertion below ends the test
    // before the position is used.
    size_t at = out.rfind("Error: ", out.find(c.message));
    ASSERT_NE(out.find(c.message), std::string::npos) << c.label << "\n" << out;
    // The block ends at the next heading. For the last error this is npos, and substr() then takes
    // everything up to the end.
    size_t next = out.find("Error: ", at + 1);
    // Ties the message to its resource, as two cases could otherwise swap errors unnoticed. The
    // comma closes the address, so a longer name does not match.
    EXPECT_NE(out.substr(at, next - at).find("with " + c.label + ","), std::string::npos)
        << c.label << "\n"
        << out.substr(at, next - at);
  }
  auto plan = Plan();
  EXPECT_EQ(plan.exit_code, 1) << plan.out << plan.err;
  // Neither validate nor plan may contact the service while the configuration is invalid.
  EXPECT_TRUE(emulator_.Admin("GET", "/__admin/requests").empty());

  // The resources that only earn warnings are added to the valid forms, and the exit code must
  // still be 0.
  workspace_.WriteMain(Main(configOf(cases, &InvalidCase::valid) + kWarnings));
  auto valid = Terraform({"validate", "-no-color"});
  EXPECT_EQ(valid.exit_code, 0) << valid.out << valid.err;
  // The code DE is in both "europe" and "dach". The same pool has no all_non_configured entry,
  // which causes the third warning, and the tcpool sets a failover delay of 30 without a backup.
  for (const char* warning :
       {"Warning: kestovar_record: rdata \"010.0.0.1\" writes a number with a leading zero",
        "Warning: kestovar_dirpool: the region code DE is in 2 geo groups",
        "Warning: kestovar_dirpool: no group for all other requesters",
        "Warning: kestovar_tcpool: a failover delay without a backup record"}) {
    EXPECT_NE((valid.out + valid.err).find(warning), std::string::npos) << warning << "\n"
                                                                        << valid.out << valid.err;
  }
  EXPECT_TRUE(emulator_.Admin("GET", "/__admin/requests").empty());
}

}  // namespace
