// The client core: sign-in, request building, dispatch with the task wait, and error values.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "ksvrsdk/account/account.h"
#include "ksvrsdk/alert/alert.h"
#include "ksvrsdk/directional_pool/directional_pool.h"
#include "ksvrsdk/error_response.h"
#include "ksvrsdk/event/event.h"
#include "ksvrsdk/http.h"
#include "ksvrsdk/json_codec.h"
#include "ksvrsdk/notification/notification.h"
#include "ksvrsdk/password/password.h"
#include "ksvrsdk/path_part.h"
#include "ksvrsdk/probe/probe.h"
#include "ksvrsdk/request_error.h"
#include "ksvrsdk/retry_policy.h"
#include "ksvrsdk/rrset.h"
#include "ksvrsdk/stop_signal.h"
#include "ksvrsdk/task.h"
#include "ksvrsdk/url.h"

namespace ksvrsdk {

// Every pause of the library goes through this; tests count pauses instead of waiting.
using Sleeper = std::function<void(std::chrono::milliseconds)>;

// Where the answer body of Do goes: nowhere, into a byte sink, or through a JSON decoder.
class ResultTarget {
 public:
  using Decoder = std::function<base::Status(const nlohmann::json&)>;

  static ResultTarget None() { return ResultTarget(); }
  static ResultTarget Bytes(std::string* sink);
  static ResultTarget Decode(Decoder decoder);
  // The answer must be one JSON value, which nobody reads: it is checked as Decode would parse
  // it, with the same errors, but no tree is built.
  static ResultTarget Checked();
  // Decodes into a record that has `static base::Result<T> FromJSON(const nlohmann::json&)`.
  template <class T>
  static ResultTarget Into(T* record) {
    return Decode([record](const nlohmann::json& j) -> base::Status {
      auto r = T::FromJSON(j);
      if (!r.ok()) return r.error();
      *record = std::move(r).value();
      return base::Ok();
    });
  }

  // Into for a listing page whose items are the array member `key` of `T` (read there with
  // ReadRecords into `items`): each item is decoded while the answer is parsed, so that the page
  // never exists as one JSON tree. Same result and errors as Into.
  template <class T, class Item>
  static ResultTarget IntoListing(T* record, const char* key, std::vector<Item> T::*items) {
    auto taken = std::make_shared<std::vector<Item>>();
    ResultTarget target = Decode([record, items, taken](const nlohmann::json& j) -> base::Status {
      auto r = T::FromJSON(j);
      if (!r.ok()) return r.error();
      *record = std::move(r).value();
      (*record).*items = std::move(*taken);
      return base::Ok();
    });
    auto take = [taken](const nlohmann::json& item) {
      auto r = Item::FromJSON(item);
      const bool ok = r.ok();
      if (ok) taken->push_back(std::move(r).value());
      return ok;
    };
    auto restart = [taken] { taken->clear(); };
    auto expect = [taken](size_t count) { taken->reserve(count); };
    target.streamed_ = StreamedArray{key, take, restart, expect};
    return target;
  }

  std::string* sink() const { return sink_; }
  const Decoder& decoder() const { return decoder_; }
  bool checked_only() const { return checked_only_; }
  // The array member whose items the decoder takes while the answer is parsed; none: the
  // decoder gets the whole document.
  const std::optional<StreamedArray>& streamed() const { return streamed_; }

 private:
  std::string* sink_ = nullptr;
  Decoder decoder_;
  bool checked_only_ = false;
  std::optional<StreamedArray> streamed_;
};

using Payload = std::optional<nlohmann::ordered_json>;

struct ClientOptions {
  Sleeper sleeper;                       // default: really sleeps, until Stop at the latest
  std::shared_ptr<Transport> transport;  // default: NewHTTPTransport(transport_options)
  TransportOptions transport_options;    // its answer_budget also holds the decoding of answers
  // The rate budget and the retries of answers that say "not now"; its time_limit is taken from
  // transport_options.request_timeout.
  RateLimitOptions rate_limit;
  // Serve RRSetsService::SelectForRead from one listing per zone (zone_snapshots.h).
  bool zone_snapshots = false;
};

class Client {
 public:
  // Read-only after construction; shared by all resource operations.
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // The request pipeline without its task wait (pipeline.h): signs in, retries, keeps the rate
  // budget and sends.
  std::shared_ptr<Transport> HTTPClient;
  std::shared_ptr<const password::Config> Config;
  URL BaseURL;
  std::string UserAgent;
  AccountsService Accounts;
  AlertsService Alerts;
  DirectionalPoolsService DirectionalPools;
  EventsService Events;
  NotificationsService Notifications;
  ProbesService Probes;
  RRSetsService RRSets;
  TasksService Tasks;

  base::Result<HTTPRequest> NewRequest(const std::string& method, const std::string& uri,
                                       const Payload& payload) const;
  // Returns the response without its body once the body has been decoded into `result` (so
  // that it is not kept after use).
  Outcome Do(const std::string& method, const std::string& uri, const Payload& payload,
             const ResultTarget& result) const;
  Outcome Get(const std::string& uri, const ResultTarget& result) const;
  Outcome Post(const std::string& uri, const Payload& payload, const ResultTarget& result) const;
  Outcome Put(const std::string& uri, const Payload& payload, const ResultTarget& result) const;
  Outcome Delete(const std::string& uri, const Payload& payload) const;

  // A raw GET: no logging, no task wait, no CheckResponse.
  base::Result<ResponsePtr> GetResultByURI(const std::string& uri) const;

  // The library's pause (5 seconds in the task wait and listing retries); none after Stop.
  void Sleep(std::chrono::milliseconds d) const;

  // For the host's Stop: ends the requests in flight and the pauses at once, and makes every
  // later request fail before sending. There is no way back. Thread-safe.
  void Stop() const;
  bool Stopped() const;

 private:
  friend base::Result<std::unique_ptr<Client>> NewClient(const std::string&, const std::string&,
                                                         const std::string&, ClientOptions);
  Client();
  // Sends through `via` unless the client was stopped.
  base::Result<ResponsePtr> send(Transport& via, const HTTPRequest& request) const;

  Sleeper sleeper_;
  std::shared_ptr<Transport> pipeline_;   // every stage, the task wait first
  std::shared_ptr<Transport> transport_;  // the end of the pipeline
  // The decoding of answers reserves its working memory here, beside their bodies.
  std::shared_ptr<AnswerBudget> answer_budget_;
  std::shared_ptr<StopSignal> stop_ = std::make_shared<StopSignal>();
};

base::Result<std::unique_ptr<Client>> NewClient(const std::string& username,
                                                const std::string& password,
                                                const std::string& base_url,
                                                ClientOptions options = {});

}  // namespace ksvrsdk
