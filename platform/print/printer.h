// The printer object: one printer chosen by name, its paper and resolution, and a print job whose pages are
// drawn on a device context in printer pixels. Pages become a PDF document (cairo) that goes to the CUPS
// queue of that printer when the job ends. Also the list of the printers the print server offers.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gdi/canvas.h"
#include "platform/gdi/device_context.h"
#include "platform/print/printer_error.h"

namespace pvx {

// The paper of a printer in printer pixels; the printable area starts at the offsets.
struct TPrinterGeometry {
  double PaperWidth = 0;  // points
  double PaperHeight = 0;
  std::int32_t PixelsPerInch = 0;
  std::int32_t PhysicalWidth = 0;
  std::int32_t PhysicalHeight = 0;
  std::int32_t PhysicalOffsetX = 0;
  std::int32_t PhysicalOffsetY = 0;
  std::int32_t PageWidth = 0;
  std::int32_t PageHeight = 0;
};

// Indexes of GetDeviceCaps, named after the device capabilities the callers ask for.
enum class TDeviceCap : std::uint8_t {
  HorzRes,
  VertRes,
  LogPixelsX,
  LogPixelsY,
  PhysicalWidth,
  PhysicalHeight,
  PhysicalOffsetX,
  PhysicalOffsetY,
};

// A device context that draws on the open page of a print job; outside a page it draws nothing.
class TPrinterDeviceContext : public TDeviceContext {
public:
  explicit TPrinterDeviceContext(const TPrinterGeometry& geometry) : fGeometry(geometry) {}

  const TPrinterGeometry& Geometry() const { return fGeometry; }
  // The page to draw on, or nullptr; the context is not owned.
  void SetTarget(cairo_t* target) { fTarget = target; }
  cairo_t* Target() const { return fTarget; }

protected:
  void PaintPath(const TGdiPath& path, bool fill, bool stroke) override;
  void PaintBitmap(const TRect& dest, const TBitmap& bitmap, const TRect& source) override;

private:
  const TPrinterGeometry& fGeometry;
  cairo_t* fTarget = nullptr;
};

// A device capability of a printer's device context; 0 for other contexts and unknown indexes.
std::int32_t GetDeviceCaps(const TDeviceContext* context, TDeviceCap index);

struct TPrinterFont {
  std::string Name = "Arial";
  std::int32_t Size = 10;  // points
  TColor Color = 0;
  std::int32_t PixelsPerInch = 0;  // the printer's vertical resolution
};

class TPrinterCanvas : public TCanvas {
public:
  explicit TPrinterCanvas(std::unique_ptr<TPrinterDeviceContext> context);

  TPrinterFont Font;

  // Writes the text with its top left corner at (x, y), filling the cell with the brush unless it is clear.
  void TextOut(std::int32_t x, std::int32_t y, std::string_view text);

private:
  TPrinterDeviceContext& fContext;
};

class TPrinter {
public:
  // Points at the print server's default printer.
  TPrinter();
  ~TPrinter();
  TPrinter(const TPrinter&) = delete;
  TPrinter& operator=(const TPrinter&) = delete;

  // Points at the printer named device (empty: the default printer) and reads its paper and resolution.
  // driver and port mean nothing to the print server and are ignored. Throws EPrinter while printing.
  void SetPrinter(std::string_view device, std::string_view driver, std::string_view port);
  const std::string& PrinterName() const { return fName; }

  // The job name that the print queue shows.
  std::string Title;

  // Starts a job with its first page. Throws EPrinter when a job is already running or the page document
  // cannot be made.
  void BeginDoc();
  // Ends the last page and hands the document to the printer's queue; throws EPrinter when the queue refuses
  // it (the job is over either way).
  void EndDoc();
  // Ends the current page and starts the next; throws EPrinter outside a job.
  void NewPage();
  bool Printing() const { return fPage != nullptr; }
  // The queue's number of the last job handed over, 0 before any.
  std::int32_t JobId() const { return fJobId; }

  TPrinterCanvas& Canvas() { return *fCanvas; }
  TDeviceContext& Handle() { return fCanvas->Handle(); }
  // The printable area in printer pixels.
  std::int32_t PageWidth() const { return fGeometry.PageWidth; }
  std::int32_t PageHeight() const { return fGeometry.PageHeight; }

private:
  TPrinterDeviceContext& Context();
  void StartPage();
  void ClosePages();

  std::string fName;
  TPrinterGeometry fGeometry;
  std::unique_ptr<TPrinterCanvas> fCanvas;
  std::string fDocumentPath;
  cairo_surface_t* fSurface = nullptr;
  cairo_t* fPage = nullptr;
  std::int32_t fJobId = 0;
};

// The names of the printers and printer classes the print server offers, in its order; empty when it
// cannot be reached or the print library cannot be loaded (a TPrinter then says why).
std::vector<std::string> EnumPrinters();

}  // namespace pvx
