// The window's buttons that hand work to the pages: saving the open document, its properties, the password
// commands and signing, each driven through its ribbon button with recorded dialogs; what they write is
// judged by qpdf and poppler.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <filesystem>
#include <stdexcept>

#include "tests/support/pkcs12_test_support.h"
#include "tests/workbench/app/workbench_test_support.h"
#include "workbench/app/form_main.h"
#include "workbench/app/ribbon.h"
#include "workbench/pages/form_digital_signature.h"
#include "workbench/pages/form_properties.h"
#include "workbench/pages/password_forms.h"

namespace pvx {
namespace {

using test::Captions;
using test::Group;
using test::kAllTabsOn;
using test::Press;
using test::ShellQuote;
using test::TOpenWindow;

const std::string kTitledPdf = "pdf/rl-truetype.pdf";  // Title "Shapes and text"

// The recorded dialogs take and return file names as UTF-16, so paths held as UTF-8 std::string
// pass through QString before they are queued as answers or compared.
std::u16string Wide(const std::string& text) { return QString::fromStdString(text).toStdU16String(); }

// qpdf exits with 0 only when the check finds neither errors nor warnings; a file it could read
// but had to repair exits with another status and is refused here as well.
bool QpdfAccepts(const std::string& path) { return test::RunCommand("qpdf --check " + ShellQuote(path)).Status == 0; }

// The value pdfinfo gives for a field, without the padding before it; empty when it has no such line.
std::string PdfInfoField(const std::string& path, const std::string& field, const std::string& options = "") {
  // The newline put in front lets the search below anchor every field to the start of a line,
  // including a field on the first line. Without the anchor, a name could match in the middle of
  // another line's text.
  const std::string info = "\n" + test::RunCommand("pdfinfo " + options + " " + ShellQuote(path) + " 2>&1").Output;
  const std::size_t start = info.find("\n" + field + ":");
  if (start == std::string::npos) return "";
  // The offset steps over the newline, the name and the colon: for "Title" that is 5 + 2 = 7
  // characters from start. If only spaces follow the colon, value lands on the line's own newline
  // and the returned length is 0, so a blank field also gives an empty string.
  const std::size_t value = info.find_first_not_of(' ', start + field.size() + 2);
  return info.substr(value, info.find('\n', value) - value);
}

TEST(FormMainTools, ToolsTabAndPreviewGroupShowTheirButtons) {
  TOpenWindow window(kAllTabsOn);
  TFormMain& form = *window.Form;
  form.Ribbon().SetActiveTab(RibbonTabTools);
  EXPECT_EQ(form.Ribbon().ShownGroups(), std::vector<QString>{"Tools"});
  EXPECT_EQ(Captions(form, "Tools"), (std::vector<QString>{"Add Password", "Remove Open Password",
                                                           "Apply a Digital Signature", "View Security Details"}));
  // The separator between the document and the output commands has no caption.
  EXPECT_EQ(Captions(form, "PDF Preview"),
            (std::vector<QString>{"&Load PDF", "&Close", "", "&Print", "&Save", "&Save as", "&Document properties"}));
  // The separator is an action too and takes index 2, so Print, Save and Save as are found at 3, 4
  // and 5.
  const QList<QAction*> preview = Group(form, "PDF Preview").actions();
  EXPECT_EQ(preview[3]->shortcut(), QKeySequence("Ctrl+P"));
  EXPECT_EQ(preview[4]->shortcut(), QKeySequence("Ctrl+S"));
  EXPECT_EQ(preview[5]->shortcut(), QKeySequence("Ctrl+Shift+S"));
}

TEST(FormMainTools, SaveAndSaveAsWriteTheOpenDocument) {
  // Each row names the file opened, the button pressed and the one file that should result. The
  // extension test is case-sensitive: "copy" becomes "copy.pdf" and "copy.pdf" stays, but
  // "copy.PDF" does not count as having the extension and becomes "copy.PDF.pdf". Plain Save
  // follows the same rule, so opening "report.PDF" writes a second file beside it instead of
  // overwriting.
  struct TCase {
    const char* name;
    const char* openAs;  // the copy of the test file that is opened
    const char* button;
    const char* answer;  // what the save dialog answers; empty for cancel
    const char* written;  // the file expected to be written; empty for none
  } cases[] = {
      {"save as adds the extension", "in.pdf", "&Save as", "copy", "copy.pdf"},
      {"save as keeps it", "in.pdf", "&Save as", "copy.pdf", "copy.pdf"},
      {"save as compares the case", "in.pdf", "&Save as", "copy.PDF", "copy.PDF.pdf"},
      {"save as cancelled", "in.pdf", "&Save as", "", ""},
      {"save overwrites its file", "in.pdf", "&Save", "", "in.pdf"},
      {"save compares the case", "report.PDF", "&Save", "", "report.PDF.pdf"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each case keeps the file count further down exact, because nothing from an
    // earlier case is left in it.
    test::TTempDir folder;
    const std::string input = folder.File(c.openAs);
    // Save writes over what it opened, so the case works on a copy and the shared test file stays
    // unchanged.
    std::filesystem::copy_file(test::TestDataPath(kTitledPdf), input);
    const std::string before = test::ReadFileBytes(input);
    TOpenWindow window(kAllTabsOn);
    window.Open(input);
    ASSERT_EQ(window.Form->FileName().toStdString(), input);
    // An empty answer is not queued at all. For Save as, the dialog then counts as cancelled; for
    // Save, no dialog is expected in the first place.
    if (*c.answer) window.Recorder.FileAnswers.push_back(Wide(folder.File(c.answer)));
    Press(*window.Form, "PDF Preview", c.button);

    EXPECT_TRUE(window.Recorder.Messages.empty());
    // Save as writes a copy but does not switch the window to it: the open document is still the
    // input afterwards, whatever name was chosen.
    EXPECT_EQ(window.Form->FileName().toStdString(), input);
    if (std::string(c.button) == "&Save as") {
      ASSERT_EQ(window.Recorder.FileRequests.size(), 1u);
      EXPECT_EQ(window.Recorder.FileRequests[0].Filter, u"PDF Files (*.pdf)|*.pdf");
      EXPECT_TRUE(window.Recorder.FileRequests[0].Save);
      EXPECT_TRUE(window.Recorder.FileRequests[0].OverwritePrompt);
      EXPECT_EQ(window.Recorder.FileRequests[0].FileName, Wide(input));  // opens beside the document
    } else {
      EXPECT_TRUE(window.Recorder.FileRequests.empty());
    }
    // Counting the folder's entries catches files the message list would not show, such as a
    // second copy under another name. The input accounts for one entry, so two are expected only
    // when the result has a different name.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.Path())) ++files;
    if (!*c.written) {
      EXPECT_EQ(files, 1u);
      continue;
    }
    const std::string written = folder.File(c.written);
    EXPECT_EQ(files, written == input ? 1u : 2u);
    EXPECT_TRUE(QpdfAccepts(written));
    // The engine stamps a new modification date, so even a save over the input changes it.
    EXPECT_NE(test::ReadFileBytes(written), before);
    // Reading the title back shows that the document's own content was carried over, not just that
    // some valid PDF was written.
    EXPECT_EQ(PdfInfoField(written, "Title"), "Shapes and text");
  }
}

// A save that cannot be written says so and leaves the file as it was.
TEST(FormMainTools, AFailedSaveIsReported) {
  test::TTempDir folder;
  const std::string input = folder.File("in.pdf");
  std::filesystem::copy_file(test::TestDataPath(kTitledPdf), input);
  TOpenWindow window(kAllTabsOn);
  window.Open(input);
  // The folder "missing" is never created, so the write fails in the file system and the message
  // has to end with the system's reason.
  window.Recorder.FileAnswers.push_back(Wide(folder.File("missing/copy.pdf")));
  Press(*window.Form, "PDF Preview", "&Save as");
  ASSERT_EQ(window.Recorder.Messages.size(), 1u);
  EXPECT_TRUE(window.Recorder.Messages[0].Text.startsWith("The document could not be saved as"))
      << window.Recorder.Messages[0].Text.toStdString();
  EXPECT_TRUE(window.Recorder.Messages[0].Text.endsWith(": No such file or directory."))
      << window.Recorder.Messages[0].Text.toStdString();
  EXPECT_EQ(window.Recorder.Messages[0].Icon, QMessageBox::Critical);
}

TEST(FormMainTools, SaveWithoutADocumentSaysSoAndAsksNothing) {
  TOpenWindow window(kAllTabsOn);
  // This answer is ready in case a button does ask for a file. The request would then be recorded
  // and fail the check below, and the folder in the path does not exist, so nothing could be
  // written.
  window.Recorder.FileAnswers.push_back(u"/nonexistent/never.pdf");
  for (const char* button : {"&Save", "&Save as", "&Document properties"}) Press(*window.Form, "PDF Preview", button);
  EXPECT_TRUE(window.Recorder.FileRequests.empty());
  ASSERT_EQ(window.Recorder.Messages.size(), 3u);
  for (const test::TShownMessage& message : window.Recorder.Messages)
    EXPECT_EQ(message.Text, "No PDF is open. Please load one with Load PDF first.");
}

TEST(FormMainTools, DocumentPropertiesShowAndChangeTheOpenDocument) {
  test::TTempDir folder;
  TOpenWindow window(kAllTabsOn);
  const std::string input = test::TestDataPath(kTitledPdf);
  window.Open(input);
  // The expectations inside the handler run only if the dialog opens. Counting the calls makes the
  // test fail when the button shows nothing, instead of passing with those checks skipped.
  int shown = 0;
  window.Recorder.OnModal = [&](QDialog& dialog) {
    ++shown;
    // A cast to a reference throws std::bad_cast if another kind of dialog appears, so the wrong
    // window cannot pass unnoticed.
    auto& form = dynamic_cast<TFormProperties&>(dialog);
    EXPECT_EQ(form.EditTitle->text(), "Shapes and text");
    EXPECT_TRUE(form.LabelFileName->text().contains(QString::fromStdString(input)));
    EXPECT_EQ(form.PageControl->currentWidget(), form.TabSheetDescription);
    form.EditTitle->setText("Renamed");
    form.ButtonOK->click();
  };
  Press(*window.Form, "PDF Preview", "&Document properties");
  EXPECT_EQ(shown, 1);
  // The edit reached the engine's document: a copy saved now carries it.
  window.Recorder.FileAnswers.push_back(Wide(folder.File("renamed")));
  Press(*window.Form, "PDF Preview", "&Save as");
  EXPECT_EQ(PdfInfoField(folder.File("renamed.pdf"), "Title"), "Renamed");
}

TEST(FormMainTools, ViewSecurityDetailsOpensTheSecurityTabOnce) {
  TOpenWindow window(kAllTabsOn);
  // Each dialog shown adds one entry: the security tab when it was in front, null otherwise. The
  // pointers are only compared with null after the press, never followed, as the dialog need not
  // exist any more.
  std::vector<QWidget*> tabs;
  window.Recorder.OnModal = [&](QDialog& dialog) {
    auto& form = dynamic_cast<TFormProperties&>(dialog);
    tabs.push_back(form.PageControl->currentWidget() == form.TabSheetSecurity ? form.TabSheetSecurity : nullptr);
  };
  // Without a document the open dialog comes first; cancelled, nothing is shown.
  Press(*window.Form, "Tools", "View Security Details");
  EXPECT_TRUE(tabs.empty());
  window.Recorder.FileToOpen = QString::fromStdString(test::TestDataPath(kTitledPdf));
  Press(*window.Form, "Tools", "View Security Details");
  ASSERT_EQ(tabs.size(), 1u);
  EXPECT_NE(tabs[0], nullptr);
  // The file picked for the security details stays open in the window, which is why Document
  // properties below needs no further open dialog.
  EXPECT_FALSE(window.Form->FileName().isEmpty());
  // The next Document properties opens on the description again.
  Press(*window.Form, "PDF Preview", "&Document properties");
  ASSERT_EQ(tabs.size(), 2u);
  EXPECT_EQ(tabs[1], nullptr);
}

TEST(FormMainTools, PasswordButtonsEncryptAndDecryptChosenFiles) {
  test::TTempDir folder;
  TOpenWindow window(kAllTabsOn);
  test::TRecordingDialogs& recorder = window.Recorder;

  recorder.FileToOpen = QString::fromStdString(test::TestDataPath("pdf/gs-manpage.pdf"));
  recorder.OnModal = [](QDialog& dialog) {
    auto& form = dynamic_cast<TFormEnterPSW&>(dialog);
    form.EditPassword1->setText("s3cret");
    form.EditPassword2->setText("s3cret");
    form.ButtonOK->click();
  };
  recorder.FileAnswers.push_back(Wide(folder.File("locked")));
  Press(*window.Form, "Tools", "Add Password");
  ASSERT_EQ(recorder.Messages.size(), 1u);
  EXPECT_EQ(recorder.Messages[0].Text, "The document was encrypted successfully.");
  EXPECT_EQ(recorder.Messages[0].Caption, "Test Bench");
  EXPECT_EQ(recorder.Messages[0].Icon, QMessageBox::Information);
  ASSERT_EQ(recorder.FileRequests.size(), 1u);
  // The save dialog proposes a name beside the source with "_secure" put before the extension, so
  // gs-manpage.pdf gives gs-manpage_secure.pdf. The queued answer "locked" replaces it and gets
  // ".pdf" added.
  EXPECT_EQ(recorder.FileRequests[0].FileName, Wide(test::TestDataPath("pdf/gs-manpage_secure.pdf")));
  const std::string locked = folder.File("locked.pdf");
  // pdfinfo follows "yes" with the list of permissions on the same line, so only the first three
  // characters are compared.
  EXPECT_EQ(PdfInfoField(locked, "Encrypted", "-upw s3cret").substr(0, 3), "yes");
  // Reading must fail when no password is given. This shows that the password is needed to open
  // the file, not only to change its permissions.
  EXPECT_NE(test::RunCommand("pdfinfo " + ShellQuote(locked) + " >/dev/null 2>&1").Status, 0);
  // The preview is not involved.
  EXPECT_TRUE(window.Form->FileName().isEmpty());

  struct TCase {
    const char* password;
    const char* message;
    QMessageBox::Icon icon;
  } cases[] = {
      {"wrong", "The PDF could not be opened: the password is wrong.", QMessageBox::Critical},
      {"s3cret", "The document was decrypted successfully.", QMessageBox::Information},
  };
  // The order matters: the right password comes last, so the requests checked after the loop
  // belong to the successful round.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.password);
    recorder.Messages.clear();
    recorder.FileRequests.clear();
    recorder.FileToOpen = QString::fromStdString(locked);
    recorder.OnModal = [&c](QDialog& dialog) {
      auto& form = dynamic_cast<TFormRemovePSW&>(dialog);
      form.EditPassword1->setText(c.password);
      form.ButtonOK->click();
    };
    // Both rounds queue the same path, so an answer left unused after the wrong password still
    // names the file the next round expects.
    recorder.FileAnswers.push_back(Wide(folder.File("opened")));
    Press(*window.Form, "Tools", "Remove Open Password");
    ASSERT_EQ(recorder.Messages.size(), 1u);
    EXPECT_EQ(recorder.Messages[0].Text, c.message);
    EXPECT_EQ(recorder.Messages[0].Icon, c.icon);
  }
  EXPECT_EQ(recorder.FileRequests[0].FileName, Wide(folder.File("locked_unsecure.pdf")));
  const std::string opened = folder.File("opened.pdf");
  EXPECT_TRUE(QpdfAccepts(opened));
  EXPECT_EQ(PdfInfoField(opened, "Encrypted"), "no");
}

TEST(FormMainTools, DigitalSignatureButtonSignsThroughTheWindowsDialogs) {
  test::TTempDir folder;
  // The key files are made for this test with the password "pfx", which must match the one typed
  // into the form below.
  const test::TTestPKCS12Files keys = test::MakeTestPKCS12Files(folder.Path(), "pfx");
  TOpenWindow window(kAllTabsOn);
  int shown = 0;
  window.Recorder.OnModal = [&](QDialog& dialog) {
    ++shown;
    auto& form = dynamic_cast<TFormDigitalSignature&>(dialog);
    EXPECT_EQ(form.windowTitle(), "Apply a Digital Signature");
    // The document to sign is named in the dialog itself, so no PDF has to be open in the window
    // first.
    form.EditFileName->setText(QString::fromStdString(test::TestDataPath("pdf/gs-manpage.pdf")));
    form.EditSignatureFieldName->setText("Signature1");
    form.EditPFXfilename->setText(QString::fromStdString(keys.Default));
    form.EditPFXpassword->setText("pfx");
    form.ButtonOK->click();
  };
  window.Recorder.FileAnswers.push_back(Wide(folder.File("signed")));
  Press(*window.Form, "Tools", "Apply a Digital Signature");
  EXPECT_EQ(shown, 1);
  ASSERT_EQ(window.Recorder.Messages.size(), 1u);
  EXPECT_EQ(window.Recorder.Messages[0].Text, "The file was signed successfully");
  EXPECT_EQ(window.Recorder.Messages[0].Caption, "Test Bench");
  // The option -nocert leaves out the check of the certificate, which no authority vouches for
  // here; the signature itself is still verified against the file's bytes.
  const std::string report =
      test::RunCommand("pdfsig -nocert " + ShellQuote(folder.File("signed.pdf")) + " 2>&1").Output;
  EXPECT_NE(report.find("Signature Validation: Signature is Valid."), std::string::npos) << report;
}

}  // namespace
}  // namespace pvx
