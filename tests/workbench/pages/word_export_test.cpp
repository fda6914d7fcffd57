// The RTF document that carries text to the word processor.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace pvx
