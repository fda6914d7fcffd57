// The page tree of a whole-file document: pages by number with their inherited attributes, one selected
// page whose content streams are prepared for painting, page insertion and deletion.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/page_painter.h"
#include "engine/core/page_tree_walk.h"
#include "engine/core/pdf_structure.h"

namespace pvx {

class TPDFFont;

class TPDFPageTree {
public:
  // The 1-based number of the page a reference points to, or 0.
  using TPageNumberEvent = std::function<std::int32_t(TPDFIndRef*)>;

  // root: the catalogue's /Pages dictionary, or nullptr for a tree without pages.
  explicit TPDFPageTree(TPDFDictionary* root);

  // The number of pages the tree lists through /Kids (a page listed twice counts twice, a node is entered
  // once); /Count is never taken on trust.
  std::int32_t PageCount() const;
  TPDFDictionary* GetPage(std::int32_t n);
  void SelectPage(std::int32_t n);
  std::int32_t SelectedPageNumber() const { return fSelectedNumber; }
  TPDFDictionary* SelectedPage() const { return fSelectedPage; }
  // Size of the selected page from its (inherited) /MediaBox; without one the default size, which the page
  // then gets as its own /MediaBox.
  double PageWidth();
  double PageHeight();
  // The selected page's resources, its own or inherited from the nearest ancestor that has them.
  TPDFDictionary* GetResources();
  void AddFontResource(const TPDFFont& font);
  void InsertPages(std::int32_t position, std::int32_t count, double width, double height);
  // Detaches the pages from the tree and releases what only they used (see ReleaseUnusedResources).
  void DeletePages(std::int32_t startPage, std::int32_t count);
  // The same for any set of page numbers (in any order; numbers out of range and repeats are ignored), in
  // one pass over the document however many pages go.
  void DeletePageList(const std::vector<std::int32_t>& pages);
  // Empties the data of every stream that the deleted pages reach (their content, images, fonts, forms)
  // unless the rest of the document still reaches it; the page objects stay, unreachable from the tree.
  void ReleaseUnusedResources(const std::vector<TPDFDictionary*>& deletedPages);
  // The /Kids item that stands for page n.
  TPDFObject* PageReference(std::int32_t n);
  std::int32_t PageNumberOf(TPDFIndRef* ref);
  std::int32_t ContentStreamCount() const { return static_cast<std::int32_t>(fContentStreams.size()); }
  // Decoded data of the current content stream.
  std::string GetContentText();
  bool JoinContentStreams();
  TPDFPainter& Painter() { return fPainter; }
  TPDFAnnots& Annots() { return fAnnots; }

  // A page attribute that pages inherit (MediaBox, CropBox, Rotate, Resources): the page's own value or that of
  // the nearest ancestor through /Parent; references resolved; nullptr when none has it.
  static TPDFObject* InheritedAttribute(TPDFDictionary* page, std::string_view key);

  TPageNumberEvent OnPageNumberOf;
  // The object everything of the document is reached from (its trailer); what it reaches is never released.
  std::function<TPDFObject*()> OnDocumentRoot;

private:
  struct TSlot {
    TPDFArray* Kids = nullptr;       // the /Kids array that holds the page; nullptr for a root that is a page
    std::int32_t Index = 0;          // the page's index in it
    TPDFDictionary* Parent = nullptr;
    TPDFDictionary* Page = nullptr;
  };
  // Where page n stands, or nullptr.
  const TSlot* FindPage(std::int32_t n) const;
  TPDFStream* NewContentStream(bool marked);
  TPDFIndRef* MakeIndirect(TPDFObject* object);
  double PageSize(bool width);
  void PainterChanged();
  void EncloseEarlierContent();
  void AdjustCounts(TPDFDictionary* node, std::int32_t delta);
  // Every page the tree lists, in order, from one walk made when first needed.
  const std::vector<TSlot>& Pages() const;
  // Walks on until count pages are listed or the tree ends: a viewer's first page must not wait for a walk
  // through a whole book.
  void ListPages(std::size_t count) const;
  // Forgets the pages listed, after pages were inserted or deleted.
  void TreeChanged();

  TPDFStructure* fOwner = nullptr;
  TPDFDictionary* fRoot = nullptr;
  std::int32_t fSelectedNumber = 0;
  TPDFDictionary* fSelectedPage = nullptr;
  std::vector<TPDFStream*> fContentStreams;
  std::int32_t fCurrentStream = 0;  // 1-based; the stream painter changes go to
  TPDFPainter fPainter;
  TPDFAnnots fAnnots;
  bool fJoined = false;
  double fWidth = 0, fHeight = 0;
  bool fWidthKnown = false, fHeightKnown = false;
  // Page n is slot n - 1; listed again after every change of the tree. The walk stands where it stopped.
  mutable std::vector<TSlot> fPages;
  mutable std::unique_ptr<TPageTreeWalk> fWalk;
  mutable bool fWalkStarted = false;
};

}  // namespace pvx
