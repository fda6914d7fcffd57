/*
 * Builds a PDF from bitmaps as a list of numbered objects held in one document state, and writes
 * it out only at the end. The state is opened once, takes one call per page, and is then closed,
 * which adds the objects that need the full page list. Numbers follow the order of registration,
 * so an object must be registered before anything refers to it, and the catalogue must come first.
 * The multi-image functions wrap this sequence in progress, abort and end-of-work events, and the
 * file variant commits only after a complete write.
 */
#include "workbench/image_pdf/image_pdf_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <stdexcept>

#include "platform/imaging/image_encoders.h"
#include "platform/os/file_stream.h"
#include "platform/os/local_time.h"
#include "workbench/image_pdf/pdf_file_layout.h"

namespace pvx {

namespace {

std::unique_ptr<TIEPDFObject> Name(const char* name) { return std::make_unique<TIEPDFNameObject>(name); }
std::unique_ptr<TIEPDFObject> Number(double value) { return std::make_unique<TIEPDFNumericObject>(value); }
std::unique_ptr<TIEPDFObject> Boolean(bool value) { return std::make_unique<TIEPDFBooleanObject>(value); }
// Copies the number at the time of the call, so the object must already be registered; before that
// its number is still 0.
std::unique_ptr<TIEPDFObject> Reference(const TIEPDFObject& object) {
  return std::make_unique<TIEPDFRefObject>(object.Number);
}

// Hands the object to the document and gives it back under its own type. The cast is sound because
// RegisterPDFObject returns the very object it was given, and the reference stays good as the list
// grows, since the list holds pointers.
template <typename T>
T& Register(TIEPDFDocState& state, std::unique_ptr<T> object) {
  return static_cast<T&>(RegisterPDFObject(state.Objects, std::move(object)));
}

// The data and dictionary entries of a one-bit image; a set bit is white, as /DeviceGray reads it.
std::unique_ptr<TIEPDFStreamObject> OneBitImage(const TIEBitmap& bitmap, TIOParams& params) {
  // JPEG does not apply to one-bit data, so the switch below never sees it. The change is made in
  // the caller's parameters.
  if (params.PDFCompression == TIOPDFCompression::ioPDF_JPEG) params.PDFCompression = TIOPDFCompression::ioPDF_G3FAX2D;
  std::unique_ptr<TIEPDFStreamObject> image;
  std::unique_ptr<TIEPDFObject> filter;
  switch (params.PDFCompression) {
    case TIOPDFCompression::ioPDF_RLE: {
      // PackBits has no end mark of its own; RunLengthDecode expects one.
      constexpr char kEndOfData = static_cast<char>(128);
      image = std::make_unique<TIEPDFStreamObject>(EncodePackBits(bitmap.Pixels(), bitmap.RowLength()) + kEndOfData);
      auto filters = std::make_unique<TIEPDFArrayObject>();
      filters->Items.push_back(Name("RunLengthDecode"));
      filter = std::move(filters);
      break;
    }
    case TIOPDFCompression::ioPDF_G4FAX:
    case TIOPDFCompression::ioPDF_G3FAX2D: {
      const bool group4 = params.PDFCompression == TIOPDFCompression::ioPDF_G4FAX;
      image = std::make_unique<TIEPDFStreamObject>(group4 ? EncodeCCITTGroup4(bitmap) : EncodeCCITTGroup3TwoD(bitmap));
      filter = Name("CCITTFaxDecode");
      // The coder writes a set bit as black, so BlackIs1 gives back the bitmap's own bits.
      auto parms = std::make_unique<TIEPDFDictionaryObject>();
      // A negative K announces pure two-dimensional Group 4 coding, a positive one mixed Group 3
      // coding, so it must match the encoder chosen above.
      parms->AddEntry("K", Number(group4 ? -1 : kCCITTGroup3K));
      parms->AddEntry("BlackIs1", Boolean(true));
      parms->AddEntry("Columns", Number(bitmap.Width()));
      parms->AddEntry("Rows", Number(bitmap.Height()));
      parms->AddEntry("EndOfLine", Boolean(false));
      parms->AddEntry("Uncompressed", Boolean(true));
      parms->AddEntry("EncodedByteAlign", Boolean(false));
      // Without an end-of-block mark the decoder stops by the row count, so Rows has to be the
      // bitmap's true height.
      parms->AddEntry("EndOfBlock", Boolean(false));
      // Moving the filter out leaves it null, so the shared step after the switch does not add a
      // second Filter entry.
      image->Dictionary().AddEntry("Filter", std::move(filter));
      image->Dictionary().AddEntry("DecodeParms", std::move(parms));
      break;
    }
    case TIOPDFCompression::ioPDF_LZW:
      image = std::make_unique<TIEPDFStreamObject>(EncodeLZW(bitmap.Pixels(), bitmap.RowLength()));
      filter = Name("LZWDecode");
      break;
    default:
      image = std::make_unique<TIEPDFStreamObject>(bitmap.Pixels());
  }
  if (filter) image->Dictionary().AddEntry("Filter", std::move(filter));
  image->Dictionary().AddEntry("ColorSpace", Name("DeviceGray"));
  image->Dictionary().AddEntry("BitsPerComponent", Number(1));
  return image;
}

// True when every pixel of a colour bitmap is grey (red, green and blue alike), as scans and pictures
// stored in grey are.
bool IsGrey(const TIEBitmap& bitmap) {
  for (std::int32_t y = 0; y < bitmap.Height(); ++y) {
    const std::uint8_t* p = bitmap.Scanline(y);
    const std::uint8_t* end = p + bitmap.RowLength();
    // Steps over three-byte pixels and stops only on exact equality with end, so the row length
    // must be a multiple of three.
    for (; p != end; p += 3)
      if (p[0] != p[1] || p[1] != p[2]) return false;
  }
  return true;
}

// Encodes a bitmap of three bytes per pixel and labels it with the colour space the data really
// has; only the JPEG branch can turn that into grey.
std::unique_ptr<TIEPDFStreamObject> ColourImage(const TIEBitmap& bitmap, const TIOParams& params) {
  std::unique_ptr<TIEPDFStreamObject> image;
  const char* colorSpace = "DeviceRGB";
  switch (params.PDFCompression) {
    case TIOPDFCompression::ioPDF_LZW:
      image = std::make_unique<TIEPDFStreamObject>(EncodeLZW(bitmap.Pixels(), bitmap.RowLength()));
      image->Dictionary().AddEntry("Filter", Name("LZWDecode"));
      break;
    case TIOPDFCompression::ioPDF_JPEG: {
      // A grey picture is stored with one component instead of three: a third of the data to compress, and
      // a smaller file.
      TIOParams jpeg = params;
      // Set on the copy, so the caller's parameters keep their own colour space for later use.
      if (IsGrey(bitmap)) jpeg.JPEG_ColorSpace = TIOJPEGColorSpace::ioJPEG_GRAYLEV;
      image = std::make_unique<TIEPDFStreamObject>(EncodeJPEG(bitmap, jpeg));
      image->Dictionary().AddEntry("Filter", Name("DCTDecode"));
      // Tests the parameter and not the picture, so a caller who asked for grey JPEG also gets the
      // matching colour space; a mismatch would make readers miscount the components.
      if (jpeg.JPEG_ColorSpace == TIOJPEGColorSpace::ioJPEG_GRAYLEV) colorSpace = "DeviceGray";
      break;
    }
    default:
      // Run length and fax coding are for one-bit images only.
      image = std::make_unique<TIEPDFStreamObject>(bitmap.Pixels());
  }
  image->Dictionary().AddEntry("ColorSpace", Name(colorSpace));
  image->Dictionary().AddEntry("BitsPerComponent", Number(8));
  return image;
}

// Builds the page's drawing commands: save the state, scale the unit square an image is drawn in
// to its size on paper, draw it, restore. The image number must match the name AddImagePDFPage
// later enters in the shared resources.
std::string ContentText(const TIEBitmap& bitmap, const TIOParams& params, std::size_t imageNumber) {
  if (params.PaperWidth <= 0 || params.PaperHeight <= 0)
    throw std::invalid_argument("the paper size of a PDF page must be positive");
  // Fills the paper in one direction, keeping the aspect ratio, at the top left corner. The scale is the
  // smaller of PaperHeight / height and PaperWidth / width, compared and applied in integers so that the side
  // that fills the paper comes out as the paper's size and not one point short.
  const std::int64_t paperWidth = params.PaperWidth;
  const std::int64_t paperHeight = params.PaperHeight;
  const std::int64_t pixelsWide = bitmap.Width();
  const std::int64_t pixelsHigh = bitmap.Height();
  // Cross-multiplied form of comparing the two scales. On 595 x 842 paper, 1000 x 2000 pixels give
  // 842000 <= 1190000, so the height fills and the width is 842 * 1000 / 2000 = 421. With 2000 x
  // 1000 pixels, 1684000 > 595000, so the width fills and the height is 297.
  const bool heightFills = paperHeight * pixelsWide <= paperWidth * pixelsHigh;
  // The lower bound of 1 keeps a very thin image from being scaled to nothing by the integer
  // division.
  const std::int64_t width = heightFills ? std::max<std::int64_t>(1, paperHeight * pixelsWide / pixelsHigh) : paperWidth;
  const std::int64_t height = heightFills ? paperHeight : std::max<std::int64_t>(1, paperWidth * pixelsHigh / pixelsWide);
  // PDF measures from the bottom left corner, so the image is lifted by the unused height to touch
  // the top: 842 - 297 = 545 in the second case above.
  return "q\n" + std::to_string(width) + " 0 0 " + std::to_string(height) + " 0 " +
         std::to_string(params.PaperHeight - height) + " cm\n/lm" + std::to_string(imageNumber) + " Do\nQ";
}

// Formats the local time as a PDF date without a zone offset. The tm fields count years from 1900
// and months from 0, hence the additions.
std::string CreationDate() {
  const std::tm now = LocalTimeOf(static_cast<std::int64_t>(std::time(nullptr)));
  char text[32];
  std::snprintf(text, sizeof text, "D:%04d%02d%02d%02d%02d%02d", now.tm_year + 1900, now.tm_mon + 1, now.tm_mday,
                now.tm_hour, now.tm_min, now.tm_sec);
  return text;
}

}  // namespace

std::unique_ptr<TIEPDFDocState> BeginImagePDF() {
  auto state = std::make_unique<TIEPDFDocState>();
  auto catalog = std::make_unique<TIEPDFDictionaryObject>();
  catalog->AddEntry("Type", Name("Catalog"));
  // Must be the first registration, because the trailer names object 1 as the root. Its Pages
  // entry follows in EndImagePDF, when the page tree has a number.
  state->Catalog = &Register(*state, std::move(catalog));
  auto resources = std::make_unique<TIEPDFDictionaryObject>();
  auto procSet = std::make_unique<TIEPDFArrayObject>();
  procSet->Items.push_back(Name("PDF"));
  procSet->Items.push_back(Name("ImageB"));
  resources->AddEntry("ProcSet", std::move(procSet));
  // Starts empty; each added page enters its image here, and all pages refer to this one resources
  // object.
  resources->AddEntry("XObject", std::make_unique<TIEPDFDictionaryObject>());
  state->Resources = &Register(*state, std::move(resources));
  return state;
}

// Registers image, content and page in that order. With catalogue and resources as 1 and 2, the
// first page takes objects 3 to 5 and the second 6 to 8.
void AddImagePDFPage(TIEPDFDocState& state, const TIEBitmap& bitmap, TIOParams& params) {
  const bool oneBit = bitmap.PixelFormat() == TIEPixelFormat::ie1g;
  params.BitsPerSample = oneBit ? 1 : 8;
  params.SamplesPerPixel = oneBit ? 1 : 3;
  // Made before anything is registered, so a bad paper size throws with the document unchanged.
  // The number is one more than the images so far, which is what the list's size will be once this
  // image is in it.
  const std::string content = ContentText(bitmap, params, state.Images.size() + 1);

  std::unique_ptr<TIEPDFStreamObject> image = oneBit ? OneBitImage(bitmap, params) : ColourImage(bitmap, params);
  // The stream's constructor has already entered Length, so these two are inserted at the front to
  // lead the dictionary.
  image->Dictionary().InsertEntry(0, "Type", Name("XObject"));
  image->Dictionary().InsertEntry(1, "Subtype", Name("Image"));
  image->Dictionary().AddEntry("Width", Number(bitmap.Width()));
  image->Dictionary().AddEntry("Height", Number(bitmap.Height()));
  TIEPDFStreamObject& imageObject = Register(state, std::move(image));
  state.Images.push_back(&imageObject);
  // Keeps memory use down to about one encoded image at a time, however many pages are added.
  imageObject.MoveDataToTempFile();

  TIEPDFStreamObject& contentObject = Register(state, std::make_unique<TIEPDFStreamObject>(content));
  state.Contents.push_back(&contentObject);

  auto* xObjects = static_cast<TIEPDFDictionaryObject*>(state.Resources->Find("XObject"));
  // The size now includes this image, so the first page gives lm1, the same name its content
  // stream draws.
  xObjects->AddEntry("lm" + std::to_string(state.Images.size()), Reference(imageObject));

  auto page = std::make_unique<TIEPDFDictionaryObject>();
  page->AddEntry("Type", Name("Page"));
  page->AddEntry("Resources", Reference(*state.Resources));
  auto mediaBox = std::make_unique<TIEPDFArrayObject>();
  for (const double value : {0.0, 0.0, double(params.PaperWidth), double(params.PaperHeight)})
    mediaBox->Items.push_back(Number(value));
  page->AddEntry("MediaBox", std::move(mediaBox));
  page->AddEntry("Contents", Reference(contentObject));
  state.Pages.push_back(&Register(state, std::move(page)));
}

// Completes the links that had to wait for all pages, then writes. After two pages the page tree
// is object 9 and the information dictionary object 10. The state is destroyed on return, and its
// objects with it.
void EndImagePDF(std::unique_ptr<TIEPDFDocState> state, TStream& stream, const TIOParams& params) {
  auto pages = std::make_unique<TIEPDFDictionaryObject>();
  pages->AddEntry("Type", Name("Pages"));
  auto kids = std::make_unique<TIEPDFArrayObject>();
  for (const TIEPDFDictionaryObject* page : state->Pages) kids->Items.push_back(Reference(*page));
  pages->AddEntry("Kids", std::move(kids));
  pages->AddEntry("Count", Number(static_cast<double>(state->Pages.size())));
  const TIEPDFObject& pageTree = Register(*state, std::move(pages));
  // The pages were registered before their parent had a number, so the back reference can only be
  // added now.
  for (TIEPDFDictionaryObject* page : state->Pages) page->AddEntry("Parent", Reference(pageTree));
  state->Catalog->AddEntry("Pages", Reference(pageTree));

  auto info = std::make_unique<TIEPDFDictionaryObject>();
  const std::pair<const char*, const std::string*> texts[] = {
      {"Title", &params.PDF_Title},       {"Author", &params.PDF_Author},   {"Subject", &params.PDF_Subject},
      {"Keywords", &params.PDF_Keywords}, {"Creator", &params.PDF_Creator}, {"Producer", &params.PDF_Producer}};
  // Empty texts are left out and get no entry at all.
  for (const auto& [key, text] : texts)
    if (!text->empty()) info->AddEntry(key, std::make_unique<TIEPDFStringObject>(*text));
  info->AddEntry("CreationDate", std::make_unique<TIEPDFStringObject>(CreationDate()));
  const TIEPDFObject& infoObject = Register(*state, std::move(info));

  WritePDFHeader(stream);
  // Has to run before the cross-reference table, which reads the positions recorded here.
  WritePDFObjects(stream, state->Objects);
  WritePDFXrefTrailer(stream, state->Objects, infoObject);
}

// Runs the whole sequence for one bitmap; the parameters are not const because adding the page
// adjusts them.
void SaveImageAsPDF(TStream& stream, const TIEBitmap& bitmap, TIOParams& params) {
  std::unique_ptr<TIEPDFDocState> state = BeginImagePDF();
  AddImagePDFPage(*state, bitmap, params);
  EndImagePDF(std::move(state), stream, params);
}

void WriteImagesToPDFStream(TIEMultiImageIO& io, TStream& stream) {
  const auto finishWork = [&io] {
    if (io.OnFinishWork) io.OnFinishWork(io);
  };
  try {
    // Clears a stop left over from an earlier run, which would otherwise end this one after its
    // first page.
    io.Aborting = false;
    TIEMultiImage* images = io.AttachedMView;
    const std::int32_t count = images ? images->ImageCount() : 0;
    if (count > 0) {
      std::unique_ptr<TIEPDFDocState> state = BeginImagePDF();
      for (std::int32_t i = 0; i < count; ++i) {
        AddImagePDFPage(*state, images->Bitmap(i), images->Params(i));
        // Reports the share before this page, rounded down: four images give 0, 25, 50 and 75, so
        // 100 is not reported.
        if (io.OnProgress) io.OnProgress(io, static_cast<std::int32_t>(std::trunc(i * (100.0 / count))));
        // Checked after the page is added, so a stopped document still has at least one page.
        if (io.Aborting) break;
      }
      // The document's texts come from the first image's parameters; those of later images are not
      // used.
      EndImagePDF(std::move(state), stream, images->Params(0));
    }
  } catch (...) {
    finishWork();
    throw;
  }
  // Stands outside the try block, so an exception thrown by the handler here does not lead to a
  // second notification.
  finishWork();
}

void WriteImagesToPDFFile(TIEMultiImageIO& io, const std::string& fileName) {
  TAtomicFileWriter file(fileName);
  if (!file.IsOpen()) throw std::runtime_error("cannot create the file " + fileName);
  // An exception from here skips Commit, so an incomplete document does not become the target
  // file.
  WriteImagesToPDFStream(io, file.Stream());
  if (!file.Commit()) throw std::runtime_error("cannot write the file " + fileName);
}

}  // namespace pvx
