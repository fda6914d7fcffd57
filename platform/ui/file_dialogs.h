// The file dialogs of both programs: Qt's own dialog made safe to show on any folder, and the folder each
// one opens on.
#pragma once

#include <QFileDialog>
#include <QString>
#include <QStringList>

class QWidget;

namespace pvx {

// Readies a dialog before it shows: its icons and file types come from the files' names alone, never from
// their contents, whose read can block for good (the kernel's message log in /proc, a file on a hung network
// mount) and with it the window; and it opens on folder, or, without one, on StartFolder() - never on the
// folder Qt itself kept from an earlier run, which may be one that nothing could be written to.
// A dialog made without a folder lists the one Qt kept until this: make it with StartFolder().
void PrepareFileDialog(QFileDialog& dialog, const QString& folder = QString());

// Shows a prepared dialog; once it is accepted, the folder chosen (or the folder of the files chosen) is
// the start folder. The dialog's answer.
int ExecFileDialog(QFileDialog& dialog);

// The folder a dialog opens on when its caller names none: the one accepted last (also in an earlier run) that
// still exists and that no command failed in since, else the current folder.
QString StartFolder();
// A command could not use path (make the folder, write a file there): the accepted folder that holds it is
// no start folder any more - the one accepted before it comes back - until a dialog accepts it again.
void ForgetFolder(const QString& path);
// True when a dialog accepted the folder and no command failed in it since.
bool IsRememberedFolder(const QString& folder);

// Qt's open dialogs, prepared: one existing file, or several; empty when cancelled. An empty folder opens on
// the start folder.
QString OpenFileName(QWidget* owner, const QString& caption, const QString& folder, const QString& filter);
QStringList OpenFileNames(QWidget* owner, const QString& caption, const QString& folder, const QString& filter,
                          QFileDialog::Options options = {});

}  // namespace pvx
