// examples/testing as its README runs it: `terraform test` against an emulator, whose helper
// module injects a fault through the admin API that the module's change must outlast.
#include <gtest/gtest.h>

#include <filesystem>

#include "fixture/kestovar_fixture.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

class TestingExampleTest : public KestovarTest {};

TEST_F(TestingExampleTest, TerraformTestPassesThroughTheInjectedRefusals) {
  fs::copy(fs::path(KESTOVAR_SOURCE_DIR) / "examples/testing", workspace_.dir(),
           fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  // `terraform get` installs the helper module (a local folder) and no provider: the provider
  // comes from the development override, as `terraform test` needs no init for it.
  auto get = Terraform({"get", "-no-color"});
  ASSERT_EQ(get.exit_code, 0) << get.out << get.err;
  auto test = Terraform({"test", "-no-color"});
  EXPECT_EQ(test.exit_code, 0) << test.out << test.err;
  EXPECT_NE(test.out.find("Success! 3 passed, 0 failed."), std::string::npos) << test.out;

  // The fault reached the emulator and was served: two refused changes, then the change.
  int refused = 0;
  for (const auto& entry : emulator_.Admin("GET", "/__admin/requests")) {
    if (entry["method"] == "PUT" && entry["status"] == 429) ++refused;
  }
  EXPECT_EQ(refused, 2);
  // The test's teardown destroyed what it applied.
  EXPECT_TRUE(StoredRRSets().empty()) << StoredRRSets();
}

}  // namespace
}  // namespace e2e
