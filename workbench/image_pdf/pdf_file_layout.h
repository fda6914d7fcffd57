// The file layout of the image-to-PDF writer: header, numbered objects, a classic cross-reference table and
// the trailer. Every line ends in a single line feed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/os/stream.h"
#include "workbench/image_pdf/pdf_objects.h"

namespace pvx {

// Appends the object to the list and numbers it by its place there; answers the object.
TIEPDFObject& RegisterPDFObject(TIEPDFObjectList& list, std::unique_ptr<TIEPDFObject> object);

// "%PDF-1.4" and the line of four high bytes that marks the file as binary.
void WritePDFHeader(TStream& stream);

// Every object in number order as "n 0 obj" ... "endobj", each object's position set to where its first
// line starts.
void WritePDFObjects(TStream& stream, TIEPDFObjectList& list);

// The cross-reference table of the list's positions, the trailer with /Root 1 0 R and /Info, startxref and
// the end mark. Throws std::runtime_error when an offset needs more than the ten digits of a table entry.
void WritePDFXrefTrailer(TStream& stream, const TIEPDFObjectList& list, const TIEPDFObject& info);

// The character put before the text until it is at least length long.
std::string PadLeft(const std::string& text, std::size_t length, char character);

// The text and a line feed.
void WritePDFLine(TStream& stream, const std::string& text);

// The text alone; throws std::runtime_error when the stream takes less than all of it.
void WritePDFText(TStream& stream, const std::string& text);

}  // namespace pvx
