/*
 * Runs the export command, which writes the configuration of the chosen zones, and of the groups
 * if asked, as files under the output folder. RunExport parses the arguments, builds one client
 * from the environment and uses it for each zone and then for the groups. Both exports read and
 * render first, then claim a fresh folder, then write, so a failed read creates no folder. An
 * error in one export is printed and remembered in the exit code while the rest goes on.
 */
#include "kestovar/export/export_command.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <fmt/format.h>

#include "base/secrets.h"
#include "kestovar/export/export_options.h"
#include "kestovar/export/group_config.h"
#include "kestovar/export/zone_config.h"
#include "kestovar/export/zone_reader.h"
#include "kestovar/provider/config.h"

namespace kestovar::exporter {

namespace {

namespace fs = std::filesystem;

// freshFolder looks for the first three names. A further output file must be added to its loop
// too, or an existing one would be overwritten.
constexpr const char* kMainFile = "main.tf";
constexpr const char* kImportsFile = "imports.tf";
constexpr const char* kRefusedFile = "refused.tf";
constexpr const char* kGroupsFolder = "groups";

// Every line this command prints, masked as the log lines are.
void print(std::FILE* to, const std::string& text) {
  const std::string line = base::Masked(text) + "\n";
  std::fwrite(line.data(), 1, line.size(), to);
}

// A variable set to nothing counts as unset. The null test must come first, as reading through a
// null pointer is undefined.
std::string envOr(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : fallback;
}

base::Result<std::shared_ptr<ksvrsdk::Client>> clientFromEnvironment() {
  Config config;
  config.Username = envOr("KESTOVAR_USERNAME", "");
  config.Password = envOr("KESTOVAR_PASSWORD", "");
  config.BaseURL = envOr("KESTOVAR_BASEURL", kDefaultBaseURL);
  if (config.Username.empty() || config.Password.empty()) {
    return base::Error("set KESTOVAR_USERNAME and KESTOVAR_PASSWORD (and KESTOVAR_BASEURL)");
  }
  // Registered before the client is built, so that lines printed from here on can have the
  // password masked.
  base::AddSecret(config.Password);
  return config.Client();
}

// The folder of one configuration, created; an error when it already holds a file this
// command would write, so that nothing written by hand is lost.
base::Result<fs::path> freshFolder(const fs::path& folder) {
  // The error_code form reports failure without throwing, and a folder that already exists is no
  // error.
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return base::Error(fmt::format("creating {}: {}", folder.string(), ec.message()));
  // One of these files is enough to refuse, so a second export to the same place fails until they
  // are moved. Other files do not matter.
  for (const char* file : {kMainFile, kImportsFile, kRefusedFile}) {
    if (fs::exists(folder / file)) {
      return base::Error(
          fmt::format("{} exists; export into an empty folder", (folder / file).string()));
    }
  }
  return folder;
}

base::Status writeFile(const fs::path& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary);
  file << text;
  // Closing flushes what is still buffered, so the test must follow it to notice, for example, a
  // full disk.
  file.close();
  if (!file) return base::Error("writing " + path.string() + " failed");
  return base::Ok();
}

std::string folderName(const std::string& zone) {
  // Drops the last character without looking at it, so the zone must come with its final dot:
  // `Example.com.` gives `example.com`.
  std::string name = zone.substr(0, zone.size() - 1);
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return name;
}

base::Status exportZone(const ksvrsdk::Client& client, const std::string& zone,
                        const ExportOptions& options, std::FILE* out, std::FILE* err) {
  auto contents = ReadZone(client, zone);
  if (!contents.ok()) return contents.error();
  const ZoneConfig config = RenderZone(*contents, ZoneOptions{.for_each = options.for_each});
  auto folder = freshFolder(fs::path(options.out) / folderName(zone));
  if (!folder.ok()) return folder.error();
  if (auto st = writeFile(*folder / kMainFile, config.main); !st.ok()) return st;
  if (auto st = writeFile(*folder / kImportsFile, config.imports); !st.ok()) return st;
  // Stays empty when nothing was refused. Refusals are reported but the export still returns Ok,
  // so they do not change the exit code.
  std::string left_out;
  if (!config.refused.empty()) {
    const std::string heading = fmt::format(
        "Not exported from {}: no resource type can hold these as the service holds "
        "them.",
        zone);
    if (auto st = writeFile(*folder / kRefusedFile, RefusalComments(heading, config.refused));
        !st.ok()) {
      return st;
    }
    for (const auto& r : config.refused) {
      print(err, fmt::format("export: {}: not exported: {}: {}", zone, r.object, r.reason));
    }
    left_out = fmt::format("; {} not exported, listed in {}", config.refused.size(),
                           (*folder / kRefusedFile).string());
  }
  // With two refusals the line reads like `example.com.: 12 resources written to out/example.com;
  // 2 not exported, listed in out/example.com/refused.tf`.
  print(out, fmt::format("{}: {} resources written to {}{}", zone, config.resources,
                         folder->string(), left_out));
  return base::Ok();
}

base::Status exportGroups(const ksvrsdk::Client& client, const ExportOptions& options,
                          std::FILE* out) {
  auto accounts = ReadGroups(client);
  if (!accounts.ok()) return accounts.error();
  const GroupConfig config = RenderGroups(*accounts);
  auto folder = freshFolder(fs::path(options.out) / kGroupsFolder);
  if (!folder.ok()) return folder.error();
  if (auto st = writeFile(*folder / kMainFile, config.main); !st.ok()) return st;
  if (auto st = writeFile(*folder / kImportsFile, config.imports); !st.ok()) return st;
  print(out, fmt::format("groups: {} resources written to {}", config.resources, folder->string()));
  return base::Ok();
}

}  // namespace

int RunExport(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  auto options = ParseExportOptions(args);
  if (!options.ok()) {
    print(err, "export: " + options.error().message());
    std::fputs(kExportUsage, err);
    return kUsageError;
  }
  // Help is answered before the environment is read, so it works without credentials.
  if (options->help) {
    std::fputs(kExportUsage, out);
    return 0;
  }
  auto client = clientFromEnvironment();
  if (!client.ok()) {
    print(err, "export: " + client.error().message());
    return kExportFailed;
  }
  // Moves only from 0 to kExportFailed: a later success does not clear an earlier failure.
  int code = 0;
  for (const auto& zone : options->zones) {
    if (auto st = exportZone(**client, zone, *options, out, err); !st.ok()) {
      print(err, fmt::format("export: {}: {}", zone, st.error().message()));
      code = kExportFailed;
    }
  }
  if (options->groups) {
    if (auto st = exportGroups(**client, *options, out); !st.ok()) {
      print(err, "export: groups: " + st.error().message());
      code = kExportFailed;
    }
  }
  return code;
}

}  // namespace kestovar::exporter
