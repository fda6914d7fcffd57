#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "engine/core/pdf_structure.h"

namespace pvx {
namespace {

TEST(ObjectSerializerTest, Scalars) {
  TPDFStructure s;
  const struct {
    TPDFObject* object;
    std::string text;
  } cases[] = {
      {s.NewBoolean(true), "true"},
      {s.NewBoolean(false), "false"},
      {s.NewNumeric(612), "612"},
      {s.NewNumeric(0.5), "0.5"},
      {s.NewNumeric(-1.5), "-1.5"},
      {s.NewNumeric(-0.0), "0"},
      {s.NewNumeric(0.00048828), "0.00048828"},
      {s.NewNumeric(1e20), "100000000000000000000"},
      {s.NewString("a(b)c", TPDFString::kLiteral), "(a\\(b\\)c)"},
      {s.NewString(std::string("\x00\xFF", 2), TPDFString::kLiteral), std::string("(\x00\xFF)", 4)},
      {s.NewString("\b\t\n\f\r\\", TPDFString::kLiteral), "(\\b\\t\\n\\f\\r\\\\)"},
      {s.NewString("\x01\xAB", TPDFString::kHexadecimal), "<01AB>"},
      {s.NewString("", TPDFString::kHexadecimal), "<>"},
      {s.NewName("A B#"), "/A#20B#23"},
      {s.NewName("caf\xE9"), "/caf#E9"},
      {s.NewName("a/b(c)[d]{e}<f>%g"), "/a#2Fb#28c#29#5Bd#5D#7Be#7D#3Cf#3E#25g"},
      {s.NewIndRef(12, 3), "12 3 R"},
      {s.NewNull(), "null"},
      {s.NewArray(), "[ ]"},
      {s.NewDictionary(), "<<\n>>\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.object->SaveToString(), c.text);
}

TEST(ObjectSerializerTest, NumberPrecisionSetByACaller) {
  TPDFStructure s;
  TPDFArray* numbers = s.NewRealArray(std::vector<double>{612, 0.5, 1.23456, -0.00001, 0.00048828, 2.99996});
  // By default the shortest exact form: stored coordinates and scale factors stay as they were.
  EXPECT_EQ(numbers->SaveToString(), "[ 612 0.5 1.23456 -0.00001 0.00048828 2.99996 ]");
  s.NumberPrecision = 4;
  EXPECT_EQ(numbers->SaveToString(), "[ 612 0.5 1.2346 0 0.0005 3 ]");
  s.NumberPrecision = 0;
  EXPECT_EQ(numbers->SaveToString(), "[ 612 1 1 0 0 3 ]");
  s.Clear();
  EXPECT_EQ(s.NumberPrecision, TPDFStructure::kShortestNumbers);
}

TEST(ObjectSerializerTest, ContainersLayout) {
  TPDFStructure s;
  TPDFDictionary* page = s.NewDictionary();
  page->SetValue("Type", s.NewName("Page"));
  page->SetValue("Parent", s.NewIndRef(3, 0));
  EXPECT_EQ(page->SaveToString(), "<<\n/Type /Page\n/Parent 3 0 R\n>>\n");

  TPDFDictionary* outer = s.NewDictionary();
  outer->SetValue("D", s.NewDictionary());
  EXPECT_EQ(outer->SaveToString(), "<<\n/D <<\n>>\n>>\n");
  outer->SetValue("Empty", nullptr);
  EXPECT_EQ(outer->SaveToString(), "<<\n/D <<\n>>\n/Empty \n>>\n");

  TPDFStream* stream = s.NewStream("BT ET", false);
  EXPECT_EQ(stream->SaveToString(), "<<\n/Length 5\n>>\nstream\nBT ET\nendstream");
}

TEST(ObjectSerializerTest, LongArraysBreakIntoLinesOfAboutEightyBytes) {
  TPDFStructure s;
  TPDFArray* array = s.NewArray();
  for (int i = 0; i < 40; ++i) array->Add(s.NewIndRef(100 + i, 0));
  const std::string text = array->SaveToString();
  ASSERT_EQ(text.substr(0, 2), "[ ");
  ASSERT_EQ(text.back(), ']');
  std::size_t start = 0;
  int lines = 0;
  for (std::size_t lf; (lf = text.find('\n', start)) != std::string::npos; start = lf + 1) {
    ++lines;
    EXPECT_EQ(text[lf - 1], ' ');
    EXPECT_GT(lf - start, 80u);
    EXPECT_LT(lf - start, 90u);
  }
  EXPECT_GE(lines, 3);
  // The text reads back to the same array.
  EXPECT_EQ(s.ParseObject(text)->SaveToString(), text);
}

TEST(ObjectSerializerTest, NumbersReadBackToTheSameValue) {
  TPDFStructure s;
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> distribution(-1e6, 1e6);
  for (int i = 0; i < 2000; ++i) {
    double value = distribution(random);
    if (i % 3 == 0) value /= 1e9;
    if (i % 5 == 0) value = std::round(value);
    const std::string text = s.NewNumeric(value)->SaveToString();
    EXPECT_EQ(text.find_first_of("eE"), std::string::npos) << text;
    const TPDFNumeric* back = pdf_cast<TPDFNumeric>(s.ParseObject(text));
    ASSERT_NE(back, nullptr) << text;
    EXPECT_EQ(back->GetValue(), value) << text;
  }
}

TEST(ObjectSerializerTest, CyclicContainersAreWrittenWithoutRunningAway) {
  TPDFStructure s;
  TPDFArray* array = s.NewArray();
  array->Add(array);
  const std::string text = array->SaveToString();
  EXPECT_NE(text.find("null"), std::string::npos);
}

}  // namespace
}  // namespace pvx
