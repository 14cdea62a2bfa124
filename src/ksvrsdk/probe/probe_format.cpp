// The %#v renderings of probes and typed details records in log lines.
#include <fmt/format.h>

#include "base/gofmt.h"
#include "ksvrsdk/probe/probe.h"

namespace ksvrsdk {
namespace {

std::string q(const std::string& s) { return base::GoQuote(s); }
const char* b(bool v) { return v ? "true" : "false"; }

// Doubled braces are fmt's escape for literal ones. Limits of 1, 2 and 3 give
// ksvrsdk.ProbeDetailsLimitDTO{Warning:1, Critical:2, Fail:3}.
std::string goLimit(const ProbeDetailsLimitDTO& l) {
  return fmt::format("ksvrsdk.ProbeDetailsLimitDTO{{Warning:{}, Critical:{}, Fail:{}}}", l.Warning,
                     l.Critical, l.Fail);
}

// An absent map prints as (nil) and a present but empty one as {}, so a log line tells the two
// apart.
std::string goLimits(const ProbeLimits& limits) {
  if (!limits) return "map[string]ksvrsdk.ProbeDetailsLimitDTO(nil)";
  std::string out = "map[string]ksvrsdk.ProbeDetailsLimitDTO{";
  bool first = true;
  for (const auto& [name, limit] : *limits) {
    // The separator goes before each entry except the first, so no trailing comma has to be
    // removed. The sum works because q returns a std::string; two plain literals could not be
    // added.
    out += (first ? "" : ", ") + q(name) + ":" + goLimit(limit);
    first = false;
  }
  return out + "}";
}

// Keeps absent and empty apart as goLimits does: no list gives []string(nil), an empty list
// []string{}, and the items a and b give []string{"a", "b"}.
std::string goStrings(const std::optional<std::vector<std::string>>& items) {
  if (!items) return "[]string(nil)";
  std::string out = "[]string{";
  for (size_t i = 0; i < items->size(); ++i) out += (i ? ", " : "") + q((*items)[i]);
  return out + "}";
}

std::string goTransaction(const Transaction& t) {
  return fmt::format(
      "ksvrsdk.Transaction{{Method:{}, URL:{}, TransmittedData:{}, FollowRedirects:{}, "
      "Limits:{}}}",
      q(t.Method), q(t.URL), q(t.TransmittedData), b(t.FollowRedirects), goLimits(t.Limits));
}

// Visitor for std::visit with one overload per kind of details. An alternative added to
// ProbeDetail needs an overload here too, or GoStringDetail stops compiling. Text fields go
// through q, so quotes and control characters inside them cannot be mistaken for the layout around
// them.
struct GoDetail {
  std::string operator()(const std::monostate&) const { return "<nil>"; }
  std::string operator()(const PingProbeDetailsDTO& d) const {
    return fmt::format("ksvrsdk.PingProbeDetailsDTO{{Packets:{}, PacketSize:{}, Limits:{}}}",
                       d.Packets, d.PacketSize, goLimits(d.Limits));
  }
  std::string operator()(const HTTPProbeDetailsDTO& d) const {
    // This value stands when Transactions is absent; a present list overwrites it, even when it
    // has no elements.
    std::string transactions = "[]ksvrsdk.Transaction(nil)";
    if (d.Transactions) {
      transactions = "[]ksvrsdk.Transaction{";
      for (size_t i = 0; i < d.Transactions->size(); ++i) {
        transactions += (i ? ", " : "") + goTransaction((*d.Transactions)[i]);
      }
      transactions += "}";
    }
    // TotalLimits is rendered as a Go pointer: an ampersand before the value when set, a typed nil
    // when absent.
    const std::string total = d.TotalLimits ? "&" + goLimit(*d.TotalLimits)
                                            : std::string("(*ksvrsdk.ProbeDetailsLimitDTO)(nil)");
    return fmt::format("ksvrsdk.HTTPProbeDetailsDTO{{Transactions:{}, TotalLimits:{}}}",
                       transactions, total);
  }
  std::string operator()(const DNSProbeDetailsDTO& d) const {
    return fmt::format(
        "ksvrsdk.DNSProbeDetailsDTO{{Port:{}, TCPOnly:{}, RecordType:{}, OwnerName:{}, "
        "Limits:{}}}",
        d.Port, b(d.TCPOnly), q(d.RecordType), q(d.OwnerName), goLimits(d.Limits));
  }
  // The password is shown only by whether there is one.
  std::string operator()(const FTPProbeDetailsDTO& d) const {
    // The password's own text never enters the output. Both results carry their quotes as literal
    // characters, so the field still looks like a quoted string, and the marker is the same
    // whatever the password's length.
    return fmt::format(
        "ksvrsdk.FTPProbeDetailsDTO{{Port:{}, PassiveMode:{}, Username:{}, Password:{}, Path:{}, "
        "Limits:{}}}",
        d.Port, b(d.PassiveMode), q(d.Username), d.Password.empty() ? "\"\"" : "\"REDACTED\"",
        q(d.Path), goLimits(d.Limits));
  }
  std::string operator()(const SMTPProbeDetailsDTO& d) const {
    return fmt::format("ksvrsdk.SMTPProbeDetailsDTO{{Port:{}, Limits:{}}}", d.Port,
                       goLimits(d.Limits));
  }
  std::string operator()(const SMTPSENDProbeDetailsDTO& d) const {
    return fmt::format(
        "ksvrsdk.SMTPSENDProbeDetailsDTO{{Port:{}, From:{}, To:{}, Message:{}, Limits:{}}}", d.Port,
        q(d.From), q(d.To), q(d.Message), goLimits(d.Limits));
  }
  std::string operator()(const TCPProbeDetailsDTO& d) const {
    return fmt::format("ksvrsdk.TCPProbeDetailsDTO{{Port:{}, ControlIP:{}, Limits:{}}}", d.Port,
                       q(d.ControlIP), goLimits(d.Limits));
  }
};

}  // namespace

// A variant that holds no record prints as <nil>.
std::string GoStringDetail(const ProbeDetail& detail) { return std::visit(GoDetail{}, detail); }

// Details is a pointer and is tested before use; a null one prints as <nil>. Agents keeps the
// difference between an absent and an empty list through goStrings.
std::string ProbeInfoDTO::GoString() const {
  return fmt::format(
      "ksvrsdk.ProbeInfoDTO{{ID:{}, PoolRecord:{}, ProbeType:{}, Interval:{}, Agents:{}, "
      "Threshold:{}, Details:{}}}",
      q(ID), q(PoolRecord), q(ProbeType), q(Interval), goStrings(Agents), Threshold,
      Details ? Details->GoString() : std::string("<nil>"));
}

}  // namespace ksvrsdk
