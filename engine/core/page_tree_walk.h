// Walking a page tree the way other readers do, for the whole-file page tree and the direct-access
// document alike: a catalogue's /Pages that is a page is the one page, nodes and pages are told by their
// keys where /Type is missing or misspelt, direct dictionaries among /Kids count, a page counts as often as
// it is listed and a node is entered once (met again it closes a loop, or is a branch two parents share
// whose pages would multiply), however deep the tree.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "engine/core/pdf_structure.h"

namespace pvx {

enum class TPageTreeKind : std::uint8_t { Other, Node, Page };

// What a dictionary met in a page tree is. /Type decides where it says /Pages or /Page; otherwise a
// dictionary with /Kids is a node, one with /Contents or /MediaBox a page.
TPageTreeKind PageTreeKindOf(const TPDFDictionary* dictionary);

class TPageTreeWalk {
public:
  // The object an item of the tree stands for: a reference resolved (parsed into scratch when that is
  // given), any other object itself; nullptr when a reference leads nowhere.
  using TResolve = std::function<TPDFObject*(TPDFObject* item, TPDFStructure* scratch)>;

  struct TPageFound {
    TPDFArray* Kids = nullptr;  // the /Kids array that lists the page; nullptr when the tree is one page
    std::int32_t Index = 0;     // the page's index in it
    TPDFDictionary* Node = nullptr;  // the node whose /Kids list the page
    TPDFDictionary* Page = nullptr;
    // For a page written straight into /Kids: the nearest indirect object that holds it (its /Kids array, the
    // node of that array, or a node further up when the nodes between are direct too), nullptr when none
    // does; and the /Kids indices that lead from there down to the page, the last one being Index.
    const TPDFObject* Holder = nullptr;
    std::vector<std::int32_t> Path;
  };

  // pages: the catalogue's /Pages. With scratchPerKid every kid is resolved into a structure of its own,
  // which lives only while the walk is at or below that kid: a wide tree then costs no more memory than
  // its deepest branch.
  TPageTreeWalk(TPDFDictionary* pages, TResolve resolve, bool scratchPerKid);
  ~TPageTreeWalk();
  TPageTreeWalk(const TPageTreeWalk&) = delete;
  TPageTreeWalk& operator=(const TPageTreeWalk&) = delete;

  // The next page in tree order; false when there is none left. What found points at stays valid until the
  // next call.
  bool Next(TPageFound& found);

private:
  struct TFrame {
    TPDFArray* Kids = nullptr;
    TPDFDictionary* Node = nullptr;
    std::int32_t Next = 0;
    std::unique_ptr<TPDFStructure> Scratch;  // holds the node and its /Kids in a walk with scratch kids
  };
  // Enters node unless it was entered before (a loop, or a branch two parents share).
  void Enter(TPDFDictionary* node, std::unique_ptr<TPDFStructure> scratch);
  // Fills found's Holder and Path for a page written straight into the /Kids of the top frame.
  void FindHolder(TPageFound& found) const;

  TResolve fResolve;
  bool fScratchPerKid;
  TPDFDictionary* fLonePage = nullptr;  // a /Pages that is a page, until it was found
  std::vector<TFrame> fFrames;
  std::unique_ptr<TPDFStructure> fPageScratch;  // the last page found, in a walk with scratch kids
  // Nodes entered: (object number, nullptr) for an indirect one; for a direct one (0, address), or in a walk
  // with scratch kids (number of its /Kids array, a tag) when that array is a reference.
  std::set<std::pair<std::int32_t, const void*>> fEntered;
};

}  // namespace pvx
