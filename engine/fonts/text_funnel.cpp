// Taking in runs and joining them into blocks.
#include "engine/fonts/text_funnel.h"

#include <algorithm>
#include <cmath>

#include "engine/core/pdf_numbers.h"

namespace pvx {

namespace {

double Distance(const TPDFPoint& a, const TPDFPoint& b) {
  const double dx = a.x - b.x;
  const double dy = a.y - b.y;
  return std::sqrt(dx * dx + dy * dy);
}

bool IsFinite(const TPDFPoint& point) { return std::isfinite(point.x) && std::isfinite(point.y); }

// The page corners of a box of the matrix space: lower left, lower right, upper right, upper left.
struct TBoxCorners {
  TBoxCorners(const TPDFMatrix& matrix, double x, double y, double width, double height)
      : P1(TransformPoint(matrix, {x, y})),
        P2(TransformPoint(matrix, {x + width, y})),
        P3(TransformPoint(matrix, {x + width, y + height})),
        P4(TransformPoint(matrix, {x, y + height})) {}

  bool Finite() const { return IsFinite(P1) && IsFinite(P2) && IsFinite(P3) && IsFinite(P4); }

  TPDFPoint P1, P2, P3, P4;
};

void FillBlock(TPDFTextFunnelBlock& block, const TBoxCorners& corners, std::u16string_view text,
               std::vector<double> advances, std::string_view fontKey, std::string matrixKey,
               std::string_view colorKey, double size) {
  block.P1 = corners.P1;
  block.P2 = corners.P2;
  block.P3 = corners.P3;
  block.P4 = corners.P4;
  block.Text = text;
  block.Advances = std::move(advances);
  block.FontKey = fontKey;
  block.MatrixKey = std::move(matrixKey);
  block.ColorKey = colorKey;
  block.Size = size;
}

}  // namespace

std::string FunnelMatrixKey(const TPDFMatrix& matrix) {
  return FloatToPDFText(4, matrix.a) + FloatToPDFText(4, matrix.b) + FloatToPDFText(4, matrix.c) +
         FloatToPDFText(4, matrix.d);
}

void TPDFTextFunnel::Clear() {
  Blocks.clear();
  BlockList.clear();
  fByEnd.clear();
  fEndEntries.clear();
  fJoinTests = 0;
}

std::vector<std::size_t> TPDFTextFunnel::BlocksNear(double y, double reach) {
  std::vector<std::size_t> positions;
  // Gathering the candidates is work of the page's budget too: on one crowded baseline it is most of it.
  for (auto entry = fByEnd.lower_bound(y - reach);
       entry != fByEnd.end() && entry->first <= y + reach && fJoinTests < kMaxFunnelJoinTests; ++entry, ++fJoinTests)
    positions.push_back(entry->second);
  std::sort(positions.begin(), positions.end());
  return positions;
}

void TPDFTextFunnel::IndexBlockEnd(std::size_t position) {
  if (position < fEndEntries.size()) fByEnd.erase(fEndEntries[position]);
  const auto entry = fByEnd.emplace(Blocks[position].P2.y, position);
  if (position < fEndEntries.size())
    fEndEntries[position] = entry;
  else
    fEndEntries.push_back(entry);
}

bool TPDFTextFunnel::KeysMatch(const TPDFTextFunnelBlock& block, std::string_view fontKey, std::string_view colorKey,
                               std::string_view matrixKey) const {
  return (SkipFontKey || block.FontKey == fontKey) && (SkipColorKey || block.ColorKey == colorKey) &&
         (SkipMatrixKey || block.MatrixKey == matrixKey);
}

void TPDFTextFunnel::AddText(const TPDFMatrix& matrix, std::u16string_view text, std::string_view colorKey,
                             std::string_view fontKey, double size, double x, double y, double width, double height,
                             std::span<const double> advances) {
  const TBoxCorners corners(matrix, x, y, width, height);
  const TPDFPoint& start = corners.P1;
  const TPDFPoint& p2 = corners.P2;
  const TPDFPoint& p3 = corners.P3;
  // Nothing to place, or no place to put it.
  if (text.empty() || !corners.Finite()) return;
  // Only a funnel that compares matrices needs the key, and making it costs more than the rest of adding a run.
  const std::string matrixKey = SkipMatrixKey ? std::string() : FunnelMatrixKey(matrix);

  TPDFTextFunnelBlock* target = nullptr;
  bool fromSecondPass = false;
  bool near = false;
  if (JoinAllowed) {
    // Both passes look only at blocks that end within 2 points of the run's baseline, or within a tenth of
    // its size when that is more.
    const std::vector<std::size_t> candidates = BlocksNear(start.y, std::max(2.0, size / 10));
    // A run that starts inside a block's span on exactly its baseline, or right at its end.
    for (std::size_t i = 0; i < candidates.size() && !target && fJoinTests < kMaxFunnelJoinTests; ++i, ++fJoinTests) {
      TPDFTextFunnelBlock& block = Blocks[candidates[i]];
      if (block.Vertical || !KeysMatch(block, fontKey, colorKey, matrixKey)) continue;
      const bool inside = block.P1.x < start.x && start.x < block.P2.x && block.P2.y == start.y;
      if ((inside ? 0 : Distance(block.P2, start)) < size / 10) target = &block;
    }
    // A run on the same baseline less than an em after a block's end.
    for (std::size_t i = 0; i < candidates.size() && !target && fJoinTests < kMaxFunnelJoinTests; ++i, ++fJoinTests) {
      TPDFTextFunnelBlock& block = Blocks[candidates[i]];
      if (block.Vertical || !KeysMatch(block, fontKey, colorKey, matrixKey) || !(std::abs(block.P2.y - start.y) < 2))
        continue;
      const double d = Distance(block.P2, start);
      if (d < size) {
        target = &block;
        fromSecondPass = true;
        near = d < 0.15 * size * (SpaceFactor / 0.7);
      }
    }
  }

  // The page x of each unit's start; units the renderer gave no advance for start where the one before did.
  std::vector<double> positions(text.size());
  const double origin = advances.empty() ? 0 : advances[0];
  for (std::size_t k = 0; k < positions.size(); ++k) {
    const double advance = k < advances.size() ? advances[k] : (advances.empty() ? 0 : advances.back());
    positions[k] = (advance - origin) * matrix.a + start.x;
  }

  if (target && (!fromSecondPass || !SplitAtBlanks || near)) {
    std::size_t firstPosition = 0;
    if (fromSecondPass && !near) {
      target->Text += u' ';
      target->Advances.push_back(target->P2.x);
    } else if (fromSecondPass && SplitAtBlanks) {
      // The blank between the words belongs to neither: the word starts where the block ended.
      target->Advances.push_back(target->P2.x);
      firstPosition = 1;
    }
    target->Text += text;
    target->Advances.insert(target->Advances.end(), positions.begin() + static_cast<std::ptrdiff_t>(firstPosition),
                            positions.end());
    target->P2 = p2;
    target->P3 = p3;
    IndexBlockEnd(static_cast<std::size_t>(target - Blocks.data()));
  } else {
    FillBlock(Blocks.emplace_back(), corners, text, std::move(positions), fontKey, matrixKey, colorKey, size);
    IndexBlockEnd(Blocks.size() - 1);
  }
  JoinAllowed = true;
}

void TPDFTextFunnel::AddVerticalText(const TPDFMatrix& matrix, std::u16string_view text, std::string_view colorKey,
                                     std::string_view fontKey, double size, double x, double y, double width,
                                     double height) {
  const TBoxCorners corners(matrix, x, y, width, height);
  if (text.empty() || !corners.Finite()) return;
  const std::string matrixKey = SkipMatrixKey ? std::string() : FunnelMatrixKey(matrix);
  if (JoinAllowed && !Blocks.empty()) {
    TPDFTextFunnelBlock& last = Blocks.back();
    // The column's top lies where the last column ended, less than an em below it.
    if (last.Vertical && KeysMatch(last, fontKey, colorKey, matrixKey) && Distance(last.P1, corners.P4) < size) {
      last.Text += text;
      last.Advances.insert(last.Advances.end(), text.size(), corners.P1.x);
      last.P1 = corners.P1;
      last.P2 = corners.P2;
      IndexBlockEnd(Blocks.size() - 1);
      return;
    }
  }
  TPDFTextFunnelBlock& block = Blocks.emplace_back();
  // Characters are not spread along x.
  FillBlock(block, corners, text, std::vector<double>(text.size(), corners.P1.x), fontKey, matrixKey, colorKey, size);
  block.Vertical = true;
  IndexBlockEnd(Blocks.size() - 1);
  JoinAllowed = true;
}

}  // namespace pvx
