// The update check on Qt Network: one request per check, answered on the window thread.
#include "framework/shell/uWebUpdate.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <string_view>
#include <utility>

#include "framework/core/uLog.h"
#include "framework/core/uMsg.h"
#include "framework/core/uProjectInfo.h"
#include "framework/core/uStrings.h"
#include "framework/settings/uGlobalOptions.h"
#include "framework/settings/uWebUpdate.h"
#include "framework/shell/uShellExecute.h"

namespace parlovex {

namespace {

// The address this build checks, empty when it names none.
constexpr std::string_view kBuildUpdateAddress = PARLOVEX_UPDATE_ADDRESS;
constexpr std::string_view kCannotReceiveVersion = "%1, can not receive project version from %2!";
constexpr std::string_view kNoUpdateAddress =
    "This build of the program names no address to check for updates.";

struct TUpdateSettings {
  std::string Address;
  std::chrono::milliseconds Timeout = kUpdateTimeout;
};

TUpdateSettings& Settings() {
  static TUpdateSettings settings;
  return settings;
}

std::string WebAddress() {
  std::string web = ProjectInfo(piWeb);
  if (!web.empty() && web.back() != '/') web += '/';
  return web;
}

// Shows the outcome of a check. text is the checked version text, or empty with an error.
// A failed automatic check only goes to the log: the user did not ask for it, and a network
// that is down is no news worth a dialog.
void ShowOutcome(bool explicitCheck, const std::string& address, const std::string& version,
                 const std::string& error) {
  if (address.empty()) {
    if (explicitCheck) Information(kNoUpdateAddress);
    return;
  }
  if (!error.empty()) {
    const std::string params[] = {TrimBlanks(error), address};
    if (explicitCheck) {
      Warning(kCannotReceiveVersion, params);
    } else {
      MainLogAdd(ReplaceParams(kCannotReceiveVersion, params), mlWarning);
    }
    return;
  }
  const std::string& local = ProjectInfo(piProductVersion);
  // The version text passed CheckVersionText (digits, dots and a plain suffix), so it cannot
  // carry placeholders or markup into these messages.
  const int order = CompareVersions(version, local);
  if (order > 0) {
    const TDlgButton answer =
        Confirmation("New version " + version + " is available. Your version is " + local +
                         ". Do you want to download it?",
                     {mbYes, mbNo});
    if (answer == mbYes) ShellExecute(WebAddress() + ProjectInfo(piInternalName) + ".zip");
  } else if (order < 0) {
    Warning("You are using newer version " + local + " that version " + version + " on the web!");
  } else if (explicitCheck) {
    Information("You are using the latest version " + local + ".");
  }
}

// One check in flight. Owned by the application object (deleted with it at the latest) and
// deleting itself once its outcome is shown.
class TUpdateCheck final : public QObject {
 public:
  TUpdateCheck(bool explicitCheck, std::function<void()> finished)
      : QObject(QCoreApplication::instance()),
        FExplicit(explicitCheck),
        FFinished(std::move(finished)),
        FAddress(UpdateAddress()) {}

  void Start() {
    if (FAddress.empty()) {
      Finish({}, {});
      return;
    }
    MainLogAdd("Download file \"" + FAddress + "\"", mlDebug);
    const QUrl url(QString::fromStdString(FAddress), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QStringLiteral("https") && scheme != QStringLiteral("http"))) {
      Finish({}, "Not a web address");
      return;
    }
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(kUpdateMaxRedirects);
    request.setHeader(
        QNetworkRequest::UserAgentHeader,
        QString::fromStdString(ProjectInfo(piInternalName) + "/" + ProjectInfo(piProductVersion)));
    FReply = FManager.get(request);
    // Qt's own buffer stays small too, so a huge answer is never held in memory.
    FReply->setReadBufferSize(4096);
    connect(FReply, &QNetworkReply::readyRead, this, [this] { Receive(); });
    connect(FReply, &QNetworkReply::finished, this, [this] { Finished(); });
    FTimer.setSingleShot(true);
    connect(&FTimer, &QTimer::timeout, this, [this] {
      const auto seconds = std::chrono::ceil<std::chrono::seconds>(Settings().Timeout).count();
      Finish({}, "No answer within " + std::to_string(seconds) + " second" +
                     std::string(PluralSuffix(seconds)));
    });
    FTimer.start(Settings().Timeout);
  }

 private:
  void Receive() {
    if (FDone) return;
    FBody += FReply->read(static_cast<qint64>(kMaxVersionTextSize) + 1 - FBody.size());
    if (static_cast<std::size_t>(FBody.size()) > kMaxVersionTextSize) {
      Finish({}, CheckVersionText(std::string_view(FBody.constData(), FBody.size())).ErrorText);
    }
  }

  void Finished() {
    if (FDone) return;
    if (FReply->error() != QNetworkReply::NoError) {
      Finish({}, FReply->errorString().toStdString());
      return;
    }
    Receive();
    if (FDone) return;
    const TVersionText text = CheckVersionText(
        std::string_view(FBody.constData(), static_cast<std::size_t>(FBody.size())));
    Finish(text.Version, text.ErrorText);
  }

  // Ends the transfer (an unfinished one is aborted). The outcome is shown from the event loop,
  // never inside a signal of the reply or inside the caller of CheckForUpdate, so the modal
  // message cannot re-enter the transfer; then finished is called.
  void Finish(std::string version, std::string error) {
    FDone = true;
    FTimer.stop();
    if (FReply != nullptr) {
      FReply->disconnect(this);
      // Aborted from the event loop: aborting inside the reply's own readyRead upsets it.
      if (FReply->isRunning()) {
        QMetaObject::invokeMethod(FReply, &QNetworkReply::abort, Qt::QueuedConnection);
      }
      FReply->deleteLater();
      FReply = nullptr;
    }
    QMetaObject::invokeMethod(
        this,
        [this, version = std::move(version), error = std::move(error)] {
          ShowOutcome(FExplicit, FAddress, version, error);
          if (FFinished) FFinished();
          deleteLater();
        },
        Qt::QueuedConnection);
  }

  bool FExplicit;
  std::function<void()> FFinished;
  std::string FAddress;
  QNetworkAccessManager FManager;
  QNetworkReply* FReply = nullptr;  // owned by FManager
  QTimer FTimer;
  QByteArray FBody;
  bool FDone = false;
};

}  // namespace

std::string UpdateAddress() {
  const std::string& address = Settings().Address;
  return address.empty() ? std::string(kBuildUpdateAddress) : address;
}

bool AutomaticUpdateCheckDue(TDateTime now) {
  return !UpdateAddress().empty() && GlobalOptions().UpdateCheckDue(now);
}

void SetUpdateAddress(std::string address) {
  Settings().Address = std::move(address);
}

void SetUpdateTimeout(std::chrono::milliseconds timeout) {
  Settings().Timeout = timeout;
}

void CheckForUpdate(bool explicitCheck, std::function<void()> finished) {
  // Owned by the application object through its parent; it deletes itself when done.
  auto* check = new TUpdateCheck(explicitCheck, std::move(finished));
  check->Start();
}

}  // namespace parlovex
