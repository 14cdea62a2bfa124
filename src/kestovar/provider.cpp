#include "kestovar/provider.h"

#include "kestovar/config.h"
#include "kestovar/resource_kestovar_rdpool.h"
#include "kestovar/resource_kestovar_record.h"
#include "kestovar/resource_kestovar_tcpool.h"

namespace kestovar {

namespace {

schema::Schema stringSetting(bool required, const char* env, const char* description) {
  schema::Schema s;
  s.type = schema::ValueType::kString;
  s.required = required;
  s.optional = !required;
  s.env_default = env;
  s.description = description;
  return s;
}

}  // namespace

schema::SchemaMap providerSchema() {
  schema::SchemaMap settings;
  settings["username"] = stringSetting(true, "KESTOVAR_USERNAME", "Kestovar Username.");
  // Marked sensitive so the host never shows the password in plans or output.
  settings["password"] = stringSetting(true, "KESTOVAR_PASSWORD", "Kestovar User Password");
  settings["password"].sensitive = true;
  settings["baseurl"] = stringSetting(false, "KESTOVAR_BASEURL", "Kestovar Base URL");
  settings["baseurl"].default_value = kDefaultBaseURL;
  return settings;
}

std::shared_ptr<schema::Provider> Provider() {
  schema::ResourceMap resources;
  resources["kestovar_record"] = resourceKestovarRecord();
  resources["kestovar_tcpool"] = resourceKestovarTcpool();
  resources["kestovar_rdpool"] = resourceKestovarRdpool();

  return std::make_shared<schema::Provider>(providerSchema(), std::move(resources),
                                            providerConfigure);
}

base::Result<schema::Meta> providerConfigure(schema::ResourceData& d) {
  Config config{d.GetString("username"), d.GetString("password"), d.GetString("baseurl")};
  auto client = config.Client();
  if (!client.ok()) return client.error();
  return schema::Meta(std::move(client).value());
}

}  // namespace kestovar
