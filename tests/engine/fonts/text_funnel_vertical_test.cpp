// The text funnel with columns of vertical writing: joining the pieces of a column, keeping horizontal runs
// out of columns, and the reading order of the laid-out text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/fonts/text_funnel.h"

namespace pvx {
namespace {

constexpr TPDFMatrix kIdentity{1, 0, 0, 1, 0, 0};

// A column piece of size 10 whose top is at (x, top): one character per 10 points down.
void AddColumn(TPDFTextFunnel& funnel, const std::u16string& text, double x, double top, const char* font = "F") {
  const double height = 10.0 * static_cast<double>(text.size());
  funnel.AddVerticalText(kIdentity, text, "#000000", font, 10, x - 5, top - height, 10, height);
}

std::vector<std::u16string> Texts(const TPDFTextFunnel& funnel) {
  std::vector<std::u16string> texts;
  for (const TPDFTextFunnelBlock& block : funnel.Blocks) texts.push_back(block.Text);
  return texts;
}

TEST(TextFunnelVertical, PiecesOfAColumnJoin) {
  TPDFTextFunnel funnel;
  AddColumn(funnel, u"ab", 100, 190);
  AddColumn(funnel, u"cd", 100, 170);  // starts where the last piece ended
  AddColumn(funnel, u"ef", 100, 145);  // less than an em further down
  AddColumn(funnel, u"gh", 100, 100);  // far below: a column of its own
  AddColumn(funnel, u"ij", 100, 80, "G");  // another font
  EXPECT_EQ(Texts(funnel), (std::vector<std::u16string>{u"abcdef", u"gh", u"ij"}));
  const TPDFTextFunnelBlock& column = funnel.Blocks[0];
  EXPECT_TRUE(column.Vertical);
  EXPECT_DOUBLE_EQ(column.P4.y, 190);
  EXPECT_DOUBLE_EQ(column.P1.y, 125);
  EXPECT_DOUBLE_EQ(column.P1.x, 95);
  EXPECT_DOUBLE_EQ(column.P3.x, 105);
  EXPECT_EQ(column.Advances.size(), column.Text.size());
}

TEST(TextFunnelVertical, HorizontalRunsStayOutOfColumns) {
  TPDFTextFunnel funnel;
  AddColumn(funnel, u"ab", 100, 190);
  // A run starting at the column's lower right corner, on its "baseline".
  funnel.AddText(kIdentity, u"xy", "#000000", "F", 10, 105, 170, 10, 10, std::vector<double>{0, 5});
  EXPECT_EQ(Texts(funnel), (std::vector<std::u16string>{u"ab", u"xy"}));
  EXPECT_FALSE(funnel.Blocks[1].Vertical);
}

TEST(TextFunnelVertical, LayoutReadsColumnsRightToLeftAfterTheLines) {
  TPDFTextFunnel funnel;
  funnel.PageHeight = 200;
  AddColumn(funnel, u"mid", 100, 180);
  AddColumn(funnel, u"right", 150, 190);
  AddColumn(funnel, u"left", 50, 180);
  funnel.AddText(kIdentity, u"Title", "#000000", "F", 10, 20, 190, 25, 10, std::vector<double>{0, 5, 10, 15, 20});
  funnel.BuildLineChains();
  std::u16string text;
  funnel.WriteLayoutText(text);
  // The title on its grid row, then each column on a line of its own.
  EXPECT_NE(text.find(u"Title\r\nright\r\nmid\r\nleft\r\n"), std::u16string::npos) << std::string(text.begin(), text.end());
}

}  // namespace
}  // namespace pvx
