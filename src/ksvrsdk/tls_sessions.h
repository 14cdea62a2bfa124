// TLS sessions kept for resumption: a new connection to an origin (through the same proxy)
// resumes the session of an earlier verified connection to it, saving the handshake's round
// trips and its certificate checks. Only sessions of connections whose certificate was verified
// are kept; each is offered to one connection only (TLS 1.3 tickets are single-use), and the
// connection it resumes brings new ones. Early data is never sent. Thread-safe.
#pragma once

#include <openssl/ssl.h>

#include <map>
#include <mutex>
#include <string>

namespace ksvrsdk {

class TLSSessions {
 public:
  TLSSessions() = default;
  ~TLSSessions();
  TLSSessions(const TLSSessions&) = delete;
  TLSSessions& operator=(const TLSSessions&) = delete;

  // Makes `context` hand the sessions of its connections to this cache.
  void Attach(SSL_CTX* context);
  // Prepares `ssl`, a connection for `key` (origin and proxy), to resume a kept session and to
  // keep the ones it gets. Call before its handshake; the cache must outlive the connection.
  void Prepare(SSL* ssl, const std::string& key);

 private:
  static int onNewSession(SSL* ssl, SSL_SESSION* session);
  void keep(const std::string& key, SSL_SESSION* session);

  std::mutex mutex_;
  std::map<std::string, SSL_SESSION*> sessions_;
};

}  // namespace ksvrsdk
