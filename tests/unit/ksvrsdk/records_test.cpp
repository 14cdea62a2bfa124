/*
 * Checks the mapping between the record types and JSON in both directions, without a client.
 * Writing is compared as exact text, so key order, escapes and empty values all count. Reading
 * goes through two helpers: decode expects success and returns the record, decodeError expects
 * failure and returns the message. Together the tests fix which keys are required, how absent and
 * null values read, and how a wrong type is reported.
 */
#include <gtest/gtest.h>

#include "ksvrsdk/account/account.h"
#include "ksvrsdk/alert/alert.h"
#include "ksvrsdk/directional_pool/directional_pool.h"
#include "ksvrsdk/event/event.h"
#include "ksvrsdk/json_codec.h"
#include "ksvrsdk/notification/notification.h"

namespace ksvrsdk {
namespace {

// Parses the text and converts it to T. A failure is recorded without ending the test, and an
// empty T comes back so the caller's comparisons can still run. The error is read in the failure
// message alone, which gtest evaluates just when the check fails.
template <class T>
T decode(const std::string& text) {
  auto record = T::FromJSON(nlohmann::json::parse(text));
  EXPECT_TRUE(record.ok()) << text << ": " << record.error().message();
  return record.ok() ? std::move(record).value() : T{};
}

// The reverse of decode: a record that converts is the failure here. It then returns an empty
// string, which matches no expected message, so the table comparison fails as well.
template <class T>
std::string decodeError(const std::string& text) {
  auto record = T::FromJSON(nlohmann::json::parse(text));
  EXPECT_FALSE(record.ok()) << text;
  return record.ok() ? "" : record.error().message();
}

TEST(RecordsJSONTest, EveryKeyIsWrittenAlsoWhenEmpty) {
  // `json` is an ordered_json because the texts below depend on the keys keeping the order in
  // which ToJSON adds them.
  struct Case {
    const char* name;
    nlohmann::ordered_json json;
    std::string text;
  };
  // The fraction is written without its trailing zero, so .250 comes back as .25, while the offset
  // +01:00 is kept and not converted to UTC.
  const Time start = *Time::Parse("2026-12-21T15:05:00.250+01:00");
  const Case cases[] = {
      {"account", Account{}.ToJSON(),
       R"({"accountName":"","accountHolderUserName":"","ownerUserName":"","numberOfUsers":0,)"
       R"("numberOfGroups":0,"accountType":""})"},
      {"geo group", AccountLevelGeoDirectionalGroupDTO{}.ToJSON(),
       R"({"name":"","description":"","codes":[]})"},
      {"geo group with codes",
       AccountLevelGeoDirectionalGroupDTO{"g1", "a&b", {"US", "CA"}}.ToJSON(),
       R"({"name":"g1","description":"a\u0026b","codes":["US","CA"]})"},
      {"ip group: address members only when not empty",
       AccountLevelIPDirectionalGroupDTO{
           "i1", "", {{"10.0.0.1", "10.0.0.9", "", ""}, {"", "", "10.1.0.0/16", ""}, {}}}
           .ToJSON(),
       R"({"name":"i1","description":"","ips":[{"start":"10.0.0.1","end":"10.0.0.9"},)"
       R"({"cidr":"10.1.0.0/16"},{}]})"},
      {"geo page: account under zoneName",
       AccountLevelGeoDirectionalGroupListDTO{"acct1", {}, {}, {1, 0, 1}}.ToJSON(),
       R"({"zoneName":"acct1","geoGroups":[],"queryInfo":{"q":"","sort":"","reverse":false,)"
       R"("limit":0},"resultInfo":{"totalCount":1,"offset":0,"returnedCount":1}})"},
      {"unset times", EventInfoDTO{}.ToJSON(),
       R"({"id":"","poolRecord":"","type":"","start":"0001-01-01T00:00:00Z","repeat":"",)"
       R"("end":"0001-01-01T00:00:00Z","notify":""})"},
      {"event",
       EventInfoDTO{"e1", "1.2.3.4", "MAINTENANCE", start, "DAILY", Time(), "ops"}.ToJSON(),
       R"({"id":"e1","poolRecord":"1.2.3.4","type":"MAINTENANCE",)"
       R"("start":"2026-12-21T15:05:00.25+01:00","repeat":"DAILY",)"
       R"("end":"0001-01-01T00:00:00Z","notify":"ops"})"},
      {"alert", ProbeAlertDataDTO{"p", "HTTP", "FAIL", start, false, "o", "s"}.ToJSON(),
       R"({"poolRecord":"p","probeType":"HTTP","probeStatus":"FAIL",)"
       R"("alertDate":"2026-12-21T15:05:00.25+01:00","failoverOccured":false,"ownerName":"o",)"
       R"("status":"s"})"},
      {"notification",
       NotificationDTO{"ops@example.com", {{"1.2.3.4", {true, false, true}}}}.ToJSON(),
       R"({"email":"ops@example.com","poolRecords":[{"poolRecord":"1.2.3.4",)"
       R"("notification":{"probe":true,"record":false,"scheduled":true}}]})"},
      {"notification without pool records", NotificationDTO{}.ToJSON(),
       R"({"email":"","poolRecords":[]})"},
  };
  // EncodeJSON ends its text with a line break, which is added here to keep the table readable.
  for (const auto& c : cases) EXPECT_EQ(EncodeJSON(c.json), c.text + "\n") << c.name;
}

TEST(RecordsJSONTest, DecodingIgnoresUnknownKeysAndKeepsZeroForMissingOnes) {
  // A null counts like a missing key, so accountType stays empty instead of causing a type error.
  const auto account = decode<Account>(
      R"({"accountName":"acct1","numberOfUsers":3,"extra":{"x":1},"accountType":null})");
  EXPECT_EQ(account, (Account{"acct1", "", "", 3, 0, ""}));

  // Unknown keys are ignored inside nested objects too, here the "x" of the first address. The
  // account name is read from the key zoneName, the same one it is written under.
  const auto page = decode<AccountLevelIPDirectionalGroupListDTO>(
      R"({"zoneName":"acct1","ipGroups":[{"name":"i1","ips":[{"address":"1.2.3.4","x":0},)"
      R"({"cidr":"10.0.0.0/8"}]}],"resultInfo":{"totalCount":5,"offset":2,"returnedCount":1}})");
  EXPECT_EQ(page.AccountName, "acct1");
  // Ends the test on a wrong size before the element is used.
  ASSERT_EQ(page.IPGroups.size(), 1u);
  EXPECT_EQ(page.IPGroups[0].IPs,
            (std::vector<IPAddrDTO>{{"", "", "", "1.2.3.4"}, {"", "", "10.0.0.0/8", ""}}));
  EXPECT_EQ(page.Resultinfo.Offset, 2);

  // A single nanosecond and the offset -08:00 must both survive reading and formatting. The null
  // end leaves the time unset.
  const auto event = decode<EventInfoDTO>(
      R"({"id":"e1","type":"X","start":"2026-12-21T14:05:00.000000001-08:00","end":null})");
  EXPECT_EQ(event.EventType, "X");
  EXPECT_EQ(event.Start.Format(), "2026-12-21T14:05:00.000000001-08:00");
  EXPECT_TRUE(event.End.IsZero());

  const auto notifications = decode<NotificationListDTO>(
      R"({"notifications":[{"email":"a@b","poolRecords":[{"poolRecord":"p",)"
      R"("notification":{"probe":true}}]}]})");
  // The flags missing from the notification object, record and scheduled, read as false.
  ASSERT_EQ(notifications.Notifications.size(), 1u);
  EXPECT_EQ(notifications.Notifications[0].PoolRecords[0].Notification,
            (NotificationInfoDTO{true, false, false}));

  const auto alerts = decode<ProbeAlertDataListDTO>(
      R"({"alerts":[{"alertDate":"2026-12-21T14:05:00Z","failoverOccured":true}]})");
  ASSERT_EQ(alerts.Alerts.size(), 1u);
  EXPECT_TRUE(alerts.Alerts[0].FailoverOccured);
}

// An error names the innermost record and its JSON key, not the path from the outer one: a bad
// cidr inside an IP group is reported as IPAddrDTO.cidr. A time has two kinds of failure, a value
// that is not a string and a string that does not parse, and each has its own message.
TEST(RecordsJSONTest, WrongTypesAreErrorsThatNameTheField) {
  struct Case {
    std::string error;
    std::string got;
  };
  // The decoding runs while this table is built, so a text that decodes after all is reported
  // before the loop starts.
  const Case cases[] = {
      {"json: cannot unmarshal string into field Account.numberOfUsers of type int64",
       decodeError<Account>(R"({"numberOfUsers":"3"})")},
      {"json: cannot unmarshal string into field AccountLevelGeoDirectionalGroupDTO.codes of type "
       "[]string",
       decodeError<AccountLevelGeoDirectionalGroupDTO>(R"({"codes":"US"})")},
      {"json: cannot unmarshal number into field IPAddrDTO.cidr of type string",
       decodeError<AccountLevelIPDirectionalGroupDTO>(R"({"ips":[{"cidr":8}]})")},
      {"json: cannot unmarshal number into field EventInfoDTO.start of type time.Time",
       decodeError<EventInfoDTO>(R"({"start":0})")},
      {"EventInfoDTO.end: parsing time \"tomorrow\" as RFC 3339: expected a date YYYY-MM-DD",
       decodeError<EventInfoDTO>(R"({"end":"tomorrow"})")},
      {"json: cannot unmarshal string into field NotificationInfoDTO.probe of type bool",
       decodeError<NotificationDTO>(R"({"poolRecords":[{"notification":{"probe":"yes"}}]})")},
      {"json: cannot unmarshal array into value of type ProbeAlertDataDTO",
       decodeError<ProbeAlertDataListDTO>(R"({"alerts":[[]]})")},
  };
  // The expected message already names the record and the field, so the cases need no label.
  for (const auto& c : cases) EXPECT_EQ(c.got, c.error);
}

}  // namespace
}  // namespace ksvrsdk
