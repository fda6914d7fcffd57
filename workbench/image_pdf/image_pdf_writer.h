// Scan to PDF's own writer: every image of the imaging platform's multi-image collection becomes one PDF
// page, its image compressed as the image's parameters ask and scaled into the paper size they give.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/imaging/ie_bitmap.h"
#include "platform/imaging/io_params.h"
#include "platform/imaging/multi_image.h"
#include "platform/os/stream.h"
#include "workbench/image_pdf/pdf_objects.h"

namespace pvx {

// One document being written. The object list owns every object; the other fields point into it.
struct TIEPDFDocState {
  TIEPDFObjectList Objects;
  std::vector<TIEPDFDictionaryObject*> Pages;
  std::vector<TIEPDFStreamObject*> Images;
  std::vector<TIEPDFStreamObject*> Contents;
  TIEPDFDictionaryObject* Resources = nullptr;
  TIEPDFDictionaryObject* Catalog = nullptr;
};

// A new document holding its catalogue (object 1) and the resources all pages share (object 2).
std::unique_ptr<TIEPDFDocState> BeginImagePDF();

// Adds the image, its content stream and its page (three objects). Sets the parameters' bits per sample and
// samples per pixel from the bitmap, and turns JPEG for a one-bit image into Group 3. The image data goes to
// a temporary file until the document is written. Throws std::invalid_argument for a paper size that is
// not positive, and passes on the encoders' and the temporary file's exceptions.
void AddImagePDFPage(TIEPDFDocState& state, const TIEBitmap& bitmap, TIOParams& params);

// Adds the page tree and the information dictionary (texts of the parameters, creation date) and writes the
// whole file. The state is consumed.
void EndImagePDF(std::unique_ptr<TIEPDFDocState> state, TStream& stream, const TIOParams& params);

// A file of the one image.
void SaveImageAsPDF(TStream& stream, const TIEBitmap& bitmap, TIOParams& params);

// A page for every image of the attached collection, with progress after each and a stop when the progress
// event sets the aborting flag; the pages made until then are written. Nothing is written without images.
// The end-of-work notification runs however the work ends.
void WriteImagesToPDFStream(TIEMultiImageIO& io, TStream& stream);

// The same into a file, which appears (or replaces the old one) only when all of it was written; without
// images it is an empty file. Throws std::runtime_error when the file cannot be made, and passes on every
// failure of the writing, leaving no file behind.
void WriteImagesToPDFFile(TIEMultiImageIO& io, const std::string& fileName);

}  // namespace pvx
