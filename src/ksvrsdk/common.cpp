/*
 * Converts the paging records of listing answers to and from JSON and renders ResultInfo as text.
 * Each FromJSON runs all its readers while the status list is built, then returns the earliest
 * error or the filled record. The key texts appear in both directions and have to stay the same in
 * each.
 */
#include "ksvrsdk/common.h"

#include <fmt/format.h>

#include "ksvrsdk/json_codec.h"

namespace ksvrsdk {

nlohmann::ordered_json QueryInfo::ToJSON() const {
  return {{"q", Q}, {"sort", Sort}, {"reverse", Reverse}, {"limit", Limit}};
}

base::Result<QueryInfo> QueryInfo::FromJSON(const nlohmann::json& j) {
  QueryInfo q;
  for (const base::Status& s : {ExpectObject(j, "QueryInfo"), ReadString(j, "QueryInfo", "q", &q.Q),
                                ReadString(j, "QueryInfo", "sort", &q.Sort),
                                ReadBool(j, "QueryInfo", "reverse", &q.Reverse),
                                ReadInt64(j, "QueryInfo", "limit", &q.Limit)}) {
    if (!s.ok()) return s.error();
  }
  return q;
}

nlohmann::ordered_json ResultInfo::ToJSON() const {
  return {{"totalCount", TotalCount}, {"offset", Offset}, {"returnedCount", ReturnedCount}};
}

base::Result<ResultInfo> ResultInfo::FromJSON(const nlohmann::json& j) {
  ResultInfo r;
  for (const base::Status& s :
       {ExpectObject(j, "ResultInfo"), ReadInt64(j, "ResultInfo", "totalCount", &r.TotalCount),
        ReadInt64(j, "ResultInfo", "offset", &r.Offset),
        ReadInt64(j, "ResultInfo", "returnedCount", &r.ReturnedCount)}) {
    if (!s.ok()) return s.error();
  }
  return r;
}

std::string ResultInfo::String() const {
  // Doubled braces are fmt's escape for a literal brace, so the outer pair is printed and the
  // single pairs take the numbers.
  return fmt::format("{{TotalCount:{} Offset:{} ReturnedCount:{}}}", TotalCount, Offset,
                     ReturnedCount);
}

}  // namespace ksvrsdk
