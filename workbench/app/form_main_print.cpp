// The preview's Print command.
#include "workbench/app/application_title.h"
#include "workbench/app/form_main.h"
#include "workbench/pages/print_dialog.h"

namespace pvx {

void TFormMain::dxBarLargeButtonPrintClick() { PrintDocument(PageContext(), FPDF.get(), FromQString(ApplicationTitle())); }

}  // namespace pvx
