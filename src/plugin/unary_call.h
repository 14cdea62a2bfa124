// A unary method served on a CallServer: one call of the method is awaited at a time; when it
// arrives the next is awaited, and the handler (a method of a service object, as the
// synchronous API would call it) runs on the thread that took the call.
#pragma once

#include <grpcpp/grpcpp.h>

#include <functional>
#include <memory>

#include "plugin/call_server.h"

namespace plugin {

template <class Request, class Response>
class UnaryMethod final : public Method {
 public:
  using Await = std::function<void(grpc::ServerContext*, Request*,
                                   grpc::ServerAsyncResponseWriter<Response>*, void* tag)>;
  using Handle = std::function<grpc::Status(grpc::ServerContext*, const Request*, Response*)>;

  UnaryMethod(CallServer* server, Await await, Handle handle)
      : server_(server), await_(std::move(await)), handle_(std::move(handle)) {}

  // Asks gRPC for the next call of the method.
  void AwaitCall();

 private:
  class Call;

  CallServer* server_;
  Await await_;
  Handle handle_;
};

template <class Request, class Response>
class UnaryMethod<Request, Response>::Call final : public Tag {
 public:
  explicit Call(UnaryMethod* method) : method_(method) {}

  void Proceed(bool ok) override {
    if (answered_) {
      method_->server_->EndCall();
      delete this;
      return;
    }
    if (!ok) {  // the server is shutting down
      delete this;
      return;
    }
    method_->AwaitCall();
    method_->server_->BeginCall();
    grpc::Status status;
    try {
      status = method_->handle_(&context, &request, &response);
    } catch (...) {  // the handlers answer their own errors; this only keeps the server up
      status = grpc::Status(grpc::StatusCode::INTERNAL, "internal error");
    }
    answered_ = true;
    writer.Finish(response, status, this);
  }

  grpc::ServerContext context;
  Request request;
  Response response;
  grpc::ServerAsyncResponseWriter<Response> writer{&context};

 private:
  UnaryMethod* method_;
  bool answered_ = false;
};

template <class Request, class Response>
void UnaryMethod<Request, Response>::AwaitCall() {
  auto* call = new Call(this);
  await_(&call->context, &call->request, &call->writer, call);
}

// Serves `Base::Request<Name>` of `service` (a generated asynchronous service) with
// `handler->*handle`, from now on.
template <class Service, class Base, class Request, class Response, class Handler>
void ServeUnary(CallServer* server, Service* service,
                void (Base::*request)(grpc::ServerContext*, Request*,
                                      grpc::ServerAsyncResponseWriter<Response>*,
                                      grpc::CompletionQueue*, grpc::ServerCompletionQueue*, void*),
                Handler* handler,
                grpc::Status (Handler::*handle)(grpc::ServerContext*, const Request*, Response*)) {
  Base* base = service;
  grpc::ServerCompletionQueue* queue = server->queue();
  auto method = std::make_unique<UnaryMethod<Request, Response>>(
      server,
      [base, request, queue](grpc::ServerContext* context, Request* req,
                             grpc::ServerAsyncResponseWriter<Response>* writer, void* tag) {
        (base->*request)(context, req, writer, queue, queue, tag);
      },
      [handler, handle](grpc::ServerContext* context, const Request* req, Response* resp) {
        return (handler->*handle)(context, req, resp);
      });
  method->AwaitCall();
  server->Keep(std::move(method));
}

}  // namespace plugin
