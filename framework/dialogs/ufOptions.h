// The options dialog: one row per option of a table (label, editor, "..." and "<<" buttons), a
// template list ("Previous", "Default", named value sets) and OK / Cancel / Apply.
#pragma once

#include "framework/widgets/uDForm.h"

#include <QDialog>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/settings/uDIniFile.h"
#include "framework/settings/uOptions.h"
#include "framework/settings/uSettingRow.h"

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QToolButton;

namespace parlovex {

// The dialog's base window class, in one place so that it can change without touching the rest.
using TfOptionsBase = TDForm;

class TfOptions : public TfOptionsBase {
  Q_OBJECT
 public:
  static constexpr int kRowHeight = 32;
  static constexpr int kColumnWidth = 318;
  static constexpr int kSpace = 8;
  static constexpr int kSmallButton = 20;

  // Builds the rows for the table and shows the caller's values in them. values is the caller's
  // live array: Apply and OK write into it. The table, the templates and values must outlive the
  // dialog.
  TfOptions(std::string_view caption, std::span<const TOption> options,
            std::span<const TOptionTemplate> templates, TOptionChanged changed,
            std::span<TParam> values, QWidget* parent = nullptr);
  ~TfOptions() override;

  // One row's controls; Label is null for vsButton, Browse ("...") null where the style has no
  // editor for it.
  struct TRow {
    QLabel* Label = nullptr;
    QWidget* Editor = nullptr;
    QToolButton* Browse = nullptr;
    QToolButton* Default = nullptr;
    // Colour options: the button showing the colour; the editor holds its name, hidden.
    QPushButton* Swatch = nullptr;
  };
  const std::vector<TRow>& Rows() const { return FRows; }
  int ColumnCount() const { return FColumnCount; }
  // kColumnWidth, or wider when a (translated) name needs it.
  int ColumnWidth() const { return FColumnWidth; }
  int RowsPerColumn() const { return FRowsPerColumn; }
  // "Default:" translated and a space.
  const QString& HintPrefix() const { return FHintPrefix; }

  // Writes a value into the row's editor (nothing is applied).
  void WriteEditor(std::size_t index, const TParam& value);
  // Reads the row's editor into value, updating the row's hint and grey look; true when the value
  // differs from what value held before.
  bool ReadEditor(std::size_t index, TParam& value);
  // Shows each "<<" while its row differs from the default and enables Apply while any row differs
  // from the caller's value.
  void RefreshState();
  // Reads every editor into the caller's values and calls the change handler for each that changed.
  void Apply();
  // The template list: 0 the caller's values, 1 the defaults, 2.. the named templates.
  void ChooseTemplate(int index);
  // Whether the row's editor shows its text greyed (input that cannot be used as it is).
  bool EditorGreyed(std::size_t index) const;

  QLabel* LabelTemplate = nullptr;
  QComboBox* ComboBoxTemplate = nullptr;
  QFrame* Bevel1 = nullptr;
  QFrame* Bevel2 = nullptr;
  QPushButton *ButtonOk = nullptr, *ButtonCancel = nullptr, *ButtonApply = nullptr;
  QPushButton *ButtonAdd = nullptr, *ButtonDelete = nullptr;

 private:
  void BuildRows();
  void CreateRow(std::size_t index, int x, int y);
  void PlaceFrame(int rowsTop, int rowsRight);
  // Shows the colour named in the editor of a colour row on its swatch.
  void ShowSwatch(std::size_t index);
  void SetRowHint(std::size_t index, const QString& hint);
  void SetGreyed(std::size_t index, bool greyed);
  void EditorChanged();
  void BrowseClicked(std::size_t index);
  QString NumberHint(const TOption& option) const;
  // The narrowest an option's editor gets beside a long name.
  int MinEditorWidth(const TOption& option) const;

  std::span<const TOption> FOptions;
  std::span<const TOptionTemplate> FTemplates;
  TOptionChanged FOptionChanged;
  std::span<TParam> FParams;
  std::vector<TRow> FRows;
  QString FHintPrefix;
  int FColumnCount = 1;
  int FColumnWidth = kColumnWidth;  // wider when a name would not fit
  int FRowsPerColumn = 0;
  bool FDoOnChange = false;
};

// Shows the options dialog modally with the caller's values; Apply and OK store into values and
// call changed (when set) with the index of each option whose value changed. True when OK
// closed it.
bool OptionsDialog(std::string_view caption, std::span<const TOption> options,
                   std::span<const TOptionTemplate> templates, TOptionChanged changed,
                   std::span<TParam> values, QWidget* parent = nullptr);

// Shows the options dialog for rows bound to settings, each row showing its variable. An Apply (or
// OK) that changed anything writes every value into its variable, saves the rows into ini (when
// given) and then calls changed (when set) with the index of each changed row. True when OK
// closed it.
bool OptionsDialog(std::string_view caption, std::span<const TSettingRow> rows, TDIniFile* ini,
                   TOptionChanged changed, QWidget* parent = nullptr);

// The "..." editor of one option: flips a check, asks for a number, text, file, folder, time or
// colour. value is replaced and true returned when the user confirms.
bool EditOption(const TOption& option, TParam& value, QWidget* parent = nullptr);

// The options dialog that is showing, or nullptr (tests drive it through this).
TfOptions* ActiveOptionsDialog();

// How the rows of count options spread over columns: count div 16 + 1 columns to start with, then
// one more while a column would not stay below rowsFit rows and maxColumns allows another.
struct TOptionColumns {
  int Columns = 1;
  int RowsPerColumn = 0;
  bool operator==(const TOptionColumns&) const = default;
};
TOptionColumns OptionColumns(int count, int rowsFit, int maxColumns);

// The label of an option: its name with a blank before every capital that follows a small letter.
std::string OptionLabel(const TOption& option);

}  // namespace parlovex
