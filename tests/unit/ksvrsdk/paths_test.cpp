/*
 * Pins the exact relative paths that the key types build for tasks, record sets, pools, accounts,
 * events and notifications. The keys are plain values and nothing is sent, so each test compares
 * strings. Most of the cases are about empty parts, which some keys leave out and others keep as
 * an empty segment, and about when sort, query and offset are written.
 */
#include <gtest/gtest.h>

#include "ksvrsdk/account/account.h"
#include "ksvrsdk/directional_pool/directional_pool.h"
#include "ksvrsdk/event/event.h"
#include "ksvrsdk/notification/notification.h"
#include "ksvrsdk/rrset.h"
#include "ksvrsdk/task.h"

namespace ksvrsdk {
namespace {

// An empty query leaves out both sort and query, while the offset is written even when it is 0.
// The query text goes in as given, so "a b&c" keeps its space and ampersand.
TEST(TaskPathsTest, Paths) {
  EXPECT_EQ(TaskID{"abc"}.URI(), "tasks/abc");
  EXPECT_EQ(TaskID{"abc"}.ResultURI(), "tasks/abc/result");
  EXPECT_EQ(TasksQueryURI("", 0), "tasks?offset=0");
  EXPECT_EQ(TasksQueryURI("x", 100), "tasks?sort=NAME&query=x&offset=100");
  EXPECT_EQ(TasksQueryURI("a b&c", 5), "tasks?sort=NAME&query=a b&c&offset=5");
}

TEST(RRSetKeyTest, URIAndQueryURI) {
  struct Case {
    RRSetKey key;
    std::string uri;
    std::string query_uri;
  };
  // Without a type, URI() stops at the collection and drops the name as well, since a name has its
  // place after the type. QueryURI() puts ANY in the type's place and so can keep the name:
  // {"zone1.", "", "app"} gives "rrsets/ANY/app". A missing name is left out without a trailing
  // slash.
  const Case cases[] = {
      {{"zone1.", "A", "app"}, "zones/zone1./rrsets/A/app", "zones/zone1./rrsets/A/app?offset=0"},
      {{"zone1.", "", "app"}, "zones/zone1./rrsets", "zones/zone1./rrsets/ANY/app?offset=0"},
      {{"zone1.", "A", ""}, "zones/zone1./rrsets/A", "zones/zone1./rrsets/A?offset=0"},
      {{"zone1.", "", ""}, "zones/zone1./rrsets", "zones/zone1./rrsets/ANY?offset=0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.key.URI(), c.uri);
    EXPECT_EQ(c.key.QueryURI(0), c.query_uri);
  }
  EXPECT_EQ((RRSetKey{"z", "TXT", "n"}.QueryURI(250)), "zones/z/rrsets/TXT/n?offset=250");
}

// The collections below a record set differ in their first page. Alerts leave out offset 0, events
// leave it out just when there is no query either, and notifications write it in both cases. Probe
// paths take no offset at all.
TEST(RRSetKeyTest, CollectionPaths) {
  const RRSetKey k{"zone1.", "A", "app"};
  const std::string base = "zones/zone1./rrsets/A/app";
  EXPECT_EQ(k.AlertsURI(), base + "/alerts");
  EXPECT_EQ(k.AlertsQueryURI(0), base + "/alerts");
  EXPECT_EQ(k.AlertsQueryURI(100), base + "/alerts?offset=100");
  EXPECT_EQ(k.EventsURI(), base + "/events");
  EXPECT_EQ(k.EventsQueryURI("", 0), base + "/events");
  EXPECT_EQ(k.EventsQueryURI("", 7), base + "/events?offset=7");
  EXPECT_EQ(k.EventsQueryURI("q", 0), base + "/events?sort=NAME&query=q&offset=0");
  EXPECT_EQ(k.NotificationsURI(), base + "/notifications");
  EXPECT_EQ(k.NotificationsQueryURI("", 0), base + "/notifications?offset=0");
  EXPECT_EQ(k.NotificationsQueryURI("q", 3), base + "/notifications?sort=NAME&query=q&offset=3");
  EXPECT_EQ(k.ProbesURI(), base + "/probes");
  EXPECT_EQ(k.ProbesQueryURI(""), base + "/probes");
  EXPECT_EQ(k.ProbesQueryURI("x"), base + "/probes?sort=NAME&query=x");
  // Follows the rule of URI(): without a type the name is dropped too, and "probes" comes right
  // after "rrsets".
  EXPECT_EQ((RRSetKey{"zone1.", "", "app"}.ProbesURI()), "zones/zone1./rrsets/probes");
}

TEST(DirectionalPoolKeyTest, Paths) {
  struct Case {
    std::string account;
    std::string name;
    std::string geo_uri;
    std::string geo_query_uri;  // query "q1", offset 0
    std::string ip_uri;
    std::string ip_query_uri;  // no query, offset 100
  };
  // An empty account or name disappears together with its slash, and a trailing dot is part of the
  // name and stays. The geo query is checked with a query text and the ip query without one, so
  // both forms of the parameters are covered.
  const Case cases[] = {
      {"acct1", "", "accounts/acct1/dirgroups/geo",
       "accounts/acct1/dirgroups/geo?sort=NAME&query=q1&offset=0", "accounts/acct1/dirgroups/ip",
       "accounts/acct1/dirgroups/ip?offset=100"},
      {"acct1", "g1", "accounts/acct1/dirgroups/geo/g1",
       "accounts/acct1/dirgroups/geo/g1?sort=NAME&query=q1&offset=0",
       "accounts/acct1/dirgroups/ip/g1", "accounts/acct1/dirgroups/ip/g1?offset=100"},
      {"", "g1", "accounts/dirgroups/geo/g1",
       "accounts/dirgroups/geo/g1?sort=NAME&query=q1&offset=0", "accounts/dirgroups/ip/g1",
       "accounts/dirgroups/ip/g1?offset=100"},
      {"acct1.", "g1.", "accounts/acct1./dirgroups/geo/g1.",
       "accounts/acct1./dirgroups/geo/g1.?sort=NAME&query=q1&offset=0",
       "accounts/acct1./dirgroups/ip/g1.", "accounts/acct1./dirgroups/ip/g1.?offset=100"},
  };
  for (const auto& c : cases) {
    const GeoDirectionalPoolKey geo{{c.account}, c.name};
    const IPDirectionalPoolKey ip{{c.account}, c.name};
    EXPECT_EQ(geo.URI(), c.geo_uri);
    EXPECT_EQ(geo.QueryURI("q1", 0), c.geo_query_uri);
    EXPECT_EQ(ip.URI(), c.ip_uri);
    EXPECT_EQ(ip.QueryURI("", 100), c.ip_query_uri);
    // The geo and ip keys are the general pool key with the kind filled in; account and name must
    // carry over unchanged.
    EXPECT_EQ(geo.DirectionalPoolKey(), (DirectionalPoolKey{{c.account}, "geo", c.name}));
    EXPECT_EQ(ip.DirectionalPoolKey(), (DirectionalPoolKey{{c.account}, "ip", c.name}));
  }
  EXPECT_EQ(AccountKey{}.URI(), "accounts");
  EXPECT_EQ(AccountKey{"acct1"}.URI(), "accounts/acct1");
  EXPECT_EQ(AccountKey{"acct1."}.URI(), "accounts/acct1.");
  EXPECT_EQ((DirectionalPoolKey{{"a"}, "geo", ""}.QueryURI("", 0)),
            "accounts/a/dirgroups/geo?offset=0");
  // Unlike the name, an empty kind keeps its slash, so the path ends in "dirgroups/".
  EXPECT_EQ((DirectionalPoolKey{{"a"}, "", ""}.URI()), "accounts/a/dirgroups/");
}

TEST(PoolRecordItemKeyTest, Paths) {
  struct Case {
    RRSetKey rrset;
    std::string item;  // GUID or e-mail address
    std::string event_uri;
    std::string notification_uri;
  };
  // The item is appended after a slash even when empty, which leaves "events/" at the end, while
  // the record set part keeps its own rules: without a type the name goes, giving
  // "rrsets/events/g1". An empty zone leaves a double slash. The item is not escaped, so "@" stays
  // as it is.
  const Case cases[] = {
      {{"z1", "A", "pool1"},
       "g1",
       "zones/z1/rrsets/A/pool1/events/g1",
       "zones/z1/rrsets/A/pool1/notifications/g1"},
      {{"z1", "A", "pool1"},
       "",
       "zones/z1/rrsets/A/pool1/events/",
       "zones/z1/rrsets/A/pool1/notifications/"},
      {{"zone1.", "A", "pool1.zone1."},
       "ops@example.com",
       "zones/zone1./rrsets/A/pool1.zone1./events/ops@example.com",
       "zones/zone1./rrsets/A/pool1.zone1./notifications/ops@example.com"},
      {{"z1", "", "pool1"}, "g1", "zones/z1/rrsets/events/g1", "zones/z1/rrsets/notifications/g1"},
      {{"", "", ""}, "", "zones//rrsets/events/", "zones//rrsets/notifications/"},
  };
  for (const auto& c : cases) {
    const EventKey event{c.rrset.Zone, c.rrset.Type, c.rrset.Name, c.item};
    const NotificationKey notification{c.rrset.Zone, c.rrset.Type, c.rrset.Name, c.item};
    EXPECT_EQ(event.URI(), c.event_uri);
    EXPECT_EQ(notification.URI(), c.notification_uri);
    // Turning an item key back into its record set key must lead to the same record set path.
    EXPECT_EQ(event.RRSetKey().URI(), c.rrset.URI());
    EXPECT_EQ(notification.RRSetKey().URI(), c.rrset.URI());
  }
}

}  // namespace
}  // namespace ksvrsdk
