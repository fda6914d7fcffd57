/*
 * Adds or removes the open password of a chosen file by loading it into an engine object, changing
 * its encryption in memory and saving it under a name proposed from the input's. Both commands
 * drop the previous object first and share the load and save steps, which report their own
 * failures. Cancelling a dialog ends the command without a message. The texts for failed loads and
 * saves are built from the engine's last error, so they must be made while that object still
 * exists.
 */
#include "workbench/pages/password_commands.h"

#include <QLineEdit>

#include "workbench/pages/password_forms.h"

namespace pvx {

namespace {

// Loads the chosen file into passwordPDF; when it does not load, says so and frees the engine object.
bool LoadChosenFile(const TPageContext& context, std::unique_ptr<TParvix>& passwordPDF, const std::u16string& input,
                    const std::u16string& password) {
  if (passwordPDF->LoadFromFile(input, password) == 1) return true;
  // The text is read from the engine object and so has to come before the reset. After a false
  // return passwordPDF is null, and the caller must leave without using it.
  context.Message(OpenFailedText(*passwordPDF, password), TMessageIcon::Error);
  passwordPDF.reset();
  return false;
}

// Offers the output name and saves the document of passwordPDF there; true when it was saved. A save that
// fails is said, not reported as success.
bool SaveUnderChosenName(const TPageContext& context, const TPasswordFileDialogs& dialogs, TParvix& passwordPDF,
                         const std::u16string& input, const std::u16string& suffix) {
  const std::optional<std::u16string> output = dialogs.SavePDF(ProposedOutputName(input, suffix));
  // A cancelled dialog returns false just as a failed save does, so the callers announce success
  // only for a file that was written.
  if (!output) return false;
  // Saving and the failure message both use the name after the rule, so the message names the file
  // that was attempted.
  const std::u16string saved = ApplyPdfSaveRule(*output);
  if (passwordPDF.SaveToFile(saved) == 1) return true;
  context.Message(SaveFailedText(passwordPDF, saved), TMessageIcon::Error);
  return false;
}

}  // namespace

std::u16string OpenFailedText(const TParvix& pdf, const std::u16string& password) {
  // The password plays a part only when the engine blames it; any other error gives the engine's
  // reason, or the bare sentence when it has none.
  if (pdf.LastError() != kParvixWrongPassword) {
    if (pdf.LoadError().empty()) return u"The PDF could not be opened.";
    return u"The PDF could not be opened: " + FromQString(QString::fromLocal8Bit(pdf.LoadError())) + u".";
  }
  return password.empty() ? u"The PDF could not be opened: it is protected by an open password."
                          : u"The PDF could not be opened: the password is wrong.";
}

std::u16string LoadFailedText(const TParvix& pdf) {
  const std::u16string text = OpenFailedText(pdf, u"");
  // The advice fits only a file stopped by its password, so a damaged file gets the plain text.
  if (pdf.LastError() != kParvixWrongPassword) return text;
  return text + u" Remove the password with Tools -> Remove Open Password, then load the copy it saves.";
}

std::u16string SaveFailedText(const TParvix& pdf, const std::u16string& fileName) {
  const std::u16string text = u"The document could not be saved as \"" + fileName + u"\"";
  if (pdf.SaveError().empty()) return text + u".";
  return text + u": " + FromQString(QString::fromLocal8Bit(pdf.SaveError())) + u".";
}

void AddOpenPassword(const TPageContext& context, const TPasswordFileDialogs& dialogs,
                     std::unique_ptr<TParvix>& passwordPDF) {
  passwordPDF.reset();
  const std::optional<std::u16string> input = dialogs.OpenPDF();
  if (!input) return;
  passwordPDF = std::make_unique<TParvix>();
  // Loaded without a password and before the form is shown, so a file that already needs one to
  // open is refused before the user types a new one.
  if (!LoadChosenFile(context, passwordPDF, *input, u"")) return;
  TFormEnterPSW form(context.Owner, context.Message);
  CenterOnOwner(form, context.Owner);
  if (context.RunModal(form) != QDialog::Accepted) return;
  const std::u16string password = FromQString(form.EditPassword1->text());
  const std::int32_t permissions = passwordPDF->BuildPermissionCode(0, 0, 0, 0, 0, 0, 0, 0);
  // Encrypt and Decrypt are tested for 0 as failure, while loading and saving are tested for 1 as
  // success. After a failure here nothing is saved.
  if (passwordPDF->Encrypt(password, password, 2, permissions) == 0) {
    context.Message(u"The document could not be encrypted.", TMessageIcon::Error);
    return;
  }
  if (SaveUnderChosenName(context, dialogs, *passwordPDF, *input, u"_secure.pdf"))
    context.Message(u"The document was encrypted successfully.", TMessageIcon::Information);
}

void RemoveOpenPassword(const TPageContext& context, const TPasswordFileDialogs& dialogs,
                        std::unique_ptr<TParvix>& passwordPDF) {
  passwordPDF.reset();
  const std::optional<std::u16string> input = dialogs.OpenPDF();
  if (!input) return;
  passwordPDF = std::make_unique<TParvix>();
  // Here the form comes before the load, which needs the password. A wrong one ends the command
  // with LoadChosenFile's message; there is no second prompt.
  TFormRemovePSW form(context.Owner);
  CenterOnOwner(form, context.Owner);
  if (context.RunModal(form) != QDialog::Accepted) {
    passwordPDF.reset();
    return;
  }
  if (!LoadChosenFile(context, passwordPDF, *input, FromQString(form.EditPassword1->text()))) return;
  if (passwordPDF->Decrypt() == 0) {
    context.Message(u"The document could not be decrypted.", TMessageIcon::Error);
    return;
  }
  // The suffix makes the proposed name differ from the one "Add Password" offers for the same
  // input.
  if (SaveUnderChosenName(context, dialogs, *passwordPDF, *input, u"_unsecure.pdf"))
    context.Message(u"The document was decrypted successfully.", TMessageIcon::Information);
}

}  // namespace pvx
