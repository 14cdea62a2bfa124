/*
 * Starts a child with fork and exec, collects its two output streams through pipes and reaps it.
 * The constructor returns once exec has succeeded or failed; from then on ReadLine and Wait both
 * call pump, which moves whatever has arrived into the shared buffers out_buf_ and err_buf_. The
 * class has no thread of its own, so output moves only during those calls. Once Wait has seen the
 * exit, result_ is set, and it keeps Kill and the destructor from signalling a process id that may
 * already belong to another process.
 */
#include "support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

extern char** environ;

namespace testsupport {

namespace {

using Clock = std::chrono::steady_clock;

std::vector<std::string> childEnvironment(const ProcessOptions& options) {
  std::map<std::string, std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry(*e);
    auto eq = entry.find('=');
    // Splitting at the first equals sign keeps later ones in the value: "A=b=c" becomes A with
    // "b=c".
    if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  // Removal comes before the additions, so a name listed in both unset_env and env ends up set.
  for (const auto& name : options.unset_env) env.erase(name);
  for (const auto& [k, v] : options.env) env[k] = v;
  std::vector<std::string> out;
  for (const auto& [k, v] : env) out.push_back(k + "=" + v);
  return out;
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  // The pointers lead into the given strings, which must outlive them and stay unchanged. The null
  // entry added below ends the list, as exec requires.
  for (auto& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// Reads what is available; false at end of file or on error.
bool drain(int fd, std::string* into) {
  // Reading goes on until the descriptor would block, so it must be non-blocking; otherwise the
  // loop would hang while a writer is alive.
  char buf[65536];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) {
      into->append(buf, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
}

}  // namespace

std::vector<std::string> BuiltProgram(const std::string& path) {
  std::vector<std::string> words;
#if defined(KESTOVAR_CROSSCOMPILING_EMULATOR)
  const std::string runner = KESTOVAR_CROSSCOMPILING_EMULATOR;
  for (size_t start = 0; start < runner.size();) {
    // The last word has no space after it, so the end is capped at the string's length. Repeated
    // spaces produce no empty words.
    const size_t end = std::min(runner.find(' ', start), runner.size());
    if (end > start) words.push_back(runner.substr(start, end - start));
    start = end + 1;
  }
#endif
  words.push_back(path);
  return words;
}

ChildProcess::ChildProcess(const ProcessOptions& options) {
  if (options.argv.empty()) {
    start_error_ = "no command";
    return;
  }
  // Everything that allocates memory is done before fork, since the child may not safely allocate
  // afterwards.
  std::vector<std::string> argv = options.argv;
  std::vector<std::string> envs = childEnvironment(options);
  std::vector<char*> argp = pointers(argv);
  std::vector<char*> envp = pointers(envs);
  int out_pipe[2], err_pipe[2], exec_pipe[2];
  if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0 ||
      pipe2(exec_pipe, O_CLOEXEC) != 0) {
    start_error_ = std::strerror(errno);
    return;
  }
  started_at_ = Clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    // Only async-signal-safe calls between fork and exec.
    int devnull = open("/dev/null", O_RDONLY);
    dup2(devnull, 0);
    // The duplicates do not carry O_CLOEXEC, so they survive exec while the original pipe ends
    // close.
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) {
      int e = errno;
      (void)!write(exec_pipe[1], &e, sizeof e);
      _exit(127);
    }
    // The search uses this process's PATH, not one set in options.env.
    execvpe(argp[0], argp.data(), envp.data());
    int e = errno;
    (void)!write(exec_pipe[1], &e, sizeof e);
    _exit(127);
  }
  close(out_pipe[1]);
  close(err_pipe[1]);
  close(exec_pipe[1]);
  out_fd_ = out_pipe[0];
  err_fd_ = err_pipe[0];
  if (pid < 0) {
    start_error_ = std::strerror(errno);
    close(exec_pipe[0]);
    return;
  }
  pid_ = pid;
  int child_errno = 0;
  ssize_t n;
  do {
    // A successful exec closes the child's write end and this read returns 0. A failed chdir or
    // exec sends its errno instead, which is how the two cases are told apart.
    n = read(exec_pipe[0], &child_errno, sizeof child_errno);
  } while (n < 0 && errno == EINTR);
  close(exec_pipe[0]);
  if (n == sizeof child_errno) {
    start_error_ = std::string("cannot run ") + argv[0] + ": " + std::strerror(child_errno);
    // The failed child is reaped here, and clearing pid_ makes started() false.
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  fcntl(out_fd_, F_SETFL, O_NONBLOCK);
  fcntl(err_fd_, F_SETFL, O_NONBLOCK);
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0 && !result_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (out_fd_ >= 0) close(out_fd_);
  if (err_fd_ >= 0) close(err_fd_);
}

void ChildProcess::pump(std::chrono::milliseconds timeout) {
  std::vector<pollfd> fds;
  if (out_fd_ >= 0) fds.push_back({out_fd_, POLLIN, 0});
  if (err_fd_ >= 0) fds.push_back({err_fd_, POLLIN, 0});
  if (fds.empty()) {
    // With both pipes closed there is nothing to poll, so a short sleep of at most 5 ms keeps the
    // callers' loops from spinning.
    if (timeout.count() > 0)
      usleep(static_cast<useconds_t>(std::min<int64_t>(timeout.count(), 5) * 1000));
    return;
  }
  if (poll(fds.data(), fds.size(), static_cast<int>(timeout.count())) <= 0) return;
  for (const auto& p : fds) {
    // A hang-up is reported without being asked for, so closed pipes reach drain too, which reads
    // the remaining bytes before it returns false.
    if (p.revents == 0) continue;
    bool is_out = p.fd == out_fd_;
    if (!drain(p.fd, is_out ? &out_buf_ : &err_buf_)) {
      close(p.fd);
      (is_out ? out_fd_ : err_fd_) = -1;
    }
  }
}

std::optional<std::string> ChildProcess::ReadLine(std::chrono::milliseconds timeout) {
  auto deadline = Clock::now() + timeout;
  for (;;) {
    // The buffer is searched before the deadline is checked, so a line already received is
    // returned even with a zero timeout. Text without a final line feed stays buffered for Wait.
    auto nl = out_buf_.find('\n');
    if (nl != std::string::npos) {
      std::string line = out_buf_.substr(0, nl);
      out_buf_.erase(0, nl + 1);
      return line;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (out_fd_ < 0 || left.count() <= 0) return std::nullopt;
    pump(std::min(left, std::chrono::milliseconds(50)));
  }
}

ProcessResult ChildProcess::Wait(std::chrono::milliseconds timeout) {
  if (result_) return *result_;
  ProcessResult r;
  if (pid_ <= 0) {
    r.start_error = start_error_;
    return r;
  }
  auto deadline = Clock::now() + timeout;
  int status = 0;
  for (;;) {
    pid_t w = waitpid(pid_, &status, WNOHANG);
    if (w == pid_) break;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
      // This result is not stored, so a later Wait can still collect the exit and returns this
      // output again with what followed.
      r.timed_out = true;
      r.out = out_buf_;
      r.err = err_buf_;
      r.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started_at_);
      return r;
    }
    // Pumping while waiting keeps the child from blocking on a full pipe.
    pump(std::min(left, std::chrono::milliseconds(1)));
  }
  r.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started_at_);
  // Grandchildren may hold the pipes open; read only what is there now.
  while (out_fd_ >= 0 || err_fd_ >= 0) {
    size_t before = out_buf_.size() + err_buf_.size();
    pump(std::chrono::milliseconds(20));
    // A round of up to 20 ms without new bytes ends the collection.
    if (out_buf_.size() + err_buf_.size() == before) break;
  }
  if (WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) r.term_signal = WTERMSIG(status);
  r.out = out_buf_;
  r.err = err_buf_;
  result_ = r;
  return r;
}

void ChildProcess::Kill(int signal) {
  if (pid_ > 0 && !result_) kill(pid_, signal);
}

ProcessResult RunProcess(const ProcessOptions& options) {
  ChildProcess child(options);
  if (!child.started()) {
    ProcessResult r;
    r.start_error = child.Wait(std::chrono::milliseconds(0)).start_error;
    return r;
  }
  ProcessResult r = child.Wait(options.timeout);
  if (r.timed_out) {
    child.Kill(SIGKILL);
    // The second Wait reaps the killed child and gathers its last output. It normally succeeds and
    // reports no timeout, so the flag is set again below.
    ProcessResult killed = child.Wait(std::chrono::seconds(10));
    killed.timed_out = true;
    return killed;
  }
  return r;
}

}  // namespace testsupport
