// The one door of the PDF engine: an object that owns the documents it loads or makes, keeps one of them
// selected, names engine objects to its caller by integer ids, takes wide-string arguments and reports
// failures through its last-error code.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/api/id_table.h"
#include "engine/core/direct_access_security.h"
#include "engine/core/ocg_states.h"
#include "engine/core/tobject.h"
#include "engine/images/gdiplus_settings.h"
#include "engine/render/page_area.h"
#include "engine/render/page_text.h"
#include "platform/os/stream.h"

namespace pvx {

class TPDFArray;
class TPDFDictionary;
class TPDFDocument;
class TPDFFont;
class TPDFIndRef;
class TPDFObject;
class TPDFPageTree;
class TPageTextFile;
class TPrinter;

// Last-error codes.
enum : std::int32_t {
  kParvixNoError = 0,
  kParvixBadStrength = 101,
  kParvixBadPermissionCode = 102,
  kParvixAlreadyEncrypted = 103,
  kParvixEncryptionFailed = 104,
  kParvixBadInformationIndex = 202,
  kParvixInputUnreadable = 401,
  kParvixOutputNotDeletable = 402,
  kParvixOutputNotWritable = 403,
  kParvixWrongPassword = 404,
  kParvixNotReadableByDirectAccess = 409,
  kParvixEncryptedMergeInput = 410,
  kParvixEmptyPageSelection = 412,
};

// Results of SignFile.
enum : std::int32_t {
  kSignOtherFailure = 0,
  kSignDone = 1,
  kSignInputMissing = 2,
  kSignInputUnreadable = 3,
  kSignInputNotOpened = 4,
  kSignCertificateMissing = 5,
  kSignCertificateUnreadable = 6,
  kSignCertificateImportFailed = 7,
  kSignNotPKCS12 = 8,
  kSignNoPrivateKey = 9,
  kSignOutputNotWritten = 10,
  kSignNotApplied = 11,
  kSignNoFieldName = 12,
};

class TParvix : public TObject {
public:
  // Starts with one blank document, selected, its page 1 selected. (The engine needs no per-thread set-up
  // such as COM on this platform.)
  TParvix();
  ~TParvix() override;
  TParvix(const TParvix&) = delete;
  TParvix& operator=(const TParvix&) = delete;

  // The code the last operation that reports one left behind; 0 when none.
  std::int32_t LastError() const { return fLastError; }

  // Ids. PDF objects and fonts resolve only while their document is the selected one, so that no operation
  // on the selected document reaches into (or plants references of) another.
  std::int32_t ObjectToID(TPDFDocument* document);
  std::int32_t ObjectToID(TPDFFont* font);
  std::int32_t ObjectToID(TPDFObject* object);
  TPDFObject* ObjectFromID(std::int32_t id) const;
  TPDFIndRef* IndRefFromID(std::int32_t id) const;
  TPDFDictionary* DictionaryFromID(std::int32_t id) const;
  TPDFFont* FontFromID(std::int32_t id) const;
  TPDFDocument* DocumentFromID(std::int32_t id) const;

  // Documents.
  std::int32_t DocumentCount() const;
  std::int32_t GetDocumentID(std::int32_t index);
  std::int32_t SelectDocument(std::int32_t documentID);
  std::int32_t NewDocument();
  std::int32_t RemoveDocument(std::int32_t documentID);

  // Pages of the selected document.
  std::int32_t PageCount();
  std::int32_t SelectPage(std::int32_t pageNumber);
  std::int32_t SelectedPage();
  double PageWidth();
  double PageHeight();
  std::int32_t PageRotation();

  // Fonts of the selected document.
  std::int32_t FindFonts();
  std::int32_t FontCount();
  std::int32_t GetFontID(std::int32_t index);
  std::int32_t SelectFont(std::int32_t fontID);
  std::int32_t SelectedFontID();
  std::u16string FontName() const;
  std::int32_t FontType() const;
  // index 1..14: Courier, Courier-Bold, Courier-BoldOblique, Courier-Oblique, Helvetica, Helvetica-Bold,
  // Helvetica-BoldOblique, Helvetica-Oblique, Times-Roman, Times-Bold, Times-Italic, Times-BoldItalic,
  // Symbol, ZapfDingbats.
  std::int32_t AddStandardFont(std::int32_t index);
  void EnsureFont();
  std::int32_t SetTextSize(double size);
  double TextSize();

  // Loading, saving and security (parvix_loading.cpp).
  std::int32_t LoadFromFile(const std::u16string& fileName, const std::u16string& password);
  std::int32_t LoadFromStream(TStream& stream, const std::u16string& password);
  std::int32_t LoadFromString(std::string data, const std::u16string& password);
  // Why the last load failed, in words ("the file is not a PDF document"); empty after one that loaded.
  const std::string& LoadError() const { return fLoadError; }
  std::int32_t SaveToFile(const std::u16string& fileName);
  std::string SaveToString();
  // Why the last SaveToFile or SaveToString failed (an object that cannot be written, the system's reason for
  // a file that cannot be written); empty after one that succeeded.
  const std::string& SaveError() const { return fSaveError; }
  // Each argument counts as granted only when it is 1.
  std::int32_t BuildPermissionCode(std::int32_t print, std::int32_t copy, std::int32_t change, std::int32_t annotate,
                                   std::int32_t fillForms, std::int32_t accessibility, std::int32_t assemble,
                                   std::int32_t highQualityPrint);
  // strength 0 RC4 40-bit, 1 RC4 128-bit, 2 AES-128, 3 AES-256; permissions made by BuildPermissionCode.
  std::int32_t Encrypt(const std::u16string& ownerPassword, const std::u16string& userPassword, std::int32_t strength,
                       std::int32_t permissions);
  std::int32_t Decrypt();
  // 0 not encrypted, 1 a supported standard handler, 2 any other encryption.
  std::int32_t EncryptionStatus();
  std::int32_t IsLinearized();
  // 1 when the selected document's cross-reference data could not be used and was rebuilt from its
  // objects at load, else 0.
  std::int32_t IsRepaired();
  // query 0..13; the answer codes are those of TParvixSecurityAnswer.
  std::int32_t GetSecurityInfo(std::int32_t query);

  // Information, viewer preferences, outlines and destinations (parvix_information.cpp).
  // index 0 version, 1 Author, 2 Title, 3 Subject, 4 Keywords, 5 Creator, 6 Producer, 7 CreationDate,
  // 8 ModDate; only 0..6 can be set.
  std::u16string GetInformation(std::int32_t index);
  std::int32_t SetInformation(std::int32_t index, const std::u16string& value);
  // Info entries other than the six settable ones.
  std::u16string GetCustomInfo(const std::u16string& key);
  std::int32_t SetCustomInfo(const std::u16string& key, const std::u16string& value);
  std::int32_t DeleteCustomInfo(const std::u16string& key);
  // location 1 the document information, 2 the catalogue: its non-standard keys, each in double quotes.
  std::u16string GetCustomKeys(std::int32_t location);
  std::int32_t PageLayout();
  std::int32_t PageMode();
  std::int32_t SetPageLayout(std::int32_t code);
  std::int32_t SetPageMode(std::int32_t code);
  // option 1..6 HideToolbar, HideMenubar, HideWindowUI, FitWindow, CenterWindow, DisplayDocTitle (0 or 1);
  // 7 NonFullScreenPageMode, 8 Direction, 9..12 ViewArea, ViewClip, PrintArea, PrintClip, 13 PrintScaling,
  // 14 Duplex (the index of a name); 15 PickTrayByPDFSize (0 or 1); 16 NumCopies.
  std::int32_t GetViewerPreference(std::int32_t option);
  std::int32_t SetViewerPreference(std::int32_t option, std::int32_t value);
  std::int32_t OutlineCount();
  std::int32_t GetOutlineID(std::int32_t index);
  std::u16string OutlineTitle(std::int32_t outlineID);
  std::int32_t OutlinePage(std::int32_t outlineID);
  std::int32_t OutlineDestination(std::int32_t dictionaryID);
  // The destination array an id leads to: an array, a dictionary's /D, or a named destination.
  TPDFArray* ResolveDestination(std::int32_t id);
  // A page given by number in the destination is replaced by a reference to the page.
  std::int32_t DestinationPage(std::int32_t destinationID);
  // 1 XYZ, 2 Fit, 3 FitH, 4 FitV, 5 FitR, 6 FitB, 7 FitBH, 8 FitBV; 0 otherwise.
  std::int32_t DestinationType(std::int32_t destinationID);
  // item 1 left, 2 top, 3 bottom, 4 right, 5 zoom in percent.
  double DestinationValue(std::int32_t destinationID, std::int32_t item);
  std::int32_t OpenActionDestination();
  // zoom 0..6400 percent, kind as DestinationType.
  std::int32_t SetOpenAction(std::int32_t page, std::int32_t zoom, std::int32_t kind, double left, double top,
                             double right, double bottom);

  // Signs a file with the certificate of a PKCS#12 file into a new file (parvix_signing.cpp); a kSign* result.
  // Works on files only: the documents of this object and the last error stay as they are.
  std::int32_t SignFile(const std::u16string& inputFileName, const std::u16string& inputPassword,
                        const std::u16string& signatureFieldName, const std::u16string& outputFileName,
                        const std::u16string& pfxFileName, const std::u16string& pfxPassword,
                        const std::u16string& reason, const std::u16string& location,
                        const std::u16string& contactInfo);

  // Merging and page extraction (parvix_files.cpp). File lists are named case-insensitively and live as
  // long as this object.
  std::int32_t AddToFileList(const std::u16string& listName, const std::u16string& fileName);
  // The files of the list merged in order into the output; the number of files, 0 on failure with the last
  // error of the failing step (a full disk while writing the output gives 403 and leaves it as it was).
  std::int32_t MergeFileList(const std::u16string& listName, const std::u16string& outputFileName);
  // The input of the list that the last failed MergeFileList could not take (unreadable, not a PDF,
  // encrypted); empty when it succeeded or failed on its output.
  const std::u16string& FailedMergeInput() const { return fFailedMergeInput; }
  // The output appears only when the merge succeeded.
  std::int32_t MergeTwoFiles(const std::u16string& firstFileName, const std::u16string& secondFileName,
                             const std::u16string& outputFileName);
  std::int32_t MergeStreams(TStream& firstStream, TStream& secondStream, TStream& outputStream);
  // False with the last error 401 (source unreadable), 402 (target not replaced) or 403 (target not written).
  bool CopyWholeFile(const std::u16string& sourceFileName, const std::u16string& targetFileName);
  // 1 when a file can be written into the temporary folder and read back.
  std::int32_t CheckTempFolder();
  // Pages of the selected document into a new document, which is then selected.
  std::int32_t ExtractPages(std::int32_t startPage, std::int32_t pageCount);
  // The listed pages ("1,3,5-7", in list order, repeats kept) of a file into a new file; the second text is
  // not used.
  std::int32_t ExtractFilePages(const std::u16string& inputFileName, const std::u16string& unused,
                                const std::u16string& outputFileName, const std::u16string& pageRanges);
  // Why the last ExtractFilePages could not write its output, in the system's words ("No space left on
  // device"); empty when it did, or failed for another reason (its last error tells which).
  const std::string& OutputError() const { return fOutputError; }
  // The text of one page of a file, read by direct access (parvix_page_text.cpp); mode 0..8 as
  // ExtractPageText. Empty text with 401, 404 or 409 in the last error when the file cannot be read.
  std::u16string GetFilePageText(const std::u16string& fileName, const std::u16string& password, std::int32_t page,
                                 std::int32_t mode);

  // Rendering the selected document (parvix_rendering.cpp); format codes as TParvixImageFormat. Pages are
  // clipped to the document and the selected page is kept; 1 or 0. A failure inside a page's content does
  // not fail the call: its text stays in RenderError. A failure outside it (a file that cannot be written,
  // a page too large to allocate) gives 0 with its reason in RenderError.
  // A bitmap stops once *cancelled (when given) turns true, at the next token of the page's content,
  // answering 0.
  std::int32_t RenderPageToStream(std::int32_t dpi, std::int32_t page, std::int32_t format, TStream& stream,
                                  const std::atomic<bool>* cancelled = nullptr);
  // The part of a page within area (pixels at dpi, the page's top-left corner at 0, 0) as a BMP of that part:
  // for a page too large to be drawn whole. On return area holds the part drawn, cut to the page, and the
  // whole page's size; an empty area asks for the size alone. 1 or 0, as RenderPageToStream.
  std::int32_t RenderPageAreaToStream(std::int32_t dpi, std::int32_t page, TPageArea& area, TStream& stream,
                                      const std::atomic<bool>* cancelled = nullptr);
  // A reversed range is put in order; "%p" in the pattern stands for the page number, else the number goes
  // before the extension.
  std::int32_t RenderPagesToFiles(std::int32_t dpi, std::int32_t firstPage, std::int32_t lastPage, std::int32_t format,
                                  const std::u16string& fileNamePattern);
  // The failure text of the last render call; empty when its last page rendered cleanly.
  const std::string& RenderError() const { return fRenderError; }
  // Whether the last render call failed because a page's file could not be written (not a page that could not
  // be drawn).
  bool RenderFileNotWritten() const { return fRenderFileNotWritten; }
  // The print-options code: bits 0-3 pageScaling, bit 4 autoRotateCenter == 1, bits 8-23 the registered
  // title's index plus 450. Titles stay registered for the life of this object.
  std::int32_t BuildPrintOptions(std::int32_t pageScaling, std::int32_t autoRotateCenter, const std::u16string& title);
  // Printing the selected document (parvix_rendering.cpp) as one job; options as BuildPrintOptions makes them,
  // its title chosen by bits 8-23 ("Parvix Library Document" when they name no registered title). Pages are
  // clipped to the document and the selected page is kept; 1 or 0 as for rendering, the job ended however
  // the call ends. An unknown printer gives 0 before any job starts.
  std::int32_t PrintPages(const std::u16string& printerName, std::int32_t firstPage, std::int32_t lastPage,
                          std::int32_t options);
  // The same on a printer object already pointed at its printer.
  std::int32_t PrintWithPrinter(TPrinter& printer, std::int32_t firstPage, std::int32_t lastPage, std::int32_t options);
  // Whether the name is among the installed printers, compared case-insensitively.
  bool IsPrinterKnown(const std::u16string& printerName);

private:
  struct TFileList {
    std::string Name;  // ANSI bytes
    std::vector<std::u16string> Files;
  };

  // The blank document of NewDocument and of construction, added and selected with its page 1.
  std::int32_t AddBlankDocument();
  std::int32_t AddDocument(std::unique_ptr<TPDFDocument> document);
  // A new document loaded by load (a TPDFDocument load result), added and selected when it loaded.
  std::int32_t LoadDocument(const std::function<int(TPDFDocument&)>& load);
  void StampModDate();
  std::int32_t IndexOfDocument(const TPDFDocument* document) const;
  TPDFObject* ObjectOfSelected(std::int32_t id) const;
  TFileList* FindFileList(std::string_view name);
  // The page itself when the tree has it, else the nearest of the document's pages.
  std::int32_t ExistingPage(TPDFPageTree& tree, std::int32_t page);
  // Runs a render entry point on the selected document with its optional-content states: the error text
  // emptied first, an exception turned into result 0 with its message as the error text, and the selected
  // page selected again however the call ends.
  std::int32_t RunRender(const std::function<std::int32_t(TPDFPageTree&, const TPVXOCGStateList&)>& render);

  std::vector<std::unique_ptr<TPDFDocument>> fDocuments;
  TPDFDocument* fDocument = nullptr;
  TPDFFont* fSelectedFont = nullptr;
  std::int32_t fLastError = kParvixNoError;
  TParvixIdTable fIdTable;
  std::vector<TFileList> fFileLists;
  std::u16string fFailedMergeInput;
  std::u16string fTempFolder;  // ends in "/"
  std::string fRenderError;
  bool fRenderFileNotWritten = false;
  std::string fOutputError;
  std::string fLoadError;
  std::string fSaveError;
  TGDIPlusSettings fGDIPlusSettings = DefaultGDIPlusSettings();
  std::int32_t fJPEGQuality = 75;
  std::vector<std::string> fPrintTitles;  // ANSI bytes
  TPDFTextOptions fTextOptions;
  // The file the last page text was read from, kept open for the next page.
  std::unique_ptr<TPageTextFile> fPageTextFile;
};

// The class the workbench creates for its temporary engine objects; the same as TParvix.
class TParvix0814 : public TParvix {};

}  // namespace pvx
