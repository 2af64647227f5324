// The crystal side as a user meets it on a display, with real key and mouse
// events: closing one window closes only that one; each window's own menu bar
// acts on that window; the OpenGL view keeps drawing after a capture; cut atoms
// stay cut in an exported CIF; the surfaces show at once; slicing writes its
// files; dimming shows; a new crystal carries its window's name.
#include <algorithm>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QOpenGLWidget>
#include <QPointer>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSpinBox>
#include <QStatusBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <deque>
#include <functional>

#include "app/SharedMenus.h"
#include "app/TLogWindow.h"
#include "app/TQuarvelApplication.h"
#include "app/TToolWindow.h"
#include "app/TWindowList.h"
#include "app/WindowsMenu.h"
#include "core/FourCC.h"
#include "crystal/TCrystal.h"
#include "crystal/TCrystalFromRecord.h"
#include "crystalwindow/CrystalWindows.h"
#include "crystalwindow/TCrystalWindow.h"
#include "crystalwindow/TOpenGLWidget.h"
#include "dialogs/TViewCrystalDataDialog.h"
#include "drawing/TCrystalDrawingArea.h"
#include "imagewindow/TImageWindow.h"
#include "selection/T3DSelection.h"
#include "tests/common/TestSupport.h"

namespace {

class Answers : public TScriptedMessages {
 public:
  std::deque<TSaveAnswer> saveAnswers;  // empty: Discard
  std::deque<QString> filters;          // the filter picked in the next save dialogs
  QStringList saveQuestions;
  QString saveFileName(const TFileDialogRequest& r) override {
    if (r.selectedFilter && !filters.empty()) {
      *r.selectedFilter = filters.front();
      filters.pop_front();
    }
    return TScriptedMessages::saveFileName(r);
  }
  TSaveAnswer askSaveChanges(const QString& text, QWidget*) override {
    saveQuestions << text;
    if (saveAnswers.empty()) return TSaveAnswer::Discard;
    const TSaveAnswer a = saveAnswers.front();
    saveAnswers.pop_front();
    return a;
  }
};

void Settle(int rounds = 5) {
  for (int i = 0; i < rounds; ++i) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

bool WaitFor(const std::function<bool()>& done, int ms = 20000) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms) {
    if (done()) return true;
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return done();
}

bool WaitExposed(QWidget* w) {
  return WaitFor([w] { return w->windowHandle() && w->windowHandle()->isExposed(); }, 5000);
}

TCrystalWindow* OpenCrystal(const QString& path) {
  TCrystalWindow* w = MakeCrystalDocumentWindow(FromDocument(path), path);
  if (!w) return nullptr;
  w->resize(640, 520);
  w->show();
  AddWindowToWindowsMenu(w);
  WaitExposed(w);
  Settle();
  return w;
}

QList<TCrystalWindow*> CrystalWindows() { return gCrystalWindowList; }

void CloseDocuments() {
  QApplication::closeAllWindows();  // popups and modal leftovers
  for (TWindow* w : QList<TWindow*>(qWindowList)) {
    if (auto* c = qobject_cast<TCrystalWindow*>(w); c && c->crystal) c->crystal->modified = false;
    if (w != gLogWindow && qWindowList.contains(w)) delete w;
  }
  gFrontWindow = nullptr;
  Settle();
}

// Fraction of sampled pixels that are not black.
double LitFraction(const QImage& image) {
  if (image.isNull()) return 0;
  int lit = 0, all = 0;
  for (int y = 0; y < image.height(); y += 3)
    for (int x = 0; x < image.width(); x += 3, ++all) {
      const QColor c = image.pixelColor(x, y);
      lit += c.red() + c.green() + c.blue() > 60;
    }
  return all ? double(lit) / all : 0;
}

// What the display shows of a widget: the screen's own pixels, not a fresh render.
// The whole suite shares one display, so another program's window may lie on
// ours: it is raised first (no window manager stands between).
QImage OnScreen(QWidget* w) {
  w->window()->raise();
  QTest::qWait(20);
  QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
  const QPoint at = w->mapToGlobal(QPoint(0, 0));
  return screen->grabWindow(0, at.x(), at.y(), w->width(), w->height()).toImage();
}

// The menu bar entry of a top-level menu, by object name.
QAction* BarEntry(QMenuBar* bar, const char* menuName) {
  for (QAction* a : bar->actions())
    if (a->menu() && a->menu()->objectName() == QLatin1String(menuName)) return a;
  return nullptr;
}

// Opens `menuName` by a click on the window's own menu bar and clicks the
// entry `actionName` in the menu that drops down.
::testing::AssertionResult ChooseFromBar(QMainWindow* w, const char* menuName, const char* actionName) {
  QMenuBar* bar = w->menuBar();
  QAction* entry = BarEntry(bar, menuName);
  if (!entry) return ::testing::AssertionFailure() << "no " << menuName << " in the menu bar";
  QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(entry).center());
  QMenu* menu = entry->menu();
  if (!WaitFor([menu] { return menu->isVisible(); }, 5000))
    return ::testing::AssertionFailure() << menuName << " did not drop down";
  QAction* action = nullptr;
  for (QAction* a : menu->actions())
    if (a->objectName() == QLatin1String(actionName)) action = a;
  if (!action) {
    menu->hide();
    return ::testing::AssertionFailure() << "no " << actionName << " in " << menuName;
  }
  if (!action->isEnabled()) {
    menu->hide();
    return ::testing::AssertionFailure() << actionName << " is disabled";
  }
  QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(action).center());
  Settle();
  return ::testing::AssertionSuccess();
}

// Runs `inside` once a modal dialog of the given class is up.
void OnModal(const char* className, std::function<void(QWidget*)> inside) {
  auto tries = std::make_shared<int>(0);
  auto poll = std::make_shared<std::function<void()>>();
  *poll = [className, inside, tries, poll] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal->inherits(className)) {
      inside(modal);
      return;
    }
    if (++*tries < 500) QTimer::singleShot(10, *poll);
  };
  QTimer::singleShot(0, *poll);
}

class CrystalDailyUse : public ::testing::Test {
 protected:
  Answers answers;
  QTemporaryDir dir;
  TToolWindow* palette = nullptr;  // the tools need a palette; main makes the program's
  void SetUp() override {
    SetUserMessageHandler(&answers);
    if (!gToolWindow) gToolWindow = palette = new TToolWindow;
    SetCurrentTool(8);
  }
  void TearDown() override {
    CloseDocuments();
    SetCurrentTool(8);
    if (palette) {
      gToolWindow = nullptr;
      delete palette;
    }
    SetUserMessageHandler(&ScriptedMessages());
  }
  QString Fixture(const char* name) { return TestDataDir("crystal") + QLatin1Char('/') + QLatin1String(name); }
  QString Copy(const char* fixture, const char* name) {
    const QString path = dir.filePath(QLatin1String(name));
    QFile::copy(Fixture(fixture), path);
    return path;
  }
  // A cuboid selection dragged with the 3D rectangle tool over the middle of the view.
  T3DSelection* DragSelection(TCrystalWindow* w) {
    TCrystalDrawingArea* area = w->crystalArea;
    if (!area) return nullptr;
    SetCurrentTool(26);
    const QPoint m = area->rect().center();
    const QPoint a = m + QPoint(-45, -45), b = m + QPoint(45, 45);
    QTest::mousePress(area, Qt::LeftButton, Qt::NoModifier, a);
    for (QPoint p : {m, b}) {
      QMouseEvent move(QEvent::MouseMove, QPointF(p), area->mapToGlobal(QPointF(p)), Qt::NoButton, Qt::LeftButton,
                       Qt::NoModifier);
      QApplication::sendEvent(area, &move);
    }
    QTest::mouseRelease(area, Qt::LeftButton, Qt::NoModifier, b);
    Settle();
    return area->current3DSelection ? area->current3DSelection->CrystalSelection() : nullptr;
  }
  // Chooses an entry of the drawing area's context menu by its text.
  bool ContextCommand(TCrystalWindow* w, const QString& text) {
    bool found = false;
    QTimer::singleShot(50, [&found, text] {
      if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
        for (QAction* a : menu->actions())
          if (a->text() == text && a->isEnabled()) {
            found = true;
            QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(a).center());
            return;
          }
        menu->close();
      }
    });
    SetCurrentTool(0);
    TCrystalDrawingArea* area = w->crystalArea;
    const QPoint at = area->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, area->mapToGlobal(at));
    QApplication::sendEvent(area, &event);
    Settle();
    return found;
  }
};

// ---- closing

TEST_F(CrystalDailyUse, CapitalTypedIntoTheDatabaseFormThenCloseClosesOnlyThatWindow) {
  TCrystalWindow* si = OpenCrystal(Fixture("silicon.cif"));
  TCrystalWindow* rutile = OpenCrystal(Fixture("rutile.pdb"));
  ASSERT_TRUE(si && rutile);
  QPointer<TCrystalWindow> pSi(si), pRutile(rutile);
  si->crystal->modified = true;
  gTheApp->doCommandSearchDatabse();
  Settle();
  TWindow* search = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == "TCrystallographicDatabaseSearchWindow" && w->isVisible()) search = qobject_cast<TWindow*>(w);
  ASSERT_NE(search, nullptr);
  QPointer<TWindow> pSearch(search);
  ASSERT_TRUE(WaitExposed(search));
  search->activateWindow();
  QLineEdit* field = nullptr;
  for (QLineEdit* e : search->findChildren<QLineEdit*>())
    if (e->isVisible() && e->isEnabled() && !e->isReadOnly()) {
      field = e;
      break;
    }
  ASSERT_NE(field, nullptr);
  field->setFocus();
  QTest::keyClick(field, Qt::Key_T, Qt::ShiftModifier);
  QTest::keyClick(field, Qt::Key_I);
  EXPECT_TRUE(field->text().contains("Ti", Qt::CaseInsensitive)) << field->text().toStdString();
  auto* close = search->findChild<QPushButton*>(QStringLiteral("cancelButton"));
  ASSERT_NE(close, nullptr);
  answers.saveQuestions.clear();
  QTest::mouseClick(close, Qt::LeftButton);
  Settle();
  EXPECT_TRUE(pSearch.isNull()) << "the database window closes";
  EXPECT_FALSE(pSi.isNull()) << "silicon stays open";
  EXPECT_FALSE(pRutile.isNull()) << "rutile stays open";
  EXPECT_TRUE(answers.saveQuestions.isEmpty()) << "nobody else was asked to close";
}

// ---- each window's menu bar

TEST_F(CrystalDailyUse, EachWindowsMenuBarActsOnThatWindowAndClosingOneLeavesTheOtherWorking) {
  TCrystalWindow* si = OpenCrystal(Fixture("silicon.cif"));
  TCrystalWindow* rutile = OpenCrystal(Fixture("rutile.pdb"));
  ASSERT_TRUE(si && rutile);
  QPointer<TCrystalWindow> pSi(si), pRutile(rutile);
  // Rutile opened last: it is in front; silicon's own menu bar is clicked.
  gFrontWindow = rutile;
  const bool siBonds = si->crystal->showBonds, rutileBonds = rutile->crystal->showBonds;
  ASSERT_TRUE(ChooseFromBar(si, "menuDisplay_Option", "actionShow_Bonds"));
  EXPECT_NE(si->crystal->showBonds, siBonds) << "silicon's command acted on silicon";
  EXPECT_EQ(rutile->crystal->showBonds, rutileBonds) << "rutile was left alone";
  ASSERT_TRUE(ChooseFromBar(rutile, "menuDisplay_Option", "actionShow_Bonds"));
  EXPECT_NE(rutile->crystal->showBonds, rutileBonds);
  EXPECT_NE(si->crystal->showBonds, siBonds);

  // Show Crystal Data from silicon's menu shows silicon's data.
  QWidget* shownFor = nullptr;
  OnModal("TViewCrystalDataDialog", [&shownFor](QWidget* dialog) {
    shownFor = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
    static_cast<QDialog*>(dialog)->reject();
  });
  gFrontWindow = rutile;
  ASSERT_TRUE(ChooseFromBar(si, "menuCommands", "actionShow_Crystal_Data"));
  EXPECT_EQ(shownFor, si) << "the data shown are silicon's";
  Settle();

  // File > Close from silicon's menu bar closes silicon, not rutile.
  gFrontWindow = rutile;
  ASSERT_TRUE(ChooseFromBar(si, "menuFILE", "actionClose"));
  Settle();
  EXPECT_TRUE(pSi.isNull());
  ASSERT_FALSE(pRutile.isNull());
  // The one left is in front at once, and its commands work from its menu.
  EXPECT_EQ(gFrontWindow, rutile);
  EXPECT_TRUE(ChooseFromBar(rutile, "menuDisplay_Option", "actionShow_Bonds"));
  EXPECT_EQ(rutile->crystal->showBonds, rutileBonds);
}

// ---- the OpenGL view after a capture

// The capture hides and shows the status bar, which resizes the OpenGL view:
// the live view on screen must keep the crystal, not only the saved file.
// A crystal in the front window, switched to its OpenGL view and drawing on screen.
void OpenCrystalInOpenGL(const QString& path, TCrystalWindow** window, QWidget** glView) {
  TCrystalWindow* si = OpenCrystal(path);
  ASSERT_NE(si, nullptr);
  gFrontWindow = si;
  si->doCommandToggleUseOpenGL();
  Settle();
  ASSERT_EQ(si->renderer, TCrystalWindow::kOpenGLRenderer);
  ASSERT_NE(si->openGLWidget, nullptr);
  QWidget* view = si->openGLWidget;
  ASSERT_TRUE(WaitFor([view] { return LitFraction(OnScreen(view)) > 0.01; }, 10000)) << "the view draws at first";
  *window = si;
  *glView = view;
}

TEST_F(CrystalDailyUse, SaveWindowAsImageLeavesTheOpenGLViewDrawing) {
  TCrystalWindow* si = nullptr;
  QWidget* view = nullptr;
  OpenCrystalInOpenGL(Fixture("silicon.cif"), &si, &view);
  if (HasFatalFailure()) return;
  const QString picture = dir.filePath("si.png");
  answers.fileAnswers.push_back(picture);
  answers.filters.push_back(QStringLiteral("PNG Image (*.png)"));
  ASSERT_TRUE(ChooseFromBar(si, "menuFILE", "actionSave_Window_As_Image"));
  ASSERT_TRUE(QFile::exists(picture));
  EXPECT_GT(LitFraction(QImage(picture)), 0.01) << "the saved picture shows the crystal";
  // The live view, as the screen shows it, still draws; also after a turn.
  si->update();
  view->update();
  EXPECT_TRUE(WaitFor([view] { return LitFraction(OnScreen(view)) > 0.01; }, 10000)) << "the live view went black";
  QTest::keyClick(si, Qt::Key_Right);
  view->update();
  Settle();
  EXPECT_TRUE(WaitFor([view] { return LitFraction(OnScreen(view)) > 0.01; }, 10000)) << "black after a turn";
}

// Fraction of sampled pixels lit in both pictures, of those lit in either: 1
// for the same picture, near 0 for unrelated ones.
double LitOverlap(const QImage& a, const QImage& b) {
  const int w = std::min(a.width(), b.width()), h = std::min(a.height(), b.height());
  int both = 0, either = 0;
  for (int y = 0; y < h; y += 3)
    for (int x = 0; x < w; x += 3) {
      const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
      const bool litA = p.red() + p.green() + p.blue() > 60, litB = q.red() + q.green() + q.blue() > 60;
      both += litA && litB;
      either += litA || litB;
    }
  return either ? double(both) / either : 0;
}

// The screen's pixels, not the frame buffer (which a grab draws afresh): an
// OpenGL view resized to an odd size and evened out from inside its resize
// event drew into its new frame buffer while the screen stayed black.
TEST_F(CrystalDailyUse, ResizingTheOpenGLViewKeepsItDrawing) {
  TCrystalWindow* si = nullptr;
  QWidget* view = nullptr;
  OpenCrystalInOpenGL(Fixture("silicon.cif"), &si, &view);
  if (HasFatalFailure()) return;
  Settle();
  const QImage before = OnScreen(view);
  const QSize start = si->size();
  // Odd and even sizes, wider, narrower and back: each must still show the crystal.
  const QSize sizes[] = {{start.width() + 37, start.height() + 21}, {start.width() - 51, start.height() - 33},
                         {start.width() + 10, start.height() + 10}, start};
  for (const QSize& size : sizes) {
    si->resize(size);
    Settle();
    view->update();
    EXPECT_TRUE(WaitFor([view] { return LitFraction(OnScreen(view)) > 0.01; }, 10000))
        << "black after a resize to " << size.width() << " x " << size.height();
    // The view still ends at even sides (movies and captures need them).
    EXPECT_TRUE(WaitFor([view] { return view->width() % 2 == 0 && view->height() % 2 == 0; }, 5000))
        << view->width() << " x " << view->height();
  }
  // A change of layout inside the window (the status bar goes and comes back)
  // resizes the view alone.
  si->statusBar()->hide();
  Settle();
  EXPECT_TRUE(WaitFor([view] { return LitFraction(OnScreen(view)) > 0.01; }, 10000)) << "black without the status bar";
  EXPECT_TRUE(WaitFor([view] { return view->width() % 2 == 0 && view->height() % 2 == 0; }, 5000));
  si->statusBar()->show();
  Settle();
  EXPECT_TRUE(WaitFor([view] { return LitFraction(OnScreen(view)) > 0.01; }, 10000)) << "black with the status bar back";
  // Back at the first size the picture is the one shown before.
  ASSERT_TRUE(WaitFor([&] { return OnScreen(view).size() == before.size() && LitOverlap(OnScreen(view), before) > 0.8; }, 10000))
      << "overlap with the first picture " << LitOverlap(OnScreen(view), before);
}

// ---- export of an edited crystal

TEST_F(CrystalDailyUse, ExportAsCifOfCutAtomsWritesTheAtomsShown) {
  TCrystalWindow* si = OpenCrystal(Copy("silicon.cif", "Si.cif"));
  ASSERT_NE(si, nullptr);
  gFrontWindow = si;
  ASSERT_NE(si->crystalArea, nullptr);
  ASSERT_EQ(si->crystal->numAtoms, 24);
  auto shownAtoms = [si] {
    int n = 0;
    for (int i = 0; i < si->crystal->screenAtomCount; ++i) n += si->crystal->screenAtoms[i].atom.occupancy > 0;
    return n;
  };
  const int before = shownAtoms();
  ASSERT_NE(DragSelection(si), nullptr);
  ASSERT_TRUE(ContextCommand(si, "Cut Atoms Inside Selection"));
  ASSERT_GT(shownAtoms(), 0);
  ASSERT_LT(shownAtoms(), before) << "the selection cut some atoms";

  const QString cif = dir.filePath("cut.cif");
  answers.fileAnswers.push_back(cif);
  ASSERT_TRUE(ChooseFromBar(si, "menuFILE", "actionSave_As_CIF_File"));
  ASSERT_TRUE(QFile::exists(cif));
  // The window's crystal is now the one cell of the atoms it shows (as Save As makes it).
  const int kept = si->crystal->numAtoms;
  EXPECT_LT(kept, 24) << "the cut atoms are gone from the cell";
  EXPECT_GT(kept, 0);
  // The program's own reader: exactly those atoms, not the original cell's 24.
  std::unique_ptr<TCrystal> back(FromDocument(cif));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->numAtoms, kept);
  const int shown = kept;

  // An independent reader, when one is installed.
  // The system's interpreter, where the Debian gemmi package is installed.
  const QString python = QStringLiteral("/usr/bin/python3");
  if (!QFileInfo(python).isExecutable()) GTEST_SKIP() << "no python3 for the independent check";
  QProcess p;
  p.start(python, {QStringLiteral("-c"),
                   QStringLiteral("import sys, gemmi\n"
                                  "s = gemmi.read_small_structure(sys.argv[1])\n"
                                  "print(len(s.get_all_unit_cell_sites()))\n"),
                   cif});
  ASSERT_TRUE(p.waitForFinished(60000));
  if (p.exitCode() != 0 && p.readAllStandardError().contains("No module named")) GTEST_SKIP() << "no gemmi";
  ASSERT_EQ(p.exitCode(), 0);
  EXPECT_EQ(p.readAllStandardOutput().trimmed().toInt(), shown);
}

// ---- dimming

TEST_F(CrystalDailyUse, DimAtomsInsideSelectionChangesThePicture) {
  TCrystalWindow* si = OpenCrystal(Fixture("silicon.cif"));
  ASSERT_NE(si, nullptr);
  gFrontWindow = si;
  ASSERT_NE(DragSelection(si), nullptr);
  SetCurrentTool(0);
  Settle();
  const QImage before = si->crystalArea->grab().toImage();
  ASSERT_TRUE(ContextCommand(si, "Dim Atoms Inside Selection"));
  EXPECT_TRUE(si->crystalArea->dimInside);
  si->crystalArea->repaint();
  Settle();
  const QImage after = si->crystalArea->grab().toImage();
  ASSERT_EQ(before.size(), after.size());
  int changed = 0;
  for (int y = 0; y < after.height(); y += 2)
    for (int x = 0; x < after.width(); x += 2) changed += before.pixel(x, y) != after.pixel(x, y);
  EXPECT_GT(changed, 50) << "the dimmed atoms look different";
}

// ---- surfaces

// Commands > Create Surface from the crystal window's own menu bar: the window it opens, shown.
void OpenSurfaceWindow(const QString& crystal, TWindow** shown) {
  TCrystalWindow* si = OpenCrystal(crystal);
  ASSERT_NE(si, nullptr);
  gFrontWindow = si;
  const QList<TWindow*> before = qWindowList;
  ASSERT_TRUE(ChooseFromBar(si, "menuCommands", "actionCreateSurface"));
  ASSERT_TRUE(WaitFor([&] {
    for (TWindow* w : qWindowList)
      if (!before.contains(w) && w->isVisible()) *shown = w;
    return *shown != nullptr;
  }));
  ASSERT_TRUE(WaitExposed(*shown));
}

TEST_F(CrystalDailyUse, CreateSurfaceShowsTheSurfaceAtOnceInAWindowOfSensibleSize) {
  TWindow* shown = nullptr;
  OpenSurfaceWindow(Fixture("silicon.cif"), &shown);
  if (HasFatalFailure()) return;
  EXPECT_GE(shown->width(), 200);
  EXPECT_GE(shown->height(), 200);
  EXPECT_TRUE(WaitFor([shown] { return LitFraction(OnScreen(shown)) > 0.02; }, 20000)) << "the window stays black";
  OnScreen(shown).save(QDir(QStringLiteral(QUARVEL_TEST_OUTPUT_DIR)).filePath("create-surface.png"));
}

// The menus a menu bar folds away behind its extension button ("››").
bool MenuBarFolds(QMenuBar* bar) {
  for (QWidget* child : bar->findChildren<QWidget*>(QStringLiteral("qt_menubar_ext_button")))
    if (child->isVisible()) return true;
  return false;
}

TEST_F(CrystalDailyUse, TheSurfaceWindowKeepsItsMenuBarWholeAndClosesWithoutAQuestion) {
  TWindow* shown = nullptr;
  OpenSurfaceWindow(Fixture("silicon.cif"), &shown);
  if (HasFatalFailure()) return;
  Settle();
  QMenuBar* bar = shown->menuBar();
  ASSERT_NE(bar, nullptr);
  ASSERT_NE(BarEntry(bar, "menuCommands"), nullptr) << "the window has the shared menus";
  EXPECT_GE(shown->width(), bar->sizeHint().width());
  EXPECT_FALSE(MenuBarFolds(bar)) << "the menu bar folds its menus away at width " << shown->width();
  // Magnified again, and dragged narrower by the user: the menus stay whole.
  auto* imageWindow = qobject_cast<TImageWindow*>(shown);
  ASSERT_NE(imageWindow, nullptr);
  imageWindow->SetMagnification(1.0f);
  Settle();
  EXPECT_FALSE(MenuBarFolds(bar)) << "after magnifying, at width " << shown->width();
  shown->resize(200, shown->height());
  Settle();
  EXPECT_FALSE(MenuBarFolds(bar)) << "after a resize to 200, at width " << shown->width();
  // Made from the crystal and unchanged: it goes without a question.
  QPointer<TWindow> alive(shown);
  answers.saveAnswers.push_back(TSaveAnswer::Cancel);
  EXPECT_TRUE(shown->close());
  Settle();
  EXPECT_TRUE(answers.saveQuestions.isEmpty()) << answers.saveQuestions.join(QStringLiteral(" | ")).toStdString();
  EXPECT_TRUE(alive.isNull());
}

TEST_F(CrystalDailyUse, Create3DCrystalSurfaceDrawsTheSurfaceWhenItOpens) {
  TCrystalWindow* si = OpenCrystal(Fixture("silicon.cif"));
  ASSERT_NE(si, nullptr);
  gFrontWindow = si;
  const QList<TWindow*> before = qWindowList;
  ASSERT_TRUE(ChooseFromBar(si, "menuDisplay_Option", "actionCrystalSurfaceDetermination"));
  TWindow* shown = nullptr;
  ASSERT_TRUE(WaitFor([&] {
    for (TWindow* w : qWindowList)
      if (!before.contains(w) && w->isVisible()) shown = w;
    return shown != nullptr;
  }));
  ASSERT_TRUE(WaitExposed(shown));
  QWidget* view = nullptr;
  for (QWidget* c : shown->findChildren<QOpenGLWidget*>()) view = c;
  ASSERT_NE(view, nullptr);
  // Nothing pressed: the surface shows once the potential is there.
  EXPECT_TRUE(WaitFor([view] { return LitFraction(OnScreen(view)) > 0.02; }, 60000)) << "black until Update is pressed";
  OnScreen(shown).save(QDir(QStringLiteral(QUARVEL_TEST_OUTPUT_DIR)).filePath("crystal-3d-surface.png"));
}

// ---- slicing

TEST_F(CrystalDailyUse, SliceUnitCellToFilesWritesOneFilePerSlice) {
  TCrystalWindow* si = OpenCrystal(Fixture("silicon.cif"));
  ASSERT_NE(si, nullptr);
  gFrontWindow = si;
  int offered = 0;
  OnModal("getNumberOfSlicesDialog", [&offered](QWidget* dialog) {
    auto* box = dialog->findChild<QSpinBox*>();
    offered = box ? box->maximum() : 0;
    if (box) box->setValue(std::min(2, box->maximum()));
    static_cast<QDialog*>(dialog)->accept();
  });
  answers.fileAnswers.push_back(dir.filePath("si_"));
  ASSERT_TRUE(ChooseFromBar(si, "menuFILE", "actionSlice_Unit_Cell_to_File"));
  Settle();
  EXPECT_GE(offered, 2) << "the cell can be cut in more than one slice";
  EXPECT_TRUE(QFile::exists(dir.filePath("si_0.at")));
  EXPECT_TRUE(QFile::exists(dir.filePath("si_1.at")));
  // Each slice file reads back as a crystal with atoms.
  for (const char* name : {"si_0.at", "si_1.at"}) {
    std::unique_ptr<TCrystal> slice(FromDocument(dir.filePath(QLatin1String(name))));
    ASSERT_NE(slice, nullptr) << name;
    EXPECT_GT(slice->numBasisAtoms, 0) << name;
  }
}

// ---- names

TEST_F(CrystalDailyUse, ANewCrystalIsNamedAfterItsWindowAndSaveAsRenamesItsWindowsMenuEntry) {
  OnModal("TViewCrystalDataDialog", [](QWidget* dialog) { static_cast<QDialog*>(dialog)->accept(); });
  gTheApp->handleCommand(int(FourCC("new ")));
  Settle();
  auto* w = qobject_cast<TCrystalWindow*>(gFrontWindow);
  ASSERT_NE(w, nullptr);
  const QString title = w->windowTitle();
  ASSERT_FALSE(title.isEmpty());
  EXPECT_EQ(QString::fromLatin1(w->crystal->name), title);
  // The close question names the crystal.
  w->crystal->modified = true;
  answers.saveAnswers.push_back(TSaveAnswer::Cancel);
  EXPECT_FALSE(w->close());
  ASSERT_EQ(answers.saveQuestions.size(), 1);
  EXPECT_TRUE(answers.saveQuestions[0].contains("'" + title + "'")) << answers.saveQuestions[0].toStdString();

  // Save As renames the Windows menu entry.
  ASSERT_NE(w->windowsMenuAction, nullptr);
  answers.fileAnswers.push_back(dir.filePath("renamed.at"));
  gFrontWindow = w;
  w->doCommandSaveAs();
  Settle();
  EXPECT_EQ(w->windowTitle(), "renamed");
  EXPECT_EQ(w->windowsMenuAction->text(), "renamed");
}

}  // namespace

// A Brillouin zone opens in a window the Windows menu lists and brings to front.
TEST_F(CrystalDailyUse, TheBrillouinZoneWindowIsListedInTheWindowsMenu) {
  TCrystalWindow* crystal = OpenCrystal(Fixture("silicon.cif"));
  ASSERT_NE(crystal, nullptr);
  gFrontWindow = crystal;
  QAction* create = gTheApp->findChild<QAction*>("actionCreateBrillouinZone");
  ASSERT_NE(create, nullptr);
  crystal->SetMenuItems();
  ASSERT_TRUE(create->isEnabled());
  const QList<TWindow*> before = qWindowList;
  create->trigger();
  Settle();
  TWindow* zone = nullptr;
  for (TWindow* w : qWindowList)
    if (!before.contains(w)) zone = w;
  ASSERT_NE(zone, nullptr);
  EXPECT_EQ(zone->windowTitle(), "Brillouin Zone");
  ASSERT_NE(zone->windowsMenuAction, nullptr);
  EXPECT_TRUE(gTheApp->menuWindows->actions().contains(zone->windowsMenuAction));
  EXPECT_EQ(zone->windowsMenuAction->text(), "Brillouin Zone");
  // Chosen from the menu, it comes to the front.
  crystal->bringToFront();
  Settle();
  zone->windowsMenuAction->trigger();
  EXPECT_TRUE(WaitFor([zone] { return gFrontWindow == zone || QApplication::activeWindow() == zone; }, 5000));
  CloseDocuments();
}
