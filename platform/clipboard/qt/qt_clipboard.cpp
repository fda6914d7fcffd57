#include "platform/clipboard/qt/qt_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QThread>

#include <cstring>

#include "platform/clipboard/clipboard.h"

namespace pvx {

namespace {

// The clipboard and the screens exist only with a GUI application and belong to its thread.
bool OnApplicationThread() {
  const QCoreApplication* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  return application && QThread::currentThread() == application->thread();
}

class TQtClipboard : public TDesktopClipboard {
public:
  bool SetBitmap(const TBitmap& bitmap) override {
    if (!OnApplicationThread()) return false;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return false;
    TBitmap rows;
    rows.AssignAs24Bits(bitmap);
    QImage image(rows.Width(), rows.Height(), QImage::Format_BGR888);
    if (image.isNull()) return false;
    const auto rowBytes = static_cast<std::size_t>(rows.Width()) * 3;
    for (std::int32_t y = 0; y < rows.Height(); ++y) std::memcpy(image.scanLine(y), rows.ScanLine(y), rowBytes);
    clipboard->setImage(image);
    return true;
  }

  bool GetBitmap(TBitmap& bitmap) override {
    if (!OnApplicationThread()) return false;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return false;
    const QImage picture = clipboard->image();
    if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0 ||
        std::int64_t{picture.width()} * picture.height() > TBitmap::kMaxPixels)
      return false;
    // Transparent pixels are shown over white, as a pasted picture is on a page.
    QImage opaque(picture.size(), QImage::Format_RGB32);
    opaque.fill(Qt::white);
    {
      QPainter painter(&opaque);
      painter.drawImage(0, 0, picture);
    }
    opaque.convertTo(QImage::Format_BGR888);
    TBitmap result(opaque.width(), opaque.height(), TPixelFormat::pf24bit);
    const auto rowBytes = static_cast<std::size_t>(opaque.width()) * 3;
    for (std::int32_t y = 0; y < result.Height(); ++y)
      std::memcpy(result.ScanLine(y), opaque.constScanLine(y), rowBytes);
    bitmap = std::move(result);
    return true;
  }

  int ScreenColorDepth() override {
    if (!OnApplicationThread()) return 0;
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->depth() : 0;
  }
};

}  // namespace

void UseQtClipboard() {
  static TQtClipboard desktop;
  SetDesktopClipboard(&desktop);
}

}  // namespace pvx
