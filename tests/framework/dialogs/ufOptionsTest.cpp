// The options dialog driven as a user would: layout, hints, greying, "<<", templates, Apply, OK
// and Cancel.
#include "framework/dialogs/ufOptions.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <string>
#include <vector>

#include "framework/settings/uDIniFile.h"
#include "framework/settings/uDictionary.h"
#include "framework/settings/uGlobalOptions.h"
#include "framework/settings/uOptions.h"
#include "support/TempDir.h"

namespace parlovex {
namespace {

using test::TempDir;

// Builds expected strings from UTF-8 source text, so accented expectations such as the Czech ones
// compare correctly with what the widgets show.
QString Q(const char* utf8) {
  return QString::fromUtf8(utf8);
}

// The nine global options: a table with checks, a colour and a bounded number.
constexpr std::size_t kDays = goCheckForUpdateDaysPeriod;
// Like kDays, an enum value from the global options is used directly as a row index, since the
// dialog's rows follow the order in which TGlobalOptions::Rows lists them.
constexpr std::size_t kColor = goWindowBackgroundColor;

// Turns the real global option declarations into a plain option list, so the dialog tests work on
// the same nine rows while keeping their values in a separate vector.
std::vector<TOption> GlobalLikeOptions() {
  TGlobalOptions global;
  return SettingRowOptions(global.Rows());
}

// The options, the caller's values (defaults) and the change calls of one dialog.
struct Table {
  // Values are sized to the option count before DefaultOptions fills them, so every row starts at
  // its default; tests then change single entries before building a dialog to make those rows
  // differ.
  Table() : options(GlobalLikeOptions()), values(options.size()) {
    DefaultOptions(options, values);
  }
  // The callback captures this, so the Table must outlive any dialog given it; each call appends
  // the row index, letting tests check both the order and the number of change reports.
  TOptionChanged Recorder() {
    return [this](std::size_t index) { changes.push_back(index); };
  }
  std::vector<TOption> options;
  std::vector<TParam> values;
  std::vector<std::size_t> changes;
};

// qobject_cast yields nullptr when the row's editor is another widget type, so using this on a
// check row gives a null pointer rather than a wrong cast.
QLineEdit* Line(TfOptions& d, std::size_t index) {
  return qobject_cast<QLineEdit*>(d.Rows()[index].Editor);
}
QCheckBox* Check(TfOptions& d, std::size_t index) {
  return qobject_cast<QCheckBox*>(d.Rows()[index].Editor);
}

// A row shows its "<<" button only while its editor differs from the default; rows without one,
// such as button rows, are skipped.
int VisibleDefaultButtons(TfOptions& d) {
  int count = 0;
  for (const TfOptions::TRow& row : d.Rows()) {
    if (row.Default != nullptr && !row.Default->isHidden()) ++count;
  }
  return count;
}

TEST(OptionsLayoutTest, NineOptionsFitOneColumnOfNamedRows) {
  Table t;
  TfOptions d("Global Options", t.options, {}, t.Recorder(), t.values);
  // Nine rows fit on an ordinary screen, so OptionColumns keeps a single column.
  EXPECT_EQ(d.ColumnCount(), 1);
  EXPECT_EQ(d.RowsPerColumn(), 9);
  EXPECT_EQ(d.windowTitle(), Q("Global Options"));
  ASSERT_EQ(d.Rows().size(), 9u);
  for (std::size_t i = 0; i < 9; ++i) {
    const TfOptions::TRow& row = d.Rows()[i];
    EXPECT_EQ(row.Editor->objectName().toStdString(), t.options[i].Name);
    EXPECT_EQ(row.Editor->property("Tag").toInt(), static_cast<int>(i));
    EXPECT_EQ(row.Default->objectName(), QStringLiteral("Default%1").arg(i));
    if (i > 0) {  // rows are 32 pixels apart, one under the other
      EXPECT_EQ(row.Label->y() - d.Rows()[i - 1].Label->y(), TfOptions::kRowHeight);
      EXPECT_EQ(row.Label->x(), TfOptions::kSpace);
    }
    // Each "<<" button stays inside its own column, whose right edge is kSpace plus the grown
    // column width.
    EXPECT_LE(row.Default->geometry().right(), TfOptions::kSpace + d.ColumnWidth());
    // No name is cut: the column grows for the longest one.
    EXPECT_GE(row.Label->width(), row.Label->sizeHint().width()) << t.options[i].Name;
  }
  // The long splash-screen label widens the column past its base width.
  EXPECT_GT(d.ColumnWidth(), TfOptions::kColumnWidth);
  EXPECT_EQ(d.Rows()[4].Label->text(), Q("Show Splash Screen When Application Starts"));
  // The rows start below the top bevel.
  EXPECT_GT(d.Rows()[0].Label->y(), d.Bevel1->y());
  // Only the colour and the number have "...".
  EXPECT_EQ(d.Rows()[0].Browse, nullptr);
  EXPECT_NE(d.Rows()[kColor].Browse, nullptr);
  EXPECT_NE(d.Rows()[kDays].Browse, nullptr);
  // The colour row's hidden editor keeps the symbolic colour name, not a number.
  EXPECT_EQ(Line(d, kColor)->text(), Q("clBtnFace"));
  // Everything at its default: no "<<", nothing to apply; Add and Delete are never offered.
  EXPECT_EQ(VisibleDefaultButtons(d), 0);
  EXPECT_FALSE(d.ButtonApply->isEnabled());
  EXPECT_TRUE(d.ButtonAdd->isHidden());
  EXPECT_FALSE(d.ButtonDelete->isEnabled());
  // The buttons sit at the bottom, inside the window.
  EXPECT_EQ(d.ButtonOk->geometry().bottom(), d.height() - TfOptions::kSpace - 1);
  EXPECT_LT(d.Bevel2->y(), d.ButtonOk->y());
  // The lower bevel separates the ninth row's editor from the buttons.
  EXPECT_GT(d.Bevel2->y(), d.Rows()[8].Editor->geometry().bottom());
}

TEST(OptionsLayoutTest, ColumnsGrowWhileRowsDoNotFit) {
  struct Case {
    int count, rowsFit, maxColumns;
    TOptionColumns expected;
  };
  // Worked example: {40, 15, 4} starts with 40 / 16 + 1 = 3 columns, giving 14 rows, which is
  // below 15, so it stays; with rowsFit 10, 3 columns still give 14, so a fourth is added (10
  // rows) and the cap stops growth.
  const std::vector<Case> cases = {
      {9, 15, 3, {1, 9}},     // the nine global options on an ordinary screen
      {15, 15, 3, {2, 8}},    // 15 rows would not stay below 15
      {14, 15, 3, {1, 14}},   //
      {16, 30, 3, {2, 8}},    // 16 div 16 + 1 columns to start with
      {40, 15, 4, {3, 14}},   //
      {40, 10, 4, {4, 10}},   // the most columns allowed, even when the rows still do not fit
      {40, 10, 1, {1, 40}},   //
      {100, 15, 2, {2, 50}},  // never more than allowed, even at the start
      {0, 15, 3, {1, 0}},     //
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OptionColumns(c.count, c.rowsFit, c.maxColumns), c.expected)
        << c.count << " " << c.rowsFit << " " << c.maxColumns;
  }
}

TEST(OptionsLayoutTest, RowsFillTheFirstColumnThenTheNext) {
  // Twenty identical spin options with short names, so the column never grows beyond its base
  // width.
  std::vector<TOption> options(20, TOption{"Option", vsSpin, 0, 1, 0, 9, ""});
  std::vector<TParam> values(options.size());
  DefaultOptions(options, values);
  // No templates and no change handler; only the layout is examined.
  TfOptions d("Many", options, {}, {}, values);
  ASSERT_EQ(d.ColumnCount(), 2);
  // Twenty rows split evenly, ten per column.
  EXPECT_EQ(d.RowsPerColumn(), 10);
  EXPECT_EQ(d.Rows()[9].Label->x(), TfOptions::kSpace);
  // The second column starts exactly one base column width to the right, because none of the short
  // labels widens it.
  EXPECT_EQ(d.Rows()[10].Label->x(), TfOptions::kSpace + TfOptions::kColumnWidth);
  EXPECT_EQ(d.Rows()[10].Label->y(), d.Rows()[0].Label->y());
  EXPECT_GE(d.width(), TfOptions::kSpace + 2 * TfOptions::kColumnWidth);
  EXPECT_EQ(d.height(),
            10 * TfOptions::kRowHeight + d.ButtonOk->height() + d.Rows()[0].Label->y() + 24);
}

TEST(OptionsLayoutTest, ClickingALabelFocusesItsEditor) {
  Table t;
  TfOptions d("Global Options", t.options, {}, {}, t.values);
  d.show();
  // hasFocus only reports true in the active window, so the test waits for activation before it
  // clicks.
  d.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
  QTest::mouseClick(d.Rows()[kDays].Label, Qt::LeftButton);
  EXPECT_TRUE(d.Rows()[kDays].Editor->hasFocus());
  QTest::mouseClick(d.LabelTemplate, Qt::LeftButton);
  EXPECT_TRUE(d.ComboBoxTemplate->hasFocus());
}

TEST(OptionsHintTest, DaysPeriodLabelAndHint) {
  Table t;
  TfOptions d("Global Options", t.options, {}, {}, t.values);
  const TfOptions::TRow& row = d.Rows()[kDays];
  EXPECT_EQ(row.Label->text(), Q("Check For Update Days Period"));
  // The hint reads the default followed by the allowed range in brackets.
  const QString hint = Q("Default: 14 [0..365]");
  EXPECT_EQ(row.Editor->toolTip(), hint);
  EXPECT_EQ(row.Label->toolTip(), hint);
  // The "<<" button says what it does.
  EXPECT_EQ(row.Default->toolTip(), Q("Back to the default value\n") + hint);
  // Check rows have no range, so their hint is only the default as true or false.
  EXPECT_EQ(d.Rows()[0].Editor->toolTip(), Q("Default: true"));
  EXPECT_EQ(d.Rows()[3].Editor->toolTip(), Q("Default: false"));
  // A colour shows as itself and reads as the theme's colour, never as "clBtnFace".
  const TfOptions::TRow& color = d.Rows()[kColor];
  ASSERT_NE(color.Swatch, nullptr);
  EXPECT_EQ(color.Swatch->toolTip(), Q("Default: Theme color"));
  EXPECT_EQ(color.Swatch->text(), Q("Theme color"));
  EXPECT_FALSE(color.Swatch->icon().isNull());
  EXPECT_TRUE(color.Editor->isHidden());
  // The hidden editor still drives the swatch; red sits in the lowest byte of the stored number,
  // so $0000FF shows as #FF0000.
  static_cast<QLineEdit*>(color.Editor)->setText(Q("$0000FF"));
  EXPECT_EQ(color.Swatch->text(), Q("#FF0000"));
}

TEST(OptionsHintTest, LabelsAndHintPrefixAreTranslated) {
  TempDir dir;
  // A UTF-8 byte order mark, then English,Czech pairs, one per line.
  dir.write("Languages/Czech.csv",
            "\xEF\xBB\xBF"
            "Default:,Výchozí:\nCheck For Update Days Period,Interval (dny)\nPrevious,Předchozí\n");
  TDIniFile ini(dir.dir() + "settings.ini");
  // The global Dictionary is swapped in for this test only; the inner scope destroys the dialog
  // before the reset below, so no later test sees translated text.
  Dictionary = std::make_unique<TDictionary>(&ini, dir.dir() + "Languages/", "Czech");
  {
    Table t;
    TfOptions d("Global Options", t.options, {}, {}, t.values);
    EXPECT_EQ(d.Rows()[kDays].Label->text(), Q("Interval (dny)"));
    // Only the "Default:" prefix is translated; the value and the range stay as they are.
    EXPECT_EQ(d.Rows()[kDays].Editor->toolTip(), Q("Výchozí: 14 [0..365]"));
    EXPECT_EQ(d.ComboBoxTemplate->itemText(0), Q("Předchozí"));
  }
  Dictionary.reset();
}

TEST(OptionsEditTest, NumberAboveMaximumGreysAndApplyStoresTheBound) {
  Table t;
  TfOptions d("Global Options", t.options, {}, t.Recorder(), t.values);
  QLineEdit* days = Line(d, kDays);
  // Selecting first makes the typed text replace the default 14 instead of adding to it.
  days->selectAll();
  QTest::keyClicks(days, QStringLiteral("500"));
  EXPECT_EQ(days->text(), Q("500"));
  EXPECT_TRUE(d.EditorGreyed(kDays));
  EXPECT_TRUE(days->toolTip().contains(Q("out of range"))) << days->toolTip().toStdString();
  EXPECT_NE(days->palette().color(QPalette::Text),
            QApplication::palette(days).color(QPalette::Text));
  EXPECT_TRUE(d.ButtonApply->isEnabled());
  EXPECT_FALSE(d.Rows()[kDays].Default->isHidden());
  d.ButtonApply->click();
  // Apply clamps the out-of-range 500 to the maximum 365 and reports the row once.
  EXPECT_EQ(t.values[kDays].Num, 365);
  EXPECT_EQ(t.changes, std::vector<std::size_t>{kDays});
  // Apply is disabled again although the text still reads 500, because the stored value now equals
  // what the editor yields.
  EXPECT_FALSE(d.ButtonApply->isEnabled());  // 365 is what the editor now gives
  // Readable input again: normal look, the hint with the range.
  days->setText(QStringLiteral("30"));
  EXPECT_FALSE(d.EditorGreyed(kDays));
  EXPECT_EQ(days->toolTip(), Q("Default: 14 [0..365]"));
}

TEST(OptionsEditTest, UnreadableColourGreysAndShowsWhy) {
  Table t;
  TfOptions d("Global Options", t.options, {}, {}, t.values);
  QLineEdit* colour = Line(d, kColor);
  colour->setText(QStringLiteral("not a colour"));
  EXPECT_TRUE(d.EditorGreyed(kColor));
  EXPECT_TRUE(colour->toolTip().contains(Q("not a colour")));
  // This number is read as 0xFF0000 after Apply, as checked below.
  colour->setText(QStringLiteral("$00FF0000"));
  EXPECT_FALSE(d.EditorGreyed(kColor));
  EXPECT_TRUE(d.ButtonApply->isEnabled());
  d.Apply();
  EXPECT_EQ(t.values[kColor].Num, 0xFF0000);
}

TEST(OptionsEditTest, CheckBoxToggledTwiceLeavesApplyDisabled) {
  Table t;
  TfOptions d("Global Options", t.options, {}, t.Recorder(), t.values);
  QCheckBox* box = Check(d, 1);
  box->click();
  // Enabling Apply depends on comparing with the caller's values, not on counting edits, so a
  // second click disables it again.
  EXPECT_TRUE(d.ButtonApply->isEnabled());
  EXPECT_FALSE(d.Rows()[1].Default->isHidden());
  box->click();
  EXPECT_FALSE(d.ButtonApply->isEnabled());
  EXPECT_TRUE(d.Rows()[1].Default->isHidden());
  d.Apply();
  // Applying with no differences calls the handler for no row.
  EXPECT_TRUE(t.changes.empty());
}

TEST(OptionsEditTest, DefaultButtonRestoresTheRowsDefault) {
  Table t;
  // Two rows differ from their defaults before construction, so two "<<" buttons start visible.
  t.values[kDays].Num = 30;
  t.values[2].Num = 0;
  TfOptions d("Global Options", t.options, {}, t.Recorder(), t.values);
  EXPECT_EQ(Line(d, kDays)->text(), Q("30"));
  EXPECT_EQ(VisibleDefaultButtons(d), 2);
  d.Rows()[kDays].Default->click();
  EXPECT_EQ(Line(d, kDays)->text(), Q("14"));
  EXPECT_TRUE(d.Rows()[kDays].Default->isHidden());
  // The editor now differs from the caller's 30, so there is still something to apply.
  EXPECT_TRUE(d.ButtonApply->isEnabled());
  EXPECT_EQ(t.values[kDays].Num, 30);  // not applied yet
}

TEST(OptionsTemplateTest, DefaultHidesEveryResetButtonAndPreviousBringsBackTheCallersValues) {
  Table t;
  t.values[0].Num = 0;
  t.values[kDays].Num = 100;
  t.values[kColor].Num = clWindow;
  TfOptions d("Global Options", t.options, {}, t.Recorder(), t.values);
  ASSERT_EQ(d.ComboBoxTemplate->count(), 2);
  EXPECT_EQ(d.ComboBoxTemplate->itemText(0), Q("Previous"));
  EXPECT_EQ(d.ComboBoxTemplate->itemText(1), Q("Default"));
  EXPECT_EQ(VisibleDefaultButtons(d), 3);
  EXPECT_FALSE(d.ButtonApply->isEnabled());

  d.ComboBoxTemplate->setCurrentIndex(1);
  // Qt emits activated only on user interaction, not from setCurrentIndex, so the test emits it to
  // act like a user's pick.
  emit d.ComboBoxTemplate->activated(1);
  EXPECT_EQ(VisibleDefaultButtons(d), 0);
  EXPECT_TRUE(d.ButtonApply->isEnabled());
  EXPECT_TRUE(Check(d, 0)->isChecked());
  EXPECT_EQ(Line(d, kDays)->text(), Q("14"));
  EXPECT_EQ(Line(d, kColor)->text(), Q("clBtnFace"));

  // "Previous" restores the caller's values, so the three differences reappear and nothing remains
  // to apply.
  d.ChooseTemplate(0);
  EXPECT_EQ(VisibleDefaultButtons(d), 3);
  EXPECT_FALSE(d.ButtonApply->isEnabled());
  EXPECT_EQ(Line(d, kDays)->text(), Q("100"));
}

TEST(OptionsTemplateTest, DefaultWithNothingDifferentLeavesApplyDisabled) {
  Table t;
  TfOptions d("Global Options", t.options, {}, {}, t.values);
  // The template equals every current value, so there is no pending change.
  d.ChooseTemplate(1);
  EXPECT_FALSE(d.ButtonApply->isEnabled());
}

TEST(OptionsTemplateTest, NamedTemplateShorterThanTheTableFillsTheRestWithDefaults) {
  Table t;
  t.values[kDays].Num = 100;
  // The template covers only rows 0 and 1; every later row falls back to its default.
  std::vector<TParam> quiet(2);
  quiet[0].Num = 0;
  quiet[1].Num = 0;
  const std::vector<TOptionTemplate> templates = {{"Quiet", quiet}};
  TfOptions d("Global Options", t.options, templates, t.Recorder(), t.values);
  ASSERT_EQ(d.ComboBoxTemplate->count(), 3);
  EXPECT_EQ(d.ComboBoxTemplate->itemText(2), Q("Quiet"));
  d.ChooseTemplate(2);
  EXPECT_FALSE(Check(d, 0)->isChecked());
  EXPECT_FALSE(Check(d, 1)->isChecked());
  EXPECT_TRUE(Check(d, 2)->isChecked());
  EXPECT_EQ(Line(d, kDays)->text(), Q("14"));
  d.Apply();
  // Row 2 keeps its default, which the caller already had, so only the two unchecked rows and the
  // days row are reported.
  EXPECT_EQ(t.changes, (std::vector<std::size_t>{0, 1, kDays}));
  EXPECT_EQ(t.values[kDays].Num, 14);
}

// ---- The modal dialog ----------------------------------------------------------------------

// Runs action on the options dialog as soon as it is shown.
void OnDialog(std::function<void(TfOptions&)> action) {
  // A zero timer fires once the modal loop of OptionsDialog is running; the action must close the
  // dialog, or the call never returns, and the ASSERT only leaves this lambda.
  QTimer::singleShot(0, [action] {
    TfOptions* d = ActiveOptionsDialog();
    ASSERT_NE(d, nullptr);
    action(*d);
  });
}

TEST(OptionsDialogTest, CancelAfterApplyKeepsTheAppliedValues) {
  Table t;
  OnDialog([](TfOptions& d) {
    Check(d, 3)->click();
    d.ButtonApply->click();
    Line(d, kDays)->setText(QStringLiteral("7"));  // typed but never applied
    d.ButtonCancel->click();
  });
  // Cancel makes OptionsDialog return false, but the Apply done before it still stands.
  EXPECT_FALSE(OptionsDialog("Global Options", t.options, {}, t.Recorder(), t.values));
  // Row 3 defaults to false, so the applied click leaves a nonzero value.
  EXPECT_NE(t.values[3].Num, 0);
  EXPECT_EQ(t.values[kDays].Num, 14);
  EXPECT_EQ(t.changes, std::vector<std::size_t>{3});
}

TEST(OptionsDialogTest, OkAppliesPendingChangesAndReportsEachOnce) {
  Table t;
  OnDialog([](TfOptions& d) {
    Check(d, 0)->click();
    Line(d, kDays)->setText(QStringLiteral("2*3"));  // the number reader takes expressions
    d.ButtonOk->click();
  });
  EXPECT_TRUE(OptionsDialog("Global Options", t.options, {}, t.Recorder(), t.values));
  EXPECT_EQ(t.values[0].Num, 0);
  // The text 2*3 is evaluated and stored as 6.
  EXPECT_EQ(t.values[kDays].Num, 6);
  // OK applies the pending edits and reports each changed row once, in row order.
  EXPECT_EQ(t.changes, (std::vector<std::size_t>{0, kDays}));
}

// Rows bound to settings: what is applied reaches the variables and the settings file under the
// rows' keys, as 1 and 0 for a check; what is typed but never applied reaches neither.
TEST(OptionsDialogTest, RowsBoundToSettingsStoreAppliedValuesInTheFile) {
  TempDir dir;
  // Only DesktopIcon is present in the file; the other rows take their defaults when loaded.
  const std::string path =
      dir.write("p.ini", "\xEF\xBB\xBF\r\n[Global Options]\r\nDesktopIcon=1\r\n");
  TDIniFile ini(path);
  TGlobalOptions global;
  std::vector<TSettingRow> rows = global.Rows();
  LoadSettingRows(rows, ini);
  std::vector<std::size_t> changes;
  OnDialog([](TfOptions& d) {
    Check(d, goDesktopIcon)->click();
    Check(d, goRunAfterStartUp)->click();
    Line(d, kDays)->setText(QStringLiteral("30"));
    d.ButtonApply->click();
    Line(d, kColor)->setText(QStringLiteral("clRed"));  // typed but never applied
    d.ButtonCancel->click();
  });
  // This overload binds rows to the settings file: applied values go both into the TGlobalOptions
  // object and into ini.
  EXPECT_FALSE(OptionsDialog("Global Options", rows, &ini, [&changes, &global](std::size_t row) {
    changes.push_back(row);
    // Every value applied is in place before the first handler runs.
    EXPECT_EQ(global.Number(goCheckForUpdateDaysPeriod), 30);
  }));
  EXPECT_EQ(changes, (std::vector<std::size_t>{goDesktopIcon, goRunAfterStartUp, kDays}));
  EXPECT_FALSE(global.IsOn(goDesktopIcon));
  EXPECT_TRUE(global.IsOn(goRunAfterStartUp));
  EXPECT_EQ(global.Number(goCheckForUpdateDaysPeriod), 30);
  EXPECT_EQ(global.Number(goWindowBackgroundColor), clBtnFace);
  ASSERT_TRUE(ini.SaveIniFile());
  // Every row is written under its key in declaration order, including those never changed; checks
  // become 1 or 0.
  EXPECT_EQ(dir.read(path),
            "\xEF\xBB\xBF\r\n[Global Options]\r\n"
            "DesktopIcon=0\r\n"
            "StartMenuIcon=1\r\n"
            "QuickLaunchIcon=1\r\n"
            "RunAfterStartUp=1\r\n"
            "ShowSplashScreenWhenApplicationStarts=1\r\n"
            "WindowBackgroundTexture=1\r\n"
            "WindowBackgroundColor=-16777201\r\n"
            "AutomaticallyCheckForUpdate=1\r\n"
            "CheckForUpdateDaysPeriod=30\r\n");
  // Read back by a new object through the same declarations.
  TGlobalOptions again;
  // A new object reading the same ini proves the stored keys round-trip.
  LoadSettingRows(again.Rows(), ini);
  EXPECT_FALSE(again.IsOn(goDesktopIcon));
  EXPECT_TRUE(again.IsOn(goRunAfterStartUp));
  EXPECT_EQ(again.Number(goCheckForUpdateDaysPeriod), 30);
}

TEST(OptionsDialogTest, PlacementIsStoredWithTheSettings) {
  TempDir dir;
  // The dialog reads and writes its position in the MainIni section "fOptions".
  StartMainIni(dir.dir() + "Parlovex.ini");
  MainIni->WriteNum("fOptions", "Left", 40);
  MainIni->WriteNum("fOptions", "Top", 30);
  Table t;
  QPoint shownAt;
  OnDialog([&shownAt](TfOptions& d) {
    shownAt = d.pos();
    d.move(50, 60);
    d.ButtonCancel->click();
  });
  OptionsDialog("Global Options", t.options, {}, {}, t.values);
  EXPECT_EQ(shownAt, QPoint(40, 30));
  EXPECT_EQ(MainIni->ReadNum("fOptions", "Left", 0), 50);
  EXPECT_EQ(MainIni->ReadNum("fOptions", "Top", 0), 60);
  // Nothing stays registered with MainIni once the dialog has closed.
  EXPECT_EQ(MainIni->RegisteredCount(), 0u);
  StopMainIni();
}

TEST(OptionsDialogTest, EveryStyleGetsItsEditorAndButtonsCallTheHandler) {
  std::vector<TOption> options = {
      {"Run Now", vsButton, 0, 0, 0, 0, ""},
      {"Scale", vsFloat, 0, 2, 0, 10, ""},
      {"Charset", vsCombo, 0, 1, 1, 3, "a\tb\tc"},
      {"Title", vsString, 0, 0, 0, 0, "x"},
      {"Input", vsFilename, 0, 0, 0, 0, "/no/such/file"},
      {"Output", vsDirectory, 0, 0, 0, 0, "/"},
      {"Notes", vsStrings, 0, 0, 0, 0, "a\nb"},
      {"Delay", vsTime, 0, 1500, 0, 60000, ""},
  };
  std::vector<TParam> values(options.size());
  DefaultOptions(options, values);
  std::vector<std::size_t> changes;
  // The handler captures changes by reference, so changes must outlive d.
  TfOptions d(
      "All", options, {}, [&](std::size_t i) { changes.push_back(i); }, values);
  // The button runs the handler at once and has neither label nor "<<".
  auto* run = qobject_cast<QPushButton*>(d.Rows()[0].Editor);
  ASSERT_NE(run, nullptr);
  EXPECT_EQ(run->objectName(), Q("RunNow"));
  // A button row has no label and no "<<", unlike every other row.
  EXPECT_EQ(d.Rows()[0].Label, nullptr);
  EXPECT_EQ(d.Rows()[0].Default, nullptr);
  run->click();
  EXPECT_EQ(changes, std::vector<std::size_t>{0});
  auto* combo = qobject_cast<QComboBox*>(d.Rows()[2].Editor);
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->currentIndex(), 0);  // item Num - Minimum
  EXPECT_EQ(d.Rows()[2].Editor->toolTip(), Q("Default: a"));
  EXPECT_EQ(d.Rows()[2].Browse, nullptr);
  // The filename row names a missing file and is greyed; "/" exists, so the directory row is not.
  EXPECT_TRUE(d.EditorGreyed(4));
  EXPECT_FALSE(d.EditorGreyed(5));
  EXPECT_EQ(qobject_cast<QPlainTextEdit*>(d.Rows()[6].Editor)->toPlainText(), Q("a\nb"));
  // The multi-line editor takes the same single row height as the others.
  EXPECT_EQ(d.Rows()[6].Editor->height(), TfOptions::kRowHeight);
  // Time values are milliseconds, so 1500 shows as 0:00:01.5.
  EXPECT_EQ(Line(d, 7)->text(), Q("0:00:01.5"));
  EXPECT_EQ(d.Rows()[7].Editor->toolTip(), Q("Default: 0:00:01.5 [0:00:00..0:01:00]"));
  Line(d, 7)->setText(QStringLiteral("2:00"));
  // 2:00 is beyond the 0:01:00 maximum, so the row greys; Apply stores the bound 60000.
  EXPECT_TRUE(d.EditorGreyed(7));
  combo->setCurrentIndex(2);
  Line(d, 1)->setText(QStringLiteral("2.5"));
  changes.clear();
  d.Apply();
  // Combo items map to Num as index + Minimum: index 2 + 1 = 3.
  EXPECT_EQ(values[2].Num, 3);
  EXPECT_EQ(values[1].Float, 2.5);
  EXPECT_EQ(values[7].Num, 60000);
  EXPECT_EQ(changes, (std::vector<std::size_t>{1, 2, 7}));
}

TEST(EditOptionTest, CheckFlipsFloatHasNoEditorUnknownStyleRaises) {
  TParam value;
  value.Num = 1;
  // A check flips between zero and nonzero: 1 becomes 0 here, and 0 becomes -1 next.
  EXPECT_TRUE(EditOption(TOption{"C", vsCheck, 0, 1, 0, 0, ""}, value));
  EXPECT_EQ(value.Num, 0);
  EXPECT_TRUE(EditOption(TOption{"C", vsCheck, 0, 1, 0, 0, ""}, value));
  EXPECT_EQ(value.Num, -1);
  // A float option has no standalone editor, so false is returned and the value is untouched.
  EXPECT_FALSE(EditOption(TOption{"F", vsFloat, 0, 1, 0, 0, ""}, value));
  EXPECT_TRUE(EditOption(TOption{"B", vsButton, 0, 0, 0, 0, ""}, value));
  EXPECT_THROW(EditOption(TOption{"U", vsUnknown, 0, 0, 0, 0, ""}, value), EOptionError);
}

}  // namespace
}  // namespace parlovex
