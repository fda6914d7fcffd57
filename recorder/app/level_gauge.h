// A level gauge of the main window: a vertical bar, green rising to yellow and red at the top, over the dark
// display colour.
#pragma once

#include <QPixmap>
#include <QProgressBar>

namespace pvx::recorder {

// The gauges move with the sound, several times a second for as long as the window is open, so each one
// paints itself in two copies of ready pixels and covers its whole place: nothing behind it is painted
// again, and no style sheet is worked through for every step.
class TLevelGauge : public QProgressBar {
public:
  explicit TLevelGauge(QWidget* parent);

  // Takes the level. The bar is painted with the window's next frame, together with the other gauge, and
  // only when the lit part changes by a pixel: the progress bar's own setValue paints each bar at once.
  void setValue(int value);

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  // Rows of the inside lit at the value.
  int LitRows(int value) const;

  QPixmap fLit;    // the whole bar at full level
  QPixmap fUnlit;  // the whole bar at rest
};

}  // namespace pvx::recorder
