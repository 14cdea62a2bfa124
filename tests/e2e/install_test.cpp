// Installing the provider as a user would, without development overrides: `cmake --install`
// to a filesystem mirror, the release zip as a packed mirror, and `terraform init` with a CLI
// configuration whose only installation method is that mirror.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "kestovar_fixture.h"
#include "support/temp_dir.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

const std::string kVersion = KESTOVAR_VERSION;
const std::string kName = "terraform-provider-kestovar";

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

testsupport::ProcessResult run(std::vector<std::string> argv) {
  testsupport::ProcessOptions options;
  options.argv = std::move(argv);
  return testsupport::RunProcess(options);
}

// The descriptions missing from a block of `terraform providers schema -json`, by path.
void undescribed(const nlohmann::json& block, const std::string& path,
                 std::vector<std::string>& out) {
  const auto attributes = block.value("attributes", nlohmann::json::object());
  for (const auto& [name, a] : attributes.items()) {
    if (a.value("description", "").empty()) out.push_back(path + "." + name);
  }
  const auto blocks = block.value("block_types", nlohmann::json::object());
  for (const auto& [name, b] : blocks.items()) {
    if (b["block"].value("description", "").empty()) out.push_back(path + "." + name);
    undescribed(b["block"], path + "." + name, out);
  }
}

class InstallTest : public KestovarTest {
 protected:
  void expectNoOverrideWarning(const testsupport::ProcessResult& r) {
    EXPECT_EQ((r.out + r.err).find("development overrides"), std::string::npos) << r.out << r.err;
  }

  testsupport::TempDir tmp_;
};

TEST_F(InstallTest, VersionIsTheProjectVersion) {
  auto r = run({KESTOVAR_PROVIDER_PATH, "--version"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, kName + " " + kVersion + "\n");
}

TEST_F(InstallTest, InstalledMirrorServesInitApplyAndTheSchema) {
  const fs::path mirror = fs::path(tmp_.path()) / "mirror";
  auto install =
      run({KESTOVAR_CMAKE_COMMAND, "--install", KESTOVAR_BINARY_DIR, "--prefix", mirror.string()});
  ASSERT_EQ(install.exit_code, 0) << install.out << install.err;
  EXPECT_TRUE(fs::exists(mirror / "registry.terraform.io/kestovar/kestovar" / kVersion /
                         "linux_amd64" / (kName + "_v" + kVersion)));

  workspace_.UseFilesystemMirrorOnly(mirror.string());
  workspace_.WriteMain(readFile(fs::path(KESTOVAR_SOURCE_DIR) / "examples/basic/main.tf"));
  auto init = Terraform({"init", "-input=false", "-no-color"});
  ASSERT_EQ(init.exit_code, 0) << init.out << init.err;
  EXPECT_NE(init.out.find("Installing kestovar/kestovar v" + kVersion), std::string::npos)
      << init.out;
  expectNoOverrideWarning(init);

  auto apply = Terraform({"apply", "-auto-approve", "-input=false", "-no-color"});
  ASSERT_EQ(apply.exit_code, 0) << apply.out << apply.err;
  expectNoOverrideWarning(apply);
  EXPECT_FALSE(StoredRRSets().empty());
  auto plan = Plan();
  EXPECT_EQ(plan.exit_code, 0) << plan.out << plan.err;

  auto schema = Terraform({"providers", "schema", "-json"});
  ASSERT_EQ(schema.exit_code, 0) << schema.err;
  auto json = nlohmann::json::parse(schema.out, nullptr, false);
  ASSERT_FALSE(json.is_discarded());
  const auto& provider = json["provider_schemas"]["registry.terraform.io/kestovar/kestovar"];
  std::vector<std::string> missing;
  undescribed(provider["provider"]["block"], "provider", missing);
  for (const auto& [type, s] : provider["resource_schemas"].items()) {
    if (s["block"].value("description", "").empty()) missing.push_back(type);
    undescribed(s["block"], type, missing);
  }
  EXPECT_FALSE(provider["resource_schemas"].empty());
  EXPECT_TRUE(missing.empty()) << ::testing::PrintToString(missing);

  auto destroy = Terraform({"destroy", "-auto-approve", "-input=false", "-no-color"});
  EXPECT_EQ(destroy.exit_code, 0) << destroy.out << destroy.err;
  EXPECT_TRUE(StoredRRSets().empty());
}

TEST_F(InstallTest, ReleaseZipIsAPackedMirrorWhoseChecksumIsListed) {
  const fs::path release = fs::path(tmp_.path()) / "release";
  auto made =
      run({KESTOVAR_CMAKE_COMMAND, "-DPROVIDER=" + std::string(KESTOVAR_PROVIDER_PATH),
           "-DVERSION=" + kVersion, "-DOS_ARCH=linux_amd64",
           "-DMANIFEST=" + std::string(KESTOVAR_SOURCE_DIR) + "/terraform-registry-manifest.json",
           "-DOUT=" + release.string(), "-P",
           std::string(KESTOVAR_SOURCE_DIR) + "/cmake/release.cmake"});
  ASSERT_EQ(made.exit_code, 0) << made.out << made.err;
  const std::string zip = kName + "_" + kVersion + "_linux_amd64.zip";
  const auto manifest = nlohmann::json::parse(
      readFile(release / (kName + "_" + kVersion + "_manifest.json")), nullptr, false);
  EXPECT_EQ(manifest["metadata"]["protocol_versions"], nlohmann::json({"5.0"}));
  const std::string sums = readFile(release / (kName + "_" + kVersion + "_SHA256SUMS"));
  const size_t line = sums.find("  " + zip + "\n");
  ASSERT_NE(line, std::string::npos) << sums;
  ASSERT_GE(line, 64u);
  auto sha256 = run({"sha256sum", (release / zip).string()});
  EXPECT_EQ(sums.substr(line - 64, 64), sha256.out.substr(0, 64));

  const fs::path packed = fs::path(tmp_.path()) / "packed/registry.terraform.io/kestovar/kestovar";
  fs::create_directories(packed);
  fs::copy_file(release / zip, packed / zip);
  workspace_.UseFilesystemMirrorOnly((fs::path(tmp_.path()) / "packed").string());
  workspace_.WriteMain(readFile(fs::path(KESTOVAR_SOURCE_DIR) / "examples/basic/main.tf"));
  auto init = Terraform({"init", "-input=false", "-no-color"});
  ASSERT_EQ(init.exit_code, 0) << init.out << init.err;
  auto validate = Terraform({"validate", "-no-color"});
  EXPECT_EQ(validate.exit_code, 0) << validate.out << validate.err;
  expectNoOverrideWarning(validate);
}

}  // namespace
}  // namespace e2e
