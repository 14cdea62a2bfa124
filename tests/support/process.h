// Child processes for tests: run a command to completion with captured output, or start one
// and talk to it while it runs.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

struct ProcessOptions {
  std::vector<std::string> argv;  // argv[0] is looked up on PATH when it has no slash
  // Added to (or replacing) this process's environment.
  std::map<std::string, std::string> env;
  // Removed from the environment the child inherits.
  std::vector<std::string> unset_env;
  std::string cwd;  // empty: this process's working directory
  std::chrono::milliseconds timeout{std::chrono::minutes(5)};
};

struct ProcessResult {
  int exit_code = -1;   // -1 when killed by a signal or not started
  int term_signal = 0;  // the signal that ended it, if any
  bool timed_out = false;
  std::string out;
  std::string err;
  std::chrono::milliseconds elapsed{0};
  std::string start_error;  // why it could not be started

  bool ok() const { return exit_code == 0; }
};

// The command words that run `path`, a program of this build: the program itself, or, in a
// cross build, the program under the emulator of its architecture (the build's crossing
// emulator, such as qemu's user emulation), since this machine cannot run it directly.
std::vector<std::string> BuiltProgram(const std::string& path);

// Runs to completion (killed with SIGKILL at the timeout). Standard input is /dev/null.
ProcessResult RunProcess(const ProcessOptions& options);

// A running child with standard output and error on pipes; killed (SIGKILL) and reaped when
// destroyed if it is still running.
class ChildProcess {
 public:
  explicit ChildProcess(const ProcessOptions& options);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

  // The next line of standard output without its line feed; nullopt at end of output or when
  // `timeout` passes first.
  std::optional<std::string> ReadLine(std::chrono::milliseconds timeout);

  // Waits for the exit, collecting the rest of both outputs into the result (out holds what
  // ReadLine did not return); timed_out is set, and the child left running, when `timeout`
  // passes first.
  ProcessResult Wait(std::chrono::milliseconds timeout);

  void Kill(int signal);

 private:
  void pump(std::chrono::milliseconds timeout);

  pid_t pid_ = -1;
  int out_fd_ = -1;
  int err_fd_ = -1;
  std::string out_buf_;
  std::string err_buf_;
  std::chrono::steady_clock::time_point started_at_;
  std::optional<ProcessResult> result_;
  std::string start_error_;
};

}  // namespace testsupport
