// Pictures of the ribbon's buttons, by the icon names of the freedesktop naming scheme: the desktop's icon
// theme draws them, and where it lacks a name, the theme the workbench installs.
#pragma once

#include <QString>
#include <QStringList>

class QToolBar;

namespace pvx {

// The icon names for a button's caption ("&Load PDF": "document-open"), best first; empty when it has none.
QStringList RibbonIconNames(const QString& caption);

// Makes the installed theme the fall-back for names the desktop's theme lacks, and the theme itself where
// the desktop names none. Call once, before the first picture is looked up.
void UseRibbonIconTheme();

// Gives every button of the group the picture of its caption. A group that holds fields (combos, edits)
// gets small pictures beside the captions, the others large pictures over them.
void ShowRibbonPictures(QToolBar& group);

}  // namespace pvx
