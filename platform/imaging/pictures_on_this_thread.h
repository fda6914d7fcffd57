// Picture conversions that stay on the calling thread. Qt spreads the conversion or smooth scaling of a
// large picture over the tasks of its global thread pool and waits for them; the window's painting waits for
// the same pool, so a page of 600 DPI converted by background work held the window for as long as the whole
// conversion took. Qt converts a picture of fewer than 2^17 pixels on the calling thread: these work in
// parts that small.
#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <atomic>

namespace pvx {

// The area of picture (all of it when area is null) in format, a format without a colour table; a null
// picture once cancelled turns true, which is looked at between bands of rows.
QImage ConvertOnThisThread(const QImage& picture, QImage::Format format, QRect area = QRect(),
                           const std::atomic<bool>* cancelled = nullptr);

// The picture smoothly scaled down into box, keeping its aspect ratio, as QImage::scaled does. Each block of
// pixels that fits the box a whole number of times is averaged first: the rest of the scaling then works on
// a picture of at most twice the box's sides, small enough for Qt to scale on the calling thread when the box
// is (thumbnails).
QImage ScaleDownOnThisThread(const QImage& picture, QSize box);

}  // namespace pvx
