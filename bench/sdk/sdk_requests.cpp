// Runs N reads and N replacements of one record set through the client library against a
// running emulator, in two functions of their own so that a profiler can count each:
//   kestovar-emulator --port 0 --user u:p
//   valgrind --tool=callgrind bench_sdk_requests http://127.0.0.1:PORT/ 200
//   callgrind_annotate --inclusive=yes callgrind.out.* | grep -E 'run(Gets|Puts)'
// Sign-in and the first connection come before the counted calls; the difference between runs
// of 200 and 400 divided by 200 is the cost of one request.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ksvrsdk/ksvrsdk.h"
#include "ksvrsdk/rrset.h"

namespace {

const ksvrsdk::RRSetKey kKey{"zone1.", "A", "pool1"};

__attribute__((noinline)) bool runGets(const ksvrsdk::Client& client, int n) {
  bool ok = true;
  for (int i = 0; i < n; ++i) ok = client.RRSets.Select(kKey).status.ok() && ok;
  return ok;
}

__attribute__((noinline)) bool runPuts(const ksvrsdk::Client& client, int n) {
  bool ok = true;
  for (int i = 0; i < n; ++i) {
    const ksvrsdk::RRSet rrset{"pool1", "A", 300 + i,
                               std::vector<std::string>{"1.2.3.4", "5.6.7.8"}, nullptr};
    ok = client.RRSets.Update(kKey, rrset).ok() && ok;
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s BASE_URL COUNT\n", argv[0]);
    return 2;
  }
  const int n = std::atoi(argv[2]);
  auto client = ksvrsdk::NewClient("u", "p", argv[1]);
  if (!client.ok()) return 1;
  const ksvrsdk::RRSet rrset{"pool1", "A", 300, std::vector<std::string>{"1.2.3.4"}, nullptr};
  (*client)->RRSets.Create(kKey, rrset);
  // Signs in and opens the connection before counting.
  if (!runGets(**client, 1) || !runPuts(**client, 1)) return 1;
  const bool ok = runGets(**client, n) && runPuts(**client, n);
  return ok ? 0 : 1;
}
