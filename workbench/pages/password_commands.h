// The "Add Password" and "Remove Open Password" commands of the Tools tab. They work on a file chosen for the
// purpose, not on the document of the preview, and keep their engine object in the main window's
// FPasswordPDF.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/api/parvix.h"
#include "workbench/pages/dialog_services.h"

namespace pvx {

// The main window's own file dialogs: dlgOpen (the chosen PDF) and SaveDialog (shown proposing a name).
struct TPasswordFileDialogs {
  std::function<std::optional<std::u16string>()> OpenPDF;
  std::function<std::optional<std::u16string>(const std::u16string& proposedName)> SavePDF;
};

// What a load that failed says: "The PDF could not be opened: " and why (not a PDF, damaged, cannot be
// read; for a password not accepted: none given, the file needs one; one given, it is wrong).
std::u16string OpenFailedText(const TParvix& pdf, const std::u16string& password);
// What Load PDF says when the file does not load: OpenFailedText without a password and, for a file
// protected by an open password, where it can be opened, since the window asks for no password.
std::u16string LoadFailedText(const TParvix& pdf);
// What a save that failed says: the file's name and why the engine could not write it.
std::u16string SaveFailedText(const TParvix& pdf, const std::u16string& fileName);

// Encrypts a chosen file with an open password (AES-128, no permissions) into a file the user names.
void AddOpenPassword(const TPageContext& context, const TPasswordFileDialogs& dialogs,
                     std::unique_ptr<TParvix>& passwordPDF);

// Opens a chosen file with its password and saves it without encryption under a name the user gives.
void RemoveOpenPassword(const TPageContext& context, const TPasswordFileDialogs& dialogs,
                        std::unique_ptr<TParvix>& passwordPDF);

}  // namespace pvx
