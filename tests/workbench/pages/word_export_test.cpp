// The RTF document that carries text to the word processor.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/env_override.h"
#include "tests/support/fake_command.h"
#include "tests/workbench/pages/page_test_support.h"
#include "workbench/pages/word_export.h"

namespace pvx {
namespace {

TEST(RtfDocument, EscapesWhatRtfReservesAndWritesUnicodeAsEscapes) {
  struct TCase {
    const char16_t* text;
    const char* body;
  } const kCases[] = {
      {u"plain text", "plain text"},
      {u"a\\b{c}", "a\\\\b\\{c\\}"},
      {u"one\r\ntwo\nthree\rfour", "one\\par\ntwo\\par\nthree\\par\nfour"},
      {u"tab\there", "tab\\tab here"},
      {u"caf\u00e9 \u4e2d \uf8ff", "caf\\u233? \\u20013? \\u-1793?"},
      {u"\U0001F600", "\\u-10179?\\u-8704?"},  // a surrogate pair, one escape per half
      {u"bell\a", "bell"},                     // other control characters are dropped
  };
  const std::string head = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20 ";
  for (const TCase& c : kCases) EXPECT_EQ(RtfDocument(c.text), head + c.body + "}") << c.body;
}

// With no word processor and no desktop program for RTF, the desktop opener would hand the document to a web
// browser that shows nothing: instead the user is told, and no document is left behind.
TEST(ExportTextToWordProcessor, WithoutAWordProcessorSaysSoAndLeavesNothing) {
  if (test::RunCommand("command -v lowriter >/dev/null").Status == 0) GTEST_SKIP() << "a word processor is installed";
  test::TTestPageContext page;
  test::TTempDir temp;
  {
    const test::TEnvOverride scratch("TMPDIR", temp.Path());
    test::TFakeCommand noHandler("xdg-mime", 0, "");
    test::TFakeCommand opener("xdg-open", 0);
    ExportTextToWordProcessor(page.Context(), u"some text");
  }
  ASSERT_EQ(page.Messages.size(), 1u);
  EXPECT_EQ(page.Messages[0].Icon, TMessageIcon::Error);
  EXPECT_TRUE(std::filesystem::is_empty(temp.Path()));
}

}  // namespace
}  // namespace pvx
