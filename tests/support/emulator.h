// Starts a kestovar-emulator process on loopback for one test and talks to its admin API.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace testsupport {

class Emulator {
 public:
  // Starts the emulator (the binary at KESTOVAR_EMULATOR_PATH unless `binary` is given) with
  // `--port 0` and `args`, and waits for the port line. Fails the test (ADD_FAILURE) when it
  // cannot start; `ok()` then says false.
  explicit Emulator(std::vector<std::string> args = {}, std::string binary = {});
  ~Emulator();  // SIGTERM, then wait
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;

  bool ok() const { return port_ > 0; }
  int port() const { return port_; }
  // "http://127.0.0.1:PORT/"
  std::string BaseURL() const;

  // One admin request; returns the decoded JSON answer (null when the body is empty).
  nlohmann::json Admin(const std::string& method, const std::string& path,
                       const nlohmann::json& body = nullptr) const;

 private:
  int pid_ = -1;
  int stdin_writer_ = -1;  // the emulator's standard input, closed when this process ends
  int port_ = 0;
};

}  // namespace testsupport
