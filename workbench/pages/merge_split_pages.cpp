#include "workbench/pages/merge_split_pages.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <atomic>

#include "engine/api/parvix.h"
#include "platform/os/file_names.h"
#include "platform/ui/file_dialogs.h"
#include "workbench/pages/background_work.h"
#include "workbench/pages/conversion_pages.h"
#include "workbench/util/util_funcs.h"

namespace pvx {

namespace {

constexpr char16_t kMergeListName[] = u"FilesToMerge";

std::u16string DecimalText(std::int64_t value) {
  const std::string digits = std::to_string(value);
  return {digits.begin(), digits.end()};
}

// Files a split wrote, those it tried to write, and why the first that failed did.
struct TSplitCount {
  std::int32_t Written = 0;
  std::int32_t Tried = 0;
  std::u16string FirstFailure;
};

std::u16string FilesText(std::int32_t count) {
  return DecimalText(count) + (count == 1 ? u" file" : u" files");
}

std::u16string FileNameOf(const std::u16string& path) { return path.substr(path.find_last_of(u'/') + 1); }

// Why an extraction wrote no file: the system's reason for an output it could not write, else the engine's.
std::u16string ExtractionFailedText(const TParvix& pdf) {
  if (!pdf.OutputError().empty()) return FromQString(QString::fromLocal8Bit(pdf.OutputError().c_str()));
  switch (pdf.LastError()) {
    case kParvixInputUnreadable: return u"the document's file cannot be read";
    case kParvixNotReadableByDirectAccess: return u"the document's file is not a PDF file that can be read";
    case kParvixWrongPassword: return u"the document's file is encrypted";
    case kParvixEmptyPageSelection: return u"no page of the document is in the range";
    default: return u"the file cannot be written";
  }
}

// Every split mode writes its parts this one way: the pages read from the document's file by direct
// access, with the outline items, named destinations and page labels that lead into them.
void WritePart(TParvix& pdf, const std::u16string& documentFileName, const std::u16string& range,
               const std::u16string& name, TSplitCount& count) {
  ++count.Tried;
  if (pdf.ExtractFilePages(documentFileName, u"", name, range) == 1)
    ++count.Written;
  else if (count.FirstFailure.empty())
    count.FirstFailure = FileNameOf(name) + u": " + ExtractionFailedText(pdf) + u".";
}

std::u16string RangeText(std::int64_t first, std::int64_t last) { return DecimalText(first) + u"-" + DecimalText(last); }

// What a split did, in words: a split that wrote nothing or only part of its files says so, and why.
void ReportSplit(const TPageContext& context, const TSplitCount& count, const std::u16string& folder) {
  if (count.Written == count.Tried) {
    context.Message(u"The document was split into " + FilesText(count.Written) + u" in " + folder + u".",
                    TMessageIcon::Information);
  } else {
    context.Message(FilesText(count.Tried - count.Written) + u" of " + DecimalText(count.Tried) +
                        u" could not be written to " + folder + u".\n" + count.FirstFailure,
                    TMessageIcon::Warning);
  }
}

TSplitCount SplitEveryN(TParvix& pdf, const std::u16string& documentFileName, const std::u16string& prefix,
                        std::int32_t pagesPerFile, const std::atomic<bool>& cancelled) {
  TSplitCount count;
  const std::int64_t pageCount = pdf.PageCount();
  for (std::int64_t first = 1; first <= pageCount && !cancelled; first += pagesPerFile) {
    const std::int64_t last = std::min<std::int64_t>(first + pagesPerFile - 1, pageCount);
    const std::u16string range = RangeText(first, last);
    WritePart(pdf, documentFileName, range, prefix + (pagesPerFile == 1 ? DecimalText(first) : range) + u".pdf", count);
  }
  return count;
}

std::u16string BookmarkFileTitle(std::u16string title) {
  std::erase_if(title, [](char16_t ch) { return ch == u'\r' || ch == u'\n'; });
  return ReplaceInvalidFileChars(std::move(title), u"");
}

// The bookmarks and pages come from the document in pdf, the parts from its file. A run of no pages (a first
// bookmark on page 1, a bookmark on the page of the next one) is skipped.
TSplitCount SplitAtBookmarks(TParvix& pdf, const std::u16string& documentFileName, const std::u16string& stemPath,
                             const std::atomic<bool>& cancelled) {
  TSplitCount count;
  const std::int32_t pageCount = pdf.PageCount();
  const std::int32_t bookmarks = pdf.OutlineCount();
  const auto writeRun = [&](std::int32_t first, std::int32_t pages, const std::u16string& name) {
    if (first >= 1 && pages >= 1) WritePart(pdf, documentFileName, RangeText(first, first + pages - 1), name, count);
  };
  for (std::int32_t i = 1; i <= bookmarks && !cancelled; ++i) {
    const std::int32_t id = pdf.GetOutlineID(i);
    const std::u16string title = BookmarkFileTitle(pdf.OutlineTitle(id));
    const std::int32_t start = pdf.OutlinePage(id);
    const std::int32_t pages = i < bookmarks ? pdf.OutlinePage(pdf.GetOutlineID(i + 1)) - start : pageCount - start + 1;
    writeRun(start, pages, stemPath + u"-" + title + u"-" + DecimalText(i + 1) + u".pdf");
    if (i == 1) writeRun(1, start - 1, stemPath + u".pdf");
  }
  return count;
}

// Why a list merge failed: the input it could not take, by name, or else the output.
std::u16string MergeFailedText(const TParvix& merge) {
  const std::u16string& input = merge.FailedMergeInput();
  if (input.empty())
    return u"The files could not be merged. Check that the folder is writable and has room.";
  // The workbench asks for no passwords here: Remove Open Password is where an encrypted file opens.
  const std::u16string why = merge.LastError() == kParvixEncryptedMergeInput
                                 ? u" is encrypted. Remove its password with Tools -> Remove Open Password, then "
                                   u"merge the copy it saves."
                             : merge.LastError() == kParvixInputUnreadable  ? u" cannot be read."
                                                                            : u" is not a PDF file that can be read.";
  return u"The files could not be merged: \"" + input + u"\"" + why;
}

}  // namespace

std::u16string ReplaceInvalidFileChars(std::u16string text, const std::u16string& replacement) {
  for (const char16_t invalid : std::u16string_view(u"\\/:*?\"<>|")) {
    for (std::size_t at = text.find(invalid); at != std::u16string::npos; at = text.find(invalid, at + replacement.size()))
      text.replace(at, 1, replacement);
  }
  return text;
}

void MergePDF(const TPageContext& context, const TFolderChooser& chooseFolder, const std::vector<std::u16string>& files) {
  if (files.empty()) {
    context.Message(u"Please add the PDF files you want to merge!", TMessageIcon::Information);
    return;
  }
  const std::optional<std::string> chosen = ChooseOutputFolder(context, chooseFolder);
  if (!chosen) return;
  const QString output = QString::fromStdString(AddTrailingBackslash(*chosen) + "merged_files.pdf");
  // The engine writes the output through a temporary file that replaces an earlier result only once the
  // whole merge is written; large files take a while, so the merge runs off the window's thread.
  TParvix merge;
  for (const std::u16string& file : files) merge.AddToFileList(kMergeListName, file);
  std::int32_t merged = 0;
  if (TBackgroundWork::Run(context.Owner, "PDF Merge", "Merging the files...", false, [&](const std::atomic<bool>&) {
        merged = merge.MergeFileList(kMergeListName, FromQString(output));
      }) == TWorkEnd::WindowClosed)
    return;
  // The engine counts the files it merged; a merge that wrote nothing says so rather than "0 ... successfully".
  if (merged > 0)
    context.Message(FilesText(merged) + (merged == 1 ? u" was" : u" were") + u" merged successfully into " +
                        output.toStdU16String() + u".",
                    TMessageIcon::Information);
  else {
    // With no input to blame, the output could not be written: its folder is no folder to start in again.
    if (merge.FailedMergeInput().empty()) ForgetFolder(output);
    context.Message(MergeFailedText(merge), TMessageIcon::Warning);
  }
}

std::string SplitFolder(const std::string& chosenFolder, const std::u16string& documentFileName) {
  return ExtractedFolder(chosenFolder, documentFileName, "_Splited_Files");
}

void SplitPDF(const TPageContext& context, const TFolderChooser& chooseFolder, TParvix* pdf,
              const std::u16string& documentFileName, const TSplitSettings& settings) {
  if (!DocumentIsOpen(context, pdf)) return;
  if (settings.Mode == TSplitMode::EveryN && settings.EveryN < 1) {
    context.Message(u"Please enter a number of pages of at least 1.", TMessageIcon::Information);
    return;
  }
  if (settings.Mode == TSplitMode::Bookmarks && pdf->OutlineCount() < 1) {
    context.Message(u"The document has no bookmarks to split at.", TMessageIcon::Information);
    return;
  }
  const std::optional<std::string> chosen = ChooseOutputFolder(context, chooseFolder);
  if (!chosen) return;
  const std::string folder = SplitFolder(*chosen, documentFileName);
  if (!ForceFolder(context.Message, folder)) return;
  const std::u16string stemPath = PathToWide(folder + DocumentStem(documentFileName));
  const std::u16string shownFolder = PathToWide(folder);
  // A large document takes a while: the parts are written off the window's thread, and Cancel stops after
  // the part being written.
  TSplitCount count;
  const std::u16string rangeFile = stemPath + u"-new.pdf";
  const TWorkEnd end = TBackgroundWork::Run(
      context.Owner, "PDF Split", "Splitting the document...", true, [&](const std::atomic<bool>& cancelled) {
        switch (settings.Mode) {
          case TSplitMode::EveryN:
            count = SplitEveryN(*pdf, documentFileName, stemPath + u"-", settings.EveryN, cancelled);
            break;
          case TSplitMode::Bookmarks: count = SplitAtBookmarks(*pdf, documentFileName, stemPath, cancelled); break;
          case TSplitMode::PageRange: WritePart(*pdf, documentFileName, settings.PageRange, rangeFile, count); break;
        }
      });
  if (end == TWorkEnd::WindowClosed) return;
  if (settings.Mode == TSplitMode::PageRange) {
    // One file, written whole or not at all, which a Cancel does not stop: its outcome is what happened.
    if (count.Written == 1)
      context.Message(u"The pages were extracted successfully into " + rangeFile + u".", TMessageIcon::Information);
    else
      context.Message(u"The pages could not be extracted.\n" + count.FirstFailure, TMessageIcon::Information);
  } else if (end == TWorkEnd::Cancelled) {
    context.Message(u"The split was cancelled: " + FilesText(count.Written) + u" written to " + shownFolder + u".",
                    TMessageIcon::Information);
  } else {
    ReportSplit(context, count, shownFolder);
  }
}

}  // namespace pvx
