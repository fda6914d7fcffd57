// The content text of the selected page while it is edited (with the current font and text size), and the
// selected page's annotation list. Both belong to the page tree.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace pvx {

class TPDFArray;
class TPDFFont;

class TPDFPainter {
public:
  using TChangeEvent = std::function<void(TPDFPainter&)>;

  TPDFPainter() { Reset(); }

  // Appends text (and the separator byte when it is not 0) and reports the change.
  void Append(std::string_view text, char separator);
  // Forgets font, size and content, then reports the change.
  void Reset();
  // The content, ending in a line feed.
  std::string GetContent() const;
  // Takes text as the content (followed by a blank unless it ends in one); reports nothing.
  void SetContent(std::string_view text);
  // A size of 0 or less becomes 1; a nullptr font changes nothing.
  void SetFont(TPDFFont* font, double size);
  TPDFFont* CurrentFont() const { return fFont; }
  double TextSize() const { return fTextSize; }

  TChangeEvent OnChange;

private:
  void Changed() {
    if (OnChange) OnChange(*this);
  }

  std::string fContent;
  TPDFFont* fFont = nullptr;
  double fTextSize = 0;
};

class TPDFAnnots {
public:
  void Clear() { fAnnots = nullptr; }
  void SetAnnotsObject(TPDFArray* annots) { fAnnots = annots; }
  TPDFArray* Annots() const { return fAnnots; }

private:
  TPDFArray* fAnnots = nullptr;
};

}  // namespace pvx
