// The layout of the ribbon's strip of groups: groups side by side at their full width, wrapping onto a new
// row where the window is too narrow, so that no group hides items behind an overflow button.
#pragma once

#include <QLayout>
#include <QList>

namespace pvx {

class TRibbonStripLayout : public QLayout {
public:
  explicit TRibbonStripLayout(int spacing) : fSpacing(spacing) {}
  ~TRibbonStripLayout() override;
  TRibbonStripLayout(const TRibbonStripLayout&) = delete;
  TRibbonStripLayout& operator=(const TRibbonStripLayout&) = delete;

  // Places the widget before the item at index (at the end for -1).
  void InsertWidget(int index, QWidget* widget);

  void addItem(QLayoutItem* item) override { fItems.append(item); }
  int count() const override { return static_cast<int>(fItems.size()); }
  QLayoutItem* itemAt(int index) const override { return fItems.value(index); }
  QLayoutItem* takeAt(int index) override;
  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return Arrange(QRect(0, 0, width, 0), false); }
  QSize minimumSize() const override;
  QSize sizeHint() const override;
  void setGeometry(const QRect& rect) override;

private:
  // Lays the items out in rows inside rect (moving them when place is set); answers the height used.
  int Arrange(const QRect& rect, bool place) const;

  QList<QLayoutItem*> fItems;
  int fSpacing;
};

}  // namespace pvx
