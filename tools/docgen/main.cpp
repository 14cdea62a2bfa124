// kestovar-docgen: writes the provider's user documentation (docs/ in the registry's layout)
// from its schema and the configurations in examples/; with --check it only compares, and
// fails when a page is missing, differs or is left over.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "guide_pages.h"
#include "kestovar/provider/provider.h"
#include "render.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kUsage =
    "usage: kestovar-docgen --examples DIR --docs DIR [--notes DIR] [--check]\n"
    "  Writes DIR/index.md, DIR/resources/<type>.md, DIR/data-sources/<name>.md and\n"
    "  DIR/functions/<name>.md from the provider's schema and the example configurations\n"
    "  (EXAMPLES/<type>/main.tf, import.sh; EXAMPLES/data-sources/<name>/main.tf;\n"
    "  EXAMPLES/functions/<name>/function.tf; EXAMPLES/basic/main.tf), with the hand-written\n"
    "  sections of NOTES/index.md, NOTES/resources/<type>.md and NOTES/data-sources/<name>.md,\n"
    "  and DIR/guides/<name>.md from NOTES/guides/<name>.md with its examples.\n"
    "  --check  compares instead of writing; exit code 1 when a page is stale.\n";

// The folder of the data sources' examples, notes and pages.
constexpr const char* kDataSources = "data-sources";

// A file that cannot be opened reads as empty text, so callers treat a missing example, notes file
// or page like an empty one. Binary mode keeps line endings as they are, because main compares a
// page's bytes with the rendered text.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Collects the input of RenderSite without judging it: a missing main.tf or import.sh stays empty
// here, and RenderSite reports it if the schema needs it. An empty notes path means that --notes
// was not given.
docgen::Site siteFrom(const fs::path& examples, const fs::path& notes) {
  docgen::Site site;
  site.provider_name = "kestovar";
  site.index_example.config = readFile(examples / "basic" / "main.tf");
  if (!notes.empty()) site.index_example.notes = readFile(notes / "index.md");
  // directory_iterator throws on a path that is not a directory, so each folder is tested before
  // it is walked.
  if (!fs::is_directory(examples)) return site;
  if (fs::is_directory(examples / "functions")) {
    for (const auto& entry : fs::directory_iterator(examples / "functions")) {
      if (!entry.is_directory()) continue;
      site.function_examples[entry.path().filename().string()] =
          readFile(entry.path() / "function.tf");
    }
  }
  for (const auto& entry : fs::directory_iterator(examples)) {
    const auto folder = entry.path().filename();
    // These two folders sit beside the resource examples but are laid out differently; without
    // this test they would be entered as resource types.
    if (!entry.is_directory() || folder == kDataSources || folder == "functions") continue;
    const std::string name = entry.path().filename().string();
    site.examples[name] = {readFile(entry.path() / "main.tf"), readFile(entry.path() / "import.sh"),
                           notes.empty() ? "" : readFile(notes / "resources" / (name + ".md"))};
  }
  if (!fs::is_directory(examples / kDataSources)) return site;
  for (const auto& entry : fs::directory_iterator(examples / kDataSources)) {
    if (!entry.is_directory()) continue;
    const std::string name = entry.path().filename().string();
    site.data_source_examples[name] = {
        readFile(entry.path() / "main.tf"), "",
        notes.empty() ? "" : readFile(notes / kDataSources / (name + ".md"))};
  }
  return site;
}

// The guides of NOTES/guides/*.md, by their page below docs/.
base::Status addGuides(const fs::path& examples, const fs::path& notes,
                       std::map<std::string, std::string>& pages) {
  if (notes.empty() || !fs::is_directory(notes / "guides")) return base::Ok();
  for (const auto& entry : fs::directory_iterator(notes / "guides")) {
    if (entry.path().extension() != ".md") continue;
    // GuidePage turns an empty configuration into an error that names the example folder; the
    // prefix below adds which guide asked for it.
    auto page = docgen::GuidePage(readFile(entry.path()), [&examples](const std::string& folder) {
      return readFile(examples / folder / "main.tf");
    });
    if (!page.ok()) return page.error().WithPrefix(entry.path().string() + ": ");
    pages["guides/" + entry.path().filename().string()] = *page;
  }
  return base::Ok();
}

// The pages below `docs` that the generator owns: index.md, resources/*.md,
// data-sources/*.md, functions/*.md and guides/*.md.
std::set<std::string> existingPages(const fs::path& docs) {
  // Names use a forward slash like the keys of the rendered pages, so both can be compared as
  // text. Only .md files directly inside these folders are listed, which keeps other files under
  // docs from being removed as left over.
  std::set<std::string> out;
  if (fs::exists(docs / "index.md")) out.insert("index.md");
  for (const char* folder : {"resources", kDataSources, "functions", "guides"}) {
    if (!fs::is_directory(docs / folder)) continue;
    for (const auto& entry : fs::directory_iterator(docs / folder)) {
      if (entry.path().extension() == ".md") {
        out.insert(std::string(folder) + "/" + entry.path().filename().string());
      }
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path examples, docs, notes;
  bool check = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    // A path option takes the next argument as its value, whatever it looks like. As the last
    // argument it has no value and falls through to the error branch. When an option is repeated,
    // the later value wins.
    if (arg == "--check") {
      check = true;
    } else if ((arg == "--examples" || arg == "--docs" || arg == "--notes") && i + 1 < argc) {
      (arg == "--examples" ? examples : arg == "--docs" ? docs : notes) = argv[++i];
    } else {
      std::fprintf(stderr, "kestovar-docgen: unknown option or missing value: %s\n%s", arg.c_str(),
                   kUsage);
      return 2;
    }
  }
  if (examples.empty() || docs.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }

  auto provider = kestovar::Provider();
  // All pages are rendered before anything below docs is touched, so an error in the schema, an
  // example or a guide leaves the existing pages as they were.
  auto pages = docgen::RenderSite(*provider, siteFrom(examples, notes));
  if (!pages.ok()) {
    std::fprintf(stderr, "kestovar-docgen: %s\n", pages.error().message().c_str());
    return 1;
  }
  // The guides must join the map before the comparison below, or their files in docs would count
  // as left over.
  if (auto st = addGuides(examples, notes, *pages); !st.ok()) {
    std::fprintf(stderr, "kestovar-docgen: %s\n", st.error().message().c_str());
    return 1;
  }

  // Holds two kinds of page: files that no longer have a rendered counterpart, and rendered pages
  // whose file is missing or differs.
  std::set<std::string> stale;
  for (const auto& page : existingPages(docs)) {
    if (pages->count(page) == 0) stale.insert(page);
  }
  for (const auto& [page, text] : *pages) {
    const fs::path path = docs / page;
    // Pages that already match are not rewritten. A missing file reads as empty and so differs
    // from a page with text.
    if (readFile(path) == text) continue;
    stale.insert(page);
    if (check) continue;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  if (!check) {
    for (const auto& page : stale) {
      // The set also names the pages just written, so the map is asked again and only files
      // without a rendered page are removed.
      if (pages->count(page) == 0) fs::remove(docs / page);
    }
    return 0;
  }
  for (const auto& page : stale) {
    std::fprintf(stderr, "kestovar-docgen: %s is not what the schema and examples give\n",
                 (docs / page).c_str());
  }
  if (!stale.empty()) {
    std::fputs("kestovar-docgen: regenerate with: cmake --build --preset default --target docs\n",
               stderr);
    return 1;
  }
  return 0;
}
