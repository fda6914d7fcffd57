#include <gtest/gtest.h>

#include <string>

#include "engine/core/pdf_structure.h"

namespace pvx {
namespace {

struct ParseCase {
  std::string input;
  std::string written;  // the parsed object written back
  std::size_t consumed;
};

void PrintTo(const ParseCase& c, std::ostream* out) { *out << ::testing::PrintToString(c.input); }

class ObjectParserCases : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ObjectParserCases, ParsesAndWritesBack) {
  const ParseCase& c = GetParam();
  TPDFStructure s;
  std::size_t consumed = 99;
  TPDFObject* object = s.ParseObjectAt(c.input, consumed);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->SaveToString(), c.written);
  EXPECT_EQ(consumed, c.consumed);
}

INSTANTIATE_TEST_SUITE_P(
    Values, ObjectParserCases,
    ::testing::Values(
        ParseCase{"<< /Type /Page /Count 3 >>", "<<\n/Type /Page\n/Count 3\n>>\n", 26},
        ParseCase{"<</A 1/A 2>>", "<<\n/A 2\n>>\n", 12},
        ParseCase{"<< /A >>", "<<\n>>\n", 8},
        // Keys that are no names are passed over, the entries after them kept; words that end an object end
        // an unterminated dictionary.
        ParseCase{"<< /X 1 0 R 0 R /Pages 2 0 R >>", "<<\n/X 1 0 R\n/Pages 2 0 R\n>>\n", 31},
        ParseCase{"<< (k) /A 1 [2] /B 3 >>", "<<\n/A 1\n/B 3\n>>\n", 23},
        ParseCase{"<< /A 1 endobj", "<<\n/A 1\n>>\n", 8},
        ParseCase{"<< /Length 5 stream", "<<\n/Length 5\n>>\n", 13},
        ParseCase{"<< /A 1 ) /B 2 >>", "<<\n/A 1\n>>\n", 8},
        ParseCase{"12 0 R", "12 0 R", 6},
        ParseCase{"12 0", "12", 2},
        ParseCase{"12 0 obj", "12", 2},
        ParseCase{"12 0 R]", "12 0 R", 6},
        ParseCase{"[1 0 R 2 0 R]", "[ 1 0 R 2 0 R ]", 13},
        ParseCase{"[ 1 2 3", "[ 1 2 3 ]", 7},
        ParseCase{"[[[]]]", "[ [ [ ] ] ]", 6},
        ParseCase{".5", "0.5", 2},
        ParseCase{"5.", "5", 2},
        ParseCase{"-", "0", 1},
        ParseCase{"-.5", "-0.5", 3},
        ParseCase{"1.2.3", "1.2", 3},
        ParseCase{"123456789", "123456789", 9},
        ParseCase{"0.00048828125", "0.00048828125", 13},
        ParseCase{"1.2345678912345", "1.2345678912345", 15},
        ParseCase{"(a\\053b)", "(a+b)", 8},
        ParseCase{"(a\\qb)", "(aqb)", 6},
        ParseCase{"(line\r\nnext)", "(line\\nnext)", 12},
        ParseCase{"(a\\\r\nb)", "(ab)", 7},
        ParseCase{"(x(y)z)", "(x\\(y\\)z)", 7},
        ParseCase{"(\\0053)", "(\x05" "3)", 7},
        ParseCase{"<48 65 6c6C6f>", "<48656C6C6F>", 14},
        ParseCase{"<417>", "<4170>", 5},
        ParseCase{"/A#20B", "/A#20B", 6},
        ParseCase{"/A}", "/A", 2},
        ParseCase{"/A#2", "/A#232", 4},
        ParseCase{"truex", "null", 0},
        ParseCase{"true]", "true", 4},
        ParseCase{"false", "false", 5},
        ParseCase{"null", "null", 4},
        ParseCase{"%comment\n42", "42", 11},
        ParseCase{"   ", "null", 3},
        ParseCase{"", "null", 0},
        ParseCase{"(unterminated", "null", 0},
        ParseCase{"]", "null", 0}));

TEST(ObjectParserTest, ReferencesNeedNumbersThatFitObjectNumbers) {
  TPDFStructure s;
  TPDFIndRef* ref = pdf_cast<TPDFIndRef>(s.ParseObject("3 5 R"));
  ASSERT_NE(ref, nullptr);
  EXPECT_EQ(ref->ObjectNumber(), 3);
  EXPECT_EQ(ref->Generation(), 5);
  EXPECT_EQ(s.ParseObject("99999999999 0 R")->SaveToString(), "99999999999");
}

TEST(ObjectParserTest, DecodesStringsGivenWithTheirDelimiters) {
  EXPECT_EQ(TPDFStructure::DecodeLiteralString("(Hello\\n)"), "Hello\n");
  EXPECT_EQ(TPDFStructure::DecodeLiteralString("(end\\)"), "end");
  EXPECT_EQ(TPDFStructure::DecodeLiteralString("x"), "");
  EXPECT_EQ(TPDFStructure::DecodeHexString("<4a4B 4>"), "\x4A\x4B\x40");
}

TEST(ObjectParserTest, HostileInputEndsInANullOrAtABound) {
  TPDFStructure s;
  // What is nested beyond the bound is passed over whole and reads as null, without exhausting the stack;
  // what holds it reads.
  const std::string deep(1000000, '[');
  std::size_t consumed = 1;
  EXPECT_EQ(s.ParseObjectAt(deep, consumed)->Kind(), TPDFObjectKind::Array);
  EXPECT_EQ(consumed, deep.size());
  const std::string deepDictionaries = [] {
    std::string text;
    for (int i = 0; i < 100000; ++i) text += "<</A ";
    return text + "(a) >> /B 2 >>";
  }();
  EXPECT_EQ(s.ParseObject(deepDictionaries)->Kind(), TPDFObjectKind::Dictionary);
  const TPDFDictionary* outer = pdf_cast<TPDFDictionary>(s.ParseObject("<< /Junk " + deep + " /Kept 1 >>"));
  ASSERT_NE(outer, nullptr);
  EXPECT_EQ(outer->GetValue("Junk")->Kind(), TPDFObjectKind::Array);
  const TPDFDictionary* closed = pdf_cast<TPDFDictionary>(
      s.ParseObject("<< /Junk " + std::string(100000, '[') + std::string(100000, ']') + " /Kept 1 >>"));
  ASSERT_NE(closed, nullptr);
  EXPECT_NE(closed->GetValue("Kept"), nullptr);
  // Nesting within the bound is read.
  EXPECT_EQ(s.ParseObject(std::string(400, '[') + std::string(400, ']'))->Kind(), TPDFObjectKind::Array);

  // Huge numbers saturate to a finite value or zero instead of failing.
  EXPECT_EQ(s.ParseObject(std::string(5000, '9'))->SaveToString(), "0");
  const TPDFNumeric* big = pdf_cast<TPDFNumeric>(s.ParseObject("1" + std::string(30, '0')));
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(big->GetValue(), 1e30);

  // Unbalanced and truncated containers end at the first thing that is not a value.
  EXPECT_EQ(s.ParseObject("<< /A [ 1 2 >> /B 3")->SaveToString(), "<<\n/A [ 1 2 ]\n>>\n");
  EXPECT_EQ(s.ParseObject("<< /A (x")->SaveToString(), "<<\n>>\n");
  EXPECT_EQ(s.ParseObject("<< 1 2 >>")->SaveToString(), "<<\n>>\n");
  EXPECT_EQ(s.ParseObject("<")->SaveToString(), "null");
  EXPECT_EQ(s.ParseObject("<4")->SaveToString(), "<>");
  const std::string binary("\x00\xFF\x80(\\", 5);
  EXPECT_EQ(s.ParseObject(binary)->Kind(), TPDFObjectKind::Null);
}

}  // namespace
}  // namespace pvx
