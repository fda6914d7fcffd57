/*
 * Keeps a row of tabs and a strip in step: a change of tab empties the strip and refills it with
 * the groups recorded for that tab. AddGroup makes a group hidden and answers its tool bar; AddTab
 * takes such bars, so groups come first. The tab's index is also its place in fTabGroups, which
 * holds only while both grow together in AddTab. Colours and pictures are applied on top.
 */
#include "workbench/app/ribbon.h"

#include <QGroupBox>
#include <QPalette>
#include <QTabBar>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>

#include "workbench/app/ribbon_pictures.h"
#include "workbench/app/ribbon_strip_layout.h"

namespace pvx {

namespace {

struct TScheme {
  const char* Name;
  QColor Background;
  QColor Text;
};

const TScheme kSchemes[] = {
    {"Blue", QColor(0xDF, 0xE9, 0xF5), QColor(0x15, 0x42, 0x8B)},
    {"Silver", QColor(0xE9, 0xEB, 0xEE), QColor(0x3B, 0x3B, 0x3B)},
    {"Black", QColor(0x53, 0x53, 0x53), QColor(0xFF, 0xFF, 0xFF)},
};

}  // namespace

TRibbon::TRibbon(QWidget* parent) : QWidget(parent), fTabs(new QTabBar(this)), fStrip(new TRibbonStripLayout(4)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  fTabs->setDrawBase(true);
  fTabs->setExpanding(false);
  layout->addWidget(fTabs);
  fStrip->setContentsMargins(4, 2, 4, 2);
  layout->addLayout(fStrip);
  setAutoFillBackground(true);
  connect(fTabs, &QTabBar::currentChanged, this, [this](int tab) {
    ShowGroupsOf(tab);
    if (OnTabChanged) OnTabChanged(tab);
  });
}

QToolBar* TRibbon::AddGroup(const QString& caption) {
  auto* group = new QGroupBox(caption, this);
  auto* layout = new QVBoxLayout(group);
  layout->setContentsMargins(2, 2, 2, 2);
  auto* bar = new QToolBar(caption, group);
  // Captions only until ShowRibbonPictures sets the final style. It also lets that function
  // recognise a button set to show only its picture.
  bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  layout->addWidget(bar);
  group->hide();
  fGroups.push_back(group);
  return bar;
}

int TRibbon::AddTab(const QString& caption, std::vector<QToolBar*> groups) {
  std::vector<QGroupBox*> boxes;
  // The cast is unchecked: the bar's parent must still be the box that AddGroup made for it.
  for (QToolBar* bar : groups) boxes.push_back(static_cast<QGroupBox*>(bar->parentWidget()));
  // Stored before addTab, because the bar makes its first tab current while adding it, and the
  // handler then already looks up entry 0.
  fTabGroups.push_back(std::move(boxes));
  const bool first = fTabs->count() == 0;
  const int tab = fTabs->addTab(caption);
  if (first) ShowGroupsOf(tab);
  return tab;
}

void TRibbon::ShowGroupsOf(int tab) {
  // Clears by the list of all groups, so it need not know which tab was shown before. Removing a
  // group from the layout does not hide it, hence the hide.
  for (QGroupBox* group : fGroups) {
    fStrip->removeWidget(group);
    group->hide();
  }
  // The tab bar reports -1 when it has no current tab; the strip then stays empty.
  if (tab < 0 || tab >= static_cast<int>(fTabGroups.size())) return;
  for (QGroupBox* group : fTabGroups[static_cast<std::size_t>(tab)]) {
    fStrip->InsertWidget(-1, group);
    group->show();
  }
}

// A hidden tab keeps its index, so the lists in fTabGroups still match.
void TRibbon::SetTabVisible(int tab, bool visible) { fTabs->setTabVisible(tab, visible); }

bool TRibbon::IsTabVisible(int tab) const { return fTabs->isTabVisible(tab); }

int TRibbon::TabCount() const { return fTabs->count(); }

QString TRibbon::TabCaption(int tab) const { return fTabs->tabText(tab); }

int TRibbon::ActiveTab() const { return fTabs->currentIndex(); }

void TRibbon::SetActiveTab(int tab) { fTabs->setCurrentIndex(tab); }

std::vector<QString> TRibbon::ShownGroups() const {
  std::vector<QString> captions;
  for (int i = 0; i < fStrip->count(); ++i)
    if (auto* group = qobject_cast<QGroupBox*>(fStrip->itemAt(i)->widget())) captions.push_back(group->title());
  return captions;
}

void TRibbon::ShowPictures() {
  UseRibbonIconTheme();
  for (QGroupBox* group : fGroups)
    if (auto* bar = group->findChild<QToolBar*>()) ShowRibbonPictures(*bar);
}

void TRibbon::SetColorScheme(const QString& name) {
  const auto scheme = std::find_if(std::begin(kSchemes), std::end(kSchemes),
                                   [&](const TScheme& s) { return name == s.Name; });
  // An unknown name changes neither the colours nor the name that ColorScheme answers.
  if (scheme == std::end(kSchemes)) return;
  fColorScheme = name;
  // The tabs are drawn in the button colours: a dark scheme needs them too, or its tab bar stays light.
  QPalette colors = palette();
  for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Button})
    colors.setColor(role, scheme->Background);
  for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText})
    colors.setColor(role, scheme->Text);
  setPalette(colors);
  fTabs->setPalette(colors);
  fTabs->setAutoFillBackground(true);
}

}  // namespace pvx
