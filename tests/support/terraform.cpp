/*
 * Prepares a temporary directory with a work folder and a CLI configuration file, and runs the
 * host binary there. Run and Start both take their command and environment from options() and
 * differ only in whether they wait. The configuration and log live beside the work folder, not in
 * it, and the whole tree goes away with root_, so a started child should not outlive the
 * workspace.
 */
#include "support/terraform.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace testsupport {

namespace {

std::string quoted(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    // Quotes and backslashes get a backslash in front, so a"b is written as "a\"b".
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

void writeText(const std::string& path, const std::string& content) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << content;
}

}  // namespace

std::string DirName(const std::string& path) {
  return std::filesystem::path(path).parent_path().string();
}

TerraformWorkspace::TerraformWorkspace(std::map<std::string, std::string> dev_overrides) {
  dir_ = root_.path() + "/work";
  std::filesystem::create_directories(dir_);
  cli_config_ = root_.path() + "/cli.tfrc";
  log_path_ = root_.path() + "/terraform.log";
  std::string config = "provider_installation {\n  dev_overrides {\n";
  for (const auto& [source, dir] : dev_overrides) {
    config += "    " + quoted(source) + " = " + quoted(dir) + "\n";
  }
  // Once this block exists, the host uses just the methods listed in it; direct keeps providers
  // without an override installable from their registries.
  config += "  }\n  direct {}\n}\n";
  writeText(cli_config_, config);
}

void TerraformWorkspace::UseFilesystemMirrorOnly(const std::string& path) const {
  // The file is overwritten in place, so later runs pick up the change under the same path.
  writeText(cli_config_, "provider_installation {\n  filesystem_mirror {\n    path = " +
                             quoted(path) + "\n  }\n}\n");
}

std::string TerraformWorkspace::HostBinary() {
  const char* bin = std::getenv("KESTOVAR_TF_BIN");
  // A variable that is set but empty counts as unset.
  return bin != nullptr && *bin != '\0' ? bin : "terraform";
}

void TerraformWorkspace::WriteFile(const std::string& name, const std::string& content) const {
  writeText(dir_ + "/" + name, content);
}

std::string TerraformWorkspace::TraceLog() const {
  std::ifstream f(log_path_, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

ProcessResult TerraformWorkspace::Run(const std::vector<std::string>& args,
                                      const std::map<std::string, std::string>& env) const {
  return RunProcess(options(args, env));
}

std::unique_ptr<ChildProcess> TerraformWorkspace::Start(
    const std::vector<std::string>& args, const std::map<std::string, std::string>& env) const {
  return std::make_unique<ChildProcess>(options(args, env));
}

ProcessOptions TerraformWorkspace::options(const std::vector<std::string>& args,
                                           const std::map<std::string, std::string>& env) const {
  ProcessOptions options;
  options.argv.push_back(HostBinary());
  options.argv.insert(options.argv.end(), args.begin(), args.end());
  options.cwd = dir_;
  options.env = {{"CHECKPOINT_DISABLE", "1"},
                 {"TF_CLI_CONFIG_FILE", cli_config_},
                 {"TF_IN_AUTOMATION", "1"},
                 {"TF_INPUT", "0"}};
  // These would otherwise leak in from the developer's shell and change logging, arguments, the
  // data directory or how providers are reached.
  options.unset_env = {
      "TF_LOG",      "TF_LOG_PATH", "TF_LOG_CORE",           "TF_LOG_PROVIDER",
      "TF_CLI_ARGS", "TF_DATA_DIR", "TF_REATTACH_PROVIDERS", "TF_DISABLE_PLUGIN_TLS"};
  if (trace_) {
    options.env["TF_LOG"] = "TRACE";
    options.env["TF_LOG_PATH"] = log_path_;
  }
  // The caller's values come last and win over the ones above; they can also bring back a name
  // from unset_env.
  for (const auto& [k, v] : env) options.env[k] = v;
  return options;
}

}  // namespace testsupport
