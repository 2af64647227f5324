// Every command of the shared menus, in front of every kind of document
// window the program has: an enabled command acts (opens a window or dialog,
// asks or tells the user something, changes the document, its view, the
// clipboard, the settings or a file), and a command whose part of the program
// is missing is disabled with a tip saying what it needs. None is silent.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCryptographicHash>
#include <QDialog>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSettings>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "app/ImageMenu.h"
#include "app/TClipboard.h"
#include "app/TLogWindow.h"
#include "app/TQuarvelApplication.h"
#include "app/TTable.h"
#include "app/TTextWindow.h"
#include "app/TToolWindow.h"
#include "app/UnavailableCommands.h"
#include "crystal/TCrystal.h"
#include "crystal/TCrystalFromRecord.h"
#include "crystalwindow/CrystalWindows.h"
#include "crystalwindow/TClipboardWindow.h"
#include "crystalwindow/TCrystalWindow.h"
#include "image/TImage.h"
#include "imagewindow/TGraphWindow.h"
#include "imagewindow/TImageWindow.h"
#include "interface/TCrossSection.h"
#include "interface/TInterface.h"
#include "interfacewindow/TCrossSectionWindow.h"
#include "interfacewindow/TInterfaceWindow.h"
#include "tests/common/TestSupport.h"
#include "tests/program/gl/WindowKinds.h"

namespace {
using namespace windowkinds;

// What a user could notice: the windows on screen and their titles, the front
// window's picture, messages and dialogs, the clipboards, the settings and the
// palette's tool.
struct TSeen {
  QStringList windows;
  QByteArray frontPicture;
  size_t messages = 0;
  QByteArray settings;
  const void* clip = nullptr;
  qint64 desktopClip = 0;
  int tool = -1;
  void* front = nullptr;
  bool operator==(const TSeen& o) const {
    return windows == o.windows && frontPicture == o.frontPicture && messages == o.messages &&
           settings == o.settings && clip == o.clip && desktopClip == o.desktopClip && tool == o.tool &&
           front == o.front;
  }
};

TSeen Look() {
  QCoreApplication::processEvents();
  TSeen seen;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->isVisible() && !qobject_cast<QMenu*>(top))
      seen.windows << QStringLiteral("%1:%2:%3").arg(top->metaObject()->className(), top->windowTitle())
                          .arg(reinterpret_cast<quintptr>(top));
  seen.windows.sort();
  if (TWindow* w = gFrontWindow) {
    const QImage picture = w->grab().toImage();
    seen.frontPicture = QCryptographicHash::hash(
        QByteArray::fromRawData(reinterpret_cast<const char*>(picture.constBits()), int(picture.sizeInBytes())),
        QCryptographicHash::Sha1);
  }
  seen.messages = ScriptedMessages().captured.size();
  QSettings settings;
  for (const QString& key : settings.allKeys()) seen.settings += key.toUtf8() + "=" + settings.value(key).toString().toUtf8() + ";";
  seen.clip = gClipBoard ? gClipBoard->ClipObject() : nullptr;
  seen.desktopClip = QGuiApplication::clipboard()->image().cacheKey();
  seen.tool = gToolWindow ? GetCurrentTool() : -1;
  seen.front = gFrontWindow;
  return seen;
}

// Closes every modal dialog or pop-up that a command opens and names it.
class DialogCloser : public QObject {
 public:
  QStringList closed;
  DialogCloser() {
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, this, [this] {
      if (QWidget* modal = QApplication::activeModalWidget()) {
        closed << QString::fromLatin1(modal->metaObject()->className());
        if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
        else modal->close();
      }
      if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    });
    timer.start();
  }

 private:
  QTimer timer;
};

// Actions where choosing the option already chosen changes nothing, as a
// radio button would.
const QStringList kChoices = {"actionReal_Lattice", "actionReciprocal_Lattice", "actionReal_Reciprocal_Lattice",
                              "actionBall_and_Stick", "actionWire_Frame", "actionSpace_Filling", "actionNoColor",
                              "actionBlack", "actionWhite", "actionRed", "actionGreen", "actionBlue",
                              "actionGray_Scale_Palette", "actionBlack_Body_Palette", "actionRainbow_Palette",
                              "actionReset_Palette", "actionDisplay_Modulus", "actionDisplay_Phase",
                              "actionDisplay_Modulus_Square", "actionDisplay_Real_Part", "actionDisplay_Imaginary_Part"};

class MenuWalk : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    if (!gToolWindow) gToolWindow = new TToolWindow;
    gTheApp->hideAboutScreen();
  }
  void TearDown() override { CloseEverything(); }
};

TEST_P(MenuWalk, EveryEnabledCommandActsAndEveryMissingOneSaysWhatItNeeds) {
  const TWindowKind& kind = kWindowKinds[GetParam()];
  SCOPED_TRACE(kind.name);
  // The commands in the order the menus list them, each on a fresh window.
  std::vector<QString> names;
  for (QAction* a : SharedActions()) names.push_back(NameOf(a));
  int acted = 0;
  for (const QString& name : names) {
    CloseEverything();
    TWindow* window = kind.make();
    ASSERT_NE(window, nullptr);
    gFrontWindow = window;
    window->activateWindow();
    window->SetMenuItems();
    QAction* action = nullptr;
    for (QAction* a : SharedActions())
      if (NameOf(a) == name) action = a;
    if (!action) continue;  // the Windows-menu entry of a window closed since
    const QString tip = UnavailableTip(action->objectName());
    if (!tip.isEmpty()) {
      EXPECT_FALSE(action->isEnabled()) << name.toStdString();
      EXPECT_EQ(action->statusTip(), tip) << name.toStdString();
      EXPECT_EQ(action->toolTip(), tip) << name.toStdString();
      continue;
    }
    // Quitting is tested on its own; the entry of the front window in the
    // Windows menu is that window already; hidden entries are empty recent-file slots.
    if (action == gTheApp->actionQuit || !action->isVisible() || !action->isEnabled()) continue;
    if (action->parent() == gTheApp && action->objectName().isEmpty() && action != gTheApp->actionAbout) continue;
    if (window->windowsMenuAction == action) continue;
    const bool wasChecked = action->isChecked();
    const TSeen before = Look();
    DialogCloser closer;
    action->trigger();
    if (gFrontWindow) gFrontWindow->SetMenuItems();
    const TSeen after = Look();
    const bool choiceKept = wasChecked && action->isChecked() && kChoices.contains(action->objectName());
    const bool changed = !(before == after) || !closer.closed.isEmpty() || action->isChecked() != wasChecked;
    EXPECT_TRUE(changed || choiceKept) << "\"" << action->text().toStdString() << "\" (" << name.toStdString()
                                       << ") did nothing in a " << kind.name;
    acted += changed;
  }
  EXPECT_GT(acted, 5);
}

INSTANTIATE_TEST_SUITE_P(EveryWindowKind, MenuWalk, ::testing::Range(0, int(std::size(kWindowKinds))),
                         [](const ::testing::TestParamInfo<int>& info) {
                           QString name = QString::fromLatin1(kWindowKinds[info.param].name);
                           name.replace(' ', '_').replace('-', '_');
                           return name.toStdString();
                         });

}  // namespace
