// The docs' links work where the registry shows them: each page on its own, so a relative link
// must name another page of docs/ that exists (an anchor within the page is fine).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace {

namespace fs = std::filesystem;

TEST(DocsLinks, RelativeLinksNameExistingPagesOfTheDocs) {
  const fs::path docs = fs::path(KESTOVAR_SOURCE_DIR) / "docs";
  const fs::path root = fs::weakly_canonical(docs);
  const std::regex link(R"(\]\(([^)\s]+)\))");
  int pages = 0;
  for (const auto& entry : fs::recursive_directory_iterator(docs)) {
    if (entry.path().extension() != ".md") continue;
    ++pages;
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    const std::string page = text.str();
    for (std::sregex_iterator it(page.begin(), page.end(), link), end; it != end; ++it) {
      std::string target = (*it)[1];
      if (target.rfind("http://", 0) == 0 || target.rfind("https://", 0) == 0 ||
          target.front() == '#') {
        continue;
      }
      target = target.substr(0, target.find('#'));
      const fs::path resolved = fs::weakly_canonical(entry.path().parent_path() / target);
      const std::string relative = fs::relative(resolved, root).string();
      EXPECT_TRUE(relative.rfind("..", 0) != 0 && fs::exists(resolved))
          << entry.path().lexically_relative(docs) << " links to " << (*it)[1];
    }
  }
  EXPECT_GT(pages, 0);
}

}  // namespace
