#include "engine/core/annotation_appearance.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/core/optional_content.h"
#include "engine/core/pdf_structure.h"

namespace pvx {
namespace {

// Objects of a small file by number, reached through the lookup event as a document's are.
struct TObjects {
  TPDFStructure structure;
  std::map<std::int32_t, TPDFObject*> numbered;
  TPDFObjectLookupEvent lookup = [this](TPDFIndRef* reference) -> TPDFObject* {
    const auto found = numbered.find(reference->ObjectNumber());
    return found == numbered.end() ? nullptr : found->second;
  };
  void Add(std::int32_t number, const std::string& text) { numbered[number] = structure.ParseObject(text); }
  void AddStream(std::int32_t number, const std::string& entries) {
    numbered[number] = structure.NewStreamFrom("", pdf_cast<TPDFDictionary>(structure.ParseObject("<< " + entries + " >>")));
  }
  TPDFDictionary& Dictionary(std::int32_t number) { return *pdf_cast<TPDFDictionary>(numbered.at(number)); }
};

// Annotations named by their /NM: flags, optional content and dictionaries written in place in /Annots.
TEST(AnnotationAppearance, FlagsAndOptionalContentDecideWhichAnnotationsEachOutputShows) {
  TObjects objects;
  objects.Add(1, "<< /Annots [2 0 R 3 0 R 4 0 R 5 0 R 6 0 R 7 0 R 99 0 R << /NM (in place) /F 4 >> (not one) "
                 "8 0 R 9 0 R 10 0 R 11 0 R] >>");
  const std::pair<std::int32_t, std::string> entries[] = {
      {2, "/NM (no flags)"}, {3, "/NM (print) /F 4"}, {4, "/NM (hidden) /F 6"}, {5, "/NM (no view) /F 32"},
      {6, "/NM (print, no view) /F 36"},
      // A flags entry given by reference is read through it: Hidden.
      {7, "/NM (hidden by reference) /F 98 0 R"},
      {8, "/NM (group off) /OC 20 0 R"}, {9, "/NM (group on) /OC 21 0 R"},
      {10, "/NM (all on, one off) /OC 22 0 R"}, {11, "/NM (OC not a reference) /OC << /Type /OCG >>"}};
  for (const auto& [number, entry] : entries) objects.Add(number, "<< /Subtype /Text " + entry + " >>");
  objects.Add(98, "2");
  objects.Add(20, "<< /Type /OCG /Name (Off) >>");
  objects.Add(21, "<< /Type /OCG /Name (On) >>");
  objects.Add(22, "<< /Type /OCMD /OCGs [20 0 R 21 0 R] /P /AllOn >>");
  objects.Add(30, "<< /OCProperties << /OCGs [20 0 R 21 0 R] /D << /OFF [20 0 R] >> >> >>");
  TPVXOCGStateList groups;
  DefaultOCGStates(objects.Dictionary(30), objects.lookup, groups);
  const auto shown = [&objects, &groups](bool printing) {
    std::vector<std::string> names;
    ForEachShownAnnotation(objects.Dictionary(1), printing, groups, objects.lookup, [&](TPDFDictionary& annotation) {
      names.push_back(pdf_cast<TPDFString>(annotation.GetValue("NM"))->GetValue());
    });
    return names;
  };
  EXPECT_EQ(shown(false), (std::vector<std::string>{"no flags", "print", "in place", "group on", "OC not a reference"}));
  EXPECT_EQ(shown(true), (std::vector<std::string>{"print", "print, no view", "in place"}));
}

TEST(AnnotationAppearance, BoundingBoxIsPlacedOntoTheRectangle) {
  const struct {
    const char* Rect;
    const char* BBox;
    TPDFMatrix Placement;
  } cases[] = {
      {"[10 10 110 60]", "[0 0 100 50]", {1, 0, 0, 1, 10, 10}},
      {"[10 10 210 110]", "[0 0 100 50]", {2, 0, 0, 2, 10, 10}},
      {"[0 0 200 100]", "[50 50 150 100]", {2, 0, 0, 2, -100, -100}},
      {"[110 60 10 10]", "[100 50 0 0]", {1, 0, 0, 1, 10, 10}},  // corners put in order
      {"[10 10 110 60]", "[0 0 0 50]", {1, 0, 0, 1, 10, 10}},     // a flat box is not scaled
      // The box as the stream's Matrix turns it is fitted into the rectangle, after that Matrix: turned a
      // quarter, the BBox's lower-left corner lands on the rectangle's lower right.
      {"[100 100 150 200]", "[0 0 100 50] /Matrix [0 1 -1 0 0 0]", {0, 1, -1, 0, 150, 100}},
      {"[10 10 110 60]", "[0 0 100 50] /Matrix [-1 0 0 -1 0 0]", {-1, 0, 0, -1, 110, 60}},
      {"[10 10 60 110]", "[0 0 100 50] /Matrix [0 -1 1 0 7 7]", {0, -1, 1, 0, 10, 110}},
      // A Matrix that scales and shifts is undone by the fitting.
      {"[0 0 50 25]", "[0 0 50 25] /Matrix [2 0 0 2 10 10]", {1, 0, 0, 1, 0, 0}},
      // Entries by reference are read through it; a Matrix that is not six numbers is not read.
      {"[10 10 110 60]", "[0 0 100 50] /Matrix [-1 0 0 97 0 R 0 0]", {-1, 0, 0, -1, 110, 60}},
      {"[10 10 110 60]", "[0 0 100 50] /Matrix [-1 0 0 -1 0]", {1, 0, 0, 1, 10, 10}},
      {"[10 10 110 60]", "[0 0 100 50] /Matrix [-1 0 0 -1 0 /Zero]", {1, 0, 0, 1, 10, 10}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Rect + std::string(" ") + c.BBox);
    TObjects objects;
    objects.Add(1, std::string("<< /Rect ") + c.Rect + " /AP << /N 2 0 R >> >>");
    objects.AddStream(2, std::string("/BBox ") + c.BBox);
    objects.Add(97, "-1");
    const std::optional<TAnnotationAppearance> appearance = NormalAppearance(objects.Dictionary(1), objects.lookup);
    ASSERT_TRUE(appearance.has_value());
    EXPECT_EQ(appearance->Stream, objects.numbered[2]);
    const TPDFMatrix& m = appearance->Placement;
    EXPECT_EQ((std::vector<double>{m.a, m.b, m.c, m.d, m.e, m.f}),
              (std::vector<double>{c.Placement.a, c.Placement.b, c.Placement.c, c.Placement.d, c.Placement.e,
                                   c.Placement.f}));
  }
}

TEST(AnnotationAppearance, StatesAndEntriesThatGiveNoAppearance) {
  const struct {
    const char* Annotation;
    bool Found;
  } cases[] = {
      {"<< /Rect [0 0 10 10] /AS /On /AP << /N << /Off 3 0 R /On 2 0 R >> >> >>", true},
      {"<< /Rect [0 0 10 10] /AS /Gone /AP << /N << /On 2 0 R >> >> >>", false},
      {"<< /Rect [0 0 10 10] /AP << /N << /On 2 0 R >> >> >>", false},  // states without AS
      {"<< /Rect [0 0 10] /AP << /N 2 0 R >> >>", false},
      {"<< /AP << /N 2 0 R >> >>", false},
      {"<< /Rect [0 0 10 10] >>", false},
      {"<< /Rect [0 0 10 10] /AP << /N 4 0 R >> >>", false},  // a stream without BBox
      {"<< /Rect [0 0 10 10] /AP << /N 5 0 R >> >>", false},  // not a stream
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Annotation);
    TObjects objects;
    objects.Add(1, c.Annotation);
    objects.AddStream(2, "/BBox [0 0 10 10]");
    objects.AddStream(3, "/BBox [0 0 10 10]");
    objects.AddStream(4, "");
    objects.Add(5, "<< /BBox [0 0 10 10] >>");
    const std::optional<TAnnotationAppearance> appearance = NormalAppearance(objects.Dictionary(1), objects.lookup);
    ASSERT_EQ(appearance.has_value(), c.Found);
    if (c.Found) {
      EXPECT_EQ(appearance->Stream, objects.numbered[2]);
      EXPECT_EQ(appearance->Reference->ObjectNumber(), 2);
    }
  }
}

}  // namespace
}  // namespace pvx
