// The renderings of requests and responses in the dispatch's debug lines. They never show an
// Authorization header or a password in a URL.
#pragma once

#include <string>

#include "ksvrsdk/http.h"

namespace ksvrsdk {

// "&{Method:GET URL:https://host/v1/x Header:map[Accept:[application/json] …]}"
std::string FormatRequest(const HTTPRequest& request);
// "&{Status:200 OK StatusCode:200 Header:map[…]}", or "<nil>" without a response.
std::string FormatResponse(const ResponsePtr& response);

}  // namespace ksvrsdk
