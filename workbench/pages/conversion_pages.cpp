#include "workbench/pages/conversion_pages.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <utility>

#include "engine/api/parvix.h"
#include "platform/ui/file_dialogs.h"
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
// next page once cancelled turns true.
std::u16string RangeText(TParvix& pdf, const std::u16string& documentFileName, const TConversionSettings& settings,
                         const std::atomic<bool>& cancelled) {
  std::int32_t first = settings.FromPage;
  std::int32_t last = settings.ToPage;
  if (last < first) std::swap(first, last);
  first = std::max(first, 1);
  last = std::min(last, pdf.PageCount());
  std::u16string text;
  for (std::int32_t page = first; page <= last && !cancelled; ++page)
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
  if (!DocumentIsOpen(context, pdf)) return;
  const std::optional<std::string> chosen = ChooseOutputFolder(context, chooseFolder);
  if (!chosen) return;
  const std::string folder = ExtractedFolder(*chosen, documentFileName, "_Extracted_Images");
  if (!ForceFolder(context.Message, folder)) return;
  context.Message(FromQString(QString::fromStdString(folder)), TMessageIcon::Information);
  const std::u16string pattern =
      FromQString(QString::fromStdString(folder + "page%poutput")) + ImageFormatExt(settings.Format);
  // Pages render off the window's thread a few at a time, so that Cancel stops soon, while each call's
  // setting up is shared by several pages. A reversed range is put in order.
  constexpr std::int32_t kPagesPerCall = 8;
  const std::int32_t first = std::min(settings.FromPage, settings.ToPage);
  const std::int32_t last = std::max(settings.FromPage, settings.ToPage);
  bool rendered = true;
  std::int32_t written = 0;
  // What the pages written left out (a picture too large to decode, content that failed), page by page.
  std::string leftOut;
  const TWorkEnd end = TBackgroundWork::Run(
      context.Owner, "PDF to Image", "Rendering the pages...", true, [&](const std::atomic<bool>& cancelled) {
        for (std::int32_t from = first; from <= last && rendered && !cancelled; from += kPagesPerCall) {
          const std::int32_t to = last - from < kPagesPerCall ? last : from + kPagesPerCall - 1;
          rendered = pdf->RenderPagesToFiles(settings.DPI, from, to, settings.Format, pattern) != 0;
          if (rendered) written += to - from + 1;
          if (rendered && !pdf->RenderError().empty()) leftOut += (leftOut.empty() ? "" : "\n") + pdf->RenderError();
        }
      });
  if (end == TWorkEnd::WindowClosed) return;
  if (!rendered) {
    // The engine names the page that failed and why (a full disk, a folder that cannot be written); a folder
    // that took no file is no place to start the next picker, one in which a page could not be drawn is.
    if (pdf->RenderFileNotWritten()) ForgetFolder(QString::fromStdString(folder));
    context.Message(
        u"The pages were not rendered successfully.\n" + FromQString(QString::fromStdString(pdf->RenderError())),
        TMessageIcon::Warning);
  } else if (end == TWorkEnd::Finished && !leftOut.empty()) {
    context.Message(u"The pages were rendered, but not everything on them could be drawn:\n" +
                        FromQString(QString::fromStdString(leftOut)),
                    TMessageIcon::Warning);
  } else if (end == TWorkEnd::Finished) {
    context.Message(u"The pages were rendered successfully.", TMessageIcon::Information);
  } else {
    const std::string count = std::to_string(written) + (written == 1 ? " page" : " pages");
    context.Message(FromQString(QString::fromStdString("The conversion was cancelled: " + count + " written to " +
                                                       folder + ".")),
                    TMessageIcon::Information);
  }
}

void ConvertPDFToTXT(const TPageContext& context, const TFolderChooser& chooseFolder, TParvix* pdf,
                     const std::u16string& documentFileName, const TConversionSettings& settings) {
  if (!DocumentIsOpen(context, pdf)) return;
  const std::optional<std::string> chosen = ChooseOutputFolder(context, chooseFolder);
  if (!chosen) return;
  // Every page's text is read off the window's thread; Cancel stops before the next page and writes nothing.
  std::u16string text;
  if (TBackgroundWork::Run(context.Owner, "PDF to TXT", "Reading the text of the pages...", true,
                            [&](const std::atomic<bool>& cancelled) {
                              text = RangeText(*pdf, documentFileName, settings, cancelled);
                            }) != TWorkEnd::Finished)
    return;
  const std::string folder = ExtractedFolder(*chosen, documentFileName, "_Extracted_TXT");
  if (!ForceFolder(context.Message, folder)) return;
  const QByteArray bytes = ToQString(text).toUtf8() + "\r\n";
  const std::string_view content(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  if (!WriteOutputFile(context, folder + "pageoutput.txt", content)) return;
  context.Message(text.empty() ? u"The pages were not extracted successfully." : u"The pages were extracted successfully.",
                  TMessageIcon::Information);
}

void ExportToWord(const TPageContext& context, TParvix* pdf, const std::u16string& documentFileName,
                  const TConversionSettings& settings) {
  // Reading every page takes a while: a missing word processor is told first.
  if (!DocumentIsOpen(context, pdf) || !CheckWordProcessor(context, "Export to Word")) return;
  // Reading every page and starting the word processor both take a while: neither runs on the window's
  // thread, and Cancel stops before the next page and hands nothing over.
  std::u16string failure;
  if (TBackgroundWork::Run(context.Owner, "Export to Word", "Reading the text of the pages...", true,
                            [&](const std::atomic<bool>& cancelled) {
                              const std::u16string text = RangeText(*pdf, documentFileName, settings, cancelled);
                              if (!cancelled) failure = HandTextToWordProcessor(text);
                            }) != TWorkEnd::Finished)
    return;
  if (!failure.empty()) context.Message(failure, TMessageIcon::Error);
}

}  // namespace pvx
