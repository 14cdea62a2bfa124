// DNS's own equality of names and record data: what makes two texts the same name, the same
// address or the same record, whatever their form.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestovar {

// The blank-separated fields of record data.
std::vector<std::string> RdataFields(std::string_view rdata);

// Letters in upper case (ASCII), as record types and region codes compare.
std::string UpperASCII(std::string_view text);

// A number of record data in decimal digits only, at most `max`.
std::optional<uint32_t> ParseUnsigned(std::string_view text, uint32_t max);

// A name in lower case (ASCII letters only, as DNS compares) without one trailing dot.
std::string FoldName(std::string_view name);

// The folded, fully qualified owner name of `name` in `zone`, as the service resolves it: "" and
// "@" are the apex; a name ending in "." or in the zone itself is already qualified; any other
// name is relative to the zone.
std::string AbsoluteOwner(std::string_view name, std::string_view zone);

// A dotted-quad IPv4 address: four decimal numbers 0..255. Leading zeros ("010.0.0.1") pass only
// with `allow_leading_zeros`.
std::optional<std::array<uint8_t, 4>> ParseIPv4(std::string_view text, bool allow_leading_zeros);

// An IPv6 address in any form of RFC 4291: full, with "::", with a dotted-quad tail; hex digits
// in either case; no zone index.
std::optional<std::array<uint8_t, 16>> ParseIPv6(std::string_view text);

// The character strings of a TXT text in zone-file form (`"abc" "def"`, with \" \\ and \DDD
// escapes); nullopt when the text is not wholly in that form.
std::optional<std::vector<std::string>> ParseTxtStrings(std::string_view text);

// What a TXT record says: its strings joined when in zone-file form, else the text itself (which
// the service splits into strings of 255 bytes).
std::string TxtContent(std::string_view text);

// A form-independent text of one record's data of `type` (letter case of the type ignored):
// names folded for CNAME, NS, PTR, DNAME and the targets of MX and SRV, numbers by value, IPv6
// addresses by their bytes, TXT and SPF by their content, CAA by flags, tag and value. Data that
// does not parse as its type, and every other type, stays as it is.
std::string CanonicalRdata(std::string_view type, std::string_view rdata);

// One text for the key of a record set in every DNS form of its parts: the folded zone, the
// folded absolute owner name and the type in upper case, joined by blanks.
std::string RecordSetIdentity(std::string_view zone, std::string_view name, std::string_view type);

// Whether two texts of a whole number (as the `ttl` of a record) hold the same number; texts
// that are no whole numbers are the same only when equal.
bool SameWholeNumber(std::string_view a, std::string_view b);

}  // namespace kestovar
