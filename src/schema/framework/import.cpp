/*
 * Imports an object from a slash-separated identifier: SetImport installs an importer that splits
 * the text, stores the parts as attributes, sets the final ID and then runs the optional `after`
 * step.
 */
#include "schema/framework/import.h"

#include <fmt/format.h>

#include <utility>

#include "schema/framework/resource_data.h"

namespace schema {

std::string ImportForm::Text() const {
  std::string text;
  for (const auto& part : parts) {
    if (!text.empty()) text += '/';
    text += part.label;
  }
  return text;
}

base::Result<std::vector<std::string>> SplitImportText(const ImportForm& form,
                                                       const std::string& text) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    size_t slash = text.find('/', start);
    // Empty pieces are kept so that they can be rejected below: "a//b" gives "a", "" and "b", and
    // an empty text gives one empty part.
    parts.push_back(text.substr(start, slash == std::string::npos ? slash : slash - start));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  bool empty_part = false;
  for (const auto& p : parts) empty_part = empty_part || p.empty();
  if (parts.size() != form.parts.size() || empty_part) {
    return base::Error(fmt::format(
        "unexpected import identifier \"{}\": expected {} ({} non-empty parts separated by \"/\")",
        text, form.Text(), form.parts.size()));
  }
  return parts;
}

void SetImport(Resource& resource, ImportForm form) {
  // Must come before the next statement, which moves `form` into the importer.
  resource.import_form = form.Text();
  resource.importer = [form = std::move(form)](ResourceData& data,
                                               const Meta& meta) -> base::Status {
    auto parts = SplitImportText(form, data.Id());
    if (!parts.ok()) return parts.error();
    // SplitImportText made sure that both lists have the same length, so the index fits
    // form.parts.
    for (size_t i = 0; i < parts->size(); ++i) {
      const std::string& attribute = form.parts[i].attribute;
      // A part without an attribute serves only to build the ID.
      if (attribute.empty()) continue;
      if (auto st = data.Set(attribute, (*parts)[i]); !st.ok()) return st;
    }
    // Replaces the import text as the ID before `after` runs, so that step sees the final ID and
    // attributes.
    data.SetId(form.id(*parts));
    return form.after ? form.after(data, meta) : base::Ok();
  };
}

}  // namespace schema
