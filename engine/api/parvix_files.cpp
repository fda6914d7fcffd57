// Merging files and extracting pages: whole files by direct access through the document core, page runs of
// the selected document through whole loaded documents, and the named file lists of a list merge.
#include <algorithm>
#include <cstring>
#include <random>
#include <string>

#include "engine/api/parvix.h"
#include "engine/core/direct_access_files.h"
#include "engine/core/pdf_document.h"
#include "engine/core/text_routines.h"
#include "engine/core/unique_id.h"
#include "engine/core/wide_file_stream.h"
#include "platform/os/ansi_code_page.h"

namespace pvx {

namespace {

constexpr std::u16string_view kMergeTemp1 = u"ParvixMergeTemp1-";
constexpr std::u16string_view kMergeTemp2 = u"ParvixMergeTemp2-";

// Deletes the file when it is there; true when it is gone.
bool RemoveFile(const std::u16string& fileName) { return !WideFileExists(fileName) || WideDeleteFile(fileName); }

}  // namespace

std::int32_t TParvix::AddToFileList(const std::u16string& listName, const std::u16string& fileName) {
  const std::string name = WideToAnsi(listName);
  TFileList* list = FindFileList(name);
  if (!list) list = &fFileLists.emplace_back(TFileList{name, {}});
  list->Files.push_back(fileName);
  return 1;
}

TParvix::TFileList* TParvix::FindFileList(std::string_view name) {
  for (TFileList& list : fFileLists)
    if (CompareIgnoreCase(list.Name, name) == 0) return &list;
  return nullptr;
}

std::int32_t TParvix::CheckTempFolder() {
  if (!WideDirectoryExists(fTempFolder)) return 0;
  const std::u16string probe = fTempFolder + AnsiToWide(NewUniqueID()) + u".dat";
  RemoveFile(probe);
  std::int32_t result = 0;
  if (!WideFileExists(probe)) {
    try {
      std::random_device random;
      const auto value = static_cast<std::uint16_t>(std::uniform_int_distribution<int>(1, 65534)(random));
      const char written[2] = {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
      OpenWideFileStream(probe, kFileCreate)->WriteString(std::string_view(written, 2));
      const std::string read = OpenWideFileStream(probe, 0)->ReadString(2);
      result = read == std::string_view(written, 2) ? 1 : 0;
    } catch (...) {
      result = 0;
    }
  }
  RemoveFile(probe);
  return result;
}

bool TParvix::CopyWholeFile(const std::u16string& sourceFileName, const std::u16string& targetFileName) {
  // The copy goes through a temporary file that replaces the target only when it is whole: a full disk
  // neither destroys an earlier file of that name nor leaves half a file.
  const int result = pvx::CopyWholeFile(sourceFileName, targetFileName);
  if (result == kDirectAccessDone) return true;
  fLastError = result;
  return false;
}

std::int32_t TParvix::MergeFileList(const std::u16string& listName, const std::u16string& outputFileName) {
  fFailedMergeInput.clear();
  if (CheckTempFolder() != 1) return 0;
  const TFileList* list = FindFileList(WideToAnsi(listName));
  if (!list || list->Files.empty()) return 0;
  const std::vector<std::u16string>& files = list->Files;
  if (files.size() == 1) {
    if (CopyWholeFile(files[0], outputFileName)) return 1;
    // A copy reads nothing but its input and fails on it only when it cannot be read.
    if (fLastError == kInputUnreadable) fFailedMergeInput = files[0];
    return 0;
  }

  // Each step merges the result so far (moved to the second temporary file) with the next file into the
  // first; a failing step ends the merge without touching the output.
  // Names of this merge's own, so that merges running at the same time keep their steps apart.
  const std::u16string id = AnsiToWide(NewUniqueID()) + u".dat";
  const std::u16string temp1 = fTempFolder + std::u16string(kMergeTemp1) + id;
  const std::u16string temp2 = fTempFolder + std::u16string(kMergeTemp2) + id;
  // A step that fails on a file of the list names it, as the step found it; the result so far is no file
  // of the user's.
  const auto mergeStep = [&](const std::u16string& first, const std::u16string& second) {
    int failedInput = kNoInputAtFault;
    const int result = pvx::MergeTwoFiles(first, second, temp1, &failedInput);
    if (result == kDirectAccessDone) return true;
    fLastError = result;
    const std::u16string& input = failedInput == 0 ? first : second;
    if (failedInput != kNoInputAtFault && input != temp2) fFailedMergeInput = input;
    return false;
  };
  RemoveFile(temp1);
  bool merged = mergeStep(files[0], files[1]);
  for (std::size_t k = 2; merged && k < files.size(); ++k)
    merged = CopyWholeFile(temp1, temp2) && RemoveFile(temp1) && mergeStep(temp2, files[k]);
  merged = merged && CopyWholeFile(temp1, outputFileName);
  RemoveFile(temp1);
  RemoveFile(temp2);
  return merged ? static_cast<std::int32_t>(files.size()) : 0;
}

std::int32_t TParvix::MergeTwoFiles(const std::u16string& firstFileName, const std::u16string& secondFileName,
                                    const std::u16string& outputFileName) {
  const bool replacing = WideFileExists(outputFileName);
  const int result = pvx::MergeTwoFiles(firstFileName, secondFileName, outputFileName);
  if (result == kDirectAccessDone) {
    if (replacing) fLastError = kParvixNoError;
    return 1;
  }
  fLastError = result;
  return 0;
}

std::int32_t TParvix::MergeStreams(TStream& firstStream, TStream& secondStream, TStream& outputStream) {
  int result = kOutputNotWritable;
  try {
    result = pvx::MergeStreams(firstStream, secondStream, outputStream);
  } catch (...) {
    result = kOutputNotWritable;
  }
  if (result == kDirectAccessDone) return 1;
  fLastError = result;
  return 0;
}

std::int32_t TParvix::ExtractPages(std::int32_t startPage, std::int32_t pageCount) {
  fLastError = kParvixNoError;
  const std::int64_t pages = PageCount();
  const std::int64_t first = std::min<std::int64_t>(startPage, pages);
  const std::int64_t count = std::min<std::int64_t>(pageCount, pages - first + 1);
  TPDFDocument* source = fDocument;
  const std::int32_t sourceID = ObjectToID(source);
  const std::int32_t copyID = NewDocument();
  if (copyID == 0) {
    fLastError = kParvixEmptyPageSelection;
    return 0;
  }
  // A count below 1 selects nothing; as a range it would count down instead.
  const std::string range = std::to_string(first) + "-" + std::to_string(first + count - 1);
  std::int32_t result = 0;
  if (count >= 1 && fDocument->CopyPagesFrom(*source, range)) {
    result = LoadFromString(SaveToString(), u"");
  } else {
    fLastError = kParvixEmptyPageSelection;
    SelectDocument(sourceID);
  }
  RemoveDocument(copyID);
  return result;
}

std::int32_t TParvix::ExtractFilePages(const std::u16string& inputFileName, const std::u16string&,
                                       const std::u16string& outputFileName, const std::u16string& pageRanges) {
  fLastError = kParvixNoError;
  int systemError = 0;
  const int result = pvx::ExtractFilePages(inputFileName, outputFileName, WideToAnsi(pageRanges), u"", &systemError);
  fOutputError = systemError != 0 ? std::strerror(systemError) : "";
  if (result == kDirectAccessDone) return 1;
  fLastError = result;
  return 0;
}

}  // namespace pvx
