// Every font of every shared test file, loaded as a rendering run loads them and compared with what pdffonts
// and qpdf read from the same files: face names, kinds of outliner, ToUnicode maps, widths, glyph keys and
// the Unicode text of codes. Also a CID TrueType font and the direct-access document's events.
#include <gtest/gtest.h>

#include <set>

#include "engine/core/direct_access_document.h"
#include "engine/core/direct_access_info.h"
#include "engine/fonts/font_collection.h"
#include "engine/fonts/installed_face_match.h"
#include "engine/fonts/truetype_rasterizer.h"
#include "engine/fonts/type1_cff_outliner.h"
#include "engine/fonts/type3_rasterizer.h"
#include "tests/engine/fonts/page_text_test_support.h"
#include "tests/engine/fonts/truetype_test_support.h"

namespace pvx {
namespace {

// The dictionary of an object as qpdf shows it, with an indirect /Widths shown in its place.
TPDFDictionary* QpdfFont(TPDFStructure& structure, const std::string& path, const std::u16string& password,
                         std::int32_t number) {
  const auto show = [&](std::int32_t object) {
    return test::RunCommand("qpdf --show-object=" + std::to_string(object) +
                            (password.empty() ? std::string() : " --password=" + WideToUTF8(password)) + " " +
                            test::ShellQuote(path))
        .Output;
  };
  TPDFDictionary* font = pdf_cast<TPDFDictionary>(structure.ParseObject(show(number)));
  if (font)
    if (const TPDFIndRef* widths = pdf_cast<TPDFIndRef>(font->GetValue("Widths")))
      font->SetValue("Widths", structure.ParseObject(show(widths->ObjectNumber())));
  return font;
}

// Loads every font that the pages of a file name, with outliners.
class TLoadedFonts {
public:
  TLoadedFonts(const std::string& path, const std::u16string& password) {
    EXPECT_EQ(document.LoadFromString(test::ReadFileBytes(path), password), TPDFDocument::kLoaded) << path;
    collection.BuildOutliners = true;
    for (std::int32_t page = 1; page <= document.PageCount(); ++page)
      if (TPDFDictionary* dictionary = document.PageTree().GetPage(page))
        for (const auto& [name, ref] : test::PageFontRefs(*dictionary)) collection.SelectFont(ref);
  }

  TPDFFontCollectionData* Find(std::int32_t number) {
    const std::int32_t position = collection.IndexOfNumber(number);
    return position < 0 ? nullptr : collection.Fonts[static_cast<std::size_t>(position)].get();
  }

  TPDFDocument document;
  TPDFFontCollection collection;
};

bool DrawsSomething(TPDFFontRasterizer& rasterizer, std::string_view key) {
  test::TRecordingCanvas canvas;
  rasterizer.DrawGlyph(canvas, {1, 0, 0, 1, 0, 0}, 0, 0, key);
  return !canvas.Commands.empty();
}

TEST(FontCollectionFiles, EveryFontOfEverySharedFile) {
  std::vector<test::TTextFile> files = test::kTextFiles;
  for (const char* name : {"img-dct.pdf", "img-flate.pdf", "img-ccitt.pdf", "img-alpha.pdf"}) files.push_back({name, u""});
  int fonts = 0;
  for (const test::TTextFile& file : files) {
    SCOPED_TRACE(file.Name);
    const std::string path = test::TestDataPath("pdf/" + file.Name);
    TLoadedFonts loaded(path, file.Password);
    const std::vector<test::TPdffontsRow> rows = test::Pdffonts(path, WideToUTF8(file.Password));
    EXPECT_EQ(loaded.collection.Fonts.size(), rows.size());
    for (const test::TPdffontsRow& row : rows) {
      SCOPED_TRACE(row.Name);
      TPDFFontCollectionData* font = loaded.Find(row.Object);
      ASSERT_NE(font, nullptr);
      ++fonts;
      // A standard font without a program is shown by the face that stands in for it.
      const std::int32_t group = row.Embedded ? 0 : StandardAliasGroup(row.Name);
      EXPECT_EQ(font->FaceName, group > 0 ? StandardGroupFace(group) : row.Name);
      EXPECT_EQ(font->IsComposite, row.Type.starts_with("CID"));
      EXPECT_EQ(!font->ToUnicodeRanges.empty(), row.ToUnicode);
      TPDFFontRasterizer* rasterizer = font->Rasterizer.get();
      ASSERT_NE(rasterizer, nullptr);
      if (row.Type == "Type 1" && row.Embedded) {
        EXPECT_NE(dynamic_cast<TPDFType1Decoder*>(rasterizer), nullptr);
      }
      if (row.Type == "Type 1C") {
        EXPECT_NE(dynamic_cast<TPDFType1Decoder*>(rasterizer), nullptr);
      }
      if (row.Type == "TrueType" && row.Embedded) {
        EXPECT_NE(dynamic_cast<TPDFTrueTypeRasterizer2*>(rasterizer), nullptr);
      }
      // The stand-in's outlines are read as its file holds them: TrueType, or CFF (URW's clones).
      if (!row.Embedded) {
        EXPECT_TRUE(dynamic_cast<TPDFTrueTypeRasterizer2*>(rasterizer) || dynamic_cast<TPDFType1Decoder*>(rasterizer));
      }

      // Widths as qpdf reads them, and a glyph for every code the font gives a width.
      TPDFStructure structure;
      const TPDFDictionary* dictionary = QpdfFont(structure, path, file.Password, row.Object);
      ASSERT_NE(dictionary, nullptr);
      const TPDFArray* widths = pdf_cast<TPDFArray>(dictionary->GetValue("Widths"));
      const TPDFNumeric* firstChar = pdf_cast<TPDFNumeric>(dictionary->GetValue("FirstChar"));
      if (!widths || !firstChar) continue;
      // The glyphs a subset holds, where its descriptor lists them.
      std::string charSet;
      if (const TPDFIndRef* descriptor = pdf_cast<TPDFIndRef>(dictionary->GetValue("FontDescriptor")))
        if (const TPDFDictionary* d = QpdfFont(structure, path, file.Password, descriptor->ObjectNumber()))
          if (const TPDFString* names = pdf_cast<TPDFString>(d->GetValue("CharSet"))) charSet = names->GetValue() + "/";
      int drawn = 0;
      for (std::int32_t i = 0; i < widths->Count(); ++i) {
        const std::size_t code = static_cast<std::size_t>(firstChar->GetInteger() + i);
        const double width = pdf_cast<TPDFNumeric>(widths->GetItem(i))->GetValue();
        EXPECT_EQ(font->Widths[code], width) << code;
        // Subsets keep the widths of glyphs they leave out.
        const std::string& key = font->GlyphNames[code];
        if (width == 0 || !row.Embedded || (!charSet.empty() && charSet.find("/" + key + "/") == std::string::npos))
          continue;
        loaded.collection.Current = font;
        EXPECT_TRUE(DrawsSomething(*rasterizer, key) || loaded.collection.CodeToUnicode(static_cast<std::int32_t>(code)) == u" ")
            << code << " " << key;
        ++drawn;
      }
      if (row.Embedded) {
        EXPECT_GT(drawn, 0);
      }
    }
  }
  EXPECT_EQ(fonts, 72);
}

// The Unicode text of every code, put together in code order, for the codes the font gives a width; the
// words of pdftotext's page text must all be made of such characters.
TEST(FontCollectionFiles, UnicodeTextsCoverWhatPdftotextReads) {
  for (const test::TTextFile& file : test::kTextFiles) {
    SCOPED_TRACE(file.Name);
    const std::string path = test::TestDataPath("pdf/" + file.Name);
    TLoadedFonts loaded(path, file.Password);
    std::set<char16_t> known = {u' ', u'\n', u'\f'};
    for (const auto& font : loaded.collection.Fonts) {
      loaded.collection.Current = font.get();
      for (std::int32_t code = 0; code <= 255; ++code)
        if (font->Widths[static_cast<std::size_t>(code)] != 0)
          for (const char16_t c : loaded.collection.CodeToUnicode(code)) known.insert(c);
    }
    const std::u16string text = test::PdftotextPages(path, WideToUTF8(file.Password)).at(0);
    std::u16string unknown;
    for (const char16_t c : text)
      if (!known.contains(c) && unknown.find(c) == std::u16string::npos) unknown += c;
    EXPECT_EQ(WideToUTF8(unknown), "");
  }
}

// A page with text that DejaVu Sans has but WinAnsi lacks, as cairo writes it: a CID TrueType font.
TEST(FontCollectionFiles, CIDTrueTypeFontWrittenByCairo) {
  const test::TTempDir folder;
  const std::string path = folder.File("cairo.pdf");
  test::RunCommand("pdftocairo -pdf -f 1 -l 1 " + test::ShellQuote(test::TestDataPath("pdf/rl-truetype.pdf")) + " " +
                   test::ShellQuote(path));
  const std::vector<test::TPdffontsRow> rows = test::Pdffonts(path, "");
  const auto cid = std::find_if(rows.begin(), rows.end(), [](const auto& row) { return row.Type == "CID TrueType"; });
  ASSERT_NE(cid, rows.end());
  TLoadedFonts loaded(path, u"");
  TPDFFontCollectionData* font = loaded.Find(cid->Object);
  ASSERT_NE(font, nullptr);
  EXPECT_TRUE(font->IsComposite);
  EXPECT_EQ(font->EncodingName, "Identity-H");
  EXPECT_FALSE(font->OneByteCodes);
  ASSERT_NE(font->CIDWidths, nullptr);
  EXPECT_GT(font->CIDWidths->Count(), 1);
  auto* outliner = dynamic_cast<TPDFTrueTypeRasterizer2*>(font->Rasterizer.get());
  ASSERT_NE(outliner, nullptr);
  // Every code the ToUnicode map names has a text and a glyph.
  loaded.collection.Current = font;
  std::u16string texts;
  for (const TPDFCMapEntry& entry : font->ToUnicodeRanges)
    for (std::uint32_t code = entry.FirstCode; code <= entry.LastCode; ++code) {
      texts += loaded.collection.CodeToUnicode(static_cast<std::int32_t>(code));
      EXPECT_TRUE(DrawsSomething(*outliner, "GID:" + std::to_string(code))) << code;
    }
  for (const char16_t c : std::u16string(u"\u0395\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac"))
    EXPECT_NE(texts.find(c), std::u16string::npos) << static_cast<int>(c);
}

// Fonts read through the direct-access document of an encrypted file: references through its lookup event,
// stream data between its decrypt and encrypt events.
TEST(FontCollectionFiles, EncryptedFileThroughTheDirectAccessDocument) {
  for (const char* name : {"enc-rc4-40.pdf", "enc-aes-128.pdf", "enc-aes-256.pdf"}) {
    SCOPED_TRACE(name);
    TMemoryStream stream(test::ReadFileBytes(test::TestDataPath(std::string("pdf/") + name)));
    TSmartPDFReader reader(stream);
    TSmartPDFInfo info(reader, u"user1");
    TSmartPDFDocument document(reader);
    document.SetInformation(&info);
    TPDFStructure run;
    document.SetTemporaryStructure(&run);
    TPDFFontCollection collection;
    collection.BuildOutliners = true;
    int streams = 0;
    collection.OnLookup = [&document](TPDFIndRef* reference) { return document.LookupObject(reference); };
    collection.OnDecryptStream = [&](TPDFStream* stream, TPDFIndRef* reference) {
      ++streams;
      document.DecryptStream(stream, reference);
    };
    collection.OnEncryptStream = [&](TPDFStream* stream, TPDFIndRef* reference) {
      document.EncryptStream(stream, reference);
    };
    const TPDFDictionary* resources = pdf_cast<TPDFDictionary>(
        LookupObject(document.FindInheritedKey(document.ResolveDictionary(document.GetPageRef(1)), "Resources"),
                     collection.OnLookup));
    ASSERT_NE(resources, nullptr);
    const TPDFDictionary* fonts = pdf_cast<TPDFDictionary>(collection.LookupObject(resources->GetValue("Font")));
    ASSERT_NE(fonts, nullptr);
    collection.SelectFont(pdf_cast<TPDFIndRef>(fonts->GetValue("F2+0")));
    ASSERT_NE(collection.Current, nullptr);
    EXPECT_EQ(collection.Current->FaceName, "AAAAAA+DejaVuSans");
    // The program and the ToUnicode map.
    EXPECT_EQ(streams, 2);
    EXPECT_EQ(collection.CodeToUnicode(0x80), u"\u00FC");
    auto* outliner = dynamic_cast<TPDFTrueTypeRasterizer2*>(collection.Current->Rasterizer.get());
    ASSERT_NE(outliner, nullptr);
    EXPECT_GT(outliner->Parser().GetGlyphCount(), 100);
  }
}

}  // namespace
}  // namespace pvx
