// The About window: the program's name, version, maker, web address and build time from its
// project information, with the logo.
#pragma once

#include "framework/widgets/uDForm.h"

class QLabel;

namespace parlovex {

class TfAbout : public TDForm {
  Q_OBJECT

 public:
  explicit TfAbout(QWidget* parent = nullptr);

  // The rows of the window, for tests: "ProductName", "Description", "Version", "Company",
  // "Web", "Release" (object names of the labels).
  QLabel* Row(const char* objectName) const;

 private:
  QLabel* AddRow(const char* objectName, const QString& text);
};

// Shows the About window modally. A click on the web address opens it in the browser.
void ShowAbout(QWidget* parent);

}  // namespace parlovex
