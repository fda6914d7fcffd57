// Editing a whole-file document: a new document, Info entries kept in step with the XMP packet, catalogue
// entries, destinations, outlines, optional content and the document's font resources.
#include <set>

#include "engine/core/md5.h"
#include "engine/core/name_tree.h"
#include "engine/core/optional_content.h"
#include "engine/core/pdf_dates.h"
#include "engine/core/pdf_document.h"
#include "engine/core/pdf_font.h"
#include "engine/core/pdf_numbers.h"
#include "engine/core/text_strings.h"
#include "engine/core/unique_id.h"
#include "engine/core/xmp_metadata.h"

namespace pvx {

namespace {

constexpr std::string_view kStandardInfoKeys = "/Author/Title/Subject/Keywords/Creator/Producer/CreationDate/ModDate";
constexpr std::string_view kStandardCatalogKeys =
    "/Type/Version/Pages/PageLabels/Names/Dests/ViewerPreferences/PageLayout/PageMode/Outlines/Threads/OpenAction"
    "/AA/URI/AcroForm/Metadata/StructTreeRoot/MarkInfo/Lang/SpiderInfo/OutputIntents/PieceInfo/OCProperties/Perms"
    "/Legal";
constexpr std::string_view kPageModes[] = {"UseNone", "UseOutlines", "UseThumbs", "FullScreen", "UseOC",
                                           "UseAttachments"};
constexpr std::string_view kPageLayouts[] = {"SinglePage", "OneColumn", "TwoColumnLeft", "TwoColumnRight"};
constexpr std::string_view kStandardFonts[] = {
    "Courier",     "Courier-Bold", "Courier-BoldOblique", "Courier-Oblique", "Helvetica",
    "Helvetica-Bold", "Helvetica-BoldOblique", "Helvetica-Oblique", "Times-Roman", "Times-Bold",
    "Times-Italic", "Times-BoldItalic", "Symbol",            "ZapfDingbats"};
// Outline trees are walked with a visited set; this bounds the depth of the walk as well.
constexpr int kMaxOutlineDepth = 1000;

std::string KeyList(const TPDFDictionary* dictionary, std::string_view standard) {
  std::string list;
  if (!dictionary) return list;
  for (std::int32_t i = 0; i < dictionary->Count(); ++i) {
    const std::string& key = dictionary->GetEntry(i).Key->GetValue();
    if (standard.find("/" + key) == std::string_view::npos) list += "\"" + key + "\",";
  }
  return list;
}

std::string NameValue(const TPDFObject* object) {
  const TPDFName* name = pdf_cast<TPDFName>(object);
  return name ? name->GetValue() : std::string();
}

}  // namespace

bool TPDFDocument::NewDocument() {
  Clear();
  fVersion = "1.4";
  TPDFStructure& s = *fStructure;
  TPDFDictionary* pages = s.NewDictionary();
  TPDFDictionary* page = s.NewDictionary();
  TPDFDictionary* catalog = s.NewDictionary();
  TPDFDictionary* info = s.NewDictionary();
  const std::int32_t pagesNumber = AddIndirectObject(pages)->Number;
  const std::int32_t pageNumber = AddIndirectObject(page)->Number;
  const std::int32_t catalogNumber = AddIndirectObject(catalog)->Number;
  const std::int32_t infoNumber = AddIndirectObject(info)->Number;

  pages->SetValue("Type", s.NewName("Pages"));
  pages->SetValue("Count", s.NewNumeric(1));
  TPDFObject* kids[] = {s.NewIndRef(pageNumber, 0)};
  pages->SetValue("Kids", s.NewArrayOf(kids));
  page->SetValue("Type", s.NewName("Page"));
  page->SetValue("Parent", s.NewIndRef(pagesNumber, 0));
  const double box[] = {0, 0, 612, 792};
  page->SetValue("MediaBox", s.NewRealArray(box));
  page->SetValue("CropBox", s.NewRealArray(box));
  page->SetValue("Resources", s.ParseObject("<< /ProcSet [ /PDF /Text /ImageB /ImageC /ImageI ] >>"));
  catalog->SetValue("Type", s.NewName("Catalog"));
  catalog->SetValue("Pages", s.NewIndRef(pagesNumber, 0));
  fTrailer->SetValue("Root", s.NewIndRef(catalogNumber, 0));
  fTrailer->SetValue("Info", s.NewIndRef(infoNumber, 0));
  EnsureID();
  ResetPageTree(pages);
  return true;
}

TPDFIndRef* TPDFDocument::AddObjectRef(TPDFObject* object) {
  const TPDFIndObj* added = AddIndirectObject(object);
  return fStructure->NewIndRef(added->Number, added->Generation);
}

TPDFDictionary* TPDFDocument::GetInfoDictionary() {
  if (TPDFDictionary* info = pdf_cast<TPDFDictionary>(fTrailer->GetValue("Info", true))) return info;
  TPDFDictionary* info = fStructure->NewDictionary();
  fTrailer->SetValue("Info", AddObjectRef(info));
  return info;
}

std::string TPDFDocument::GetInfoBytes(std::string_view key) {
  TPDFObject* value = GetInfoDictionary()->GetValue(key, true);
  if (const TPDFString* string = pdf_cast<TPDFString>(value)) return string->GetValue();
  if (const TPDFStream* stream = pdf_cast<TPDFStream>(value)) return stream->GetDecodedData();
  return {};
}

std::u16string TPDFDocument::GetInfoText(std::string_view key) { return PDFTextStringToWide(GetInfoBytes(key)); }

void TPDFDocument::SetInfoBytes(std::string_view key, std::string bytes) {
  TPDFDictionary* info = GetInfoDictionary();
  TPDFObject* value = info->GetValue(key, true);
  if (TPDFString* string = pdf_cast<TPDFString>(value)) {
    string->SetValue(std::move(bytes));
    return;
  }
  if (TPDFStream* stream = pdf_cast<TPDFStream>(value)) stream->SetData("", false);
  info->SetValue(key, fStructure->NewString(std::move(bytes), TPDFString::kLiteral));
}

void TPDFDocument::SetInfo(std::string_view key, const std::u16string& text) {
  SetInfoBytes(key, WideToPDFTextString(text, false));
  fPendingXMP.emplace_back(std::string(key), text);
}

void TPDFDocument::WritePendingXMP() {
  if (fPendingXMP.empty()) return;
  // Taken out first: carrying a change reads the catalogue and adds objects, which come back here.
  const auto pending = std::move(fPendingXMP);
  fPendingXMP.clear();
  for (const auto& [key, text] : pending) CarryInfoIntoXMP(key, text);
}

void TPDFDocument::CarryInfoIntoXMP(std::string_view key, const std::u16string& text) {
  TParvixXMP xmp;
  // A packet that is not well-formed XML stays as it was rather than being replaced by an empty one.
  if (!xmp.LoadPacket(GetMetadata())) return;
  if (key == "Title") xmp.SetTitle(text);
  else if (key == "Author") xmp.SetAuthor(text);
  else if (key == "Subject") xmp.SetSubject(text);
  else if (key == "Keywords") xmp.SetKeywords(text);
  else if (key == "Creator") xmp.SetCreator(text);
  else if (key == "Producer") xmp.SetProducer(text);
  else if (key == "CreationDate") xmp.SetCreateDate(text);
  else if (key == "ModDate") xmp.SetModifyDate(text);
  const std::string packet = xmp.SavePacket();
  if (!packet.empty()) SetMetadata(packet);
}

void TPDFDocument::DeleteInfoKey(std::string_view key) {
  if (GetEncryptionState() != 0) return;
  GetInfoDictionary()->RemoveKey(key);
}

std::string TPDFDocument::GetMetadata() {
  WritePendingXMP();
  const TPDFStream* stream = pdf_cast<TPDFStream>(GetCatalog()->GetValue("Metadata", true));
  if (!stream || stream->Dictionary()->GetTypeName() != "Metadata") return {};
  if (NameValue(stream->Dictionary()->GetValue("Subtype")) != "XML" &&
      NameValue(stream->Dictionary()->GetValue("SubType")) != "XML")
    return {};
  return stream->GetDecodedData();
}

void TPDFDocument::SetMetadata(std::string_view bytes) {
  WritePendingXMP();
  if (GetEncryptionState() != 0) return;
  TPDFDictionary* catalog = GetCatalog();
  TPDFStream* stream = pdf_cast<TPDFStream>(catalog->GetValue("Metadata", true));
  if (!stream) {
    stream = fStructure->NewStream("", false);
    catalog->SetValue("Metadata", AddObjectRef(stream));
  }
  stream->Dictionary()->SetValue("Type", fStructure->NewName("Metadata"));
  stream->Dictionary()->SetValue("Subtype", fStructure->NewName("XML"));
  stream->SetData(bytes, false);
}

std::string TPDFDocument::ListCustomInfoKeys() {
  std::string list = KeyList(GetInfoDictionary(), kStandardInfoKeys);
  if (!list.empty()) list.pop_back();
  return list;
}

std::string TPDFDocument::ListCustomCatalogKeys() { return KeyList(GetCatalog(), kStandardCatalogKeys); }

namespace {

// Sets a catalogue entry to the name of index in names.
template <std::size_t N>
bool SetCatalogName(TPDFStructure& structure, TPDFDictionary* catalog, std::string_view key,
                    const std::string_view (&names)[N], int index) {
  if (!catalog || index < 0 || index >= static_cast<int>(N)) return false;
  catalog->RemoveKey(key);
  catalog->SetValue(key, structure.NewName(std::string(names[index])));
  return true;
}

// The index in names of a catalogue entry's name, 0 for anything else.
template <std::size_t N>
int CatalogNameIndex(TPDFDictionary* catalog, std::string_view key, const std::string_view (&names)[N]) {
  const std::string name = NameValue(catalog->GetValue(key));
  for (int i = static_cast<int>(N) - 1; i >= 1; --i)
    if (name == names[i]) return i;
  return 0;
}

}  // namespace

bool TPDFDocument::SetPageMode(int index) { return SetCatalogName(*fStructure, GetCatalog(), "PageMode", kPageModes, index); }
int TPDFDocument::GetPageMode() { return CatalogNameIndex(GetCatalog(), "PageMode", kPageModes); }
bool TPDFDocument::SetPageLayout(int index) {
  return SetCatalogName(*fStructure, GetCatalog(), "PageLayout", kPageLayouts, index);
}
int TPDFDocument::GetPageLayout() { return CatalogNameIndex(GetCatalog(), "PageLayout", kPageLayouts); }

void TPDFDocument::SetViewerPreference(std::string_view key, TPDFObject* value) {
  // /ViewerPreferences becomes a direct dictionary when it is anything else (a reference included).
  TPDFDictionary* catalog = GetCatalog();
  TPDFDictionary* preferences = pdf_cast<TPDFDictionary>(catalog->GetValue("ViewerPreferences"));
  if (!preferences) {
    preferences = fStructure->NewDictionary();
    catalog->SetValue("ViewerPreferences", preferences);
  }
  preferences->RemoveKey(key);
  preferences->SetValue(key, value);
}

bool TPDFDocument::SetViewerPreferenceFlag(std::string_view key, bool value) {
  SetViewerPreference(key, fStructure->NewBoolean(value));
  return true;
}

bool TPDFDocument::SetViewerPreferenceName(std::string_view key, std::string_view name) {
  SetViewerPreference(key, fStructure->NewName(std::string(name)));
  return true;
}

bool TPDFDocument::SetViewerPreferenceNumber(std::string_view key, std::int32_t value) {
  SetViewerPreference(key, fStructure->NewNumeric(value));
  return true;
}

TPDFObject* TPDFDocument::GetViewerPreference(std::string_view key) {
  const TPDFDictionary* preferences = pdf_cast<TPDFDictionary>(GetCatalog()->GetValue("ViewerPreferences", true));
  return preferences ? preferences->GetValue(key, true) : nullptr;
}

TPDFArray* TPDFDocument::MakeDestination(TPDFIndRef* pageRef, std::int32_t zoom, int kind, double left, double top,
                                         double right, double bottom, bool makeIndirect) {
  TPDFStructure& s = *fStructure;
  TPDFArray* destination = s.NewArray();
  destination->Add(pageRef);
  auto add = [&](std::string_view name, std::initializer_list<double> numbers) {
    destination->Add(s.NewName(std::string(name)));
    for (double number : numbers) destination->Add(s.NewNumeric(number));
  };
  switch (kind) {
    case 1: add("XYZ", {left, top, zoom / 100.0}); break;
    case 2: add("Fit", {}); break;
    case 3: add("FitH", {top}); break;
    case 4: add("FitV", {left}); break;
    case 5: add("FitR", {left, bottom, right, top}); break;
    case 6: add("FitB", {}); break;
    case 7: add("FitBH", {top}); break;
    case 8: add("FitBV", {left}); break;
    default: break;
  }
  if (makeIndirect) AddIndirectObject(destination);
  return destination;
}

bool TPDFDocument::SetOpenAction(std::int32_t page, std::int32_t zoom, int kind, double left, double top,
                                 double right, double bottom) {
  if (page < 1 || page > PageCount()) return false;
  fPageTree->SelectPage(page);
  TPDFDictionary* catalog = GetCatalog();
  const TPDFDictionary* selected = fPageTree->SelectedPage();
  if (!catalog || !selected) return false;
  catalog->RemoveKey("OpenAction");
  TPDFDictionary* action = fStructure->NewDictionary();
  action->SetValue("Type", fStructure->NewName("Action"));
  action->SetValue("S", fStructure->NewName("GoTo"));
  TPDFIndRef* pageRef = fStructure->NewIndRef(selected->IndNumber(), selected->IndGeneration());
  action->SetValue("D", MakeDestination(pageRef, zoom, kind, left, top, right, bottom, false));
  catalog->SetValue("OpenAction", action);
  return true;
}

TPDFArray* TPDFDocument::GetOpenActionDest() {
  const TPDFDictionary* action = pdf_cast<TPDFDictionary>(GetCatalog()->GetValue("OpenAction", true));
  if (!action) return nullptr;
  const std::string type = action->GetTypeName();
  if (!type.empty() && type != "Action") return nullptr;
  if (NameValue(action->GetValue("S", true)) != "GoTo") return nullptr;
  return pdf_cast<TPDFArray>(action->GetValue("D", true));
}

TPDFDictionary* TPDFDocument::GetNamesTree(std::string_view key) {
  const TPDFDictionary* names = pdf_cast<TPDFDictionary>(GetCatalog()->GetValue("Names", true));
  return names ? pdf_cast<TPDFDictionary>(names->GetValue(key, true)) : nullptr;
}

TPDFObject* TPDFDocument::FindNamedDest(std::string_view name) {
  if (const TPDFDictionary* dests = pdf_cast<TPDFDictionary>(GetCatalog()->GetValue("Dests", true)))
    if (TPDFObject* found = dests->GetValue(name, true)) return found;
  TPDFObject* found = NameTreeLookup(GetNamesTree("Dests"), name);
  if (TPDFIndRef* reference = pdf_cast<TPDFIndRef>(found)) return reference->Resolve();
  return found;
}

TPDFIndRef* TPDFDocument::GetOutlinesRoot() {
  TPDFDictionary* catalog = GetCatalog();
  if (TPDFIndRef* root = pdf_cast<TPDFIndRef>(catalog->GetValue("Outlines"))) {
    const TPDFDictionary* outlines = pdf_cast<TPDFDictionary>(root->Resolve());
    const std::string type = outlines ? outlines->GetTypeName() : std::string();
    if (type.empty() || type == "Outlines") return root;
  }
  TPDFIndRef* root = AddObjectRef(fStructure->NewDictionary());
  catalog->SetValue("Outlines", root);
  return root;
}

namespace {

// Walks the outline tree depth first (each item before its children, children before the next sibling),
// following references only; visit returns false to stop. A loop ends the walk.
void WalkOutline(TPDFIndRef* root, const std::function<bool(TPDFIndRef*)>& visit) {
  std::set<std::int32_t> seen;
  std::vector<std::pair<TPDFIndRef*, int>> pending = {{root, 0}};
  while (!pending.empty()) {
    const auto [item, depth] = pending.back();
    pending.pop_back();
    if (!seen.insert(item->ObjectNumber()).second || depth > kMaxOutlineDepth) continue;
    if (!visit(item)) return;
    const TPDFDictionary* dictionary = pdf_cast<TPDFDictionary>(item->Resolve());
    if (!dictionary) continue;
    // The sibling goes on the stack first so that the children come out before it.
    if (depth > 0)
      if (TPDFIndRef* next = pdf_cast<TPDFIndRef>(dictionary->GetValue("Next"))) pending.emplace_back(next, depth);
    if (TPDFIndRef* first = pdf_cast<TPDFIndRef>(dictionary->GetValue("First"))) pending.emplace_back(first, depth + 1);
  }
}

}  // namespace

std::int32_t TPDFDocument::OutlineCount() {
  std::int32_t count = -1;
  WalkOutline(GetOutlinesRoot(), [&count](TPDFIndRef*) {
    ++count;
    return true;
  });
  return count;
}

TPDFObject* TPDFDocument::GetOutline(std::int32_t index) {
  if (index < 1) return nullptr;
  TPDFObject* found = nullptr;
  std::int32_t step = -1;
  WalkOutline(GetOutlinesRoot(), [&](TPDFIndRef* item) {
    if (++step < index) return true;
    found = item;
    return false;
  });
  return found;
}

std::vector<TPDFIndRef*> TPDFDocument::TopLevelOutlines() {
  std::vector<TPDFIndRef*> items;
  TPDFIndRef* root = pdf_cast<TPDFIndRef>(GetCatalog()->GetValue("Outlines"));
  const TPDFDictionary* outlines = root ? pdf_cast<TPDFDictionary>(root->Resolve()) : nullptr;
  if (!outlines) return items;
  std::set<std::int32_t> seen;
  for (TPDFIndRef* item = pdf_cast<TPDFIndRef>(outlines->GetValue("First")); item;) {
    // A sibling chain that comes back on itself ends at the repeat.
    if (!seen.insert(item->ObjectNumber()).second) break;
    items.push_back(item);
    const TPDFDictionary* dictionary = pdf_cast<TPDFDictionary>(item->Resolve());
    item = dictionary ? pdf_cast<TPDFIndRef>(dictionary->GetValue("Next")) : nullptr;
  }
  return items;
}

std::u16string TPDFDocument::GetOutlineTitle(TPDFObject* item) {
  const TPDFDictionary* dictionary = pdf_cast<TPDFDictionary>(pdf_cast<TPDFIndRef>(item) ? pdf_cast<TPDFIndRef>(item)->Resolve() : item);
  const TPDFString* title = dictionary ? pdf_cast<TPDFString>(dictionary->GetValue("Title", true)) : nullptr;
  return title ? title->GetText() : std::u16string();
}

TPDFObject* TPDFDocument::GetOutlineDest(TPDFObject* item) {
  const TPDFDictionary* dictionary = pdf_cast<TPDFDictionary>(pdf_cast<TPDFIndRef>(item) ? pdf_cast<TPDFIndRef>(item)->Resolve() : item);
  return dictionary ? dictionary->GetValue("Dest", true) : nullptr;
}

TPDFDictionary* TPDFDocument::GetOutlineAction(TPDFObject* item) {
  const TPDFDictionary* dictionary = pdf_cast<TPDFDictionary>(pdf_cast<TPDFIndRef>(item) ? pdf_cast<TPDFIndRef>(item)->Resolve() : item);
  return dictionary ? pdf_cast<TPDFDictionary>(dictionary->GetValue("A", true)) : nullptr;
}

namespace {

const TPDFArray* OCGArray(TPDFDictionary* catalog) {
  const TPDFDictionary* properties = pdf_cast<TPDFDictionary>(catalog->GetValue("OCProperties", true));
  return properties ? pdf_cast<TPDFArray>(properties->GetValue("OCGs", true)) : nullptr;
}

}  // namespace

std::int32_t TPDFDocument::OCGCount() {
  const TPDFArray* groups = OCGArray(GetCatalog());
  return groups ? groups->Count() : 0;
}

TPDFIndRef* TPDFDocument::GetOCG(std::int32_t index) {
  const TPDFArray* groups = OCGArray(GetCatalog());
  return groups ? pdf_cast<TPDFIndRef>(groups->GetItem(index - 1)) : nullptr;
}

bool TPDFDocument::IsOCGVisible(const TPDFIndRef* ocg) { return DefaultGroupVisible(*GetCatalog(), ocg, {}); }

void TPDFDocument::GetOCGStates(TPVXOCGStateList& states) { DefaultOCGStates(*GetCatalog(), {}, states); }

std::string TPDFDocument::NewFontName() const {
  return "ParvixF" + NewUniqueID().substr(0, 8);
}

TPDFFont* TPDFDocument::AddStandardFont(int index) {
  if (index < 0 || index > 13) return nullptr;
  auto font = std::make_unique<TPDFFont>(fStructure.get(), NewFontName());
  font->AddStandardFont(kStandardFonts[index], index + 1);
  fFonts.push_back(std::move(font));
  return fFonts.back().get();
}

std::int32_t TPDFDocument::FindFonts() {
  std::set<std::pair<std::int32_t, std::int32_t>> known;
  for (const auto& font : fFonts)
    if (const TPDFIndRef* reference = font->Reference()) known.emplace(reference->ObjectNumber(), reference->Generation());
  std::int32_t added = 0;
  for (std::int32_t i = 0; i < ObjectCount(); ++i) {
    TPDFIndObj* indirect = IndObj(i);
    const TPDFDictionary* dictionary = pdf_cast<TPDFDictionary>(indirect->GetObject());
    if (!dictionary || dictionary->GetTypeName() != "Font") continue;
    if (!known.emplace(indirect->Number, indirect->Generation).second) continue;
    auto font = std::make_unique<TPDFFont>(fStructure.get(), NewFontName());
    font->LoadFromObject(fStructure->NewIndRef(indirect->Number, indirect->Generation));
    fFonts.push_back(std::move(font));
    ++added;
  }
  return added;
}

TPDFFont* TPDFDocument::GetFont(std::int32_t index) const {
  return index >= 0 && index < FontCount() ? fFonts[static_cast<std::size_t>(index)].get() : nullptr;
}

bool TPDFDocument::HasFont(const TPDFFont* font) const {
  for (const auto& item : fFonts)
    if (item.get() == font) return true;
  return false;
}

}  // namespace pvx
