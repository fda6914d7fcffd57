// The text funnel: joining runs into blocks, line chains and the text forms.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/fonts/text_funnel.h"

namespace pvx {
namespace {

constexpr TPDFMatrix kIdentity{1, 0, 0, 1, 0, 0};

struct TRun {
  std::u16string Text;
  double X = 0;
  double Y = 0;
  double Size = 10;
  double Width = -1;  // default: half the size per character
  std::string Font = "F";
  std::string Color = "#000000";
  TPDFMatrix Matrix = kIdentity;
  double Height = -1;  // default: the size
};

// Feeds a run whose characters are evenly spread over its width.
void Add(TPDFTextFunnel& funnel, const TRun& run) {
  const double width = run.Width >= 0 ? run.Width : run.Size / 2 * static_cast<double>(run.Text.size());
  std::vector<double> advances;
  for (std::size_t i = 0; i < run.Text.size(); ++i)
    advances.push_back(width * static_cast<double>(i) / static_cast<double>(run.Text.size()));
  funnel.AddText(run.Matrix, run.Text, run.Color, run.Font, run.Size, run.X, run.Y, width,
                 run.Height >= 0 ? run.Height : run.Size, advances);
}

std::vector<std::u16string> Texts(const TPDFTextFunnel& funnel) {
  std::vector<std::u16string> texts;
  for (const TPDFTextFunnelBlock& block : funnel.Blocks) texts.push_back(block.Text);
  return texts;
}

TEST(TextFunnel, RunsOnTheSameBaselineJoinByDistance) {
  // The first block "Hello" ends at x 25 (size 10); the second run starts after a gap and a rise.
  struct TCase {
    double Gap;
    double Rise;
    double Size;
    double SpaceFactor;
    std::vector<std::u16string> Expected;
  };
  const TCase cases[] = {
      {1.4, 0, 10, 0.7, {u"Helloworld"}},
      {1.6, 0, 10, 0.7, {u"Hello world"}},
      {9.9, 0, 10, 0.7, {u"Hello world"}},
      {10, 0, 10, 0.7, {u"Hello", u"world"}},
      {0.5, 2, 10, 0.7, {u"Hello", u"world"}},
      {0.5, -2, 10, 0.7, {u"Hello", u"world"}},
      {0, 1.9, 10, 0.7, {u"Hello world"}},
      {-3, 0, 10, 0.7, {u"Helloworld"}},
      {2.5, 0, 10, 1.4, {u"Helloworld"}},
      {0, 0, 0, 0.7, {u"Hello", u"world"}},
      {0, 0, -10, 0.7, {u"Hello", u"world"}},
  };
  for (const TCase& c : cases) {
    TPDFTextFunnel funnel;
    funnel.SpaceFactor = c.SpaceFactor;
    Add(funnel, {u"Hello", 0, 100, c.Size, 25});
    Add(funnel, {u"world", 25 + c.Gap, 100 + c.Rise, c.Size, 25});
    EXPECT_EQ(Texts(funnel), c.Expected) << c.Gap << " " << c.Rise << " " << c.Size;
  }
}

TEST(TextFunnel, ARunStartingInsideABlockOnItsBaselineJoinsIt) {
  TPDFTextFunnel funnel;
  Add(funnel, {u"Hello", 0, 100, 10, 50});
  Add(funnel, {u"X", 20, 100, 10, 5});
  EXPECT_EQ(Texts(funnel), std::vector<std::u16string>{u"HelloX"});
  // The block now ends where the joined run ends; its start stays.
  EXPECT_EQ(funnel.Blocks[0].P2.x, 25);
  EXPECT_EQ(funnel.Blocks[0].P1.x, 0);
  // Off the baseline by a hair, the same start is too far from the end.
  Add(funnel, {u"Y", 10, 100.001, 10, 5});
  EXPECT_EQ(funnel.Blocks.size(), 2u);
}

TEST(TextFunnel, KeysKeepRunsApartUnlessSkipped) {
  const TPDFMatrix rotated{0, 1, -1, 0, 0, 0};
  struct TCase {
    TRun Second;
    bool SkipFont, SkipColor, SkipMatrix;
    std::size_t Blocks;
  };
  TRun otherFont{u"b", 5, 0};
  otherFont.Font = "G";
  TRun otherColor{u"b", 5, 0};
  otherColor.Color = "#FF0000";
  TRun nearlyIdentity{u"b", 5, 0};
  nearlyIdentity.Matrix = {1.00004, 0, 0, 0.99996, 0, 0};
  TRun slanted{u"b", 5, 0};
  slanted.Matrix = {1, 0, 0.0001, 1, 0, 0};
  // Drawn through the rotation, the run starts where the upright block ends.
  TRun turned{u"b", 0, -5};
  turned.Matrix = rotated;
  const TCase cases[] = {
      {otherFont, false, false, false, 2},      {otherFont, true, false, false, 1},
      {otherColor, false, false, false, 2},     {otherColor, false, true, false, 1},
      {nearlyIdentity, false, false, false, 1}, {slanted, false, false, false, 2},
      {turned, false, false, false, 2},         {turned, false, false, true, 1},
  };
  for (const TCase& c : cases) {
    TPDFTextFunnel funnel;
    funnel.SkipFontKey = c.SkipFont;
    funnel.SkipColorKey = c.SkipColor;
    funnel.SkipMatrixKey = c.SkipMatrix;
    Add(funnel, {u"a", 0, 0});
    Add(funnel, c.Second);
    EXPECT_EQ(funnel.Blocks.size(), c.Blocks) << c.Second.Font << c.Second.Color << c.Second.Matrix.a;
  }
  EXPECT_EQ(FunnelMatrixKey(kIdentity), "1001");
  EXPECT_EQ(FunnelMatrixKey(rotated), "01-10");
  EXPECT_EQ(FunnelMatrixKey({0.333333, 0, 0, 12.5, 7, 8}), "0.33330012.5");
}

TEST(TextFunnel, ForbiddingAJoinAffectsTheNextRunOnly) {
  TPDFTextFunnel funnel;
  Add(funnel, {u"a", 0, 0});
  funnel.SetJoinAllowed(false);
  Add(funnel, {u"b", 5, 0});
  Add(funnel, {u"c", 10, 0});
  EXPECT_EQ(Texts(funnel), (std::vector<std::u16string>{u"a", u"bc"}));
  EXPECT_TRUE(funnel.JoinAllowed);
  // A run without text is dropped and leaves the switch as it was.
  funnel.SetJoinAllowed(false);
  Add(funnel, {u"", 15, 0});
  Add(funnel, {u"d", 15, 0});
  EXPECT_EQ(Texts(funnel), (std::vector<std::u16string>{u"a", u"bc", u"d"}));
}

TEST(TextFunnel, CharacterPositions) {
  TPDFTextFunnel funnel;
  // Through a matrix that scales by 2 and moves by 100: positions are page x.
  const TPDFMatrix matrix{2, 0, 0, 2, 100, 0};
  funnel.AddText(matrix, u"ab", "#000000", "F", 20, 0, 0, 10, 10, std::vector<double>{0, 4});
  funnel.AddText(matrix, u"cd", "#000000", "F", 20, 12, 0, 10, 10, std::vector<double>{12, 15});
  funnel.AddText(matrix, u"e", "#000000", "F", 20, 22.5, 0, 5, 10, std::vector<double>{22.5});
  // Fewer advances than characters: the missing ones start where the last given one does.
  funnel.AddText(matrix, u"fgh", "#000000", "F", 20, 29, 0, 5, 10, std::vector<double>{1});
  ASSERT_EQ(funnel.Blocks.size(), 1u);
  const TPDFTextFunnelBlock& block = funnel.Blocks[0];
  EXPECT_EQ(block.Text, u"ab cde fgh");
  EXPECT_EQ(block.Advances, (std::vector<double>{100, 108, 120, 124, 130, 145, 155, 158, 158, 158}));
  EXPECT_EQ(block.Size, 20);
  EXPECT_EQ(block.MatrixKey, "2002");
}

TEST(TextFunnel, SplittingAtBlanksMakesOneBlockPerWord) {
  TPDFTextFunnel funnel;
  funnel.SplitAtBlanks = true;
  Add(funnel, {u"ab", 0, 0, 10, 10});
  Add(funnel, {u"cd", 11.2, 0, 10, 10});  // near: joins, its first character starting at the old end
  Add(funnel, {u"ef", 24, 0, 10, 10});    // at blank distance: a word of its own
  EXPECT_EQ(Texts(funnel), (std::vector<std::u16string>{u"abcd", u"ef"}));
  EXPECT_EQ(funnel.Blocks[0].Advances, (std::vector<double>{0, 5, 10, 16.2}));
  for (const TPDFTextFunnelBlock& block : funnel.Blocks) EXPECT_EQ(block.Advances.size(), block.Text.size());
}

TEST(TextFunnel, RunsThatCannotBePlacedAreDropped) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  TPDFTextFunnel funnel;
  funnel.AddText({nan, 0, 0, 1, 0, 0}, u"a", "", "", 10, 0, 0, 1, 1, std::vector<double>{0});
  funnel.AddText(kIdentity, u"b", "", "", 10, infinity, 0, 1, 1, std::vector<double>{0});
  funnel.AddText(kIdentity, u"c", "", "", 10, 0, 0, nan, 1, std::vector<double>{0});
  EXPECT_TRUE(funnel.Blocks.empty());
  funnel.AddText(kIdentity, u"d", "", "", nan, 0, 0, 1, 1, std::vector<double>{nan});
  funnel.AddText(kIdentity, u"e", "", "", nan, 1, 0, 1, 1, {});
  EXPECT_EQ(Texts(funnel), (std::vector<std::u16string>{u"d", u"e"}));
}

TEST(TextFunnel, JoiningStopsAfterItsBudgetOfTests) {
  TPDFTextFunnel funnel;
  // Lines far apart cost nothing: each run is tested against the blocks near its own baseline only.
  for (int i = 0; i < 20000; ++i) Add(funnel, {u"x", 0, 20.0 * i});
  Add(funnel, {u"y", 5, 0});
  EXPECT_EQ(funnel.Blocks.size(), 20000u);
  // Blocks that all end on one baseline but never join (every run starts an em after the last one ends, in a
  // font of its own) are tested against each other until the budget is spent.
  funnel.Clear();
  const int runs = static_cast<int>(std::sqrt(2.0 * static_cast<double>(kMaxFunnelJoinTests) / 2)) + 100;
  for (int i = 0; i < runs; ++i) {
    TRun run{u"x", 20.0 * i, 0};
    run.Font = std::to_string(i);
    Add(funnel, run);
  }
  TRun last{u"y", 20.0 * runs - 15, 0};
  last.Font = std::to_string(runs - 1);
  Add(funnel, last);
  EXPECT_EQ(funnel.Blocks.size(), static_cast<std::size_t>(runs) + 1);
  funnel.Clear();
  EXPECT_TRUE(funnel.Blocks.empty());
  Add(funnel, {u"x", 0, 0});
  Add(funnel, {u"y", 5, 0});
  EXPECT_EQ(Texts(funnel), std::vector<std::u16string>{u"xy"});
}

TEST(TextFunnel, EmptyFunnelWritesNothing) {
  TPDFTextFunnel funnel;
  std::u16string text = u"old";
  funnel.WriteBlocks(text);
  EXPECT_EQ(text, u"");
  text = u"old";
  funnel.WriteBlockLines(text);
  EXPECT_EQ(text, u"");
  text = u"old";
  funnel.BuildLineChains();
  funnel.WriteLayoutText(text);
  EXPECT_EQ(text, u"");
}

// A block with the corners given.
void AddBlock(TPDFTextFunnel& funnel, std::u16string text, double left, double bottom, double right, double top,
              std::vector<double> advances = {}) {
  if (advances.empty()) advances.assign(text.size(), 0.0);
  funnel.SetJoinAllowed(false);
  funnel.AddText(kIdentity, text, "#000000", "Helvetica", 12, left, bottom, right - left, top - bottom, advances);
}

TEST(TextFunnel, WriteBlocksAndBlockLines) {
  TPDFTextFunnel funnel;
  funnel.PageHeight = 792;
  AddBlock(funnel, u"Hello world", 72, 700.5, 130.4, 712.9, {0, 5, 10, 15, 20, 25, 30, 35, 40, 45, 50});
  AddBlock(funnel, u"say \"hi\"\r\nnow", 1.0 / 3, 10, 20, 22);
  std::u16string text;
  funnel.WriteBlocks(text);
  EXPECT_EQ(text,
            u"\"Helvetica\",#000000,12,72,700.5,130.4,700.5,130.4,712.9,72,712.9,\"Hello world\"\r\n"
            u"\"Helvetica\",#000000,12,0.3333,10,20,10,20,22,0.3333,22,\"say \\\"hi\\\" \nnow\"\r\n");
  funnel.WriteAdvances = true;
  funnel.WriteBlocks(text);
  const std::u16string advances = text.substr(text.find(u"\r\n") + 2, text.find(u"\r\n", text.find(u"\r\n") + 2) -
                                                                          text.find(u"\r\n") - 2);
  EXPECT_EQ(advances, u"5,5,5,5,5,5,5,5,5,5,8.4");
  funnel.WriteBlockLines(text);
  EXPECT_EQ(text, u"Hello world\r\nsay \\\"hi\\\" \nnow\r\n");
  EXPECT_EQ(funnel.Blocks[0].Left, 72);
  EXPECT_EQ(funnel.Blocks[0].Top, 79);
  EXPECT_EQ(funnel.Blocks[0].Bottom, 92);  // 91.5 rounds to the even 92
  EXPECT_EQ(funnel.Blocks[0].CenterY, 85);  // 6.5 rounds to 6
}

// The layout of blocks on a 100-point page; each block is 10 points high and its text 4 characters.
std::u16string Layout(const std::vector<std::pair<double, double>>& leftAndBottom, double height = 10,
                      std::vector<std::u16string> texts = {}) {
  TPDFTextFunnel funnel;
  funnel.PageHeight = 100;
  for (std::size_t i = 0; i < leftAndBottom.size(); ++i) {
    const auto [left, bottom] = leftAndBottom[i];
    const std::u16string text = i < texts.size() ? texts[i] : std::u16string(4, static_cast<char16_t>(u'a' + i));
    AddBlock(funnel, text, left, bottom, left + 20, bottom + (i == 0 ? 10 : height));
  }
  funnel.BuildLineChains();
  std::u16string text;
  funnel.WriteLayoutText(text);
  return text;
}

TEST(TextFunnel, LineChainsAndTheLayoutGrid) {
  struct TCase {
    const char* Label;
    std::vector<std::pair<double, double>> Blocks;
    double Height;
    std::u16string Expected;
  };
  // Rows: the first block's Top 40 is row 5, so three empty lines come first.
  const std::u16string lead = u"\r\n\r\n\r\n";
  const TCase cases[] = {
      {"right of the first block", {{10, 50}, {40, 50}}, 10, lead + u"   aaaa  bbbb\r\n"},
      {"collision, gap not above a fifth of the height", {{10, 50}, {32, 50}}, 10, lead + u"   aaaa bbbb\r\n"},
      {"collision, gap above a fifth of the height", {{10, 50}, {33, 50}}, 10, lead + u"   aaaa  bbbb\r\n"},
      {"overlap under 5 points", {{10, 50}, {26, 50}}, 10, lead + u"   aaaa bbbb\r\n"},
      {"overlap of 5 points", {{10, 50}, {25, 50}}, 10, lead + u"   aaaa\r\n      bbbb\r\n"},
      {"a heading too high to head a line joins one", {{10, 50}, {40, -33}}, 176, lead + u"   aaaa  bbbb\r\n"},
      {"a line below", {{10, 50}, {10, 26}}, 10, lead + u"   aaaa\r\n\r\n   bbbb\r\n"},
      {"a line above", {{10, 50}, {40, 60}}, 10, u"\r\n\r\n         bbbb\r\n   aaaa\r\n"},
  };
  for (const TCase& c : cases) EXPECT_EQ(Layout(c.Blocks, c.Height), c.Expected) << c.Label;
}

TEST(TextFunnel, LayoutRowsAndColumns) {
  TPDFTextFunnel funnel;
  funnel.PageHeight = 1000;
  AddBlock(funnel, u"first", 72, 214, 100, 224);   // Top 776: row 97
  AddBlock(funnel, u"second", 72, 190, 100, 200);  // Top 800: row 100
  funnel.BuildLineChains();
  std::u16string text;
  funnel.WriteLayoutText(text);
  std::u16string expected;
  for (int i = 0; i < 95; ++i) expected += u"\r\n";
  const std::u16string indent(15, u' ');
  expected += indent + u"first\r\n\r\n" + indent + u"second\r\n";
  EXPECT_EQ(text, expected);
}

TEST(TextFunnel, LayoutOfBlocksFarOffThePage) {
  TPDFTextFunnel funnel;
  funnel.PageHeight = 792;
  AddBlock(funnel, u"left", -500, 700, -400, 710);
  AddBlock(funnel, u"far", 1e12, 600, 2e12, 610);
  AddBlock(funnel, u"deep", 10, -1e15, 20, -1e15 + 10);
  AddBlock(funnel, u"wide", 2000, 500, 2100, 510);
  AddBlock(funnel, u"tall", 10, 0, 20, 1e9);
  AddBlock(funnel, std::u16string(20000, u'x'), 10, 300, 20, 310);
  funnel.BuildLineChains();
  std::u16string text;
  funnel.WriteLayoutText(text);
  EXPECT_LT(text.size(), 100000u);
  EXPECT_NE(text.find(u"wide"), std::u16string::npos);
  // Left of the page edge, a line starts at the first column all the same.
  EXPECT_NE(text.find(u"\r\n left\r\n"), std::u16string::npos);
  funnel.WriteBlocks(text);
  EXPECT_NE(text.find(u"1000000000000,600"), std::u16string::npos);
}

}  // namespace
}  // namespace pvx
