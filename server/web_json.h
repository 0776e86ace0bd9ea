// Small JSON writing for the web process: strings (always valid UTF-8),
// arrays and objects of values already written as JSON.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace srfs4::app {

// The text as a JSON string; bytes that are not valid UTF-8 become U+FFFD,
// and '<' is escaped so that the text can never close a script element.
std::string jsonString(std::string_view text);

// [a,b,...] of values already in JSON.
std::string jsonArray(const std::vector<std::string>& values);

// {"name":value,...} of values already in JSON, in the order added.
class JsonObject {
 public:
  void add(std::string_view name, const std::string& json);
  std::string text() const { return body_ + "}"; }

 private:
  std::string body_ = "{";
};

}  // namespace srfs4::app
