#include <gtest/gtest.h>

#include "engine/core/pdf_structure.h"

namespace pvx {
namespace {

TEST(PDFObjectTest, SettingAKeyTwiceKeepsOneEntryAtTheFirstPosition) {
  TPDFStructure s;
  TPDFDictionary* d = s.NewDictionary();
  d->SetValue("Type", s.NewName("Page"));
  d->SetValue("Parent", s.NewIndRef(3, 0));
  d->SetValue("Type", s.NewName("Pages"));
  ASSERT_EQ(d->Count(), 2);
  EXPECT_EQ(d->GetEntry(0).Key->GetValue(), "Type");
  EXPECT_EQ(pdf_cast<TPDFName>(d->GetEntry(0).Value)->GetValue(), "Pages");
  EXPECT_EQ(d->GetTypeName(), "Pages");
  EXPECT_EQ(d->GetEntry(5).Key, nullptr);
}

TEST(PDFObjectTest, CommonKeysShareOneNameObjectOthersDoNot) {
  TPDFStructure s;
  TPDFDictionary* a = s.NewDictionary();
  TPDFDictionary* b = s.NewDictionary();
  a->SetValue("Type", s.NewNull());
  b->SetValue("Type", s.NewNull());
  a->SetValue("Foo", s.NewNull());
  b->SetValue("Foo", s.NewNull());
  EXPECT_EQ(a->GetEntry(0).Key, b->GetEntry(0).Key);
  EXPECT_NE(a->GetEntry(1).Key, b->GetEntry(1).Key);
  EXPECT_TRUE(a->GetEntry(1).Key->IsSharedKey());
}

TEST(PDFObjectTest, RenamingAKeyChangesOnlyThatDictionary) {
  TPDFStructure s;
  TPDFDictionary* a = s.NewDictionary();
  TPDFDictionary* b = s.NewDictionary();
  a->SetValue("Type", s.NewName("X"));
  b->SetValue("Type", s.NewName("Y"));
  a->RenameKey("Type", "Kind");
  EXPECT_EQ(a->IndexOfKey("Kind"), 0);
  EXPECT_EQ(b->IndexOfKey("Type"), 0);
  b->SetValue("Subtype", s.NewName("Z"));
  EXPECT_EQ(b->SaveToString(), "<<\n/Type /Y\n/Subtype /Z\n>>\n");
}

TEST(PDFObjectTest, ArrayEditing) {
  TPDFStructure s;
  TPDFArray* a = s.NewArray();
  EXPECT_TRUE(a->IsAllNumeric());
  TPDFNumeric* one = s.NewNumeric(1);
  a->Add(one);
  a->Add(s.NewNumeric(2));
  a->Insert(0, s.NewName("N"));
  a->Insert(5, s.NewNull());  // beyond Count: ignored
  EXPECT_EQ(a->SaveToString(), "[ /N 1 2 ]");
  EXPECT_FALSE(a->IsAllNumeric());
  EXPECT_TRUE(a->ContainsText("2"));
  TPDFNumeric* two = s.NewNumeric(2);
  EXPECT_EQ(a->IndexOfText(two), 2);
  a->Remove(two, false);  // not the same object: nothing
  EXPECT_EQ(a->Count(), 3);
  a->Remove(two, true);
  EXPECT_EQ(a->SaveToString(), "[ /N 1 ]");
  a->Delete(1);
  EXPECT_EQ(a->SaveToString(), "[ /N ]");
  // A deleted element is still owned and can be written.
  EXPECT_EQ(one->SaveToString(), "1");
  a->SetItem(0, s.NewBoolean(true));
  a->SetItem(3, s.NewNull());
  EXPECT_EQ(a->SaveToString(), "[ true ]");
  EXPECT_EQ(a->GetItem(-1), nullptr);
}

TEST(PDFObjectTest, ReleaseKeepsWhatAContainerHoldsAndFreesTheRest) {
  TPDFStructure s;
  TPDFDictionary* outer = s.NewDictionary();
  TPDFDictionary* inner = s.NewDictionary();
  outer->SetValue("Inner", inner);
  const int before = s.ObjectCount();
  inner->Release();
  EXPECT_EQ(s.ObjectCount(), before);
  outer->RemoveKey("Inner");
  inner->Release();
  EXPECT_EQ(s.ObjectCount(), before - 1);
  // Shared keys are never freed.
  TPDFName* key = s.KeyName("Type");
  key->Release();
  EXPECT_EQ(s.FindName("Type"), key);
  // Objects of another structure are ignored.
  TPDFStructure other;
  TPDFNull* foreign = other.NewNull();
  s.ReleaseObject(foreign);
  EXPECT_EQ(other.ObjectCount(), 1);
}

TEST(PDFObjectTest, ReleasingManyObjectsKeepsCreationOrder) {
  TPDFStructure s;
  std::vector<TPDFNumeric*> numbers;
  for (int i = 0; i < 100000; ++i) numbers.push_back(s.NewNumeric(i));
  for (int i = 0; i < 100000; i += 2) numbers[static_cast<std::size_t>(i)]->Release();
  ASSERT_EQ(s.ObjectCount(), 50000);
  EXPECT_EQ(pdf_cast<TPDFNumeric>(s.GetObject(0))->GetValue(), 1);
  EXPECT_EQ(pdf_cast<TPDFNumeric>(s.GetObject(49999))->GetValue(), 99999);
  EXPECT_EQ(s.GetObject(50000), nullptr);
}

TEST(PDFObjectTest, StreamReleaseFreesItsDictionaryUnlessHeld) {
  TPDFStructure s;
  TPDFStream* stream = s.NewStream("abc", false);
  EXPECT_EQ(s.ObjectCount(), 4);  // dictionary, stream, /Length, the Length key
  stream->Release();
  EXPECT_EQ(s.ObjectCount(), 2);

  // A stream held by a container stays, with its dictionary.
  TPDFArray* holder = s.NewArray();
  TPDFStream* held = s.NewStream("x", false);
  holder->Add(held);
  held->Release();
  EXPECT_EQ(held->Dictionary()->GetIntegerValue("Length", -1), 1);

  // Replacing a dictionary releases the old one.
  TPDFStream* plain = s.NewStreamFrom("data", nullptr);
  const int count = s.ObjectCount();
  plain->SetDictionary(s.NewDictionary());
  EXPECT_EQ(s.ObjectCount(), count);
}

// What was parsed for one look goes whole once the look is done: the object and its parts at every level,
// but not a part another container holds too, nor the objects its references name, nor a held object.
TEST(PDFObjectTest, ReleaseWholeFreesAParsedObjectWithItsParts) {
  TPDFStructure s;
  TPDFObject* named = s.ParseObject("<< /Kept true >>");
  TPDFArray* elsewhere = s.NewArray();
  const int before = s.ObjectCount();
  TPDFDictionary* parsed = pdf_cast<TPDFDictionary>(
      s.ParseObject("<< /Type /Annot /Rect [0 0 10 10] /AP << /N 7 0 R /D << /Off [1 (x)] >> >> /Border [0 0 1] >>"));
  ASSERT_NE(parsed, nullptr);
  TPDFObject* rectangle = parsed->GetValue("Rect");
  elsewhere->Add(rectangle);
  const int rectangleParts = 5;
  s.ReleaseWhole(parsed);
  EXPECT_EQ(s.ObjectCount(), before + rectangleParts);
  EXPECT_EQ(rectangle->SaveToString(), "[ 0 0 10 10 ]");
  EXPECT_NE(pdf_cast<TPDFDictionary>(named)->GetValue("Kept"), nullptr);
  // A held object stays whole; a stream goes with its dictionary.
  s.ReleaseWhole(rectangle);
  EXPECT_EQ(elsewhere->GetItem(0)->SaveToString(), "[ 0 0 10 10 ]");
  const int withoutStream = s.ObjectCount();
  s.ReleaseWhole(s.NewStreamFrom("data", pdf_cast<TPDFDictionary>(s.ParseObject("<< /Resources << /F 1 0 R >> >>"))));
  EXPECT_EQ(s.ObjectCount(), withoutStream);
  // Objects made after the whole remain in creation order.
  TPDFNumeric* later = s.NewNumeric(42);
  EXPECT_EQ(s.GetObject(s.ObjectCount() - 1), later);
}

TEST(PDFObjectTest, StreamDataKeepsLengthAndFilterInStep) {
  TPDFStructure s;
  TPDFStream* stream = s.NewStream("", true);
  EXPECT_EQ(stream->RawData(), "");
  EXPECT_EQ(pdf_cast<TPDFName>(stream->Dictionary()->GetValue("Filter"))->GetValue(), "FlateDecode");
  EXPECT_EQ(stream->Dictionary()->GetIntegerValue("Length", -1), 0);

  stream->Dictionary()->SetValue("DecodeParms", s.NewDictionary());
  stream->Dictionary()->SetValue("Length", s.NewIndRef(9, 0));
  stream->SetData("hello", false);
  EXPECT_EQ(stream->RawData(), "hello");
  EXPECT_EQ(stream->Dictionary()->GetValue("Filter"), nullptr);
  EXPECT_NE(stream->Dictionary()->GetValue("DecodeParms"), nullptr);
  EXPECT_EQ(stream->Dictionary()->GetIntegerValue("Length", -1), 5);
  EXPECT_EQ(stream->GetDecodedData(), "hello");

  stream->SetData("hello hello hello", true);
  EXPECT_EQ(stream->GetDecodedData(), "hello hello hello");
}

TEST(PDFObjectTest, ReferencesResolveThroughTheLookupEvent) {
  TPDFStructure s;
  TPDFIndRef* ref = s.NewIndRef(12, 0);
  EXPECT_EQ(ref->Resolve(), nullptr);
  TPDFNumeric* target = s.NewNumeric(7);
  s.OnLookup = [&](TPDFIndRef*, std::int32_t number, std::int32_t generation) -> TPDFObject* {
    return number == 12 && generation == 0 ? target : nullptr;
  };
  TPDFDictionary* d = s.NewDictionary();
  d->SetValue("N", ref);
  EXPECT_EQ(d->GetValue("N"), ref);
  EXPECT_EQ(d->GetValue("N", true), target);
  EXPECT_EQ(d->GetIntegerValue("N", -1), 7);
  EXPECT_EQ(d->GetIntegerValue("Missing", -1), -1);
}

TEST(PDFObjectTest, OffsetReferencesShiftsEveryNestedReference) {
  TPDFStructure s;
  TPDFObject* object = s.ParseObject("<< /A 1 0 R /B [ 2 0 R << /C 3 0 R >> ] >>");
  TPDFStream* stream = s.NewStreamFrom("", pdf_cast<TPDFDictionary>(object));
  stream->OffsetReferences(10);
  EXPECT_EQ(object->SaveToString(), "<<\n/A 11 0 R\n/B [ 12 0 R <<\n/C 13 0 R\n>>\n]\n>>\n");
}

TEST(PDFObjectTest, AssignSharesWithinAStructureAndCopiesAcross) {
  TPDFStructure s;
  TPDFDictionary* source = pdf_cast<TPDFDictionary>(s.ParseObject("<< /A 1 /B (x) >>"));
  TPDFDictionary* same = s.NewDictionary();
  same->SetValue("Old", s.NewNull());
  same->Assign(source);
  EXPECT_EQ(same->GetValue("A"), source->GetValue("A"));
  EXPECT_EQ(same->IndexOfKey("Old"), -1);

  TPDFStructure other;
  TPDFDictionary* copy = other.NewDictionary();
  copy->Assign(source);
  EXPECT_EQ(copy->SaveToString(), source->SaveToString());
  EXPECT_EQ(copy->GetValue("A")->Structure(), &other);
}

TEST(PDFObjectTest, NumericIntegerRoundsHalvesToEven) {
  TPDFStructure s;
  const struct {
    double value;
    std::int64_t expected;
  } cases[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {7.49, 7}, {1e300, INT64_MAX}, {-1e300, INT64_MIN}};
  for (const auto& c : cases) EXPECT_EQ(s.NewNumeric(c.value)->GetInteger(), c.expected) << c.value;
}

TEST(PDFObjectTest, RectangleOrdersItsCorners) {
  TPDFStructure s;
  TPDFRectangle r(pdf_cast<TPDFArray>(s.ParseObject("[ 612 792 0 0 ]")));
  ASSERT_TRUE(r.IsValid());
  EXPECT_EQ(r.LowerLeftX()->GetValue(), 0);
  EXPECT_EQ(r.UpperRightY()->GetValue(), 792);
  EXPECT_EQ(r.Height(), 792);
  EXPECT_FALSE(TPDFRectangle(pdf_cast<TPDFArray>(s.ParseObject("[ 0 0 612 ]"))).IsValid());
  EXPECT_FALSE(TPDFRectangle(pdf_cast<TPDFArray>(s.ParseObject("[ 0 0 612 /x ]"))).IsValid());
  EXPECT_FALSE(TPDFRectangle(nullptr).IsValid());
}

TEST(PDFObjectTest, TextStringsGoThroughPDFDocEncodingOrUTF16) {
  TPDFStructure s;
  EXPECT_EQ(s.NewTextString(u"Hello")->GetValue(), "Hello");
  EXPECT_EQ(s.NewTextString(u"\u4E2D")->GetValue(), "\xFE\xFF\x4E\x2D");
  EXPECT_EQ(s.NewTextString(u"\u4E2D")->GetText(), u"\u4E2D");
  EXPECT_EQ(s.NewTextString(u"\u4E2D")->WriteMode(), TPDFString::kLiteral);
}

}  // namespace
}  // namespace pvx
