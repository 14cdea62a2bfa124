/*
 * Builds the nested blocks through the references Block returns and ends without a blank line, so
 * the caller separates the provider block from what follows.
 */
#include "kestovar/export/settings_block.h"

namespace kestovar::exporter {

void SettingsBlocks(const char* required_version, Body& file) {
  Body& terraform = file.Block("terraform");
  terraform.Attribute("required_version", Quoted(required_version));
  terraform.BlankLine();
  Body& providers = terraform.Block("required_providers");
  providers.Block("kestovar =").Attribute("source", Quoted("kestovar/kestovar"));
  file.BlankLine();
  file.Block("provider \"kestovar\"");
}

}  // namespace kestovar::exporter
