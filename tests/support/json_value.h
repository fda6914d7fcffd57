// A small JSON reader for comparing with the JSON that outside tools print.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pvx::test {

struct TJsonValue {
  enum class TKind { Null, Boolean, Number, String, Array, Object } Kind = TKind::Null;
  bool Boolean = false;
  double Number = 0;
  std::string String;  // UTF-8
  std::vector<TJsonValue> Array;
  std::map<std::string, TJsonValue> Object;

  // The member of an object, or nullptr.
  const TJsonValue* Find(const std::string& key) const;
};

// Parses a JSON text; throws std::runtime_error on malformed input.
TJsonValue ParseJson(std::string_view text);

}  // namespace pvx::test
