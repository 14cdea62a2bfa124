/*
 * Answers HTTPS requests on a single background thread, one connection at a time. The constructor
 * prepares the context and certificate before it starts the thread, and the destructor joins the
 * thread before it frees what serve and answer use. The counters are atomic because tests read
 * them while the thread runs.
 */
#include "support/tls_server.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include "support/loopback_listener.h"

namespace testsupport {
namespace {

constexpr int kAcceptSliceMs = 20;

// A self-signed certificate for the address 127.0.0.1 and its key, loaded into `context`; the
// certificate's PEM.
std::string selfSigned(SSL_CTX* context) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* cert = X509_new();
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
  // Validity starts a minute in the past, which tolerates small clock differences, and ends in an
  // hour.
  X509_gmtime_adj(X509_getm_notBefore(cert), -60);
  X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  X509_set_issuer_name(cert, name);
  X509V3_CTX v3;
  X509V3_set_ctx_nodb(&v3);
  X509V3_set_ctx(&v3, cert, cert, nullptr, nullptr, 0);
  for (const char* ext : {"subjectAltName=IP:127.0.0.1", "basicConstraints=critical,CA:TRUE"}) {
    const std::string text(ext);
    // Only the first '=' separates name from value: "basicConstraints=critical,CA:TRUE" becomes
    // "basicConstraints" and "critical,CA:TRUE".
    const size_t eq = text.find('=');
    X509_EXTENSION* made =
        X509V3_EXT_conf(nullptr, &v3, text.substr(0, eq).c_str(), text.substr(eq + 1).c_str());
    X509_add_ext(cert, made, -1);
    X509_EXTENSION_free(made);
  }
  // The signature covers the names, key and extensions, so signing comes after all of them are
  // set.
  X509_sign(cert, key, EVP_sha256());
  // The context takes its own references to the certificate and key, so both can be freed below.
  SSL_CTX_use_certificate(context, cert);
  SSL_CTX_use_PrivateKey(context, key);
  BIO* out = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(out, cert);
  char* data = nullptr;
  const long size = BIO_get_mem_data(out, &data);
  // `data` points into the BIO's memory, so the text is copied before BIO_free.
  std::string pem(data, static_cast<size_t>(size));
  BIO_free(out);
  X509_free(cert);
  EVP_PKEY_free(key);
  return pem;
}

}  // namespace

TLSServer::TLSServer() {
  context_ = SSL_CTX_new(TLS_server_method());
  cert_pem_ = selfSigned(context_);
  const LoopbackListener listener = ListenOnLoopback();
  if (listener.fd < 0) return;
  listener_ = listener.fd;
  port_ = listener.port;
  thread_ = std::thread([this] { serve(); });
}

TLSServer::~TLSServer() {
  stopping_ = true;
  if (thread_.joinable()) thread_.join();
  if (listener_ >= 0) ::close(listener_);
  SSL_CTX_free(context_);
}

void TLSServer::serve() {
  while (!stopping_) {
    pollfd watched{listener_, POLLIN, 0};
    if (::poll(&watched, 1, kAcceptSliceMs) <= 0) continue;
    const int client = ::accept(listener_, nullptr, nullptr);
    if (client >= 0) answer(client);
  }
}

void TLSServer::answer(int client) {
  SSL* ssl = SSL_new(context_);
  SSL_set_fd(ssl, client);
  if (SSL_accept(ssl) == 1) {
    ++handshakes_;
    if (SSL_session_reused(ssl) == 1) ++resumed_;
    std::string request;
    char bytes[4096];
    // The whole text is searched after each read, so a blank line split across two reads is still
    // found. A request body is not waited for.
    while (request.find("\r\n\r\n") == std::string::npos) {
      const int n = SSL_read(ssl, bytes, sizeof bytes);
      if (n <= 0) break;
      request.append(bytes, static_cast<size_t>(n));
    }
    const std::string reply =
        "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\n"
        "Connection: close\r\n\r\n{}";
    SSL_write(ssl, reply.data(), static_cast<int>(reply.size()));
    // Sends the closing alert without waiting for the client's.
    SSL_shutdown(ssl);
  }
  SSL_free(ssl);
  ::close(client);
}

}  // namespace testsupport
