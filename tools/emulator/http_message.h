// The requests the emulator's handlers read and the answers they fill in.
#pragma once

#include <strings.h>

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace emulator {

struct CaseInsensitiveLess {
  bool operator()(const std::string& a, const std::string& b) const {
    return strcasecmp(a.c_str(), b.c_str()) < 0;
  }
};

// Header fields by name, compared without case; a name may repeat.
using HeaderFields = std::multimap<std::string, std::string, CaseInsensitiveLess>;
// Query or form fields, decoded; a name may repeat.
using QueryFields = std::multimap<std::string, std::string>;

struct Request {
  std::string method;
  std::string target;  // as sent, query included
  std::string path;    // the target's path, percent-decoded
  QueryFields params;  // the target's query, decoded
  HeaderFields headers;
  std::string body;
  std::string remote_addr;

  // The first value of the header or query field; "" when absent.
  std::string Header(const std::string& name) const;
  bool HasParam(const std::string& name) const;
  std::string Param(const std::string& name) const;
};

struct Response {
  // A part of a body made while it is sent: at most `length` bytes from `offset`.
  using BodyPart = std::function<std::string(std::size_t offset, std::size_t length)>;

  int status = 200;
  HeaderFields headers;
  std::string body;
  std::size_t made_body_size = 0;  // with made_body: the body's size
  BodyPart made_body;
  bool drop_connection = false;  // close the connection without answering

  std::string Header(const std::string& name) const;
  void SetHeader(const std::string& name, const std::string& value);
  void SetContent(std::string content, const std::string& content_type);
  void SetMadeContent(std::size_t size, const std::string& content_type, BodyPart part);
};

// Percent-decodes `text`; with `plus_as_space`, as in a query or form, '+' is a space.
std::string DecodeUrl(std::string_view text, bool plus_as_space);

// The fields of a query or a form body: "a=1&b=x%20y".
QueryFields ParseQuery(std::string_view text);

}  // namespace emulator
