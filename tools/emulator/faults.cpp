/*
 * Turns a fault's admin JSON into a Fault, picks the fault that applies to a request, and produces
 * its answer body piece by piece. ParseFault checks the members, Take hands out a copy and uses up
 * one count, and FaultBodySize with FaultBodyPart let a sender stream a long body without building
 * it whole.
 */
#include "faults.h"

#include <algorithm>

namespace emulator {
namespace {

// Enough for answers beyond any size limit of the client.
constexpr std::int64_t kMaxRepeatTimes = 100'000'000;

}  // namespace

std::optional<Fault> ParseFault(const Json& object, std::string& error) {
  if (!object.is_object()) {
    error = "a fault is a JSON object";
    return std::nullopt;
  }
  Fault fault;
  // Type checks come first because value throws when a member is present with another type.
  for (const char* key : {"method", "path", "suffix", "body", "repeat", "tail"}) {
    auto it = object.find(key);
    if (it != object.end() && !it->is_string()) {
      error = std::string(key) + " must be a string";
      return std::nullopt;
    }
  }
  fault.method = object.value("method", std::string("*"));
  fault.path = object.value("path", std::string());
  fault.suffix = object.value("suffix", std::string());
  fault.body = object.value("body", std::string());
  fault.repeat = object.value("repeat", std::string());
  fault.tail = object.value("tail", std::string());
  auto count = IntMember(object, "count", 1);
  auto status = IntMember(object, "status", 0);
  auto delay = IntMember(object, "delay_ms", 0);
  if (!count || *count < 1) {
    error = "count must be a positive integer";
    return std::nullopt;
  }
  // Zero is let through beside 100 to 599, as it stands for the normal answer.
  if (!status || (*status != 0 && (*status < 100 || *status > 599))) {
    error = "status must be an HTTP status code";
    return std::nullopt;
  }
  auto repeat_times = IntMember(object, "repeat_times", 0);
  if (!repeat_times || *repeat_times < 0 || *repeat_times > kMaxRepeatTimes) {
    error = "repeat_times must be between 0 and " + std::to_string(kMaxRepeatTimes);
    return std::nullopt;
  }
  fault.repeat_times = *repeat_times;
  if (!delay || *delay < 0 || *delay > 600000) {
    error = "delay_ms must be between 0 and 600000";
    return std::nullopt;
  }
  auto drop = object.find("drop");
  for (const char* key : {"drop", "drop_after", "carry_out", "echo"}) {
    auto it = object.find(key);
    if (it != object.end() && !it->is_boolean()) {
      error = std::string(key) + " must be a boolean";
      return std::nullopt;
    }
  }
  auto drop_after = object.find("drop_after");
  auto headers = object.find("headers");
  if (headers != object.end()) {
    if (!headers->is_object()) {
      error = "headers must be an object of strings";
      return std::nullopt;
    }
    for (const auto& [name, value] : headers->items()) {
      if (!value.is_string()) {
        error = "headers must be an object of strings";
        return std::nullopt;
      }
      fault.headers.emplace_back(name, value.get<std::string>());
    }
  }
  fault.count = *count;
  fault.status = static_cast<int>(*status);
  fault.delay_ms = *delay;
  // The loop above has made sure that a member that is present is a boolean, so get cannot throw.
  fault.drop = drop != object.end() && drop->get<bool>();
  fault.drop_after = drop_after != object.end() && drop_after->get<bool>();
  fault.carry_out = object.value("carry_out", false);
  fault.echo = object.value("echo", false);
  return fault;
}

std::string EchoedBody(const Fault& fault, std::string_view credential,
                       std::string_view request_body) {
  std::string out = fault.body;
  for (const auto& [placeholder, text] : {std::pair{std::string_view("{{token}}"), credential},
                                          std::pair{std::string_view("{{body}}"), request_body}}) {
    // The search goes on behind the inserted text, so a credential that itself contains {{token}}
    // is not expanded again, which would never end.
    for (size_t at = out.find(placeholder); at != std::string::npos;
         at = out.find(placeholder, at + text.size())) {
      out.replace(at, placeholder.size(), text);
    }
  }
  return out;
}

std::size_t FaultBodySize(const Fault& fault) {
  const auto times = static_cast<std::size_t>(fault.repeat_times);
  // Three times "ab" is "ab,ab,ab": 3 * (2 + 1) - 1 = 8 bytes, as the last item has no comma. Zero
  // times is set apart because 0 - 1 would wrap to a huge unsigned number.
  const std::size_t repeated = times == 0 ? 0 : times * (fault.repeat.size() + 1) - 1;
  return fault.body.size() + repeated + fault.tail.size();
}

// Each pass adds at least one byte, and an offset at or past the end gives an empty string. With
// body "[", repeat "ab" three times and tail "]", offset 3 and max 4 give ",ab,".
std::string FaultBodyPart(const Fault& fault, std::size_t offset, std::size_t max) {
  const std::size_t end = std::min(FaultBodySize(fault), offset + max);
  const std::size_t tail_start = FaultBodySize(fault) - fault.tail.size();
  const std::size_t unit = fault.repeat.size() + 1;  // an item and its comma
  std::string out;
  for (std::size_t pos = offset; pos < end; pos = offset + out.size()) {
    if (pos < fault.body.size()) {
      out.append(fault.body, pos, end - pos);
    } else if (pos < tail_start) {
      const std::size_t within = (pos - fault.body.size()) % unit;
      if (within < fault.repeat.size()) {
        // append stops at the end of repeat by itself, so one pass adds at most one item.
        out.append(fault.repeat, within, std::min(end, tail_start) - pos);
      } else {
        out.push_back(',');
      }
    } else {
      out.append(fault.tail, pos - tail_start, end - pos);
    }
  }
  return out;
}

std::optional<Fault> Faults::Take(const std::string& method, const std::string& path) {
  for (auto it = faults_.begin(); it != faults_.end(); ++it) {
    if (it->method != "*" && it->method != method) continue;
    if (path.compare(0, it->path.size(), it->path) != 0) continue;
    // Without the size test the subtraction would wrap for a path shorter than the suffix, and
    // compare would throw.
    if (path.size() < it->suffix.size() ||
        path.compare(path.size() - it->suffix.size(), it->suffix.size(), it->suffix) != 0) {
      continue;
    }
    // Copied before the erase, which destroys the stored fault and makes the iterator invalid;
    // returning at once keeps the loop from using it.
    Fault taken = *it;
    if (--it->count == 0) faults_.erase(it);
    return taken;
  }
  return std::nullopt;
}

}  // namespace emulator
