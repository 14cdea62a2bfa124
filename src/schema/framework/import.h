// Import by a text of parts joined by "/" ("ZONE/NAME/TYPE"): each part fills one attribute or
// the identifier, exactly as written, and the type's read fills the rest.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "schema/framework/resource.h"

namespace schema {

struct ImportPart {
  std::string label;      // how the part is shown to users: "ZONE"
  std::string attribute;  // the attribute the part fills; none: it only goes into the identifier
};

struct ImportForm {
  std::vector<ImportPart> parts;
  // The identifier a create would give the object, from the parts in order.
  std::function<std::string(const std::vector<std::string>& parts)> id;
  // Runs once the parts and the identifier are in place, for what the type's read does not
  // fill; none: the read fills the rest.
  ImportFunc after;

  // The labels joined by "/": "ZONE/NAME/TYPE".
  std::string Text() const;
};

// Splits an import text at "/"; an error showing the expected form when the number of parts
// differs or a part is empty.
base::Result<std::vector<std::string>> SplitImportText(const ImportForm& form,
                                                       const std::string& text);

// Makes `form` the import of `resource`: its importer and the form its documentation shows.
void SetImport(Resource& resource, ImportForm form);

}  // namespace schema
