/*
 * Manages the open documents and the current selection of document, page and font. Callers pass
 * ids, which are resolved through fIdTable and then checked against the selected document or the
 * document list before use. Most operations go straight to fDocument without a null check, so
 * construction and RemoveDocument both make sure that a document stays selected. Changing page or
 * font also updates the page tree's painter, which holds the text size.
 */
#include "engine/api/parvix.h"

#include <stdexcept>

#include "engine/api/page_text_file.h"
#include "engine/core/pdf_dates.h"
#include "engine/core/pdf_document.h"
#include "engine/core/pdf_font.h"
#include "platform/os/ansi_code_page.h"
#include "platform/os/file_names.h"

namespace pvx {

namespace {

constexpr std::u16string_view kProducer = u"Parvix Library 8.14 (https://www.parvix.net)";

// The item of an entry when it is of type T.
template <class T>
T* ItemOf(const TParvixIdTable::TEntry* entry) {
  if (!entry) return nullptr;
  T* const* item = std::get_if<T*>(&entry->Item);
  return item ? *item : nullptr;
}

}  // namespace

TParvix::TParvix() : fTempFolder(PathToWide(TempFolder())) {
  if (AddBlankDocument() == 0) throw std::runtime_error("The engine cannot make a blank document.");
}

TParvix::~TParvix() = default;

std::int32_t TParvix::ObjectToID(TPDFDocument* document) { return fIdTable.ObjectToID(document, document); }

// The selected document is recorded as owner, so a font or object must be given its id while its
// own document is selected.
std::int32_t TParvix::ObjectToID(TPDFFont* font) { return fIdTable.ObjectToID(font, fDocument); }

std::int32_t TParvix::ObjectToID(TPDFObject* object) { return fIdTable.ObjectToID(object, fDocument); }

TPDFObject* TParvix::ObjectOfSelected(std::int32_t id) const {
  const TParvixIdTable::TEntry* entry = fIdTable.Find(id);
  return entry && entry->Owner == fDocument ? ItemOf<TPDFObject>(entry) : nullptr;
}

TPDFObject* TParvix::ObjectFromID(std::int32_t id) const { return ObjectOfSelected(id); }

TPDFIndRef* TParvix::IndRefFromID(std::int32_t id) const { return pdf_cast<TPDFIndRef>(ObjectOfSelected(id)); }

TPDFDictionary* TParvix::DictionaryFromID(std::int32_t id) const {
  return pdf_cast<TPDFDictionary>(ObjectOfSelected(id));
}

TPDFFont* TParvix::FontFromID(std::int32_t id) const {
  TPDFFont* font = ItemOf<TPDFFont>(fIdTable.Find(id));
  // Unlike ObjectOfSelected, this asks the document itself whether it has the font and does not
  // compare the entry's owner.
  return font && fDocument->HasFont(font) ? font : nullptr;
}

TPDFDocument* TParvix::DocumentFromID(std::int32_t id) const { return ItemOf<TPDFDocument>(fIdTable.Find(id)); }

std::int32_t TParvix::IndexOfDocument(const TPDFDocument* document) const {
  for (std::size_t i = 0; i < fDocuments.size(); ++i)
    if (fDocuments[i].get() == document) return static_cast<std::int32_t>(i);
  return -1;
}

std::int32_t TParvix::DocumentCount() const { return static_cast<std::int32_t>(fDocuments.size()); }

std::int32_t TParvix::GetDocumentID(std::int32_t index) {
  if (index < 1 || index > DocumentCount()) return 0;
  return ObjectToID(fDocuments[static_cast<std::size_t>(index - 1)].get());
}

std::int32_t TParvix::SelectDocument(std::int32_t documentID) {
  TPDFDocument* document = DocumentFromID(documentID);
  // An id can resolve to a document that is not in the list; only listed ones may be selected.
  if (!document || IndexOfDocument(document) < 0) return 0;
  fDocument = document;
  // The previous font may belong to the document just left, so the selection restarts at this
  // one's first font.
  fSelectedFont = document->GetFont(0);
  return 1;
}

std::int32_t TParvix::AddDocument(std::unique_ptr<TPDFDocument> document) {
  // Ownership moves into the list before selecting, because SelectDocument refuses a document it
  // cannot find there.
  fDocuments.push_back(std::move(document));
  const std::int32_t id = ObjectToID(fDocuments.back().get());
  SelectDocument(id);
  return id;
}

std::int32_t TParvix::AddBlankDocument() {
  std::int32_t id = 0;
  try {
    auto document = std::make_unique<TPDFDocument>();
    document->NewDocument();
    const std::u16string now = AnsiToWide(PDFDateNow());
    document->SetInfo("Producer", std::u16string(kProducer));
    document->SetInfo("Creator", std::u16string(kProducer));
    document->SetInfo("CreationDate", now);
    document->SetInfo("ModDate", now);
    id = AddDocument(std::move(document));
  } catch (...) {
    // A failure at any step becomes 0, which the constructor turns into an exception and
    // RemoveDocument into a refusal.
    return 0;
  }
  SelectPage(1);
  return id;
}

std::int32_t TParvix::NewDocument() {
  fLastError = kParvixNoError;
  return AddBlankDocument();
}

std::int32_t TParvix::RemoveDocument(std::int32_t documentID) {
  TPDFDocument* document = DocumentFromID(documentID);
  if (!document || IndexOfDocument(document) < 0) return 0;
  // The last document goes only after a blank one has been added behind it, so the list never
  // becomes empty. NewDocument also clears the last error.
  if (DocumentCount() == 1 && NewDocument() == 0) return 0;
  const std::int32_t index = IndexOfDocument(document);
  // GetDocumentID counts from 1, so passing the zero-based index picks the document before: index
  // 3 selects fDocuments[2]. Index 0 has none before it, so 2 picks fDocuments[1]. This must
  // precede the erase, which destroys the document fDocument points to.
  if (document == fDocument) SelectDocument(GetDocumentID(index == 0 ? 2 : index));
  fIdTable.ForgetDocument(document);
  fDocuments.erase(fDocuments.begin() + index);
  return 1;
}

std::int32_t TParvix::PageCount() { return fDocument->PageCount(); }

std::int32_t TParvix::SelectPage(std::int32_t pageNumber) {
  // Read before anything changes, because SelectFont below resets the painter to size 12. A size
  // of 0 or less is not restored, which also keeps SetTextSize from adding a font.
  const double size = TextSize();
  fDocument->PageTree().SelectPage(pageNumber);
  SelectFont(SelectedFontID());
  if (size > 0) SetTextSize(size);
  // Tells whether the tree really landed on the requested page; the font has been applied again
  // either way.
  return SelectedPage() == pageNumber ? 1 : 0;
}

std::int32_t TParvix::SelectedPage() { return fDocument->PageTree().SelectedPageNumber(); }

double TParvix::PageWidth() { return fDocument->PageTree().PageWidth(); }

double TParvix::PageHeight() { return fDocument->PageTree().PageHeight(); }

std::int32_t TParvix::PageRotation() { return fDocument->GetPageRotation(); }

std::int32_t TParvix::FindFonts() { return fDocument->FindFonts(); }

std::int32_t TParvix::FontCount() { return fDocument->FontCount(); }

std::int32_t TParvix::GetFontID(std::int32_t index) { return ObjectToID(fDocument->GetFont(index - 1)); }

std::int32_t TParvix::SelectFont(std::int32_t fontID) {
  TPDFFont* font = FontFromID(fontID);
  if (!font) return 0;
  fSelectedFont = font;
  TPDFPageTree& tree = fDocument->PageTree();
  tree.AddFontResource(*font);
  // Each font selection starts at size 12, so a caller wanting another size sets it afterwards.
  tree.Painter().SetFont(font, 12);
  return 1;
}

std::int32_t TParvix::SelectedFontID() { return ObjectToID(fSelectedFont); }

std::u16string TParvix::FontName() const {
  return fSelectedFont ? AnsiToWide(fSelectedFont->FontFamily()) : std::u16string();
}

std::int32_t TParvix::FontType() const {
  // Shifted by one so that 0 can mean no selected font.
  return fSelectedFont ? static_cast<std::int32_t>(fSelectedFont->Kind()) + 1 : 0;
}

std::int32_t TParvix::AddStandardFont(std::int32_t index) {
  const std::int32_t id = ObjectToID(fDocument->AddStandardFont(index - 1));
  // Id 0 means there was no font to name or the id table is full; the earlier selection then
  // stays.
  if (id != 0) SelectFont(id);
  return id;
}

void TParvix::EnsureFont() {
  // Falls back to a standard font also when a font is selected but the document counts none.
  if (!fSelectedFont || fDocument->FontCount() == 0) AddStandardFont(4);
}

std::int32_t TParvix::SetTextSize(double size) {
  // Setting a size can therefore add a font to the document; 0 is returned only if that leaves
  // none selected.
  EnsureFont();
  if (!fSelectedFont) return 0;
  fDocument->PageTree().Painter().SetFont(fSelectedFont, size);
  return 1;
}

double TParvix::TextSize() { return fDocument->PageTree().Painter().TextSize(); }

}  // namespace pvx
