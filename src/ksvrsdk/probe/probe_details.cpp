// The details holder: raw text kept as received, typed records decoded on demand.
#include <fmt/format.h>

#include "base/gofmt.h"
#include "ksvrsdk/json_codec.h"
#include "ksvrsdk/probe/details_codec.h"
#include "ksvrsdk/probe/probe.h"

namespace ksvrsdk {
namespace {

// A fresh zero record of type T decoded from the raw text.
template <class T>
Decoded<T> decode(const std::string& data) {
  Decoded<T> out;
  // Text that is empty or all blanks gets this fixed message without reaching the parser. That
  // covers a holder whose data_ is still empty.
  if (data.find_first_not_of(" \t\r\n") == std::string::npos) {
    out.status = base::Error("unexpected end of JSON input");
    return out;
  }
  auto value = DecodeOneJSONValue(data);
  if (!value.ok()) {
    out.status = value.error();
    return out;
  }
  // The record travels with the status even when decoding fails, so callers must test the status
  // before they use the record.
  out.status = DecodeDetails(*value, &out.record);
  return out;
}

// Moves a typed result into the variant form and carries its status over unchanged, which gives
// the branches of GetDetailsObject one return type.
template <class T>
Decoded<ProbeDetail> widen(Decoded<T> d) {
  return {ProbeDetail(std::move(d.record)), std::move(d.status)};
}

}  // namespace

// Copies the text without parsing it, so malformed text is accepted here and shows up later, when
// a typed getter decodes it or ProbeInfoDTO::ToJSON parses it.
base::Status ProbeDetailsDTO::UnmarshalJSON(std::string_view text) {
  data_ = std::string(text);
  return base::Ok();
}

// A typed record in Detail wins over the kept text, which otherwise goes out byte for byte.
std::string ProbeDetailsDTO::MarshalJSON() const {
  if (!std::holds_alternative<std::monostate>(Detail)) {
    return std::visit(
        [](const auto& record) -> std::string {
          // std::visit must compile for every alternative, so the empty one needs this branch
          // although the test above excludes it at run time.
          if constexpr (std::is_same_v<std::decay_t<decltype(record)>, std::monostate>) {
            return "null";
          } else {
            // The replace handler puts a substitute character where a string is not valid UTF-8;
            // the default handler would throw.
            return record.ToJSON().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
          }
        },
        Detail);
  }
  if (!data_.empty()) return data_;
  return "null";
}

Decoded<PingProbeDetailsDTO> ProbeDetailsDTO::PingProbeDetails() const {
  return decode<PingProbeDetailsDTO>(data_);
}
Decoded<HTTPProbeDetailsDTO> ProbeDetailsDTO::HTTPProbeDetails() const {
  return decode<HTTPProbeDetailsDTO>(data_);
}
Decoded<DNSProbeDetailsDTO> ProbeDetailsDTO::DNSProbeDetails() const {
  return decode<DNSProbeDetailsDTO>(data_);
}
Decoded<FTPProbeDetailsDTO> ProbeDetailsDTO::FTPProbeDetails() const {
  return decode<FTPProbeDetailsDTO>(data_);
}
Decoded<SMTPProbeDetailsDTO> ProbeDetailsDTO::SMTPProbeDetails() const {
  return decode<SMTPProbeDetailsDTO>(data_);
}
Decoded<SMTPSENDProbeDetailsDTO> ProbeDetailsDTO::SMTPSENDProbeDetails() const {
  return decode<SMTPSENDProbeDetailsDTO>(data_);
}
Decoded<TCPProbeDetailsDTO> ProbeDetailsDTO::TCPProbeDetails() const {
  return decode<TCPProbeDetailsDTO>(data_);
}

Decoded<ProbeDetail> ProbeDetailsDTO::GetDetailsObject(const ProbeType& t) const {
  if (t == kProbeTypeDNS) return widen(DNSProbeDetails());
  if (t == kProbeTypeFTP) return widen(FTPProbeDetails());
  if (t == kProbeTypeHTTP) return widen(HTTPProbeDetails());
  if (t == kProbeTypePING) return widen(PingProbeDetails());
  if (t == kProbeTypeSMTP) return widen(SMTPProbeDetails());
  if (t == kProbeTypeSMTPSEND) return widen(SMTPSENDProbeDetails());
  if (t == kProbeTypeTCP) return widen(TCPProbeDetails());
  return {ProbeDetail(), base::Error(fmt::format("Invalid ProbeType: {}", base::GoQuote(t)))};
}

// typ_ changes even when decoding fails, but Detail is replaced only on success. From then on
// MarshalJSON writes the typed record instead of the kept text.
base::Status ProbeDetailsDTO::Populate(const ProbeType& t) {
  typ_ = t;
  Decoded<ProbeDetail> decoded = GetDetailsObject(t);
  if (!decoded.status.ok()) return decoded.status;
  Detail = std::move(decoded.record);
  return base::Ok();
}

}  // namespace ksvrsdk
