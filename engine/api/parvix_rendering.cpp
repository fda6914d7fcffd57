// Rendering of the selected document's pages through the page tree's render entry points.
#include <algorithm>

#include "engine/api/parvix.h"
#include "engine/core/ocg_states.h"
#include "engine/core/pdf_document.h"
#include "engine/images/gdiplus_settings.h"
#include "engine/render/page_render.h"

namespace pvx {

namespace {

constexpr std::int32_t kJPEGQuality = 75;
constexpr std::int32_t kCropBox = 2;

// Puts the page that was selected back whichever way the rendering ends.
class TSelectedPageKeeper {
public:
  explicit TSelectedPageKeeper(TParvix& parvix) : fParvix(parvix), fPage(parvix.SelectedPage()) {}
  ~TSelectedPageKeeper() { fParvix.SelectPage(fPage); }
  TSelectedPageKeeper(const TSelectedPageKeeper&) = delete;
  TSelectedPageKeeper& operator=(const TSelectedPageKeeper&) = delete;

private:
  TParvix& fParvix;
  std::int32_t fPage;
};

}  // namespace

std::int32_t TParvix::RenderPageToStream(std::int32_t dpi, std::int32_t page, std::int32_t format, TStream& stream) {
  fRenderError.clear();
  TSelectedPageKeeper keeper(*this);
  page = std::min(std::max(page, 1), PageCount());
  TPVXOCGStateList ocgStates;
  fDocument->GetOCGStates(ocgStates);
  return pvx::RenderPageToStream(fDocument->PageTree(), page, format, static_cast<double>(dpi), kJPEGQuality,
                                 DefaultGDIPlusSettings(), stream, fRenderError, kCropBox, ocgStates) != 0
             ? 1
             : 0;
}

}  // namespace pvx
