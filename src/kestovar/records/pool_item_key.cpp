/*
 * Builds the table of the three key attributes, each checked by validateKeyPart and forcing a new
 * resource when changed.
 */
#include "kestovar/records/pool_item_key.h"

#include "kestovar/records/common.h"

namespace kestovar {

schema::SchemaMap poolItemKeyAttributes(const std::string& item) {
  using schema::ValueType;
  // Starts with a blank because it is appended to a finished sentence in each description: for
  // "notification" it reads "Changing it replaces the notification."
  const std::string replaces = " Changing it replaces the " + item + ".";
  return {
      {"zone",
       {.type = ValueType::kString,
        .required = true,
        .force_new = true,
        .description = "The zone of the pool record set." + replaces,
        .validate = validateKeyPart()}},
      {"name",
       {.type = ValueType::kString,
        .required = true,
        .force_new = true,
        .description =
            "The owner name of the pool record set, relative to the zone or fully qualified." +
            replaces,
        .validate = validateKeyPart()}},
      {"type",
       {.type = ValueType::kString,
        .optional = true,
        .force_new = true,
        .default_value = "A",
        .description = "The record type of the pool record set." + replaces,
        .validate = validateKeyPart()}},
  };
}

}  // namespace kestovar
