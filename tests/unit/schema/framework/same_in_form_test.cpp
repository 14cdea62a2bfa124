/*
 * Runs a provider through plan, apply, read and validation to check that a value which differs
 * only in form does not replace the one already held. The single resource compares names without
 * regard to case, while its service stores them in lower case. Requests go from the fixture
 * helpers to the provider, which calls writeName or readName with the service as Meta. The fixture
 * keeps a pointer to that same service, so a test can inspect or change what is stored between
 * calls. Configure has to run before the other calls because it supplies the Meta.
 */
#include "schema/framework/same_in_form.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "schema/framework/provider.h"

namespace schema {
namespace {

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](char c) { return std::tolower(c); });
  return s;
}

// The service keeps names in lower case and answers with that form.
struct LowerCaseService {
  std::string stored;
  int changes = 0;
};

// Puts the service's lower case form into the data even when the state held "WWW"; getting the
// earlier form back is left to the provider.
base::Status readName(ResourceData& d, const Meta& meta) {
  return d.Set("name", MetaAs<LowerCaseService>(meta)->stored);
}

// Serves as both create and update. It ends with a read, so the provider receives the stored form
// and not the one that was sent.
base::Status writeName(ResourceData& d, const Meta& meta) {
  auto* svc = MetaAs<LowerCaseService>(meta);
  svc->stored = lower(d.GetString("name"));
  ++svc->changes;
  // An id must be set, since a resource with an empty id gives a null state.
  d.SetId("x");
  return readName(d, meta);
}

Resource namedResource() {
  return Resource{
      .schema =
          {
              {"name",
               {.type = ValueType::kString,
                .required = true,
                .force_new = true,
                .same_in_form =
                    [](const Value& a, const Value& b, const FormContext&) {
                      // Tells whether two names are the same thing: "WWW" and "www" are, "WWW" and
                      // "web" are not.
                      return lower(a.AsString()) == lower(b.AsString());
                    }}},
              {"note", {.type = ValueType::kString, .optional = true}},
          },
      .create = writeName,
      .read = readName,
      .update = writeName,
      .destroy = [](ResourceData&, const Meta&) { return base::Ok(); },
      .check_config = [](const Value& config) -> Diagnostics {
        const Value* name = config.Attribute("name");
        // An absent or unknown name passes, and these tests come first so that AsString is not
        // called on it.
        if (name == nullptr || !name->IsKnown() || !name->AsString().empty()) return {};
        return {ErrorDiagnostic("named_thing: name \"\" is empty", "", Path::Root("name"))};
      },
  };
}

class SameInFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    provider_ = std::make_shared<Provider>(
        SchemaMap{}, ResourceMap{{"named", namedResource()}},
        [this](ResourceData&) -> base::Result<Meta> { return Meta(service_); });
    // A failed configuration ends the set-up here, so the test body does not run without a Meta.
    ASSERT_TRUE(provider_->Configure("1.11.4", Value::Object({})).empty());
  }

  // The schema does not list id, yet the object carries it as a null.
  Value config(const std::string& name, const std::string& note = "n") {
    return Value::Object({{"name", Value::String(name)},
                          {"note", Value::String(note)},
                          {"id", Value::Null(Type::String())}});
  }

  // The same value is passed as configuration and as proposed state, so the proposal has a null id
  // even when the prior state has one.
  PlanResourceChangeResponse plan(const Value& cfg, const Value& prior) {
    return provider_->PlanResourceChange({"named", prior, cfg, cfg, ""});
  }

  // A null prior state of the right type makes this a creation. The planned state goes on to
  // apply, and the state that comes back is the prior one for later steps.
  Value create(const std::string& name) {
    Value cfg = config(name);
    auto p = plan(cfg, Value::Null(cfg.type()));
    auto a = provider_->ApplyResourceChange(
        {"named", Value::Null(cfg.type()), p.planned_state, cfg, ""});
    EXPECT_TRUE(a.diagnostics.empty());
    return a.new_state;
  }

  std::shared_ptr<LowerCaseService> service_ = std::make_shared<LowerCaseService>();
  std::shared_ptr<Provider> provider_;
};

TEST_F(SameInFormTest, ApplyAndReadKeepTheFormHeldBefore) {
  Value state = create("WWW");
  EXPECT_EQ(service_->stored, "www");
  EXPECT_EQ(state.Attribute("name")->AsString(), "WWW");

  auto read = provider_->ReadResource({"named", state, ""});
  EXPECT_EQ(read.new_state.Attribute("name")->AsString(), "WWW");

  // This name differs in more than case, so the read must report it and not hide a real change in
  // the service.
  service_->stored = "other";
  read = provider_->ReadResource({"named", state, ""});
  EXPECT_EQ(read.new_state.Attribute("name")->AsString(), "other");
}

TEST_F(SameInFormTest, APlanOfAnotherFormKeepsThePriorValue) {
  Value state = create("WWW");
  auto p = plan(config("Www"), state);
  // The whole state is compared, which also shows that the id is carried over although the
  // proposal had a null.
  EXPECT_EQ(p.planned_state, state);

  // A change to note does not let the new form of name in with it.
  p = plan(config("Www", "changed"), state);
  EXPECT_EQ(p.planned_state.Attribute("name")->AsString(), "WWW");
  EXPECT_EQ(p.planned_state.Attribute("note")->AsString(), "changed");

  // A different name is planned as configured, and since the attribute has force_new it is listed
  // as requiring replacement.
  p = plan(config("web"), state);
  EXPECT_EQ(p.planned_state.Attribute("name")->AsString(), "web");
  EXPECT_NE(std::find(p.requires_replace.begin(), p.requires_replace.end(), Path::Root("name")),
            p.requires_replace.end());
}

// An unknown name cannot be compared yet, so the plan keeps it unknown and does not fall back to
// "WWW".
TEST_F(SameInFormTest, UnknownValuesAreLeftAsPlanned) {
  Value state = create("WWW");
  Value cfg = Value::Object({{"name", Value::Unknown(Type::String())},
                             {"note", Value::String("n")},
                             {"id", Value::Null(Type::String())}});
  auto p = plan(cfg, state);
  EXPECT_TRUE(p.planned_state.Attribute("name")->IsUnknown());
}

TEST_F(SameInFormTest, ValidationRunsTheResourceCheck) {
  auto diags = provider_->ValidateResourceTypeConfig("named", config(""));
  ASSERT_EQ(diags.size(), 1u);
  EXPECT_EQ(diags[0].summary, "named_thing: name \"\" is empty");
  EXPECT_EQ(diags[0].attribute, Path::Root("name"));
  EXPECT_TRUE(provider_->ValidateResourceTypeConfig("named", config("a")).empty());
}

}  // namespace
}  // namespace schema
