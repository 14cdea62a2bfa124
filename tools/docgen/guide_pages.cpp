/*
 * Copies a guide's text line by line and puts a terraform code block in place of each example
 * marker; the first marker without a configuration ends the work with an error.
 */
#include "guide_pages.h"

#include <fmt/format.h>

#include <sstream>

namespace docgen {

namespace {

constexpr std::string_view kOpen = "{{example ";
constexpr std::string_view kClose = "}}";

}  // namespace

base::Result<std::string> GuidePage(const std::string& notes,
                                    const std::function<std::string(const std::string&)>& example) {
  std::string page;
  std::istringstream lines(notes);
  for (std::string line; std::getline(lines, line);) {
    // A marker must fill its line: with an indent or a trailing space it is copied as ordinary
    // text.
    if (line.rfind(kOpen, 0) != 0 || line.size() < kOpen.size() + kClose.size() ||
        line.compare(line.size() - kClose.size(), kClose.size(), kClose) != 0) {
      page += line + "\n";
      continue;
    }
    // For "{{example basic}}", 17 characters long, this takes 17 - 10 - 2 = 5 characters from
    // position 10: "basic".
    const std::string folder =
        line.substr(kOpen.size(), line.size() - kOpen.size() - kClose.size());
    const std::string config = example(folder);
    if (config.empty()) {
      return base::Error(
          fmt::format("the guide's example has no configuration: examples/{}/main.tf", folder));
    }
    page += "```terraform\n" + config + (config.back() == '\n' ? "" : "\n") + "```\n";
  }
  return page;
}

}  // namespace docgen
