// Merging two PDF files and extracting pages of a file into a new file by direct access: objects are read
// from the inputs on demand and copied as text into the output, so a large file is never loaded whole.
#pragma once

#include <string>
#include <string_view>

#include "platform/os/stream.h"

namespace pvx {

// Results, as the engine interface reports them for its last error.
enum : int {
  kDirectAccessDone = 0,
  kInputUnreadable = 401,
  kOutputNotReplaced = 402,
  kOutputNotWritable = 403,
  kWrongPassword = 404,
  kNotReadableByDirectAccess = 409,
  kEncryptedMergeInput = 410,
  kEmptyPageSelection = 412,
};

// Which input a merge failed on, as failedInput receives it: 0 the first, 1 the second.
constexpr int kNoInputAtFault = -1;

// Writes first followed by second onto output: second's pages join first's page tree, its form fields
// join first's form and its outline follows first's. An input that opens without a password (one with
// only an owner password) joins in the clear, without its encryption and restrictions. Results: done, 409
// (an input is not a PDF with a page tree), 410 (an input is encrypted with a password it needs, or in a
// way that cannot be read; named before one that cannot be read). failedInput, when given,
// receives the input the result is about, or kNoInputAtFault. Write errors of output propagate as
// exceptions.
int MergeStreams(TStream& first, TStream& second, TStream& output, int* failedInput = nullptr);
// The same from and to files; the output appears only when the merge succeeded. Results also 401
// (an input cannot be read), 402 (the output cannot be replaced) and 403 (the output cannot be written,
// or is one of the inputs).
int MergeTwoFiles(const std::u16string& first, const std::u16string& second, const std::u16string& output,
                  int* failedInput = nullptr);

// Copies input byte for byte onto output, with the results of MergeTwoFiles: output gets the whole copy
// or stays as it was.
int CopyWholeFile(const std::u16string& input, const std::u16string& output);

// Writes the pages that pageRanges lists ("1,3,5-7"; in list order, repeats kept) with everything they
// need onto output. An encrypted input stays encrypted and needs its password. Results: done, 404
// (password not accepted or handler not supported), 409, 412 (no listed page exists).
int ExtractPagesToStream(TStream& input, TStream& output, std::string_view pageRanges, const std::u16string& password);
// The same from and to files, with the results of MergeTwoFiles; systemError (when given) receives the
// system's error code of an output that could not be made or written (a full disk), or 0.
int ExtractFilePages(const std::u16string& input, const std::u16string& output, std::string_view pageRanges,
                     const std::u16string& password, int* systemError = nullptr);

}  // namespace pvx
