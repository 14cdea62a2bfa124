// The guides: docs/guides/<name>.md, each the hand-written text of notes/guides/<name>.md with
// every line `{{example FOLDER}}` replaced by examples/FOLDER/main.tf as a configuration block,
// so that the configurations a guide shows are those the examples' tests apply.
#pragma once

#include <functional>
#include <string>

#include "base/result.h"

namespace docgen {

// The page of one guide; `example` gives the main.tf of an example folder ("" when there is
// none, which is an error naming the folder).
base::Result<std::string> GuidePage(const std::string& notes,
                                    const std::function<std::string(const std::string&)>& example);

}  // namespace docgen
