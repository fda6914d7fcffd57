/*
 * Checks the exact text each kind of PDF object writes, alone and nested in arrays, dictionaries
 * and streams. Nearly every check goes through one helper that writes the object to a memory
 * stream after a short prefix, which also verifies the recorded position. The later tests cover
 * stream data, including data moved to a temporary file and a move that fails.
 */
#include "workbench/image_pdf/pdf_objects.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>

#include "tests/support/env_override.h"
#include "tests/support/test_support.h"

namespace pvx {
namespace {

// The two bytes written first make the expected Position 2, so an object that left it at zero or
// counted from its own start would fail. They are cut off the returned text.
std::string TextOf(TIEPDFObject& object) {
  TMemoryStream stream;
  stream.WriteString("xy");
  object.Write(stream);
  EXPECT_EQ(object.Position, 2);
  return stream.Data().substr(2);
}

// Returns the base pointer, so different object kinds fit in one case table and can be handed to
// containers.
template <typename T, typename... Args>
std::unique_ptr<TIEPDFObject> Make(Args&&... args) {
  return std::make_unique<T>(std::forward<Args>(args)...);
}

TEST(IEPDFObjectsTest, SimpleObjectsWriteTheirText) {
  struct Case {
    std::unique_ptr<TIEPDFObject> object;
    std::string text;
  };
  // Strings with a zero byte are given explicit lengths, since a plain literal would end there.
  // The 8-byte input becomes 15: two parentheses, five two-character escapes and three bytes
  // written as they are.
  Case cases[] = {
      {Make<TIEPDFRefObject>(5), "5 0 R"},
      {Make<TIEPDFBooleanObject>(true), "true"},
      {Make<TIEPDFBooleanObject>(false), "false"},
      {Make<TIEPDFStringObject>("a(b)c\\"), "(a\\(b\\)c\\\\)"},
      {Make<TIEPDFStringObject>(std::string("\b\t\n\f\r\xE9\0x", 8)), std::string("(\\b\\t\\n\\f\\r\xE9\0x)", 15)},
      {Make<TIEPDFStringObject>(""), "()"},
      {Make<TIEPDFNameObject>("A B"), "/A#20B"},
      {Make<TIEPDFNameObject>("\xE9"), "/#E9"},
      {Make<TIEPDFNameObject>(std::string("#/(\x7F\x00", 5)), "/#/(#7F#00"},
  };
  for (Case& c : cases) EXPECT_EQ(TextOf(*c.object), c.text);
}

TEST(IEPDFObjectsTest, NumbersAreShortDecimalsWhateverTheLocale) {
  // A locale with a decimal comma, when the system has one.
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  // If this locale is not installed the call changes nothing, and the cases run under the current
  // one.
  std::setlocale(LC_ALL, "de_DE.UTF-8");
  // Fractions are kept to 15 significant digits: 123456789.123456789 has nine before the point,
  // which leaves six after it. Values with no decimal form, NaN and infinity, become 0, and
  // negative zero loses its sign.
  const std::pair<double, const char*> cases[] = {
      {595, "595"},
      {0.5, "0.5"},
      {-12.25, "-12.25"},
      {0.1, "0.1"},
      {1.0 / 3, "0.333333333333333"},
      {123456789.123456789, "123456789.123457"},
      {-0.0, "0"},
      {1e20, "100000000000000000000"},  // PDF has no exponent form
      {0.000001, "0.000001"},
      {std::numeric_limits<double>::quiet_NaN(), "0"},
      {std::numeric_limits<double>::infinity(), "0"},
  };
  for (const auto& [value, text] : cases) {
    TIEPDFNumericObject number(value);
    EXPECT_EQ(TextOf(number), text) << value;
  }
  // The locale belongs to the whole process, so it is put back for later tests. The checks above
  // are non-fatal so that this line is reached.
  std::setlocale(LC_ALL, saved.c_str());
}

TEST(IEPDFObjectsTest, ContainersWriteTheirItemsInOrder) {
  TIEPDFArrayObject array;
  array.Items.push_back(Make<TIEPDFNameObject>("PDF"));
  array.Items.push_back(Make<TIEPDFNameObject>("ImageB"));
  EXPECT_EQ(TextOf(array), "[/PDF /ImageB ]");
  EXPECT_EQ(TextOf(*Make<TIEPDFArrayObject>()), "[]");

  TIEPDFDictionaryObject dictionary;
  EXPECT_EQ(TextOf(dictionary), "<< >>");
  dictionary.AddEntry("Type", Make<TIEPDFNameObject>("Catalog"));
  EXPECT_EQ(TextOf(dictionary), "<< /Type /Catalog\n>>");

  dictionary.AddEntry("Width", Make<TIEPDFNumericObject>(10));
  dictionary.InsertEntry(0, "First", Make<TIEPDFNumericObject>(1));
  // An index past the end appends. Replacing keeps an existing key in its place, as with Type, and
  // adds a missing one at the end, as with Kids.
  dictionary.InsertEntry(99, "Last", Make<TIEPDFNumericObject>(2));
  dictionary.ReplaceEntry("Type", Make<TIEPDFNameObject>("Pages"));
  dictionary.ReplaceEntry("Kids", Make<TIEPDFArrayObject>());
  EXPECT_EQ(TextOf(dictionary), "<< /First 1\n/Type /Pages\n/Width 10\n/Last 2\n/Kids []\n>>");
  EXPECT_NE(dictionary.Find("Width"), nullptr);
  EXPECT_EQ(dictionary.Find("width"), nullptr);

  // Items inside containers record their own positions as they are written.
  EXPECT_EQ(dictionary.Find("Width")->Position, 2 + std::string("<< /First 1\n/Type /Pages\n/Width ").size());
}

TEST(IEPDFObjectsTest, StreamWritesLengthAndData) {
  TIEPDFStreamObject empty;
  EXPECT_EQ(TextOf(empty), "<< /Length 0\n>>\nstream\n\nendstream");

  // 18 bytes, including a zero and a non-ASCII byte, to show that data is written raw. Length
  // counts the data alone, without the newline before endstream.
  const std::string data("q\n1 0 0 1 0 0 cm\0\xFF", 18);
  TIEPDFStreamObject stream(data);
  stream.Dictionary().AddEntry("Filter", Make<TIEPDFNameObject>("LZWDecode"));
  stream.Dictionary().InsertEntry(0, "Type", Make<TIEPDFNameObject>("XObject"));
  const std::string expected = "<< /Type /XObject\n/Length 18\n/Filter /LZWDecode\n>>\nstream\n" + data + "\nendstream";
  EXPECT_EQ(TextOf(stream), expected);
  EXPECT_EQ(TextOf(stream), expected);  // writing twice gives the same text
}

TEST(IEPDFObjectsTest, DataMovedToATemporaryFileComesBackWhenWritten) {
  test::TTempDir dir;
  const test::TEnvOverride scratch("TMPDIR", dir.Path());
  std::string data;
  // The pattern repeats every 251 bytes, which does not line up with power-of-two buffer sizes, so
  // a lost or swapped block would show in the comparison.
  for (int i = 0; i < 200000; ++i) data += static_cast<char>(i * 7 % 251);
  {
    TIEPDFStreamObject stream(data);
    stream.MoveDataToTempFile();
    // The scratch file has no name to leave behind.
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
    EXPECT_EQ(stream.DataLength(), 200000);
    EXPECT_EQ(TextOf(stream), "<< /Length 200000\n>>\nstream\n" + data + "\nendstream");
  }
  // The directory does not exist, so the scratch file cannot be created. The failed move must
  // leave the data with the stream, which still writes in full afterwards.
  const test::TEnvOverride missing("TMPDIR", dir.File("missing"));
  TIEPDFStreamObject stream(data);
  EXPECT_THROW(stream.MoveDataToTempFile(), std::system_error);
  EXPECT_EQ(TextOf(stream), "<< /Length 200000\n>>\nstream\n" + data + "\nendstream");
}

}  // namespace
}  // namespace pvx
