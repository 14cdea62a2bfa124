// One value among the others of a record set that several writers share: whether the record
// data holds it, the record data with it added or removed, and what a read-back after such a
// change shows of other writers. Values compare as DNS compares record data of the type
// (CanonicalRdata), TXT texts with or without the quotes the service may add.
#pragma once

#include <string>
#include <vector>

namespace kestovar {

// Whether `rdata`, record data of `type`, holds `value`.
bool HoldsValue(const std::string& type, const std::vector<std::string>& rdata,
                const std::string& value);

// `rdata` with `value` added at its end; unchanged when it holds it already.
std::vector<std::string> WithValue(const std::string& type, std::vector<std::string> rdata,
                                   const std::string& value);

// `rdata` without every record equal to `value`; the others as they are, in order.
std::vector<std::string> WithoutValue(const std::string& type, std::vector<std::string> rdata,
                                      const std::string& value);

// What a read-back after one change of `value` found, against what was read before plus the
// change.
struct ReadBackCompare {
  bool ours_in_place = false;         // added: the value is there; removed: it is gone
  std::vector<std::string> appeared;  // held now, neither read before nor ours: another writer's
  std::vector<std::string> vanished;  // read before, not ours, and gone now: another writer's
};
ReadBackCompare CompareReadBack(const std::string& type, const std::vector<std::string>& before,
                                const std::vector<std::string>& after, const std::string& value,
                                bool adding);

}  // namespace kestovar
