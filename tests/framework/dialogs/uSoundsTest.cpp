// The sounds dialog driven as a user would: switching event sounds off and on, "Play", OK and
// Cancel; and the switches kept in the settings file and honoured when a sound is played.
#include "framework/dialogs/uSounds.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "framework/dialogs/uSound.h"
#include "support/TempDir.h"

namespace parlovex {
namespace {

using test::TempDir;

// Runs action on the dialog as soon as it is shown.
void OnDialog(std::function<void(TfSounds&)> action) {
  QTimer::singleShot(0, [action] {
    TfSounds* d = VisibleSoundsDialog();
    ASSERT_NE(d, nullptr);
    action(*d);
  });
}

QTreeWidgetItem* Row(TfSounds& d, const char* windowsName) {
  for (int i = 0; i < d.ListSounds->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = d.ListSounds->topLevelItem(i);
    if (item->data(0, Qt::UserRole).toString() == QString::fromLatin1(windowsName)) return item;
  }
  return nullptr;
}

// A fresh settings file, every sound on, and the sounds played recorded instead of heard.
class SoundsTest : public ::testing::Test {
 protected:
  SoundsTest() : fileName(dir.dir() + "Parlovex.ini") {
    StartMainIni(fileName);
    for (const TEventSound& sound : EventSounds()) SetSoundEnabled(sound.WindowsName, true);
    SetSoundPlayer([this](std::string_view name) { played.emplace_back(name); });
  }
  ~SoundsTest() override {
    SetSoundPlayer({});
    for (const TEventSound& sound : EventSounds()) SetSoundEnabled(sound.WindowsName, true);
    StopMainIni();
  }
  TempDir dir;
  std::string fileName;
  std::vector<std::string> played;
};

TEST_F(SoundsTest, ListsEveryEventSoundWithItsSwitch) {
  OnDialog([](TfSounds& d) {
    ASSERT_EQ(d.ListSounds->topLevelItemCount(), static_cast<int>(EventSounds().size()));
    for (const TEventSound& sound : EventSounds()) {
      QTreeWidgetItem* row = Row(d, std::string(sound.WindowsName).c_str());
      ASSERT_NE(row, nullptr) << sound.WindowsName;
      EXPECT_EQ(row->checkState(0), Qt::Checked);
      EXPECT_EQ(row->text(1).toStdString(), sound.FreedesktopName);
    }
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Sounds"));
    d.ButtonCancel->click();
  });
  ShowSoundsDialog(nullptr);
  EXPECT_EQ(VisibleSoundsDialog(), nullptr);
}

TEST_F(SoundsTest, OkKeepsTheSwitchesInTheSettingsAndPlayingHonoursThem) {
  OnDialog([](TfSounds& d) {
    Row(d, "SystemHand")->setCheckState(0, Qt::Unchecked);
    d.ButtonOK->click();
  });
  ShowSoundsDialog(nullptr);
  EXPECT_FALSE(SoundEnabled("SystemHand"));
  EXPECT_TRUE(SoundEnabled("SystemAsterisk"));

  PlayWindowsSound("SystemHand");
  PlayWindowsSound("SystemAsterisk");
  PlayWindowsSound("NoSuchEvent");
  EXPECT_EQ(played, std::vector<std::string>{"dialog-information"});

  // The next start reads them back from the file.
  StopMainIni();
  SetSoundEnabled("SystemHand", true);
  StartMainIni(fileName);
  RWSounds(*MainIni, false);
  EXPECT_FALSE(SoundEnabled("SystemHand"));
  EXPECT_TRUE(SoundEnabled("SystemQuestion"));
  EXPECT_FALSE(MainIni->ReadBool("Sounds", "SystemHand", true));
}

TEST_F(SoundsTest, CancelChangesNothingAndPlayPlaysTheSelectedSoundEvenWhenOff) {
  SetSoundEnabled("SystemQuestion", false);
  OnDialog([](TfSounds& d) {
    QTreeWidgetItem* question = Row(d, "SystemQuestion");
    EXPECT_EQ(question->checkState(0), Qt::Unchecked);
    d.ListSounds->setCurrentItem(question);
    d.ButtonPlay->click();
    Row(d, "SystemAsterisk")->setCheckState(0, Qt::Unchecked);
    question->setCheckState(0, Qt::Checked);
    d.ButtonCancel->click();
  });
  ShowSoundsDialog(nullptr);
  EXPECT_EQ(played, std::vector<std::string>{"dialog-question"});
  EXPECT_FALSE(SoundEnabled("SystemQuestion"));
  EXPECT_TRUE(SoundEnabled("SystemAsterisk"));
  EXPECT_FALSE(MainIni->ValueExists("Sounds", "SystemAsterisk"));
}

TEST_F(SoundsTest, SwitchesStoredByHandAreShown) {
  MainIni->WriteBool("Sounds", "SystemExclamation", false);
  OnDialog([](TfSounds& d) {
    EXPECT_EQ(Row(d, "SystemExclamation")->checkState(0), Qt::Unchecked);
    EXPECT_EQ(Row(d, "SystemHand")->checkState(0), Qt::Checked);
    d.ButtonCancel->click();
  });
  ShowSoundsDialog(nullptr);
}

// A machine without a sound server or an ALSA playback device plays nothing (libcanberra would
// print error lines); a socket in the runtime folder or a playback device is enough.
TEST(SoundOutput, PresentOnlyWithAServerOrAPlaybackDevice) {
  TempDir dir;
  dir.write("snd/controlC0", "");
  dir.write("snd/pcmC0D0c", "");  // a capture device only
  const std::string runtime = dir.dir() + "run/";
  std::filesystem::create_directories(runtime + "pulse");
  EXPECT_FALSE(SoundOutputPresent(runtime, dir.dir() + "snd/", ""));
  EXPECT_FALSE(SoundOutputPresent("", dir.dir() + "missing/", ""));
  EXPECT_TRUE(SoundOutputPresent("", dir.dir() + "missing/", "unix:/tmp/pulse"));
  // A plain file named like the socket is no server.
  dir.write("run/pipewire-0", "");
  EXPECT_FALSE(SoundOutputPresent(runtime, dir.dir() + "snd/", ""));
  const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(socket, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = runtime + "pulse/native";
  ASSERT_LT(path.size(), sizeof address.sun_path);
  path.copy(address.sun_path, path.size());
  ASSERT_EQ(::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  EXPECT_TRUE(SoundOutputPresent(runtime, dir.dir() + "snd/", ""));
  dir.write("snd/pcmC0D0p", "");
  EXPECT_TRUE(SoundOutputPresent("", dir.dir() + "snd/", ""));
  ::close(socket);
}

}  // namespace
}  // namespace parlovex
