#include "tests/support/json_value.h"

#include <charconv>
#include <stdexcept>

namespace pvx::test {

namespace {

class JsonReader {
public:
  explicit JsonReader(std::string_view text) : fText(text) {}

  TJsonValue ReadDocument() {
    TJsonValue value = ReadValue();
    SkipSpace();
    if (fPos != fText.size()) Fail("trailing text");
    return value;
  }

private:
  [[noreturn]] void Fail(const char* what) {
    throw std::runtime_error(std::string("JSON: ") + what + " at " + std::to_string(fPos));
  }

  void SkipSpace() {
    while (fPos < fText.size() && (fText[fPos] == ' ' || fText[fPos] == '\n' || fText[fPos] == '\r' || fText[fPos] == '\t'))
      ++fPos;
  }

  bool Accept(std::string_view word) {
    if (fText.substr(fPos, word.size()) != word) return false;
    fPos += word.size();
    return true;
  }

  TJsonValue ReadValue() {
    SkipSpace();
    if (fPos >= fText.size()) Fail("unexpected end");
    TJsonValue value;
    const char c = fText[fPos];
    if (c == '{') {
      value.Kind = TJsonValue::TKind::Object;
      ++fPos;
      SkipSpace();
      if (Accept("}")) return value;
      do {
        SkipSpace();
        std::string key = ReadString();
        SkipSpace();
        if (!Accept(":")) Fail("expected ':'");
        value.Object[key] = ReadValue();
        SkipSpace();
      } while (Accept(","));
      if (!Accept("}")) Fail("expected '}'");
    } else if (c == '[') {
      value.Kind = TJsonValue::TKind::Array;
      ++fPos;
      SkipSpace();
      if (Accept("]")) return value;
      do value.Array.push_back(ReadValue());
      while ((SkipSpace(), Accept(",")));
      if (!Accept("]")) Fail("expected ']'");
    } else if (c == '"') {
      value.Kind = TJsonValue::TKind::String;
      value.String = ReadString();
    } else if (Accept("true")) {
      value.Kind = TJsonValue::TKind::Boolean;
      value.Boolean = true;
    } else if (Accept("false")) {
      value.Kind = TJsonValue::TKind::Boolean;
    } else if (Accept("null")) {
    } else {
      value.Kind = TJsonValue::TKind::Number;
      const auto result = std::from_chars(fText.data() + fPos, fText.data() + fText.size(), value.Number);
      if (result.ec != std::errc()) Fail("bad number");
      fPos = static_cast<std::size_t>(result.ptr - fText.data());
    }
    return value;
  }

  static void AppendUtf8(std::string& out, unsigned code) {
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }

  unsigned ReadHex4() {
    if (fPos + 4 > fText.size()) Fail("short \\u escape");
    unsigned code = 0;
    const auto result = std::from_chars(fText.data() + fPos, fText.data() + fPos + 4, code, 16);
    if (result.ec != std::errc() || result.ptr != fText.data() + fPos + 4) Fail("bad \\u escape");
    fPos += 4;
    return code;
  }

  std::string ReadString() {
    if (!Accept("\"")) Fail("expected string");
    std::string out;
    while (fPos < fText.size() && fText[fPos] != '"') {
      char c = fText[fPos++];
      if (c != '\\') {
        out += c;
        continue;
      }
      if (fPos >= fText.size()) Fail("unterminated escape");
      c = fText[fPos++];
      switch (c) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'u': {
          unsigned code = ReadHex4();
          if (code >= 0xD800 && code < 0xDC00 && Accept("\\u")) {
            const unsigned low = ReadHex4();
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
          }
          AppendUtf8(out, code);
          break;
        }
        default: out += c;
      }
    }
    if (!Accept("\"")) Fail("unterminated string");
    return out;
  }

  std::string_view fText;
  std::size_t fPos = 0;
};

}  // namespace

const TJsonValue* TJsonValue::Find(const std::string& key) const {
  const auto it = Object.find(key);
  return it == Object.end() ? nullptr : &it->second;
}

TJsonValue ParseJson(std::string_view text) { return JsonReader(text).ReadDocument(); }

}  // namespace pvx::test
