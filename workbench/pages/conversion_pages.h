// The "PDF to Image" and "PDF to TXT" commands: a page range of the open document into one image file per
// page, or into one text file, inside a folder named after the document within a folder the user picks; and
// "Export to Word", the text of the range as a new document of the word processor.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "workbench/pages/dialog_services.h"
#include "workbench/pages/output_folder.h"

namespace pvx {

class TParvix;

// The range and the image settings as the ribbon's combos hold them. From may exceed To.
struct TConversionSettings {
  std::int32_t FromPage = 0;
  std::int32_t ToPage = 0;
  std::int32_t Format = 1;  // the "Format:" combo's index, the engine's output-format code
  std::int32_t DPI = 96;
};

// The file extension of an output-format code (".jpg" for 1); empty for an unknown code.
std::u16string ImageFormatExt(std::int32_t format);

// The document's file name without its folder and extension.
std::string DocumentStem(const std::u16string& documentFileName);

// The folder in chosenFolder named after the document's file name less its extension, followed by suffix
// ("_Extracted_Images"), with a trailing "/".
std::string ExtractedFolder(const std::string& chosenFolder, const std::u16string& documentFileName,
                            const std::string& suffix);

// Renders the range into "<folder>/<stem>_Extracted_Images/page<n>output<ext>". Does nothing without a
// document or when the picker is cancelled.
void ConvertPDFToImage(const TPageContext& context, const TFolderChooser& chooseFolder, TParvix* pdf,
                       const std::u16string& documentFileName, const TConversionSettings& settings);

// Writes the text of the range, read from the document's file, as UTF-8 and a closing CR LF into
// "<folder>/<stem>_Extracted_TXT/pageoutput.txt". Does nothing without a document or when the picker is
// cancelled.
void ConvertPDFToTXT(const TPageContext& context, const TFolderChooser& chooseFolder, TParvix* pdf,
                     const std::u16string& documentFileName, const TConversionSettings& settings);

// The text of the range, read from the document's file, as a new document of the word processor. Does
// nothing without a document.
void ExportToWord(const TPageContext& context, TParvix* pdf, const std::u16string& documentFileName,
                  const TConversionSettings& settings);

}  // namespace pvx
