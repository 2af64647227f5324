// Every kind of window, the menus and the dialogs a user reaches fit the
// screen they open on and show their texts whole. CTest runs these tests on a
// 1280 x 800 screen of their own at QT_SCALE_FACTOR 1 and 2 (a window of
// 750 x 620 does not fit the 640 x 400 logical pixels of the second); the
// screens go to fit-<screen>-scale<N>-<what>.png in the build folder.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QRegularExpression>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <functional>

#include "app/GeneralDialogs.h"
#include "app/ScreenFit.h"
#include "app/TLogWindow.h"
#include "app/TQuarvelApplication.h"
#include "app/TTable.h"
#include "app/TTextWindow.h"
#include "app/TToolWindow.h"
#include "app/TUpdateApplicationDialog.h"
#include "interface/getNumberOfSlicesDialog.h"
#include "app/WindowsMenu.h"
#include "crystal/TCrystal.h"
#include "crystal/TCrystalFromRecord.h"
#include "crystalwindow/CrystalWindows.h"
#include "crystalwindow/TClipboardWindow.h"
#include "crystalwindow/TCrystalWindow.h"
#include "tests/common/TestSupport.h"
#include "volumedisplay/TCreate3DSurfaceDialog.h"

namespace {

QScreen* Screen() { return QGuiApplication::primaryScreen(); }

QString ScaleName() { return qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")); }

void SaveScreen(const QString& what) {
  QCoreApplication::processEvents();
  const QImage picture = Screen()->grabWindow(0).toImage();
  const QSize device = Screen()->geometry().size() * Screen()->devicePixelRatio();
  picture.save(QDir(QStringLiteral(QUARVEL_TEST_OUTPUT_DIR))
                   .filePath(QStringLiteral("fit-%1x%2-scale%3-%4.png")
                                 .arg(device.width())
                                 .arg(device.height())
                                 .arg(ScaleName(), what)));
}

bool WaitExposed(QWidget* w) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < 10000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (w->windowHandle() && w->windowHandle()->isExposed()) {
      for (int i = 0; i < 10; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      return true;
    }
  }
  return false;
}

// The window with its frame lies inside the part of the screen windows may use.
void ExpectInsideScreen(QWidget* w, const char* what) {
  const QRect available = Screen()->availableGeometry();
  EXPECT_TRUE(available.contains(w->frameGeometry()))
      << what << ": frame " << w->frameGeometry().x() << "," << w->frameGeometry().y() << " "
      << w->frameGeometry().width() << "x" << w->frameGeometry().height() << " outside " << available.width() << "x"
      << available.height();
}

// No visible label, check box or radio button is narrower or lower than its text.
void ExpectTextsWhole(QWidget* w, const char* what) {
  for (QLabel* label : w->findChildren<QLabel*>()) {
    if (!label->isVisibleTo(w) || label->text().isEmpty()) continue;
    const QString name = label->objectName() + " \"" + label->text() + "\"";
    if (label->wordWrap()) {
      EXPECT_LE(label->heightForWidth(label->width()), label->height()) << what << ": " << name.toStdString();
    } else {
      EXPECT_LE(label->sizeHint().width(), label->width()) << what << ": " << name.toStdString();
      EXPECT_LE(label->minimumSizeHint().height(), label->height()) << what << ": " << name.toStdString();
    }
  }
  for (QAbstractButton* box : w->findChildren<QAbstractButton*>()) {
    if (!box->isVisibleTo(w) || !(qobject_cast<QCheckBox*>(box) || qobject_cast<QRadioButton*>(box))) continue;
    EXPECT_LE(box->sizeHint().width(), box->width()) << what << ": " << box->text().toStdString();
  }
}

// Runs `open`, which shows a modal dialog, and hands the dialog, once it is on
// screen, to `inspect`; then cancels it.
void WithModalDialog(const std::function<void()>& open, const std::function<void(QDialog*)>& inspect) {
  bool seen = false;
  QTimer poll;
  poll.setInterval(20);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog || seen) return;
    seen = true;
    poll.stop();
    EXPECT_TRUE(WaitExposed(dialog));
    inspect(dialog);
    dialog->reject();
  });
  poll.start();
  open();
  EXPECT_TRUE(seen) << "no dialog";
}

void CheckDialog(QDialog* dialog, const char* what) {
  SCOPED_TRACE(what);
  ExpectInsideScreen(dialog, what);
  ExpectTextsWhole(dialog, what);
  SaveScreen(QString::fromLatin1(what));
}

class ScreenFit : public ::testing::Test {
 protected:
  void SetUp() override {
    gTheApp->hideAboutScreen();
    // An earlier test may have left the palette hidden.
    if (!gToolWindow) gToolWindow = new TToolWindow;
    gToolWindow->show();
    // The dialogs themselves, not the test's script.
    InstallApplicationMessages();
  }
  void TearDown() override {
    for (TWindow* w : QList<TWindow*>(qWindowList)) {
      if (auto* c = qobject_cast<TCrystalWindow*>(w); c && c->crystal) c->crystal->modified = false;
      if (w != gLogWindow) delete w;
    }
    gFrontWindow = nullptr;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SetUserMessageHandler(&ScriptedMessages());
  }

  static TCrystalWindow* OpenSilicon() {
    const QString path = TestDataDir("crystal") + "/silicon.cif";
    TCrystalWindow* w = MakeCrystalDocumentWindow(FromDocument(path), path);
    w->show();
    AddWindowToWindowsMenu(w);
    return w;
  }
};

TEST_F(ScreenFit, TheTestRunsOnTheScreenItWasMeantFor) {
  // Set by the CTest entries that run these tests on their own screen.
  const QString expected = qEnvironmentVariable("QUARVEL_EXPECT_SCREEN");
  if (expected.isEmpty()) GTEST_SKIP() << "on whatever screen the run has";
  const QSize device = Screen()->geometry().size() * Screen()->devicePixelRatio();
  EXPECT_EQ(QStringLiteral("%1x%2").arg(device.width()).arg(device.height()), expected);
  EXPECT_DOUBLE_EQ(Screen()->devicePixelRatio(), ScaleName().toDouble());
}

TEST(ScreenFitRule, FrameShrinksThenMovesInside) {
  const QRect screen(0, 0, 640, 400);
  const QMargins frame(4, 30, 4, 4);
  struct Case {
    QRect window;
    QSize minimum;
    QRect fitted;
  } cases[] = {
      // A document window of the cascade on a 2x screen: shorter, then up.
      {QRect(53, 170, 750, 620), QSize(0, 0), QRect(4, 30, 632, 366)},
      // Fits already: unchanged.
      {QRect(100, 100, 300, 200), QSize(0, 0), QRect(100, 100, 300, 200)},
      // Off the right edge but small enough: moves left only.
      {QRect(600, 50, 200, 100), QSize(0, 0), QRect(436, 50, 200, 100)},
      // A minimum larger than the room wins; the top-left corner stays reachable.
      {QRect(200, 200, 900, 500), QSize(700, 380), QRect(4, 30, 700, 380)},
  };
  for (const Case& c : cases) EXPECT_EQ(FitFrameInside(c.window, frame, screen, c.minimum), c.fitted);
  // A dialog its parent still places keeps its corner and only shrinks.
  EXPECT_EQ(FitFrameInside(QRect(53, 170, 750, 620), frame, screen, QSize(), true), QRect(53, 170, 632, 366));
}

TEST_F(ScreenFit, EveryWindowKindOpensInsideTheScreen) {
  if (QGuiApplication::platformName() == QLatin1String("offscreen")) GTEST_SKIP() << "needs a display";
  struct Kind {
    const char* name;
    std::function<QWidget*()> make;
  } kinds[] = {
      {"palette", [] { return static_cast<QWidget*>(gToolWindow); }},
      {"log-window",
       [] {
         if (!gLogWindow) new TLogWindow;
         gLogWindow->show();
         gLogWindow->AddText("Quarvel log\n");
         return static_cast<QWidget*>(gLogWindow);
       }},
      {"crystal-window", [] { return static_cast<QWidget*>(OpenSilicon()); }},
      {"text-window",
       [] {
         auto* w = new TTextWindow("Notes");
         w->show();
         return static_cast<QWidget*>(w);
       }},
      {"clipboard-window",
       [] {
         auto* picture = new QImage(900, 700, QImage::Format_RGB32);
         picture->fill(Qt::darkCyan);
         auto* w = new TClipboardWindow(picture, nullptr);
         w->show();
         return static_cast<QWidget*>(w);
       }},
      {"table",
       [] {
         auto* w = new TTable(static_cast<TCommander*>(nullptr));
         w->show();
         return static_cast<QWidget*>(w);
       }},
      {"plain-window",
       [] {
         auto* w = new TWindow(nullptr);
         w->setWindowTitle("Brillouin Zone");
         w->show();
         return static_cast<QWidget*>(w);
       }},
  };
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    QWidget* w = kind.make();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(WaitExposed(w));
    ExpectInsideScreen(w, kind.name);
    ExpectTextsWhole(w, kind.name);
    SaveScreen(QString::fromLatin1(kind.name));
  }
}

TEST_F(ScreenFit, MenusOpenInsideTheScreenWithTheirTextsAsMeant) {
  if (QGuiApplication::platformName() == QLatin1String("offscreen")) GTEST_SKIP() << "needs a display";
  TCrystalWindow* w = OpenSilicon();
  ASSERT_TRUE(WaitExposed(w));
  w->activateWindow();
  QMenuBar* bar = w->menuBar();
  for (QAction* item : bar->actions()) {
    QMenu* menu = item->menu();
    ASSERT_NE(menu, nullptr);
    SCOPED_TRACE(menu->title().toStdString());
    menu->popup(bar->mapToGlobal(bar->actionGeometry(item).bottomLeft()));
    ASSERT_TRUE(WaitExposed(menu));
    const QRect available = Screen()->availableGeometry();
    EXPECT_TRUE(available.contains(menu->geometry()));
    SaveScreen(QStringLiteral("menu-") + menu->objectName());
    menu->hide();
    // An ampersand meant as a character is doubled; a single one before a
    // blank would underline the blank and hide the ampersand.
    for (QAction* a : menu->actions())
      EXPECT_FALSE(a->text().contains(QRegularExpression(QStringLiteral("(^|[^&])&(&&)*[ ]")))) << a->text().toStdString();
  }
}

TEST_F(ScreenFit, DialogsOpenInsideTheScreenWithTheirLabelsWhole) {
  if (QGuiApplication::platformName() == QLatin1String("offscreen")) GTEST_SKIP() << "needs a display";
  TCrystalWindow* crystal = OpenSilicon();
  ASSERT_TRUE(WaitExposed(crystal));
  gFrontWindow = crystal;
  // Randomize Atoms asks for the amplitude.
  WithModalDialog([crystal] { crystal->doCommandRandomizeAtoms(); },
                  [](QDialog* d) { CheckDialog(d, "randomize"); });
  WithModalDialog([crystal] { crystal->doCommandShowCrystalData(); },
                  [](QDialog* d) { CheckDialog(d, "crystal-data"); });
  // The pattern options: laid out, scrolled when the screen is too small.
  WithModalDialog([crystal] { crystal->doCommandCreateKinematicalCBEDPattern(); },
                  [](QDialog* d) { CheckDialog(d, "cbed-options"); });
  WithModalDialog([crystal] { crystal->doCommandCreatePowderDiffractionPattern(); },
                  [](QDialog* d) { CheckDialog(d, "ring-options"); });
  WithModalDialog([crystal] { crystal->doCommandExtendCrystal(); },
                  [](QDialog* d) { CheckDialog(d, "extend-crystal"); });
  WithModalDialog([crystal] { crystal->doCommandDrawNumberOfUnitCells(); },
                  [](QDialog* d) { CheckDialog(d, "number-of-unit-cells"); });
  {
    // The plane control is modeless.
    crystal->doCommandEditPlane();
    auto* plane = qobject_cast<QDialog*>(crystal->planeDialog.data());
    ASSERT_NE(plane, nullptr);
    ASSERT_TRUE(WaitExposed(plane));
    CheckDialog(plane, "plane");
    plane->hide();
  }
  WithModalDialog([] { gTheApp->doCommandCreateNanotube(); }, [](QDialog* d) { CheckDialog(d, "nanotube"); });
  WithModalDialog([] { gTheApp->doCommandCreateCubeOctahedralParticle(); },
                  [](QDialog* d) { CheckDialog(d, "cube-octahedral-particle"); });
  WithModalDialog([] { gTheApp->doCommandCreateIcosahedralParticle(); },
                  [](QDialog* d) { CheckDialog(d, "icosahedral-particle"); });
  WithModalDialog([] { gTheApp->doCommandCreateIcosiDodecahedralParticle(); },
                  [](QDialog* d) { CheckDialog(d, "icosidodecahedral-particle"); });
  WithModalDialog([] { TwoButtonDialog("There are Hidden Atoms. Include in the Unit Cell?", "Yes", "No", nullptr); },
                  [](QDialog* d) { CheckDialog(d, "question"); });
  WithModalDialog([] { PromptInteger("Frame Time Duration in msec:", 20); },
                  [](QDialog* d) { CheckDialog(d, "frame-time"); });
  WithModalDialog([] { PutMessage("Unable to open file"); }, [](QDialog* d) { CheckDialog(d, "message"); });
  WithModalDialog(
      [] {
        int slices = 4;
        getNumberOfSlices(8, slices, nullptr);
      },
      [](QDialog* d) { CheckDialog(d, "number-of-slices"); });
  WithModalDialog(
      [] {
        SurfaceCreateParameters surface{0.5f, 0.6f, QColor(Qt::blue), false};
        TCreate3DSurfaceDialog dialog(&surface);
        dialog.exec();
      },
      [](QDialog* d) { CheckDialog(d, "create-surface"); });
  WithModalDialog(
      [] {
        TUpdateApplicationDialog update(QStringLiteral("2.0.0"), QStringLiteral("2.1.0"));
        update.exec();
      },
      [](QDialog* d) { CheckDialog(d, "update"); });
  {
    TTimeBar progress(QStringLiteral("Computing the diffraction pattern of a large crystal"));
    ASSERT_TRUE(WaitExposed(&progress));
    CheckDialog(&progress, "progress");
  }
}

}  // namespace
