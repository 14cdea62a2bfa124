/*
 * Runs the provider's functions through a real Terraform host and checks what they return and how
 * they fail. The tables of good and bad calls are each turned into one configuration with an
 * output per row, named o0, o1 and so on by position. Good rows must give the same value in the
 * plan and after the apply; bad rows must each produce a diagnostic that names the parameter. The
 * documented examples are then applied together in one workspace and validated one at a time.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "fixture/host_test.h"

namespace {

using nlohmann::json;

// Needed at the top of each generated configuration: Terraform resolves the provider::kestovar::
// prefix through this local name. The source must match the address the fixture maps to the built
// provider.
const char* kRequiredProviders = R"(
terraform {
  required_providers {
    kestovar = { source = "kestovar/kestovar" }
  }
}
)";

// A null want skips the comparison with a fixed value; the plan and apply results are still
// compared with each other.
struct Good {
  const char* call;
  const char* want;  // JSON
};

// Add new rows at the end: the first test looks up o3 and o4 by position for its extra checks. The
// length row expects 3 because 600 characters split into 255 + 255 + 90.
const Good kGood[] = {
    {R"(fqdn("www", "example.com"))", R"("www.example.com.")"},
    {R"(fqdn("@", "example.com."))", R"("example.com.")"},
    {R"(relative_name("www.example.com.", "example.com."))", R"("www")"},
    {R"(txt_split(join("", [for i in range(300) : "a"])))", nullptr},  // checked by its join below
    {R"(txt_join(provider::kestovar::txt_split(join("", [for i in range(600) : "x"]))))", nullptr},
    {R"(length(provider::kestovar::txt_split(join("", [for i in range(600) : "x"]))))", "3"},
    {R"(ipv6_canonical("2001:0DB8:0:0:0:0:0:1"))", R"("2001:db8::1")"},
    {R"(reverse_name("192.0.2.1"))", R"("1.2.0.192.in-addr.arpa.")"},
    {R"(reverse_name("2001:db8::1"))",
     R"("1.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.8.b.d.0.1.0.0.2.ip6.arpa.")"},
    {R"(cidr_range("192.0.2.0/24"))", R"({"start":"192.0.2.0","end":"192.0.2.255"})"},
};

struct Bad {
  const char* call;
  const char* parameter;
  const char* detail;  // the start of the text after the parameter's name
};

// Each row breaks one rule of one argument. For a list, the detail also gives the zero-based
// position, so the null in ["a", null] is reported as strings[1].
const Bad kBad[] = {
    {R"(fqdn("a..b", "example.com"))", "name", R"("a..b" has an empty label)"},
    {R"(fqdn("www", "bad zone"))", "zone", R"("bad zone" contains a space)"},
    {R"(relative_name("www.example.org.", "example.com."))", "name",
     R"("www.example.org." is not in the zone example.com.)"},
    {R"(txt_join(["a", null]))", "strings", "strings[1] is null"},
    {R"(ipv6_canonical("192.0.2.1"))", "address", R"("192.0.2.1" is an IPv4 address)"},
    {R"(reverse_name("not-an-address"))", "address", R"("not-an-address" is not an IPv4)"},
    {R"(cidr_range("192.0.2.1/24"))", "cidr", R"("192.0.2.1/24" has host bits set)"},
};

// An expression of the list above: a call of ours unless it starts with a host function.
std::string expression(const char* call) {
  const std::string c = call;
  // Only the outermost call gets the prefix, which is why nested calls in the table spell it out.
  // "length(" is the one host function recognised; a row starting with another would need its own
  // case here.
  return c.rfind("length(", 0) == 0 ? c : "provider::kestovar::" + c;
}

class ProviderFunctions : public e2e::HostTest {
 protected:
  // Maps the source address to the directory of the freshly built provider, so the host runs that
  // build.
  ProviderFunctions()
      : HostTest({{"kestovar/kestovar", testsupport::DirName(KESTOVAR_PROVIDER_PATH)}}) {}

  // No provider block and no credentials anywhere: the host calls the functions on a provider
  // it never configures.
  std::map<std::string, std::string> env() const {
    return {{"KESTOVAR_USERNAME", ""}, {"KESTOVAR_PASSWORD", ""}};
  }
};

TEST_F(ProviderFunctions, PlanAndApplyGiveTheSameAnswers) {
  std::ostringstream config;
  config << kRequiredProviders;
  for (size_t i = 0; i < std::size(kGood); ++i) {
    config << "output \"o" << i << "\" { value = " << expression(kGood[i].call) << " }\n";
  }
  workspace_.WriteMain(config.str());

  // The plan is saved to a file because its values are read back as JSON by the show command that
  // follows.
  auto plan = workspace_.Run({"plan", "-no-color", "-out=plan.bin"}, env());
  ASSERT_TRUE(plan.ok()) << plan.out << plan.err;
  auto show = workspace_.Run({"show", "-json", "plan.bin"}, env());
  ASSERT_TRUE(show.ok()) << show.err;
  const json planned = json::parse(show.out)["planned_values"]["outputs"];

  // Applies without the saved plan, so the host evaluates the functions afresh and the comparison
  // below covers two separate runs.
  auto apply = workspace_.Run({"apply", "-no-color", "-auto-approve"}, env());
  ASSERT_TRUE(apply.ok()) << apply.out << apply.err;
  auto output = workspace_.Run({"output", "-json"}, env());
  ASSERT_TRUE(output.ok()) << output.err;
  const json applied = json::parse(output.out);

  for (size_t i = 0; i < std::size(kGood); ++i) {
    const std::string name = "o" + std::to_string(i);
    SCOPED_TRACE(kGood[i].call);
    EXPECT_EQ(planned[name]["value"], applied[name]["value"]);
    if (kGood[i].want != nullptr) {
      // Both sides are parsed JSON, so spacing and the order of object keys do not matter.
      EXPECT_EQ(applied[name]["value"], json::parse(kGood[i].want));
    }
  }
  // The 300 characters of row o3 must fill the first string to the limit of 255 and leave 45 for
  // the second.
  EXPECT_EQ(applied["o3"]["value"][0].get<std::string>().size(), 255u);
  EXPECT_EQ(applied["o3"]["value"][1].get<std::string>().size(), 45u);
  EXPECT_EQ(applied["o4"]["value"], std::string(600, 'x'));
}

TEST_F(ProviderFunctions, BadArgumentsNameTheParameter) {
  std::ostringstream config;
  config << kRequiredProviders;
  for (size_t i = 0; i < std::size(kBad); ++i) {
    config << "output \"o" << i << "\" { value = " << expression(kBad[i].call) << " }\n";
  }
  workspace_.WriteMain(config.str());

  // With -json the host prints one JSON object per line on stdout, diagnostics included. All bad
  // calls share this one plan, so the host has to report every failure and not just the first.
  auto plan = workspace_.Run({"plan", "-json"}, env());
  EXPECT_FALSE(plan.ok());
  std::vector<std::string> details;
  std::istringstream lines(plan.out);
  for (std::string line; std::getline(lines, line);) {
    // With exceptions turned off, a line that is not JSON comes back as a discarded value and is
    // skipped.
    auto message = json::parse(line, nullptr, false);
    if (message.is_discarded() || message.value("type", "") != "diagnostic") continue;
    const auto& d = message["diagnostic"];
    if (d["severity"] != "error") continue;
    // Checked for every error, so an unrelated mistake in the generated configuration fails the
    // test too.
    EXPECT_EQ(d["summary"], "Invalid function argument");
    details.push_back(d.value("detail", ""));
  }
  for (const auto& bad : kBad) {
    const std::string want =
        std::string("Invalid value for \"") + bad.parameter + "\" parameter: " + bad.detail;
    bool found = false;
    // Matches only the start of the detail, which lets a message go on after the expected words.
    // The order of the diagnostics does not matter.
    for (const auto& d : details) found = found || d.rfind(want, 0) == 0;
    EXPECT_TRUE(found) << bad.call << " wanted: " << want << "\n" << plan.out;
  }
}

// An example's text without its leading `terraform` block, which each example has so that it
// works when copied out on its own.
std::string withoutTerraformBlock(const std::string& text) {
  // Terraform accepts one required_providers block per module, and the shared main file already
  // has it. The block must be the very first text; after a leading comment it would stay in.
  if (text.rfind("terraform {", 0) != 0) return text;
  // Finds the first closing brace that stands alone at the start of a line. Indented braces inside
  // the block don't match, and the 3 skips the newline, the brace and the newline after it.
  const size_t end = text.find("\n}\n");
  return end == std::string::npos ? text : text.substr(end + 3);
}

// The documented examples (examples/functions/<name>/function.tf), all in one configuration,
// give what their comments say.
TEST_F(ProviderFunctions, DocumentedExamplesApply) {
  namespace fs = std::filesystem;
  workspace_.WriteMain(kRequiredProviders);
  for (const auto& entry :
       fs::directory_iterator(fs::path(KESTOVAR_SOURCE_DIR) / "examples" / "functions")) {
    std::ifstream in(entry.path() / "function.tf");
    std::stringstream text;
    text << in.rdbuf();
    // Every example is called function.tf, so the directory name serves as the file name to keep
    // them from overwriting each other. Since all share one module, their output names must be
    // unique as well.
    workspace_.WriteFile(entry.path().filename().string() + ".tf",
                         withoutTerraformBlock(text.str()));
  }
  auto apply = workspace_.Run({"apply", "-no-color", "-auto-approve"}, env());
  ASSERT_TRUE(apply.ok()) << apply.out << apply.err;
  const json out = json::parse(workspace_.Run({"output", "-json"}, env()).out);
  EXPECT_EQ(out["www_fqdn"]["value"], "www.example.com.");
  EXPECT_EQ(out["apex_fqdn"]["value"], "example.com.");
  EXPECT_EQ(out["mail_owner_name"]["value"], "mail");
  EXPECT_EQ(out["spf_policy"]["value"], "v=spf1 include:_spf.example.com -all");
  EXPECT_EQ(out["canonical_address"]["value"], "2001:db8::1");
  EXPECT_EQ(out["ptr_name_v4"]["value"], "10.2.0.192.in-addr.arpa.");
  EXPECT_EQ(out["office_range"]["value"],
            json::parse(R"({"start":"198.51.100.0","end":"198.51.100.255"})"));
  EXPECT_EQ(out["ascii_zone"]["value"], "xn--bcher-kva.example.");
  EXPECT_EQ(out["unicode_zone"]["value"], "bücher.example");
  EXPECT_EQ(out["spf_lookups"]["value"], 3);
  // The example may split its key into any number of strings; only the TXT limit of 255 bytes for
  // each is checked.
  for (const auto& s : out["dkim_strings"]["value"]) EXPECT_LE(s.get<std::string>().size(), 255u);
}

// Called while the suite is being registered, before any test body runs. Directory iteration has
// no defined order, so the names are sorted to keep the order of the tests stable.
std::vector<std::string> functionExamples() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(
           std::filesystem::path(KESTOVAR_SOURCE_DIR) / "examples" / "functions")) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class FunctionExample : public ProviderFunctions,
                        public ::testing::WithParamInterface<std::string> {};

// Each example works when copied out on its own, as a user would from the docs.
TEST_P(FunctionExample, ValidatesOnItsOwn) {
  std::ifstream in(std::filesystem::path(KESTOVAR_SOURCE_DIR) / "examples" / "functions" /
                   GetParam() / "function.tf");
  std::stringstream text;
  text << in.rdbuf();
  // Written unchanged with its own terraform block, so an example that forgot the block can pass
  // the combined test but not this one.
  workspace_.WriteMain(text.str());
  auto validate = workspace_.Run({"validate", "-no-color"}, env());
  EXPECT_TRUE(validate.ok()) << validate.out << validate.err;
}

// The directory name becomes the test name, so it may hold only letters, digits and underscores,
// as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Examples, FunctionExample, ::testing::ValuesIn(functionExamples()),
                         [](const auto& info) { return info.param; });

}  // namespace
