/*
 * Runs TIniFile on files in a temporary folder: a test lays down bytes or names a path with no
 * file, reads or edits through the object, then checks the answers or the bytes on disk. Edits and
 * saving are separate steps: WriteString can succeed where no file can be made, and UpdateFile is
 * the call that reports what the disk said. Reads take a default, which comes back when the
 * section, the key or a usable value is missing.
 */
#include "platform/os/ini_file.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "tests/support/test_support.h"

namespace pvx {
namespace {

TEST(IniFileTest, ReadsNamesWithoutCaseAndValuesWithoutBlanksOrQuotes) {
  test::TTempDir dir;
  // The text mixes CRLF and LF line ends and starts with the three UTF-8 byte-order-mark bytes.
  // [Top] is found only if those bytes are skipped before the bracket is looked for.
  test::WriteFileBytes(dir.File("a.ini"),
                       "\xEF\xBB\xBF[Top]\r\n"
                       "First=after the byte-order mark\r\n"
                       "; comment=not a key\r\n"
                       "[System]\r\n"
                       "  Name  =  spaced value  \r\n"
                       "Quoted=\"  kept blanks  \"\r\n"
                       "Empty=\r\n"
                       "no equals sign\r\n"
                       "[ Other ]\n"
                       "name=other section\n"
                       "[SYSTEM]\n"
                       "Late=from a repeated section\n"
                       "name=shadowed by the first section\n");
  const TIniFile file(dir.File("a.ini"));
  EXPECT_EQ(file.ReadString("SYSTEM", "NAME", "d"), "spaced value");
  // Blanks outside the quotes are trimmed and one pair of quotes is taken off, but the blanks
  // inside them belong to the value.
  EXPECT_EQ(file.ReadString("system", "quoted", "d"), "  kept blanks  ");
  // A key with nothing after the equals sign is present, so it gives an empty string and not the
  // default.
  EXPECT_EQ(file.ReadString("System", "Empty", "d"), "");
  EXPECT_EQ(file.ReadString("other", "name", "d"), "other section");
  // The search goes on into the second [SYSTEM] for a key the first lacks; for "name", which both
  // have, the first one wins.
  EXPECT_EQ(file.ReadString("System", "Late", "d"), "from a repeated section");
  EXPECT_EQ(file.ReadString("System", "no equals sign", "d"), "d");
  EXPECT_EQ(file.ReadString("Missing", "Name", "d"), "d");
  EXPECT_EQ(file.ReadString("top", "first", "d"), "after the byte-order mark");
  EXPECT_EQ(file.ReadString("top", "; comment", "d"), "d");
}

TEST(IniFileTest, IntegersAndBooleansFallBackToTheDefault) {
  struct Case {
    const char* text;
    std::int32_t integer;  // read with the default 7
    bool boolean;          // read with the default true
  };
  // The whole text must be a decimal number that fits 32 bits, apart from blanks around it:
  // 2147483648 is one too many and gives 7 instead of wrapping. The boolean is false just for 0,
  // and text that is no number gives the default. The lowest value is written as a subtraction
  // because 2147483648 does not fit a 32-bit int.
  const Case cases[] = {
      {"42", 42, true},           {" -10 ", -10, true},      {"+5", 5, true},
      {"0", 0, false},            {"abc", 7, true},          {"12abc", 7, true},
      {"", 7, true},              {"2147483647", 2147483647, true},
      {"2147483648", 7, true},    {"-2147483648", -2147483647 - 1, true},
      {"1.5", 7, true},           {"0x10", 7, true},         {"--1", 7, true},
  };
  test::TTempDir dir;
  for (const Case& c : cases) {
    test::WriteFileBytes(dir.File("n.ini"), std::string("[S]\nk=") + c.text + "\n");
    const TIniFile file(dir.File("n.ini"));
    EXPECT_EQ(file.ReadInteger("S", "k", 7), c.integer) << c.text;
    EXPECT_EQ(file.ReadBool("S", "k", true), c.boolean) << c.text;
  }
  // A file that does not exist is no error. These defaults differ from the ones above, so a fixed
  // fallback would show.
  const TIniFile missing(dir.File("none.ini"));
  EXPECT_EQ(missing.ReadInteger("S", "k", -3), -3);
  EXPECT_FALSE(missing.ReadBool("S", "k", false));
}

TEST(IniFileTest, WritesInPlaceAtTheSectionEndOrInANewSection) {
  test::TTempDir dir;
  test::WriteFileBytes(dir.File("w.ini"),
                       "; keep me\n"
                       "[A]\n"
                       "one=1\n"
                       "\n"
                       "[B]\n"
                       "two=2\n");
  TIniFile file(dir.File("w.ini"));
  // The name matches the line "one=1" without case, and that line is replaced where it stands,
  // taking the spelling of the write; the header stays [A].
  EXPECT_TRUE(file.WriteString("a", "ONE", "uno"));
  // A new key goes after the last line of its section and before the blank line that parts it from
  // [B].
  EXPECT_TRUE(file.WriteInteger("A", "three", -3));
  // An unknown section is added at the end of the file, and the next write joins it instead of
  // adding a second [C].
  EXPECT_TRUE(file.WriteBool("C", "flag", true));
  EXPECT_TRUE(file.WriteBool("C", "other", false));
  // Reading trims blanks and takes off one pair of quotes, so values that would lose something are
  // written with an extra pair: "q" with its quotes becomes ""q"".
  EXPECT_TRUE(file.WriteString("B", "blanks", " x "));
  EXPECT_TRUE(file.WriteString("B", "quotes", "\"q\""));
  ASSERT_TRUE(file.UpdateFile());
  EXPECT_EQ(test::ReadFileBytes(dir.File("w.ini")),
            "; keep me\n"
            "[A]\n"
            "ONE=uno\n"
            "three=-3\n"
            "\n"
            "[B]\n"
            "two=2\n"
            "blanks=\" x \"\n"
            "quotes=\"\"q\"\"\n"
            "[C]\n"
            "flag=1\n"
            "other=0\n");
  // A second object has to take its values from the disk, which proves the round trip.
  const TIniFile again(dir.File("w.ini"));
  EXPECT_EQ(again.ReadString("B", "blanks", ""), " x ");
  EXPECT_EQ(again.ReadString("B", "quotes", ""), "\"q\"");
}

TEST(IniFileTest, RefusesWhatIniTextCannotHold) {
  test::TTempDir dir;
  TIniFile file(dir.File("r.ini"));
  // Each of these names would read back as something else: a=b with v would become key a with
  // value b=v, a leading bracket would look like a section and a semicolon like a comment.
  EXPECT_FALSE(file.WriteString("S", "", "v"));
  EXPECT_FALSE(file.WriteString("S", " k", "v"));
  EXPECT_FALSE(file.WriteString("S", "a=b", "v"));
  EXPECT_FALSE(file.WriteString("S", "[k", "v"));
  EXPECT_FALSE(file.WriteString("S", ";k", "v"));
  EXPECT_FALSE(file.WriteString("S", "k", "line\nbreak"));
  EXPECT_FALSE(file.WriteString("S", "k\r", "v"));
  // The bracket would end the header early, leaving a section named S.
  EXPECT_FALSE(file.WriteString("S]x", "k", "v"));
  EXPECT_FALSE(file.WriteString("S\n", "k", "v"));
  ASSERT_TRUE(file.UpdateFile());
  EXPECT_EQ(test::ReadFileBytes(dir.File("r.ini")), "");
}

TEST(IniFileTest, AFailedWriteLeavesTheFileAlone) {
  test::TTempDir dir;
  TIniFile file(dir.File("missing-folder/x.ini"));
  // The write is accepted although its folder is missing; UpdateFile does not make the folder, so
  // the failure appears there.
  ASSERT_TRUE(file.WriteString("S", "k", "v"));
  EXPECT_FALSE(file.UpdateFile());
  // A folder where the file should be: unreadable, and not replaceable.
  test::TTempDir other;
  TIniFile folder(other.Path());
  EXPECT_EQ(folder.ReadString("S", "k", "d"), "d");
}

}  // namespace
}  // namespace pvx
