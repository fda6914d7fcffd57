/*
 * Draws print jobs into a temporary PDF through cairo and submits that file to a CUPS queue.
 * SetPrinter reads the queue's paper and resolution into fGeometry, which the device context holds
 * by reference, so the canvas follows a change of printer without being rebuilt. BeginDoc makes
 * the file and its surface, and StartPage opens a cairo context in printer pixels and gives it to
 * the device context, where drawing goes until NewPage or EndDoc withdraws it. An open page is
 * what marks a job as running.
 */
#include "platform/print/printer.h"

#include <unistd.h>

#include <cairo-pdf.h>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/cairo_surfaces.h"
#include "platform/os/file_names.h"
#include "platform/print/cups_library.h"

namespace pvx {

namespace {

// What a printer that does not tell its paper or resolution is taken to have: A4 without margins.
constexpr int kDefaultWidth = 21000;  // hundredths of a millimetre
constexpr int kDefaultLength = 29700;
constexpr std::int32_t kDefaultPixelsPerInch = 300;

struct THttpDeleter {
  void operator()(http_t* http) const { CupsLibrary().Close(http); }
};
using THttp = std::unique_ptr<http_t, THttpDeleter>;

struct TDestDeleter {
  void operator()(cups_dest_t* dest) const { CupsLibrary().FreeDests(1, dest); }
};
using TDest = std::unique_ptr<cups_dest_t, TDestDeleter>;

struct TDestInfoDeleter {
  void operator()(cups_dinfo_t* info) const { CupsLibrary().FreeDestInfo(info); }
};

// A connection of our own to the configured print server (a host or a local socket), so that only the
// server's queues are seen and never printers discovered on the network.
THttp ConnectServer() {
  const TCupsLibrary& cups = CupsLibrary();
  // Blocks for up to 5000 milliseconds while connecting, over any address family; the result is
  // null on failure, which the callers handle.
  return THttp(cups.Connect(cups.Server(), cups.Port(), nullptr, AF_UNSPEC, cups.Encryption(), 1, 5000, nullptr));
}

// The named printer, or the default one for an empty name.
TDest FindDest(http_t* http, const std::string& name) {
  // CUPS takes a null connection to mean its own default one, which would bypass ConnectServer.
  if (http == nullptr) return nullptr;
  return TDest(CupsLibrary().GetNamedDest(http, name.empty() ? nullptr : name.c_str(), nullptr));
}

// An inch is 2540 hundredths of a millimetre: A4's width of 21000 at 300 pixels per inch gives
// 2480.3, rounded to 2480.
std::int32_t ToPixels(int hundredthsOfMillimetre, std::int32_t pixelsPerInch) {
  return static_cast<std::int32_t>(std::lround(hundredthsOfMillimetre * static_cast<double>(pixelsPerInch) / 2540.0));
}

// Starts from the defaults and replaces paper and resolution separately, each only by a usable
// answer, so a missing printer still gets a complete geometry.
TPrinterGeometry ReadGeometry(http_t* http, cups_dest_t* dest) {
  cups_size_t size{};
  size.width = kDefaultWidth;
  size.length = kDefaultLength;
  std::int32_t pixelsPerInch = kDefaultPixelsPerInch;
  if (dest != nullptr) {
    std::unique_ptr<cups_dinfo_t, TDestInfoDeleter> info(CupsLibrary().CopyDestInfo(http, dest));
    cups_size_t media{};
    // The reported media is taken whole or not at all: positive sides, no negative margins and
    // some printable area left between them, else A4 stays.
    if (info && CupsLibrary().GetDestMediaDefault(http, dest, info.get(), 0, &media) && media.width > 0 && media.length > 0 &&
        media.left >= 0 && media.right >= 0 && media.top >= 0 && media.bottom >= 0 &&
        media.left + media.right < media.width && media.top + media.bottom < media.length)
      size = media;
    ipp_attribute_t* resolution = info ? CupsLibrary().FindDestDefault(http, dest, info.get(), "printer-resolution") : nullptr;
    if (resolution != nullptr) {
      int horizontal = 0;
      ipp_res_t units = IPP_RES_PER_INCH;
      const int vertical = CupsLibrary().GetResolution(resolution, 0, &horizontal, &units);
      // 118 dots per centimetre become 299.72 per inch and round to 300; results outside 72 to
      // 4800 leave the default in place.
      const double perInch = units == IPP_RES_PER_CM ? vertical * 2.54 : vertical;
      if (perInch >= 72 && perInch <= 4800) pixelsPerInch = static_cast<std::int32_t>(std::lround(perInch));
    }
  }
  TPrinterGeometry geometry;
  geometry.PaperWidth = size.width * 72.0 / 2540.0;
  geometry.PaperHeight = size.length * 72.0 / 2540.0;
  geometry.PixelsPerInch = pixelsPerInch;
  geometry.PhysicalWidth = ToPixels(size.width, pixelsPerInch);
  geometry.PhysicalHeight = ToPixels(size.length, pixelsPerInch);
  geometry.PhysicalOffsetX = ToPixels(size.left, pixelsPerInch);
  geometry.PhysicalOffsetY = ToPixels(size.top, pixelsPerInch);
  geometry.PageWidth = ToPixels(size.width - size.left - size.right, pixelsPerInch);
  geometry.PageHeight = ToPixels(size.length - size.top - size.bottom, pixelsPerInch);
  return geometry;
}

// The low byte is red, then come green and blue, so 0xFF8000 gives red 0, green about 0.5 and blue
// 1.
void SetSourceColor(cairo_t* target, TColor color) {
  cairo_set_source_rgb(target, (color & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0, ((color >> 16) & 0xFF) / 255.0);
}

}  // namespace

void TPrinterDeviceContext::PaintPath(const TGdiPath& path, bool fill, bool stroke) {
  if (fTarget == nullptr) return;
  const bool filled = fill && Brush().Style == TBrushStyle::bsSolid;
  const bool stroked = stroke && Pen().Style == TPenStyle::psSolid;
  if (!filled && !stroked) return;
  // Filling closes every figure, and a stroke after a fill follows the closed outline as GDI's does.
  AppendGdiPath(fTarget, path, fill, 0);
  if (filled) {
    cairo_set_fill_rule(fTarget, PolyFillMode() == TPolyFillMode::pfmWinding ? CAIRO_FILL_RULE_WINDING
                                                                            : CAIRO_FILL_RULE_EVEN_ODD);
    SetSourceColor(fTarget, Brush().Color);
    // The path is kept for the stroke; cairo_new_path at the end drops it, so the next figure does
    // not include this one.
    cairo_fill_preserve(fTarget);
  }
  if (stroked) {
    // cairo draws nothing for a line of width 0, so such a pen becomes one printer pixel wide.
    cairo_set_line_width(fTarget, std::max(1, Pen().Width));
    cairo_set_line_cap(fTarget, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(fTarget, CAIRO_LINE_JOIN_ROUND);
    SetSourceColor(fTarget, Pen().Color);
    cairo_stroke_preserve(fTarget);
  }
  cairo_new_path(fTarget);
}

void TPrinterDeviceContext::PaintBitmap(const TRect& dest, const TBitmap& bitmap, const TRect& source) {
  // The scale below divides by the source size, and a zero scale would leave the cairo context in
  // an error state for the rest of the page.
  if (fTarget == nullptr || dest.Width() == 0 || dest.Height() == 0 || source.Width() == 0 || source.Height() == 0)
    return;
  TCairoSurface picture = CopyBitmap(bitmap);
  cairo_save(fTarget);
  cairo_translate(fTarget, dest.Left, dest.Top);
  cairo_scale(fTarget, static_cast<double>(dest.Width()) / source.Width(),
              static_cast<double>(dest.Height()) / source.Height());
  cairo_rectangle(fTarget, source.Left, source.Top, source.Width(), source.Height());
  cairo_clip(fTarget);
  cairo_set_source_surface(fTarget, picture.get(), 0, 0);
  cairo_paint(fTarget);
  cairo_restore(fTarget);
}

// A null context fails the cast and gives 0. The values come from the stored geometry, so they can
// be read outside a job too.
std::int32_t GetDeviceCaps(const TDeviceContext* context, TDeviceCap index) {
  const auto* printer = dynamic_cast<const TPrinterDeviceContext*>(context);
  if (printer == nullptr) return 0;
  const TPrinterGeometry& geometry = printer->Geometry();
  switch (index) {
    case TDeviceCap::HorzRes: return geometry.PageWidth;
    case TDeviceCap::VertRes: return geometry.PageHeight;
    case TDeviceCap::LogPixelsX:
    case TDeviceCap::LogPixelsY: return geometry.PixelsPerInch;
    case TDeviceCap::PhysicalWidth: return geometry.PhysicalWidth;
    case TDeviceCap::PhysicalHeight: return geometry.PhysicalHeight;
    case TDeviceCap::PhysicalOffsetX: return geometry.PhysicalOffsetX;
    case TDeviceCap::PhysicalOffsetY: return geometry.PhysicalOffsetY;
  }
  return 0;
}

TPrinterCanvas::TPrinterCanvas(std::unique_ptr<TPrinterDeviceContext> context)
    : TCanvas(std::move(context)), fContext(static_cast<TPrinterDeviceContext&>(Handle())) {}

void TPrinterCanvas::TextOut(std::int32_t x, std::int32_t y, std::string_view text) {
  cairo_t* target = fContext.Target();
  if (target == nullptr || text.empty()) return;
  const std::string shown(text);
  cairo_save(target);
  cairo_select_font_face(target, Font.Name.c_str(), CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  // Points become printer pixels: size 10 at 300 pixels per inch is 41.67.
  cairo_set_font_size(target, Font.Size * static_cast<double>(Font.PixelsPerInch) / 72.0);
  cairo_font_extents_t font{};
  cairo_font_extents(target, &font);
  cairo_text_extents_t extents{};
  cairo_text_extents(target, shown.c_str(), &extents);
  if (Brush.Style == TBrushStyle::bsSolid) {
    cairo_rectangle(target, x, y, extents.x_advance, font.height);
    SetSourceColor(target, Brush.Color);
    cairo_fill(target);
  }
  // cairo places text by its baseline, so the ascent is added to make y the top of the cell.
  cairo_move_to(target, x, y + font.ascent);
  SetSourceColor(target, Font.Color);
  cairo_show_text(target, shown.c_str());
  cairo_restore(target);
}

// The canvas comes first because SetPrinter writes its font's resolution. Its context refers to
// fGeometry, which is declared before fCanvas and so outlives it.
TPrinter::TPrinter() {
  fCanvas = std::make_unique<TPrinterCanvas>(std::make_unique<TPrinterDeviceContext>(fGeometry));
  SetPrinter("", "", "");
}

// A job still open here is dropped: its pages are closed and the file is deleted without reaching
// the queue.
TPrinter::~TPrinter() {
  ClosePages();
  if (!fDocumentPath.empty()) std::remove(fDocumentPath.c_str());
}

// Refused during a job because the open page was scaled and clipped with the old geometry. A
// printer that is not found raises no error here: the name is kept as given and the default paper
// and resolution apply.
void TPrinter::SetPrinter(std::string_view device, std::string_view, std::string_view) {
  if (Printing()) throw EPrinter("Cannot change the printer while printing");
  THttp http = ConnectServer();
  TDest dest = FindDest(http.get(), std::string(device));
  fName = dest ? dest->name : std::string(device);
  fGeometry = ReadGeometry(http.get(), dest.get());
  fCanvas->Font.PixelsPerInch = fGeometry.PixelsPerInch;
}

void TPrinter::StartPage() {
  fPage = cairo_create(fSurface);
  // Printer pixels from the printable area's corner, as the callers draw; nothing lands outside that area.
  const double pointsPerPixel = 72.0 / fGeometry.PixelsPerInch;
  cairo_scale(fPage, pointsPerPixel, pointsPerPixel);
  // Applied after the scale, so offsets count in pixels: 50 at 300 pixels per inch moves the
  // origin 12 points.
  cairo_translate(fPage, fGeometry.PhysicalOffsetX, fGeometry.PhysicalOffsetY);
  cairo_rectangle(fPage, 0, 0, fGeometry.PageWidth, fGeometry.PageHeight);
  cairo_clip(fPage);
  Context().SetTarget(fPage);
}

TPrinterDeviceContext& TPrinter::Context() { return static_cast<TPrinterDeviceContext&>(fCanvas->Handle()); }

void TPrinter::ClosePages() {
  Context().SetTarget(nullptr);
  if (fPage != nullptr) {
    cairo_show_page(fPage);
    cairo_destroy(fPage);
    fPage = nullptr;
  }
  if (fSurface != nullptr) {
    // Finishing writes the rest of the PDF to disk, so the file is complete when EndDoc sends it.
    cairo_surface_finish(fSurface);
    cairo_surface_destroy(fSurface);
    fSurface = nullptr;
  }
}

void TPrinter::BeginDoc() {
  if (Printing()) throw EPrinter("Printing in progress");
  std::string path = TempFolder() + "pvx-print-XXXXXX";
  // mkstemp creates the file and writes its unique name into path; the handle can be closed
  // because cairo opens the file by name.
  const int handle = mkstemp(path.data());
  if (handle < 0) throw EPrinter("Cannot create the print document");
  close(handle);
  fDocumentPath = path;
  fSurface = cairo_pdf_surface_create(path.c_str(), fGeometry.PaperWidth, fGeometry.PaperHeight);
  // cairo reports failure through a surface in an error state, not a null pointer. Everything is
  // undone, so a later BeginDoc can start afresh.
  if (cairo_surface_status(fSurface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(fSurface);
    fSurface = nullptr;
    std::remove(fDocumentPath.c_str());
    fDocumentPath.clear();
    throw EPrinter("Cannot create the print document");
  }
  StartPage();
}

void TPrinter::NewPage() {
  if (!Printing()) throw EPrinter("Printer is not currently printing");
  Context().SetTarget(nullptr);
  cairo_show_page(fPage);
  cairo_destroy(fPage);
  StartPage();
}

void TPrinter::EndDoc() {
  if (!Printing()) throw EPrinter("Printer is not currently printing");
  // Read while the surface still exists, as ClosePages destroys it.
  const cairo_status_t status = cairo_surface_status(fSurface);
  ClosePages();
  const std::string path = std::move(fDocumentPath);
  // A moved-from string has no promised content, so it is cleared; the destructor then has nothing
  // to remove.
  fDocumentPath.clear();
  int job = 0;
  if (status == CAIRO_STATUS_SUCCESS) {
    THttp http = ConnectServer();
    if (http) job = CupsLibrary().PrintFile(http.get(), fName.c_str(), path.c_str(), Title.c_str(), 0, nullptr);
  }
  // Removed before either throw, so a failed job leaves no file behind.
  std::remove(path.c_str());
  if (status != CAIRO_STATUS_SUCCESS) throw EPrinter(std::string("Cannot make the print document: ") +
                                                      cairo_status_to_string(status));
  if (job <= 0) throw EPrinter("The printer \"" + fName + "\" did not accept the job: " + CupsLibrary().LastErrorString());
  fJobId = job;
}

std::vector<std::string> EnumPrinters() {
  std::vector<std::string> names;
  // Listing is asked for before anything prints; without the library there is no server to list, as when
  // it cannot be reached.
  try {
    CupsLibrary();
  } catch (const EPrinter&) {
    return names;
  }
  THttp http = ConnectServer();
  if (!http) return names;
  cups_dest_t* dests = nullptr;
  const int count = CupsLibrary().GetDests(http.get(), &dests);
  for (int i = 0; i < count; ++i)
    // Instances are saved option sets of a printer listed already.
    if (dests[i].instance == nullptr) names.emplace_back(dests[i].name);
  // The names have been copied into strings by now, so the array can go.
  CupsLibrary().FreeDests(count, dests);
  return names;
}

}  // namespace pvx
