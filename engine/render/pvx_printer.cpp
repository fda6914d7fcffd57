/*
 * Passes each step of a print job straight to the platform printer and tests the pointer on every
 * call, so the same sequence of calls runs through without effect when there is none.
 */
#include "engine/render/pvx_printer.h"

#include <string>

namespace pvx {

void TPVXPrinter::SetTitle(std::string_view title) {
  // Copied, so the caller's characters need not outlive this call.
  if (Printer != nullptr) Printer->Title = std::string(title);
}

void TPVXPrinter::BeginDoc() {
  if (Printer != nullptr) Printer->BeginDoc();
}

void TPVXPrinter::EndDoc() {
  if (Printer != nullptr) Printer->EndDoc();
}

void TPVXPrinter::NewPage() {
  if (Printer != nullptr) Printer->NewPage();
}

TPrinterCanvas* TPVXPrinter::Canvas() { return Printer != nullptr ? &Printer->Canvas() : nullptr; }

TDeviceContext* TPVXPrinter::Handle() { return Printer != nullptr ? &Printer->Handle() : nullptr; }

// A caller that divides by this size must rule out 0 first.
std::int32_t TPVXPrinter::PageWidth() const { return Printer != nullptr ? Printer->PageWidth() : 0; }

std::int32_t TPVXPrinter::PageHeight() const { return Printer != nullptr ? Printer->PageHeight() : 0; }

void ListPrinters(TParvixStringList& list) {
  // The list is not cleared here, so earlier entries stay ahead of these.
  for (const std::string& name : EnumPrinters()) list.Add(name);
}

}  // namespace pvx
