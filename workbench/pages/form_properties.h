// "Document Properties": the open document's information, security summary, fonts, initial view and
// custom properties, with the edited description, initial view and viewer preferences written back on OK.
#pragma once

#include <QDialog>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "workbench/pages/dialog_services.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;

namespace pvx {

class TParvix;

// Text of an answer code of GetSecurityInfo; empty for an unknown code.
std::u16string SecurityInfoText(std::int32_t code);

// Text of a font type code of FontType; empty for an unknown code.
std::u16string FontTypeText(std::int32_t code);

// The parts of text between separators: "a,,b" gives a, an empty part and b; an empty text one empty part.
std::vector<std::u16string> SplitText(const std::u16string& text, const std::u16string& separator);

class TFormProperties : public QDialog {
public:
  // The custom-property buttons work on document at once.
  TFormProperties(QWidget* owner, TParvix& document);

  QPushButton* ButtonOK;
  QPushButton* ButtonCancel;
  QLabel* LabelFileName;
  QTabWidget* PageControl;
  QWidget* TabSheetDescription;
  QWidget* TabSheetSecurity;
  QWidget* TabSheetFonts;
  QWidget* TabSheetInitialView;
  QWidget* TabSheetCustom;

  QLineEdit* EditTitle;
  QLineEdit* EditAuthor;
  QLineEdit* EditSubject;
  QPlainTextEdit* MemoKeywords;
  QLabel* LabelCreated;
  QLabel* LabelModified;
  QLabel* LabelProducer;
  QLabel* LabelCreator;
  QLabel* LabelPDFVersion;
  QLabel* LabelNumberofPages;
  QLabel* LabelFastWebView;

  // The values of the security summary, in the order of SecurityQueries.
  std::array<QLabel*, 10> LabelsSecurity;

  QTreeWidget* ListViewFonts;

  QComboBox* ComboBoxNavigationTab;
  QComboBox* ComboBoxMag;
  QComboBox* ComboBoxPageLayout;
  QLineEdit* EditOpenPage;
  QLabel* LabelPageTotal;
  // Viewer preferences 1 to 6: hide tool bars, hide menu bar, hide window controls, resize window to the
  // initial page, centre window, display document title.
  std::array<QCheckBox*, 6> CheckBoxesViewerPreferences;

  QLineEdit* EditName;
  QLineEdit* EditValue;
  QPushButton* ButtonAdd;
  QPushButton* ButtonDelete;
  QTreeWidget* ListViewCustom;

  // The GetSecurityInfo query behind each security label.
  static constexpr std::array<std::int32_t, 10> SecurityQueries = {3, 4, 9, 5, 8, 5, 6, 7, 7, 10};

  void ButtonAddClick();
  void ButtonDeleteClick();

  // Fills every tab from the document; "File:   " and fileName head the dialog.
  void Fill(const std::u16string& fileName);
  // Writes the description, page mode, open action, page layout and viewer preferences into the document.
  void Apply();
  void FillCustomList();

private:
  void FillDescription();
  void FillSecurity();
  void FillFonts();
  void FillInitialView();
  void ApplyOpenAction();

  TParvix& fDocument;
};

// The Document properties command: does nothing without a document; otherwise fills the dialog, shows it
// over the owner (on its Security tab when showSecurityTab is set) and writes the edits back on OK.
void ShowDocumentProperties(const TPageContext& context, TParvix* document, const std::u16string& fileName,
                            bool showSecurityTab);

}  // namespace pvx
