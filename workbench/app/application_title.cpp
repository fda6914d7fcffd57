#include "workbench/app/application_title.h"

namespace pvx {

namespace {

QString& Title() {
  static QString title;
  return title;
}

}  // namespace

const QString& ApplicationTitle() { return Title(); }

void SetApplicationTitle(const QString& title) { Title() = title; }

}  // namespace pvx
