// The render entry points of a document's page tree: a page range written to picture files, one page
// written to a stream, each run with its own font collection and renderer.
#pragma once

#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "engine/core/ocg_states.h"
#include "engine/images/gdiplus_settings.h"
#include "engine/render/page_area.h"
#include "engine/render/renderer.h"

namespace pvx {

class TPDFPageTree;
class TPVXPrinter;
class TStream;

// The output format codes of the engine interface.
enum TParvixImageFormat : std::int32_t {
  kFormatBMP = 0,
  kFormatJPEG = 1,
  kFormatWMF = 2,
  kFormatEMF = 3,
  kFormatEPS = 4,
  kFormatPNG = 5,
  kFormatGIF = 6,
  kFormatTIFF = 7,
  kFormatEMFPlus = 8,
  kFormatHTML = 9,
  kFormatBilevelTIFF = 10,
};

// The renderer kind that produces a format; any unknown code renders as a bitmap.
TPDFRenderKind RenderKindOfFormat(std::int32_t format);

// The file of page n: every "%p" of the pattern replaced by n, else n inserted before the first occurrence
// of the pattern's extension.
std::u16string PageFileName(const std::u16string& pattern, std::int32_t page);

// A page's file that could not be made, written or put in place: the folder or the disk failed, not the page.
class TPageNotWritten : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Writes pages first..last, one file each. Failures inside a page's content, and what it left out, are added
// to errorText after the page's number ("Page 3: ..."), every page's, so that none goes untold; a file that
// cannot be created or written whole raises TPageNotWritten with the page's number and the reason, leaves no
// file of that page (an older one stays as it was), and the earlier pages keep their files. Returns 1.
std::int32_t RenderPagesToFiles(TPDFPageTree& tree, std::int32_t first, std::int32_t last, double dpi,
                                std::int32_t format, std::int32_t quality, const std::u16string& fileNamePattern,
                                const TGDIPlusSettings& settings, std::string& errorText,
                                const TPVXOCGStateList& ocgStates);

// Writes one page into the stream from its position; errorText gets the failures inside its content, what it
// left out and the load errors of the fonts it loaded (one a line). Returns 1. A bitmap stops once *cancelled
// (when given) turns true, at the next token of the content or within a long operator (a mesh, a tiling, a
// picture's decoding): 0 is returned then, the stream unfinished.
std::int32_t RenderPageToStream(TPDFPageTree& tree, std::int32_t page, std::int32_t format, double dpi,
                                std::int32_t quality, const TGDIPlusSettings& settings, TStream& stream,
                                std::string& errorText, std::int32_t renderBox, const TPVXOCGStateList& ocgStates,
                                const std::atomic<bool>* cancelled = nullptr);

// Writes, as a BMP of its own, the part of one page that lies in area: what a viewer shows of a page too large
// to be drawn whole. The area is cut to the page; on return it holds the part drawn and the whole page's size
// (an area left empty asks for the size alone, and draws nothing). Returns 1, and 0 once *cancelled (when
// given) turns true, the stream unfinished; errorText as RenderPageToStream's.
std::int32_t RenderPageAreaToStream(TPDFPageTree& tree, std::int32_t page, double dpi, TPageArea& area,
                                    const TGDIPlusSettings& settings, TStream& stream, std::string& errorText,
                                    std::int32_t renderBox, const TPVXOCGStateList& ocgStates,
                                    const std::atomic<bool>* cancelled = nullptr);

// Prints pages first..last into the printer's open job, starting a new sheet before every page but the
// first. options: bits 0-3 the scaling (1 fit to the printable area, 2 shrink only, else actual size), bit 4
// turns pages that lie crosswise to the paper. Failures inside a page's content are not reported; without a
// printer nothing is printed. Returns 1.
std::int32_t PrintPages(TPDFPageTree& tree, TPVXPrinter& printer, std::int32_t first, std::int32_t last,
                        std::uint8_t options, const TGDIPlusSettings& settings);

}  // namespace pvx
