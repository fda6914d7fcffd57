// The "PDF Merge" and "PDF Split" commands: files merged in list order into "merged_files.pdf" in a folder the
// user picks, and the open document cut into files every N pages, at its top-level bookmarks, or by a
// page-range text, inside a folder named after the document.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "workbench/pages/dialog_services.h"
#include "workbench/pages/output_folder.h"

namespace pvx {

class TParvix;

// Every \ / : * ? " < > | of the text replaced by the replacement.
std::u16string ReplaceInvalidFileChars(std::u16string text, const std::u16string& replacement);

// Merges the files, in order, into "<folder>/merged_files.pdf" and reports the engine's count. The result
// is written beside the output under a name of its own and takes the output's name only when the merge
// succeeded, so a failed merge leaves an earlier "merged_files.pdf" as it was.
void MergePDF(const TPageContext& context, const TFolderChooser& chooseFolder, const std::vector<std::u16string>& files);

enum class TSplitMode { EveryN, Bookmarks, PageRange };

struct TSplitSettings {
  TSplitMode Mode = TSplitMode::EveryN;
  std::int32_t EveryN = 10;
  std::u16string PageRange;
};

// "<folder>/<stem>_Splited_Files/", the folder of the split files.
std::string SplitFolder(const std::string& chosenFolder, const std::u16string& documentFileName);

// Splits the open document (documentFileName, held in pdf with that document selected). Every mode writes its
// parts from the file on disk, each with the outline items and destinations that lead into its pages; the
// bookmark split takes its bookmarks from the document in pdf. A part that cannot be written is reported
// with its reason. Does nothing without a document; N below 1 is refused with a message before any folder
// is asked for.
void SplitPDF(const TPageContext& context, const TFolderChooser& chooseFolder, TParvix* pdf,
              const std::u16string& documentFileName, const TSplitSettings& settings);

}  // namespace pvx
