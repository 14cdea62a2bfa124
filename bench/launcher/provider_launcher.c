// Stands in for the provider binary under terraform: runs the real one (KESTOVAR_BENCH_PROVIDER)
// with the counting library preloaded, and when it ends appends to KESTOVAR_BENCH_LOG what it
// used: CPU time, peak RSS, threads created and TCP connections made.
#define _GNU_SOURCE
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "counters.h"

static long micros(struct timeval tv) { return tv.tv_sec * 1000000L + tv.tv_usec; }

int main(int argc, char** argv) {
  (void)argc;
  const char* provider = getenv("KESTOVAR_BENCH_PROVIDER");
  const char* shim = getenv("KESTOVAR_BENCH_SHIM");
  const char* log = getenv("KESTOVAR_BENCH_LOG");
  if (provider == NULL || log == NULL) {
    fputs("provider_launcher: KESTOVAR_BENCH_PROVIDER and KESTOVAR_BENCH_LOG must be set\n", stderr);
    return 1;
  }
  // The host's Ctrl-C is meant for the host; the provider ignores it too.
  signal(SIGINT, SIG_IGN);

  char counters_path[] = "/tmp/kbench-counters-XXXXXX";
  int fd = mkstemp(counters_path);
  if (fd < 0 || ftruncate(fd, sizeof(struct bench_counters)) != 0) {
    perror("provider_launcher: counters file");
    return 1;
  }
  pid_t pid = fork();
  if (pid < 0) {
    perror("provider_launcher: fork");
    return 1;
  }
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    setenv(KESTOVAR_BENCH_COUNTERS_ENV, counters_path, 1);
    if (shim != NULL && *shim != '\0') setenv("LD_PRELOAD", shim, 1);
    argv[0] = (char*)provider;
    execv(provider, argv);
    perror("provider_launcher: exec");
    _exit(127);
  }
  int status = 0;
  struct rusage ru;
  while (wait4(pid, &status, 0, &ru) < 0) {
  }
  struct bench_counters counters = {0, 0};
  if (pread(fd, &counters, sizeof counters, 0) != (ssize_t)sizeof counters) {
    counters.threads = counters.tcp_connections = 0;
  }
  close(fd);
  unlink(counters_path);
  FILE* out = fopen(log, "a");
  if (out != NULL) {
    fprintf(out, "pid=%d cpu_us=%ld maxrss_kib=%ld threads=%u tcp=%u status=%d\n", (int)pid,
            micros(ru.ru_utime) + micros(ru.ru_stime), ru.ru_maxrss, counters.threads,
            counters.tcp_connections, status);
    fclose(out);
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}
