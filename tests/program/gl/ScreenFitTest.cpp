// Every kind of window, the menus and the dialogs a user reaches fit the
// screen they open on and show their texts whole. CTest runs these tests on a
// 1280 x 800 screen of their own at QT_SCALE_FACTOR 1 and 2 (a window of
// 750 x 620 does not fit the 640 x 400 logical pixels of the second); the
// screens go to fit-<screen>-scale<N>-<what>.png in the build folder.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QRadioButton>
#include <QScrollArea>
#include <QScreen>
#include <QStyle>
#include <QTextDocument>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <functional>
#include <iostream>
#include <memory>
#include <set>

#include "app/DatabaseSearchWindowMaker.h"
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
#include "core/ElementTables.h"
#include "crystal/TCrystal.h"
#include "crystal/TCrystalFromRecord.h"
#include "crystalwindow/CrystalWindows.h"
#include "crystalwindow/TClipboardWindow.h"
#include "crystalwindow/TCrystalWindow.h"
#include "dialogs/TAtomDialog.h"
#include "dialogs/TAtomInfoDialog.h"
#include "dialogs/TBasisAtomsDialog.h"
#include "dialogs/TChooseFromMultipleCIFStructuresDialog.h"
#include "dialogs/TChooseUnitCellContentDialog.h"
#include "dialogs/TCubicSpacegroupDialog.h"
#include "dialogs/TGroupDialog.h"
#include "dialogs/THexagonalSpacegroupDialog.h"
#include "dialogs/TMonoclinicSpacegroupDialog.h"
#include "dialogs/TOrthorhombicSpacegroupDialog.h"
#include "dialogs/TPeriodicTableDialog.h"
#include "dialogs/TSymmopsDialog.h"
#include "dialogs/TTetragonalSpacegroupDialog.h"
#include "dialogs/TTrigonalSpacegroupDialog.h"
#include "diffraction/TDiffractionWindow.h"
#include "diffraction/TRecipLattice.h"
#include "tests/common/TestSupport.h"
#include "tests/diffraction/PatternTestSupport.h"
#include "tests/program/gl/WindowKinds.h"
#include "volume/TImage3D.h"
#include "volumedisplay/TCreate3DSurfaceDialog.h"
#include "volumedisplay/TCrystal3DSurfaceDisplayWindow.h"
#include "volumedisplay/TImage3DSurfaceDisplayWindow.h"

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

// No visible label, check box, radio button, push button or group box title
// is narrower or lower than its text, and no number field is too narrow for
// its value.
void ExpectTextsWhole(QWidget* w, const QString& what) {
  const std::string where = what.toStdString();
  for (QLabel* label : w->findChildren<QLabel*>()) {
    if (!label->isVisibleTo(w) || label->text().isEmpty()) continue;
    const std::string name = (label->objectName() + " \"" + label->text() + "\"").toStdString();
    if (label->wordWrap()) {
      EXPECT_LE(label->heightForWidth(label->width()), label->height()) << where << ": " << name;
      continue;
    }
    EXPECT_LE(label->sizeHint().width(), label->width()) << where << ": " << name;
    EXPECT_LE(label->minimumSizeHint().height(), label->height()) << where << ": " << name;
    const bool rich = label->textFormat() == Qt::RichText ||
                      (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
    if (rich) continue;
    QString shown = label->text();
    if (label->buddy()) shown.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    int widest = 0;
    for (const QString& line : shown.split('\n')) widest = std::max(widest, label->fontMetrics().horizontalAdvance(line));
    EXPECT_LE(widest, label->contentsRect().width() - 2 * label->margin()) << where << ": " << name;
  }
  for (QAbstractButton* button : w->findChildren<QAbstractButton*>()) {
    if (!button->isVisibleTo(w) || button->text().isEmpty()) continue;
    if (qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button)) {
      EXPECT_LE(button->sizeHint().width(), button->width()) << where << ": " << button->text().toStdString();
    } else if (qobject_cast<QPushButton*>(button)) {
      // A push button's hint has a width of style below which a short text
      // still shows whole: its text and the style's margins must fit.
      const QString text = QString(button->text()).remove(QRegularExpression(QStringLiteral("&(?!&)")));
      QStyle* style = button->style();
      const int icon = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
      const int needed = button->fontMetrics().horizontalAdvance(text) + icon +
                         2 * (style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button) / 2 +
                              style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button));
      EXPECT_LE(needed, button->width()) << where << ": button " << button->text().toStdString();
    }
  }
  for (QGroupBox* box : w->findChildren<QGroupBox*>()) {
    if (!box->isVisibleTo(w) || box->title().isEmpty()) continue;
    const int title = box->fontMetrics().horizontalAdvance(QString(box->title()).remove(QRegularExpression("&(?!&)")));
    EXPECT_LE(title, box->width()) << where << ": group " << box->title().toStdString();
  }
  // Numbers, vectors of numbers and spin box values: the whole value between
  // the frame and the line edit's own margins.
  static const QRegularExpression number(QStringLiteral("^[-+0-9.,eE ()/%]*[0-9][-+0-9.,eE ()/%]*$"));
  for (QLineEdit* edit : w->findChildren<QLineEdit*>()) {
    if (!edit->isVisibleTo(w)) continue;
    const bool inSpinBox = qobject_cast<QAbstractSpinBox*>(edit->parentWidget()) != nullptr;
    const QString text = edit->displayText();
    if (text.isEmpty() || (!inSpinBox && !number.match(text).hasMatch())) continue;
    const QMargins margins = edit->textMargins();
    const int frame = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit) : 0;
    const int needed = edit->fontMetrics().horizontalAdvance(text) + 2 * frame + 4 + margins.left() + margins.right();
    const QString name = inSpinBox ? edit->parentWidget()->objectName() : edit->objectName();
    EXPECT_LE(needed, edit->width()) << where << ": field " << name.toStdString() << " \"" << text.toStdString() << "\"";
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

void CheckDialog(QDialog* dialog, const QString& what) {
  SCOPED_TRACE(what.toStdString());
  ExpectInsideScreen(dialog, what.toLatin1().constData());
  ExpectTextsWhole(dialog, what);
  SaveScreen(what);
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

// The iso-surface side panel of a 3D surface window: its texts whole, its
// whole width shown, and every control reachable by scrolling it where the
// window is lower than the panel.
void ExpectIsoSurfacePanelWhole(QWidget* window, const QString& what) {
  SCOPED_TRACE(what.toStdString());
  ASSERT_TRUE(WaitExposed(window));
  ExpectInsideScreen(window, what.toLatin1().constData());
  ExpectTextsWhole(window, what);
  auto* contents = window->findChild<QWidget*>(QStringLiteral("dockWidgetContents"));
  ASSERT_NE(contents, nullptr);
  auto* scroll = qobject_cast<QScrollArea*>(contents->parentWidget()->parentWidget());
  ASSERT_NE(scroll, nullptr);
  EXPECT_GE(scroll->viewport()->width(), contents->minimumSizeHint().width());
  EXPECT_GE(scroll->viewport()->width(), contents->width());
  for (const char* name : {"isoSurfaceValue", "samplingInterval", "showGrid", "generateIsoSurface", "windowColor"}) {
    auto* control = contents->findChild<QWidget*>(QLatin1String(name));
    ASSERT_NE(control, nullptr) << name;
    const QRect inPanel(control->mapTo(contents, QPoint(0, 0)), control->size());
    scroll->ensureVisible(inPanel.center().x(), inPanel.center().y(), inPanel.width() / 2 + 2, inPanel.height() / 2 + 2);
    QCoreApplication::processEvents();
    const QRect shown(control->mapTo(scroll->viewport(), QPoint(0, 0)), control->size());
    EXPECT_TRUE(scroll->viewport()->rect().contains(shown))
        << name << " at " << shown.y() << "+" << shown.height() << " in " << scroll->viewport()->height();
  }
  scroll->ensureWidgetVisible(contents->findChild<QWidget*>(QStringLiteral("groupBox")), 0, 0);
  SaveScreen(what);
}

TEST_F(ScreenFit, SurfaceWindowsShowTheirSidePanelWhole) {
  if (QGuiApplication::platformName() == QLatin1String("offscreen")) GTEST_SKIP() << "needs a display";
  // Find Crystal Surface, as the crystal window's command opens it.
  TCrystalWindow* crystal = OpenSilicon();
  ASSERT_TRUE(WaitExposed(crystal));
  gFrontWindow = crystal;
  crystal->doCommandFindCrystalSurface();
  TCrystal3DSurfaceDisplayWindow* surface = nullptr;
  for (TWindow* w : qWindowList)
    if (auto* s = qobject_cast<TCrystal3DSurfaceDisplayWindow*>(w)) surface = s;
  ASSERT_NE(surface, nullptr);
  surface->waitForPotential();
  ExpectIsoSurfacePanelWhole(surface, QStringLiteral("crystal-surface"));
  // A volume's iso-surface window, with the complex-mode controls on top.
  std::vector<float> voxels(16 * 16 * 16);
  for (size_t i = 0; i < voxels.size(); ++i) voxels[i] = float(i % 16) - 7.5f;
  TImage3D volume(16, 16, 16, voxels.data(), kFloatData, 90.0f, false);
  volume.name = QStringLiteral("ramp");
  auto* image = new TImage3DSurfaceDisplayWindow(&volume);
  ExpectIsoSurfacePanelWhole(image, QStringLiteral("image-surface"));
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

// Checks each dialog a command opens, once per kind of dialog, as it comes
// on screen, and closes it: modal ones at once, modeless ones after the
// command returns.
class DialogInspector : public QObject {
 public:
  std::set<QString> checked;  // class and title of every dialog checked
  QString command;            // what opened the dialogs now on screen

  DialogInspector() {
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, this, [this] {
      if (busy) return;  // checking runs the event loop, which fires this again
      busy = true;
      QWidget* modal = QApplication::activeModalWidget();
      if (auto* dialog = qobject_cast<QDialog*>(modal)) {
        Inspect(dialog);
        dialog->reject();
      } else if (modal) {
        modal->close();
      }
      if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
      busy = false;
    });
    timer.start();
  }

  // The modeless dialogs the command left on screen.
  void InspectModeless(const QList<QWidget*>& shownBefore) {
    QCoreApplication::processEvents();
    for (QWidget* top : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<QDialog*>(top);
      if (!dialog || !dialog->isVisible() || shownBefore.contains(top)) continue;
      Inspect(dialog);
      dialog->hide();
    }
  }

 private:
  void Inspect(QDialog* dialog) {
    // One look per dialog and purpose: the document's name after a colon varies.
    const QString key =
        QString::fromLatin1(dialog->metaObject()->className()) + ":" + dialog->windowTitle().section(':', 0, 0);
    if (!checked.insert(key).second) return;
    SCOPED_TRACE(command.toStdString());
    EXPECT_TRUE(WaitExposed(dialog)) << key.toStdString();
    QString file = key;
    file.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("-"));
    CheckDialog(dialog, file);
  }

  QTimer timer;
  bool busy = false;
};

QList<QWidget*> ShownTopLevels() {
  QList<QWidget*> shown;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->isVisible()) shown << top;
  return shown;
}

// Every command of every menu in front of every kind of window: each dialog
// that opens is checked, so a new dialog is covered the day a menu reaches it.
TEST_F(ScreenFit, EveryDialogTheMenusReachFitsWithItsTextsWhole) {
  if (QGuiApplication::platformName() == QLatin1String("offscreen")) GTEST_SKIP() << "needs a display";
  // Questions and file choices answered "cancel" by the script: its own
  // dialogs are checked above; here only the program's own.
  SetUserMessageHandler(&ScriptedMessages());
  std::vector<windowkinds::TWindowKind> kinds(std::begin(windowkinds::kWindowKinds),
                                              std::end(windowkinds::kWindowKinds));
  kinds.push_back({"diffraction window", [] {
                     auto* w = new TDiffractionWindow(
                         patterntest::MakePattern(patterntest::Silicon(), kSADPattern, TVector(0, 1, 1, 0), nullptr)
                             .release(),
                         nullptr);
                     w->setWindowTitle("SAD Pattern of Si");
                     w->show();
                     return static_cast<TWindow*>(w);
                   }});
  if (TDatabaseSearchWindowMaker maker = GetDatabaseSearchWindowMaker())
    kinds.push_back({"database window", [maker]() -> TWindow* {
                       auto* w = qobject_cast<TWindow*>(maker());
                       if (w) w->show();
                       return w;
                     }});
  DialogInspector inspector;
  for (const windowkinds::TWindowKind& kind : kinds) {
    std::vector<QString> names;
    for (QAction* a : windowkinds::SharedActions()) names.push_back(windowkinds::NameOf(a));
    // A fresh window only when a command closed it or opened another: most
    // commands leave the window as it was, and making one is the slow part.
    QPointer<TWindow> window;
    QList<QWidget*> settled;
    for (const QString& name : names) {
      if (!window || gFrontWindow != window || ShownTopLevels() != settled) {
        windowkinds::CloseEverything();
        window = kind.make();
        ASSERT_NE(window, nullptr) << kind.name;
        settled = ShownTopLevels();
      }
      gFrontWindow = window;
      window->SetMenuItems();
      QAction* action = nullptr;
      for (QAction* a : windowkinds::SharedActions())
        if (windowkinds::NameOf(a) == name) action = a;
      if (!action || action == gTheApp->actionQuit || !action->isVisible() || !action->isEnabled()) continue;
      if (window->windowsMenuAction == action) continue;
      inspector.command = QStringLiteral("%1 in a %2").arg(name, QString::fromLatin1(kind.name));
      const QList<QWidget*> before = ShownTopLevels();
      ScriptedMessages().clear();
      action->trigger();
      inspector.InspectModeless(before);
    }
  }
  windowkinds::CloseEverything();
  QStringList seen;
  for (const QString& key : inspector.checked) seen << key;
  std::cout << "dialogs checked: " << seen.join(QStringLiteral(", ")).toStdString() << std::endl;
  // The walk reaches the dialogs of the crystal, pattern, image and section windows.
  for (const char* kind : {"TRandomizeDialog", "TKCBEDPatternOptionsDialog", "TRingPatternOptionsDialog",
                           "TSADPatternOptionsDialog", "TReciprocalPatternOptionsDialog", "TExtendCrystalDialog",
                           "TViewCrystalDialog", "TImageEditDialog", "TCreateNewInterfaceDialog",
                           "TInterfaceOptionsDialog", "TBondsDialog", "TSiteBrowser"})
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(),
                            [kind](const QString& key) { return key.startsWith(QLatin1String(kind) + ":"); }))
        << kind;
}

// The dialogs no menu opens directly: those of the Crystal Data dialog's
// buttons, the space group pickers, and those a click on an atom or a choice
// in another dialog opens.
TEST_F(ScreenFit, DialogsOpenedFromOtherDialogsFitWithTheirTextsWhole) {
  if (QGuiApplication::platformName() == QLatin1String("offscreen")) GTEST_SKIP() << "needs a display";
  std::unique_ptr<TCrystal> silicon(FromDocument(TestDataDir("crystal") + "/silicon.cif"));
  ASSERT_NE(silicon, nullptr);
  std::unique_ptr<TCrystal> second(FromDocument(TestDataDir("crystal") + "/silicon.cif"));
  TCrystal* both[2] = {silicon.get(), second.get()};
  TAtom atom;
  atom.atomicNumber = 26;
  atom.symbol = chemsymb[25];
  atom.x = 0.25, atom.y = 0.5, atom.z = 1.0 / 3.0;
  atom.radius = 1.26;
  atom.SetName("Fe1");
  struct Made {
    const char* name;
    std::function<QDialog*()> make;
  } made[] = {
      {"atoms", [&] { return static_cast<QDialog*>(new TAtomDialog(silicon.get(), nullptr)); }},
      {"basis-atoms", [&] { return static_cast<QDialog*>(new TBasisAtomsDialog(silicon.get(), nullptr)); }},
      {"symmetry-operators", [&] { return static_cast<QDialog*>(new TSymmopsDialog(silicon.get(), nullptr)); }},
      {"atom-info", [&] { return static_cast<QDialog*>(new TAtomInfoDialog(&atom)); }},
      {"group", [] { return static_cast<QDialog*>(new TGroupDialog(1)); }},
      {"periodic-table", [] { return static_cast<QDialog*>(new TPeriodicTableDialog(26)); }},
      {"unit-cell-content", [] { return static_cast<QDialog*>(new TChooseUnitCellContentDialog); }},
      {"cif-blocks", [&] { return static_cast<QDialog*>(new TChooseFromMultipleCIFStructuresDialog(both, 2)); }},
      {"cubic-groups", [] { return static_cast<QDialog*>(new TCubicSpacegroupDialog(227, false)); }},
      {"hexagonal-groups", [] { return static_cast<QDialog*>(new THexagonalSpacegroupDialog(194)); }},
      {"trigonal-groups", [] { return static_cast<QDialog*>(new TTrigonalSpacegroupDialog(166, false)); }},
      {"tetragonal-groups", [] { return static_cast<QDialog*>(new TTetragonalSpacegroupDialog(139, false)); }},
      {"orthorhombic-groups", [] { return static_cast<QDialog*>(new TOrthorhombicSpacegroupDialog(62, false)); }},
      {"monoclinic-groups", [] { return static_cast<QDialog*>(new TMonoclinicSpacegroupDialog(14)); }},
  };
  for (const Made& m : made) {
    std::unique_ptr<QDialog> dialog(m.make());
    dialog->show();
    ASSERT_TRUE(WaitExposed(dialog.get())) << m.name;
    CheckDialog(dialog.get(), QString::fromLatin1(m.name));
    dialog->hide();
  }
}

}  // namespace
