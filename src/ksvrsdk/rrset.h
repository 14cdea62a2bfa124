// Record sets and their keys.
#pragma once

namespace ksvrsdk {

class Client;

class RRSetsService {
 public:
  explicit RRSetsService(Client& client) : client_(client) {}

 private:
  Client& client_;
};

}  // namespace ksvrsdk
