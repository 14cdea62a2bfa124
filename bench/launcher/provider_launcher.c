// Stands in for the provider binary under terraform: runs the real one (KESTOVAR_BENCH_PROVIDER)
// and when it ends appends to KESTOVAR_BENCH_LOG what it used: CPU time, peak RSS, threads
// created and TCP connections made. Threads and connections are seen from outside, so that a
// static executable is measured as well as a dynamic one: every millisecond the launcher reads
// the process's /proc/PID/task and /proc/PID/fd and takes a copy of each new socket
// (pidfd_getfd) to ask whether it is a connected TCP socket. A thread or a connection that lives
// less than that can be missed; the provider's live for the process or for many requests. The
// launcher's own CPU time is logged too, for the caller to take out of the command's.
#define _GNU_SOURCE
#include <dirent.h>
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef SYS_pidfd_open
#define SYS_pidfd_open 434
#endif
#ifndef SYS_pidfd_getfd
#define SYS_pidfd_getfd 438
#endif

enum { kSampleMillis = 1 };

// A growing set of numbers (thread ids, socket inodes); a linear search is enough for the few
// dozen a provider process has.
struct set {
  unsigned long* items;
  size_t size, capacity;
};

static int setHas(const struct set* s, unsigned long v) {
  for (size_t i = 0; i < s->size; ++i) {
    if (s->items[i] == v) return 1;
  }
  return 0;
}

static void setAdd(struct set* s, unsigned long v) {
  if (setHas(s, v)) return;
  if (s->size == s->capacity) {
    size_t capacity = s->capacity ? s->capacity * 2 : 64;
    unsigned long* items = realloc(s->items, capacity * sizeof *items);
    if (items == NULL) return;
    s->items = items;
    s->capacity = capacity;
  }
  s->items[s->size++] = v;
}

struct sampler {
  pid_t pid;
  int pidfd;
  struct set threads;  // every thread id seen
  struct set tcp;      // inodes of connected TCP sockets
  struct set other;    // inodes of every other socket (and of TCP ones that are listening)
};

static void sampleThreads(struct sampler* s) {
  char path[64];
  snprintf(path, sizeof path, "/proc/%d/task", (int)s->pid);
  DIR* dir = opendir(path);
  if (dir == NULL) return;
  for (struct dirent* e; (e = readdir(dir)) != NULL;) {
    if (e->d_name[0] != '.') setAdd(&s->threads, strtoul(e->d_name, NULL, 10));
  }
  closedir(dir);
}

// Classifies the socket that is the process's descriptor `fd`, through a copy of it; a TCP
// socket not connected yet stays unclassified, for the next sample.
static void classifySocket(struct sampler* s, int fd, unsigned long inode) {
  int copy = (int)syscall(SYS_pidfd_getfd, s->pidfd, fd, 0);
  if (copy < 0) return;
  int domain = 0, type = 0;
  socklen_t len = sizeof domain;
  getsockopt(copy, SOL_SOCKET, SO_DOMAIN, &domain, &len);
  len = sizeof type;
  getsockopt(copy, SOL_SOCKET, SO_TYPE, &type, &len);
  if ((domain == AF_INET || domain == AF_INET6) && type == SOCK_STREAM) {
    int listening = 0;
    len = sizeof listening;
    getsockopt(copy, SOL_SOCKET, SO_ACCEPTCONN, &listening, &len);
    struct sockaddr_storage peer;
    socklen_t peer_len = sizeof peer;
    if (listening) {
      setAdd(&s->other, inode);
    } else if (getpeername(copy, (struct sockaddr*)&peer, &peer_len) == 0) {
      setAdd(&s->tcp, inode);
    }
  } else {
    setAdd(&s->other, inode);
  }
  close(copy);
}

static void sampleSockets(struct sampler* s) {
  char path[64];
  snprintf(path, sizeof path, "/proc/%d/fd", (int)s->pid);
  DIR* dir = opendir(path);
  if (dir == NULL) return;
  for (struct dirent* e; (e = readdir(dir)) != NULL;) {
    if (e->d_name[0] == '.') continue;
    char target[64];
    ssize_t n = readlinkat(dirfd(dir), e->d_name, target, sizeof target - 1);
    if (n <= 0) continue;
    target[n] = '\0';
    unsigned long inode = 0;
    if (sscanf(target, "socket:[%lu]", &inode) != 1) continue;
    if (setHas(&s->tcp, inode) || setHas(&s->other, inode)) continue;
    classifySocket(s, atoi(e->d_name), inode);
  }
  closedir(dir);
}

static long micros(struct timeval tv) { return tv.tv_sec * 1000000L + tv.tv_usec; }

int main(int argc, char** argv) {
  (void)argc;
  const char* provider = getenv("KESTOVAR_BENCH_PROVIDER");
  const char* log = getenv("KESTOVAR_BENCH_LOG");
  if (provider == NULL || log == NULL) {
    fputs("provider_launcher: KESTOVAR_BENCH_PROVIDER and KESTOVAR_BENCH_LOG must be set\n", stderr);
    return 1;
  }
  // The host's Ctrl-C is meant for the host; the provider ignores it too.
  signal(SIGINT, SIG_IGN);

  pid_t pid = fork();
  if (pid < 0) {
    perror("provider_launcher: fork");
    return 1;
  }
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    argv[0] = (char*)provider;
    execv(provider, argv);
    perror("provider_launcher: exec");
    _exit(127);
  }
  struct sampler s = {.pid = pid, .pidfd = (int)syscall(SYS_pidfd_open, pid, 0)};
  if (s.pidfd < 0) {
    perror("provider_launcher: pidfd_open (threads and connections are not counted)");
  }
  int status = 0;
  struct rusage ru;
  for (;;) {
    pid_t done = wait4(pid, &status, s.pidfd >= 0 ? WNOHANG : 0, &ru);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) {
      perror("provider_launcher: wait4");
      return 1;
    }
    if (done == 0) {
      sampleThreads(&s);
      sampleSockets(&s);
      // The pidfd becomes readable when the process ends: no sleep past its exit.
      struct pollfd p = {.fd = s.pidfd, .events = POLLIN};
      poll(&p, 1, kSampleMillis);
    }
  }
  struct rusage self;
  getrusage(RUSAGE_SELF, &self);
  FILE* out = fopen(log, "a");
  if (out != NULL) {
    // The main thread is not one the process created.
    unsigned threads = s.threads.size > 0 ? (unsigned)s.threads.size - 1 : 0;
    fprintf(out,
            "pid=%d cpu_us=%ld maxrss_kib=%ld threads=%u tcp=%u status=%d launcher_cpu_us=%ld\n",
            (int)pid, micros(ru.ru_utime) + micros(ru.ru_stime), ru.ru_maxrss, threads,
            (unsigned)s.tcp.size, status, micros(self.ru_utime) + micros(self.ru_stime));
    fclose(out);
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}
