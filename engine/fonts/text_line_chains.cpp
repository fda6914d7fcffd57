// The funnel's blocks laid out as lines, and its four text forms.
#include <algorithm>
#include <cmath>
#include <map>

#include "engine/core/pdf_numbers.h"
#include "engine/fonts/text_funnel.h"

namespace pvx {

namespace {

// Layout rows of one point that line heads may claim.
constexpr std::int32_t kLayoutRows = 10000;
// A block this high (a large heading) heads no line.
constexpr std::int32_t kMaxHeadHeight = 175;
constexpr std::int64_t kNoHeadDistance = 9999;
// A chained block closer than this to the end of its line's last block still continues the line.
constexpr std::int32_t kChainOverlap = 5;
constexpr std::size_t kGridWidth = 500;
// Points per grid column and per grid row.
constexpr double kColumnWidth = 5;
constexpr double kRowHeight = 8;
// The grid reaches no further than the largest page PDF allows (14,400 units): text placed beyond it is
// written on the last row, and characters beyond the last column are dropped.
constexpr std::int64_t kMaxLayoutRow = 14400 / 8;
constexpr std::int64_t kMaxLayoutColumns = 14400 / 5 * 4;

constexpr std::u16string_view kLineBreak = u"\r\n";

// Layout coordinates stay far inside 32 bits, so that widths and centres cannot overflow.
std::int32_t RoundLayout(double value) {
  if (std::isnan(value)) return 0;
  return static_cast<std::int32_t>(std::nearbyint(std::clamp(value, -1e9, 1e9)));
}

void AppendBytes(std::u16string& text, std::string_view bytes) {
  for (const char byte : bytes) text += static_cast<char16_t>(static_cast<std::uint8_t>(byte));
}

void AppendField(std::u16string& text, std::string_view bytes) {
  AppendBytes(text, bytes);
  text += u',';
}

void AppendEscaped(std::u16string& text, std::u16string_view blockText) {
  for (const char16_t c : blockText) {
    if (c == u'"') text += u'\\';
    text += c == u'\r' ? u' ' : c;
  }
}

}  // namespace

void TPDFTextFunnel::ComputeBlockBoxes() {
  for (TPDFTextFunnelBlock& block : Blocks) {
    block.Left = RoundLayout(block.P1.x);
    block.Top = RoundLayout(PageHeight - block.P3.y);
    block.Right = RoundLayout(block.P3.x);
    block.Bottom = RoundLayout(PageHeight - block.P1.y);
    block.Width = block.Right - block.Left;
    block.Height = block.Bottom - block.Top;
    block.Prev = block.Next = -1;
    block.CenterY = RoundLayout(block.Height / 2.0) + block.Top;
    block.CenterX = RoundLayout(block.Width / 2.0) + block.Left;
  }
  BlockList.clear();
  for (TPDFTextFunnelBlock& block : Blocks) BlockList.push_back(&block);
}

void TPDFTextFunnel::BuildLineChains() {
  ComputeBlockBoxes();
  std::stable_sort(BlockList.begin(), BlockList.end(), [](const TPDFTextFunnelBlock* a, const TPDFTextFunnelBlock* b) {
    return a->Left != b->Left ? a->Left < b->Left : a->Top < b->Top;
  });
  const std::int32_t count = static_cast<std::int32_t>(BlockList.size());

  // A block heads a line when it claims more than half of its rows before any other block does.
  std::vector<std::int32_t> rows(kLayoutRows, -1);
  std::vector<std::int32_t> heads;
  for (std::int32_t k = 0; k < count; ++k) {
    const TPDFTextFunnelBlock& block = *BlockList[static_cast<std::size_t>(k)];
    if (block.Height > kMaxHeadHeight || block.Vertical) continue;
    std::int32_t claimed = 0;
    for (std::int32_t row = std::max(block.Top, 0); row <= std::min(block.Bottom, kLayoutRows - 1); ++row) {
      if (rows[static_cast<std::size_t>(row)] != -1) continue;
      rows[static_cast<std::size_t>(row)] = k;
      ++claimed;
    }
    if (claimed > 0 && claimed > block.Height / 2.0) heads.push_back(k);
  }
  // The first head of every centre row: the nearest head is found among the two rows around a block's
  // centre, and of heads at equal distance the one added first wins.
  std::map<std::int32_t, std::size_t> headByCenter;
  for (std::size_t h = 0; h < heads.size(); ++h)
    headByCenter.emplace(BlockList[static_cast<std::size_t>(heads[h])]->CenterY, h);
  // The last block found at the end of each head's chain so far.
  std::vector<std::int32_t> tails(heads.begin(), heads.end());

  for (std::int32_t k = 0; k < count; ++k) {
    TPDFTextFunnelBlock& block = *BlockList[static_cast<std::size_t>(k)];
    if (block.Vertical) continue;
    std::int64_t best = kNoHeadDistance;
    std::size_t nearest = heads.size();
    const auto consider = [&](std::map<std::int32_t, std::size_t>::const_iterator candidate) {
      const std::int64_t distance = std::abs(std::int64_t{block.CenterY} - candidate->first);
      if (distance < best || (distance == best && nearest < heads.size() && candidate->second < nearest)) {
        best = distance;
        nearest = candidate->second;
      }
    };
    const auto above = headByCenter.lower_bound(block.CenterY);
    if (above != headByCenter.end()) consider(above);
    if (above != headByCenter.begin()) consider(std::prev(above));
    if (nearest == heads.size() || heads[nearest] == k) continue;

    std::int32_t last = tails[nearest];
    for (std::int32_t steps = 0; BlockList[static_cast<std::size_t>(last)]->Next != -1 && steps < count; ++steps)
      last = BlockList[static_cast<std::size_t>(last)]->Next;
    tails[nearest] = last;
    TPDFTextFunnelBlock& lastBlock = *BlockList[static_cast<std::size_t>(last)];
    if (lastBlock.Right < block.Left + kChainOverlap) {
      lastBlock.Next = k;
      block.Prev = last;
    }
  }
}

void TPDFTextFunnel::WriteLayoutText(std::u16string& text) {
  text.clear();
  const std::int32_t count = static_cast<std::int32_t>(BlockList.size());
  std::vector<std::int32_t> starts;
  std::vector<const TPDFTextFunnelBlock*> columns;
  for (std::int32_t k = 0; k < count; ++k) {
    const TPDFTextFunnelBlock* block = BlockList[static_cast<std::size_t>(k)];
    if (block->Vertical)
      columns.push_back(block);
    else if (block->Prev == -1)
      starts.push_back(k);
  }
  std::stable_sort(starts.begin(), starts.end(), [this](std::int32_t a, std::int32_t b) {
    return BlockList[static_cast<std::size_t>(a)]->Top < BlockList[static_cast<std::size_t>(b)]->Top;
  });
  // Vertical writing reads its columns from right to left, and a column from top to bottom.
  std::stable_sort(columns.begin(), columns.end(), [](const TPDFTextFunnelBlock* a, const TPDFTextFunnelBlock* b) {
    return a->Right != b->Right ? a->Right > b->Right : a->Top < b->Top;
  });

  std::u16string line(kGridWidth, u' ');
  std::int64_t currentRow = 1;
  for (const std::int32_t start : starts) {
    const std::int64_t row = std::min<std::int64_t>(RoundLayout(BlockList[static_cast<std::size_t>(start)]->Top / kRowHeight), kMaxLayoutRow);
    if (currentRow < row) {
      for (std::int64_t i = currentRow + 1; i < row; ++i) text += kLineBreak;
      currentRow = row;
    }
    std::int64_t lastColumn = -1;
    std::int64_t lastRight = -1;
    std::int32_t position = start;
    for (std::int32_t steps = 0; position != -1 && steps < count; ++steps) {
      const TPDFTextFunnelBlock& block = *BlockList[static_cast<std::size_t>(position)];
      std::int64_t column = RoundLayout(block.Left / kColumnWidth);
      if (column <= lastColumn + 1)
        column = block.Height / kColumnWidth < static_cast<double>(block.Left - lastRight) ? lastColumn + 2 : lastColumn + 1;
      for (std::size_t i = 1; i <= block.Text.size(); ++i) {
        const std::int64_t at = column + static_cast<std::int64_t>(i);
        if (at >= kMaxLayoutColumns) continue;
        if (static_cast<std::size_t>(at) >= line.size()) line.resize(static_cast<std::size_t>(at) + 1, u' ');
        line[static_cast<std::size_t>(at)] = block.Text[i - 1];
      }
      if (!block.Text.empty()) lastColumn = column + static_cast<std::int64_t>(block.Text.size());
      lastRight = block.Right;
      position = block.Next;
    }
    std::size_t end = line.size();
    while (end > 0 && line[end - 1] <= u' ') --end;
    text.append(line, 0, end);
    text += kLineBreak;
    ++currentRow;
    line.assign(kGridWidth, u' ');
  }
  for (const TPDFTextFunnelBlock* column : columns) {
    text += column->Text;
    text += kLineBreak;
  }
}

void TPDFTextFunnel::WriteBlocks(std::u16string& text) {
  text.clear();
  ComputeBlockBoxes();
  for (const TPDFTextFunnelBlock& block : Blocks) {
    text += u'"';
    AppendBytes(text, block.FontKey);
    text += u"\",";
    AppendField(text, block.ColorKey);
    AppendField(text, FloatToPDFText(2, block.Size));
    for (const TPDFPoint& corner : {block.P1, block.P2, block.P3, block.P4}) {
      AppendField(text, FloatToPDFText(4, corner.x));
      AppendField(text, FloatToPDFText(4, corner.y));
    }
    text += u'"';
    AppendEscaped(text, block.Text);
    text += u'"';
    text += kLineBreak;
    if (!WriteAdvances) continue;
    for (std::size_t j = 0; j + 1 < block.Advances.size(); ++j)
      AppendField(text, FloatToPDFText(4, block.Advances[j + 1] - block.Advances[j]));
    // The last character reaches to the block's end.
    if (!block.Advances.empty()) AppendBytes(text, FloatToPDFText(4, block.P3.x - block.Advances.back()));
    text += kLineBreak;
  }
}

void TPDFTextFunnel::WriteBlockLines(std::u16string& text) {
  text.clear();
  ComputeBlockBoxes();
  for (const TPDFTextFunnelBlock& block : Blocks) {
    AppendEscaped(text, block.Text);
    text += kLineBreak;
  }
}

}  // namespace pvx
