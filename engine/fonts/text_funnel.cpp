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
  const TPDFPoint start = TransformPoint(matrix, {x, y});
  const TPDFPoint p2 = TransformPoint(matrix, {x + width, y});
  const TPDFPoint p3 = TransformPoint(matrix, {x + width, y + height});
  const TPDFPoint p4 = TransformPoint(matrix, {x, y + height});
  // Nothing to place, or no place to put it.
  if (text.empty() || !IsFinite(start) || !IsFinite(p2) || !IsFinite(p3) || !IsFinite(p4)) return;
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
      if (!KeysMatch(block, fontKey, colorKey, matrixKey)) continue;
      const bool inside = block.P1.x < start.x && start.x < block.P2.x && block.P2.y == start.y;
      if ((inside ? 0 : Distance(block.P2, start)) < size / 10) target = &block;
    }
    // A run on the same baseline less than an em after a block's end.
    for (std::size_t i = 0; i < candidates.size() && !target && fJoinTests < kMaxFunnelJoinTests; ++i, ++fJoinTests) {
      TPDFTextFunnelBlock& block = Blocks[candidates[i]];
      if (!KeysMatch(block, fontKey, colorKey, matrixKey) || !(std::abs(block.P2.y - start.y) < 2)) continue;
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
    TPDFTextFunnelBlock& block = Blocks.emplace_back();
    block.P1 = start;
    block.P2 = p2;
    block.P3 = p3;
    block.P4 = p4;
    block.Text = text;
    block.Advances = std::move(positions);
    block.FontKey = fontKey;
    block.MatrixKey = matrixKey;
    block.ColorKey = colorKey;
    block.Size = size;
    IndexBlockEnd(Blocks.size() - 1);
  }
  JoinAllowed = true;
}

}  // namespace pvx
