/*
 * Finds a button's picture in two steps: its caption gives a list of icon names, and the first
 * name the icon theme can draw gives the icon. UseRibbonIconTheme sets up the search folders and
 * themes that this lookup depends on, so it has to run before ShowRibbonPictures. The latter also
 * chooses the group's icon size and caption position. A caption without a row, or without a
 * drawable name, leaves its button with the caption alone.
 */
#include "workbench/app/ribbon_pictures.h"

#include <QAction>
#include <QIcon>
#include <QStandardPaths>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>
#include <utility>
#include <vector>

namespace pvx {

namespace {

// Serves both as the fall-back theme and as the main theme where none is set.
constexpr char kInstalledTheme[] = "Tango";
constexpr int kLargePicture = 32;
constexpr int kSmallPicture = 16;

// Captions without their "&" marks, and the names that draw them, best first: themes differ in the names
// they carry (zoom and rotation are missing from some), so each has a stand-in the installed theme holds.
const std::pair<const char*, QStringList> kPictures[] = {
    {"Load PDF", {"document-open"}},
    {"Close", {"window-close", "document-close", "process-stop"}},
    {"Print", {"document-print"}},
    {"Save", {"document-save"}},
    {"Save as", {"document-save-as"}},
    {"Document properties", {"document-properties"}},
    {"Zoom out", {"zoom-out", "list-remove"}},
    {"Zoom in", {"zoom-in", "list-add"}},
    {"Fit Width", {"zoom-fit-width", "zoom-fit-best", "view-fullscreen"}},
    {"Fit Height", {"zoom-fit-height", "zoom-fit-best", "view-fullscreen"}},
    {"Fit Page", {"zoom-fit-best", "view-fullscreen"}},
    {"100%", {"zoom-original", "view-restore", "view-refresh"}},
    {"First", {"go-first"}},
    {"Previous", {"go-previous"}},
    {"Next", {"go-next"}},
    {"Last", {"go-last"}},
    {"Add Password", {"system-lock-screen"}},
    {"Remove Open Password", {"changes-allow", "edit-clear"}},
    {"Apply a Digital Signature", {"document-sign", "mail-signed", "accessories-text-editor"}},
    {"View Security Details", {"security-high", "dialog-information", "document-properties"}},
    {"Help", {"help-contents", "help-browser"}},
    {"Tour", {"help-faq", "help-browser"}},
    {"Homepage", {"go-home"}},
    {"About", {"help-about", "dialog-information"}},
    {"Set as From Page", {"go-top"}},
    {"Set as End Page", {"go-bottom"}},
    {"All Pages", {"edit-select-all"}},
    {"Convert PDF to Image", {"image-x-generic"}},
    {"Convert PDF to TXT", {"text-x-generic"}},
    {"Export to Word", {"x-office-document", "text-x-generic"}},
    {"Add", {"list-add"}},
    {"Remove", {"list-remove"}},
    {"Clear", {"edit-clear"}},
    {"Top", {"go-top"}},
    {"Move Up", {"go-up"}},
    {"Move Down", {"go-down"}},
    {"Bottom", {"go-bottom"}},
    {"Merge PDF", {"document-new"}},
    {"Split PDF", {"edit-cut"}},
    {"Import", {"document-import", "document-open"}},
    {"Scan", {"scanner", "document-print-preview"}},
    {"Save PDF", {"document-save"}},
    {"Send PDF", {"mail-send", "mail-message-new"}},
    {"Delete", {"edit-delete"}},
    {"Undo", {"edit-undo"}},
    {"Redo", {"edit-redo"}},
    {"Rotate ACW", {"object-rotate-left", "go-previous"}},
    {"Rotate CW", {"object-rotate-right", "go-next"}},
    {"Crop image to selected area", {"transform-crop", "edit-cut"}},
    {"Clear image selection", {"edit-clear"}},
    {"Copy image selection to clipboard", {"edit-copy"}},
    {"Selection", {"edit-select-all"}},
    {"Enlarge", {"zoom-in", "list-add"}},
    {"Reduce", {"zoom-out", "list-remove"}},
    {"Fit Image", {"zoom-fit-best", "view-fullscreen"}},
    {"Load Image", {"image-x-generic", "document-open"}},
    {"OCR", {"edit-find", "system-search"}},
    {"Save Text", {"document-save"}},
    {"Clear Text Window", {"edit-clear"}},
    {"Remove Line Breaks", {"format-justify-fill"}},
    {"Copy all Texts to Clipboard", {"edit-copy"}},
    {"Export Text into Microsoft Word", {"x-office-document", "text-x-generic"}},
};

// Asks hasThemeIcon before taking a name, so that a missing icon leads on to the next name. For
// "Zoom in" that is zoom-in, then list-add; when neither is there the answer is a null icon.
QIcon PictureOf(const QString& caption) {
  for (const QString& name : RibbonIconNames(caption))
    if (QIcon::hasThemeIcon(name)) return QIcon::fromTheme(name);
  return {};
}

}  // namespace

QStringList RibbonIconNames(const QString& caption) {
  // Every "&" goes, so "Save &as" becomes "Save as" and finds document-save-as. The comparison is
  // exact and minds upper and lower case: "Save As" would find nothing. A caption reworded on a
  // button therefore needs its row in kPictures reworded too.
  const QString plain = QString(caption).remove('&').trimmed();
  for (const auto& [known, names] : kPictures)
    if (plain == QLatin1String(known)) return names;
  return {};
}

void UseRibbonIconTheme() {
  // Without a desktop's platform theme Qt looks for themes only in its own resources.
  QStringList paths = QIcon::themeSearchPaths();
  // The folders found are added behind those Qt already searches, which keep their precedence. The
  // check for known folders stops a second call from adding them again.
  for (const QString& folder :
       QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, "icons", QStandardPaths::LocateDirectory))
    if (!paths.contains(folder)) paths << folder;
  QIcon::setThemeSearchPaths(paths);
  // hicolor is the naming scheme's common base theme rather than a desktop's own choice, so it
  // counts here as no theme. Any other theme stays in charge, with the installed one behind it.
  if (QIcon::themeName().isEmpty() || QIcon::themeName() == "hicolor") QIcon::setThemeName(kInstalledTheme);
  QIcon::setFallbackThemeName(kInstalledTheme);
}

void ShowRibbonPictures(QToolBar& group) {
  bool holdsFields = false;
  // A tool bar wraps a widget added to it in a QWidgetAction, so a single such action marks the
  // group as holding fields.
  for (const QAction* action : group.actions())
    holdsFields = holdsFields || qobject_cast<const QWidgetAction*>(action) != nullptr;
  // Buttons made to show their picture only stay so; the group's style would give them their captions back.
  std::vector<QToolButton*> pictureOnly;
  // The styles are read before the group's style is set below, since that call passes the new
  // style on to the bar's buttons and the difference would be lost.
  for (QToolButton* button : group.findChildren<QToolButton*>())
    if (button->toolButtonStyle() == Qt::ToolButtonIconOnly) pictureOnly.push_back(button);
  // A group with one combo among its buttons gets 16 pixel pictures beside the captions; a group
  // of plain buttons gets 32 pixel pictures above them.
  const int size = holdsFields ? kSmallPicture : kLargePicture;
  group.setIconSize(QSize(size, size));
  group.setToolButtonStyle(holdsFields ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonTextUnderIcon);
  for (QToolButton* button : pictureOnly) button->setToolButtonStyle(Qt::ToolButtonIconOnly);
  for (QAction* action : group.actions()) {
    // An action that already has an icon keeps it, so a picture set by hand wins over the table
    // and a second call replaces nothing. Separators and fields have no caption to look up.
    if (action->isSeparator() || qobject_cast<QWidgetAction*>(action) || !action->icon().isNull()) continue;
    action->setIcon(PictureOf(action->text()));
  }
}

}  // namespace pvx
