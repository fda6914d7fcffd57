// Rendering pages of the selected document into a stream or into picture files, and the print-options code.
#include <algorithm>
#include <exception>

#include "engine/api/parvix.h"
#include "engine/core/pdf_document.h"
#include "engine/render/page_render.h"
#include "platform/os/ansi_code_page.h"

namespace pvx {

namespace {

// Single pages are rendered within their crop box.
constexpr std::int32_t kCropBox = 2;
constexpr std::int32_t kFirstTitleIndex = 450;

}  // namespace

std::int32_t TParvix::RunRender(const std::function<std::int32_t(TPDFPageTree&, const TPVXOCGStateList&)>& render) {
  fRenderError.clear();
  struct TRestorePage {
    TParvix& Parvix;
    std::int32_t Page;
    ~TRestorePage() {
      try {
        Parvix.SelectPage(Page);
      } catch (...) {
        // The page stays where the render left it; nothing else can be done in a destructor.
      }
    }
  } restore{*this, SelectedPage()};
  try {
    TPVXOCGStateList states;
    fDocument->GetOCGStates(states);
    return render(fDocument->PageTree(), states) != 0 ? 1 : 0;
  } catch (const std::exception& error) {
    // A file that cannot be written or a page too large to allocate: the caller hears of it by the result.
    fRenderError = error.what();
  } catch (...) {
    fRenderError = "Rendering failed.";
  }
  return 0;
}

std::int32_t TParvix::RenderPageToStream(std::int32_t dpi, std::int32_t page, std::int32_t format, TStream& stream) {
  return RunRender([&](TPDFPageTree& tree, const TPVXOCGStateList& states) {
    const std::int32_t clipped = std::min(std::max(page, 1), PageCount());
    return pvx::RenderPageToStream(tree, clipped, format, dpi, fJPEGQuality, fGDIPlusSettings, stream, fRenderError,
                                   kCropBox, states);
  });
}

std::int32_t TParvix::RenderPagesToFiles(std::int32_t dpi, std::int32_t firstPage, std::int32_t lastPage,
                                         std::int32_t format, const std::u16string& fileNamePattern) {
  return RunRender([&](TPDFPageTree& tree, const TPVXOCGStateList& states) {
    const std::int32_t first = std::max(std::min(firstPage, lastPage), 1);
    const std::int32_t last = std::min(std::max(firstPage, lastPage), PageCount());
    return pvx::RenderPagesToFiles(tree, first, last, dpi, format, fJPEGQuality, fileNamePattern, fGDIPlusSettings,
                                   fRenderError, states);
  });
}

std::int32_t TParvix::BuildPrintOptions(std::int32_t pageScaling, std::int32_t autoRotateCenter,
                                        const std::u16string& title) {
  fPrintTitles.push_back(WideToAnsi(title));
  // Unsigned arithmetic: past 65,086 titles the index runs into the top byte instead of overflowing.
  const std::uint32_t titleIndex = static_cast<std::uint32_t>(fPrintTitles.size() - 1) + kFirstTitleIndex;
  const std::uint32_t code = (static_cast<std::uint32_t>(pageScaling) & 0xF) + (autoRotateCenter == 1 ? 0x10 : 0) +
                             titleIndex * 256;
  return static_cast<std::int32_t>(code);
}

}  // namespace pvx
