// Page set-up: the page box, the rotation, the output of the renderer's kind and the device matrix, then
// the page run; and the entry points that render page ranges and single pages into picture formats.
#include "engine/render/page_render.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <deque>
#include <future>
#include <stdexcept>
#include <vector>

#include "engine/core/page_boxes.h"
#include "engine/core/page_tree.h"
#include "engine/core/pdf_numbers.h"
#include "engine/core/wide_file_stream.h"
#include "engine/fonts/font_collection.h"
#include "engine/fonts/text_funnel.h"
#include "engine/images/device_units.h"
#include "engine/images/gif_writer.h"
#include "engine/images/jpeg_image.h"
#include "engine/images/png_writer.h"
#include "engine/images/tiff_writer.h"
#include "engine/render/blend_scan.h"
#include "engine/render/pvx_printer.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/metafile.h"
#include "platform/os/file_names.h"
#include "platform/os/file_stream.h"

namespace pvx {

namespace {

constexpr const char* kBoxNames[] = {"MediaBox", "CropBox", "BleedBox", "TrimBox", "ArtBox"};

// The size of an output side in pixels: the ceiling of the exact size.
std::int32_t PixelSize(double points, double dpi) {
  std::int32_t pixels = RoundToPixel(points * dpi / 72);
  if (pixels * 72.0 < points * dpi) ++pixels;
  return pixels;
}

// The part of the page that is rendered: the chosen box cut to the media box, its size in points after the
// page's rotation (0, 90, 180 or 270).
struct TPageFrame {
  double Left = 0, Bottom = 0, Right = 0, Top = 0, Width = 0, Height = 0;
  std::int64_t Rotation = 0;
};

TPageFrame PageFrameOf(const TPDFRenderer& renderer) {
  TPDFDictionary* page = renderer.PageDict;
  const TPageAttribute attribute = [&](std::string_view key) { return renderer.FindInheritedKey(page, key); };
  const std::int32_t renderBox = renderer.RenderBox;
  const TPageBox box =
      ResolvePageBox(attribute, renderBox >= 1 && renderBox <= 5 ? kBoxNames[renderBox - 1] : "CropBox");
  const TPageBox media = ResolvePageBox(attribute, "MediaBox");
  TPageFrame frame;
  frame.Left = std::max(box.Left, media.Left);
  frame.Bottom = std::max(box.Bottom, media.Bottom);
  frame.Right = std::min(box.Right, media.Right);
  frame.Top = std::min(box.Top, media.Top);
  // A box wholly outside the media box (or touching it only along an edge) leaves nothing to show: it
  // counts as missing, as an empty box does, and the page takes its media box.
  if (!(frame.Right > frame.Left) || !(frame.Top > frame.Bottom)) {
    frame.Left = media.Left;
    frame.Bottom = media.Bottom;
    frame.Right = media.Right;
    frame.Top = media.Top;
  }
  frame.Width = frame.Right - frame.Left;
  frame.Height = frame.Top - frame.Bottom;

  const TPDFNumeric* rotateValue = pdf_cast<TPDFNumeric>(renderer.FindInheritedKey(page, "Rotate"));
  frame.Rotation = rotateValue ? rotateValue->GetInteger() / 90 % 4 * 90 : 0;
  if (frame.Rotation < 0) frame.Rotation += 360;
  if (frame.Rotation == 90 || frame.Rotation == 270) std::swap(frame.Width, frame.Height);
  return frame;
}

}  // namespace

void TPDFRenderer::RenderPage() {
  UseInheritedState = false;
  DroppedContent.clear();
  fBlendingGroups.clear();
  FontCollection->KeepSymbolicDifferences = Kind == TPDFRenderKind::Text;
  if (DPI == 0) DPI = 1;

  const TPageFrame frame = PageFrameOf(*this);
  const double left = frame.Left, bottom = frame.Bottom, right = frame.Right, top = frame.Top;
  const double w = frame.Width, h = frame.Height;
  const std::int64_t rotation = frame.Rotation;
  Matrix = TPDFMatrix{1, 0, 0, 1, 0, 0};

  if (Kind == TPDFRenderKind::Text || Kind == TPDFRenderKind::EPS) {
    if (Kind == TPDFRenderKind::Text) {
      Funnel->Clear();
      DPI = 72;
    }
    const bool eps = Kind == TPDFRenderKind::EPS;
    if (eps) EPSCanvas->BeginDocument(left, bottom, right, top);
    Painter = std::make_unique<TPDFPicasso>();
    BaseMatrix = Matrix;
    {
      struct TFreePainter {
        std::unique_ptr<TPDFPicasso>& Painter;
        ~TFreePainter() { Painter.reset(); }
      } freePainter{Painter};
      ExecuteContent(Painter.get(), PageDict, nullptr, {});
    }
    if (eps) EPSCanvas->EndDocument();
    return;
  }
  TCanvas* canvas = nullptr;
  std::unique_ptr<TMetafileCanvas> metafileCanvas;
  // The device's rows are counted from the page's top, less the rows above the band drawn; its columns from
  // the page's left edge, less the columns left of it.
  std::int32_t bandTop = 0, bandLeft = 0;
  switch (Kind) {
    case TPDFRenderKind::Bitmap: {
      // The page is drawn at the depth the canvas paints on; the last page's pixels, perhaps converted for
      // its output, are dropped rather than converted back.
      if (Bitmap->PixelFormat() != TPixelFormat::pf32bit) *Bitmap = TBitmap(0, 0, TPixelFormat::pf32bit);
      const std::int32_t pageWidth = PixelSize(w, DPI), pageHeight = PixelSize(h, DPI);
      bandTop = std::clamp(BandTop, 0, pageHeight);
      fBandTop = bandTop;
      fPageHeight = pageHeight;
      bandLeft = std::clamp(BandLeft, 0, pageWidth);
      Bitmap->SetSize(BandWidth > 0 ? std::min(BandWidth, pageWidth - bandLeft) : pageWidth,
                      BandHeight > 0 ? std::min(BandHeight, pageHeight - bandTop) : pageHeight);
      OutputWidth = Bitmap->Width();
      OutputHeight = Bitmap->Height();
      canvas = &Bitmap->Canvas();
      break;
    }
    case TPDFRenderKind::WMF:
    case TPDFRenderKind::EMF:
      Metafile = std::make_unique<TMetafile>();
      Metafile->Enhanced = Kind == TPDFRenderKind::EMF;
      Metafile->SetSize(RoundToPixel(w * DPI / 72), RoundToPixel(h * DPI / 72));
      metafileCanvas = std::make_unique<TMetafileCanvas>(*Metafile);
      canvas = metafileCanvas.get();
      OutputWidth = Metafile->Width();
      OutputHeight = Metafile->Height();
      break;
    case TPDFRenderKind::Printer:
      canvas = PrinterCanvas;
      OutputWidth = PrinterPage.PhysicalWidth;
      OutputHeight = PrinterPage.PhysicalHeight;
      break;
    default:
      OutputWidth = PixelSize(w, DPI);
      OutputHeight = PixelSize(h, DPI);
      break;
  }

  const double s = DPI / 72;
  TPDFMatrix rotate{1, 0, 0, 1, 0, 0};
  if (rotation == 90) rotate = {0, -1, 1, 0, 0, h};
  else if (rotation == 180) rotate = {-1, 0, 0, -1, w, h};
  else if (rotation == 270) rotate = {0, 1, -1, 0, w, 0};
  Matrix = MultiplyMatrix(TPDFMatrix{1, 0, 0, 1, -left, -bottom}, rotate);
  // Other outputs than the printer put the page's top edge on their first row, as other renderers do: the
  // part of a row by which a bitmap is taller than the page stays below the page.
  const TPDFMatrix device{s, 0, 0, -s, -static_cast<double>(bandLeft), h * s - bandTop};
  Matrix = MultiplyMatrix(Matrix, Kind == TPDFRenderKind::Printer ? PrinterPlacement(w, h) : device);

  Painter = std::make_unique<TPDFPicasso>();
  struct TFreePainter {
    std::unique_ptr<TPDFPicasso>& Painter;
    ~TFreePainter() { Painter.reset(); }
  } freePainter{Painter};
  if (Kind == TPDFRenderKind::EMFPlus) Painter->BeginEMFPlus(OutputWidth, OutputHeight, EMFPlusStream);
  if (Kind == TPDFRenderKind::HTML) Painter->BeginHTML(HTMLStream);
  else if (GDIPlusSettings.UseGDIPlus) Painter->BeginGDIPlus(canvas, GDIPlusSettings);
  else Painter->BeginGDI(canvas);
  Painter->SetCancelFlag(Cancelled);
  if (canvas) {
    Painter->SetFillColor(0xFFFFFF);
    Painter->SetFillAlpha(1);
    Painter->SetFillRule(1);
    Painter->BeginPath();
    Painter->MoveTo(0, 0);
    Painter->LineTo(OutputWidth, 0);
    Painter->LineTo(OutputWidth, OutputHeight);
    Painter->LineTo(0, OutputHeight);
    Painter->ClosePath();
    Painter->FillPath();
  }
  BaseMatrix = Matrix;
  // A page that blends is gathered on a clear layer that is then laid on the paper: a blend mode mixes what the
  // page painted, not the white of the paper (Difference over nothing paints its own colour). Normal and
  // Multiply paint over white as over nothing, and most pages blend in no other mode: they are drawn on the
  // paper itself, without a second bitmap as large as the page.
  const auto blends = [this] {
    TPDFDictionary* resources = pdf_cast<TPDFDictionary>(FindInheritedKey(PageDict, "Resources"));
    return (TPDFBlendScan(OnLookup).PageModes(PageDict, resources) & kBlendsOtherwise) != 0;
  };
  const bool layered = canvas && Painter->Composites() && blends() && Painter->BeginLayer(true);
  ExecuteContent(Painter.get(), PageDict, nullptr, {});
  if (layered) Painter->EndLayer(1);
  if (Kind == TPDFRenderKind::HTML) Painter->EndHTML(OutputWidth, OutputHeight);
}

TPDFMatrix TPDFRenderer::PrinterPlacement(double w, double h) const {
  const double s = DPI / 72;
  const TPDFPrinterPage& page = PrinterPage;
  const double printableWidth = page.PageWidth / s, printableHeight = page.PageHeight / s;
  const double physicalWidth = page.PhysicalWidth / s, physicalHeight = page.PhysicalHeight / s;
  const double offsetX = page.OffsetX / s, offsetY = page.OffsetY / s;
  const bool crosswise = (w > h && page.PageWidth < page.PageHeight) || (w < h && page.PageWidth > page.PageHeight);
  const bool turned = PrintAutoRotate && crosswise;
  double scale = 1;
  if (PrintScaling == 1 || PrintScaling == 2) {
    scale = turned ? std::min(printableWidth / h, printableHeight / w) : std::min(printableWidth / w, printableHeight / h);
    if (PrintScaling == 2) scale = std::min(scale, 1.0);
  }
  const double placedWidth = w * scale, placedHeight = h * scale;
  // The distance from the sheet's bottom edge to the printable area's.
  const double bottomMargin = physicalHeight - printableHeight - offsetY;
  TPDFMatrix placement{1, 0, 0, 1, 0, 0};
  if (!PrintAutoRotate && PrintScaling == 0) {
    placement.f = physicalHeight - placedHeight;
  } else if (turned) {
    const double v = scale != 1 ? (placedWidth - printableHeight) / 2 - offsetX : (placedWidth - physicalHeight) / 2;
    const double u = scale != 1 ? (placedHeight - printableWidth) / 2 - bottomMargin : (placedHeight - physicalWidth) / 2;
    // A quarter turn: (x, y) goes to (H' - U - y, x - V).
    placement = {0, 1, -1, 0, placedHeight - u, -v};
  } else if (!PrintAutoRotate || scale != 1) {
    placement.e = -((placedWidth - printableWidth) / 2 - offsetX);
    placement.f = -((placedHeight - printableHeight) / 2 - bottomMargin);
  } else {
    placement.e = -(placedWidth - physicalWidth) / 2;
    placement.f = -(placedHeight - physicalHeight) / 2;
  }
  const TPDFMatrix scaling{scale, 0, 0, scale, 0, 0};
  const TPDFMatrix device{s, 0, 0, -s, -static_cast<double>(page.OffsetX),
                          static_cast<double>(OutputHeight - page.OffsetY)};
  return MultiplyMatrix(MultiplyMatrix(scaling, placement), device);
}

// ---- Entry points ----

TPDFRenderKind RenderKindOfFormat(std::int32_t format) {
  switch (format) {
    case kFormatWMF: return TPDFRenderKind::WMF;
    case kFormatEMF: return TPDFRenderKind::EMF;
    case kFormatEPS: return TPDFRenderKind::EPS;
    case kFormatEMFPlus: return TPDFRenderKind::EMFPlus;
    case kFormatHTML: return TPDFRenderKind::HTML;
    default: return TPDFRenderKind::Bitmap;
  }
}

std::u16string PageFileName(const std::u16string& pattern, std::int32_t page) {
  const std::string digits = IntToText(page);
  const std::u16string number(digits.begin(), digits.end());
  std::u16string name = pattern;
  if (name.find(u"%p") != std::u16string::npos) {
    for (std::size_t at = name.find(u"%p"); at != std::u16string::npos; at = name.find(u"%p", at + number.size()))
      name.replace(at, 2, number);
    return name;
  }
  const std::size_t at = name.find(WideExtractFileExt(name));
  name.insert(at == std::u16string::npos ? 0 : at, number);
  return name;
}

namespace {

// A page whose 32-bit bitmap would be larger than kMinBandBytes is drawn in bands of about that size where its
// output allows, but in no more than kMaxBands: each band runs the page's content again.
constexpr std::int64_t kMinBandBytes = std::int64_t{4} << 20;
constexpr std::int64_t kMaxBands = 4;

// A page that could not be drawn at all (its picture too large to allocate, say), told apart from a file
// that could not be written.
class TPageNotDrawn : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// What a range says of a page that could not be drawn.
std::runtime_error PageNotDrawn(std::int32_t page, const TPageNotDrawn& error) {
  return std::runtime_error("Page " + IntToText(page) + " could not be drawn: " + error.what() + ".");
}

// The renderer of one entry-point call, over its own font collection.
struct TRenderRun {
  TPDFFontCollection Fonts;
  TPDFRenderer Renderer{Fonts};

  TRenderRun(std::int32_t format, double dpi, const TGDIPlusSettings& settings, const TPVXOCGStateList& ocgStates) {
    Fonts.BuildOutliners = true;
    Renderer.GDIPlusSettings = settings;
    Renderer.DPI = dpi;
    Renderer.OCGStates = ocgStates;
    Renderer.Kind = RenderKindOfFormat(format);
  }

  // Points the renderer at the next page of the run.
  void StartPage(TPDFDictionary* page) {
    Fonts.DropUnusedFonts(kFontsKeptBetweenPages);
    Renderer.PageDict = page;
  }

  // Renders the page, recording into the stream for the formats that record while they render.
  void Render(TPDFDictionary* page, std::int32_t format, TStream& stream, std::string& errorText) {
    StartPage(page);
    RenderStartedPage(format, stream, errorText);
  }

  // The same for the page StartPage pointed the renderer at (started once: a second start would drop the fonts
  // the page has not used yet).
  void RenderStartedPage(std::int32_t format, TStream& stream, std::string& errorText) {
    if (format == kFormatEMFPlus) Renderer.SetEMFPlusStream(&stream);
    if (format == kFormatHTML) Renderer.SetHTMLStream(&stream);
    const std::size_t knownFontErrors = Fonts.LoadErrors.size();
    Draw();
    errorText = PageErrors(knownFontErrors);
  }

  // Runs the page's content (or one band of it); a failure is the page's, not its file's.
  void Draw() {
    try {
      Renderer.RenderPage();
    } catch (const std::bad_alloc&) {
      throw TPageNotDrawn("there is not enough memory for its picture");
    } catch (const std::exception& error) {
      throw TPageNotDrawn(error.what());
    }
  }

  // Renders the page and writes it as a BMP. A page whose bitmap would pass kMinBandBytes is drawn and written
  // band by band from its bottom up (the order of a BMP's rows), so that it is never held whole: a letter
  // page at 600 DPI is 128 MiB at 32 bits, and the kernel's clearing of that much fresh memory costs more than
  // running the content a few times.
  // Stops once *cancelled (when given) turns true, at the next token of the content, and answers false then
  // with nothing more written.
  bool RenderBMP(TPDFDictionary* page, TStream& stream, std::string& errorText,
                 const std::atomic<bool>* cancelled = nullptr) {
    const auto stopped = [cancelled] { return cancelled && cancelled->load(std::memory_order_relaxed); };
    struct TCancelledFor {
      TPDFRenderer& Renderer;
      ~TCancelledFor() { Renderer.Cancelled = nullptr; }
    } cancelledForThisPage{Renderer};
    Renderer.Cancelled = cancelled;
    // A page drawn in bands starts once, like any other, so that a long run of them still drops unused fonts.
    StartPage(page);
    const TPageFrame frame = PageFrameOf(Renderer);
    const double dpi = Renderer.DPI == 0 ? 1 : Renderer.DPI;
    const std::int32_t width = PixelSize(frame.Width, dpi), height = PixelSize(frame.Height, dpi);
    const std::int64_t pageBytes = std::int64_t{4} * width * height;
    const std::int64_t bands = std::min(kMaxBands, (pageBytes + kMinBandBytes - 1) / kMinBandBytes);
    const auto bandRows = static_cast<std::int32_t>((height + bands - 1) / std::max<std::int64_t>(bands, 1));
    if (bands <= 1 || height <= bandRows) {
      RenderStartedPage(kFormatBMP, stream, errorText);
      if (stopped()) return false;
      Write(kFormatBMP, 0, stream);
      return true;
    }
    struct TWholePage {
      TPDFRenderer& Renderer;
      ~TWholePage() { Renderer.EndBands(); }
    } wholePageAfter{Renderer};
    Renderer.DrawnInBands = true;
    const std::size_t knownFontErrors = Fonts.LoadErrors.size();
    for (std::int32_t end = height; end > 0; end -= bandRows) {
      if (stopped()) return false;
      Renderer.BandTop = std::max(end - bandRows, 0);
      Renderer.BandHeight = end - Renderer.BandTop;
      Draw();
      if (stopped()) return false;
      // Nothing is written before the first band is drawn, so a page that cannot be drawn at all leaves no file.
      if (end == height) TBitmap::WriteHeaderAs24Bits(stream, width, height);
      Renderer.Bitmap->WriteRowsAs24Bits(stream);
    }
    errorText = PageErrors(knownFontErrors);
    return true;
  }

  // The failures of the page just rendered, what it left out, and the fonts it loaded that show nothing (a
  // CMap they name is missing): the page is drawn without them.
  std::string PageErrors(std::size_t knownFontErrors) const {
    std::string errorText = Renderer.LastError;
    for (const std::string& dropped : Renderer.DroppedContent) errorText += (errorText.empty() ? "" : "\r\n") + dropped;
    for (std::size_t i = knownFontErrors; i < Fonts.LoadErrors.size(); ++i)
      errorText += (errorText.empty() ? "" : "\r\n") + Fonts.LoadErrors[i];
    return errorText;
  }

  // Writes the output of the formats that are written after rendering.
  void Write(std::int32_t format, std::int32_t quality, TStream& stream) {
    switch (format) {
      case kFormatWMF:
      case kFormatEMF: Renderer.Metafile->SaveToStream(stream); break;
      case kFormatEPS: Renderer.EPSCanvas->SaveToStream(stream); break;
      default: WriteBitmap(format, quality, Renderer.DPI, *Renderer.Bitmap, stream); break;
    }
  }

  // The picture formats written from the page bitmap. A writer that refuses (a picture it cannot encode, a
  // stream that took only part of it) fails the page.
  static void WriteBitmap(std::int32_t format, std::int32_t quality, double dpi, TBitmap& bitmap, TStream& stream) {
    bool written = true;
    switch (format) {
      case kFormatBMP: bitmap.SaveToStreamAs24Bits(stream); break;
      case kFormatJPEG: {
        TPDFJPEGImage jpeg;
        jpeg.AssignBitmap(bitmap);
        jpeg.Options.Quality = static_cast<std::uint8_t>(std::clamp(quality, 1, 100));
        written = jpeg.SaveToStream(stream);
        break;
      }
      case kFormatPNG: TPNGWriter::SaveBitmap(bitmap, RoundToPixel(dpi), stream); break;
      case kFormatGIF: {
        TPDFGIFWriter gif;
        gif.SetBitmap(bitmap);
        written = gif.SaveToStream(stream);
        break;
      }
      case kFormatTIFF: written = SaveBitmapAsTIFF(bitmap, stream, dpi); break;
      case kFormatBilevelTIFF: written = SaveBitmapAsBilevelTIFF(bitmap, stream, dpi); break;
      default: break;
    }
    if (!written) throw std::runtime_error("the picture could not be encoded");
  }
};

// A page's file, written under a temporary name beside it and renamed into place once the page is whole, so
// that a page whose rendering or writing fails leaves no partial file (and an older file of that name as it
// was). Pictures are simply made again, so the rename does not wait for the data to reach the disk. A
// failure names the page and its reason; a write that fell short (a full disk) gives the system's reason,
// whatever the writer made of it.
class TPageFile {
public:
  TPageFile(const std::u16string& fileNamePattern, std::int32_t page) : fPage(page) {
    std::string path;
    if (!WideToPath(PageFileName(fileNamePattern, page), path)) Fail("the file name cannot be used here");
    fFile = std::make_unique<TAtomicFileWriter>(path);
    fFile->GuardReplace = false;
    if (!fFile->IsOpen()) Fail("the file cannot be created");
  }

  // Writes the page with write and renames it into place.
  template <class TWrite>
  void Write(TWrite write) {
    try {
      write(fFile->Stream());
    } catch (const TPageNotDrawn& error) {
      throw PageNotDrawn(fPage, error);
    } catch (const std::exception& error) {
      Fail(error.what());
    }
    if (!fFile->Commit()) Fail("the file cannot be renamed into place");
  }

private:
  [[noreturn]] void Fail(const std::string& reason) const {
    const int error = fFile ? fFile->Error() : 0;
    throw TPageNotWritten("Page " + IntToText(fPage) + " could not be written: " +
                             (error != 0 ? std::string(std::strerror(error)) : reason) + ".");
  }

  std::int32_t fPage;
  std::unique_ptr<TAtomicFileWriter> fFile;
};

// The formats written on other threads while the next page renders: JPEG, whose encoder works from a copy of
// its own anyway. A PNG page compresses its strips on several threads from the page bitmap itself, and a BMP
// page is a plain copy of the pixels into the file, so neither needs a second copy of the page to be held.
bool WritesApart(std::int32_t format) { return format == kFormatJPEG; }

// Pages being encoded at once. Encoding a page can take longer than rendering one, so with a single writer
// the writer sets the pace; with two the rendering does.
constexpr std::size_t kWritersAtOnce = 2;

// Adds the failures of page n, when it had any, to the text of a range's failures, after the page's number.
void AddPageErrors(std::string& errorText, std::int32_t n, const std::string& pageErrors) {
  if (pageErrors.empty()) return;
  errorText += (errorText.empty() ? "" : "\r\n") + std::string("Page ") + IntToText(n) + ": " + pageErrors;
}

// Rendered pages are encoded and written on other threads while the next page renders. Each page but the last
// is handed over as a 24-bit copy (what the format writes), so the renderer keeps its page
// bitmap and a page waiting to be written holds three bytes a pixel, not four; the last page, with nothing
// to render after it, is handed over as it is, or written on this thread when no other page is being
// written. A page's file is created once the page has rendered and no earlier page has failed to be written,
// so a failure still leaves the files of the pages before it (and at most those of the pages that were being
// written with it).
void RenderPagesWritingApart(TRenderRun& run, TPDFPageTree& tree, std::int32_t first, std::int32_t last,
                             std::int32_t format, std::int32_t quality, const std::u16string& fileNamePattern,
                             std::string& errorText) {
  using TWritten = std::unique_ptr<TBitmap>;
  std::deque<std::future<TWritten>> writing;
  std::vector<TWritten> spare;
  // Takes back the bitmap of the oldest page being written; get() passes on its failure.
  const auto finishOldest = [&] {
    spare.push_back(writing.front().get());
    writing.pop_front();
  };
  TMemoryStream unused;  // these formats record nothing while they render
  for (std::int32_t n = first; n <= last; ++n) {
    std::string pageErrors;
    try {
      run.Render(tree.GetPage(n), format, unused, pageErrors);
    } catch (const TPageNotDrawn& error) {
      throw PageNotDrawn(n, error);
    }
    AddPageErrors(errorText, n, pageErrors);
    while (!writing.empty() &&
           (writing.size() >= kWritersAtOnce || writing.front().wait_for(std::chrono::seconds(0)) == std::future_status::ready))
      finishOldest();
    if (n == last && writing.empty()) {
      // Nothing would be written alongside it (a one-page range, or the writers have caught up): handing the
      // page to a thread would only add the wait for that thread to be scheduled, which on a busy machine is
      // longer than a small page takes.
      TPageFile(fileNamePattern, n).Write([&](TStream& stream) { run.Write(format, quality, stream); });
      break;
    }
    TWritten page;
    if (n == last) {
      page = std::move(run.Renderer.Bitmap);
      run.Renderer.Bitmap = std::make_unique<TBitmap>();
    } else {
      if (spare.empty()) {
        page = std::make_unique<TBitmap>();
      } else {
        page = std::move(spare.back());
        spare.pop_back();
      }
      page->AssignAs24Bits(*run.Renderer.Bitmap);
    }
    auto file = std::make_unique<TPageFile>(fileNamePattern, n);
    writing.push_back(std::async(std::launch::async, [format, quality, dpi = run.Renderer.DPI, page = std::move(page),
                                                      file = std::move(file)]() mutable {
      file->Write([&](TStream& stream) { TRenderRun::WriteBitmap(format, quality, dpi, *page, stream); });
      return std::move(page);
    }));
  }
  while (!writing.empty()) finishOldest();
}

}  // namespace

std::int32_t RenderPagesToFiles(TPDFPageTree& tree, std::int32_t first, std::int32_t last, double dpi,
                                std::int32_t format, std::int32_t quality, const std::u16string& fileNamePattern,
                                const TGDIPlusSettings& settings, std::string& errorText,
                                const TPVXOCGStateList& ocgStates) {
  errorText.clear();
  TRenderRun run(format, dpi, settings, ocgStates);
  if (WritesApart(format)) {
    RenderPagesWritingApart(run, tree, first, last, format, quality, fileNamePattern, errorText);
    return 1;
  }
  for (std::int32_t n = first; n <= last; ++n) {
    // The formats that record while they render write into the page's file from the start.
    std::string pageErrors;
    TPageFile(fileNamePattern, n).Write([&](TStream& stream) {
      if (format == kFormatBMP) {
        run.RenderBMP(tree.GetPage(n), stream, pageErrors);
      } else {
        run.Render(tree.GetPage(n), format, stream, pageErrors);
        run.Write(format, quality, stream);
      }
    });
    AddPageErrors(errorText, n, pageErrors);
  }
  return 1;
}

std::int32_t RenderPageToStream(TPDFPageTree& tree, std::int32_t page, std::int32_t format, double dpi,
                                std::int32_t quality, const TGDIPlusSettings& settings, TStream& stream,
                                std::string& errorText, std::int32_t renderBox, const TPVXOCGStateList& ocgStates,
                                const std::atomic<bool>* cancelled) {
  TRenderRun run(format, dpi, settings, ocgStates);
  run.Renderer.RenderBox = renderBox;
  if (format != kFormatBMP) {
    run.Render(tree.GetPage(page), format, stream, errorText);
    run.Write(format, quality, stream);
    return 1;
  }
  // A bitmap goes the way the range render writes one: a large page in bands, never held whole at 32 bits.
  const std::int64_t start = stream.Position();
  try {
    if (!run.RenderBMP(tree.GetPage(page), stream, errorText, cancelled)) return 0;
  } catch (const std::exception&) {
    // A page that could not be drawn at all is the caller's to hear of; a bitmap that cannot be written whole
    // leaves what was written, and the header is still patched below.
    if (stream.Position() == start) throw;
  }
  stream.SetPosition(0);
  if (stream.Size() >= 48) {
    // The horizontal and vertical pixels per metre of the bitmap header.
    const auto perMetre = static_cast<std::int32_t>(std::trunc(run.Renderer.DPI * 1000 / 25.4));
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(perMetre), static_cast<std::uint8_t>(perMetre >> 8),
                                   static_cast<std::uint8_t>(perMetre >> 16), static_cast<std::uint8_t>(perMetre >> 24)};
    stream.SetPosition(38);
    stream.Write(bytes, 4);
    stream.Write(bytes, 4);
  }
  return 1;
}

std::int32_t RenderPageAreaToStream(TPDFPageTree& tree, std::int32_t page, double dpi, TPageArea& area,
                                    const TGDIPlusSettings& settings, TStream& stream, std::string& errorText,
                                    std::int32_t renderBox, const TPVXOCGStateList& ocgStates,
                                    const std::atomic<bool>* cancelled) {
  TRenderRun run(kFormatBMP, dpi, settings, ocgStates);
  TPDFRenderer& renderer = run.Renderer;
  renderer.RenderBox = renderBox;
  run.StartPage(tree.GetPage(page));
  if (renderer.DPI == 0) renderer.DPI = 1;  // as RenderPage takes it
  const TPageFrame frame = PageFrameOf(renderer);
  area.PageWidth = PixelSize(frame.Width, renderer.DPI);
  area.PageHeight = PixelSize(frame.Height, renderer.DPI);
  const auto cut = [](std::int32_t start, std::int32_t length, std::int32_t size, std::int32_t& cutStart,
                      std::int32_t& cutLength) {
    cutStart = std::clamp(start, 0, size);
    cutLength = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(std::int64_t{start} + std::max(length, 0), cutStart, size) - cutStart);
  };
  cut(area.Left, area.Width, area.PageWidth, area.Left, area.Width);
  cut(area.Top, area.Height, area.PageHeight, area.Top, area.Height);
  if (area.Width == 0 || area.Height == 0) return 1;
  renderer.BandLeft = area.Left;
  renderer.BandWidth = area.Width;
  renderer.BandTop = area.Top;
  renderer.BandHeight = area.Height;
  renderer.Cancelled = cancelled;
  run.RenderStartedPage(kFormatBMP, stream, errorText);
  renderer.Cancelled = nullptr;
  if (cancelled && cancelled->load(std::memory_order_relaxed)) return 0;
  run.Write(kFormatBMP, 0, stream);
  return 1;
}

std::int32_t PrintPages(TPDFPageTree& tree, TPVXPrinter& printer, std::int32_t first, std::int32_t last,
                        std::uint8_t options, const TGDIPlusSettings& settings) {
  TPrinterCanvas* canvas = printer.Canvas();
  if (!canvas) return 1;
  TRenderRun run(kFormatBMP, canvas->Font.PixelsPerInch, settings, {});
  TPDFRenderer& renderer = run.Renderer;
  renderer.Kind = TPDFRenderKind::Printer;
  const std::uint8_t scaling = options & 0x0F;
  renderer.PrintScaling = scaling == 1 || scaling == 2 ? scaling : 0;
  renderer.PrintAutoRotate = (options & 0x10) != 0;
  for (std::int32_t n = first; n <= last; ++n) {
    if (n > first) printer.NewPage();
    const TDeviceContext* handle = printer.Handle();
    renderer.PrinterCanvas = printer.Canvas();
    renderer.PrinterPage = {printer.PageWidth(),
                            printer.PageHeight(),
                            GetDeviceCaps(handle, TDeviceCap::PhysicalWidth),
                            GetDeviceCaps(handle, TDeviceCap::PhysicalHeight),
                            GetDeviceCaps(handle, TDeviceCap::PhysicalOffsetX),
                            GetDeviceCaps(handle, TDeviceCap::PhysicalOffsetY)};
    run.StartPage(tree.GetPage(n));
    renderer.RenderPage();
  }
  return 1;
}

}  // namespace pvx
