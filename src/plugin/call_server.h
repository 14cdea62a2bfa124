// The threads that serve the plug-in's calls, over one completion queue of gRPC's asynchronous
// API. A call's handler runs on the thread that took the call's event, with no hand-off to
// another thread; before it runs, that thread makes sure another one waits for events, so a
// handler may block (the provider's operations make HTTP requests and wait) without holding up
// other calls, Stop among them. The threads grow with the calls running at once and stay.
#pragma once

#include <grpcpp/grpcpp.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "plugin/controller.h"

namespace plugin {

// What a serving thread does with an event of the queue: every tag given to the queue is one.
class Tag {
 public:
  virtual void Proceed(bool ok) = 0;

 protected:
  ~Tag() = default;
};

// How a method's calls are awaited; kept by the server for its life.
class Method {
 public:
  virtual ~Method() = default;
};

class CallServer {
 public:
  explicit CallServer(std::unique_ptr<grpc::ServerCompletionQueue> queue);
  // Shuts the queue down and joins the threads; the gRPC server must have been shut down.
  ~CallServer();
  CallServer(const CallServer&) = delete;
  CallServer& operator=(const CallServer&) = delete;

  grpc::ServerCompletionQueue* queue() const { return queue_.get(); }
  void Keep(std::unique_ptr<Method> method) { methods_.push_back(std::move(method)); }
  // Starts the first serving thread, once the methods await their calls.
  void Start();

  // Called by a call's tag before its handler runs: counts the call as in flight and starts
  // another thread when no other waits for events.
  void BeginCall();
  // Called once the call's answer has been sent (or could not be).
  void EndCall() { calls_.Leave(); }
  // Waits until every call begun has ended; false when `timeout` passes first.
  bool WaitIdle(std::chrono::milliseconds timeout) const { return calls_.WaitIdle(timeout); }

 private:
  void startThread();
  void serve();

  std::unique_ptr<grpc::ServerCompletionQueue> queue_;
  std::vector<std::unique_ptr<Method>> methods_;
  std::atomic<int> waiting_{0};
  ActiveCalls calls_;
  std::mutex threads_mu_;
  std::vector<std::thread> threads_;
};

}  // namespace plugin
