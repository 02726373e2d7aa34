// The Find Histories dialog: the search's progress, its finds, and the buttons that use them.
#include "app/uFindHistories.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "framework/widgets/uQtText.h"

namespace parlovex {

// Any kind other than the table, XML tree or QIP folder is shown as a contact list.
QString HistoryKindName(THistoryKind Kind) {
  switch (Kind) {
    case hkTable:
      return Translated("ICQ 2003b messages");
    case hkXmlTree:
      return Translated("ICQ 5 - 6.1 XML history");
    case hkQipFolder:
      return Translated("QIP history");
    default:
      return Translated("Contact list");
  }
}

// The size uses 1024-based units with one decimal, so 1536 bytes shows as "1.5 KB". A table shows
// only its grouped message count, the two folder kinds show a file count plus the size, and any
// other kind shows the size alone.
QString HistoryContents(const TFoundHistory& Found) {
  const QLocale locale;
  const QString size = locale.formattedDataSize(static_cast<qint64>(Found.Size), 1,
                                                QLocale::DataSizeTraditionalFormat);
  switch (Found.Kind) {
    case hkTable:
      return Translated("%1 messages")
          .arg(locale.toString(static_cast<qulonglong>(Found.MessageCount)));
    case hkXmlTree:
      return Translated("%1 month files, %2").arg(Found.FileCount).arg(size);
    case hkQipFolder:
      return Translated("%1 contact files, %2").arg(Found.FileCount).arg(size);
    default:
      return size;
  }
}

// Builds the widgets but starts no search; Start or the Search button does that. The Search button
// stays hidden until SetOffer shows it.
TFindHistoriesDialog::TFindHistoriesDialog(std::vector<std::string> Roots, TUse Use,
                                           QWidget* parent)
    : QDialog(parent), FRoots(std::move(Roots)), FUse(std::move(Use)) {
  setObjectName(QStringLiteral("fFindHistories"));
  setWindowTitle(Translated("Find Histories"));
  auto* layout = new QVBoxLayout(this);
  Status = new QLabel(this);
  Status->setObjectName(QStringLiteral("Status"));
  Status->setWordWrap(true);
  layout->addWidget(Status);
  Busy = new QProgressBar(this);
  Busy->setObjectName(QStringLiteral("Busy"));
  // A range of 0 to 0 turns the bar into a busy indicator with no fill amount.
  Busy->setRange(0, 0);
  Busy->setTextVisible(false);
  layout->addWidget(Busy);
  List = new QTreeWidget(this);
  List->setObjectName(QStringLiteral("List"));
  List->setRootIsDecorated(false);
  // A path that does not fit keeps its end, where the owner and the folder names are.
  List->setTextElideMode(Qt::ElideMiddle);
  // Several finds can be chosen at once; UseSelected hands each of them on in turn.
  List->setSelectionMode(QAbstractItemView::ExtendedSelection);
  List->setHeaderLabels({Translated("Kind"), Translated("Owner"), Translated("Contents"),
                         Translated("Last change"), Translated("Path")});
  List->header()->setStretchLastSection(true);
  layout->addWidget(List, 1);
  auto* buttons = new QHBoxLayout;
  ButtonSearch = new QPushButton(Translated("S&earch"), this);
  ButtonSearch->setObjectName(QStringLiteral("ButtonSearch"));
  ButtonSearch->setVisible(false);
  buttons->addWidget(ButtonSearch);
  ButtonSource = new QPushButton(Translated("Use as &Source"), this);
  ButtonSource->setObjectName(QStringLiteral("ButtonSource"));
  ButtonTarget = new QPushButton(Translated("Use as &Target"), this);
  ButtonTarget->setObjectName(QStringLiteral("ButtonTarget"));
  ButtonStop = new QPushButton(Translated("S&top"), this);
  ButtonStop->setObjectName(QStringLiteral("ButtonStop"));
  ButtonClose = new QPushButton(Translated("&Close"), this);
  ButtonClose->setObjectName(QStringLiteral("ButtonClose"));
  buttons->addWidget(ButtonSource);
  buttons->addWidget(ButtonTarget);
  buttons->addStretch(1);
  buttons->addWidget(ButtonStop);
  buttons->addWidget(ButtonClose);
  layout->addLayout(buttons);
  ButtonSource->setToolTip(
      Translated("Fills the source field of each chosen find (a table, an XML or QIP history "
                 "folder, a contact list)"));
  ButtonTarget->setToolTip(
      Translated("Fills the target field of each chosen XML or QIP history folder"));
  connect(ButtonSource, &QPushButton::clicked, this, [this] { UseSelected(false); });
  connect(ButtonTarget, &QPushButton::clicked, this, [this] { UseSelected(true); });
  connect(ButtonStop, &QPushButton::clicked, this, &TFindHistoriesDialog::StopSearch);
  connect(ButtonSearch, &QPushButton::clicked, this, &TFindHistoriesDialog::Start);
  connect(ButtonClose, &QPushButton::clicked, this, &QDialog::reject);
  connect(List, &QTreeWidget::itemSelectionChanged, this, &TFindHistoriesDialog::UpdateButtons);
  connect(List, &QTreeWidget::itemDoubleClicked, this, [this] { UseSelected(false); });
  // The worker only stores its progress under FLock. This timer, running on the dialog's thread
  // every 100 ms, copies those values into Status, so the label is touched only from the dialog's
  // thread and changes at most ten times a second.
  FTicker = new QTimer(this);
  FTicker->setInterval(100);
  connect(FTicker, &QTimer::timeout, this, [this] {
    std::lock_guard lock(FLock);
    Status->setText(Translated("Searching %1 (%2 folders, %3 found)")
                        .arg(ToQString(FFolder))
                        .arg(FFolderCount)
                        .arg(FFindCount));
  });
  resize(860, 420);
  UpdateButtons();
}

// Setting FStop lets the running FindHistories end early, and joining waits for it before the
// members it uses are destroyed.
TFindHistoriesDialog::~TFindHistoriesDialog() {
  FStop = true;
  if (FThread.joinable()) FThread.join();
}

// The bar goes from busy to an empty 0-of-1 state, so nothing moves while the dialog waits for the
// user to press Search.
void TFindHistoriesDialog::SetOffer(const QString& Offer) {
  Status->setText(Offer);
  ButtonSearch->setVisible(true);
  ButtonSearch->setDefault(true);
  ButtonSearch->setFocus();
  Busy->setRange(0, 1);
  Busy->setValue(0);
}

void TFindHistoriesDialog::Start() {
  // Once started, the thread stays joinable until the destructor, so a second call does nothing
  // even after the search has finished.
  if (FThread.joinable()) return;
  ButtonSearch->setVisible(false);
  Busy->setRange(0, 0);
  Status->setText(Translated("Searching..."));
  FTicker->start();
  // The thread reads FRoots and FStop, and writes progress only through the callback under FLock;
  // its result reaches the dialog only through the queued Finish call.
  FThread = std::thread([this] {
    TFindResult result =
        FindHistories(FRoots, {}, &FStop,
                      [this](const std::string& folder, std::uint64_t folders, std::size_t finds) {
                        std::lock_guard lock(FLock);
                        FFolder = folder;
                        FFolderCount = folders;
                        FFindCount = finds;
                      });
    // The destructor joins this thread, so the dialog is there while it is queued; a call that
    // arrives after the dialog is gone is dropped by Qt with its receiver.
    QMetaObject::invokeMethod(
        this, [this, result = std::move(result)]() mutable { Finish(std::move(result)); },
        Qt::QueuedConnection);
  });
  UpdateButtons();
}

void TFindHistoriesDialog::Finish(TFindResult result) {
  // FDone ends Searching() and disables Stop; the thread itself is still joined only by the
  // destructor.
  FDone = true;
  FTicker->stop();
  Busy->setRange(0, 1);
  Busy->setValue(1);
  FFound = std::move(result.Found);
  const QLocale locale;
  // Rows are appended in FFound order, so a row's index is its find's index; UseSelected and
  // UpdateButtons depend on this.
  for (const TFoundHistory& found : FFound) {
    auto* item = new QTreeWidgetItem(List);
    item->setText(0, HistoryKindName(found.Kind));
    item->setText(1, ToQString(found.Owner));
    item->setText(2, HistoryContents(found));
    item->setText(
        3, locale.toString(QDateTime::fromSecsSinceEpoch(found.LastChange), QLocale::ShortFormat));
    item->setText(4, ToQString(found.Path));
    item->setToolTip(4, ToQString(found.Path));
  }
  // Only the first four columns are sized to their text; the Path column stretches to fill the
  // rest.
  for (int column = 0; column < 4; ++column) List->resizeColumnToContents(column);
  QString text =
      Translated("Found %1 histories in %2 folders.").arg(FFound.size()).arg(result.FolderCount);
  // If the search was both stopped and timed out, only the stop is reported.
  if (result.Stopped)
    text += QStringLiteral(" ") + Translated("The search was stopped.");
  else if (result.TimedOut)
    text += QStringLiteral(" ") + Translated("The search took too long and was ended early.");
  if (FFound.empty())
    text += QStringLiteral(" ") +
            Translated("Choose the paths with the File menu, or drop a file or folder on a field.");
  else
    text += QStringLiteral(" ") + Translated("Choose a find and how to use it.");
  Status->setText(text);
  UpdateButtons();
  emit SearchFinished();
}

void TFindHistoriesDialog::UseSelected(bool asTarget) {
  // Each selected row is mapped back to its find by row index, and rows outside FFound are
  // skipped. For "Use as Target" only XML or QIP folders pass. FUse is called once for each
  // remaining find, or not at all when it is empty.
  for (QTreeWidgetItem* item : List->selectedItems()) {
    const int row = List->indexOfTopLevelItem(item);
    if (row < 0 || static_cast<std::size_t>(row) >= FFound.size()) continue;
    const TFoundHistory& found = FFound[static_cast<std::size_t>(row)];
    const bool folder = found.Kind == hkXmlTree || found.Kind == hkQipFolder;
    if (asTarget && !folder) continue;
    if (FUse) FUse(found, asTarget);
  }
}

void TFindHistoriesDialog::UpdateButtons() {
  // Source needs any selection. Target needs at least one selected folder find. Stop needs a
  // search that has started, has not finished, and has not yet been asked to stop.
  bool any = false, folder = false;
  for (QTreeWidgetItem* item : List->selectedItems()) {
    any = true;
    const int row = List->indexOfTopLevelItem(item);
    if (row >= 0 && static_cast<std::size_t>(row) < FFound.size()) {
      const THistoryKind kind = FFound[static_cast<std::size_t>(row)].Kind;
      folder = folder || kind == hkXmlTree || kind == hkQipFolder;
    }
  }
  ButtonSource->setEnabled(any);
  ButtonTarget->setEnabled(folder);
  ButtonStop->setEnabled(FThread.joinable() && !FDone && !FStop);
}

void TFindHistoriesDialog::StopSearch() {
  // Only raises the flag; the thread ends on its own, and its Finish reports the search as
  // stopped.
  FStop = true;
  UpdateButtons();
}

void TFindHistoriesDialog::reject() {
  // Close and Escape both stop the search before the dialog hides; the thread is joined later, in
  // the destructor.
  StopSearch();
  QDialog::reject();
}

}  // namespace parlovex
