// "Apply a Digital Signature": signs a chosen PDF file with the certificate of a PKCS#12 file into a new
// file.
#pragma once

#include <QDialog>
#include <cstdint>
#include <string>

#include "workbench/pages/dialog_services.h"

class QLineEdit;
class QPushButton;

namespace pvx {

// The text shown for a result code of SignFile.
std::u16string SignResultText(std::int32_t code);

class TFormDigitalSignature : public QDialog {
public:
  // Messages and file dialogs go through the context.
  TFormDigitalSignature(const TPageContext& context);

  QLineEdit* EditFileName;
  QPushButton* ButtonBrowseFileName;
  QLineEdit* EditOpenPassword;
  QLineEdit* EditSignatureFieldName;
  QLineEdit* EditPFXfilename;
  QPushButton* ButtonPFXfilename;
  QLineEdit* EditPFXpassword;
  QLineEdit* EditReason;
  QLineEdit* EditLocation;
  QLineEdit* EditContactInformation;
  QPushButton* ButtonOK;
  QPushButton* ButtonCancel;

  TFileDialogRequest OpenDialog;
  TFileDialogRequest SaveDialog;

  void ButtonBrowseFileNameClick();
  void ButtonPFXfilenameClick();
  void ButtonOKClick();

private:
  // Runs OpenDialog with that title and filter and puts the chosen path into the edit.
  void BrowseInto(QLineEdit& edit, const std::u16string& title, const std::u16string& filter);

  const TPageContext& fContext;
};

// Shows the signature dialog modally over the context's owner.
void ApplyDigitalSignature(const TPageContext& context);

}  // namespace pvx
