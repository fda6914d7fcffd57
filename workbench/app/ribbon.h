// The ribbon as a tabbed tool bar: a row of tabs over a strip of captioned groups (tool bars). A group may
// sit on several tabs; the strip shows the groups of the active tab in that tab's order, whole, in as many
// rows as the window's width needs.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

class QGroupBox;
class QTabBar;
class QToolBar;

namespace pvx {

class TRibbonStripLayout;

class TRibbon : public QWidget {
public:
  explicit TRibbon(QWidget* parent);

  // A new group with its caption; its items go into the tool bar it answers.
  QToolBar* AddGroup(const QString& caption);
  // A new tab showing these groups (tool bars made by AddGroup); answers its index.
  int AddTab(const QString& caption, std::vector<QToolBar*> groups);

  void SetTabVisible(int tab, bool visible);
  bool IsTabVisible(int tab) const;
  int TabCount() const;
  QString TabCaption(int tab) const;
  int ActiveTab() const;
  void SetActiveTab(int tab);
  // The captions of the groups shown now, in order.
  std::vector<QString> ShownGroups() const;

  // Gives the buttons of every group their pictures; called once the groups are filled.
  void ShowPictures();

  // One of the named schemes "Blue", "Silver" and "Black".
  void SetColorScheme(const QString& name);
  const QString& ColorScheme() const { return fColorScheme; }

  // Told of every change of the active tab.
  std::function<void(int tab)> OnTabChanged;

private:
  void ShowGroupsOf(int tab);

  QTabBar* fTabs;
  TRibbonStripLayout* fStrip;
  std::vector<QGroupBox*> fGroups;
  std::vector<std::vector<QGroupBox*>> fTabGroups;
  QString fColorScheme;
};

}  // namespace pvx
