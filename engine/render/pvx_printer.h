// The print job that the page printing draws on: a thin face over the platform printer object, already
// pointed at the chosen printer by its creator, and the list of installed printers.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/core/string_list.h"
#include "engine/core/tobject.h"
#include "platform/print/printer.h"

namespace pvx {

class TPVXPrinter : public TObject {
public:
  // The printer object is not owned; nullptr makes every operation do nothing.
  explicit TPVXPrinter(TPrinter* printer) : Printer(printer) {}

  // The job name the print queue shows.
  void SetTitle(std::string_view title);
  void BeginDoc();
  void EndDoc();
  // Ends the current page and starts the next.
  void NewPage();
  // What the renderer draws on; nullptr without a printer.
  TPrinterCanvas* Canvas();
  TDeviceContext* Handle();
  // The printable area in device pixels; 0 without a printer.
  std::int32_t PageWidth() const;
  std::int32_t PageHeight() const;

  TPrinter* Printer;
};

// Appends the names of the local printers and printer connections, in UTF-8 and in the order the platform
// gives them; nothing when there is none or they cannot be listed.
void ListPrinters(TParvixStringList& list);

}  // namespace pvx
