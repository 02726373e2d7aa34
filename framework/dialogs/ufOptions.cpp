// The options dialog built from an option table, and the "..." editors of its rows.
#include "framework/dialogs/ufOptions.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <algorithm>
#include <cmath>

#include "framework/core/uFileOperations.h"
#include "framework/core/uInputFormat.h"
#include "framework/core/uMsg.h"
#include "framework/core/uOutputFormat.h"
#include "framework/core/uParserMsg.h"
#include "framework/core/uStrings.h"
#include "framework/dialogs/uDictionaryQt.h"
#include "framework/dialogs/uFileDialogs.h"
#include "framework/dialogs/uGetInt.h"
#include "framework/dialogs/uGetStr.h"
#include "framework/platform/uAscii.h"
#include "framework/platform/uFileSystem.h"
#include "framework/settings/uDictionary.h"
#include "framework/widgets/uQtText.h"
#include "framework/widgets/uWindowPlacement.h"

namespace parlovex {

namespace {

// A short name for converting a QString to a std::string, used by every editor read.
std::string S(const QString& text) {
  return text.toStdString();
}

// This relies on the declaration order of TVisualStyle: every style declared from vsString through
// vsColor gets a "..." button, as do spin and float.
bool HasBrowse(TVisualStyle style) {
  return style == vsSpin || style == vsFloat || (style >= vsString && style <= vsColor);
}

// The option's name reduced to letters and digits: the editor's object name.
QString EditorName(const TOption& option) {
  // Every character that is not an ASCII letter or digit is dropped, so "Max. Lines" becomes
  // "MaxLines".
  std::string name;
  for (const char c : option.Name) {
    if (IsAsciiAlnum(c)) name += c;
  }
  return ToQString(name);
}

// Durations and times of day as h:mm:ss with milliseconds only when there are some.
std::string TimeText(std::int64_t ms) {
  return MillisecondsToText(ms, -3, 2, nkLocale);
}

std::string FloatText(double value) {
  return ExtendedToText(value, nkLocale);
}

std::string IntegerText(std::int32_t value) {
  return IntegerToText(value, 0, nkLocale);
}

// A label that focuses its row's editor when clicked.
class TRowLabel : public QLabel {
 public:
  // FEditor is not owned by the label and may be nullptr, in which case a click only does what a
  // plain QLabel does.
  TRowLabel(const QString& text, QWidget* buddyEditor, QWidget* parent)
      : QLabel(text, parent), FEditor(buddyEditor) {}

 protected:
  // The editor is focused first, and the event is then passed on so the label still behaves as a
  // QLabel.
  void mousePressEvent(QMouseEvent* event) override {
    if (FEditor != nullptr) FEditor->setFocus(Qt::MouseFocusReason);
    QLabel::mousePressEvent(event);
  }

 private:
  QWidget* FEditor;
};

// The values of a template, padded with the defaults where it holds fewer than the table.
std::vector<TParam> TemplateValues(std::span<const TOption> options,
                                   const TOptionTemplate& source) {
  // The result is sized to the table and filled with defaults, then as many template values as
  // both hold are copied over it. A table of 5 options with a template of 3 values takes the first
  // 3 from the template and the last 2 from the defaults; template values beyond the table are
  // ignored.
  std::vector<TParam> values(options.size());
  DefaultOptions(options, values);
  const std::size_t count = std::min(values.size(), source.Values.size());
  std::copy_n(source.Values.begin(), count, values.begin());
  return values;
}

// System colours map to the current palette's roles, and any system colour not listed falls back
// to the button colour. Other values hold red in the low byte, green in the next and blue in the
// third, so 0x00336699 gives red 0x99, green 0x66 and blue 0x33.
QColor ToQColor(std::int32_t color) {
  if (IsSystemColor(color)) {
    const QPalette palette = QApplication::palette();
    switch (color) {
      case clWindow:
        return palette.color(QPalette::Base);
      case clWindowText:
        return palette.color(QPalette::Text);
      case clHighlight:
        return palette.color(QPalette::Highlight);
      case clHighlightText:
        return palette.color(QPalette::HighlightedText);
      case clBtnText:
        return palette.color(QPalette::ButtonText);
      case clGrayText:
        return palette.color(QPalette::Disabled, QPalette::Text);
      case clInfoBk:
        return palette.color(QPalette::ToolTipBase);
      case clInfoText:
        return palette.color(QPalette::ToolTipText);
      default:
        return palette.color(QPalette::Button);
    }
  }
  const auto bits = static_cast<std::uint32_t>(color);
  return QColor(static_cast<int>(bits & 0xFF), static_cast<int>((bits >> 8) & 0xFF),
                static_cast<int>((bits >> 16) & 0xFF));
}

// This is the inverse of the byte layout in ToQColor. Alpha is dropped and the high byte stays
// zero.
std::int32_t FromQColor(const QColor& color) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(color.red()) |
                                   (static_cast<std::uint32_t>(color.green()) << 8) |
                                   (static_cast<std::uint32_t>(color.blue()) << 16));
}

// How a colour reads to the user: the theme's own colours as such, others as "#RRGGBB".
QString ColorCaption(std::int32_t color) {
  // QColor::name gives "#rrggbb" in lower case, which is shown upper-cased.
  if (IsSystemColor(color)) return Translated("Theme color");
  return ToQColor(color).name().toUpper();
}

}  // namespace

// The grid starts with one column per 16 options, capped at maxColumns. It adds columns while a
// column would need rowsFit rows or more. For example, 40 options with rowsFit 12 and at most 4
// columns start at 3 columns of 14 rows, then stop at 4 columns of 10 rows. A negative count is
// treated as zero, and maxColumns below 1 is raised to 1.
TOptionColumns OptionColumns(int count, int rowsFit, int maxColumns) {
  maxColumns = std::max(1, maxColumns);
  TOptionColumns grid;
  grid.Columns = std::min(std::max(0, count) / 16 + 1, maxColumns);
  // This is ceiling division: 40 options in 3 columns need (40+2)/3 = 14 rows.
  auto rowsPer = [count](int columns) { return (std::max(0, count) + columns - 1) / columns; };
  grid.RowsPerColumn = rowsPer(grid.Columns);
  // The loop can still end with more than rowsFit rows per column, once maxColumns is reached.
  while (grid.RowsPerColumn >= rowsFit && grid.Columns < maxColumns) {
    ++grid.Columns;
    grid.RowsPerColumn = rowsPer(grid.Columns);
  }
  return grid;
}

// The label is left untranslated; callers translate it where they show it.
std::string OptionLabel(const TOption& option) {
  return SpaceBeforeCapitals(option.Name);
}

// ---- Building ------------------------------------------------------------------------------

TfOptions::TfOptions(std::string_view caption, std::span<const TOption> options,
                     std::span<const TOptionTemplate> templates, TOptionChanged changed,
                     std::span<TParam> values, QWidget* parent)
    : TfOptionsBase(parent),
      FOptions(options.first(std::min(options.size(), values.size()))),
      FTemplates(templates),
      FOptionChanged(std::move(changed)),
      FParams(values.first(FOptions.size())) {
  // The initialisers cut the options and values to the shorter of the two. That keeps every row
  // index valid in FOptions, FParams and FRows alike.
  setObjectName(QStringLiteral("fOptions"));
  setWindowTitle(ToQString(caption));
  // The hint prefix is translated once here and then starts every row's hint.
  FHintPrefix = ToQString(TranslateLine("Default:")) + QLatin1Char(' ');

  ComboBoxTemplate = new QComboBox(this);
  ComboBoxTemplate->setObjectName(QStringLiteral("ComboBoxTemplate"));
  LabelTemplate = new TRowLabel(QStringLiteral("&Template"), ComboBoxTemplate, this);
  LabelTemplate->setObjectName(QStringLiteral("LabelTemplate"));
  LabelTemplate->setBuddy(ComboBoxTemplate);
  // ChooseTemplate relies on this order: index 0 is "Previous", index 1 is "Default", and the
  // templates follow from index 2.
  ComboBoxTemplate->addItem(QStringLiteral("Previous"));
  ComboBoxTemplate->addItem(QStringLiteral("Default"));
  for (const TOptionTemplate& t : FTemplates) ComboBoxTemplate->addItem(ToQString(t.Name));
  Bevel1 = new QFrame(this);
  Bevel1->setObjectName(QStringLiteral("Bevel1"));
  Bevel1->setFrameShape(QFrame::HLine);
  Bevel1->setFrameShadow(QFrame::Sunken);
  Bevel2 = new QFrame(this);
  Bevel2->setObjectName(QStringLiteral("Bevel2"));
  Bevel2->setFrameShape(QFrame::HLine);
  Bevel2->setFrameShadow(QFrame::Sunken);
  auto button = [this](const char* name, const char* text) {
    auto* b = new QPushButton(QString::fromUtf8(text), this);
    b->setObjectName(QString::fromUtf8(name));
    // Auto-default is off so that Enter in an editor does not press whichever button has focus;
    // only OK is made the default.
    b->setAutoDefault(false);
    return b;
  };
  ButtonOk = button("ButtonOk", "&OK");
  ButtonCancel = button("ButtonCancel", "&Cancel");
  ButtonApply = button("ButtonApply", "&Apply");
  ButtonAdd = button("ButtonAdd", "&Add");
  ButtonDelete = button("ButtonDelete", "&Delete");
  ButtonOk->setDefault(true);
  // Add and Delete are created but hidden and disabled; nothing here shows them.
  for (QPushButton* b : {ButtonAdd, ButtonDelete}) {
    b->setEnabled(false);
    b->hide();
  }
  // OK applies only when Apply is enabled, that is, when RefreshState found at least one editor
  // differing from its stored value.
  connect(ButtonOk, &QPushButton::clicked, this, [this] {
    if (ButtonApply->isEnabled()) Apply();
    accept();
  });
  connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(ButtonApply, &QPushButton::clicked, this, [this] { Apply(); });
  // The activated signal fires on a user's choice even when the same entry is picked again, such
  // as "Previous" to undo edits. Programmatic index changes do not fire it.
  connect(ComboBoxTemplate, &QComboBox::activated, this,
          [this](int index) { ChooseTemplate(index); });

  BuildRows();

  // The caller's values into the editors, then the buttons' state.
  FDoOnChange = false;
  for (std::size_t i = 0; i < FOptions.size(); ++i) WriteEditor(i, FParams[i]);
  FDoOnChange = true;
  RefreshState();

  StorePlacement();  // section "fOptions"
  TranslateForm(this);
}

TfOptions::~TfOptions() {
  // The editors outlive this body; nothing they signal while they go may reach the rows.
  FDoOnChange = false;
}

void TfOptions::BuildRows() {
  const int count = static_cast<int>(FOptions.size());
  // Everything above the rows: the template line and Bevel1.
  const int comboHeight = ComboBoxTemplate->sizeHint().height();
  // The top part is the template line with spacing above and below it, then the 2-pixel bevel and
  // one more spacing.
  const int bevelTop = kSpace + comboHeight + kSpace;
  const int rowsTop = bevelTop + 2 + kSpace;
  const int buttonHeight = ButtonOk->sizeHint().height();

  // The frame is known only once the window system decorated the window; until then its
  // title bar is estimated from the style.
  const QScreen* screen = parentWidget() != nullptr && parentWidget()->screen() != nullptr
                              ? parentWidget()->screen()
                              : QGuiApplication::primaryScreen();
  const QRect work = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
  const int frameWidth = 2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
  const int frameHeight = style()->pixelMetric(QStyle::PM_TitleBarHeight) + frameWidth;
  // The usable height is the work area less the estimated frame, the buttons, the top part and the
  // same 24-pixel margin that PlaceFrame adds, so a full column still fits on the screen.
  const int availableHeight = work.height() - frameHeight - buttonHeight - rowsTop - 24;
  const int rowsFit = std::max(1, availableHeight / kRowHeight);
  // A long name (or its translation) widens every column instead of being cut.
  FColumnWidth = kColumnWidth;
  for (const TOption& option : FOptions) {
    // Button rows have no label to make room for.
    if (option.Typ == vsButton) continue;
    const int label =
        fontMetrics().horizontalAdvance(ToQString(TranslateLine(OptionLabel(option)))) + 4;
    const int minEditor = MinEditorWidth(option);
    // The room is what a standard column leaves for a label once the browse button, spacing and
    // smallest editor are taken out. A label wider than that widens every column by the excess: a
    // 200-pixel label against a room of 150 adds 50.
    const int room = 274 - (HasBrowse(option.Typ) ? kSmallButton : 0) - kSpace - minEditor;
    FColumnWidth = std::max(FColumnWidth, kColumnWidth + label - room);
  }
  // This is how many columns of that width fit across the work area, at least one.
  const int maxColumns = std::max(1, (work.width() - frameWidth - kSpace) / FColumnWidth);

  const TOptionColumns grid = OptionColumns(count, rowsFit, maxColumns);
  FColumnCount = grid.Columns;
  FRowsPerColumn = grid.RowsPerColumn;

  FRows.assign(FOptions.size(), TRow{});
  for (int i = 0; i < count; ++i) {
    // Options fill the grid column by column: with 10 rows per column, option 23 goes to column 2,
    // row 3.
    const int column = FRowsPerColumn > 0 ? i / FRowsPerColumn : 0;
    const int row = FRowsPerColumn > 0 ? i % FRowsPerColumn : 0;
    CreateRow(static_cast<std::size_t>(i), kSpace + column * FColumnWidth,
              rowsTop + row * kRowHeight);
  }
  // The window width counts only the columns actually used. For example, 9 options in 4 columns
  // need 3 rows, so only 3 columns hold rows.
  const int usedColumns = count == 0 ? 1 : (count - 1) / std::max(1, FRowsPerColumn) + 1;
  PlaceFrame(rowsTop, kSpace + usedColumns * FColumnWidth);
}

void TfOptions::CreateRow(std::size_t index, int x, int y) {
  const TOption& option = FOptions[index];
  TRow& row = FRows[index];
  // Translated now, so that the label is laid out at the width of the text it shows.
  const QString spaced = Translated(OptionLabel(option));
  const bool browse = HasBrowse(option.Typ);
  // Every editor ends at the same offset in its column, widened along with the column and
  // shortened by the browse button when there is one. The small buttons follow to its right.
  const int editorRight = x + 274 + (FColumnWidth - kColumnWidth) - (browse ? kSmallButton : 0);

  QWidget* editor = nullptr;
  switch (option.Typ) {
    case vsCheck: {
      auto* box = new QCheckBox(QStringLiteral(" "), this);
      connect(box, &QCheckBox::toggled, this, [this] { EditorChanged(); });
      editor = box;
      break;
    }
    case vsCombo: {
      auto* combo = new QComboBox(this);
      for (const std::string& item : ComboItems(option)) combo->addItem(ToQString(item));
      combo->setMaxVisibleItems(16);
      // This signal fires on programmatic changes too; EditorChanged ignores those through
      // FDoOnChange.
      connect(combo, &QComboBox::currentIndexChanged, this, [this] { EditorChanged(); });
      editor = combo;
      break;
    }
    case vsButton: {
      auto* b = new QPushButton(spaced, this);
      b->setAutoDefault(false);
      // A button row has no value. Clicking it calls the handler at once with its index, without
      // Apply.
      connect(b, &QPushButton::clicked, this, [this, index] {
        if (FOptionChanged) FOptionChanged(index);
      });
      editor = b;
      break;
    }
    case vsStrings: {
      auto* memo = new QPlainTextEdit(this);
      memo->setLineWrapMode(QPlainTextEdit::NoWrap);
      memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
      connect(memo, &QPlainTextEdit::textChanged, this, [this] { EditorChanged(); });
      editor = memo;
      break;
    }
    default: {
      auto* edit = new QLineEdit(this);
      connect(edit, &QLineEdit::textChanged, this, [this] { EditorChanged(); });
      editor = edit;
    }
  }
  editor->setObjectName(EditorName(option));
  // Each editor carries its row index as the property "Tag".
  editor->setProperty("Tag", static_cast<int>(index));
  row.Editor = editor;

  int editorLeft = x;
  if (option.Typ != vsButton) {
    auto* label = new TRowLabel(spaced, editor, this);
    label->setObjectName(QStringLiteral("Label%1").arg(index));
    // A long name leaves the editor at least a small width.
    const int minEditor = MinEditorWidth(option);
    // The label takes its natural width but is cut so the editor keeps its minimum width. A
    // negative result is clamped to zero.
    const int width = std::min(label->sizeHint().width(), editorRight - x - kSpace - minEditor);
    label->setGeometry(x, y, std::max(0, width), kRowHeight);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    row.Label = label;
    editorLeft = x + std::max(0, width) + kSpace;
  }
  // A multi-line editor takes the whole row height; others take their own height and are centred
  // vertically.
  const int editorHeight = option.Typ == vsStrings ? kRowHeight : editor->sizeHint().height();
  editor->setGeometry(editorLeft, y + (kRowHeight - editorHeight) / 2, editorRight - editorLeft,
                      editorHeight);

  if (option.Typ == vsColor) {
    // The colour itself, not its name, is what the user sees and clicks to change.
    row.Swatch = new QPushButton(this);
    row.Swatch->setObjectName(QStringLiteral("Swatch%1").arg(index));
    row.Swatch->setAutoDefault(false);
    // The swatch replaces the line edit, standing 1 pixel taller at the top and bottom. The hidden
    // edit still holds the colour text that ReadEditor and WriteEditor use.
    row.Swatch->setGeometry(editor->geometry().adjusted(0, -1, 0, 1));
    editor->hide();
    connect(row.Swatch, &QPushButton::clicked, this, [this, index] { BrowseClicked(index); });
    // Each text the hidden edit receives, including from WriteEditor, repaints the swatch.
    connect(static_cast<QLineEdit*>(editor), &QLineEdit::textChanged, this,
            [this, index] { ShowSwatch(index); });
  }

  int buttonX = editorRight + kSpace;
  // The small buttons are centred vertically in the row.
  const int buttonY = y + (kRowHeight - kSmallButton) / 2;
  if (browse) {
    row.Browse = new QToolButton(this);
    row.Browse->setObjectName(QStringLiteral("Browse%1").arg(index));
    row.Browse->setText(QStringLiteral("..."));
    row.Browse->setGeometry(buttonX, buttonY, kSmallButton, kSmallButton);
    connect(row.Browse, &QToolButton::clicked, this, [this, index] { BrowseClicked(index); });
    buttonX += kSmallButton + kSpace;
  }
  if (option.Typ != vsButton) {
    // The "<<" button stays hidden until RefreshState finds the editor's value differs from the
    // default.
    row.Default = new QToolButton(this);
    row.Default->setObjectName(QStringLiteral("Default%1").arg(index));
    row.Default->setText(QStringLiteral("<<"));
    row.Default->setAccessibleName(QStringLiteral("Back to the default value"));
    row.Default->setGeometry(buttonX, buttonY, kSmallButton, kSmallButton);
    row.Default->hide();
    // Only the editor is reset, starting from a copy of the stored value so its other fields are
    // kept. FParams changes only on Apply or OK.
    connect(row.Default, &QToolButton::clicked, this, [this, index] {
      TParam value = FParams[index];
      DefaultOption(FOptions[index], value);
      WriteEditor(index, value);
      RefreshState();
    });
  }

  // One hint for the whole row; the number styles set theirs each time their editor is read.
  switch (option.Typ) {
    case vsCheck:
      SetRowHint(index, FHintPrefix + (option.Default != 0 ? QStringLiteral("true")
                                                           : QStringLiteral("false")));
      break;
    case vsCombo: {
      const std::vector<std::string> items = ComboItems(option);
      // The default item is Default minus Minimum: with Minimum 1 and Default 3 the hint shows
      // item 2. Outside the list, the raw number is shown.
      const std::int64_t item = static_cast<std::int64_t>(option.Default) - option.Minimum;
      SetRowHint(index, FHintPrefix + (item >= 0 && item < static_cast<std::int64_t>(items.size())
                                           ? ToQString(items[static_cast<std::size_t>(item)])
                                           : ToQString(std::to_string(option.Default))));
      break;
    }
    default:
      // Text styles show their default string. Number and colour styles get their hints from
      // ReadEditor instead.
      if (IsTextStyle(option.Typ)) SetRowHint(index, FHintPrefix + ToQString(option.DefaultStr));
  }
}

// The window gets a fixed size. Its height is the rows plus the buttons, the top part and 24
// pixels, matching the estimate in BuildRows. Its width is at least what the three buttons need.
void TfOptions::PlaceFrame(int rowsTop, int rowsRight) {
  const int buttonHeight = ButtonOk->sizeHint().height();
  const int buttonsWidth = ButtonOk->sizeHint().width() + ButtonCancel->sizeHint().width() +
                           ButtonApply->sizeHint().width() + 32;
  const int width = std::max(rowsRight, buttonsWidth);
  const int height = FRowsPerColumn * kRowHeight + buttonHeight + rowsTop + 24;
  setFixedSize(width, height);

  const int comboHeight = ComboBoxTemplate->sizeHint().height();
  const int labelWidth = LabelTemplate->sizeHint().width();
  LabelTemplate->setGeometry(kSpace, kSpace, labelWidth, comboHeight);
  const int comboLeft = kSpace + labelWidth + kSpace;
  // The template list stretches to the right edge but is never narrower than 40 pixels.
  ComboBoxTemplate->setGeometry(comboLeft, kSpace, std::max(40, width - kSpace - comboLeft),
                                comboHeight);
  Bevel1->setGeometry(kSpace, kSpace + comboHeight + kSpace, width - 2 * kSpace, 2);

  const int buttonsTop = height - kSpace - buttonHeight;
  Bevel2->setGeometry(kSpace, buttonsTop - kSpace - 2, width - 2 * kSpace, 2);
  int right = width - kSpace;
  // The buttons are placed from right to left: Apply rightmost, then Cancel, then OK.
  for (QPushButton* b : {ButtonApply, ButtonCancel, ButtonOk}) {
    const int w = b->sizeHint().width();
    b->setGeometry(right - w, buttonsTop, w, buttonHeight);
    right -= w + kSpace;
  }
}

// The same hint goes on each widget of the row that exists. The "<<" button's hint is prefixed
// with what it does.
void TfOptions::SetRowHint(std::size_t index, const QString& hint) {
  const TRow& row = FRows[index];
  for (QWidget* w : {static_cast<QWidget*>(row.Label), row.Editor,
                     static_cast<QWidget*>(row.Browse), static_cast<QWidget*>(row.Swatch)}) {
    if (w != nullptr) w->setToolTip(hint);
  }
  if (row.Default != nullptr) {
    row.Default->setToolTip(Translated("Back to the default value") + QLatin1Char('\n') + hint);
  }
}

// Unreadable colour text shows "Invalid color" with no icon. Otherwise the swatch shows a framed
// pixmap twice as wide as it is high, with sides 10 pixels under the button's height but at least
// 8, next to the colour's caption.
void TfOptions::ShowSwatch(std::size_t index) {
  QPushButton* swatch = FRows[index].Swatch;
  if (swatch == nullptr) return;
  std::int32_t color = FOptions[index].Default;
  if (!StringToColor(S(static_cast<QLineEdit*>(FRows[index].Editor)->text()), color)) {
    swatch->setIcon({});
    swatch->setText(Translated("Invalid color"));
    return;
  }
  const int side = std::max(8, swatch->height() - 10);
  QPixmap pixmap(2 * side, side);
  pixmap.fill(ToQColor(color));
  QPainter painter(&pixmap);
  painter.setPen(swatch->palette().color(QPalette::WindowText));
  painter.drawRect(pixmap.rect().adjusted(0, 0, -1, -1));
  painter.end();
  swatch->setIconSize(pixmap.size());
  swatch->setIcon(QIcon(pixmap));
  swatch->setText(ColorCaption(color));
}

// The flag is kept as a property so EditorGreyed can report it later.
void TfOptions::SetGreyed(std::size_t index, bool greyed) {
  QWidget* editor = FRows[index].Editor;
  SetGreyedLook(editor, greyed);
  editor->setProperty("Greyed", greyed);
}

bool TfOptions::EditorGreyed(std::size_t index) const {
  return FRows[index].Editor->property("Greyed").toBool();
}

// A check box needs only one small button's width, and any other editor three. A list also needs
// its widest item plus 40 pixels for its arrow.
int TfOptions::MinEditorWidth(const TOption& option) const {
  if (option.Typ == vsCheck) return kSmallButton;
  int width = 3 * kSmallButton;
  // A list shows its widest item whole, with room for its arrow.
  if (option.Typ == vsCombo) {
    for (const std::string& item : ComboItems(option))
      width = std::max(width, fontMetrics().horizontalAdvance(ToQString(item)) + 40);
  }
  return width;
}

// For example, Default 5, Minimum 0 and Maximum 100 on a spin row give the hint "Default: 5
// [0..100]".
QString TfOptions::NumberHint(const TOption& option) const {
  std::string def, min, max;
  switch (option.Typ) {
    case vsFloat:
      def = FloatText(option.Default);
      min = FloatText(option.Minimum);
      max = FloatText(option.Maximum);
      break;
    case vsTime:
      def = TimeText(option.Default);
      min = TimeText(option.Minimum);
      max = TimeText(option.Maximum);
      break;
    default:
      def = IntegerText(option.Default);
      min = IntegerText(option.Minimum);
      max = IntegerText(option.Maximum);
  }
  return FHintPrefix + ToQString(def + " [" + min + ".." + max + "]");
}

// ---- Values and editors --------------------------------------------------------------------

void TfOptions::WriteEditor(std::size_t index, const TParam& value) {
  const TOption& option = FOptions[index];
  QWidget* editor = FRows[index].Editor;
  // The flag is saved and restored, so this works whether or not the caller has already switched
  // change handling off. Setting the text fires change signals that must not refresh the state
  // halfway through.
  const bool doOnChange = FDoOnChange;
  FDoOnChange = false;
  switch (option.Typ) {
    case vsCheck:
      static_cast<QCheckBox*>(editor)->setChecked(value.Num != 0);
      break;
    case vsSpin:
      static_cast<QLineEdit*>(editor)->setText(ToQString(IntegerText(value.Num)));
      break;
    case vsFloat:
      static_cast<QLineEdit*>(editor)->setText(ToQString(FloatText(value.Float)));
      break;
    case vsCombo:
      static_cast<QComboBox*>(editor)->setCurrentIndex(
          static_cast<int>(static_cast<std::int64_t>(value.Num) - option.Minimum));
      break;
    case vsButton:
      break;
    case vsStrings:
      static_cast<QPlainTextEdit*>(editor)->setPlainText(ToQString(value.Str));
      break;
    case vsTime:
      static_cast<QLineEdit*>(editor)->setText(ToQString(TimeText(value.Num)));
      break;
    case vsColor:
      static_cast<QLineEdit*>(editor)->setText(ToQString(ColorToString(value.Num)));
      break;
    default:
      if (IsTextStyle(option.Typ)) static_cast<QLineEdit*>(editor)->setText(ToQString(value.Str));
  }
  // The cursor is moved to the start so that a long text shows its beginning.
  if (auto* edit = qobject_cast<QLineEdit*>(editor)) edit->setCursorPosition(0);
  FDoOnChange = doOnChange;
}

// The editor's value is stored into value, and the result tells whether it differs from what value
// held before. As side effects, invalid entries are greyed and row hints are set. Callers pass a
// copy of a stored value.
bool TfOptions::ReadEditor(std::size_t index, TParam& value) {
  const TOption& option = FOptions[index];
  QWidget* editor = FRows[index].Editor;
  const auto lineText = [editor] { return S(static_cast<QLineEdit*>(editor)->text()); };
  switch (option.Typ) {
    case vsCheck: {
      // Checked is stored as -1 and unchecked as 0, but the comparison is by truth: a previous 1
      // with the box checked does not count as a change.
      const std::int32_t num = static_cast<QCheckBox*>(editor)->isChecked() ? -1 : 0;
      const bool changed = (num != 0) != (value.Num != 0);
      value.Num = num;
      return changed;
    }
    case vsCombo: {
      const int item = static_cast<QComboBox*>(editor)->currentIndex();
      // With no current item, value is left untouched and reported unchanged.
      if (item < 0) return false;
      const auto num = static_cast<std::int32_t>(item + static_cast<std::int64_t>(option.Minimum));
      const bool changed = num != value.Num;
      value.Num = num;
      return changed;
    }
    case vsButton:
      return false;
    case vsColor: {
      const std::string text = lineText();
      std::int32_t num = option.Default;
      const bool readable = StringToColor(text, num);
      SetGreyed(index, !readable);
      // A readable colour shows its default as the hint, while unreadable text is named in an
      // error hint.
      SetRowHint(index, readable ? FHintPrefix + ColorCaption(option.Default)
                                 : ToQString(ReplaceParams(TranslateLine("Invalid color %1."),
                                                           std::vector<std::string>{text})));
      const bool changed = num != value.Num;
      value.Num = num;
      return changed;
    }
    case vsSpin:
    case vsFloat:
    case vsTime: {
      TParserMessages messages;
      const std::string text = lineText();
      bool changed = false;
      if (option.Typ == vsSpin) {
        // The reader is given the minimum, default and maximum. Its complaints land in messages,
        // which grey the editor and become its hint.
        const std::int32_t num =
            TextToInteger(text, true, option.Minimum, option.Default, option.Maximum, 1, &messages);
        changed = num != value.Num;
        value.Num = num;
      } else if (option.Typ == vsFloat) {
        const auto real = static_cast<double>(
            TextToExtended(text, true, &messages, option.Minimum, option.Default, option.Maximum));
        changed = real != value.Float;
        value.Float = real;
      } else {
        const std::int64_t ms = TextToMilliseconds(text, nkLocale);
        // Times are clamped to Minimum through the larger of Minimum and Maximum. Text read as
        // 90000 ms with Minimum 0 and Maximum 60000 stores 60000 and adds an error that greys the
        // editor.
        std::int64_t bounded =
            std::clamp<std::int64_t>(ms, option.Minimum, std::max(option.Minimum, option.Maximum));
        if (bounded != ms) {
          messages.Add(0, 0, 0, static_cast<std::uint32_t>(text.size()),
                       "Value " + TimeText(ms) + " out of range " + TimeText(option.Minimum) +
                           ".." + TimeText(option.Maximum),
                       mlError);
        }
        const auto num = static_cast<std::int32_t>(bounded);
        changed = num != value.Num;
        value.Num = num;
      }
      SetGreyed(index, !messages.Empty());
      SetRowHint(index, messages.Empty() ? NumberHint(option) : ToQString(messages.ToString()));
      return changed;
    }
    default: {
      const std::string text = option.Typ == vsStrings
                                   ? S(static_cast<QPlainTextEdit*>(editor)->toPlainText())
                                   : lineText();
      // A file or folder name is greyed when its resolved path does not exist, but the text is
      // still taken.
      if (option.Typ == vsFilename) SetGreyed(index, !FileExists(ResolvePath(text)));
      if (option.Typ == vsDirectory) SetGreyed(index, !FolderExists(ResolvePath(text)));
      const bool changed = text != value.Str;
      value.Str = text;
      return changed;
    }
  }
}

// Every editor is read into a scratch copy, so FParams is never altered here. Apply is enabled
// when any row differs, and each "<<" button shows while its row is not at its default. Greying
// and hints are refreshed along the way.
void TfOptions::RefreshState() {
  bool differs = false;
  for (std::size_t i = 0; i < FOptions.size(); ++i) {
    if (FOptions[i].Typ == vsButton) continue;
    TParam scratch = FParams[i];
    if (ReadEditor(i, scratch)) differs = true;
    FRows[i].Default->setVisible(!IsDefaultOption(FOptions[i], scratch));
  }
  ButtonApply->setEnabled(differs);
}

void TfOptions::EditorChanged() {
  if (FDoOnChange) RefreshState();
}

void TfOptions::Apply() {
  // Values are read and stored in a first pass, and the handlers are called afterwards.
  std::vector<std::size_t> changed;
  for (std::size_t i = 0; i < FOptions.size(); ++i) {
    if (FOptions[i].Typ == vsButton) continue;
    TParam value = FParams[i];
    if (ReadEditor(i, value)) {
      FParams[i] = value;
      changed.push_back(i);
    }
  }
  // Every value is stored before the first handler runs, so a handler sees all new values.
  if (FOptionChanged) {
    for (const std::size_t i : changed) FOptionChanged(i);
  }
  RefreshState();
}

// "Previous" loads the last applied values, "Default" loads the defaults, and later entries load
// the templates. Only the editors change; nothing is stored until Apply or OK. An index beyond the
// list does nothing.
void TfOptions::ChooseTemplate(int index) {
  if (index < 0) return;
  std::vector<TParam> values;
  if (index == 0) {
    values.assign(FParams.begin(), FParams.end());
  } else if (index == 1) {
    values = std::vector<TParam>(FParams.begin(), FParams.end());
    // The copy of FParams gives DefaultOptions a vector of the right size to overwrite.
    DefaultOptions(FOptions, values);
  } else if (static_cast<std::size_t>(index - 2) < FTemplates.size()) {
    values = TemplateValues(FOptions, FTemplates[static_cast<std::size_t>(index - 2)]);
  } else {
    return;
  }
  FDoOnChange = false;
  for (std::size_t i = 0; i < FOptions.size(); ++i) WriteEditor(i, values[i]);
  FDoOnChange = true;
  RefreshState();
}

// The editor is read first, so the "..." editor starts from what the user typed rather than from
// the stored value. On success, only the editor is written back.
void TfOptions::BrowseClicked(std::size_t index) {
  TParam value = FParams[index];
  ReadEditor(index, value);
  if (EditOption(FOptions[index], value, this)) {
    WriteEditor(index, value);
    RefreshState();
  }
}

// ---- The "..." editors ---------------------------------------------------------------------

bool EditOption(const TOption& option, TParam& value, QWidget* parent) {
  const std::string caption = OptionLabel(option);
  switch (option.Typ) {
    case vsCheck:
      // A check box flips between -1 and 0 without any dialog.
      value.Num = value.Num != 0 ? 0 : -1;
      return true;
    case vsButton:
      return true;
    // Floats have no dialog here, so false leaves the editor as it is.
    case vsFloat:
      return false;
    case vsString:
    case vsStrings:
      return GetStr(caption, value.Str, option.DefaultStr);
    case vsFilename: {
      const std::string full = ResolvePath(value.Str);
      const std::optional<QString> chosen =
          OpenFileDialog(parent, ToQString(TranslateLine(caption)), ToQString(ParentFolder(full)),
                         ToQString(full), {}, 1);
      if (!chosen) return false;
      value.Str = S(*chosen);
      return true;
    }
    case vsDirectory: {
      const std::optional<QString> chosen = FolderDialog(parent, ToQString(TranslateLine(caption)),
                                                         ToQString(ResolvePath(value.Str)));
      if (!chosen) return false;
      value.Str = S(*chosen);
      // A chosen folder always ends with "/".
      if (value.Str.empty() || value.Str.back() != '/') value.Str += '/';
      return true;
    }
    case vsTime: {
      // The time as text, read back by the time reader.
      std::string text = TimeText(value.Num);
      if (!GetStr(caption, text, TimeText(option.Default))) return false;
      // The time is clamped the same way as in ReadEditor.
      value.Num = static_cast<std::int32_t>(
          std::clamp<std::int64_t>(TextToMilliseconds(text, nkLocale), option.Minimum,
                                   std::max(option.Minimum, option.Maximum)));
      return true;
    }
    case vsColor: {
      const QColor chosen =
          QColorDialog::getColor(ToQColor(value.Num), parent, ToQString(TranslateLine(caption)));
      if (!chosen.isValid()) return false;
      value.Num = FromQColor(chosen);
      return true;
    }
    case vsSpin:
    case vsCombo:
      return GetInt(caption, value.Num, option.Minimum, option.Maximum, option.Default);
    default:
      // Any style not listed above throws EOptionError.
      throw EOptionError("Invalid option type.");
  }
}

// ---- The dialog ----------------------------------------------------------------------------

bool OptionsDialog(std::string_view caption, std::span<const TOption> options,
                   std::span<const TOptionTemplate> templates, TOptionChanged changed,
                   std::span<TParam> values, QWidget* parent) {
  // The caller's values change only through FParams, and only when the dialog applies.
  TfOptions dialog(caption, options, templates, std::move(changed), values, parent);
  return dialog.exec() == QDialog::Accepted;
}

bool OptionsDialog(std::string_view caption, std::span<const TSettingRow> rows, TDIniFile* ini,
                   TOptionChanged changed, QWidget* parent) {
  // The values vector is the storage FParams refers to, so by the time applied runs, Apply has
  // already stored the new values in it.
  const std::vector<TOption> options = SettingRowOptions(rows);
  std::vector<TParam> values = SettingRowValues(rows);
  // Apply stores every value before it names the first changed row: all variables are written
  // and saved then, so that a handler sees every value applied with its own, and the rows' keys
  // keep together in the file as a save of the whole group writes them.
  // Writing them again for the next changed row of the same Apply changes nothing.
  const auto applied = [&](std::size_t index) {
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i].Write(values[i]);
    if (ini != nullptr) SaveSettingRows(rows, *ini);
    if (changed) changed(index);
  };
  // A dialog built from setting rows offers no templates.
  return OptionsDialog(caption, options, {}, applied, values, parent);
}

// The result is the active modal widget when it is a TfOptions, and nullptr otherwise, for
// instance while a "..." dialog is open on top of it.
TfOptions* ActiveOptionsDialog() {
  return qobject_cast<TfOptions*>(QApplication::activeModalWidget());
}

}  // namespace parlovex
