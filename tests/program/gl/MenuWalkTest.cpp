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

namespace {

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

void Collect(QMenu* menu, std::vector<QAction*>& out) {
  for (QAction* a : menu->actions()) {
    if (a->isSeparator()) continue;
    if (a->menu()) Collect(a->menu(), out);
    else out.push_back(a);
  }
}

// Every menu of the set, the Image menu (shown by image and graph windows only) included.
std::vector<QAction*> SharedActions() {
  std::vector<QAction*> out;
  QList<QMenu*> menus = gTheApp->topLevelMenus();
  menus << ImageMenu();
  for (QMenu* menu : menus) Collect(menu, out);
  return out;
}

QString NameOf(QAction* a) { return a->objectName().isEmpty() ? a->text() : a->objectName(); }

void CloseEverything() {
  QCoreApplication::processEvents();
  for (TWindow* w : QList<TWindow*>(qWindowList)) {
    if (auto* c = qobject_cast<TCrystalWindow*>(w); c && c->crystal) c->crystal->modified = false;
    if (w != gLogWindow) delete w;
  }
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->isVisible() && top != gLogWindow && top != gToolWindow && !qobject_cast<QMenu*>(top)) top->hide();
  gFrontWindow = nullptr;
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

struct TWindowKind {
  const char* name;
  std::function<TWindow*()> make;
};

// The crystal the section windows are cut from; they keep copies of their own.
TCrystal* SiliconForSections() {
  static std::unique_ptr<TCrystal> silicon(FromDocument(TestDataDir("crystal") + "/silicon.at"));
  return silicon.get();
}

// A shown image of w x h pixels (a gradient; complex with a phase ramp) in the
// window Display opens for it.
TWindow* ShowImage(int w, int h, bool complex) {
  std::vector<float> values(size_t(w) * h * (complex ? 2 : 1));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const size_t i = size_t(y) * w + x;
      if (complex) {
        values[2 * i] = float(x + y);
        values[2 * i + 1] = float(x - y);
      } else {
        values[i] = float(x * x + 3 * y);
      }
    }
  auto* image = new TImage(w, h, values.data(), 90.0f, complex ? kComplexFloatData : kFloatData);
  image->SetName(QStringLiteral("gradient"));
  image->Display(nullptr, nullptr);
  image->modified = false;  // as a file just opened: closing asks nothing
  return gFrontWindow;
}

const TWindowKind kKinds[] = {
    {"crystal window",
     [] {
       const QString path = TestDataDir("crystal") + "/silicon.at";
       TCrystalWindow* w = MakeCrystalDocumentWindow(FromDocument(path), path);
       w->show();
       return static_cast<TWindow*>(w);
     }},
    {"plain window",
     [] {
       auto* w = new TWindow(nullptr);
       w->setWindowTitle("Brillouin Zone");
       w->show();
       return w;
     }},
    {"log window",
     [] {
       if (!gLogWindow) new TLogWindow;
       gLogWindow->show();
       gLogWindow->AddText("log\n");
       return static_cast<TWindow*>(gLogWindow);
     }},
    {"text window",
     [] {
       auto* w = new TTextWindow("Notes");
       w->show();
       return static_cast<TWindow*>(w);
     }},
    {"clipboard window",
     [] {
       auto* picture = new QImage(120, 80, QImage::Format_RGB32);
       picture->fill(Qt::darkCyan);
       auto* w = new TClipboardWindow(picture, nullptr);
       w->show();
       return static_cast<TWindow*>(w);
     }},
    {"table",
     [] {
       auto* w = new TTable(static_cast<TCommander*>(nullptr));
       w->show();
       return static_cast<TWindow*>(w);
     }},
    {"cross-section window",
     [] {
       CrossSectionViewRecord record = DefaultCrossSectionViewRecord(SiliconForSections());
       record.width = record.height = 20;
       return static_cast<TWindow*>(ShowCrossSection(new TCrossSection(SiliconForSections(), record)));
     }},
    {"image window", [] { return ShowImage(64, 48, false); }},
    {"complex image window", [] { return ShowImage(32, 32, true); }},
    {"graph window", [] { return ShowImage(128, 1, false); }},
    {"interface window",
     [] {
       TInterfaceRecord record;
       record.crystalA = record.crystalB = SiliconForSections();
       record.view.width = record.view.height = 20;
       return static_cast<TWindow*>(
           ShowInterface(new TInterface(SiliconForSections(), SiliconForSections(), record)));
     }},
};

class MenuWalk : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    if (!gToolWindow) gToolWindow = new TToolWindow;
    gTheApp->hideAboutScreen();
  }
  void TearDown() override { CloseEverything(); }
};

TEST_P(MenuWalk, EveryEnabledCommandActsAndEveryMissingOneSaysWhatItNeeds) {
  const TWindowKind& kind = kKinds[GetParam()];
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

INSTANTIATE_TEST_SUITE_P(EveryWindowKind, MenuWalk, ::testing::Range(0, int(std::size(kKinds))),
                         [](const ::testing::TestParamInfo<int>& info) {
                           QString name = QString::fromLatin1(kKinds[info.param].name);
                           name.replace(' ', '_').replace('-', '_');
                           return name.toStdString();
                         });

}  // namespace
