#include "kestovar/provider/config.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cctype>
#include <chrono>
#include <mutex>

#include <fmt/format.h>

#include "base/log.h"
#include "base/process_end.h"

namespace kestovar {
namespace {

constexpr const char* kRetriesAdvice =
    "lower max_requests_per_second (KESTOVAR_MAX_REQUESTS_PER_SECOND) or raise max_retries "
    "(KESTOVAR_MAX_RETRIES) in the provider block";
constexpr const char* kTimeLimitAdvice =
    "raise request_timeout (KESTOVAR_REQUEST_TIMEOUT) in the provider block";
constexpr const char* kAnswerMemoryAdvice =
    "raise answer_memory_limit (KESTOVAR_ANSWER_MEMORY_LIMIT, in MiB) in the provider block";

// The one budget of the process, whose account is logged when the process ends. The rate of
// the first configuration holds for all.
std::shared_ptr<ksvrsdk::RateBudget> processBudget(int64_t max_per_second) {
  static std::once_flag once;
  static std::shared_ptr<ksvrsdk::RateBudget> budget;
  std::call_once(once, [max_per_second] {
    budget = std::make_shared<ksvrsdk::RateBudget>(static_cast<double>(max_per_second));
    base::AtProcessEnd([b = budget] { base::Log(b->Summary()); });
  });
  return budget;
}

// The one answer budget of the process; the limit of the first configuration holds for all.
std::shared_ptr<ksvrsdk::AnswerBudget> processAnswerBudget(int64_t limit_mib) {
  static const auto kBudget = std::make_shared<ksvrsdk::AnswerBudget>(
      static_cast<size_t>(limit_mib) << 20, kAnswerMemoryAdvice);
  return kBudget;
}

std::string lowered(std::string text) {
  for (char& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return text;
}

// The host of a URL's host part, without its port and brackets.
std::string hostName(const std::string& host) {
  if (!host.empty() && host.front() == '[') return lowered(host.substr(1, host.find(']') - 1));
  return lowered(host.substr(0, host.rfind(':')));
}

bool isLoopback(const std::string& host) {
  if (host == "localhost") return true;
  in_addr v4{};
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  return inet_pton(AF_INET6, host.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

base::Status checkEncrypted(const std::string& base_url, bool allowed) {
  auto url = ksvrsdk::URL::Parse(base_url);
  if (!url.ok() || allowed || lowered(url->Scheme) != "http") return base::Ok();
  if (isLoopback(hostName(url->Host))) return base::Ok();
  return base::Error(fmt::format(
      "baseurl {} would send the password and tokens unencrypted to {}: use https://, or set "
      "allow_unencrypted_http = true (KESTOVAR_ALLOW_UNENCRYPTED_HTTP) in the provider block",
      ksvrsdk::RedactURL(base_url), url->Host));
}

}  // namespace

base::Result<std::shared_ptr<ksvrsdk::Client>> Config::Client() const {
  if (auto encrypted = checkEncrypted(BaseURL, AllowUnencryptedHTTP); !encrypted.ok()) {
    return base::Error("Error setting up client: " + encrypted.error().message());
  }
  ksvrsdk::ClientOptions options;
  options.transport_options.request_timeout = std::chrono::seconds(RequestTimeout);
  options.rate_limit.budget = processBudget(MaxRequestsPerSecond);
  options.rate_limit.policy.max_retries = static_cast<int>(MaxRetries);
  options.rate_limit.retries_advice = kRetriesAdvice;
  options.rate_limit.time_limit_advice = kTimeLimitAdvice;
  options.zone_snapshots = ZoneSnapshots;
  options.transport_options.answer_budget = processAnswerBudget(AnswerMemoryLimit);
  auto client = ksvrsdk::NewClient(Username, Password, BaseURL, options);
  if (!client.ok()) return base::Error("Error setting up client: " + client.error().message());
  base::Logf("[INFO] Kestovar Client configured for user: {}", Username);
  return std::shared_ptr<ksvrsdk::Client>(std::move(client).value());
}

}  // namespace kestovar
