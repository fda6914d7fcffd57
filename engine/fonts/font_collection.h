// The fonts loaded for one rendering or text-extraction run.
#pragma once

#include "engine/core/object_events.h"
#include "engine/core/tobject.h"

namespace pvx {

class TPDFFontCollection : public TObject {
public:
  // An empty collection: no fonts, flags off, no lookup.
  TPDFFontCollection();
  ~TPDFFontCollection() override;
  TPDFFontCollection(const TPDFFontCollection&) = delete;
  TPDFFontCollection& operator=(const TPDFFontCollection&) = delete;

  // Resolves the references met while fonts are loaded; unset, a reference resolves through its structure.
  TPDFObjectLookupEvent OnLookup;
  // Whether loading builds glyph outliners for the fonts; every creator sets it.
  bool BuildOutliners = false;
};

}  // namespace pvx
