#include "workbench/pages/conversion_pages.h"

#include <QFile>
#include <algorithm>
#include <array>
#include <atomic>
#include <utility>

#include "engine/api/parvix.h"
#include "workbench/pages/background_work.h"
#include "workbench/pages/word_export.h"
#include "workbench/util/util_funcs.h"

namespace pvx {

namespace {

const char16_t* const kImageFormatExts[] = {u".bmp", u".jpg", u".wmf", u".emf", u".eps",  u".png",
                                            u".gif", u".tif", u".emf", u".html", u".tif"};

constexpr std::int32_t kRunningText = 0;

// The text of the range, pages in order (a reversed range put in order first), nothing between pages.
// Pages outside the document have no text; the range read is bounded by the document. Reading stops at the
// next page once cancelled (when given) turns true.
std::u16string RangeText(TParvix& pdf, const std::u16string& documentFileName, const TConversionSettings& settings,
                         const std::atomic<bool>* cancelled = nullptr) {
  std::int32_t first = settings.FromPage;
  std::int32_t last = settings.ToPage;
  if (last < first) std::swap(first, last);
  first = std::max(first, 1);
  last = std::min(last, pdf.PageCount());
  std::u16string text;
  for (std::int32_t page = first; page <= last && !(cancelled && *cancelled); ++page)
    text += pdf.GetFilePageText(documentFileName, u"", page, kRunningText);
  return text;
}

}  // namespace

std::u16string ImageFormatExt(std::int32_t format) {
  if (format < 0 || format >= static_cast<std::int32_t>(std::size(kImageFormatExts))) return u"";
  return kImageFormatExts[format];
}

std::string DocumentStem(const std::u16string& documentFileName) {
  const std::string file = ToQString(documentFileName).toStdString();
  return RemoveFileExt(file.substr(file.find_last_of('/') + 1));
}

std::string ExtractedFolder(const std::string& chosenFolder, const std::u16string& documentFileName,
                            const std::string& suffix) {
  return AddTrailingBackslash(AddTrailingBackslash(chosenFolder) + DocumentStem(documentFileName) + suffix);
}

void ConvertPDFToImage(const TPageContext& context, const TFolderChooser& chooseFolder, TParvix* pdf,
                       const std::u16string& documentFileName, const TConversionSettings& settings) {
  if (!pdf) return;
  const std::optional<std::string> chosen = ChooseOutputFolder(context, chooseFolder);
  if (!chosen) return;
  const TBusy busy;
  const std::string folder = ExtractedFolder(*chosen, documentFileName, "_Extracted_Images");
  ForceFolder(folder);
  context.Message(FromQString(QString::fromStdString(folder)), TMessageIcon::Information);
  const std::u16string pattern =
      FromQString(QString::fromStdString(folder + "page%poutput")) + ImageFormatExt(settings.Format);
  // The engine puts a reversed range in order itself.
  const bool rendered =
      pdf->RenderPagesToFiles(settings.DPI, settings.FromPage, settings.ToPage, settings.Format, pattern) != 0;
  context.Message(rendered ? u"The pages were rendered successfully." : u"The pages were not rendered successfully.",
                  TMessageIcon::Information);
}

void ConvertPDFToTXT(const TPageContext& context, const TFolderChooser& chooseFolder, TParvix* pdf,
                     const std::u16string& documentFileName, const TConversionSettings& settings) {
  if (!pdf) return;
  const std::optional<std::string> chosen = ChooseOutputFolder(context, chooseFolder);
  if (!chosen) return;
  const TBusy busy;
  const std::u16string text = RangeText(*pdf, documentFileName, settings);

  const std::string folder = ExtractedFolder(*chosen, documentFileName, "_Extracted_TXT");
  ForceFolder(folder);
  const QString fileName = QString::fromStdString(folder + "pageoutput.txt");
  QFile file(fileName);
  const QByteArray bytes = ToQString(text).toUtf8() + "\r\n";
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
    context.Message(FromQString(QStringLiteral("Cannot create file \"%1\".").arg(fileName)), TMessageIcon::Error);
    return;
  }
  file.close();
  context.Message(text.empty() ? u"The pages were not extracted successfully." : u"The pages were extracted successfully.",
                  TMessageIcon::Information);
}

void ExportToWord(const TPageContext& context, TParvix* pdf, const std::u16string& documentFileName,
                  const TConversionSettings& settings) {
  if (!pdf) return;
  // Reading every page and starting the word processor both take a while: neither runs on the window's
  // thread, and Cancel stops before the next page and hands nothing over.
  std::u16string failure;
  if (!TBackgroundWork::Run(context.Owner, "Export to Word", "Reading the text of the pages...", true,
                            [&](const std::atomic<bool>& cancelled) {
                              const std::u16string text = RangeText(*pdf, documentFileName, settings, &cancelled);
                              if (!cancelled) failure = HandTextToWordProcessor(text);
                            }))
    return;
  if (!failure.empty()) context.Message(failure, TMessageIcon::Error);
}

}  // namespace pvx
