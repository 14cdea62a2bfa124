#include <gtest/gtest.h>

#include "ksvrsdk/ksvrsdk.h"

namespace ksvrsdk {
namespace {

ResponsePtr answer(int code, std::string status, std::string body) {
  auto r = std::make_shared<Response>();
  r->status_code = code;
  r->status = std::move(status);
  r->body = std::move(body);
  r->request_method = "GET";
  r->request_url = "https://host/v1/zones/zone1./rrsets/A/app?offset=0";
  return r;
}

TEST(CheckResponseTest, SuccessRange) {
  for (int code : {200, 201, 202, 204, 299}) EXPECT_TRUE(CheckResponse(answer(code, "", "x")).ok());
}

TEST(CheckResponseTest, ErrorForms) {
  const std::string prefix = "GET https://host/v1/zones/zone1./rrsets/A/app?offset=0: ";
  struct Case {
    int code;
    std::string status;
    std::string body;
    std::string text;
    enum { kSingle, kList, kPlain } kind;
  };
  const Case cases[] = {
      {404, "404 Not Found", R"([{"errorCode":70002,"errorMessage":"m"}])", prefix + "404 70002 m",
       Case::kList},
      {400, "400 Bad Request",
       R"({"errorCode":1,"errorMessage":"x","error":"e","error_description":"d"})",
       prefix + "400 1 x", Case::kSingle},
      {401, "401 Unauthorized", R"({"error":"invalid_token"})", prefix + "401 0 ", Case::kSingle},
      {400, "400 Bad Request", "[]", prefix + "400 (the error answer held no errors)", Case::kList},
      {400, "400 Bad Request", R"([{"errorCode":2111,"errorMessage":"a"},{"errorCode":3}])",
       prefix + "400 2111 a", Case::kList},
      {500, "500 Internal Server Error", "",
       prefix +
           R"(Response had non-successful Status: "500 Internal Server Error", but could not extract any errors from Body: "")",
       Case::kPlain},
      {502, "502 Bad Gateway", "<html>\"bad\"\n\x01\xff</html>",
       prefix +
           R"(Response had non-successful Status: "502 Bad Gateway", but could not extract any errors from Body: "<html>\"bad\"\n\x01\xff</html>")",
       Case::kPlain},
      {400, "400 Bad Request", R"({"errorCode":"70002"})",
       prefix +
           R"(Response had non-successful Status: "400 Bad Request", but could not extract any errors from Body: "{\"errorCode\":\"70002\"}")",
       Case::kPlain},
      {404, "404 Not Found", R"({"errorCode":1} {"x":2})",
       prefix +
           R"(Response had non-successful Status: "404 Not Found", but could not extract any errors from Body: "{\"errorCode\":1} {\"x\":2}")",
       Case::kPlain},
      {404, "404 Not Found", "null",
       prefix +
           R"(Response had non-successful Status: "404 Not Found", but could not extract any errors from Body: "null")",
       Case::kPlain},
  };
  for (const auto& c : cases) {
    const ResponsePtr response = answer(c.code, c.status, c.body);
    const base::Status status = CheckResponse(response);
    ASSERT_FALSE(status.ok()) << c.body;
    EXPECT_EQ(status.error().message(), c.text);
    const auto* single = status.error().As<ErrorResponse>();
    const auto* list = status.error().As<ErrorResponseList>();
    EXPECT_EQ(single != nullptr, c.kind == Case::kSingle) << c.body;
    EXPECT_EQ(list != nullptr, c.kind == Case::kList) << c.body;
    const ResponsePtr carried = single ? single->Response : list ? list->Response : response;
    EXPECT_EQ(carried, response);
  }
}

TEST(CheckResponseTest, TypedFieldsStayReadable) {
  const base::Status status =
      CheckResponse(answer(404, "404 Not Found", R"([{"errorCode":70002,"errorMessage":"gone"}])"));
  const auto* list = status.error().As<ErrorResponseList>();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->Responses.size(), 1u);
  EXPECT_EQ(list->Responses[0].ErrorCode, 70002);
  EXPECT_EQ(list->Responses[0].Response, nullptr);
  const base::Error prefixed = status.error().WithPrefix("not found: ");
  EXPECT_EQ(prefixed.As<ErrorResponseList>()->Responses[0].ErrorMessage, "gone");

  const base::Status single_status =
      CheckResponse(answer(400, "", R"({"error":"e","error_description":"d"})"));
  const auto* single = single_status.error().As<ErrorResponse>();
  ASSERT_NE(single, nullptr);
  EXPECT_EQ(single->ErrorStr, "e");
  EXPECT_EQ(single->ErrorDescription, "d");
}

// Only a 4xx answer says the service did not carry the request out; a server error or a
// redirect leaves it open, whatever the body holds.
TEST(CheckResponseTest, OnlyA4xxIsARefusal) {
  const struct {
    int code;
    Delivery delivery;
  } cases[] = {{400, Delivery::kRefused}, {404, Delivery::kRefused}, {409, Delivery::kRefused},
               {499, Delivery::kRefused}, {500, Delivery::kUnknown}, {502, Delivery::kUnknown},
               {504, Delivery::kUnknown}, {301, Delivery::kUnknown}, {307, Delivery::kUnknown},
               {600, Delivery::kUnknown}};
  for (const auto& c : cases) {
    for (const char* body : {R"([{"errorCode":2111,"errorMessage":"exists"}])",
                             R"({"errorCode":1,"errorMessage":"x"})", "<html>gateway</html>"}) {
      const base::Status status = CheckResponse(answer(c.code, std::to_string(c.code), body));
      ASSERT_FALSE(status.ok());
      EXPECT_EQ(DeliveryOf(status.error()), c.delivery) << c.code << " " << body;
      EXPECT_EQ(DeliveryOf(status.error().WithPrefix("create failed: ")), c.delivery);
    }
  }
}

}  // namespace
}  // namespace ksvrsdk
