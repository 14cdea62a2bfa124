/*
 * Launches the emulator as a child process, learns its port from the first line it prints, and
 * stops it again on destruction. The constructor makes one pipe for the child's output and one for
 * its input, spawn hands the child its ends, and readLine and parsePort turn the output into
 * port_. That field stays 0 after any failed start, so BaseURL and Admin are of use only once ok()
 * holds. Problems are reported with ADD_FAILURE, which marks the test as failed but lets it run
 * on.
 */
#include "support/emulator.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>
#include <httplib.h>

#include "support/process.h"

extern char** environ;

namespace testsupport {
namespace {

constexpr int kStartTimeoutMs = 10000;
constexpr auto kStopTimeout = std::chrono::seconds(10);

std::string defaultBinary() {
#if defined(KESTOVAR_EMULATOR_PATH)
  return KESTOVAR_EMULATOR_PATH;
#elif defined(KESTOVAR_BINARY_DIR)
  return KESTOVAR_BINARY_DIR "/tools/emulator/kestovar-emulator";
#else
  return {};
#endif
}

// Reads the first line from `fd`, waiting at most until `deadline`.
std::string readLine(int fd, std::chrono::steady_clock::time_point deadline) {
  std::string line;
  char c = 0;
  while (true) {
    // The time left is worked out anew on each pass, so neither interrupted calls nor a slow
    // trickle of bytes can stretch the wait past the deadline. The cast rounds down, so less than
    // a millisecond counts as expired.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return {};
    pollfd waiting{fd, POLLIN, 0};
    const int ready = poll(&waiting, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return {};
    const ssize_t got = read(fd, &c, 1);
    if (got < 0 && errno == EINTR) continue;
    // End of output before a line feed drops the partial line, so a child that dies early yields
    // an empty string.
    if (got <= 0) return {};
    if (c == '\n') return line;
    line.push_back(c);
  }
}

int parsePort(const std::string& line) {
  // Five digits at most keep the sum below 100000, far from int overflow. "8080" builds up as 8,
  // 80, 808, 8080; "70000" is computed and then rejected by the range check; 0 stands for "no
  // port".
  if (line.empty() || line.size() > 5) return 0;
  int port = 0;
  for (char c : line) {
    if (c < '0' || c > '9') return 0;
    port = port * 10 + (c - '0');
  }
  return port <= 65535 ? port : 0;
}

int spawn(const std::string& binary, const std::vector<std::string>& args, int stdout_fd,
          int read_end, int stdin_fd) {
  // In a cross build these words begin with the crossing emulator, so argv[0] need not be the
  // binary itself.
  std::vector<std::string> words = BuiltProgram(binary);
  // The emulator stops when this process ends, even when it is killed: its standard input is
  // a pipe whose only writer is this process.
  words.insert(words.end(), {"--port", "0", "--stop-with-stdin"});
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers refer to the strings inside `words`, which must therefore stay unchanged and
  // alive until the spawn call returns.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The duplicates made by dup2 do not carry close-on-exec, so they survive the exec while the
  // original pipe ends do not.
  posix_spawn_file_actions_adddup2(&actions, stdout_fd, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, stdin_fd, STDIN_FILENO);
  posix_spawn_file_actions_addclose(&actions, read_end);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // Blocked and ignored signals are inherited across exec. An empty mask and the default SIGPIPE
  // action give the child the same start whatever this process has set, and keep SIGTERM
  // deliverable.
  sigset_t none;
  sigemptyset(&none);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return rc == 0 ? pid : -1;
}

}  // namespace

Emulator::Emulator(std::vector<std::string> args, std::string binary) {
  if (binary.empty()) binary = defaultBinary();
  if (binary.empty()) {
    ADD_FAILURE() << "no kestovar-emulator binary given";
    return;
  }
  int fds[2];
  int input[2];
  // Without O_CLOEXEC the child would inherit the write end of its own input pipe and would never
  // see end of input when this process ends.
  if (pipe2(fds, O_CLOEXEC) != 0 || pipe2(input, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe2 failed";
    return;
  }
  pid_ = spawn(binary, args, fds[1], fds[0], input[0]);
  // This copy of the write end has to go before reading: while it is open, the death of the child
  // would not show as end of output and readLine would sit out the full timeout.
  close(fds[1]);
  close(input[0]);
  // Stored before the check of pid_, so the destructor closes it after a failed spawn too.
  stdin_writer_ = input[1];
  if (pid_ < 0) {
    close(fds[0]);
    ADD_FAILURE() << "cannot start " << binary;
    return;
  }
  const std::string line = readLine(
      fds[0], std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeoutMs));
  close(fds[0]);
  port_ = parsePort(line);
  if (port_ == 0) ADD_FAILURE() << binary << " printed no port line (got \"" << line << "\")";
}

Emulator::~Emulator() {
  if (stdin_writer_ >= 0) close(stdin_writer_);
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + kStopTimeout;
  int status = 0;
  pid_t done = 0;
  // waitpid gives 0 while the child still runs, its pid once it is reaped and -1 on an error; only
  // the first keeps the loop going.
  while ((done = waitpid(pid_, &status, WNOHANG)) == 0 &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (done == 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
    ADD_FAILURE() << "kestovar-emulator did not stop on SIGTERM";
    return;
  }
  // Without a port the constructor has already failed the test, so the exit status is checked only
  // after a successful start.
  if (done == pid_ && port_ > 0 && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
    ADD_FAILURE() << "kestovar-emulator ended abnormally (wait status " << status << ")";
  }
}

std::string Emulator::BaseURL() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

nlohmann::json Emulator::Admin(const std::string& method, const std::string& path,
                               const nlohmann::json& body) const {
  httplib::Client client("127.0.0.1", port_);
  client.set_connection_timeout(5);
  client.set_read_timeout(30);
  // A null body is sent as empty text, not as the JSON word "null".
  const std::string text = body.is_null() ? std::string() : body.dump();
  const char* type = "application/json";
  // This check has to precede the selection below, whose last branch would send any other method
  // as DELETE.
  if (method != "GET" && method != "POST" && method != "PUT" && method != "DELETE") {
    ADD_FAILURE() << "unsupported admin method " << method;
    return nullptr;
  }
  httplib::Result result = method == "GET"    ? client.Get(path)
                           : method == "POST" ? client.Post(path, text, type)
                           : method == "PUT"  ? client.Put(path, text, type)
                                              : client.Delete(path, text, type);
  if (!result) {
    ADD_FAILURE() << "admin " << method << " " << path << ": "
                  << httplib::to_string(result.error());
    return nullptr;
  }
  // A status outside 2xx fails the test, yet the body is still decoded and returned.
  if (result->status < 200 || result->status > 299) {
    ADD_FAILURE() << "admin " << method << " " << path << " answered " << result->status << ": "
                  << result->body;
  }
  if (result->body.empty()) return nullptr;
  // With `false` as the last argument a syntax error gives a discarded value instead of an
  // exception.
  nlohmann::json decoded = nlohmann::json::parse(result->body, nullptr, false);
  if (decoded.is_discarded()) {
    ADD_FAILURE() << "admin " << method << " " << path << " answered no JSON: " << result->body;
    return nullptr;
  }
  return decoded;
}

}  // namespace testsupport
