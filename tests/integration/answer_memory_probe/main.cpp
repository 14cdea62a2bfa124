// Reads the record-set listing of one zone from several threads at once with one client and
// reports how each read ended and the process's peak memory, so that a test can hold the
// memory that large answers cost against their size.
//
//   answer_memory_probe BASE_URL USER PASSWORD ZONE READERS [BUDGET_MIB]
//
// Prints one line per reader, "ok <record sets>" or "error <text>", then "peak_kib <VmHWM>".
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "ksvrsdk/ksvrsdk.h"

namespace {

// The peak resident set of this process in KiB, from /proc/self/status.
long peakKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6) {
    std::fprintf(stderr, "usage: %s BASE_URL USER PASSWORD ZONE READERS [BUDGET_MIB]\n", argv[0]);
    return 2;
  }
  ksvrsdk::ClientOptions options;
  if (argc > 6) {
    options.transport_options.answer_budget = std::make_shared<ksvrsdk::AnswerBudget>(
        std::strtoull(argv[6], nullptr, 10) << 20, "raise the budget");
  }
  auto client = ksvrsdk::NewClient(argv[2], argv[3], argv[1], options);
  if (!client.ok()) {
    std::fprintf(stderr, "%s\n", client.error().message().c_str());
    return 2;
  }
  const int readers = std::atoi(argv[5]);
  std::vector<std::string> endings(readers);
  std::vector<std::thread> threads;
  for (int i = 0; i < readers; ++i) {
    threads.emplace_back([&, i] {
      auto listing = (*client)->RRSets.Select(ksvrsdk::RRSetKey{argv[4], "", ""});
      endings[i] = listing.status.ok() ? "ok " + std::to_string(listing.items.size())
                                       : "error " + listing.status.error().message();
    });
  }
  for (auto& thread : threads) thread.join();
  for (const auto& ending : endings) std::printf("%s\n", ending.c_str());
  std::printf("peak_kib %ld\n", peakKiB());
  return 0;
}
