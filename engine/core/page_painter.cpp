#include "engine/core/page_painter.h"

namespace pvx {

void TPDFPainter::Append(std::string_view text, char separator) {
  if (text.empty()) return;
  fContent += text;
  if (separator != 0) fContent += separator;
  Changed();
}

void TPDFPainter::Reset() {
  fFont = nullptr;
  fTextSize = 0;
  fContent.clear();
  Changed();
}

std::string TPDFPainter::GetContent() const {
  if (!fContent.empty() && fContent.back() == '\n') return fContent;
  return fContent + "\n";
}

void TPDFPainter::SetContent(std::string_view text) {
  fContent = text;
  if (!fContent.empty() && fContent.back() != ' ') fContent += ' ';
}

void TPDFPainter::SetFont(TPDFFont* font, double size) {
  if (!font) return;
  fFont = font;
  fTextSize = size > 0 ? size : 1;
}

}  // namespace pvx
