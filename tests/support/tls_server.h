// A loopback HTTPS server for tests of the client's TLS: a fresh self-signed certificate for
// 127.0.0.1, and an answer of "200 {}" with "Connection: close" to every request, so that each
// request takes a new connection. It counts the handshakes and the ones that resumed a session.
#pragma once

#include <atomic>
#include <string>
#include <thread>

#include <openssl/ssl.h>

namespace testsupport {

class TLSServer {
 public:
  TLSServer();
  ~TLSServer();
  TLSServer(const TLSServer&) = delete;
  TLSServer& operator=(const TLSServer&) = delete;

  bool ok() const { return port_ > 0; }
  int port() const { return port_; }
  // The certificate in PEM, for the client's trust.
  const std::string& CertificatePEM() const { return cert_pem_; }
  int Handshakes() const { return handshakes_; }
  int Resumed() const { return resumed_; }

 private:
  void serve();
  void answer(int client);

  SSL_CTX* context_ = nullptr;
  std::string cert_pem_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> handshakes_{0};
  std::atomic<int> resumed_{0};
  std::thread thread_;
};

}  // namespace testsupport
