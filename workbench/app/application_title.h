// The application title: main window caption, message box caption, status text and About dialog, set
// once by the program entry from the configuration's APPName.
#pragma once

#include <QString>

namespace pvx {

const QString& ApplicationTitle();
void SetApplicationTitle(const QString& title);

}  // namespace pvx
