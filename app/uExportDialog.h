// The dialog of "File" > "Export...": the history to export (a table file or a folder), the
// folder the archive goes to and its format.
#pragma once

#include <optional>
#include <string>

#include "history/export/uExport.h"

class QWidget;

namespace parlovex {

struct TExportChoice {
  std::string Source;  // a table file, or a folder ending with "/"
  std::string Target;  // a folder ending with "/"
  TExportFormat Format = efHtml;
};

// Shows the dialog filled with Initial; the choice when the user confirms it, nothing when
// cancelled. Its file and folder dialogs go through uFileDialogs (and its test hook).
std::optional<TExportChoice> AskExport(QWidget* Parent, const TExportChoice& Initial);

}  // namespace parlovex
