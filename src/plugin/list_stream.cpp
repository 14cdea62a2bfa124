/*
 * Runs each list call as a Call object that owns itself and is its own tag on the completion
 * queue. Its first event delivers the call, and its second, after Finish, makes it delete itself.
 * Writes in between complete on the separate Written tag, so they never re-enter Call::Proceed.
 */
#include "plugin/list_stream.h"

#include <condition_variable>
#include <mutex>

namespace plugin {

class ListStreams::Call final : public Tag {
 public:
  explicit Call(ListStreams* owner) : owner_(owner) {
    owner_->service_->RequestListResource(&context_, &request_, &writer_, owner_->server_->queue(),
                                          owner_->server_->queue(), this);
  }

  void Proceed(bool ok) override {
    if (answered_) {
      owner_->server_->EndCall();
      delete this;
      return;
    }
    if (!ok) {  // the server is shutting down
      delete this;
      return;
    }
    // The next call is requested before this one is handled, so a long listing does not hold up
    // another.
    owner_->AwaitCall();
    owner_->server_->BeginCall();
    try {
      owner_->provider_->ListResourceEvents(&context_, &request_,
                                            [this](const tfplugin5::ListResource::Event& event) {
                                              // gRPC allows one outstanding write per stream, so
                                              // the handler waits here before it can produce
                                              // another event.
                                              writer_.Write(event, &written_);
                                              return written_.Wait();
                                            });
    } catch (...) {  // ListResourceEvents answers its own errors; this only keeps the server up
    }
    // Set before Finish, since another thread may take the completion at once and delete this
    // object; no member may be touched afterwards.
    answered_ = true;
    writer_.Finish(grpc::Status::OK, this);
  }

 private:
  // A write's completion, waited for by the handler's thread.
  class Written final : public Tag {
   public:
    void Proceed(bool ok) override {
      {
        std::lock_guard<std::mutex> lock(mu_);
        done_ = true;
        ok_ = ok;
      }
      cv_.notify_one();
    }
    // Whether the write went out; ready for the next write.
    bool Wait() {
      std::unique_lock<std::mutex> lock(mu_);
      cv_.wait(lock, [this] { return done_; });
      done_ = false;
      return ok_;
    }

   private:
    std::mutex mu_;
    std::condition_variable cv_;
    bool done_ = false;
    bool ok_ = false;
  };

  ListStreams* owner_;
  grpc::ServerContext context_;
  tfplugin5::ListResource::Request request_;
  grpc::ServerAsyncWriter<tfplugin5::ListResource::Event> writer_{&context_};
  Written written_;
  bool answered_ = false;
};

void ListStreams::AwaitCall() { new Call(this); }

}  // namespace plugin
