// A label that reads as a link: navy, underlined, a hand cursor, and an action when clicked.
#pragma once

#include <QLabel>
#include <functional>

namespace pvx {

class TLinkLabel : public QLabel {
public:
  TLinkLabel(const QString& text, QWidget* parent);

  std::function<void()> OnClick;
  void Click();

protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
};

}  // namespace pvx
