#include "engine/core/page_tree_walk.h"

#include <optional>

namespace pvx {

TPageTreeKind PageTreeKindOf(const TPDFDictionary* dictionary) {
  if (!dictionary) return TPageTreeKind::Other;
  const std::string type = dictionary->GetTypeName();
  if (type == "Pages") return TPageTreeKind::Node;
  if (type == "Page") return TPageTreeKind::Page;
  if (dictionary->GetValue("Kids")) return TPageTreeKind::Node;
  if (dictionary->GetValue("Contents") || dictionary->GetValue("MediaBox")) return TPageTreeKind::Page;
  return TPageTreeKind::Other;
}

TPageTreeWalk::TPageTreeWalk(TPDFDictionary* pages, TResolve resolve, bool scratchPerKid)
    : fResolve(std::move(resolve)), fScratchPerKid(scratchPerKid) {
  if (!pages) return;
  // A root that is neither node nor page still has its /Kids read, as a root always had.
  if (PageTreeKindOf(pages) == TPageTreeKind::Page)
    fLonePage = pages;
  else
    Enter(pages, nullptr);
}

TPageTreeWalk::~TPageTreeWalk() = default;

void TPageTreeWalk::Enter(TPDFDictionary* node, std::unique_ptr<TPDFStructure> scratch) {
  // Every loop passes through a reference: to a node, or to the /Kids array of a direct node, whose address
  // changes with each scratch parse. A direct node with a direct /Kids leads only as far as its references.
  static constexpr char kKidsArray = 0;
  std::optional<std::pair<std::int32_t, const void*>> key;
  if (node->IsIndirect())
    key.emplace(node->IndNumber(), nullptr);
  else if (!fScratchPerKid)
    key.emplace(0, node);
  else if (const TPDFIndRef* kids = pdf_cast<TPDFIndRef>(node->GetValue("Kids")))
    key.emplace(kids->ObjectNumber(), &kKidsArray);
  if (key && !fEntered.insert(*key).second) return;
  TFrame frame;
  frame.Node = node;
  frame.Kids = pdf_cast<TPDFArray>(fResolve(node->GetValue("Kids"), scratch.get()));
  frame.Scratch = std::move(scratch);
  if (frame.Kids) fFrames.push_back(std::move(frame));
}

void TPageTreeWalk::FindHolder(TPageFound& found) const {
  // Each frame's node is the kid its parent frame visits now; a direct node leads one frame further up.
  found.Path.push_back(found.Index);
  for (std::size_t f = fFrames.size(); f-- > 0;) {
    const TFrame& frame = fFrames[f];
    if (frame.Kids->IsIndirect()) {
      found.Holder = frame.Kids;
    } else if (frame.Node->IsIndirect()) {
      found.Holder = frame.Node;
    } else if (f > 0) {
      found.Path.insert(found.Path.begin(), fFrames[f - 1].Next - 1);
      continue;
    }
    return;
  }
}

bool TPageTreeWalk::Next(TPageFound& found) {
  fPageScratch.reset();
  if (fLonePage) {
    found = {nullptr, 0, nullptr, fLonePage, nullptr, {}};
    fLonePage = nullptr;
    return true;
  }
  while (!fFrames.empty()) {
    TFrame& frame = fFrames.back();
    if (frame.Next >= frame.Kids->Count()) {
      fFrames.pop_back();
      continue;
    }
    const std::int32_t index = frame.Next++;
    std::unique_ptr<TPDFStructure> scratch = fScratchPerKid ? std::make_unique<TPDFStructure>() : nullptr;
    TPDFDictionary* kid = pdf_cast<TPDFDictionary>(fResolve(frame.Kids->GetItem(index), scratch.get()));
    switch (PageTreeKindOf(kid)) {
      case TPageTreeKind::Page:
        found = {frame.Kids, index, frame.Node, kid, nullptr, {}};
        if (!pdf_cast<TPDFIndRef>(frame.Kids->GetItem(index))) FindHolder(found);
        fPageScratch = std::move(scratch);
        return true;
      case TPageTreeKind::Node:
        Enter(kid, std::move(scratch));  // frame may move: it is not used after this
        break;
      case TPageTreeKind::Other:
        break;
    }
  }
  return false;
}

}  // namespace pvx
