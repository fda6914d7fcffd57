// Rendering pages of the selected document into a stream or into picture files, the print-options code, and
// printing pages as one job on a printer.
#include <algorithm>
#include <exception>

#include "engine/api/parvix.h"
#include "engine/core/pdf_document.h"
#include "engine/core/string_list.h"
#include "engine/core/text_strings.h"
#include "engine/render/page_render.h"
#include "engine/render/pvx_printer.h"
#include "platform/os/ansi_code_page.h"
#include "platform/print/printer.h"

namespace pvx {

namespace {

// Single pages are rendered within their crop box.
constexpr std::int32_t kCropBox = 2;
constexpr std::int32_t kFirstTitleIndex = 450;
constexpr std::string_view kDefaultJobTitle = "Parvix Library Document";

}  // namespace

std::int32_t TParvix::RunRender(const std::function<std::int32_t(TPDFPageTree&, const TPVXOCGStateList&)>& render) {
  fRenderError.clear();
  fRenderFileNotWritten = false;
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
    fRenderFileNotWritten = dynamic_cast<const TPageNotWritten*>(&error) != nullptr;
  } catch (...) {
    fRenderError = "Rendering failed.";
  }
  return 0;
}

std::int32_t TParvix::ExistingPage(TPDFPageTree& tree, std::int32_t page) {
  // A page the tree has needs no page count, which would walk the whole tree of a book.
  return tree.GetPage(page) ? page : std::min(std::max(page, 1), PageCount());
}

std::int32_t TParvix::RenderPageToStream(std::int32_t dpi, std::int32_t page, std::int32_t format, TStream& stream,
                                         const std::atomic<bool>* cancelled) {
  return RunRender([&](TPDFPageTree& tree, const TPVXOCGStateList& states) {
    return pvx::RenderPageToStream(tree, ExistingPage(tree, page), format, dpi, fJPEGQuality, fGDIPlusSettings, stream, fRenderError,
                                   kCropBox, states, cancelled);
  });
}

std::int32_t TParvix::RenderPageAreaToStream(std::int32_t dpi, std::int32_t page, TPageArea& area, TStream& stream,
                                             const std::atomic<bool>* cancelled) {
  return RunRender([&](TPDFPageTree& tree, const TPVXOCGStateList& states) {
    return pvx::RenderPageAreaToStream(tree, ExistingPage(tree, page), dpi, area, fGDIPlusSettings, stream, fRenderError, kCropBox,
                                       states, cancelled);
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

bool TParvix::IsPrinterKnown(const std::u16string& printerName) {
  TParvixStringList printers;
  ListPrinters(printers);
  return printers.IndexOf(WideToUTF8(printerName)) >= 0;
}

std::int32_t TParvix::PrintPages(const std::u16string& printerName, std::int32_t firstPage, std::int32_t lastPage,
                                 std::int32_t options) {
  if (!IsPrinterKnown(printerName)) return 0;
  fRenderError.clear();
  TPrinter printer;
  try {
    // The print server names its printers in UTF-8.
    printer.SetPrinter(WideToUTF8(printerName), "WINSPOOL", "");
  } catch (const std::exception& error) {
    // The printer went away after it was listed.
    fRenderError = error.what();
    return 0;
  }
  return PrintWithPrinter(printer, firstPage, lastPage, options);
}

std::int32_t TParvix::PrintWithPrinter(TPrinter& printer, std::int32_t firstPage, std::int32_t lastPage,
                                       std::int32_t options) {
  return RunRender([&](TPDFPageTree& tree, const TPVXOCGStateList&) {
    const std::int32_t first = std::max(firstPage, 1);
    const std::int32_t last = std::min(std::max(lastPage, first), PageCount());
    TPVXPrinter job(&printer);
    const std::int64_t title = ((static_cast<std::int64_t>(options) & 0xFFFF00) >> 8) - kFirstTitleIndex;
    // Titles are kept in the ANSI code page; the print queue reads UTF-8.
    job.SetTitle(title >= 0 && title < static_cast<std::int64_t>(fPrintTitles.size())
                     ? WideToUTF8(AnsiToWide(fPrintTitles[static_cast<std::size_t>(title)]))
                     : std::string(kDefaultJobTitle));
    job.BeginDoc();
    std::int32_t result = 0;
    try {
      // Some printer drivers need to have drawn text before the first page comes: a white blank.
      TPrinterCanvas& canvas = *job.Canvas();
      canvas.Font.Name = "Arial";
      canvas.Font.Size = 12;
      canvas.Font.Color = 0xFFFFFF;
      canvas.Brush.Style = TBrushStyle::bsClear;
      canvas.TextOut(0, 0, " ");
      result = pvx::PrintPages(tree, job, first, last, static_cast<std::uint8_t>(options & 0xFF), fGDIPlusSettings);
    } catch (...) {
      try {
        job.EndDoc();
      } catch (...) {
        // The job is over either way; the failure that stopped the printing is the one reported.
      }
      throw;
    }
    job.EndDoc();
    return result;
  });
}

}  // namespace pvx
