#include "engine/core/annotation_appearance.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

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

TEST(AnnotationAppearance, FlagsDecideWhichAnnotationsEachOutputShows) {
  TObjects objects;
  objects.Add(1, "<< /Annots [2 0 R 3 0 R 4 0 R 5 0 R 6 0 R 7 0 R 99 0 R << /F 0 >>] >>");
  const std::pair<std::int32_t, std::string> flags[] = {{2, ""}, {3, "/F 4"}, {4, "/F 6"}, {5, "/F 32"},
                                                        {6, "/F 36"}, {7, "/F 98 0 R"}};
  for (const auto& [number, entry] : flags) objects.Add(number, "<< /Subtype /Text " + entry + " >>");
  // A flags entry given by reference is read through it: Hidden.
  objects.Add(98, "2");
  const auto shown = [&objects](bool printing) {
    std::vector<std::int32_t> numbers;
    ForEachShownAnnotation(objects.Dictionary(1), printing, objects.lookup, [&](TPDFDictionary& annotation) {
      for (const auto& [number, object] : objects.numbered)
        if (object == &annotation) numbers.push_back(number);
    });
    return numbers;
  };
  EXPECT_EQ(shown(false), (std::vector<std::int32_t>{2, 3}));
  EXPECT_EQ(shown(true), (std::vector<std::int32_t>{3, 6}));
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
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Rect + std::string(" ") + c.BBox);
    TObjects objects;
    objects.Add(1, std::string("<< /Rect ") + c.Rect + " /AP << /N 2 0 R >> >>");
    objects.AddStream(2, std::string("/BBox ") + c.BBox);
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
