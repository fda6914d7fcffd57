#include "engine/render/eps_export.h"

#include <cmath>

#include "engine/core/ascii_filters.h"
#include "engine/core/flate.h"
#include "engine/core/pdf_numbers.h"
#include "engine/core/text_routines.h"
#include "engine/images/dithering.h"

namespace pvx {

namespace {

constexpr std::string_view kSpotColorMarker = "findcmykcustomcolor";

constexpr std::string_view kProlog[] = {
    "/c { curveto } def",   "/cm { concat } def",     "/cp { currentpoint } def", "/f { fill } def",
    "/f* { eofill } def",   "/h { closepath } def",   "/j { setlinejoin } def",   "/J { setlinecap } def",
    "/l { lineto } def",    "/m { moveto } def",      "/M { setmiterlimit } def", "/n { newpath } def",
    "/q { gsave } def",     "/Q { grestore } def",    "/s { stroke } def",        "/w { setlinewidth } def",
    "/W { clip } def",      "/W* { eoclip } def",
};

// A number of a line with its separating blank.
std::string Num(double value) { return FloatToPDFText(4, value) + " "; }

std::string Points(std::initializer_list<double> values) {
  std::string text;
  for (double value : values) text += Num(value);
  return text;
}

// Image keys are reference texts such as "12 0 R"; their blanks would end the PostScript names they are
// appended to, so every byte but letters and digits is written as "#" and two hexadecimal digits.
std::string NameSuffix(std::string_view key) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string suffix;
  for (char ch : key) {
    const auto byte = static_cast<unsigned char>(ch);
    if ((byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z')) {
      suffix += ch;
    } else {
      suffix += '#';
      suffix += kHex[byte >> 4];
      suffix += kHex[byte & 15];
    }
  }
  return suffix;
}

// The sample rows of an image as the PostScript image operator reads them, top to bottom.
std::string ImageRows(const TBitmap& image) {
  const std::int32_t width = image.Width();
  std::string rows;
  for (std::int32_t y = 0; y < image.Height(); ++y) {
    const auto* line = reinterpret_cast<const char*>(image.ScanLine(y));
    switch (image.PixelFormat()) {
      case TPixelFormat::pf1bit: rows.append(line, static_cast<std::size_t>((width + 7) / 8)); break;
      case TPixelFormat::pf8bit: rows.append(line, static_cast<std::size_t>(width)); break;
      case TPixelFormat::pf32bit: rows.append(line, 4 * static_cast<std::size_t>(width)); break;
      default:
        // Blue, green, red in memory; red, green, blue in the file.
        for (std::int32_t x = 0; x < width; ++x) {
          rows += line[3 * x + 2];
          rows += line[3 * x + 1];
          rows += line[3 * x];
        }
        break;
    }
  }
  return rows;
}

// The mask at twice its size, dithered to one bit per pixel (1 = white), rows packed eight pixels a byte.
std::string MaskRows(const TBitmap& mask) {
  const std::int32_t width = 2 * mask.Width();
  const std::int32_t height = 2 * mask.Height();
  TBitmap doubled(width, height, TPixelFormat::pf24bit);
  for (std::int32_t y = 0; y < height; ++y)
    for (std::int32_t x = 0; x < width; ++x) doubled.SetPixelColor(x, y, mask.PixelColor(x / 2, y / 2));
  TBitmap levels;
  DitherToMonochrome(doubled, levels);
  std::string rows;
  const auto rowBytes = static_cast<std::size_t>((width + 7) / 8);
  for (std::int32_t y = 0; y < height; ++y) {
    const std::uint8_t* line = levels.ScanLine(y);
    std::string packed(rowBytes, '\0');
    for (std::int32_t x = 0; x < width; ++x)
      if (line[x] != 0) packed[static_cast<std::size_t>(x / 8)] |= static_cast<char>(0x80 >> (x % 8));
    rows += packed;
  }
  return rows;
}

}  // namespace

void TPDFEPSExport::AddLine(std::string line) {
  if (!line.empty() && line.back() == ' ') line.pop_back();
  fLines.Add(line);
}

void TPDFEPSExport::BeginPath() { AddLine("n"); }

void TPDFEPSExport::MoveTo(double x, double y) {
  AddLine(Points({x, y}) + "m");
  fPenX = x;
  fPenY = y;
}

void TPDFEPSExport::LineTo(double x, double y) {
  AddLine(Points({x, y}) + "l");
  fPenX = x;
  fPenY = y;
}

void TPDFEPSExport::CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
  AddLine(Points({x1, y1, x2, y2, x3, y3}) + "c");
  fPenX = x3;
  fPenY = y3;
}

void TPDFEPSExport::QuadCurveTo(double xc, double yc, double x, double y) {
  CurveTo(fPenX + 2.0 / 3.0 * (xc - fPenX), fPenY + 2.0 / 3.0 * (yc - fPenY), xc + (x - xc) / 3.0,
          yc + (y - yc) / 3.0, x, y);
}

void TPDFEPSExport::ClosePath() { AddLine("h"); }

void TPDFEPSExport::StrokePath() { Stroke(); }

void TPDFEPSExport::FillPath() { Fill(false); }

// PostScript's fill consumes the path, so the fill runs on a saved copy and the stroke gets the path.
void TPDFEPSExport::FillStrokePath() {
  AddLine("q");
  Fill(false);
  AddLine("Q");
  Stroke();
}

void TPDFEPSExport::DrawGraphic(TPDFGraphic*, double, double, double, double, double, double) {}

void TPDFEPSExport::BeginDocument(double left, double bottom, double right, double top) {
  fLines.Clear();
  // Each page is a file of its own: nothing of an earlier page may reach its comments or colour stack.
  fSpotColors.Clear();
  fSavedColors.Clear();
  fDefinedImages.Clear();
  // No colour counts as current: PostScript starts in black, so whatever colour comes first must be written.
  fCurrentColor.clear();
  AddLine("%!PS-Adobe-3.0 EPSF-3.0");
  std::string box = "%%BoundingBox: ";
  for (double value : {left, bottom, right, top}) box += FloatToPDFText(0, std::nearbyint(value)) + " ";
  AddLine(box);
  AddLine("%%Creator: (Parvix Library DVer)");
  AddLine("%%DocumentProcessColors: (Cyan) (Magenta) (Yellow) (Black)");
  AddLine("%%EndComments");
  AddLine("%%ParvixLibrary-Start");
  for (std::string_view definition : kProlog) AddLine(std::string(definition));
  AddLine("%%ParvixLibrary-End");
}

void TPDFEPSExport::EndDocument() {
  std::int32_t position = -1;
  for (std::int32_t i = 0; i < fLines.Count() && position < 0; ++i)
    if (UpperCaseText(fLines.Get(i)) == "%%ENDCOMMENTS") position = i;
  if (position >= 0) {
    // First the colour names, then the CMYK values with the names.
    for (bool withValues : {false, true}) {
      for (std::int32_t i = 0; i < fSpotColors.Count(); ++i) {
        const std::string& entry = fSpotColors.Get(i);
        const std::size_t open = entry.find('(');
        const std::size_t close = entry.find(')');
        std::string text;
        if (withValues && close != std::string::npos) text = entry.substr(0, close + 1);
        if (!withValues && open < close && close != std::string::npos) text = entry.substr(open, close - open + 1);
        const char* lead = i > 0 ? "%%+ " : withValues ? "%%CMYKCustomColor: " : "%%DocumentCustomColors: ";
        fLines.Insert(position++, lead + text);
      }
    }
  }
  AddLine("%%EOF");
}

void TPDFEPSExport::SaveState() {
  AddLine("q");
  fSavedColors.Add(fCurrentColor);
}

void TPDFEPSExport::RestoreState() {
  AddLine("Q");
  if (fSavedColors.Count() > 0) {
    fCurrentColor = fSavedColors.Get(fSavedColors.Count() - 1);
    fSavedColors.Delete(fSavedColors.Count() - 1);
  }
}

void TPDFEPSExport::ConcatMatrix(const TPDFMatrix& matrix) {
  AddLine("[ " + Points({matrix.a, matrix.b, matrix.c, matrix.d, matrix.e, matrix.f}) + "] cm");
}

void TPDFEPSExport::SetColor(std::string_view colorText) {
  if (colorText.find(kSpotColorMarker) != std::string_view::npos && fSpotColors.IndexOf(colorText) < 0)
    fSpotColors.Add(colorText);
  if (colorText == fCurrentColor) return;
  AddLine(std::string(colorText));
  fCurrentColor = colorText;
}

void TPDFEPSExport::SetLineWidth(double width) { AddLine(Num(width) + "w"); }

void TPDFEPSExport::SetLineCap(std::uint8_t cap) { AddLine(IntToText(cap) + " J"); }

void TPDFEPSExport::SetLineJoin(std::uint8_t join) { AddLine(IntToText(join) + " j"); }

void TPDFEPSExport::SetMiterLimit(double limit) { AddLine(Num(limit) + "M"); }

void TPDFEPSExport::CurveToV(double x2, double y2, double x3, double y3) {
  AddLine("cp " + Points({x2, y2, x3, y3}) + "c");
}

void TPDFEPSExport::CurveToY(double x1, double y1, double x3, double y3) {
  AddLine(Points({x1, y1, x3, y3, x3, y3}) + "c");
}

void TPDFEPSExport::Fill(bool evenOdd) { AddLine(evenOdd ? "f*" : "f"); }

void TPDFEPSExport::Stroke() { AddLine("s"); }

void TPDFEPSExport::Clip(bool evenOdd) { AddLine(evenOdd ? "W*" : "W"); }

void TPDFEPSExport::WriteImageData(const std::string& rows, std::string_view streamName) {
  AddLine("currentfile /ASCII85Decode filter /FlateDecode filter");
  AddLine("/ReusableStreamDecode filter");
  const std::string encoded = ASCII85EncodeText(FlateCompressText(rows));
  std::size_t start = 0;
  while (start < encoded.size()) {
    std::size_t end = encoded.find("\r\n", start);
    if (end == std::string::npos) end = encoded.size();
    AddLine(encoded.substr(start, end - start));
    start = end + 2;
  }
  AddLine("/" + std::string(streamName) + " exch def");
}

void TPDFEPSExport::DrawImage(const TBitmap& image, const TBitmap* mask, bool decode01, std::string_view key) {
  if (image.Empty()) return;
  if (mask != nullptr && mask->Empty()) mask = nullptr;
  const TPixelFormat format = image.PixelFormat();
  const bool supported = format == TPixelFormat::pf1bit || format == TPixelFormat::pf8bit ||
                         format == TPixelFormat::pf24bit || format == TPixelFormat::pf32bit;
  if (!supported) {
    TBitmap rgb(image);
    rgb.SetPixelFormat(TPixelFormat::pf24bit);
    DrawImage(rgb, mask, decode01, key);
    return;
  }
  const std::string k = NameSuffix(key);
  std::int32_t defined = fDefinedImages.IndexOf(key);
  if (defined < 0) {
    if (mask != nullptr) WriteImageData(MaskRows(*mask), "maskstreamfor" + k);
    WriteImageData(ImageRows(image), "datastreamfor" + k);
    const std::string w = IntToText(image.Width());
    const std::string h = IntToText(image.Height());
    AddLine("/ImageDataDictionaryfor" + k + " 8 dict def");
    AddLine("ImageDataDictionaryfor" + k + " begin");
    AddLine("/ImageType 1 def");
    AddLine("/Width " + w + " def");
    AddLine("/Height " + h + " def");
    AddLine(format == TPixelFormat::pf1bit ? "/BitsPerComponent 1 def" : "/BitsPerComponent 8 def");
    AddLine("/DataSource datastreamfor" + k + " def");
    AddLine("/MultipleDataSources false def");
    AddLine("/ImageMatrix [ " + w + " 0 0 -" + h + " 0 " + h + " ] def");
    switch (format) {
      case TPixelFormat::pf1bit: AddLine(decode01 ? "/Decode [ 0 1 ] def" : "/Decode [ 1 0 ] def"); break;
      case TPixelFormat::pf8bit: AddLine("/Decode [ 0 1 ] def"); break;
      case TPixelFormat::pf32bit: AddLine("/Decode [ 0 1 0 1 0 1 0 1 ] def"); break;
      default: AddLine("/Decode [ 0 1 0 1 0 1 ] def"); break;
    }
    AddLine("end");
    if (mask != nullptr) {
      const std::string mw = IntToText(2 * mask->Width());
      const std::string mh = IntToText(2 * mask->Height());
      AddLine("/ImageMaskDictionaryfor" + k + " 8 dict def");
      AddLine("ImageMaskDictionaryfor" + k + " begin");
      AddLine("/ImageType 1 def");
      AddLine("/Width " + mw + " def");
      AddLine("/Height " + mh + " def");
      AddLine("/BitsPerComponent 1 def");
      AddLine("/DataSource maskstreamfor" + k + " def");
      AddLine("/MultipleDataSources false def");
      AddLine("/ImageMatrix [ " + mw + " 0 0 -" + mh + " 0 " + mh + " ] def");
      AddLine("/Decode [ 1 0 ] def");
      AddLine("end");
      AddLine("/MaskedImageDictionaryfor" + k + " 7 dict def");
      AddLine("MaskedImageDictionaryfor" + k + " begin");
      AddLine("/ImageType 3 def");
      AddLine("/InterleaveType 3 def");
      AddLine("/MaskDict ImageMaskDictionaryfor" + k + " def");
      AddLine("/DataDict ImageDataDictionaryfor" + k + " def");
      AddLine("end");
    }
    // The attached pointer only marks a definition with a mask: later draws of the key must use the same
    // dictionaries whatever mask they are given.
    defined = fDefinedImages.AddObject(key, mask != nullptr ? this : nullptr);
  }
  const bool masked = fDefinedImages.GetObject(defined) != nullptr;
  // Setting the colour space resets the PostScript colour, so it is set inside a saved state on every draw:
  // the colour the writer believes current stays current, and a reused image never meets another space.
  AddLine("q");
  switch (format) {
    case TPixelFormat::pf24bit: AddLine("/DeviceRGB setcolorspace"); break;
    case TPixelFormat::pf32bit: AddLine("/DeviceCMYK setcolorspace"); break;
    default: AddLine("/DeviceGray setcolorspace"); break;
  }
  if (masked) AddLine("maskstreamfor" + k + " resetfile");
  AddLine("datastreamfor" + k + " resetfile");
  AddLine((masked ? "MaskedImageDictionaryfor" : "ImageDataDictionaryfor") + k + " image");
  AddLine("Q");
}

void TPDFEPSExport::SaveToStream(TStream& stream) const { fLines.SaveToStream(stream); }

}  // namespace pvx
