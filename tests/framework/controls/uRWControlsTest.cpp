/*
 * Tests the helpers that store form, control and menu state in an ini file and read it back. Each
 * test writes a widget's state with the direction flag set to true, then changes or recreates the
 * widget, reads with false and compares. The ini section is the form's object name, and keys come
 * from control names by the rules that the KeyNames table fixes. The placement tests cover normal,
 * maximised, minimised, off-screen and fixed-size windows. The control tests also check that
 * reading emits no change signals and that values out of range are clamped.
 */
#include "framework/controls/uRWControls.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTreeWidget>
#include <QWidget>
#include <memory>
#include <string>

#include "support/TempDir.h"

namespace parlovex {
namespace {

using test::TempDir;

// The object name is the ini section that the placement tests read keys from, so a second form
// with the same name reads what the first one wrote.
std::unique_ptr<QWidget> MakeForm(const char* name) {
  auto form = std::make_unique<QWidget>();
  form->setObjectName(QString::fromLatin1(name));
  return form;
}

// The table is the rule. A control key drops a known type prefix, case-insensitively, while a menu
// key drops trailing digits. For example, comboboxLevel2 gives Level2 for a control but
// comboboxLevel for a menu item. Level_2 gives Level_ and Level, and Plain_ keeps its underscore
// in both.
TEST(RWControlsTest, KeyNames) {
  struct Case {
    const char* name;
    const char* control;
    const char* menu;
  };
  const Case cases[] = {
      {"EditUserName", "UserName", "EditUserName"},
      {"ComboBoxLevel", "Level", "ComboBoxLevel"},
      {"comboboxLevel2", "Level2", "comboboxLevel"},
      {"DButtonStart", "Start", "DButtonStart"},
      {"ButtonOK", "OK", "ButtonOK"},
      {"MemoNotes", "Notes", "MemoNotes"},
      {"CheckBoxLog12", "CheckBoxLog", "CheckBoxLog"},
      {"Minimized1", "Minimized", "Minimized"},
      {"Level_2", "Level_", "Level"},
      {"Plain_", "Plain_", "Plain_"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ControlKeyName(c.name), c.control) << c.name;
    EXPECT_EQ(MenuItemKeyName(c.name), c.menu) << c.name;
  }
}

// Writing stores WindowState as wsNormal with the size and position. A fresh form of the same name
// reads back position (30,40) and size 400x300, and is not maximised.
TEST(RWControlsTest, WindowPlacementRoundTrip) {
  TempDir dir;
  TDIniFile ini(dir.dir() + "a.ini");
  auto form = MakeForm("fMain");
  form->resize(400, 300);
  form->move(30, 40);
  RWFormPos(ini, form.get(), true);
  EXPECT_EQ(ini.ReadString("fMain", "WindowState", ""), "wsNormal");
  EXPECT_EQ(ini.ReadNum("fMain", "Width", 0), 400);
  EXPECT_EQ(ini.ReadNum("fMain", "Left", 0), 30);
  auto again = MakeForm("fMain");
  RWFormPos(ini, again.get(), false);
  EXPECT_EQ(again->pos(), QPoint(30, 40));
  EXPECT_EQ(again->size(), QSize(400, 300));
  EXPECT_FALSE(again->isMaximized());
}

// Saving after maximising still writes Left 30 and Width 400, the normal geometry, beside
// wsMaximized, and reading sets the maximised state.
TEST(RWControlsTest, MaximisedWindowKeepsItsNormalPlacement) {
  TempDir dir;
  TDIniFile ini(dir.dir() + "a.ini");
  auto form = MakeForm("fMain");
  form->resize(400, 300);
  form->move(30, 40);
  RWFormPos(ini, form.get(), true);
  form->setWindowState(Qt::WindowMaximized);
  form->show();
  ASSERT_TRUE(form->isMaximized());
  RWFormPos(ini, form.get(), true);
  EXPECT_EQ(ini.ReadString("fMain", "WindowState", ""), "wsMaximized");
  EXPECT_EQ(ini.ReadNum("fMain", "Left", 0), 30);
  EXPECT_EQ(ini.ReadNum("fMain", "Width", 0), 400);
  auto again = MakeForm("fMain");
  RWFormPos(ini, again.get(), false);
  EXPECT_TRUE(again->windowState() & Qt::WindowMaximized);
  // Minimised windows come back as normal ones.
  auto minimised = MakeForm("fMin");
  minimised->setWindowState(Qt::WindowMinimized);
  RWFormPos(ini, minimised.get(), true);
  EXPECT_EQ(ini.ReadString("fMin", "WindowState", ""), "wsNormal");
}

// Each stored placement is off screen, has its top above the screen, or is larger than the screen.
TEST(RWControlsTest, PlacementOffEveryScreenComesBackToThePrimaryScreen) {
  TempDir dir;
  TDIniFile ini(dir.dir() + "a.ini");
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  struct Case {
    int left, top, width, height;
  };
  const Case cases[] = {{5000, 4000, 300, 200},
                        {-2000, 10, 300, 200},
                        {10, -500, 300, 200},   // the title bar above the screen
                        {0, 0, 20000, 20000}};  // reachable, but larger than the screen
  for (const Case& c : cases) {
    ini.WriteNum("fOpts", "Left", c.left);
    ini.WriteNum("fOpts", "Top", c.top);
    ini.WriteNum("fOpts", "Width", c.width);
    ini.WriteNum("fOpts", "Height", c.height);
    auto form = MakeForm("fOpts");
    RWFormPos(ini, form.get(), false);
    // A 30-pixel strip at the top of the window stands for the title bar. It must overlap the
    // primary screen's available area and must not start above it, so the window can still be
    // grabbed.
    const QRect top(form->pos(), QSize(form->width(), 30));
    EXPECT_TRUE(area.intersects(top)) << c.left << "," << c.top;
    EXPECT_GE(form->y(), area.y()) << c.left << "," << c.top;
  }
  // A window that is on screen stays where it was put.
  ini.WriteNum("fOpts", "Left", 10);
  ini.WriteNum("fOpts", "Top", 20);
  ini.WriteNum("fOpts", "Width", 100);
  ini.WriteNum("fOpts", "Height", 100);
  auto form = MakeForm("fOpts");
  RWFormPos(ini, form.get(), false);
  EXPECT_EQ(form->pos(), QPoint(10, 20));
}

// A fixed-size form writes only Left, Top and Visible, with no Width or Height. Visible is 0
// because the form was never shown. Setting Visible to true in the file makes reading show the
// form.
TEST(RWControlsTest, FixedSizeWindowStoresOnlyItsPosition) {
  TempDir dir;
  TDIniFile ini(dir.dir() + "a.ini");
  auto form = MakeForm("fAbout");
  form->setFixedSize(200, 100);
  form->move(5, 6);
  RWFormPosV(ini, form.get(), true);
  std::vector<std::string> keys;
  ini.ReadSection("fAbout", keys);
  EXPECT_EQ(keys, (std::vector<std::string>{"Left=5", "Top=6", "Visible=0"}));
  ini.WriteBool("fAbout", "Visible", true);
  auto again = MakeForm("fAbout");
  again->setFixedSize(200, 100);
  RWFormPosV(ini, again.get(), false);
  EXPECT_TRUE(again->isVisible());
  EXPECT_EQ(again->pos(), QPoint(5, 6));
}

// Keys follow the KeyNames rules. A plain combo box stores its index (2), an editable one its
// text, and a checkable button a 0 or 1.
TEST(RWControlsTest, ControlValuesWithoutChangeSignals) {
  TempDir dir;
  TDIniFile ini(dir.dir() + "a.ini");
  QWidget form;
  auto* edit = new QLineEdit(QStringLiteral("Jan Novák"), &form);
  edit->setObjectName(QStringLiteral("EditUserName"));
  auto* list = new QComboBox(&form);
  list->setObjectName(QStringLiteral("ComboBoxLevel"));
  list->addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
  list->setCurrentIndex(2);
  auto* editable = new QComboBox(&form);
  editable->setObjectName(QStringLiteral("ComboBoxPath"));
  editable->setEditable(true);
  editable->setEditText(QStringLiteral("/home/x"));
  auto* box = new QCheckBox(&form);
  box->setObjectName(QStringLiteral("CheckBoxLog1"));
  box->setChecked(true);
  auto* button = new QPushButton(&form);
  button->setObjectName(QStringLiteral("DButtonPin"));
  button->setCheckable(true);
  button->setChecked(true);
  RWEdit(ini, "W", edit, true);
  RWComboBox(ini, "W", list, true);
  RWComboBox(ini, "W", editable, true);
  RWCheckBox(ini, "W", box, true);
  RWButton(ini, "W", button, true);
  std::vector<std::string> keys;
  ini.ReadSection("W", keys);
  EXPECT_EQ(keys, (std::vector<std::string>{"UserName=Jan Novák", "Level=2", "Path=/home/x",
                                            "CheckBoxLog=1", "Pin=1"}));
  edit->clear();
  list->setCurrentIndex(0);
  editable->setEditText(QString());
  box->setChecked(false);
  button->setChecked(false);
  // The spies are created after the controls are cleared, so they count only the changes that
  // reading makes. The test requires that count to be zero.
  QSignalSpy editSpy(edit, &QLineEdit::textChanged);
  QSignalSpy listSpy(list, &QComboBox::currentIndexChanged);
  QSignalSpy boxSpy(box, &QCheckBox::toggled);
  RWEdit(ini, "W", edit, false);
  RWComboBox(ini, "W", list, false);
  RWComboBox(ini, "W", editable, false);
  RWCheckBox(ini, "W", box, false);
  RWButton(ini, "W", button, false);
  EXPECT_EQ(edit->text(), QStringLiteral("Jan Novák"));
  EXPECT_EQ(list->currentIndex(), 2);
  EXPECT_EQ(editable->currentText(), QStringLiteral("/home/x"));
  EXPECT_TRUE(box->isChecked());
  EXPECT_TRUE(button->isChecked());
  EXPECT_EQ(editSpy.count() + listSpy.count() + boxSpy.count(), 0);
  // An index beyond the list (a hand-edited file) selects the last item, not garbage.
  ini.WriteNum("W", "Level", 99);
  // The list has three items, so 99 comes back as index 2.
  RWComboBox(ini, "W", list, false);
  EXPECT_EQ(list->currentIndex(), 2);
}

// Widths are stored per logical column as WidthN, and the visual position as IndexN. After column
// 2 is moved to the front, Index2 is 0. A fresh tree of the same name gets width 50 for column 0
// and the visual order 2, 0, 1.
TEST(RWControlsTest, ListColumnsAndSelection) {
  TempDir dir;
  TDIniFile ini(dir.dir() + "a.ini");
  QTreeWidget tree;
  tree.setObjectName(QStringLiteral("ListMessages"));
  tree.setColumnCount(3);
  tree.header()->setSectionsMovable(true);
  tree.header()->resizeSection(0, 50);
  tree.header()->resizeSection(1, 60);
  tree.header()->moveSection(2, 0);  // visual order: 2, 0, 1
  RWListView(ini, &tree, true);
  EXPECT_EQ(ini.ReadNum("ListMessages", "Width1", 0), 60);
  EXPECT_EQ(ini.ReadNum("ListMessages", "Index2", -1), 0);
  QTreeWidget other;
  other.setObjectName(QStringLiteral("ListMessages"));
  other.setColumnCount(3);
  other.header()->setSectionsMovable(true);
  RWListView(ini, &other, false);
  EXPECT_EQ(other.header()->sectionSize(0), 50);
  EXPECT_EQ(other.header()->visualIndex(2), 0);
  EXPECT_EQ(other.header()->visualIndex(0), 1);
  EXPECT_EQ(other.header()->visualIndex(1), 2);

  // The selection of items 0 and 2 must survive clearSelection through a write and a read.
  QListWidget list;
  list.setObjectName(QStringLiteral("ListFiles"));
  list.setSelectionMode(QAbstractItemView::MultiSelection);
  list.addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
  list.item(0)->setSelected(true);
  list.item(2)->setSelected(true);
  RWListBox(ini, &list, true);
  list.clearSelection();
  RWListBox(ini, &list, false);
  EXPECT_TRUE(list.item(0)->isSelected());
  EXPECT_FALSE(list.item(1)->isSelected());
  EXPECT_TRUE(list.item(2)->isSelected());
}

// The action named Minimized1 stores under the key Minimized as "1", and RWBoolM reads that key
// back.
TEST(RWControlsTest, MenuItems) {
  TempDir dir;
  TDIniFile ini(dir.dir() + "a.ini");
  QMenu menu;
  QAction* minimized = menu.addAction(QStringLiteral("Minimized"));
  minimized->setObjectName(QStringLiteral("Minimized1"));
  minimized->setCheckable(true);
  minimized->setChecked(true);
  RWMenuItem(ini, "Options", minimized, true);
  EXPECT_EQ(ini.ReadString("Options", "Minimized", ""), "1");
  minimized->setChecked(false);
  RWBoolM(ini, "Options", minimized, false);
  EXPECT_TRUE(minimized->isChecked());

  // The submenu action Level_1 gives the key Level. RWNumM stores the number, and reading 2 checks
  // the third action of the group.
  QMenu* levels = menu.addMenu(QStringLiteral("Level"));
  levels->menuAction()->setObjectName(QStringLiteral("Level_1"));
  auto* group = new QActionGroup(levels);
  for (const char* name : {"Debug", "Information", "Warning"}) {
    QAction* item = levels->addAction(QString::fromLatin1(name));
    item->setCheckable(true);
    item->setActionGroup(group);
  }
  int level = 1;
  RWNumM(ini, "Options", levels->menuAction(), level, true, true);
  EXPECT_EQ(ini.ReadString("Options", "Level", ""), "1");
  ini.WriteNum("Options", "Level", 2);
  RWNumM(ini, "Options", levels->menuAction(), level, false, true);
  EXPECT_EQ(level, 2);
  EXPECT_TRUE(levels->actions()[2]->isChecked());
  constexpr std::string_view kLevels[] = {"mlDebug", "mlInformation", "mlWarning"};
  int ordinal = 0;
  // RWEnumM maps the stored name to its position in kLevels: "mlInformation" gives ordinal 1 and
  // checks the second item.
  ini.WriteString("Options", "Level", "mlInformation");
  RWEnumM(ini, "Options", levels->menuAction(), TEnumType{"TLevel", kLevels}, ordinal, false);
  EXPECT_EQ(ordinal, 1);
  EXPECT_TRUE(levels->actions()[1]->isChecked());
}

}  // namespace
}  // namespace parlovex
