/*
 * Lists a window's direct child widgets, reads or changes the font family of a control, and looks
 * a family up in Qt's font database; a null handle gives an empty result or does nothing.
 */
#include "platform/ui/control_tree.h"

#include <QFontDatabase>
#include <QWidget>

namespace pvx {

std::vector<TWindowHandle> ChildControls(TWindowHandle parent) {
  std::vector<TWindowHandle> children;
  if (!parent) return children;
  // Layouts and other plain QObjects can be children too, so the widget test guards the cast.
  for (QObject* child : parent->children())
    if (child->isWidgetType()) children.push_back(static_cast<QWidget*>(child));
  return children;
}

std::string ControlFontName(TWindowHandle control) {
  return control ? control->font().family().toStdString() : std::string();
}

void SetControlFontName(TWindowHandle control, const std::string& name) {
  if (!control) return;
  QFont font = control->font();
  font.setFamily(QString::fromStdString(name));
  control->setFont(font);
}

bool IsScreenFontInstalled(const std::string& name) {
  const QString wanted = QString::fromStdString(name);
  for (const QString& family : QFontDatabase::families())
    if (family.compare(wanted, Qt::CaseInsensitive) == 0) return true;
  return false;
}

}  // namespace pvx
