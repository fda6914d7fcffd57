// Conversions between the imaging platform's bitmaps and Qt's pictures, which the views and the image files
// work with.
#pragma once

#include <QImage>

#include "platform/imaging/ie_bitmap.h"

namespace pvx {

// A picture of only black and white keeps its one-bit form; everything else becomes 24-bit colour. Throws
// std::length_error for a picture of no pixels or above the bitmap budget.
TIEBitmap BitmapFromImage(const QImage& picture);

// The bitmap as a picture: one-bit bitmaps as a black-and-white picture, colour as RGB888.
QImage ImageFromBitmap(const TIEBitmap& bitmap);

// Qt's picture readers refuse what decodes to more than 128 MB, less than a letter page scanned at 600 DPI
// (134 MB); this lets them read what the bitmap budget holds. Called before a picture file is read.
void AllowPicturesOfTheBitmapBudget();

}  // namespace pvx
