#include "kestovar/config.h"

#include "base/log.h"

namespace kestovar {

base::Result<std::shared_ptr<ksvrsdk::Client>> Config::Client() const {
  auto client = ksvrsdk::NewClient(Username, Password, BaseURL);
  if (!client.ok()) return base::Error("Error setting up client: " + client.error().message());
  base::Logf("[INFO] Kestovar Client configured for user: {}", Username);
  return std::shared_ptr<ksvrsdk::Client>(std::move(client).value());
}

}  // namespace kestovar
