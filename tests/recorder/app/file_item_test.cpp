#include "recorder/app/file_item.h"

#include <gtest/gtest.h>

namespace pvx::recorder {
namespace {

TEST(FileItem, SizeTextInMebibytes) {
  const struct {
    std::int64_t size;
    const char* text;
  } cases[] = {{3690000, "3.52 MB"}, {1048576, "1 MB"}, {0, "0 MB"}, {5242880 + 524288, "5.5 MB"}};
  for (const auto& c : cases) EXPECT_EQ(FileSizeText(c.size), c.text) << c.size;
}

TEST(FileItem, DateTextAsDayMonthYearAndTime) {
  // 2026-12-10 16:05:48 as days since 1899-12-30.
  const TDateTime moment = 46366 + (16 * 3600 + 5 * 60 + 48) / 86400.0;
  EXPECT_EQ(FileDateText(moment), "10-12-2026,16:05:48");
  EXPECT_EQ(FileDateText(2), "01-01-1900,00:00:00");
}

}  // namespace
}  // namespace pvx::recorder
