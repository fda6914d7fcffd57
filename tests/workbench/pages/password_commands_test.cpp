// The password commands on real files: what they write is judged by qpdf and poppler, every failure by the
// message it shows.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <filesystem>

#include "tests/workbench/pages/page_test_support.h"
#include "workbench/pages/password_commands.h"
#include "workbench/pages/password_forms.h"

namespace pvx {
namespace {

using test::ShellQuote;
using test::TRecordedMessage;
using test::Wide;

// The exit status is dropped and stderr is folded into the returned text, so callers can only
// search the report for phrases; a failed qpdf run shows up as a missing phrase, and the report is
// printed with the failed check. Quoting keeps a password with a blank, such as "Se cret", one
// argument.
std::string ShowEncryption(const std::string& file, const std::string& password) {
  return test::RunCommand("qpdf --show-encryption --password=" + ShellQuote(password) + " " + ShellQuote(file) +
                          " 2>&1")
      .Output;
}

// Plays the user for the password commands. The two file dialogs read fInput and fOutputAnswer at
// the moment they are asked, so a test may change either after SetUp, while the password dialog is
// played by whatever function sits in fPage.Drive.
class PasswordCommands : public ::testing::Test {
protected:
  void SetUp() override {
    // An empty fInput stands for a cancelled open dialog.
    fDialogs.OpenPDF = [this]() -> std::optional<std::u16string> {
      ++fOpenRuns;
      return fInput.empty() ? std::nullopt : std::optional(Wide(fInput));
    };
    fDialogs.SavePDF = [this](const std::u16string& proposed) -> std::optional<std::u16string> {
      // The proposal is recorded before the answer is chosen, so a cancelled save dialog still
      // leaves its entry.
      fProposed.push_back(proposed);
      return fOutputAnswer.empty() ? std::nullopt : std::optional(Wide(fOutputAnswer));
    };
  }

  // Both password entries typed, then OK pressed.
  void EnterPasswords(const QString& first, const QString& second) {
    // The strings are captured by value because the function runs later, inside the command, when
    // this method has already returned. DriveAs casts by reference, so a command that shows a
    // different form ends in std::bad_cast instead of passing unnoticed.
    fPage.Drive = test::DriveAs<TFormEnterPSW>([first, second](TFormEnterPSW& form) {
      form.EditPassword1->setText(first);
      form.EditPassword2->setText(second);
      form.ButtonOK->click();
    });
  }

  void EnterOpenPassword(const QString& password) {
    fPage.Drive = test::DriveAs<TFormRemovePSW>([password](TFormRemovePSW& form) {
      form.EditPassword1->setText(password);
      form.ButtonOK->click();
    });
  }

  // Has to stay above fOutputAnswer: members are initialised in declaration order, and that
  // initialiser already calls fTemp.File.
  test::TTempDir fTemp;
  test::TTestPageContext fPage;
  TPasswordFileDialogs fDialogs;
  std::string fInput = test::TestDataPath("pdf/gs-manpage.pdf");
  std::string fOutputAnswer = fTemp.File("chosen");  // the save rule adds ".pdf"
  std::vector<std::u16string> fProposed;
  int fOpenRuns = 0;
  // Passed by reference to each command, which may free, replace or keep the object. Being the
  // last member it is destroyed first, while the temporary folder still exists.
  std::unique_ptr<TParvix> fPasswordPDF;
};

TEST_F(PasswordCommands, AddPasswordEncryptsWithAES128AndNoPermissions) {
  EnterPasswords("Se cret", "Se cret");
  AddOpenPassword(fPage.Context(), fDialogs, fPasswordPDF);

  // Comparing the whole vector also proves that the save dialog was asked exactly once.
  EXPECT_EQ(fProposed, std::vector<std::u16string>{Wide(test::TestDataPath("pdf/gs-manpage_secure.pdf"))});
  EXPECT_EQ(fPage.Messages, (std::vector<TRecordedMessage>{{u"The document was encrypted successfully.",
                                                            TMessageIcon::Information}}));
  ASSERT_NE(fPasswordPDF, nullptr);  // kept until the next password command
  const std::string output = fOutputAnswer + ".pdf";
  const std::string report = ShowEncryption(output, "Se cret");
  // Revision 4 with AESv2 is the 128-bit AES form of PDF encryption; checking both tells it from
  // RC4, which revision 4 also permits.
  EXPECT_NE(report.find("R = 4"), std::string::npos) << report;
  EXPECT_NE(report.find("file encryption method: AESv2"), std::string::npos) << report;
  // These are the labels qpdf prints, so the loop looks for lines such as "modify forms: not
  // allowed". A label that qpdf worded differently would fail here as well.
  for (const char* permission : {"extract for accessibility", "extract for any purpose", "print low resolution",
                                 "print high resolution", "modify document assembly", "modify forms",
                                 "modify annotations", "modify other"})
    EXPECT_NE(report.find(std::string(permission) + ": not allowed"), std::string::npos) << permission;
  // Opening without a password has to fail first; otherwise the success below would not show that
  // the password is needed.
  EXPECT_NE(test::RunCommand("pdfinfo " + ShellQuote(output) + " 2>&1").Status, 0);
  const test::TCommandResult opened = test::RunCommand("pdfinfo -upw 'Se cret' " + ShellQuote(output) + " 2>&1");
  EXPECT_EQ(opened.Status, 0) << opened.Output;
  EXPECT_NE(opened.Output.find("Pages:           4"), std::string::npos) << opened.Output;
}

TEST_F(PasswordCommands, AddPasswordAcceptsTwoEmptyEntries) {
  EnterPasswords("", "");
  AddOpenPassword(fPage.Context(), fDialogs, fPasswordPDF);

  const std::string output = fOutputAnswer + ".pdf";
  // An empty open password still encrypts the file, but a reader tries the empty password by
  // itself. That is why pdfinfo succeeds below without -upw although the report names AESv2.
  const std::string report = ShowEncryption(output, "");
  EXPECT_NE(report.find("file encryption method: AESv2"), std::string::npos) << report;
  EXPECT_EQ(test::RunCommand("pdfinfo " + ShellQuote(output) + " 2>&1").Status, 0);
}

TEST_F(PasswordCommands, EntriesThatDifferInCaseAreRefusedUntilTheyMatch) {
  // Both attempts happen in a single run of the dialog: the first OK must leave the form
  // unaccepted with a warning, and the second, after the correction, ends it. The messages are
  // therefore checked inside the function, before the success message joins them.
  fPage.Drive = test::DriveAs<TFormEnterPSW>([this](TFormEnterPSW& form) {
    form.EditPassword1->setText("abc");
    form.EditPassword2->setText("ABC");
    form.ButtonOK->click();
    EXPECT_NE(form.result(), QDialog::Accepted);
    EXPECT_EQ(fPage.Messages, (std::vector<TRecordedMessage>{{u"Your passwords do not match, please re-enter.",
                                                              TMessageIcon::Warning}}));
    form.EditPassword2->setText("abc");
    form.ButtonOK->click();
  });
  AddOpenPassword(fPage.Context(), fDialogs, fPasswordPDF);

  // Stops the test here if a message is missing, since the next line indexes the second one.
  ASSERT_EQ(fPage.Messages.size(), 2u);
  EXPECT_EQ(fPage.Messages[1].Text, u"The document was encrypted successfully.");
  EXPECT_NE(ShowEncryption(fOutputAnswer + ".pdf", "abc").find("AESv2"), std::string::npos);
}

TEST_F(PasswordCommands, AddPasswordStopsWhereTheUserOrTheEngineSaysNo) {
  const std::string notPdf = fTemp.File("not.pdf");
  test::WriteFileBytes(notPdf, "plain text");
  struct TCase {
    const char* Name;
    std::string Input;  // empty: the open dialog is cancelled
    bool PasswordsEntered;
    bool SaveChosen;
    std::vector<TRecordedMessage> Messages;
    // Whether fPasswordPDF is still set afterwards. In these cases it is null when the input was
    // not opened and set once it was, even if a later step was cancelled or failed.
    bool EngineKept;
  } cases[] = {
      {"open cancelled", "", true, true, {}, false},
      {"not a PDF", notPdf, true, true, {{u"The PDF could not be opened: the file is not a PDF document.", TMessageIcon::Error}}, false},
      {"protected by an open password", test::TestDataPath("pdf/enc-aes-128.pdf"), true, true,
       {{u"The PDF could not be opened: it is protected by an open password.", TMessageIcon::Error}}, false},
      {"password dialog cancelled", test::TestDataPath("pdf/gs-manpage.pdf"), false, true, {}, true},
      {"already encrypted", test::TestDataPath("pdf/enc-aes-256-nouser.pdf"), true, true,
       {{u"The document could not be encrypted.", TMessageIcon::Error}}, true},
      {"save cancelled", test::TestDataPath("pdf/gs-manpage.pdf"), true, false, {}, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    fPage.Messages.clear();
    // Starting with an object makes the null check meaningful: in the "open cancelled" case a null
    // pointer afterwards can only mean that the command released this one.
    fPasswordPDF = std::make_unique<TParvix>();  // a previous command's object is always freed first
    fInput = c.Input;
    const std::string output = fTemp.File(std::string(c.Name) + ".pdf");
    // SavePDF turns the empty string into a cancelled dialog, while output keeps the path for the
    // existence check at the end of the round.
    fOutputAnswer = c.SaveChosen ? output : "";
    // Without a Drive function RunModal answers Rejected, which plays the cancelled password
    // dialog. It must be reset here because the previous round's function would otherwise still be
    // in place.
    if (c.PasswordsEntered)
      EnterPasswords("x", "x");
    else
      fPage.Drive = nullptr;
    AddOpenPassword(fPage.Context(), fDialogs, fPasswordPDF);
    EXPECT_EQ(fPage.Messages, c.Messages);
    EXPECT_EQ(fPasswordPDF != nullptr, c.EngineKept);
    EXPECT_FALSE(std::filesystem::exists(output));
  }
}

// A save the engine cannot write (its folder is missing) is an error, never "encrypted successfully".
TEST_F(PasswordCommands, AFailedSaveIsReportedAsAFailure) {
  EnterPasswords("x", "x");
  // The path already ends in ".pdf", so the save rule leaves it alone and the message quotes
  // exactly this string.
  fOutputAnswer = fTemp.File("missing/out.pdf");
  AddOpenPassword(fPage.Context(), fDialogs, fPasswordPDF);
  EXPECT_EQ(fPage.Messages, (std::vector<TRecordedMessage>{
                                {u"The document could not be saved as \"" + Wide(fOutputAnswer) +
                                     u"\": No such file or directory.",
                                 TMessageIcon::Error}}));
  // The failed save must not have created the folder on its way.
  EXPECT_FALSE(std::filesystem::exists(fTemp.File("missing")));
}

TEST_F(PasswordCommands, RemovePasswordWritesAFileWithoutEncryption) {
  fInput = test::TestDataPath("pdf/enc-aes-128.pdf");
  fOutputAnswer = fTemp.File("plain.pdf");
  EnterOpenPassword("user1");
  RemoveOpenPassword(fPage.Context(), fDialogs, fPasswordPDF);

  EXPECT_EQ(fProposed, std::vector<std::u16string>{Wide(test::TestDataPath("pdf/enc-aes-128_unsecure.pdf"))});
  EXPECT_EQ(fPage.Messages, (std::vector<TRecordedMessage>{{u"The document was decrypted successfully.",
                                                            TMessageIcon::Information}}));
  // No password is needed to ask about a plain file, so the empty one is enough.
  EXPECT_NE(ShowEncryption(fOutputAnswer, "").find("File is not encrypted"), std::string::npos);
  // The title is a string inside the document, and strings are encrypted along with the streams.
  // Reading it in clear shows that the content was decrypted, not just the encryption entry
  // removed.
  const test::TCommandResult info = test::RunCommand("pdfinfo " + ShellQuote(fOutputAnswer));
  EXPECT_NE(info.Output.find("Title:           Shapes and text"), std::string::npos) << info.Output;
  EXPECT_NE(fPasswordPDF, nullptr);
}

TEST_F(PasswordCommands, RemovePasswordFailures) {
  struct TCase {
    const char* Name;
    std::string Input;
    // The file opens with "user1", so "User1" in the last case also shows that case counts.
    const char* Password;  // null: the password dialog is cancelled
    std::vector<TRecordedMessage> Messages;
  } cases[] = {
      {"open cancelled", "", "user1", {}},
      {"password dialog cancelled", test::TestDataPath("pdf/enc-aes-128.pdf"), nullptr, {}},
      {"wrong password", test::TestDataPath("pdf/enc-aes-128.pdf"), "User1",
       {{u"The PDF could not be opened: the password is wrong.", TMessageIcon::Error}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    fPage.Messages.clear();
    fInput = c.Input;
    fOutputAnswer = fTemp.File(std::string(c.Name) + ".pdf");
    if (c.Password)
      EnterOpenPassword(c.Password);
    else
      fPage.Drive = nullptr;
    RemoveOpenPassword(fPage.Context(), fDialogs, fPasswordPDF);
    EXPECT_EQ(fPage.Messages, c.Messages);
    // Differs from adding a password, where cancelling the password dialog leaves an object
    // behind: here none remains in any of the three cases.
    EXPECT_EQ(fPasswordPDF, nullptr);
    EXPECT_FALSE(std::filesystem::exists(fOutputAnswer));
  }
}

// The expected outcome is not fixed in the test but taken from the engine: a separate object loads
// the same file and its Decrypt result decides which message and icon the command must show.
TEST_F(PasswordCommands, RemovePasswordOnAnUnencryptedFileAnswersAsTheEngineDecrypts) {
  TParvix engine;
  ASSERT_EQ(engine.LoadFromFile(Wide(fInput), u""), 1);
  const bool decrypts = engine.Decrypt() != 0;

  EnterOpenPassword("");
  RemoveOpenPassword(fPage.Context(), fDialogs, fPasswordPDF);
  ASSERT_EQ(fPage.Messages.size(), 1u);
  EXPECT_EQ(fPage.Messages[0].Text, decrypts ? u"The document was decrypted successfully."
                                             : u"The document could not be decrypted.");
  EXPECT_EQ(fPage.Messages[0].Icon, decrypts ? TMessageIcon::Information : TMessageIcon::Error);
}

TEST(PasswordOutputNames, ProposedNameAndSaveRule) {
  struct TCase {
    std::u16string Input, Secure;
  } proposals[] = {
      {u"/docs/report.pdf", u"/docs/report_secure.pdf"},
      {u"/docs/archive.tar.PDF", u"/docs/archive.tar_secure.pdf"},
      {u"/dotted.folder/report", u"/dotted.folder/report_secure.pdf"},
      {u"report.pdf", u"report_secure.pdf"},
  };
  // Only the last extension is replaced, whatever its case: "archive.tar.PDF" keeps ".tar". A dot
  // in a folder name is not an extension, so "/dotted.folder/report" just gains the suffix.
  for (const TCase& c : proposals) EXPECT_EQ(ProposedOutputName(c.Input, u"_secure.pdf"), c.Secure);

  struct TRule {
    std::u16string Chosen, Saved;
  } rules[] = {
      {u"/out/a.pdf", u"/out/a.pdf"}, {u"/out/a", u"/out/a.pdf"}, {u"/out/a.PDF", u"/out/a.PDF.pdf"},
      {u"pdf", u"pdf.pdf"},           {u"", u".pdf"},
  };
  // Unlike the proposal, this rule compares case exactly: "a.PDF" does not count as having the
  // extension and becomes "a.PDF.pdf". The dot is required too, so "pdf" becomes "pdf.pdf", and an
  // empty name becomes ".pdf".
  for (const TRule& r : rules) EXPECT_EQ(ApplyPdfSaveRule(r.Chosen), r.Saved);
}

}  // namespace
}  // namespace pvx
