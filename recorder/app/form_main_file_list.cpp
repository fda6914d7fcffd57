// The recordings list: its rows and list file, and the file commands on the selected rows.
#include <QAction>
#include <QDialog>
#include <QFileInfo>
#include <QPainter>
#include <QStandardPaths>
#include <QTreeWidget>
#include <algorithm>
#include <cstring>
#include <filesystem>

#include "platform/os/file_stream.h"
#include "recorder/app/file_list.h"
#include "recorder/app/form_delete_confirm.h"
#include "recorder/app/form_main.h"
#include "recorder/app/global_vars.h"
#include "recorder/app/recorder_funcs.h"
#include "recorder/app/settings_file.h"
#include "workbench/util/util_funcs.h"

namespace pvx::recorder {

namespace {

// Keeps the list of recordings in two parallel stores: the visible rows of ListViewFiles and the
// TFileItem records in fFileItems, where a row's number is also the index of its record. New files
// pass through AddFileToList to PutFileRow, which updates both stores, and SaveFileList writes the
// names back to the list file in row order. The copy and delete commands walk the selected rows,
// while the commands that need one file take the topmost selected row from GetSelectedFile. Code
// that inserts, removes or reorders rows must do the same to both stores.
constexpr char kAudioFilter[] =
    "All Supported Formats (*.wav *.mp3 *.wma *.ogg);;Wave Files (*.wav);;MPEG Layer 3 Files (*.mp3);;"
    "Windows Media Audio Files (*.wma);;OGG Vorbis Audio Files (*.ogg)";

// The row picture: a small sheet of music, 13 by 19.
QIcon RowIcon() {
  QPixmap sheet(13, 19);
  sheet.fill(Qt::transparent);
  QPainter painter(&sheet);
  painter.setPen(QColor(60, 70, 90));
  painter.setBrush(QColor(235, 240, 248));
  // A one-pixel outline reaches one pixel past the given size, so 12 by 18 fills the whole 13 by
  // 19 picture.
  painter.drawRect(0, 0, 12, 18);
  painter.setBrush(QColor(40, 120, 200));
  painter.drawEllipse(3, 11, 4, 4);
  painter.drawLine(7, 13, 7, 4);
  return QIcon(sheet);
}

// The system's words for an error code, as the user is told why a file command failed.
QString SystemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// The slash is kept: "/home/a/x.wav" gives "/home/a/" and "/x.wav" gives "/". A name without a
// slash gives an empty string.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

// The rows are added without saving, since they have just come from the list file. Repainting is
// held back until the last row is in.
void TFormMain::LoadFileList() {
  ListViewFiles->setUpdatesEnabled(false);
  for (const std::string& fileName : ReadFileList(GetListFileName())) AddFileToList(fileName, false);
  ListViewFiles->setUpdatesEnabled(true);
}

void TFormMain::RecoverRecordings() {
  const std::vector<std::string> recovered = TAudioFile2::RecoverOutputs(GlobalVars.OP_OutputFolder);
  if (recovered.empty()) return;
  AddFilesToList(recovered);
  QString text = "Corvanta ended while recording. What had been recorded was kept and added to the list:";
  for (const std::string& name : recovered) text += "\n" + QString::fromStdString(name);
  ShowMessage(text, QMessageBox::Information);
}

void TFormMain::SaveFileList() {
  std::vector<std::string> fileNames;
  // Names go out in row order, so the next load rebuilds the list in the same order.
  for (const auto& item : fFileItems) fileNames.push_back(item->FileName);
  WriteFileList(GetListFileName(), fileNames);
}

void TFormMain::AddFileToList(const std::string& fileName, bool save) {
  std::unique_ptr<TFileItem> item = MakeFileItem(fileName, AudioInformation);
  // A name for which no item can be made gets no row and causes no save.
  if (!item) return;
  PutFileRow(std::move(item));
  if (save) SaveFileList();
}

// One file, one row: a file listed already (a take recorded again under its name, a file added twice)
// gets its row brought up to date, in its place.
void TFormMain::PutFileRow(std::unique_ptr<TFileItem> item) {
  // Drawn once, at the first row, and shared by the later ones.
  static const QIcon icon = RowIcon();
  const auto listed = std::find_if(fFileItems.begin(), fFileItems.end(),
                                   [&](const auto& row) { return SameFile(*row, *item); });
  if (listed != fFileItems.end()) {
    // The listed spelling of the name wins over the new one. Only the other details change, so an
    // update never alters what the list file holds.
    item->FileName = (*listed)->FileName;
    item->Identity.NormalName = (*listed)->Identity.NormalName;
  }
  const QStringList texts{QString::fromStdString(item->FileName), QString::fromStdString(FileDateText(item->FileDate)),
                          QString::fromStdString(item->Duration), QString::fromStdString(FileSizeText(item->Size))};
  if (listed != fFileItems.end()) {
    // The position in fFileItems is the row number: a match at begin() + 3 is row 3.
    QTreeWidgetItem* row = ListViewFiles->topLevelItem(static_cast<int>(listed - fFileItems.begin()));
    for (int column = 0; column < texts.size(); ++column) row->setText(column, texts[column]);
    *listed = std::move(item);
    return;
  }
  // Constructing the item with the tree as parent appends it as the last row, which matches the
  // push_back below.
  auto* row = new QTreeWidgetItem(ListViewFiles, texts);
  row->setIcon(0, icon);
  row->setTextAlignment(1, Qt::AlignCenter);
  row->setTextAlignment(2, Qt::AlignCenter);
  fFileItems.push_back(std::move(item));
}

// A row out of range throws from at(); a negative one turns into a huge index and throws as well.
const TFileItem& TFormMain::FileItemOf(int row) const { return *fFileItems.at(static_cast<std::size_t>(row)); }

// The list file is written once for the whole batch, not once per file.
void TFormMain::AddFilesToList(const std::vector<std::string>& fileNames) {
  const std::size_t before = fFileItems.size();
  for (const std::string& name : fileNames) AddFileToList(name, false);
  // Names already listed only refresh their rows and leave the count as it was, so the list file
  // needs no writing then.
  if (fFileItems.size() != before) SaveFileList();
}

std::string TFormMain::GetSelectedFile() {
  for (int row = 0; row < ListViewFiles->topLevelItemCount(); ++row)
    if (ListViewFiles->topLevelItem(row)->isSelected()) return FileItemOf(row).FileName;
  // The user is told here, so callers just return on an empty result.
  fDialogs.MessageBox(this, "You need to select a file first.", "No file selected", QMessageBox::Warning);
  return {};
}

void TFormMain::SelectListItem(QTreeWidget& list, int index) {
  const int count = list.topLevelItemCount();
  if (count == 0) return;
  // An index past the end falls back to the last row: after rows 3 and 4 of five are removed,
  // index 3 becomes 2.
  QTreeWidgetItem* item = list.topLevelItem(std::min(index, count - 1));
  list.scrollToItem(item);
  list.setCurrentItem(item);
  item->setSelected(true);
}

void TFormMain::ActionListAddFilesExecute() {
  const QStringList chosen =
      fDialogs.OpenFiles(this, QString::fromStdString(GlobalVars.LastOpenDir), QString(kAudioFilter));
  if (chosen.isEmpty()) return;
  const TBusyScope busy;
  std::vector<std::string> names;
  for (const QString& name : chosen) names.push_back(name.toStdString());
  AddFilesToList(names);
  GlobalVars.LastOpenDir = FolderOf(names.front());
}

void TFormMain::ActionListDelExecute() {
  if (GetSelectedFile().empty()) return;
  // Playback is stopped and its file closed before the question, so the list also falls silent
  // when the user then declines.
  ActionPlayStopExecute();
  TFormDeleteConfirmation confirmation(this, GlobalVars);
  confirmation.LoadFromSettings();
  if (ShowDialog(confirmation) != QDialog::Accepted) return;
  confirmation.SaveToSettings();
  int removed = -1;
  QStringList failures;
  // Going from the bottom up keeps the numbers of the rows still to be visited unchanged when one
  // is removed.
  for (int row = ListViewFiles->topLevelItemCount() - 1; row >= 0; --row) {
    if (!ListViewFiles->topLevelItem(row)->isSelected()) continue;
    if (GlobalVars.DeleteFromDisk) {
      // A file that stays on the disk keeps its row, so that the list still shows where it is.
      const std::string& fileName = FileItemOf(row).FileName;
      std::error_code error;
      // A file that is already gone makes remove return false without an error, so its row is
      // dropped like that of a deleted file.
      if (!std::filesystem::remove(fileName, error) && error) {
        // The walk runs upwards, so prepending puts the messages in list order.
        failures.prepend(QString("The file \"%1\" could not be deleted: %2.")
                             .arg(QString::fromStdString(fileName), SystemReason(error.value())));
        continue;
      }
    }
    // Taking the item out of the tree passes its ownership to the caller, hence the delete. The
    // record at the same index must go with it.
    delete ListViewFiles->takeTopLevelItem(row);
    fFileItems.erase(fFileItems.begin() + row);
    removed = row;
  }
  // The last value stored is the topmost removed row. With rows 1 and 3 of five removed it is 1,
  // where the former row 2 now stands.
  if (removed >= 0) SelectListItem(*ListViewFiles, removed);
  ListViewFiles->setFocus();
  SaveFileList();
  if (!failures.isEmpty())
    ShowMessage(failures.join("\n") + (failures.size() == 1 ? "\nIt stays in the list." : "\nThey stay in the list."),
                QMessageBox::Warning);
}

// Each file is copied whole or not at all, and one of the same name in the folder is replaced only when the
// user says so; every file that could not be copied is named with the reason.
void TFormMain::ActionListCopyExecute() {
  if (GetSelectedFile().empty()) return;
  // A local copy, so the folder chosen here does not change the output folder setting.
  std::string folder = GlobalVars.OP_OutputFolder;
  if (!fDialogs.BrowseFolder(this, folder, kSelectFolderTitle)) return;
  QStringList failures;
  for (int row = ListViewFiles->topLevelItemCount() - 1; row >= 0; --row) {
    if (!ListViewFiles->topLevelItem(row)->isSelected()) continue;
    const std::string& source = FileItemOf(row).FileName;
    const QString name = QFileInfo(QString::fromStdString(source)).fileName();
    const std::string target = AddTrailingBackslash(folder) + name.toStdString();
    if (IsSameFile(source, target)) continue;  // already there: it is its own copy
    std::error_code error;
    // symlink_status looks at the link itself, so even a link whose target is missing counts as a
    // taken name and brings up the question.
    if (std::filesystem::exists(std::filesystem::symlink_status(target, error))) {
      const QMessageBox::StandardButton answer =
          fDialogs.Ask(this,
                       QString("The folder \"%1\" already holds a file named \"%2\". Do you want to replace it?")
                           .arg(QString::fromStdString(folder), name),
                       "File already exist");
      // Cancel ends the whole run, but copies already made stay and earlier failures are still
      // reported. Any other answer but Yes skips just this file.
      if (answer == QMessageBox::Cancel) break;
      if (answer != QMessageBox::Yes) continue;
    }
    // Begun after the question, so it covers only the copying.
    const TBusyScope busy;
    if (const int failed = CopyFileContents(source, target); failed != 0)
      failures.prepend(QString("The file \"%1\" could not be copied to \"%2\": %3.")
                           .arg(QString::fromStdString(source), QString::fromStdString(folder), SystemReason(failed)));
  }
  if (!failures.isEmpty()) ShowMessage(failures.join("\n"), QMessageBox::Critical);
}

void TFormMain::ActionOpenFolderExecute() {
  const std::string fileName = GetSelectedFile();
  if (!fileName.empty()) OpenWithDesktop(FolderOf(fileName));
}

// The audio editor is started by name, beside the recorder first, then wherever the system finds programs.
void TFormMain::ActionEditAudioFilesExecute() {
  const TBusyScope busy;
  const QString name = QString::fromStdString(GlobalVars.EditorName);
  QString editor = QStandardPaths::findExecutable(name, {QString::fromStdString(fProgramFolder)});
  // Without a folder list, findExecutable searches the directories in PATH.
  if (editor.isEmpty()) editor = QStandardPaths::findExecutable(name);
  if (editor.isEmpty()) {
    ShowMessage(QString("The audio editor %1 is not installed. You can get it from %2")
                    .arg(name, QString::fromStdString(GlobalVars.EditorPage)),
                QMessageBox::Information);
    return;
  }
  // The selection is looked at only once an editor is found, so a missing editor is reported
  // first. Only the topmost selected file is handed over.
  const std::string fileName = GetSelectedFile();
  if (!fileName.empty() && !fDialogs.StartProgram(editor, {QString::fromStdString(fileName)}))
    ShowMessage(QString("The audio editor %1 could not be started.").arg(name), QMessageBox::Warning);
}

void TFormMain::ActionSelectAllFilesExecute() { ListViewFiles->selectAll(); }

}  // namespace pvx::recorder
