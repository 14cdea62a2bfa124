#include "plugin/stdio_streams.h"

namespace plugin {

// One stream, with a tag for each event it waits for: its arrival (the stream itself), the end
// of the call (cancelled or finished) and, once EndAll has ended it, the end being sent. It is
// freed when the last of the events it waits for has come; its owner's mutex guards the count.
class StdioStreams::Stream final : public Tag {
 public:
  explicit Stream(StdioStreams* owner) : owner_(owner) {
    context_.AsyncNotifyWhenDone(&done_);
    owner_->service_->RequestStreamStdio(&context_, &request_, &writer_, owner_->server_->queue(),
                                         owner_->server_->queue(), this);
  }

  void Proceed(bool ok) override {
    if (!ok) {  // the server is shutting down; the call never started
      delete this;
      return;
    }
    owner_->AwaitCall();
    {
      std::lock_guard<std::mutex> lock(owner_->mu_);
      if (!done_seen_) owner_->open_.insert(this);
    }
    release();
  }

  // Under the owner's mutex.
  void End() {
    ended_ = true;
    ++pending_;
    owner_->server_->BeginCall();
    writer_.Finish(grpc::Status::OK, &sent_);
  }

 private:
  class Event final : public Tag {
   public:
    Event(Stream* stream, void (Stream::*on)()) : stream_(stream), on_(on) {}
    void Proceed(bool) override { (stream_->*on_)(); }

   private:
    Stream* stream_;
    void (Stream::*on_)();
  };

  void onDone() {
    bool gone = false;
    {
      std::lock_guard<std::mutex> lock(owner_->mu_);
      done_seen_ = true;
      owner_->open_.erase(this);
      gone = !ended_ && context_.IsCancelled();
    }
    if (gone && owner_->host_gone_ && !owner_->signal_->WaitFor(std::chrono::milliseconds(0))) {
      owner_->host_gone_();
    }
    release();
  }

  void onSent() {
    owner_->server_->EndCall();
    release();
  }

  void release() {
    bool last = false;
    {
      std::lock_guard<std::mutex> lock(owner_->mu_);
      last = --pending_ == 0;
    }
    if (last) delete this;
  }

  StdioStreams* owner_;
  grpc::ServerContext context_;
  ::plugin::Empty request_;
  grpc::ServerAsyncWriter<::plugin::StdioData> writer_{&context_};
  Event done_{this, &Stream::onDone};
  Event sent_{this, &Stream::onSent};
  bool ended_ = false;
  bool done_seen_ = false;
  int pending_ = 2;  // the arrival and the end of the call
};

void StdioStreams::AwaitCall() { new Stream(this); }

void StdioStreams::EndAll() {
  std::lock_guard<std::mutex> lock(mu_);
  for (Stream* stream : open_) stream->End();
  open_.clear();
}

}  // namespace plugin
