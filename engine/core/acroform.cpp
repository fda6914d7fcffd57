#include "engine/core/acroform.h"

#include "engine/core/pdf_structure.h"

namespace pvx {

void TPDFForm::Load(TPDFDictionary* acroForm) {
  fAcroForm = acroForm;
  fCO = nullptr;
  fDR = nullptr;
  if (!acroForm) return;
  TPDFStructure& owner = *acroForm->Structure();

  TPDFObject* co = Resolve(acroForm->GetValue("CO"));
  if (!acroForm->GetValue("CO")) {
    co = owner.NewArray();
    acroForm->SetValue("CO", co);
  }
  fCO = pdf_cast<TPDFArray>(co);

  TPDFObject* dr = Resolve(acroForm->GetValue("DR"));
  if (!acroForm->GetValue("DR")) {
    dr = owner.NewDictionary();
    acroForm->SetValue("DR", dr);
  }
  fDR = pdf_cast<TPDFDictionary>(dr);
}

}  // namespace pvx
