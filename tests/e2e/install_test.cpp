// Installing the provider as a user would, without development overrides: `cmake --install`
// to a filesystem mirror, the release zip as a packed mirror, and `terraform init` with a CLI
// configuration whose only installation method is that mirror.
#include <gtest/gtest.h>

#include <elf.h>

#include <cstring>
#include <filesystem>
#include <optional>

#include "fixture/kestovar_fixture.h"
#include "support/temp_dir.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// The build passes version and paths in as macros. Holding the version as a std::string lets the
// tests put together file names with +, such as kName + "_v" + kVersion.
const std::string kVersion = KESTOVAR_VERSION;
const std::string kName = "terraform-provider-kestovar";
const std::string kEmulator = "kestovar-emulator";
// Release builds link the emulator statically; sanitizer builds cannot.
#ifdef KESTOVAR_STATIC_EMULATOR
constexpr bool kStaticEmulator = true;
#else
constexpr bool kStaticEmulator = false;
#endif

// Starts argv without setting a working directory. Helpers whose command depends on the directory
// it runs in, checkSums and unzip, fill in their own ProcessOptions instead.
testsupport::ProcessResult run(std::vector<std::string> argv,
                               std::map<std::string, std::string> env = {}) {
  testsupport::ProcessOptions options;
  options.argv = std::move(argv);
  options.env = std::move(env);
  return testsupport::RunProcess(options);
}

// Runs the release script for one platform, with the emulator, into `out`.
testsupport::ProcessResult makeRelease(const fs::path& out, const std::string& os_arch,
                                       std::map<std::string, std::string> env = {}) {
  // CMake takes -D definitions for a script only when they come before -P, so new variables belong
  // above that argument. The std::string around each path macro makes + join strings rather than
  // fail on two literals.
  return run(
      {KESTOVAR_CMAKE_COMMAND, "-DPROVIDER=" + std::string(KESTOVAR_PROVIDER_PATH),
       "-DEMULATOR=" + std::string(KESTOVAR_EMULATOR_PATH), "-DVERSION=" + kVersion,
       "-DOS_ARCH=" + os_arch,
       "-DMANIFEST=" + std::string(KESTOVAR_SOURCE_DIR) + "/terraform-registry-manifest.json",
       "-DOUT=" + out.string(), "-DSTRIP=strip", "-P",
       std::string(KESTOVAR_SOURCE_DIR) + "/cmake/release.cmake"},
      std::move(env));
}

// A GnuPG home in `gnupg` holding a new signing key for release@kestovar.test, as the
// environment that names it; nullopt when gpg could not make the key.
std::optional<std::map<std::string, std::string>> signingHome(const fs::path& gnupg) {
  fs::create_directories(gnupg);
  // gpg warns about a home directory that other users can open, so the folder is cut down to its
  // owner. It must exist before its permissions can be set, hence the order.
  fs::permissions(gnupg, fs::perms::owner_all);
  std::map<std::string, std::string> home = {{"GNUPGHOME", gnupg.string()}};
  // Batch mode and the passphrase argument keep gpg from prompting, which would hang an unattended
  // test. The key can only sign and expires after one day.
  auto key = run({"gpg", "--batch", "--passphrase", "", "--quick-gen-key",
                  "Release Test <release@kestovar.test>", "ed25519", "sign", "1d"},
                 home);
  // ASSERT_ macros need a function that returns void, so the failure is recorded with ADD_FAILURE.
  // The nullopt then lets the calling test stop at its own ASSERT_TRUE(home).
  if (key.exit_code != 0) {
    ADD_FAILURE() << key.err;
    return std::nullopt;
  }
  return home;
}

// Runs `sha256sum -c SUMS` in `dir`.
testsupport::ProcessResult checkSums(const fs::path& dir, const std::string& sums) {
  testsupport::ProcessOptions check;
  check.argv = {"sha256sum", "-c", sums};
  // sha256sum looks up the listed file names relative to its working directory, so it has to run
  // inside the release folder. For the same reason `sums` is a bare file name, not a path.
  check.cwd = dir.string();
  return testsupport::RunProcess(check);
}

// Unpacks `zip` into `into`.
void unzip(const fs::path& zip, const fs::path& into) {
  // An existing folder is fine: one test unpacks two zips into the same place.
  fs::create_directories(into);
  testsupport::ProcessOptions unpack;
  unpack.argv = {KESTOVAR_CMAKE_COMMAND, "-E", "tar", "xf", zip.string()};
  // `cmake -E tar xf` extracts into the working directory and detects the zip format by itself, so
  // no unzip tool is needed. A relative `zip` would be looked up from `into`.
  unpack.cwd = into.string();
  ASSERT_EQ(testsupport::RunProcess(unpack).exit_code, 0) << zip;
}

// Whether the ELF executable names a program interpreter, as every dynamically linked one does.
bool hasInterpreter(const fs::path& executable) {
  const std::string image = testsupport::ReadFile(executable);
  Elf64_Ehdr header{};
  // An image too short for its headers counts as having an interpreter. The caller expects false,
  // so a truncated file fails the test instead of passing for a static one.
  if (image.size() < sizeof header) return true;
  // The bytes of a string have no alignment promise for ELF structs, so headers are copied out
  // rather than read through a cast pointer.
  std::memcpy(&header, image.data(), sizeof header);
  for (unsigned i = 0; i < header.e_phnum; ++i) {
    Elf64_Phdr segment{};
    // Entry i of the program header table starts at e_phoff + i * e_phentsize. With a table at 64
    // and entries of 56 bytes, entry 2 starts at 64 + 112 = 176. Widening i first keeps the
    // product in size_t.
    const std::size_t at = header.e_phoff + std::size_t{i} * header.e_phentsize;
    if (at + sizeof segment > image.size()) return true;
    std::memcpy(&segment, image.data() + at, sizeof segment);
    if (segment.p_type == PT_INTERP) return true;
  }
  return false;
}

// The descriptions missing from a block of `terraform providers schema -json`, by path.
void undescribed(const nlohmann::json& block, const std::string& path,
                 std::vector<std::string>& out) {
  // value() returns a new object, and items() only refers to it, so it is kept in a local for as
  // long as the loop runs. A block without attributes gives an empty object and no iterations.
  const auto attributes = block.value("attributes", nlohmann::json::object());
  for (const auto& [name, a] : attributes.items()) {
    // An absent description and an empty one count the same. Under path "provider", an attribute
    // "x" is reported as "provider.x".
    if (a.value("description", "").empty()) out.push_back(path + "." + name);
  }
  const auto blocks = block.value("block_types", nlohmann::json::object());
  for (const auto& [name, b] : blocks.items()) {
    // A nested block keeps its description in its inner "block" object. The description of the
    // outermost block is not looked at here; that is up to the caller.
    if (b["block"].value("description", "").empty()) out.push_back(path + "." + name);
    // The recursion ends at blocks that have no block_types. All levels append to the same `out`,
    // so one failure message can show every gap found.
    undescribed(b["block"], path + "." + name, out);
  }
}

// GoogleTest builds a new fixture object for each test, so each gets its own temporary folder, and
// mirrors or releases from one test can't be found by another.
class InstallTest : public KestovarTest {
 protected:
  // A development override makes Terraform use a provider directly and bypass the mirror, so the
  // install would go untested. Both streams are searched, as the warning may be in either.
  void expectNoOverrideWarning(const testsupport::ProcessResult& r) {
    EXPECT_EQ((r.out + r.err).find("development overrides"), std::string::npos) << r.out << r.err;
  }

  testsupport::TempDir tmp_;
};

TEST_F(InstallTest, VersionIsTheProjectVersion) {
  auto r = run({KESTOVAR_PROVIDER_PATH, "--version"});
  EXPECT_EQ(r.exit_code, 0);
  // The whole output is compared, so any extra line on stdout fails too.
  EXPECT_EQ(r.out, kName + " " + kVersion + "\n");
}

TEST_F(InstallTest, HelpNamesEveryFlag) {
  auto r = run({KESTOVAR_PROVIDER_PATH, "--help"});
  EXPECT_EQ(r.exit_code, 0);
  for (const char* flag : {"--version", "--debug", "export", "--help", "TF_LOG_PROVIDER"}) {
    EXPECT_NE(r.out.find(flag), std::string::npos) << flag << "\n" << r.out;
  }
}

TEST_F(InstallTest, InstalledMirrorServesInitApplyAndTheSchema) {
  const fs::path mirror = fs::path(tmp_.path()) / "mirror";
  auto install =
      run({KESTOVAR_CMAKE_COMMAND, "--install", KESTOVAR_BINARY_DIR, "--prefix", mirror.string()});
  ASSERT_EQ(install.exit_code, 0) << install.out << install.err;
  // This is the layout of an unpacked mirror: host, namespace, type, version and platform as
  // folders, with the executable inside. For version 1.2.3 the file is
  // terraform-provider-kestovar_v1.2.3.
  EXPECT_TRUE(fs::exists(mirror / "registry.terraform.io/kestovar/kestovar" / kVersion /
                         "linux_amd64" / (kName + "_v" + kVersion)));

  // Must come before init, which picks the provider's source from this configuration.
  workspace_.UseFilesystemMirrorOnly(mirror.string());
  workspace_.WriteMain(
      testsupport::ReadFile(fs::path(KESTOVAR_SOURCE_DIR) / "examples/basic/main.tf"));
  auto init = Terraform({"init", "-input=false", "-no-color"});
  ASSERT_EQ(init.exit_code, 0) << init.out << init.err;
  EXPECT_NE(init.out.find("Installing kestovar/kestovar v" + kVersion), std::string::npos)
      << init.out;
  expectNoOverrideWarning(init);

  auto apply = Terraform({"apply", "-auto-approve", "-input=false", "-no-color"});
  ASSERT_EQ(apply.exit_code, 0) << apply.out << apply.err;
  expectNoOverrideWarning(apply);
  EXPECT_FALSE(StoredRRSets().empty());
  // Exit code 0 means no changes: what the provider reads back after the apply matches the
  // example.
  auto plan = Plan();
  EXPECT_EQ(plan.exit_code, 0) << plan.out << plan.err;

  auto schema = Terraform({"providers", "schema", "-json"});
  ASSERT_EQ(schema.exit_code, 0) << schema.err;
  // With exceptions turned off, invalid JSON gives a discarded value, which the next check turns
  // into an ordinary test failure.
  auto json = nlohmann::json::parse(schema.out, nullptr, false);
  ASSERT_FALSE(json.is_discarded());
  const auto& provider = json["provider_schemas"]["registry.terraform.io/kestovar/kestovar"];
  std::vector<std::string> missing;
  undescribed(provider["provider"]["block"], "provider", missing);
  for (const auto& [type, s] : provider["resource_schemas"].items()) {
    // undescribed() covers only what lies inside a block, so the resource's own description is
    // checked here.
    if (s["block"].value("description", "").empty()) missing.push_back(type);
    undescribed(s["block"], type, missing);
  }
  // Without any resources the loop above would find nothing missing, so an empty schema has to
  // fail by itself.
  EXPECT_FALSE(provider["resource_schemas"].empty());
  EXPECT_TRUE(missing.empty()) << ::testing::PrintToString(missing);

  auto destroy = Terraform({"destroy", "-auto-approve", "-input=false", "-no-color"});
  EXPECT_EQ(destroy.exit_code, 0) << destroy.out << destroy.err;
  EXPECT_TRUE(StoredRRSets().empty());
}

TEST_F(InstallTest, ReleaseZipIsAPackedMirrorWhoseChecksumIsListed) {
  const fs::path release = fs::path(tmp_.path()) / "release";
  auto made = makeRelease(release, "linux_amd64");
  ASSERT_EQ(made.exit_code, 0) << made.out << made.err;
  const std::string zip = kName + "_" + kVersion + "_linux_amd64.zip";
  const auto manifest = nlohmann::json::parse(
      testsupport::ReadFile(release / (kName + "_" + kVersion + "_manifest.json")), nullptr, false);
  // Compares the whole list, so an added protocol version fails as well as a missing one.
  EXPECT_EQ(manifest["metadata"]["protocol_versions"], nlohmann::json({"5.0"}));
  const std::string sums =
      testsupport::ReadFile(release / (kName + "_" + kVersion + "_SHA256SUMS"));
  // A line in the sums is 64 hex digits, two spaces and the file name. Searching with the spaces
  // and the newline matches the complete name, and `line` ends up just past the digest.
  const size_t line = sums.find("  " + zip + "\n");
  ASSERT_NE(line, std::string::npos) << sums;
  // Keeps line - 64 from wrapping below zero. For a zip on the first line, `line` is 64 and the
  // digest starts at 0. The npos check has to come first, since npos would pass this one.
  ASSERT_GE(line, 64u);
  auto sha256 = run({"sha256sum", (release / zip).string()});
  EXPECT_EQ(sums.substr(line - 64, 64), sha256.out.substr(0, 64));
  // The registry's sums list only the provider's files; the emulator's have their own.
  EXPECT_EQ(sums.find(kEmulator + "_"), std::string::npos) << sums;
  const std::string emulator_sums = kEmulator + "_" + kVersion + "_SHA256SUMS";
  EXPECT_NE(testsupport::ReadFile(release / emulator_sums)
                .find("  " + kEmulator + "_" + kVersion + "_linux_amd64.zip\n"),
            std::string::npos);
  auto checked = checkSums(release, emulator_sums);
  EXPECT_EQ(checked.exit_code, 0) << checked.out << checked.err;

  // A packed mirror holds the zip directly in the type folder, with no version or platform folders
  // below it. The mirror's root is "packed", one level above the host name.
  const fs::path packed = fs::path(tmp_.path()) / "packed/registry.terraform.io/kestovar/kestovar";
  fs::create_directories(packed);
  fs::copy_file(release / zip, packed / zip);
  workspace_.UseFilesystemMirrorOnly((fs::path(tmp_.path()) / "packed").string());
  workspace_.WriteMain(
      testsupport::ReadFile(fs::path(KESTOVAR_SOURCE_DIR) / "examples/basic/main.tf"));
  auto init = Terraform({"init", "-input=false", "-no-color"});
  ASSERT_EQ(init.exit_code, 0) << init.out << init.err;
  // Validating needs the provider's schema, so Terraform has to start the executable that init
  // took from the zip.
  auto validate = Terraform({"validate", "-no-color"});
  EXPECT_EQ(validate.exit_code, 0) << validate.out << validate.err;
  expectNoOverrideWarning(validate);
}

// Two platforms into one folder make one release: the sums cover both zips and the manifest,
// and with a signing key their detached signature verifies; without one the script says that
// the release is unsigned.
TEST_F(InstallTest, ReleaseOfTwoPlatformsIsSummedAndSigned) {
  const auto home = signingHome(fs::path(tmp_.path()) / "gnupg");
  ASSERT_TRUE(home);

  // The unsigned release gets a folder of its own, so the signature made later can't be mistaken
  // for one of its files.
  const fs::path unsigned_out = fs::path(tmp_.path()) / "unsigned";
  auto bare = makeRelease(unsigned_out, "linux_amd64", {{"GPG_FINGERPRINT", ""}});
  ASSERT_EQ(bare.exit_code, 0) << bare.out << bare.err;
  EXPECT_NE(bare.err.find("The release is UNSIGNED"), std::string::npos) << bare.err;
  EXPECT_FALSE(fs::exists(unsigned_out / (kName + "_" + kVersion + "_SHA256SUMS.sig")));

  const fs::path out = fs::path(tmp_.path()) / "signed";
  std::map<std::string, std::string> signing = *home;
  // Selects the key by its user ID; GNUPGHOME, copied from `home`, says where to find it.
  signing["GPG_FINGERPRINT"] = "release@kestovar.test";
  for (const char* os_arch : {"linux_amd64", "linux_arm64"}) {
    // Both runs are handed the same built executables and differ only in OS_ARCH. The arm64 zip
    // therefore tests naming and summing, not code for that platform.
    auto made = makeRelease(out, os_arch, signing);
    ASSERT_EQ(made.exit_code, 0) << made.out << made.err;
  }
  const std::string sums = kName + "_" + kVersion + "_SHA256SUMS";
  // Read after both runs, because the second has to leave the first platform's zip in the list.
  const std::string listed = testsupport::ReadFile(out / sums);
  for (const std::string& file :
       {kName + "_" + kVersion + "_linux_amd64.zip", kName + "_" + kVersion + "_linux_arm64.zip",
        kName + "_" + kVersion + "_manifest.json"}) {
    EXPECT_NE(listed.find("  " + file + "\n"), std::string::npos) << file << " in " << listed;
  }
  auto checked = checkSums(out, sums);
  EXPECT_EQ(checked.exit_code, 0) << checked.out << checked.err;
  // For a detached signature gpg takes the signature first and the signed file second. The home
  // that made the key also holds its public half, so nothing has to be imported.
  auto verified =
      run({"gpg", "--batch", "--verify", (out / (sums + ".sig")).string(), (out / sums).string()},
          *home);
  EXPECT_EQ(verified.exit_code, 0) << verified.err;
  // The zipped executables are stripped: smaller than the built ones, which have their symbols.
  const fs::path unpacked = fs::path(tmp_.path()) / "unpacked";
  unzip(out / (kName + "_" + kVersion + "_linux_amd64.zip"), unpacked);
  EXPECT_LT(fs::file_size(unpacked / (kName + "_v" + kVersion)),
            fs::file_size(KESTOVAR_PROVIDER_PATH));
  unzip(out / (kEmulator + "_" + kVersion + "_linux_amd64.zip"), unpacked);
  EXPECT_LT(fs::file_size(unpacked / kEmulator), fs::file_size(KESTOVAR_EMULATOR_PATH));
}

// The emulator's zip, summed and signed apart from the provider's, holds an executable that
// runs on its own; the release build links it statically, so it runs on any Linux.
TEST_F(InstallTest, EmulatorReleaseIsSummedApartAndRunsOnItsOwn) {
  const auto home = signingHome(fs::path(tmp_.path()) / "gnupg");
  ASSERT_TRUE(home);
  std::map<std::string, std::string> signing = *home;
  signing["GPG_FINGERPRINT"] = "release@kestovar.test";
  const fs::path out = fs::path(tmp_.path()) / "release";
  for (const char* os_arch : {"linux_amd64", "linux_arm64"}) {
    auto made = makeRelease(out, os_arch, signing);
    ASSERT_EQ(made.exit_code, 0) << made.out << made.err;
  }
  const std::string sums = kEmulator + "_" + kVersion + "_SHA256SUMS";
  const std::string listed = testsupport::ReadFile(out / sums);
  // The provider's name may not occur anywhere in this list, the reverse of the check on the
  // registry's sums in the packed mirror test.
  EXPECT_EQ(listed.find(kName), std::string::npos) << listed;
  for (const char* os_arch : {"linux_amd64", "linux_arm64"}) {
    const std::string zip = kEmulator + "_" + kVersion + "_" + os_arch + ".zip";
    EXPECT_NE(listed.find("  " + zip + "\n"), std::string::npos) << zip << " in " << listed;
  }
  auto checked = checkSums(out, sums);
  EXPECT_EQ(checked.exit_code, 0) << checked.out << checked.err;
  auto verified =
      run({"gpg", "--batch", "--verify", (out / (sums + ".sig")).string(), (out / sums).string()},
          signing);
  EXPECT_EQ(verified.exit_code, 0) << verified.err;

  const fs::path unpacked = fs::path(tmp_.path()) / "unpacked";
  // Only the amd64 zip is unpacked and run; the arm64 one is checked just by name, checksum and
  // signature.
  unzip(out / (kEmulator + "_" + kVersion + "_linux_amd64.zip"), unpacked);
  auto version = run({(unpacked / kEmulator).string(), "--version"});
  EXPECT_EQ(version.exit_code, 0) << version.err;
  EXPECT_EQ(version.out, kEmulator + " " + kVersion + "\n");
  // A plain if rather than an #ifdef: hasInterpreter is compiled and used in every build, also
  // where the check is skipped.
  if (kStaticEmulator) {
    EXPECT_FALSE(hasInterpreter(unpacked / kEmulator)) << "the emulator is linked dynamically";
  }
}

}  // namespace
}  // namespace e2e
