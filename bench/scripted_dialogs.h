// What the workbench's bench drivers share: the window's dialogs answered without a user, the open
// dialog choosing the given book and messages going to the standard error.
#pragma once

#include <QString>

#include "workbench/app/workbench_dialogs.h"

namespace pvx::bench {

TWorkbenchDialogs ScriptedDialogs(const QString& book);

}  // namespace pvx::bench
