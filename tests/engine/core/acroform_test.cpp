#include <gtest/gtest.h>

#include "engine/core/acroform.h"
#include "engine/core/pdf_structure.h"

namespace pvx {
namespace {

TEST(AcroFormTest, LoadCompletesTheFormDictionary) {
  TPDFStructure structure;
  TPDFArray* indirectCO = pdf_cast<TPDFArray>(structure.ParseObject("[ 9 0 R ]"));
  const struct {
    std::string form;
    std::string written;  // after Load
    bool keepsCO, keepsDR;
  } cases[] = {
      {"<< /Fields [ ] >>", "<<\n/Fields [ ]\n/CO [ ]\n/DR <<\n>>\n>>\n", true, true},
      // Held by reference: resolved through the lookup, nothing added.
      {"<< /CO 5 0 R /DR << /Font << >> >> >>", "<<\n/CO 5 0 R\n/DR <<\n/Font <<\n>>\n>>\n>>\n", true, true},
      // Of another type: left alone and not kept.
      {"<< /CO (x) /DR [ ] >>", "<<\n/CO (x)\n/DR [ ]\n>>\n", false, false},
      {"<< /CO 6 0 R >>", "<<\n/CO 6 0 R\n/DR <<\n>>\n>>\n", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.form);
    TPDFForm form;
    form.OnLookup = [&](TPDFIndRef* reference) -> TPDFObject* {
      return reference->ObjectNumber() == 5 ? indirectCO : nullptr;
    };
    TPDFDictionary* dictionary = pdf_cast<TPDFDictionary>(structure.ParseObject(c.form));
    form.Load(dictionary);
    EXPECT_EQ(form.AcroForm(), dictionary);
    EXPECT_EQ(dictionary->SaveToString(), c.written);
    EXPECT_EQ(form.CO() != nullptr, c.keepsCO);
    EXPECT_EQ(form.DR() != nullptr, c.keepsDR);
  }
  TPDFForm form;
  EXPECT_EQ(form.Resolve(indirectCO), indirectCO);
  form.Load(nullptr);
  EXPECT_EQ(form.CO(), nullptr);
}

}  // namespace
}  // namespace pvx
