/*
 * Threads share one loop: draw a tag from the queue, run it, repeat until the queue is shut down
 * and drained.
 */
#include "plugin/call_server.h"

namespace plugin {

CallServer::CallServer(std::unique_ptr<grpc::ServerCompletionQueue> queue)
    : queue_(std::move(queue)) {}

CallServer::~CallServer() {
  queue_->Shutdown();
  // Joined outside the lock, so a thread busy in startThread can still take the mutex and finish.
  std::vector<std::thread> threads;
  {
    std::lock_guard<std::mutex> lock(threads_mu_);
    threads.swap(threads_);
  }
  for (auto& t : threads) t.join();
}

void CallServer::Start() { startThread(); }

void CallServer::BeginCall() {
  calls_.Enter();
  if (waiting_.load(std::memory_order_acquire) == 0) startThread();
}

void CallServer::startThread() {
  std::lock_guard<std::mutex> lock(threads_mu_);
  threads_.emplace_back([this] { serve(); });
}

void CallServer::serve() {
  void* tag = nullptr;
  bool ok = false;
  for (;;) {
    waiting_.fetch_add(1, std::memory_order_release);
    const bool got = queue_->Next(&tag, &ok);
    // Counted out before Proceed, so a BeginCall made inside it sees only the other waiting
    // threads.
    waiting_.fetch_sub(1, std::memory_order_acq_rel);
    if (!got) return;
    static_cast<Tag*>(tag)->Proceed(ok);
  }
}

}  // namespace plugin
