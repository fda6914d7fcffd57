/*
 * Lays out a PDF file around a list of objects: header, bodies, cross-reference table, trailer.
 * The functions must be called in that order on one stream, because writing the bodies records the
 * offsets that the table then prints. Offsets are the stream's own positions, so the header
 * belongs at position 0.
 */
#include "workbench/image_pdf/pdf_file_layout.h"

#include <stdexcept>

namespace pvx {

TIEPDFObject& RegisterPDFObject(TIEPDFObjectList& list, std::unique_ptr<TIEPDFObject> object) {
  list.push_back(std::move(object));
  // Taken after the append, so numbers start at 1; entry 0 of the table is reserved for the free
  // list.
  list.back()->Number = static_cast<std::int32_t>(list.size());
  return *list.back();
}

void WritePDFHeader(TStream& stream) {
  WritePDFLine(stream, "%PDF-1.4");
  // A comment line of bytes above 127 tells transfer programs the file is binary; without the "%" readers
  // take the bytes for the first object.
  WritePDFLine(stream, "%\xC8\xD2\xF0\xFE");
}

void WritePDFObjects(TStream& stream, TIEPDFObjectList& list) {
  for (const auto& object : list) {
    const std::int64_t position = stream.Position();
    WritePDFLine(stream, std::to_string(object->Number) + " 0 obj");
    object->Write(stream);
    WritePDFText(stream, "\n");
    WritePDFLine(stream, "endobj");
    // Set after Write, which stores the start of the object's own text in the same field; the
    // table needs the start of the "n 0 obj" line instead.
    object->Position = position;
  }
}

void WritePDFXrefTrailer(TStream& stream, const TIEPDFObjectList& list, const TIEPDFObject& info) {
  constexpr std::size_t kOffsetDigits = 10;
  const std::int64_t xref = stream.Position();
  // Counts the reserved entry 0 as well, so ten objects give 11.
  const std::string size = std::to_string(list.size() + 1);
  WritePDFLine(stream, "xref");
  WritePDFLine(stream, "0 " + size);
  WritePDFLine(stream, "0000000000 65535 f ");
  for (const auto& object : list) {
    const std::string offset = std::to_string(object->Position);
    if (offset.size() > kOffsetDigits)
      throw std::runtime_error("the PDF file is too large for its cross-reference table");
    // Each entry must be exactly 20 bytes, which the space before the line feed completes. Offset
    // 1234 becomes 0000001234.
    WritePDFLine(stream, PadLeft(offset, kOffsetDigits, '0') + " 00000 n ");
  }
  WritePDFLine(stream, "trailer");
  WritePDFLine(stream, "<< /Size " + size);
  WritePDFLine(stream, "/Root 1 0 R");
  WritePDFLine(stream, "/Info " + std::to_string(info.Number) + " 0 R");
  WritePDFLine(stream, ">>");
  WritePDFLine(stream, "startxref");
  WritePDFLine(stream, std::to_string(xref));
  WritePDFLine(stream, "%%EOF");
}

std::string PadLeft(const std::string& text, std::size_t length, char character) {
  if (text.size() >= length) return text;
  return std::string(length - text.size(), character) + text;
}

void WritePDFLine(TStream& stream, const std::string& text) { WritePDFText(stream, text + "\n"); }

void WritePDFText(TStream& stream, const std::string& text) { stream.WriteString(text); }

}  // namespace pvx
