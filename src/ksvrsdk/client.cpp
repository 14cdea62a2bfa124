#include "ksvrsdk/ksvrsdk.h"
#include "ksvrsdk/pipeline.h"

namespace ksvrsdk {
namespace {

// Waits `d` through `sleeper` (or really, until Stop at the latest); false once stopped.
bool pauseUnlessStopped(const StopSignal& stop, const Sleeper& sleeper,
                        std::chrono::milliseconds d) {
  if (stop.Triggered()) return false;
  if (d <= std::chrono::milliseconds(0)) return true;
  if (sleeper) {
    // An injected sleeper is not cut short here; a Stop during it shows only in the check
    // afterwards.
    sleeper(d);
  } else {
    stop.WaitFor(d);
  }
  return !stop.Triggered();
}

}  // namespace

// AccountsService and AlertsService keep this reference, so the client must stay at one address;
// NewClient creates it on the heap.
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
  if (!options.transport_options.answer_budget) {
    options.transport_options.answer_budget = DefaultAnswerBudget();
  }
  std::shared_ptr<Transport> transport = options.transport
                                             ? std::move(options.transport)
                                             : NewHTTPTransport(options.transport_options);
  std::unique_ptr<Client> client(new Client());
  options.rate_limit.time_limit = options.transport_options.request_timeout;
  Client* built = client.get();
  Pipeline pipeline = BuildPipeline(
      config, std::move(transport), options.rate_limit,
      [stop = client->stop_, sleeper = options.sleeper](std::chrono::milliseconds d) {
        return pauseUnlessStopped(*stop, sleeper, d);
      },
      [built](const std::string& uri) { return built->NewRequest("GET", uri, std::nullopt); });
  client->HTTPClient = std::move(pipeline.no_tasks);
  client->pipeline_ = std::move(pipeline.head);
  client->transport_ = std::move(pipeline.transport);
  client->answer_budget_ = options.transport_options.answer_budget;
  client->BaseURL = std::move(url).value();
  client->UserAgent = "ksvrsdk/0.1";
  client->Config = std::move(config);
  client->sleeper_ = std::move(options.sleeper);
  if (options.zone_snapshots) client->RRSets.EnableZoneSnapshots();
  return client;
}

void Client::Sleep(std::chrono::milliseconds d) const { pauseUnlessStopped(*stop_, sleeper_, d); }

void Client::Stop() const {
  // Triggered before the interrupt, so that whatever the interrupt wakes already finds the client
  // stopped.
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
  // The target keeps the bare pointer, so the string must outlive the request.
  ResultTarget target;
  target.sink_ = sink;
  return target;
}

ResultTarget ResultTarget::Decode(Decoder decoder) {
  ResultTarget target;
  target.decoder_ = std::move(decoder);
  return target;
}

ResultTarget ResultTarget::Checked() {
  ResultTarget target;
  target.checked_only_ = true;
  return target;
}

}  // namespace ksvrsdk
