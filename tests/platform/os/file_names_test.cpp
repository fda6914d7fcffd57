#include "platform/os/file_names.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace pvx {
namespace {

TEST(WideToPath, EncodesUTF8AndRefusesWhatCannotNameAFile) {
  const struct {
    std::u16string name;
    bool valid;
    std::string path;
  } cases[] = {
      {u"", true, ""},
      {u"/tmp/a b.pdf", true, "/tmp/a b.pdf"},
      {u"C:\\x", true, "C:\\x"},
      {u"\u00e9\u07ff", true, "\xc3\xa9\xdf\xbf"},
      {u"\u0800\uffff", true, "\xe0\xa0\x80\xef\xbf\xbf"},
      {u"\U00010000\U0010FFFF", true, "\xf0\x90\x80\x80\xf4\x8f\xbf\xbf"},
      {std::u16string(1, u'\xD800'), false, ""},
      {std::u16string(1, u'\xDFFF'), false, ""},
      {std::u16string{u'a', u'\xD83D', u'b'}, false, ""},
      {std::u16string{u'\xDE00', u'\xD83D'}, false, ""},
      {std::u16string{u'a', u'\0', u'b'}, false, ""},
  };
  for (const auto& c : cases) {
    std::string path = "previous";
    EXPECT_EQ(WideToPath(c.name, path), c.valid) << c.path;
    EXPECT_EQ(path, c.path);
  }
}

TEST(PathToWide, DecodesUTF8AndReplacesIllFormedParts) {
  const struct {
    std::string path;
    std::u16string name;
  } cases[] = {
      {"/tmp/x.pdf", u"/tmp/x.pdf"},
      {"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", u"\u00e9\u20ac\U0001F600"},
      {"a\x80" "b", u"a\uFFFDb"},
      {"\xc0\xaf", u"\uFFFD\uFFFD"},              // overlong
      {"\xe0\x80\xaf", u"\uFFFD\uFFFD\uFFFD"},    // overlong
      {"\xed\xa0\x80", u"\uFFFD\uFFFD\uFFFD"},    // encoded surrogate
      {"\xf4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"\xe2\x82", u"\uFFFD"},                    // cut short: one replacement for the whole part
      {"\xe2\x82x", u"\uFFFDx"},
      {"\xf0\x9f\x98", u"\uFFFD"},
      {"\xff\xfe", u"\uFFFD\uFFFD"},
  };
  for (const auto& c : cases) EXPECT_EQ(PathToWide(c.path), c.name) << c.path;
}

TEST(PathToWide, RoundTripsThroughWideToPath) {
  const std::u16string name = u"/home/\u00fcser/\U0001F4C4 \u65e5\u672c.pdf";
  std::string path;
  ASSERT_TRUE(WideToPath(name, path));
  EXPECT_EQ(PathToWide(path), name);
}

TEST(TempFolder, FollowsTMPDIRAndEndsWithASlash) {
  std::optional<std::string> saved;
  if (const char* value = std::getenv("TMPDIR")) saved = value;
  const struct {
    const char* value;  // nullptr: unset
    const char* folder;
  } cases[] = {{nullptr, "/tmp/"}, {"", "/tmp/"}, {"/var/tmp", "/var/tmp/"}, {"/scratch/", "/scratch/"}};
  for (const auto& c : cases) {
    if (c.value)
      setenv("TMPDIR", c.value, 1);
    else
      unsetenv("TMPDIR");
    EXPECT_EQ(TempFolder(), c.folder);
  }
  if (saved)
    setenv("TMPDIR", saved->c_str(), 1);
  else
    unsetenv("TMPDIR");
}

}  // namespace
}  // namespace pvx
