// Printing the open document: the print dialog with the print server's printers and the page range, and
// the print command of the preview that hands the chosen range to the engine.
#pragma once

#include <QDialog>
#include <cstdint>
#include <string>
#include <vector>

#include "workbench/pages/dialog_services.h"

class QComboBox;
class QDialogButtonBox;
class QSpinBox;

namespace pvx {

class TParvix;

class TPrintDialog : public QDialog {
public:
  // printers in UTF-8, the print server's order; the range runs from page 1 to pageCount and starts whole.
  TPrintDialog(QWidget* owner, const std::vector<std::string>& printers, std::int32_t pageCount);

  QComboBox& PrinterCombo() { return *fPrinters; }
  QSpinBox& FromSpin() { return *fFrom; }
  QSpinBox& ToSpin() { return *fTo; }
  QDialogButtonBox& Buttons() { return *fButtons; }

  std::u16string PrinterName() const;
  std::int32_t FromPage() const;
  std::int32_t ToPage() const;

private:
  QComboBox* fPrinters;
  QSpinBox* fFrom;
  QSpinBox* fTo;
  QDialogButtonBox* fButtons;
};

// Shows the print dialog over the open document and prints the chosen range on the chosen printer, at
// actual size, turned and centred where the page lies crosswise, as a job with that title. Does nothing
// without a document; a printer that fails is reported.
void PrintDocument(const TPageContext& context, TParvix* pdf, const std::u16string& jobTitle);

}  // namespace pvx
