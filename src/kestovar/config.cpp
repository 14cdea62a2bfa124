#include "kestovar/config.h"

#include <chrono>

#include "base/log.h"

namespace kestovar {

base::Result<std::shared_ptr<ksvrsdk::Client>> Config::Client() const {
  ksvrsdk::ClientOptions options;
  options.transport_options.request_timeout = std::chrono::seconds(RequestTimeout);
  auto client = ksvrsdk::NewClient(Username, Password, BaseURL, options);
  if (!client.ok()) return base::Error("Error setting up client: " + client.error().message());
  base::Logf("[INFO] Kestovar Client configured for user: {}", Username);
  return std::shared_ptr<ksvrsdk::Client>(std::move(client).value());
}

}  // namespace kestovar
