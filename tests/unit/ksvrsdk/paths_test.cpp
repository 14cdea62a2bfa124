#include <gtest/gtest.h>

#include "ksvrsdk/rrset.h"
#include "ksvrsdk/task.h"

namespace ksvrsdk {
namespace {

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
  EXPECT_EQ((RRSetKey{"zone1.", "", "app"}.ProbesURI()), "zones/zone1./rrsets/probes");
}

}  // namespace
}  // namespace ksvrsdk
