#include "platform/ui/window_placement.h"

#include <xcb/xcb.h>

#include <algorithm>

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace pvx {

TWindowPosition WindowPosition(TWindowHandle window) {
  if (!window) return {};
  const QPoint position = window->geometry().topLeft();
  return {position.x(), position.y()};
}

void MoveWindowTo(TWindowHandle window, TWindowPosition position) {
  // move() would place the frame's corner once the window is framed, and the client area's before.
  if (window) window->setGeometry(QRect(QPoint(position.Left, position.Top), window->size()));
}

namespace {

// How much of a window's top edge must lie on a screen for its title bar to be in reach.
constexpr int kGrip = 64;
// Coordinates beyond any screen, kept clear of overflow.
constexpr int kFar = 1 << 20;

bool TitleInReach(const QRect& window, const QRect& screen) {
  const QRect title(window.topLeft(), QSize(window.width(), std::min(window.height(), kGrip)));
  const QRect shown = screen.intersected(title);
  return !shown.isEmpty() && shown.height() == title.height() && shown.width() >= std::min(window.width(), kGrip);
}

}  // namespace

TWindowPosition KeepOnScreen(TWindowHandle window, TWindowPosition position) {
  if (!window) return position;
  const QRect wanted(QPoint(std::clamp(position.Left, -kFar, kFar), std::clamp(position.Top, -kFar, kFar)),
                     window->size());
  const QList<QScreen*> screens = QGuiApplication::screens();
  if (screens.isEmpty() || std::any_of(screens.begin(), screens.end(), [&](const QScreen* screen) {
        return TitleInReach(wanted, screen->availableGeometry());
      }))
    return position;
  // Off every screen: onto the one it overlaps most, else the nearest, as a whole.
  QRect best;
  long long bestOverlap = -1;
  long long bestDistance = 0;
  for (const QScreen* screen : screens) {
    const QRect area = screen->availableGeometry();
    const QRect overlap = area.intersected(wanted);
    const long long covered = overlap.isEmpty() ? 0 : static_cast<long long>(overlap.width()) * overlap.height();
    const QPoint apart = area.center() - wanted.center();
    const long long distance =
        static_cast<long long>(apart.x()) * apart.x() + static_cast<long long>(apart.y()) * apart.y();
    if (covered > bestOverlap || (covered == bestOverlap && distance < bestDistance)) {
      best = area;
      bestOverlap = covered;
      bestDistance = distance;
    }
  }
  // The right and bottom edges first, so that the top left corner wins when the window is the larger.
  const int left = std::max(best.left(), std::min(wanted.left(), best.right() + 1 - wanted.width()));
  const int top = std::max(best.top(), std::min(wanted.top(), best.bottom() + 1 - wanted.height()));
  return {left, top};
}

namespace {

// The room a window manager's title bar takes above a window it has not framed yet; most take less.
constexpr int kTitleRoom = 40;

QRect WorkAreaAt(QPoint point) {
  const QScreen* screen = QGuiApplication::screenAt(point);
  if (!screen) screen = QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect();
}

// How high a window manager's title bar is becomes known only once it has framed the window, which a busy
// machine or a slow manager does at any time after the window shows. The keeper waits for that moment: the
// manager's reparenting, its move of the window and its frame extents property each arrive as an X event on
// the window, and each is looked at once Qt has taken it in. Then a frame whose top lies above the work area
// comes down onto it, once.
class TFrameTopKeeper : public QObject, public QAbstractNativeEventFilter {
public:
  explicit TFrameTopKeeper(QWidget* window) : QObject(window), fWindow(window) {
    window->installEventFilter(this);
    QCoreApplication::instance()->installNativeEventFilter(this);
  }
  ~TFrameTopKeeper() override { QCoreApplication::instance()->removeNativeEventFilter(this); }

  bool eventFilter(QObject* watched, QEvent* event) override {
    // A manager may have framed the window before it was first painted; not moved from within the paint.
    if (watched == fWindow && event->type() == QEvent::Paint) {
      fWindow->removeEventFilter(this);
      LookLater();
    }
    return false;
  }

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
    if (eventType != "xcb_generic_event_t" || !fWindow->testAttribute(Qt::WA_WState_Created)) return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const xcb_window_t window = xcb_window_t(fWindow->winId());
    switch (event->response_type & ~0x80) {
      case XCB_PROPERTY_NOTIFY:
        if (reinterpret_cast<const xcb_property_notify_event_t*>(event)->window == window) LookLater();
        break;
      case XCB_CONFIGURE_NOTIFY:
        if (reinterpret_cast<const xcb_configure_notify_event_t*>(event)->window == window) LookLater();
        break;
      case XCB_REPARENT_NOTIFY:
        if (reinterpret_cast<const xcb_reparent_notify_event_t*>(event)->window == window) LookLater();
        break;
      default: break;
    }
    return false;
  }

private:
  // After Qt has handled the event at hand, which renews what it knows of the frame.
  void LookLater() {
    if (!fLookPending) {
      fLookPending = true;
      QMetaObject::invokeMethod(this, [this] { KeepFrameOnScreen(); }, Qt::QueuedConnection);
    }
  }

  void KeepFrameOnScreen() {
    fLookPending = false;
    const QWindow* handle = fWindow->windowHandle();
    if (!handle || !fWindow->isVisible()) return;
    const QMargins margins = handle->frameMargins();  // fresh from the manager, unlike the widget's copy
    if (margins.top() <= 0) return;  // not framed yet
    const QRect client = handle->geometry();
    const QRect frame = client.marginsAdded(margins);
    const QRect area = WorkAreaAt(QPoint(frame.center().x(), frame.top()));
    if (frame.top() < area.top()) MoveWindowTo(fWindow, {client.left(), area.top() + margins.top()});
    deleteLater();
  }

  QWidget* fWindow;
  bool fLookPending = false;
};

}  // namespace

void PlaceOnScreen(TWindowHandle window, TWindowPosition position) {
  if (!window) return;
  MoveWindowTo(window, KeepOnScreen(window, position));
  new TFrameTopKeeper(window);
}

TWindowPosition CentredOnScreen(TWindowHandle window) {
  if (!window) return {};
  const QScreen* primary = QGuiApplication::primaryScreen();
  const QRect area = primary ? primary->availableGeometry() : QRect();
  return {area.left() + (area.width() - window->width()) / 2,
          std::max(area.top() + kTitleRoom, area.top() + (area.height() - window->height()) / 2)};
}

void SetWindowTopMost(TWindowHandle window, bool topMost) {
  if (!window || window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == topMost) return;
  // Changing a window flag hides the window; it comes back where it was, without taking the focus.
  const QRect geometry = window->geometry();
  const bool visible = window->isVisible();
  const bool quiet = window->testAttribute(Qt::WA_ShowWithoutActivating);
  window->setWindowFlag(Qt::WindowStaysOnTopHint, topMost);
  window->setGeometry(geometry);
  if (visible) {
    window->setAttribute(Qt::WA_ShowWithoutActivating, true);
    window->show();
    window->setAttribute(Qt::WA_ShowWithoutActivating, quiet);
  }
}

void CenterOnOwner(QDialog& dialog, const QWidget* owner) {
  if (!owner) return;
  dialog.adjustSize();
  // C++ integer division truncates toward zero, as the placement rule asks.
  dialog.move(owner->x() + (owner->width() - dialog.width()) / 2, owner->y() + (owner->height() - dialog.height()) / 2);
}

}  // namespace pvx
