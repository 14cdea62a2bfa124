// A working directory for driving the real host CLI against locally built providers: its own
// CLI configuration with development overrides (so no `terraform init`, no registry), no
// version checks, and optionally a TRACE log of the whole run.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/temp_dir.h"

namespace testsupport {

class TerraformWorkspace {
 public:
  // `dev_overrides` maps provider source addresses ("example.com/ns/name") to the directory
  // holding that provider's executable.
  explicit TerraformWorkspace(std::map<std::string, std::string> dev_overrides);

  // Replaces the development overrides with a CLI configuration whose only installation
  // method is the filesystem mirror at `path`, so that `terraform init` reads that folder and
  // nothing else.
  void UseFilesystemMirrorOnly(const std::string& path) const;

  // The host binary: KESTOVAR_TF_BIN when set, else `terraform` from PATH.
  static std::string HostBinary();

  // The directory the host runs in.
  const std::string& dir() const { return dir_; }

  // Writes `name` (relative to dir()); main.tf holds the configuration.
  void WriteFile(const std::string& name, const std::string& content) const;
  void WriteMain(const std::string& hcl) const { WriteFile("main.tf", hcl); }

  // TF_LOG=TRACE into a file of the workspace's own for the following runs.
  void EnableTraceLog() { trace_ = true; }
  // Everything logged so far (empty without EnableTraceLog).
  std::string TraceLog() const;

  // Runs the host with `args` in dir(); `env` adds to or overrides the workspace's variables.
  ProcessResult Run(const std::vector<std::string>& args,
                    const std::map<std::string, std::string>& env = {}) const;
  // The same, without waiting for the host to finish.
  std::unique_ptr<ChildProcess> Start(const std::vector<std::string>& args,
                                      const std::map<std::string, std::string>& env = {}) const;

 private:
  ProcessOptions options(const std::vector<std::string>& args,
                         const std::map<std::string, std::string>& env) const;

  TempDir root_;
  std::string dir_;
  std::string cli_config_;
  std::string log_path_;
  bool trace_ = false;
};

// Directory part of a path ("/a/b/c" -> "/a/b").
std::string DirName(const std::string& path);

}  // namespace testsupport
