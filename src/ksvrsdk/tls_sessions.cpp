#include "ksvrsdk/tls_sessions.h"

#include <openssl/x509.h>

namespace ksvrsdk {
namespace {

// Where a connection's SSL keeps its cache and key for the new-session callback.
struct Owner {
  TLSSessions* sessions;
  std::string key;
};

int ownerIndex() {
  static const int kIndex = SSL_get_ex_new_index(
      0, nullptr, nullptr, nullptr, [](void*, void* owner, CRYPTO_EX_DATA*, int, long, void*) {
        delete static_cast<Owner*>(owner);
      });
  return kIndex;
}

}  // namespace

TLSSessions::~TLSSessions() {
  for (auto& [key, session] : sessions_) SSL_SESSION_free(session);
}

void TLSSessions::Attach(SSL_CTX* context) {
  SSL_CTX_set_session_cache_mode(context, SSL_SESS_CACHE_CLIENT | SSL_SESS_CACHE_NO_INTERNAL_STORE);
  SSL_CTX_sess_set_new_cb(context, &TLSSessions::onNewSession);
}

void TLSSessions::Prepare(SSL* ssl, const std::string& key) {
  SSL_set_ex_data(ssl, ownerIndex(), new Owner{this, key});
  SSL_SESSION* session = nullptr;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = sessions_.find(key);
    if (it == sessions_.end()) return;
    session = it->second;
    sessions_.erase(it);
  }
  if (SSL_SESSION_is_resumable(session) == 1) SSL_set_session(ssl, session);
  SSL_SESSION_free(session);
}

// A copy is kept: OpenSSL marks a connection's own session unresumable when the connection is
// closed without a TLS shutdown, as the transport closes the connections it drops.
int TLSSessions::onNewSession(SSL* ssl, SSL_SESSION* session) {
  auto* owner = static_cast<Owner*>(SSL_get_ex_data(ssl, ownerIndex()));
  if (owner == nullptr || SSL_get_verify_result(ssl) != X509_V_OK) return 0;
  if (SSL_SESSION* copy = SSL_SESSION_dup(session)) owner->sessions->keep(owner->key, copy);
  return 0;
}

void TLSSessions::keep(const std::string& key, SSL_SESSION* session) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto [it, added] = sessions_.emplace(key, session);
  if (added) return;
  SSL_SESSION_free(it->second);
  it->second = session;
}

}  // namespace ksvrsdk
