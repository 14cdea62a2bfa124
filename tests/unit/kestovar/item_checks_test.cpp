/*
 * Runs the configuration checks of two resource types on objects built from their real schemas. A
 * refused row must give exactly one diagnostic, so a finding reported twice fails as well.
 */
#include "kestovar/checks/item_checks.h"

#include <gtest/gtest.h>

#include "kestovar/resources/resource_kestovar_event.h"
#include "kestovar/resources/resource_kestovar_notification.h"
#include "pool_fixture.h"

namespace kestovar {
namespace {

using testing::Obj;
using testing::Str;

TEST(ItemChecks, AnEventEndsAfterItStarts) {
  const schema::SchemaMap schema = resourceKestovarEvent().schema;
  struct Case {
    std::string start, end;
    bool refused;
  };
  // Times are compared as instants, not as text: 10:00 at +02:00 is 08:00Z, which lies before
  // 08:30Z although "10" sorts after "08". In the fourth row the end is half a second early. An
  // empty end gives no finding.
  const Case cases[] = {
      {"2026-12-24T08:00:00Z", "2026-12-24T09:00:00Z", false},
      {"2026-12-24T08:00:00Z", "", false},
      {"2026-12-24T10:00:00+02:00", "2026-12-24T08:30:00Z", false},
      {"2026-12-24T08:00:00Z", "2026-12-24T07:59:59.5Z", true},
      {"2026-12-24T08:00:00Z", "not a time", false},  // the attribute's own check names it
  };
  for (const auto& c : cases) {
    auto diags = CheckEventConfig(Obj(schema, {{"start", Str(c.start)}, {"end", Str(c.end)}}));
    EXPECT_EQ(diags.size(), c.refused ? 1u : 0u) << c.start << " " << c.end;
    if (c.refused && !diags.empty()) {
      EXPECT_EQ(diags[0].summary,
                "kestovar_event: end \"" + c.end + "\" is before start \"" + c.start + "\"");
    }
  }
}

TEST(ItemChecks, ANotificationGoesToAMailAddress) {
  const schema::SchemaMap schema = resourceKestovarNotification().schema;
  struct Case {
    std::string email;
    bool refused;
  };
  // The part after "@" needs a dot and no empty label, and two addresses joined by a comma are
  // refused with one diagnostic.
  const Case cases[] = {
      {"ops@example.com", false},
      {"a.b+c@mail.example.org", false},
      {"ops", true},
      {"@example.com", true},
      {"ops@example", true},
      {"ops@@example.com", true},
      {"ops @example.com", true},
      {"ops@example..com", true},
      {"a@b.c,d@e.f", true},
  };
  for (const auto& c : cases) {
    auto diags = CheckNotificationConfig(Obj(schema, {{"email", Str(c.email)}}));
    EXPECT_EQ(diags.size(), c.refused ? 1u : 0u) << c.email;
  }
}

}  // namespace
}  // namespace kestovar
