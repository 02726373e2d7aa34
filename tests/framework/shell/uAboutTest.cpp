/*
 * Tests the about dialog TfAbout: the labels it fills from the project information, the link that
 * hands the web address to the shell opener, and ShowAbout running the dialog modally until OK is
 * clicked.
 */
#include "framework/shell/uAbout.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <string>
#include <vector>

#include "framework/core/uProjectInfo.h"
#include "framework/shell/uShellExecute.h"

namespace parlovex {
namespace {

std::string Row(const TfAbout& about, const char* name) {
  QLabel* label = about.Row(name);
  // A missing row shows as "<missing>" in the failed comparison instead of dereferencing null.
  return label == nullptr ? std::string("<missing>") : label->text().toStdString();
}

TEST(About, ShowsTheProjectInformation) {
  TfAbout about;
  EXPECT_EQ(Row(about, "ProductName"), "Parlovex");
  EXPECT_EQ(Row(about, "Description"), ProjectInfo(piFileDescription));
  EXPECT_EQ(Row(about, "Version"), "Version: " + std::string(PARLOVEX_PROJECT_VERSION));
  EXPECT_EQ(Row(about, "Company"), "Company: Tarvok");
  EXPECT_EQ(Row(about, "Release"), "Release: " + ProjectInfo(piRelease));
  EXPECT_FALSE(ProjectInfo(piRelease).empty());
  const std::string web = ProjectInfo(piWeb);
  EXPECT_EQ(Row(about, "Web"), "<a href=\"" + web + "\">" + web + "</a>");
  ASSERT_NE(about.findChild<QLabel*>(QStringLiteral("Logo")), nullptr);
  EXPECT_FALSE(about.findChild<QLabel*>(QStringLiteral("Logo"))->pixmap().isNull());
}

TEST(About, WebAddressOpensInTheBrowser) {
  std::vector<std::string> opened;
  TShellOpener previous = SetShellOpener([&opened](const QUrl& url) {
    opened.push_back(url.toString().toStdString());
    return true;
  });
  TfAbout about;
  emit about.Row("Web")->linkActivated(QString::fromStdString(ProjectInfo(piWeb)));
  // The previous opener goes back right after the click, so later tests get the usual one again.
  SetShellOpener(previous);
  EXPECT_EQ(opened, std::vector<std::string>{ProjectInfo(piWeb)});
}

TEST(About, ShowAboutIsModalAndClosesWithOK) {
  bool seen = false;
  // The zero-delay timer fires only once ShowAbout's modal loop runs events, so it finds the
  // visible dialog and clicks OK. If no modal TfAbout is found, seen stays false.
  QTimer::singleShot(0, [&seen] {
    auto* about = qobject_cast<TfAbout*>(QApplication::activeModalWidget());
    if (about == nullptr) return;
    seen = about->isVisible();
    about->findChild<QPushButton*>(QStringLiteral("OK"))->click();
  });
  ShowAbout(nullptr);
  EXPECT_TRUE(seen);
}

}  // namespace
}  // namespace parlovex
