// The signature dialog: its checks and messages, its file dialogs, and a signed file that pdfsig validates.
#include <gtest/gtest.h>

#include <QApplication>

#include <QLineEdit>
#include <QPushButton>
#include <filesystem>
#include <memory>

#include "tests/support/pkcs12_test_support.h"
#include "tests/workbench/pages/page_test_support.h"
#include "workbench/pages/form_digital_signature.h"

namespace pvx {
namespace {

using test::ShellQuote;
using test::TRecordedMessage;
using test::Wide;

// The PKCS#12 password has surrounding blanks: they belong to it and must reach the engine.
constexpr const char* kPFXPassword = " pass word ";

// Each test starts with a form whose entries could be signed as they stand: an existing input, a
// field name, a PFX file and its exact password. A test then changes just what it is about. The
// page object stands in for the user: it hands out the queued file answers and records messages
// and file requests.
class DigitalSignatureForm : public ::testing::Test {
protected:
  // The key files are made once for the whole suite and shared, so tests may point a form at them
  // but must not change them.
  static void SetUpTestSuite() {
    sKeys = std::make_unique<test::TTempDir>();
    sFiles = test::MakeTestPKCS12Files(sKeys->Path(), kPFXPassword);
  }
  static void TearDownTestSuite() { sKeys.reset(); }

  // Replaces the form but not fPage, so messages and file requests recorded earlier stay there
  // when a test calls this again.
  void SetUp() override {
    fForm = std::make_unique<TFormDigitalSignature>(fPage.Context());
    fForm->EditFileName->setText(QString::fromStdString(test::TestDataPath("pdf/gs-manpage.pdf")));
    fForm->EditSignatureFieldName->setText("Signature1");
    fForm->EditPFXfilename->setText(QString::fromStdString(sFiles.Default));
    fForm->EditPFXpassword->setText(kPFXPassword);
  }

  static std::unique_ptr<test::TTempDir> sKeys;
  static test::TTestPKCS12Files sFiles;
  test::TTempDir fTemp;
  test::TTestPageContext fPage;
  // Declared after fPage, whose context the form was built with: members are destroyed in reverse
  // order, so the form goes first.
  std::unique_ptr<TFormDigitalSignature> fForm;
};

std::unique_ptr<test::TTempDir> DigitalSignatureForm::sKeys;
test::TTestPKCS12Files DigitalSignatureForm::sFiles;

TEST_F(DigitalSignatureForm, SignsIntoTheChosenFileAndCloses) {
  fForm->EditReason->setText("Approved");
  fForm->EditLocation->setText("Berlin");
  fForm->EditContactInformation->setText("signer@example.com");
  // The answer has no extension, yet the file read below is signed.pdf: the test also covers that
  // the extension is added to a bare name.
  fPage.FileAnswers.push_back(Wide(fTemp.File("signed")));
  fForm->ButtonOK->click();

  // Exactly one request: with the entries filled in, OK asks for the output and nothing else.
  ASSERT_EQ(fPage.FileRequests.size(), 1u);
  EXPECT_TRUE(fPage.FileRequests[0].Save);
  EXPECT_TRUE(fPage.FileRequests[0].OverwritePrompt);
  EXPECT_EQ(fPage.FileRequests[0].Filter, u"PDF Files (*.pdf)|*.pdf");
  // Proposed beside the input, so that the dialog opens in the input's folder.
  EXPECT_EQ(fPage.FileRequests[0].FileName, Wide(test::TestDataPath("pdf/gs-manpage_signed.pdf")));
  EXPECT_EQ(fPage.Messages,
            (std::vector<TRecordedMessage>{{u"The file was signed successfully", TMessageIcon::Information}}));
  EXPECT_EQ(fForm->result(), QDialog::Accepted);
  const std::string output = fTemp.File("signed.pdf");
  // With -nocert pdfsig judges the signature over the file and not the chain of the test's own
  // certificate. Joining stderr to the output puts the tool's complaints into the failure text.
  const std::string report = test::RunCommand("pdfsig -nocert " + ShellQuote(output) + " 2>&1").Output;
  EXPECT_NE(report.find("Signature Validation: Signature is Valid."), std::string::npos) << report;
  const std::string json = test::RunCommand("qpdf --json --json-key=qpdf " + ShellQuote(output)).Output;
  // The "u:" is how qpdf's JSON marks a text string; it is not part of the value stored in the
  // PDF.
  for (const char* entry : {"\"/Reason\": \"u:Approved\"", "\"/Location\": \"u:Berlin\"", "\"/T\": \"u:Signature1\""})
    EXPECT_NE(json.find(entry), std::string::npos) << entry;
}

// In the first case all three entries are blank and in the second the last two are, yet one
// message appears, for the first blank entry. That pins the order of the checks. Blanks and tabs
// alone count as blank, and in.pdf need not exist, as these checks come before the file is looked
// for.
TEST_F(DigitalSignatureForm, BlankEntriesAreRefusedInOrderBeforeAnyFileDialog) {
  struct TCase {
    const char* FileName;
    const char* FieldName;
    const char* PFXFileName;
    std::u16string Message;
  } cases[] = {
      {"  ", "", "", u"The Input File Name was blank."},
      {"in.pdf", " \t", "", u"The Signature Field Name was blank."},
      {"in.pdf", "Sig", "   ", u"The PFX file name was blank."},
  };
  for (const TCase& c : cases) {
    fPage.Messages.clear();
    fForm->EditFileName->setText(c.FileName);
    fForm->EditSignatureFieldName->setText(c.FieldName);
    fForm->EditPFXfilename->setText(c.PFXFileName);
    fForm->ButtonOK->click();
    EXPECT_EQ(fPage.Messages, (std::vector<TRecordedMessage>{{c.Message, TMessageIcon::Information}}));
  }
  // Checked after the loop, so a file dialog shown in any of the three cases would fail here.
  EXPECT_TRUE(fPage.FileRequests.empty());
  EXPECT_NE(fForm->result(), QDialog::Accepted);
}

// Each case spoils one entry of an otherwise valid form and expects the one message for it. The
// last case changes nothing, so it fails on the output path alone, which is the same unwritable
// one in all the cases.
TEST_F(DigitalSignatureForm, FailuresKeepTheDialogOpenWithItsEntries) {
  struct TCase {
    const char* Name;
    std::function<void(TFormDigitalSignature&)> Change;
    std::u16string Message;
  } cases[] = {
      {"input missing", [this](TFormDigitalSignature& f) { f.EditFileName->setText(fTemp.File("none.pdf").c_str()); },
       u"Input PDF not found"},
      {"input password wrong",
       [](TFormDigitalSignature& f) {
         f.EditFileName->setText(test::TestDataPath("pdf/enc-aes-128.pdf").c_str());
         f.EditOpenPassword->setText("nope");
       },
       u"Input PDF password incorrect"},
      {"certificate password trimmed", [](TFormDigitalSignature& f) { f.EditPFXpassword->setText("pass word"); },
       u"Incorrect certificate password"},
      {"no private key", [](TFormDigitalSignature& f) { f.EditPFXfilename->setText(sFiles.NoKey.c_str()); },
       u"No private key found in certificate file"},
      {"output not writable", [](TFormDigitalSignature&) {}, u"Could not write output file"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Called by hand to get a fresh form with valid entries; otherwise the wrong input of one case
    // would still be there in the next and hide its message.
    SetUp();
    c.Change(*fForm);
    // Taken after the change, since the entries to be kept are those the user had when pressing
    // OK.
    const QString before = fForm->EditPFXpassword->text() + fForm->EditFileName->text();
    // The folders in this path do not exist, so writing the output must fail.
    fPage.FileAnswers.push_back(Wide(fTemp.File("no/such/folder/out.pdf")));
    fPage.Messages.clear();
    fForm->ButtonOK->click();
    EXPECT_EQ(fPage.Messages, (std::vector<TRecordedMessage>{{c.Message, TMessageIcon::Information}}));
    EXPECT_NE(fForm->result(), QDialog::Accepted);
    EXPECT_EQ(fForm->EditPFXpassword->text() + fForm->EditFileName->text(), before);
  }
}

TEST_F(DigitalSignatureForm, CancellingTheSaveDialogSignsNothing) {
  // No file answer is queued, which the page treats as a cancelled dialog. The single request
  // shows that the entries passed their checks first.
  fForm->ButtonOK->click();
  EXPECT_EQ(fPage.FileRequests.size(), 1u);
  EXPECT_TRUE(fPage.Messages.empty());
  EXPECT_NE(fForm->result(), QDialog::Accepted);
}

TEST_F(DigitalSignatureForm, BrowseButtonsFillTheirEdits) {
  // A name left over from an earlier use; the empty FileName in the first request shows that the
  // button clears it before asking.
  fForm->OpenDialog.FileName = u"/previous.pdf";
  // Answers are used in the order of the clicks, and nullopt is a cancel. The paths need not
  // exist, because the buttons just copy them into the edits.
  fPage.FileAnswers = {u"/docs/in.pdf", u"/keys/me.p12", std::nullopt};
  fForm->ButtonBrowseFileName->click();
  fForm->ButtonPFXfilename->click();
  fForm->ButtonPFXfilename->click();  // cancelled: the edit keeps its path

  ASSERT_EQ(fPage.FileRequests.size(), 3u);
  EXPECT_EQ(fPage.FileRequests[0].Title, u"Select file for Input File Name");
  EXPECT_EQ(fPage.FileRequests[0].Filter, u"PDF Files (*.pdf)|*.pdf");
  EXPECT_EQ(fPage.FileRequests[0].FileName, u"");
  EXPECT_TRUE(fPage.FileRequests[0].MustExist);
  EXPECT_EQ(fPage.FileRequests[1].Title, u"Select file for PFX File Name");
  EXPECT_EQ(fPage.FileRequests[1].Filter, u"PKCS #12 Files (*.pfx, *.p12)|*.pfx;*.p12");
  // Empty again although the previous request was answered with me.p12: a chosen path is not
  // proposed the next time.
  EXPECT_EQ(fPage.FileRequests[2].FileName, u"");
  EXPECT_EQ(fForm->EditFileName->text(), "/docs/in.pdf");
  EXPECT_EQ(fForm->EditPFXfilename->text(), "/keys/me.p12");
}

// The "..." buttons stay small beside their edits, which take the row.
TEST_F(DigitalSignatureForm, BrowseButtonsLeaveTheRowToTheirEdits) {
  fForm->resize(520, fForm->sizeHint().height());
  // The layout gives the widgets their real widths once the form is shown and its events are
  // handled; before that the widths compared below would mean nothing.
  fForm->show();
  QApplication::processEvents();
  for (const auto& [edit, button] : {std::pair{fForm->EditFileName, fForm->ButtonBrowseFileName},
                                     std::pair{fForm->EditPFXfilename, fForm->ButtonPFXfilename}}) {
    // The edit must be more than four times as wide as its button: beside a 30 pixel button it
    // needs at least 121 pixels. The next check sets the lower bound, so the button cannot pass by
    // cutting off its dots.
    EXPECT_LT(button->width() * 4, edit->width()) << button->width() << " beside " << edit->width();
    EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance("..."));
  }
}

TEST(SignResultTexts, EveryCodeHasItsText) {
  EXPECT_EQ(SignResultText(1), u"The file was signed successfully");
  EXPECT_EQ(SignResultText(5), u"Certificate file not found");
  EXPECT_EQ(SignResultText(6), u"Certificate file is invalid");
  EXPECT_EQ(SignResultText(8), u"Unknown certificate format");
  EXPECT_EQ(SignResultText(11), u"Could not apply signature");
  // 0 and 12 lie directly beside the tested codes 1 and 11, so a table index off by one would show
  // here.
  for (std::int32_t other : {0, 12, -1, 1000}) EXPECT_EQ(SignResultText(other), u"Unknow Reason") << other;
}

TEST(ApplyDigitalSignature, ShowsTheDialogModally) {
  test::TTestPageContext page;
  QString caption;
  // Called in place of the modal loop, which would otherwise wait for a user. The returned value
  // is the dialog's result.
  page.Drive = [&caption](QDialog& dialog) {
    caption = dialog.windowTitle();
    return static_cast<int>(QDialog::Rejected);
  };
  ApplyDigitalSignature(page.Context());
  EXPECT_EQ(page.ModalRuns, 1);
  EXPECT_EQ(caption, "Apply a Digital Signature");
}

}  // namespace
}  // namespace pvx
