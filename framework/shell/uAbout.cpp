// The About window, built from the project information.
#include "framework/shell/uAbout.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>
#include <string>
#include <string_view>

#include "framework/core/uFileOperations.h"
#include "framework/core/uProjectInfo.h"
#include "framework/settings/uDictionary.h"
#include "framework/shell/uShellExecute.h"
#include "framework/widgets/uQtText.h"

namespace parlovex {

namespace {

// "Caption: value", the caption translated.
QString Labelled(std::string_view caption, const std::string& value) {
  // Only the caption goes through the dictionary; the value is shown exactly as the project
  // information holds it.
  return Translated(caption) + QStringLiteral(": ") + ToQString(value);
}

}  // namespace

TfAbout::TfAbout(QWidget* parent) : TDForm(parent) {
  setObjectName(QStringLiteral("fAbout"));
  const std::string& product = ProjectInfo(piProductName);
  setWindowTitle(Translated("About") + QStringLiteral(" ") + ToQString(product));
  auto* layout = new QVBoxLayout(this);  // owned by the window, as every widget below

  // A missing or unreadable logo gives a null pixmap, and the picture row is then left out
  // entirely.
  QPixmap logo(ToQString(GraphicsDir() + "Logo.png"));
  if (!logo.isNull()) {
    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Logo"));
    // A wider logo is shrunk to 384 pixels wide with its aspect ratio kept; a narrower one keeps
    // its own size.
    if (logo.width() > 384) logo = logo.scaledToWidth(384, Qt::SmoothTransformation);
    picture->setPixmap(logo);
    picture->setAlignment(Qt::AlignCenter);
    layout->addWidget(picture);
  }

  QLabel* name = AddRow("ProductName", ToQString(product));
  QFont big = name->font();
  big.setBold(true);
  // The product name is drawn bold at 1.6 times the label's size, so a 9 pt font becomes 14.4 pt.
  big.setPointSizeF(big.pointSizeF() * 1.6);
  name->setFont(big);
  AddRow("Description", ToQString(ProjectInfo(piFileDescription)))->setWordWrap(true);
  AddRow("Version", Labelled("Version", ProjectInfo(piProductVersion)));
  AddRow("Company", Labelled("Company", ProjectInfo(piCompanyName)));
  if (const std::string& copyright = ProjectInfo(piLegalCopyright); !copyright.empty()) {
    AddRow("Copyright", ToQString(copyright));
  }
  const std::string& web = ProjectInfo(piWeb);
  if (!web.empty()) {
    // Escaped because the label shows rich text, where the address is used both as the link target
    // and as the visible text.
    const QString address = ToQString(web).toHtmlEscaped();
    QLabel* link = AddRow("Web", QStringLiteral("<a href=\"%1\">%1</a>").arg(address));
    link->setTextFormat(Qt::RichText);
    link->setTextInteractionFlags(Qt::TextBrowserInteraction);
    // Qt's own link opening is turned off, so each click goes through the handler below instead.
    link->setOpenExternalLinks(false);
    // Opened like every other address of the program (logged, Retry on failure).
    connect(link, &QLabel::linkActivated, this,
            [](const QString& url) { ShellExecute(url.toStdString()); });
  }
  AddRow("Release", Labelled("Release", ProjectInfo(piRelease)));

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("OK"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  layout->addWidget(buttons);
  // A fixed size constraint sizes the window to its rows, so the user cannot resize it.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

// Each row is a centred plain-text label appended to the window's layout; the static_cast relies
// on the vertical layout the constructor creates before its first row.
QLabel* TfAbout::AddRow(const char* objectName, const QString& text) {
  auto* label = new QLabel(text, this);
  label->setObjectName(QString::fromLatin1(objectName));
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignCenter);
  static_cast<QVBoxLayout*>(layout())->addWidget(label);
  return label;
}

// Finds a row by the object name that AddRow gave it; null when that row was not added.
QLabel* TfAbout::Row(const char* objectName) const {
  return findChild<QLabel*>(QString::fromLatin1(objectName));
}

// The window lives on the stack, and exec blocks until the user closes it.
void ShowAbout(QWidget* parent) {
  TfAbout about(parent);
  about.exec();
}

}  // namespace parlovex
