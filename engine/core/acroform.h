// A document's interactive-form dictionary (the catalogue's /AcroForm), completed on loading so that
// every form dictionary the engine writes back carries /CO and /DR.
#pragma once

#include "engine/core/object_events.h"
#include "engine/core/pdf_object.h"
#include "engine/core/tobject.h"

namespace pvx {

class TPDFForm : public TObject {
public:
  TPDFForm() = default;

  // Keeps the dictionary; a missing /CO becomes an empty array and a missing /DR an empty dictionary. A
  // /CO or /DR of another type stays as it is and is not kept.
  void Load(TPDFDictionary* acroForm);
  // The object a reference points to, through OnLookup when set; other objects come back unchanged.
  TPDFObject* Resolve(TPDFObject* object) const { return LookupObject(object, OnLookup); }

  TPDFDictionary* AcroForm() const { return fAcroForm; }
  TPDFArray* CO() const { return fCO; }
  TPDFDictionary* DR() const { return fDR; }

  TPDFObjectLookupEvent OnLookup;

private:
  TPDFDictionary* fAcroForm = nullptr;
  TPDFArray* fCO = nullptr;
  TPDFDictionary* fDR = nullptr;
};

}  // namespace pvx
