// The properties dialog against real files: what it shows is compared with poppler's pdfinfo and pdffonts,
// what it writes is read back by pdfinfo and qpdf after the document is saved.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <memory>
#include <sstream>

#include "engine/api/parvix.h"
#include "tests/workbench/pages/page_test_support.h"
#include "workbench/pages/form_properties.h"

namespace pvx {
namespace {

using test::ShellQuote;
using test::Wide;

// The value of one pdfinfo line ("Title"); options such as "-custom" go before the file.
std::string PdfinfoField(const std::string& file, const std::string& field, const std::string& options = "") {
  // A field that is missing and one without a value both give an empty string, so the result can
  // be compared directly with an empty edit. Only the first matching line counts.
  std::istringstream lines(test::RunCommand("pdfinfo " + options + " " + ShellQuote(file) + " 2>/dev/null").Output);
  for (std::string line; std::getline(lines, line);) {
    // Matches at the start of the line only, with the colon included: "Pages" finds "Pages:" but
    // not "Page size:".
    if (line.rfind(field + ":", 0) != 0) continue;
    // Skips the colon and the blanks pdfinfo pads with. For "Pages:   12" the search starts at
    // index 6 and stops at index 9, giving "12".
    const std::size_t start = line.find_first_not_of(' ', field.size() + 1);
    return start == std::string::npos ? "" : line.substr(start);
  }
  return {};
}

// The document catalogue as qpdf prints it.
std::string CatalogOf(const std::string& file) {
  const std::string trailer = test::RunCommand("qpdf --show-object=trailer " + ShellQuote(file)).Output;
  const std::size_t root = trailer.find("/Root ");
  if (root == std::string::npos) return {};
  // The number starts six characters on, after "/Root ", and ends at the next blank: "/Root 12 0
  // R" gives "12", which the next command uses to print that object.
  const std::string number = trailer.substr(root + 6, trailer.find(' ', root + 6) - root - 6);
  return test::RunCommand("qpdf --show-object=" + number + " " + ShellQuote(file)).Output;
}

std::string Text(const QLabel* label) { return label->text().toStdString(); }

// A test loads a file with Open, plays the user in Run and, where the written result matters,
// reads the file from Saved with outside tools. The dialog works on fDocument in memory; the file
// in the test data is never saved over.
class FormProperties : public ::testing::Test {
protected:
  // Returns void because ASSERT_EQ needs that. Each call replaces the document, so a loop over
  // files starts every round without changes from the one before.
  void Open(const std::string& name, const std::string& password = "") {
    fFile = test::TestDataPath("pdf/" + name);
    fDocument = std::make_unique<TParvix>();
    ASSERT_EQ(fDocument->LoadFromFile(Wide(fFile), Wide(password)), 1);
  }

  // Runs the command with play as the user's part; the form is gone afterwards.
  void Run(std::function<void(TFormProperties&)> play, bool showSecurityTab = false) {
    // The command creates the form itself, so a test can reach it only through this callback,
    // while the dialog is running. Checks on the form belong inside play, checks on the document
    // after Run.
    fPage.Drive = test::DriveAs<TFormProperties>(std::move(play));
    ShowDocumentProperties(fPage.Context(), fDocument.get(), Wide(fFile), showSecurityTab);
  }

  // The document saved into the temporary folder.
  std::string Saved() {
    // The name is the same on each call, so a second save in one test replaces the first file.
    const std::string output = fTemp.File("saved.pdf");
    EXPECT_EQ(fDocument->SaveToFile(Wide(output)), 1);
    return output;
  }

  test::TTempDir fTemp;
  test::TTestPageContext fPage;
  std::string fFile;
  std::unique_ptr<TParvix> fDocument;
};

TEST_F(FormProperties, DescriptionShowsWhatPdfinfoReads) {
  for (const char* name : {"rl-truetype.pdf", "tex-manual.pdf", "linearized.pdf"}) {
    SCOPED_TRACE(name);
    Open(name);
    Run([this](TFormProperties& form) {
      EXPECT_EQ(form.LabelFileName->text().toStdString(), "File:   " + fFile);
      EXPECT_EQ(form.PageControl->currentWidget(), form.TabSheetDescription);
      EXPECT_EQ(form.EditTitle->text().toStdString(), PdfinfoField(fFile, "Title"));
      EXPECT_EQ(form.EditAuthor->text().toStdString(), PdfinfoField(fFile, "Author"));
      EXPECT_EQ(form.EditSubject->text().toStdString(), PdfinfoField(fFile, "Subject"));
      EXPECT_EQ(form.MemoKeywords->toPlainText().toStdString(), PdfinfoField(fFile, "Keywords"));
      EXPECT_EQ(Text(form.LabelProducer), PdfinfoField(fFile, "Producer"));
      EXPECT_EQ(Text(form.LabelCreator), PdfinfoField(fFile, "Creator"));
      EXPECT_EQ(Text(form.LabelPDFVersion), PdfinfoField(fFile, "PDF version"));
      EXPECT_EQ(Text(form.LabelNumberofPages), PdfinfoField(fFile, "Pages"));
      // pdfinfo reports fast web view, that is linearization, as "Optimized" with yes or no;
      // linearized.pdf is in the list to cover the yes.
      EXPECT_EQ(Text(form.LabelFastWebView), PdfinfoField(fFile, "Optimized") == "yes" ? "Yes" : "No");
      EXPECT_EQ(Text(form.LabelPageTotal), "of " + PdfinfoField(fFile, "Pages"));
      EXPECT_EQ(form.EditOpenPage->text(), "1");
    });
  }
}

TEST_F(FormProperties, FontsListsTheFontsPdffontsFinds) {
  Open("rl-truetype.pdf");
  Run([](TFormProperties& form) {
    // Ends the callback on a wrong count, before the loops below ask for rows that are not there,
    // for which topLevelItem returns null.
    ASSERT_EQ(form.ListViewFonts->topLevelItemCount(), 2);
    QStringList names;
    for (int i = 0; i < 2; ++i) {
      names << form.ListViewFonts->topLevelItem(i)->text(0);
      EXPECT_FALSE(form.ListViewFonts->topLevelItem(i)->text(1).isEmpty());
    }
    EXPECT_TRUE(names.contains("Helvetica")) << names.join(',').toStdString();
    // Searched as a part of the name, because an embedded subset usually has a tag in front, as in
    // ABCDEF+DejaVuSans. Helvetica is expected under its exact name.
    EXPECT_FALSE(names.filter("DejaVuSans").isEmpty()) << names.join(',').toStdString();
    // Each column is wide enough for its longest text: no name is cut off.
    for (int column = 0; column < 2; ++column)
      for (int i = 0; i < 2; ++i) {
        const QTreeWidgetItem& row = *form.ListViewFonts->topLevelItem(i);
        EXPECT_GE(form.ListViewFonts->columnWidth(column),
                  form.ListViewFonts->fontMetrics().horizontalAdvance(row.text(column)))
            << row.text(column).toStdString();
      }
  });
}

// The four encrypted files are opened with their password and the plain one without, each with the
// dialog asked to start on its security tab.
TEST_F(FormProperties, SecurityTabSummarisesTheEncryption) {
  struct TCase {
    const char* File;
    const char* Password;
    const char* Level;
  } cases[] = {
      {"gs-manpage.pdf", "", "Blank"},
      {"enc-rc4-40.pdf", "user1", "40-bit RC4 (Acrobat 3.x, 4.x)"},
      {"enc-rc4-128.pdf", "user1", "128-bit RC4 (Acrobat 5.x)"},
      {"enc-aes-128.pdf", "user1", "128-bit AES (Acrobat 7.x)"},
      {"enc-aes-256.pdf", "user1", "256-bit AES (Acrobat 9.x)"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.File);
    Open(c.File, c.Password);
    Run(
        [&c](TFormProperties& form) {
          EXPECT_EQ(form.PageControl->currentWidget(), form.TabSheetSecurity);
          EXPECT_EQ(Text(form.LabelsSecurity[9]), c.Level);
          // No label may stay empty, and that includes the file without encryption.
          for (const QLabel* label : form.LabelsSecurity) EXPECT_FALSE(label->text().isEmpty());
          // Both labels on one query show the same answer.
          EXPECT_EQ(form.LabelsSecurity[3]->text(), form.LabelsSecurity[5]->text());
        },
        true);
  }
}

TEST_F(FormProperties, OKWritesDescriptionInitialViewAndPreferences) {
  Open("rl-truetype.pdf");
  Run([](TFormProperties& form) {
    // The literal is split because a hex escape takes every hex digit that follows: without the
    // break the "e" would become part of \x9F.
    form.EditTitle->setText(QString::fromUtf8("Gr\xC3\xBC\xC3\x9F" "e"));
    form.EditAuthor->setText("A. Writer");
    form.EditSubject->setText("Subject line");
    form.MemoKeywords->setPlainText("one two");
    // The positions chosen here and below are checked in the saved catalogue: 1 is /UseOutlines,
    // magnification 2 is /FitH, layout 3 is /TwoColumnRight, and boxes 0 and 5 are /HideToolbar
    // and /DisplayDocTitle. Reordering a list in the form breaks this mapping.
    form.ComboBoxNavigationTab->setCurrentIndex(1);
    form.ComboBoxMag->setCurrentIndex(2);
    form.ComboBoxPageLayout->setCurrentIndex(3);
    form.EditOpenPage->setText("2");
    form.CheckBoxesViewerPreferences[0]->setChecked(true);
    form.CheckBoxesViewerPreferences[5]->setChecked(true);
    form.ButtonOK->click();
  });
  const std::string output = Saved();
  EXPECT_EQ(PdfinfoField(output, "Title"), "Gr\xC3\xBC\xC3\x9F" "e");
  EXPECT_EQ(PdfinfoField(output, "Author"), "A. Writer");
  EXPECT_EQ(PdfinfoField(output, "Subject"), "Subject line");
  EXPECT_EQ(PdfinfoField(output, "Keywords"), "one two");
  const std::string catalog = CatalogOf(output);
  EXPECT_NE(catalog.find("/PageMode /UseOutlines"), std::string::npos) << catalog;
  EXPECT_NE(catalog.find("/PageLayout /TwoColumnRight"), std::string::npos) << catalog;
  EXPECT_NE(catalog.find("/FitH"), std::string::npos) << catalog;
  EXPECT_NE(catalog.find("/HideToolbar true"), std::string::npos) << catalog;
  EXPECT_NE(catalog.find("/DisplayDocTitle true"), std::string::npos) << catalog;
  // A box left unticked must not be written as true; an entry with the value false would still
  // pass.
  EXPECT_EQ(catalog.find("/HideMenubar true"), std::string::npos) << catalog;

  // Shown again as written.
  fDocument = std::make_unique<TParvix>();
  // Loads the saved file into a new object, so the dialog below shows what reached the file and
  // not what the old object still holds in memory.
  ASSERT_EQ(fDocument->LoadFromFile(Wide(output), u""), 1);
  Run([](TFormProperties& form) {
    EXPECT_EQ(form.ComboBoxNavigationTab->currentIndex(), 1);
    EXPECT_EQ(form.ComboBoxMag->currentText(), "Fit Width");
    EXPECT_EQ(form.ComboBoxPageLayout->currentIndex(), 3);
    EXPECT_EQ(form.EditOpenPage->text(), "2");
    EXPECT_TRUE(form.CheckBoxesViewerPreferences[0]->isChecked());
    EXPECT_FALSE(form.CheckBoxesViewerPreferences[1]->isChecked());
    EXPECT_TRUE(form.CheckBoxesViewerPreferences[5]->isChecked());
  });
}

// A whole number is taken with or without the percent sign, so "75" comes back as "75%". Text that
// gives no whole number, such as "12.5%" or "%", writes no open action.
TEST_F(FormProperties, MagnificationTexts) {
  struct TCase {
    const char* Typed;
    const char* Shown;  // after writing and reading back; null: no open action written
  } cases[] = {
      {"150%", "150%"}, {"75", "75%"}, {"6400%", "6400%"}, {"Fit Visible", "Fit Visible"},
      {"Default", nullptr}, {"big", nullptr}, {"12.5%", nullptr}, {"%", nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Typed);
    // Loaded anew for each case, as an open action written by the previous one would break the
    // check for "Default" below.
    Open("gs-manpage.pdf");
    Run([&c](TFormProperties& form) {
      EXPECT_EQ(form.ComboBoxMag->currentText(), "Default");
      form.ComboBoxMag->setCurrentText(c.Typed);
      form.EditOpenPage->setText("3");
      form.ButtonOK->click();
    });
    // Run again on the same document without saving: this reads back what OK put into the object
    // in memory.
    Run([&c](TFormProperties& form) {
      EXPECT_EQ(form.ComboBoxMag->currentText().toStdString(), c.Shown ? c.Shown : "Default");
      // The page is stored in the open action, so when none is written the typed 3 is lost too and
      // the edit shows 1 again.
      EXPECT_EQ(form.EditOpenPage->text(), c.Shown ? "3" : "1");
    });
  }
}

TEST_F(FormProperties, AnOpenPageThatIsNoNumberLeavesTheOpenActionAsItWas) {
  Open("gs-manpage.pdf");
  // Gives the document an open action of type 2 on page 2, which the dialog shows as "Fit Page".
  // These are the values that must still be there at the end.
  ASSERT_EQ(fDocument->SetOpenAction(2, 0, 2, 0, 0, 0, 0), 1);
  Run([](TFormProperties& form) {
    EXPECT_EQ(form.ComboBoxMag->currentText(), "Fit Page");
    form.EditOpenPage->setText("two");
    // Valid by itself, but it must not be written either: the open action is replaced as a whole
    // or not at all, so the unusable page also holds back the new magnification.
    form.ComboBoxMag->setCurrentText("200%");
    form.ButtonOK->click();
  });
  EXPECT_EQ(fDocument->DestinationType(fDocument->OpenActionDestination()), 2);
  EXPECT_EQ(fDocument->DestinationPage(fDocument->OpenActionDestination()), 2);
}

// Mode 3 has no entry of its own in the list and is shown as "Page Only". OK writes the shown
// choice even though the user did not touch it, so the mode goes from 3 to 0.
TEST_F(FormProperties, FullScreenShowsPageOnlyAndOKWritesPageModeZero) {
  Open("gs-manpage.pdf");
  ASSERT_EQ(fDocument->SetPageMode(3), 1);
  Run([](TFormProperties& form) {
    EXPECT_EQ(form.ComboBoxNavigationTab->currentText(), "Page Only");
    form.ButtonOK->click();
  });
  EXPECT_EQ(fDocument->PageMode(), 0);
}

TEST_F(FormProperties, CancelWritesNothing) {
  Open("rl-truetype.pdf");
  Run([](TFormProperties& form) {
    form.EditTitle->setText("Changed");
    form.ComboBoxPageLayout->setCurrentIndex(2);
    form.ButtonCancel->click();
  });
  const std::string output = Saved();
  EXPECT_EQ(PdfinfoField(output, "Title"), "Shapes and text");
  // The layout that position 2 would have written; together with the old title it shows that
  // neither the edits nor the lists got through.
  EXPECT_EQ(CatalogOf(output).find("/PageLayout /TwoColumnLeft"), std::string::npos);
}

// Add and Delete change the document as they are clicked, unlike the other tabs, whose entries
// wait for OK. That is why the test ends with Cancel and still finds its changes in the saved
// file.
TEST_F(FormProperties, CustomPropertiesAreWrittenAtOnce) {
  Open("gs-manpage.pdf");
  Run([](TFormProperties& form) {
    // No custom property: one empty row.
    ASSERT_EQ(form.ListViewCustom->topLevelItemCount(), 1);
    EXPECT_EQ(form.ListViewCustom->topLevelItem(0)->text(0), "");
    EXPECT_EQ(form.ListViewCustom->topLevelItem(0)->text(1), "");
    form.EditName->setText("Project");
    form.EditValue->setText("Parvix");
    form.ButtonAdd->click();
    form.EditName->setText("Stage");
    form.EditValue->setText("Draft");
    form.ButtonAdd->click();
    // Two rows and not three: the empty row stood for an empty list and goes once there is a real
    // property.
    ASSERT_EQ(form.ListViewCustom->topLevelItemCount(), 2);
    form.ButtonDelete->click();  // nothing selected
    EXPECT_EQ(form.ListViewCustom->topLevelItemCount(), 2);
    // value(0) gives null when nothing was found, so a missing row fails the check below instead
    // of reading past the end of the list.
    QTreeWidgetItem* stage = form.ListViewCustom->findItems("Stage", Qt::MatchExactly).value(0);
    ASSERT_NE(stage, nullptr);
    EXPECT_EQ(stage->text(1), "Draft");
    form.ListViewCustom->setCurrentItem(stage);
    form.ButtonDelete->click();
    ASSERT_EQ(form.ListViewCustom->topLevelItemCount(), 1);
    EXPECT_EQ(form.ListViewCustom->topLevelItem(0)->text(0), "Project");
    form.ButtonCancel->click();  // does not undo them
  });
  const std::string custom = test::RunCommand("pdfinfo -custom " + ShellQuote(Saved())).Output;
  // The blanks are pdfinfo's own padding after the name, so the text must match them exactly.
  EXPECT_NE(custom.find("Project:         Parvix"), std::string::npos) << custom;
  EXPECT_EQ(custom.find("Stage"), std::string::npos) << custom;
}

TEST_F(FormProperties, CustomListShowsTheFilesOwnKeys) {
  Open("tex-manual.pdf");
  Run([this](TFormProperties& form) {
    const QList<QTreeWidgetItem*> rows = form.ListViewCustom->findItems("PTEX.Fullbanner", Qt::MatchExactly);
    // Exactly one row: the key must be listed, not twice, and the check protects the access to
    // rows[0].
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0]->text(1).toStdString(), PdfinfoField(fFile, "PTEX.Fullbanner", "-custom"));
  });
}

TEST_F(FormProperties, NoDocumentShowsNothing) {
  ShowDocumentProperties(fPage.Context(), nullptr, u"", false);
  EXPECT_EQ(fPage.ModalRuns, 0);
}

TEST(PropertiesTexts, CodesAndSplitting) {
  EXPECT_EQ(SecurityInfoText(0), u"None");
  EXPECT_EQ(SecurityInfoText(7), u"40-bit RC4 (Acrobat 3.x, 4.x)");
  EXPECT_EQ(SecurityInfoText(13), u"256-bit AES (Acrobat 9.x)");
  EXPECT_EQ(FontTypeText(0), u"No font has been selected");
  EXPECT_EQ(FontTypeText(11), u"CJK");
  // -1 and 14 are the neighbours of the known range 0 to 13. Codes outside it give an empty text,
  // not an error; font types do the same outside 0 to 11.
  for (std::int32_t other : {-1, 14, 100}) EXPECT_EQ(SecurityInfoText(other), u"") << other;
  for (std::int32_t other : {-1, 12}) EXPECT_EQ(FontTypeText(other), u"") << other;

  struct TCase {
    std::u16string Text;
    std::vector<std::u16string> Parts;
  } cases[] = {
      {u"a,b", {u"a", u"b"}}, {u"a,,b", {u"a", u"", u"b"}}, {u"", {u""}}, {u"a,", {u"a", u""}}, {u",", {u"", u""}},
  };
  // There is always one part more than there are separators, and empty parts are kept: "a,,b" has
  // two commas and gives three parts, "," gives two empty ones, and an empty text gives one empty
  // part, not an empty list.
  for (const TCase& c : cases) EXPECT_EQ(SplitText(c.Text, u","), c.Parts);
}

}  // namespace
}  // namespace pvx
