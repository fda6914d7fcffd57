/*
 * Asks for a printer and a page range in a modal dialog, then prints that range of the open
 * document off the window's thread. The dialog copies the printer list and page count into its
 * widgets once, and the accessors read the widgets back, so they can be used only while the dialog
 * lives. An exception from the engine crosses back as text and is shown after the work has ended.
 */
#include "workbench/pages/print_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <atomic>
#include <exception>
#include <string>

#include "engine/api/parvix.h"
#include "platform/print/printer.h"
#include "workbench/pages/background_work.h"

namespace pvx {

namespace {

constexpr std::int32_t kActualSize = 0;
constexpr std::int32_t kAutoRotateCenter = 1;

}  // namespace

TPrintDialog::TPrintDialog(QWidget* owner, const std::vector<std::string>& printers, std::int32_t pageCount)
    : QDialog(owner),
      fPrinters(new QComboBox(this)),
      fFrom(new QSpinBox(this)),
      fTo(new QSpinBox(this)),
      fButtons(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this)) {
  setWindowTitle("Print");
  for (const std::string& printer : printers) fPrinters->addItem(QString::fromStdString(printer));
  // A page count of 0 still gives the usable range 1 to 1; with 12 pages both boxes accept 1 to 12
  // and start at 1 and 12.
  for (QSpinBox* spin : {fFrom, fTo}) spin->setRange(1, std::max(pageCount, 1));
  fFrom->setValue(1);
  fTo->setValue(std::max(pageCount, 1));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  auto* printerLabel = new QLabel("&Printer:", this);
  printerLabel->setBuddy(fPrinters);
  form->addRow(printerLabel, fPrinters);
  auto* range = new QHBoxLayout;
  range->addWidget(fFrom);
  range->addWidget(new QLabel("to", this));
  range->addWidget(fTo);
  auto* rangeLabel = new QLabel("Pages &from:", this);
  rangeLabel->setBuddy(fFrom);
  form->addRow(rangeLabel, range);
  layout->addLayout(form);
  if (printers.empty()) layout->addWidget(new QLabel("No printer is installed.", this));
  layout->addWidget(fButtons);
  // Without a printer the dialog still opens, so that the user sees why, but it can only be
  // cancelled.
  fButtons->button(QDialogButtonBox::Ok)->setEnabled(!printers.empty());
  connect(fButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(fButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

std::u16string TPrintDialog::PrinterName() const { return fPrinters->currentText().toStdU16String(); }

std::int32_t TPrintDialog::FromPage() const { return fFrom->value(); }

std::int32_t TPrintDialog::ToPage() const { return fTo->value(); }

void PrintDocument(const TPageContext& context, TParvix* pdf, const std::u16string& jobTitle) {
  // This has to come before the dialog is built, because building it already asks pdf for its page
  // count.
  if (!DocumentIsOpen(context, pdf)) return;
  TPrintDialog dialog(context.Owner, EnumPrinters(), pdf->PageCount());
  CenterOnOwner(dialog, context.Owner);
  if (context.RunModal(dialog) != QDialog::Accepted || dialog.PrinterName().empty()) return;
  // The dialog's widgets belong to the window's thread: the job's settings are read here.
  const std::u16string printer = dialog.PrinterName();
  const std::int32_t from = dialog.FromPage();
  const std::int32_t to = dialog.ToPage();
  const std::int32_t options = pdf->BuildPrintOptions(kActualSize, kAutoRotateCenter, jobTitle);
  // The pages are rendered for the printer off the window's thread. The engine lets a printer that goes away
  // mid-job reach its caller; the command ends with a message instead of taking the window down.
  std::string failure;
  // The false goes with work that ignores the cancel flag: a job that has started is not cancelled
  // from here.
  const TWorkEnd end = TBackgroundWork::Run(context.Owner, "Print", "Printing...", false, [&](const std::atomic<bool>&) {
    try {
      pdf->PrintPages(printer, from, to, options);
    } catch (const std::exception& error) {
      failure = error.what();
    }
  });
  // If the window closed during the job, the failure is dropped, since no window is left to show
  // it over.
  if (end != TWorkEnd::WindowClosed && !failure.empty())
    context.Message(u"The document could not be printed: " + QString::fromUtf8(failure).toStdU16String(),
                    TMessageIcon::Error);
}

}  // namespace pvx
