// Every object of real files, as qpdf spells them out one by one, parses; what we write of each object
// reads back to the value qpdf reports for it.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <map>

#include "engine/core/pdf_chars.h"
#include "engine/core/pdf_structure.h"
#include "engine/core/text_strings.h"
#include "tests/support/json_value.h"
#include "tests/support/test_support.h"

namespace pvx {
namespace {

using test::TJsonValue;

const char* const kFiles[] = {
    "tex-objstm.pdf",  "tex-links.pdf",   "tex-manual.pdf",  "tex-form.pdf",       "xref-stream.pdf",
    "linearized.pdf",  "gs-manpage.pdf",  "rl-truetype.pdf", "img-dct.pdf",        "img-flate.pdf",
    "img-ccitt.pdf",   "img-alpha.pdf",   "enc-rc4-40.pdf",  "enc-rc4-128.pdf",    "enc-aes-128.pdf",
    "enc-aes-256.pdf", "enc-aes-256-nouser.pdf"};

std::string HexOf(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : bytes) {
    hex += digits[c >> 4];
    hex += digits[c & 15];
  }
  return hex;
}

std::string DecodeNameEscapes(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '#' && i + 2 < text.size() && IsHexDigitChar(static_cast<unsigned char>(text[i + 1])) &&
        IsHexDigitChar(static_cast<unsigned char>(text[i + 2]))) {
      out += static_cast<char>(HexDigitValue(static_cast<unsigned char>(text[i + 1])) * 16 +
                               HexDigitValue(static_cast<unsigned char>(text[i + 2])));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Compares our object with qpdf's JSON (version 2) spelling of the same value; on a difference, says where.
bool Matches(const TPDFObject* ours, const TJsonValue& theirs, std::string& why) {
  using K = TJsonValue::TKind;
  switch (ours->Kind()) {
    case TPDFObjectKind::Null:
      if (theirs.Kind == K::Null) return true;
      break;
    case TPDFObjectKind::Boolean:
      if (theirs.Kind == K::Boolean && theirs.Boolean == pdf_cast<TPDFBoolean>(ours)->GetValue()) return true;
      break;
    case TPDFObjectKind::Numeric: {
      const double value = pdf_cast<TPDFNumeric>(ours)->GetValue();
      if (theirs.Kind == K::Number && std::fabs(value - theirs.Number) <= 1e-12 * std::max(1.0, std::fabs(value)))
        return true;
      break;
    }
    case TPDFObjectKind::Name:
      if (theirs.Kind == K::String && theirs.String.starts_with("/") &&
          DecodeNameEscapes(theirs.String.substr(1)) == pdf_cast<TPDFName>(ours)->GetValue())
        return true;
      break;
    case TPDFObjectKind::String: {
      const TPDFString* string = pdf_cast<TPDFString>(ours);
      if (theirs.Kind != K::String) break;
      if (theirs.String.starts_with("u:") && WideToUTF8(string->GetText()) == theirs.String.substr(2)) return true;
      if (theirs.String.starts_with("b:") && HexOf(string->GetValue()) == theirs.String.substr(2)) return true;
      break;
    }
    case TPDFObjectKind::IndRef: {
      const TPDFIndRef* ref = pdf_cast<TPDFIndRef>(ours);
      if (theirs.Kind == K::String &&
          theirs.String == std::to_string(ref->ObjectNumber()) + " " + std::to_string(ref->Generation()) + " R")
        return true;
      break;
    }
    case TPDFObjectKind::Array: {
      const TPDFArray* array = pdf_cast<TPDFArray>(ours);
      if (theirs.Kind != K::Array || theirs.Array.size() != static_cast<std::size_t>(array->Count())) break;
      for (std::int32_t i = 0; i < array->Count(); ++i)
        if (!Matches(array->GetItem(i), theirs.Array[static_cast<std::size_t>(i)], why)) {
          why = "[" + std::to_string(i) + "] " + why;
          return false;
        }
      return true;
    }
    case TPDFObjectKind::Dictionary: {
      const TPDFDictionary* dictionary = pdf_cast<TPDFDictionary>(ours);
      if (theirs.Kind != K::Object) break;
      std::map<std::string, const TJsonValue*> keys;
      for (const auto& [key, value] : theirs.Object) keys[DecodeNameEscapes(key.substr(1))] = &value;
      std::size_t compared = 0;
      for (std::int32_t i = 0; i < dictionary->Count(); ++i) {
        const TPDFDictionaryEntry entry = dictionary->GetEntry(i);
        // A key with a null value is the same as no key; qpdf leaves such keys out.
        if (entry.Value->Kind() == TPDFObjectKind::Null) continue;
        const auto found = keys.find(entry.Key->GetValue());
        const TJsonValue* value = found == keys.end() ? nullptr : found->second;
        if (!value) {
          why = "key /" + entry.Key->GetValue() + " missing in qpdf's";
          return false;
        }
        if (!Matches(entry.Value, *value, why)) {
          why = "/" + entry.Key->GetValue() + " " + why;
          return false;
        }
        ++compared;
      }
      if (compared == theirs.Object.size()) return true;
      why = "qpdf has more keys";
      return false;
    }
    case TPDFObjectKind::Stream:
      break;
  }
  why = "ours " + ours->SaveToString().substr(0, 80);
  return false;
}

class ObjectLayerAcceptance : public ::testing::TestWithParam<const char*> {};

TEST_P(ObjectLayerAcceptance, EveryObjectParsesAndReadsBackAsQpdfSeesIt) {
  const std::string name = GetParam();
  test::TTempDir temp;
  const std::string plain = temp.File("plain.pdf");
  const std::string password = name.starts_with("enc-") ? " --password=owner1 --decrypt" : "";
  // qpdf exits 3 for warnings; the output is still written.
  const auto rewrite = test::RunCommand("qpdf --qdf --object-streams=disable" + password + " " +
                                        test::ShellQuote(test::TestDataPath("pdf/" + name)) + " " +
                                        test::ShellQuote(plain) + " 2>&1");
  ASSERT_TRUE(rewrite.Status == 0 || rewrite.Status == 3) << rewrite.Output;

  const auto summary = test::RunCommand(std::string(PVX_PDFPROBE) + " parse " + test::ShellQuote(plain));
  ASSERT_EQ(summary.Status, 0);
  EXPECT_NE(summary.Output.find("failed: 0\n"), std::string::npos) << summary.Output;

  const auto dump = test::RunCommand(std::string(PVX_PDFPROBE) + " parse " + test::ShellQuote(plain) + " --dump");
  ASSERT_EQ(dump.Status, 0);
  const auto json = test::RunCommand("qpdf --json=2 --json-key=qpdf --json-stream-data=none " + test::ShellQuote(plain));
  ASSERT_EQ(json.Status, 0);
  const TJsonValue document = test::ParseJson(json.Output);
  const TJsonValue& objects = document.Find("qpdf")->Array.at(1);

  TPDFStructure structure;
  std::size_t position = 0;
  int compared = 0;
  while (position < dump.Output.size()) {
    long number = 0, generation = 0;
    std::size_t length = 0;
    const std::size_t lineEnd = dump.Output.find('\n', position);
    ASSERT_NE(lineEnd, std::string::npos);
    ASSERT_EQ(std::sscanf(dump.Output.substr(position, lineEnd - position).c_str(), "obj %ld %ld %zu", &number,
                          &generation, &length),
              3);
    const std::string written = dump.Output.substr(lineEnd + 1, length);
    position = lineEnd + 1 + length + 1;

    const std::string key = "obj:" + std::to_string(number) + " " + std::to_string(generation) + " R";
    const TJsonValue* entry = objects.Find(key);
    ASSERT_NE(entry, nullptr) << key;
    const TJsonValue* value = entry->Find("value");
    if (!value) value = entry->Find("stream")->Find("dict");
    std::string why;
    EXPECT_TRUE(Matches(structure.ParseObject(written), *value, why)) << name << " " << key << ": " << why;
    ++compared;
  }
  EXPECT_GT(compared, 10);
}

INSTANTIATE_TEST_SUITE_P(SharedTestData, ObjectLayerAcceptance, ::testing::ValuesIn(kFiles),
                         [](const auto& info) {
                           std::string name = info.param;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

}  // namespace
}  // namespace pvx
