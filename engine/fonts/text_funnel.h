// The collector of positioned text behind page-text extraction: the renderer hands it every run of shown
// text with its box, the matrix that places the box on the page, the font size, a font key, a colour key and
// the start of every character. Runs that continue a block on the same baseline join it (text_funnel.cpp);
// afterwards the blocks are laid out as lines and written in one of four forms (text_line_chains.cpp).
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/matrix.h"
#include "engine/core/tobject.h"

namespace pvx {

// One block of joined runs.
struct TPDFTextFunnelBlock {
  // Page space, y up: the first run's lower left and upper left corners (P1, P4) and the last joined run's
  // lower right and upper right corners (P2, P3).
  TPDFPoint P1{}, P2{}, P3{}, P4{};
  // The joined runs' text, with a blank where a join inserted one.
  std::u16string Text;
  // The page x at which each UTF-16 unit of Text starts.
  std::vector<double> Advances;
  // Of the block's first run; MatrixKey stays empty in a funnel that skips matrix keys.
  std::string FontKey;
  std::string MatrixKey;
  std::string ColorKey;
  double Size = 0;
  // The layout box: points, y down from the page's top edge (ComputeBlockBoxes).
  std::int32_t Left = 0, Top = 0, Right = 0, Bottom = 0, Width = 0, Height = 0, CenterX = 0, CenterY = 0;
  // Line-chain links: positions in BlockList, -1 for none.
  std::int32_t Prev = -1, Next = -1;
  // A column of text written vertically: P1..P4 enclose the column, whose text runs from P4 down to P1.
  bool Vertical = false;
};

// A run is tested against the blocks whose end lies near its baseline; a page of this many tests in all (the
// blocks gathered for a run count too) stops joining, and every later run starts a block of its own, so that
// hostile content (thousands of blocks on one baseline) cannot make a page take quadratic time.
inline constexpr std::int64_t kMaxFunnelJoinTests = std::int64_t{1} << 24;

class TPDFTextFunnel : public TObject {
public:
  // Empties Blocks; the settings stay.
  void Clear();
  // False: the next run starts a new block.
  void SetJoinAllowed(bool value) { JoinAllowed = value; }
  // Takes one run: (x, y) is the lower left corner of its box and width, height its size, in the space matrix
  // maps onto the page; advances holds the start of each UTF-16 unit of text along the run in that space.
  // A run without text is dropped.
  void AddText(const TPDFMatrix& matrix, std::u16string_view text, std::string_view colorKey,
               std::string_view fontKey, double size, double x, double y, double width, double height,
               std::span<const double> advances);

  // Takes one column of vertical writing: (x, y) the lower left corner of its box, width across the column and
  // height down it, in the space matrix maps onto the page. A column that goes on where the last block, a
  // column of the same keys, ended joins it.
  void AddVerticalText(const TPDFMatrix& matrix, std::u16string_view text, std::string_view colorKey,
                       std::string_view fontKey, double size, double x, double y, double width, double height);

  // Fills every block's layout box, clears the links and refills BlockList in creation order.
  void ComputeBlockBoxes();
  // Links the blocks into lines (a vertical column stays a line of its own); leaves BlockList sorted by Left,
  // then Top.
  void BuildLineChains();
  // The lines as a character grid (after BuildLineChains): blanks for horizontal and empty lines for
  // vertical distance; then the vertical columns, each on a line of its own, from the right-most column to
  // the left-most.
  void WriteLayoutText(std::u16string& text);
  // One comma-separated line per block: font key, colour key, size, the four corners and the quoted text;
  // with WriteAdvances a second line of character advances.
  void WriteBlocks(std::u16string& text);
  // The text of each block on a line of its own.
  void WriteBlockLines(std::u16string& text);

  std::vector<TPDFTextFunnelBlock> Blocks;
  std::vector<TPDFTextFunnelBlock*> BlockList;
  double PageHeight = 0;
  // One block per word: a run not near its block starts a new one.
  bool SplitAtBlanks = false;
  bool WriteAdvances = false;
  bool JoinAllowed = true;
  // Scales the distance under which a run joins without a blank.
  double SpaceFactor = 0.7;
  bool SkipFontKey = false;
  bool SkipColorKey = false;
  bool SkipMatrixKey = false;
  // Read by the renderer: boxes measured from the baseline.
  bool BaselineBoxes = false;

private:
  bool KeysMatch(const TPDFTextFunnelBlock& block, std::string_view fontKey, std::string_view colorKey,
                 std::string_view matrixKey) const;
  // The positions in Blocks, ascending, of the blocks whose end lies within reach of a run starting at y, as
  // many as the page's budget of join tests still allows; each counts as a test.
  std::vector<std::size_t> BlocksNear(double y, double reach);
  void IndexBlockEnd(std::size_t position);

  // The blocks by the y of their end (P2), with each block's entry.
  std::multimap<double, std::size_t> fByEnd;
  std::vector<std::multimap<double, std::size_t>::iterator> fEndEntries;
  std::int64_t fJoinTests = 0;
};

// The key of a run's matrix: a, b, c and d with at most four decimals each, joined ("1001" for the identity).
std::string FunnelMatrixKey(const TPDFMatrix& matrix);

}  // namespace pvx
