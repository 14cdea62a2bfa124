#include "ksvrsdk/ksvrsdk.h"

namespace ksvrsdk {

Client::Client()
    : Accounts(*this),
      Alerts(*this),
      DirectionalPools(*this),
      Events(*this),
      Notifications(*this),
      Probes(*this),
      RRSets(*this),
      Tasks(*this) {}

base::Result<std::unique_ptr<Client>> NewClient(const std::string& username,
                                                const std::string& password,
                                                const std::string& base_url,
                                                ClientOptions options) {
  auto config =
      std::make_shared<const password::Config>(password::NewConfig(username, password, base_url));
  auto url = URL::Parse(base_url);
  if (!url.ok()) return url.error();
  std::shared_ptr<Transport> transport = options.transport
                                             ? std::move(options.transport)
                                             : NewHTTPTransport(options.transport_options);
  std::unique_ptr<Client> client(new Client());
  client->HTTPClient = password::NewHTTPClient(config, transport);
  client->transport_ = std::move(transport);
  client->BaseURL = std::move(url).value();
  client->UserAgent = "ksvrsdk/0.1";
  client->Config = std::move(config);
  client->sleeper_ = std::move(options.sleeper);
  return client;
}

void Client::Sleep(std::chrono::milliseconds d) const {
  if (stop_->Triggered()) return;
  if (sleeper_) {
    sleeper_(d);
  } else {
    stop_->WaitFor(d);
  }
}

void Client::Stop() const {
  stop_->Trigger();
  transport_->Interrupt();
}

bool Client::Stopped() const { return stop_->Triggered(); }

Outcome Client::Get(const std::string& uri, const ResultTarget& result) const {
  return Do("GET", uri, std::nullopt, result);
}

Outcome Client::Post(const std::string& uri, const Payload& payload,
                     const ResultTarget& result) const {
  return Do("POST", uri, payload, result);
}

Outcome Client::Put(const std::string& uri, const Payload& payload,
                    const ResultTarget& result) const {
  return Do("PUT", uri, payload, result);
}

Outcome Client::Delete(const std::string& uri, const Payload& payload) const {
  return Do("DELETE", uri, payload, ResultTarget::None());
}

ResultTarget ResultTarget::Bytes(std::string* sink) {
  ResultTarget target;
  target.sink_ = sink;
  return target;
}

ResultTarget ResultTarget::Decode(Decoder decoder) {
  ResultTarget target;
  target.decoder_ = std::move(decoder);
  return target;
}

}  // namespace ksvrsdk
