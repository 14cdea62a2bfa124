#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "fixture/kestovar_fixture.h"

namespace {

using namespace std::chrono_literals;

const std::string kProvider = KESTOVAR_PROVIDER_PATH;

// Whether process `pid` has ended (gone, or a zombie that its new parent has not reaped yet).
bool ended(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  const auto close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

// The provider processes that `host` started and that still run.
std::vector<pid_t> providersOf(pid_t host) {
  std::vector<pid_t> out;
  // A child belongs to the thread that started it.
  const std::filesystem::path tasks = "/proc/" + std::to_string(host) + "/task";
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    std::ifstream children(task.path() / "children");
    for (pid_t child = 0; children >> child;) {
      std::ifstream comm("/proc/" + std::to_string(child) + "/comm");
      std::string name;
      // The kernel keeps the first 15 bytes of the name.
      if (std::getline(comm, name) && name.rfind("terraform-provi", 0) == 0 && !ended(child)) {
        out.push_back(child);
      }
    }
  }
  return out;
}

std::string readLine(int fd) {
  std::string line;
  char c = 0;
  while (read(fd, &c, 1) == 1 && c != '\n') line.push_back(c);
  return line;
}

// The host (a middle process) starts the plug-in and is then killed: the plug-in must follow.
TEST(HostGone, ThePluginEndsWithinASecondOfItsHost) {
  // Everything the children need is made before fork: they only call what is safe after it.
  std::vector<std::string> env_text = {
      "TF_PLUGIN_MAGIC_COOKIE=d602bf8f470bc67ca7faa0386276bbdd4330efaf76d1a219cb4d6991ca9872b2",
      "PLUGIN_PROTOCOL_VERSIONS=5", "PATH=/usr/bin:/bin"};
  std::vector<char*> env;
  for (std::string& entry : env_text) env.push_back(entry.data());
  env.push_back(nullptr);
  int out[2];
  int pid_pipe[2];
  ASSERT_EQ(pipe(out), 0);
  ASSERT_EQ(pipe(pid_pipe), 0);
  const pid_t host = fork();
  ASSERT_GE(host, 0);
  if (host == 0) {
    const pid_t plugin = fork();
    if (plugin == 0) {
      dup2(out[1], STDOUT_FILENO);
      execle(kProvider.c_str(), kProvider.c_str(), static_cast<char*>(nullptr), env.data());
      _exit(127);
    }
    (void)!write(pid_pipe[1], &plugin, sizeof plugin);
    while (true) pause();
  }
  close(out[1]);
  close(pid_pipe[1]);
  pid_t plugin = 0;
  ASSERT_EQ(read(pid_pipe[0], &plugin, sizeof plugin), static_cast<ssize_t>(sizeof plugin));
  const std::string handshake = readLine(out[0]);
  EXPECT_EQ(handshake.rfind("1|5|unix|", 0), 0u) << handshake;
  EXPECT_FALSE(ended(plugin));

  kill(host, SIGKILL);
  waitpid(host, nullptr, 0);
  const auto killed = std::chrono::steady_clock::now();
  while (!ended(plugin) && std::chrono::steady_clock::now() - killed < 5s) {
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_TRUE(ended(plugin));
  EXPECT_LT(std::chrono::steady_clock::now() - killed, 1s);
  if (!ended(plugin)) kill(plugin, SIGKILL);
  close(out[0]);
  close(pid_pipe[0]);
}

class HostKilledMidApply : public e2e::KestovarTest {};

// The real host, killed while the service holds its create: the plug-in ends within a second and
// sends nothing more (no read-back of the create, no retry), though the service answers later.
TEST_F(HostKilledMidApply, ThePluginEndsAndSendsNothingMore) {
  constexpr auto kStall = 2s;
  workspace_.WriteMain(Main(R"(
resource "kestovar_record" "www" {
  zone  = "example.com."
  name  = "www"
  type  = "A"
  ttl   = "300"
  rdata = ["10.0.0.1"]
}
)"));
  emulator_.Admin("POST", "/__admin/faults",
                  {{"method", "POST"},
                   {"path", "/v1/zones/"},
                   {"delay_ms", std::chrono::milliseconds(kStall).count()}});
  auto host = StartTerraform({"apply", "-auto-approve", "-input=false", "-no-color"});
  ASSERT_TRUE(host->started());
  auto createSent = [&] {
    return workspace_.TraceLog().find("HTTP Request: &{Method:POST URL:") != std::string::npos;
  };
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (!createSent() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(20ms);
  }
  ASSERT_TRUE(createSent()) << workspace_.TraceLog();
  // The log line comes just before the request goes out.
  std::this_thread::sleep_for(300ms);
  const std::vector<pid_t> providers = providersOf(host->pid());
  ASSERT_FALSE(providers.empty());
  const size_t answered_before = emulator_.Admin("GET", "/__admin/requests").size();

  host->Kill(SIGKILL);
  const auto killed = std::chrono::steady_clock::now();
  host->Wait(10s);
  auto allEnded = [&] {
    for (pid_t pid : providers) {
      if (!ended(pid)) return false;
    }
    return true;
  };
  while (!allEnded() && std::chrono::steady_clock::now() - killed < 5s) {
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_LT(std::chrono::steady_clock::now() - killed, 1s);
  for (pid_t pid : providers) {
    if (!ended(pid)) kill(pid, SIGKILL);
  }

  // Past the stall, the only request the service saw after the kill is the stalled create
  // itself (logged when it is answered).
  std::this_thread::sleep_until(killed + kStall + 1s);
  const auto requests = emulator_.Admin("GET", "/__admin/requests");
  ASSERT_EQ(requests.size(), answered_before + 1) << requests.dump(1);
  EXPECT_EQ(requests.back()["method"], "POST");
  EXPECT_EQ(requests.back()["path"], "/v1/zones/example.com./rrsets/A/www");
}

}  // namespace
