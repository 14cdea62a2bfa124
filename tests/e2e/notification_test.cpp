// The pool item types with the real host. kestovar_notification: create, an empty second plan,
// an in-place update, out-of-band deletion re-created, import by "ZONE/NAME/TYPE/EMAIL", a
// notification of the same address that was there before left alone, and destroy.
// kestovar_event: the same, with import by "ZONE/NAME/TYPE/EVENT_ID" and an event that was
// there before, equal to the one configured, never taken.
#include <gtest/gtest.h>

#include "fixture/kestovar_fixture.h"

namespace e2e {
namespace {

using nlohmann::json;

// The flags are pasted as lines into the pool_records block, so several are joined by a newline,
// as in "record = true\nscheduled = true".
std::string notification(const std::string& flags) {
  return R"(
resource "kestovar_rdpool" "static" {
  zone  = "example.com."
  name  = "static"
  rdata = ["192.0.2.30", "192.0.2.31"]
}

resource "kestovar_notification" "ops" {
  zone  = kestovar_rdpool.static.zone
  name  = kestovar_rdpool.static.name
  email = "ops@example.com"
  pool_records {
    pool_record = "192.0.2.30"
)" + flags +
         R"(
  }
}
)";
}

class NotificationTest : public KestovarTest {
 protected:
  // Notifications and events share this one list, each entry keeping its own data under "item".
  json storedItems() { return emulator_.Admin("GET", "/__admin/store")["pool_items"]; }

  // An empty summary checks the exit code alone, which is enough for a plan without changes.
  void expectPlan(int exit_code, const std::string& summary) {
    auto plan = Plan();
    EXPECT_EQ(plan.exit_code, exit_code) << plan.out << plan.err;
    if (!summary.empty()) {
      EXPECT_NE(plan.out.find(summary), std::string::npos) << plan.out;
    }
  }
};

// Walks one notification through its life, each step starting from the state and store the step
// before left. A step put in between must leave both in agreement.
TEST_F(NotificationTest, LifecycleImportAndForeignNotifications) {
  workspace_.WriteMain(Main(notification("probe = true")));
  Apply();
  json items = storedItems();
  ASSERT_EQ(items.size(), 1u) << items;
  // The configuration sets probe alone; the flags it leaves out are stored as false, not omitted.
  EXPECT_EQ(items[0]["item"]["poolRecords"],
            json({{{"poolRecord", "192.0.2.30"},
                   {"notification", {{"probe", true}, {"record", false}, {"scheduled", false}}}}}));
  const std::string id = "example.com./static/A/ops@example.com";
  EXPECT_EQ(StateAttributes("kestovar_notification.ops")["id"], id);
  expectPlan(0, "");

  // Probe is no longer mentioned and must go back to false, so the update has to write all three
  // flags and not just the ones now set.
  workspace_.WriteMain(Main(notification("record = true\nscheduled = true")));
  expectPlan(2, "0 to add, 1 to change, 0 to destroy");
  Apply();
  EXPECT_EQ(storedItems()[0]["item"]["poolRecords"][0]["notification"],
            json({{"probe", false}, {"record", true}, {"scheduled", true}}));
  expectPlan(0, "");

  // Deleted behind the host's back, the notification is missed when the plan refreshes, and one
  // create is planned. The path here has the type before the name, the reverse of the import id.
  emulator_.Admin("DELETE",
                  "/__admin/store/pool_items/example.com./A/static/notifications/ops@example.com");
  expectPlan(2, "1 to add, 0 to change, 0 to destroy");
  Apply();
  EXPECT_EQ(storedItems().size(), 1u);

  // Taken before the state forgets the notification, so the import must rebuild exactly the
  // attributes the create had written.
  const json created = StateAttributes("kestovar_notification.ops");
  ASSERT_EQ(Terraform({"state", "rm", "kestovar_notification.ops"}).exit_code, 0);
  auto import = Terraform({"import", "-input=false", "-no-color", "kestovar_notification.ops", id});
  ASSERT_EQ(import.exit_code, 0) << import.out << import.err;
  EXPECT_EQ(StateAttributes("kestovar_notification.ops"), created);
  expectPlan(0, "");

  // Removed from the state, the notification is someone else's: a create of the same address
  // is refused and leaves it as it is.
  ASSERT_EQ(Terraform({"state", "rm", "kestovar_notification.ops"}).exit_code, 0);
  auto apply = Terraform({"apply", "-auto-approve", "-input=false", "-no-color"});
  EXPECT_EQ(apply.exit_code, 1);
  EXPECT_NE(apply.err.find("already exists"), std::string::npos) << apply.err;
  // Null means the address is not in the state: the refused create recorded nothing, so a later
  // destroy would not touch the other's notification.
  EXPECT_TRUE(StateAttributes("kestovar_notification.ops").is_null());
  EXPECT_EQ(storedItems().size(), 1u);

  // Imported again so that the destroy covers the notification as well as the pool and the store
  // ends empty.
  auto again = Terraform({"import", "-input=false", "-no-color", "kestovar_notification.ops", id});
  ASSERT_EQ(again.exit_code, 0) << again.out << again.err;
  auto destroy = Terraform({"destroy", "-auto-approve", "-input=false", "-no-color"});
  EXPECT_EQ(destroy.exit_code, 0) << destroy.out << destroy.err;
  EXPECT_TRUE(storedItems().empty()) << storedItems();
  EXPECT_TRUE(StoredRRSets().empty());
}

// The end time is the sole part that varies, so two calls with different ends give an update of
// one attribute.
std::string event(const std::string& end) {
  return R"(
resource "kestovar_rdpool" "static" {
  zone  = "example.com."
  name  = "static"
  rdata = ["192.0.2.30"]
}

resource "kestovar_event" "maintenance" {
  zone        = kestovar_rdpool.static.zone
  name        = kestovar_rdpool.static.name
  pool_record = "192.0.2.30"
  event_type  = "MAINTENANCE"
  start       = "2026-12-24T08:00:00Z"
  end         = ")" +
         end + R"("
  repeat      = "NEVER"
}
)";
}

// Runs the same steps for an event, whose identity is an id from the service. An equal event of
// someone else is there throughout and must survive each step.
TEST_F(NotificationTest, EventLifecycleImportAndForeignEvents) {
  // An event equal to the configured one, there before: never this workspace's.
  json foreign = {
      {"zone", "example.com."}, {"ownerName", "static"}, {"rrtype", "A"}, {"collection", "events"}};
  foreign["item"] = {{"id", "theirs"},
                     {"poolRecord", "192.0.2.30"},
                     {"type", "MAINTENANCE"},
                     {"start", "2026-12-24T08:00:00Z"},
                     {"end", "2026-12-24T09:00:00Z"},
                     {"repeat", "NEVER"}};
  workspace_.WriteMain(Main(event("2026-12-24T09:00:00Z")));
  // The pool is created alone first, so that the foreign event can be put under it before the
  // configured event exists.
  auto pool = Terraform(
      {"apply", "-auto-approve", "-input=false", "-no-color", "-target=kestovar_rdpool.static"});
  ASSERT_EQ(pool.exit_code, 0) << pool.out << pool.err;
  emulator_.Admin("POST", "/__admin/store/pool_items", foreign);
  Apply();
  json items = storedItems();
  ASSERT_EQ(items.size(), 2u) << items;
  // The foreign event was stored first and sits at index 0, so the new one is at index 1.
  const std::string guid = items[1]["item"]["id"];
  EXPECT_NE(guid, "theirs");
  const std::string id = "example.com./static/A/" + guid;
  EXPECT_EQ(StateAttributes("kestovar_event.maintenance")["id"], id);
  expectPlan(0, "");

  workspace_.WriteMain(Main(event("2026-12-24T10:00:00Z")));
  expectPlan(2, "0 to add, 1 to change, 0 to destroy");
  Apply();
  // Still at index 1 with the new end: the event was changed where it was, and the foreign one was
  // not picked by its equal content.
  EXPECT_EQ(storedItems()[1]["item"]["end"], "2026-12-24T10:00:00Z");
  expectPlan(0, "");

  // Now the foreign event is the one match left for the configuration. The apply must add a second
  // event again and not adopt that one.
  emulator_.Admin("DELETE", "/__admin/store/pool_items/example.com./A/static/events/" + guid);
  expectPlan(2, "1 to add, 0 to change, 0 to destroy");
  Apply();
  items = storedItems();
  ASSERT_EQ(items.size(), 2u) << items;
  EXPECT_EQ(items[0]["item"]["id"], "theirs");

  // The event was created anew, so the import below takes its id from these attributes and not
  // from the one read earlier.
  const json created = StateAttributes("kestovar_event.maintenance");
  ASSERT_EQ(Terraform({"state", "rm", "kestovar_event.maintenance"}).exit_code, 0);
  auto import = Terraform({"import", "-input=false", "-no-color", "kestovar_event.maintenance",
                           created["id"].get<std::string>()});
  ASSERT_EQ(import.exit_code, 0) << import.out << import.err;
  EXPECT_EQ(StateAttributes("kestovar_event.maintenance"), created);
  expectPlan(0, "");

  // The target limits the destroy to the event. The pool stays, and with it the foreign event,
  // which must be the one item left.
  auto destroy = Terraform({"destroy", "-auto-approve", "-input=false", "-no-color",
                            "-target=kestovar_event.maintenance"});
  EXPECT_EQ(destroy.exit_code, 0) << destroy.out << destroy.err;
  items = storedItems();
  ASSERT_EQ(items.size(), 1u) << items;
  EXPECT_EQ(items[0]["item"]["id"], "theirs");
}

}  // namespace
}  // namespace e2e
