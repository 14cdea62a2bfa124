/*
 * Adds, removes and looks up one value in a list of record data, and compares two readings of that
 * list around a change. Every decision rests on one equality, that of the records' canonical
 * texts, so the functions agree on which records are the same value. Records that stay keep their
 * order and spelling.
 */
#include "kestovar/records/record_values.h"

#include <algorithm>

#include "kestovar/records/common.h"
#include "kestovar/records/dns_compare.h"

namespace kestovar {

namespace {

// The form in which records of `type` compare: a TXT entry the service quoted is read as its
// text first.
std::string comparable(const std::string& type, const std::string& record) {
  if (UpperASCII(type) == "TXT") {
    // A TXT entry that does not decode is no error: it falls through to the plain canonical form
    // below.
    if (auto text = decodeTXTEntry(record); text.ok()) return CanonicalRdata(type, *text);
  }
  return CanonicalRdata(type, record);
}

bool sameRecord(const std::string& type, const std::string& a, const std::string& b) {
  return comparable(type, a) == comparable(type, b);
}

// The records of `from` that `in` does not hold, and that are not `value`.
std::vector<std::string> othersMissing(const std::string& type,
                                       const std::vector<std::string>& from,
                                       const std::vector<std::string>& in,
                                       const std::string& value) {
  std::vector<std::string> missing;
  for (const auto& record : from) {
    // Our own value is skipped, since its coming or going is the change itself, reported in
    // `ours_in_place`.
    if (!sameRecord(type, record, value) && !HoldsValue(type, in, record)) {
      missing.push_back(record);
    }
  }
  return missing;
}

}  // namespace

bool HoldsValue(const std::string& type, const std::vector<std::string>& rdata,
                const std::string& value) {
  return std::any_of(rdata.begin(), rdata.end(),
                     [&](const std::string& record) { return sameRecord(type, record, value); });
}

std::vector<std::string> WithValue(const std::string& type, std::vector<std::string> rdata,
                                   const std::string& value) {
  if (!HoldsValue(type, rdata, value)) rdata.push_back(value);
  return rdata;
}

std::vector<std::string> WithoutValue(const std::string& type, std::vector<std::string> rdata,
                                      const std::string& value) {
  std::erase_if(rdata, [&](const std::string& record) { return sameRecord(type, record, value); });
  return rdata;
}

ReadBackCompare CompareReadBack(const std::string& type, const std::vector<std::string>& before,
                                const std::vector<std::string>& after, const std::string& value,
                                bool adding) {
  ReadBackCompare compare;
  // True when held after adding or not held after removing.
  compare.ours_in_place = HoldsValue(type, after, value) == adding;
  // The same search with the lists swapped: before [a, b], after [b, c] and value c give nothing
  // appeared and a vanished.
  compare.appeared = othersMissing(type, after, before, value);
  compare.vanished = othersMissing(type, before, after, value);
  return compare;
}

}  // namespace kestovar
