// The application object itself: this suite's QApplication is a
// TQuarvelApplication, with its settings and application data in folders of
// the run.
#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileOpenEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QRadioButton>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QDialog>
#include <QGroupBox>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/TChooseFromMultipleCIFStructuresDialog.h"
#include "app/GeneralDialogs.h"
#include "app/OpenDocuments.h"
#include "app/ScreenFit.h"
#include "builders/Particles.h"
#include "crystal/ViewProjectionHold.h"
#include "crystalwindow/TCrystalWindow.h"
#include "drawing/TCrystalDrawingArea.h"
#include "dialogs/TViewCrystalDataDialog.h"
#include "formats/StructureFileKind.h"
#include "imagewindow/TImageWindow.h"
#include "app/ShellUtilities.h"
#include "app/TClipboard.h"
#include "app/TLogWindow.h"
#include "app/TQuarvelApplication.h"
#include "app/TToolWindow.h"
#include "app/TWindowList.h"
#include "app/VersionChecker.h"
#include "app/WindowsMenu.h"
#include "core/KeyState.h"
#include "drawing/BackgroundImage.h"
#include "image/TImage.h"
#include "imagewindow/ImageDialogs.h"
#include "core/TObjectList.h"
#include "crystal/TCrystal.h"
#include "crystal/TLineConnect.h"
#include "tests/crystal/TwoStructureCif.h"
#include "formats/CifImport.h"
#include "tests/interface/SectionTestSupport.h"
#include "tests/program/ProgramTestApplication.h"
#include "tests/common/TestSupport.h"

QApplication* MakeTestApplication(int& argc, char** argv) { return MakeProgramTestApplication(argc, argv, false); }

namespace {

// A new document opens on its crystal data: the dialog is cancelled, as a
// user may, once it is up.
void CancelNextCrystalData() {
  QTimer::singleShot(0, [] {
    if (auto* data = qobject_cast<TViewCrystalDataDialog*>(QApplication::activeModalWidget())) data->reject();
  });
}

int Code(const char* s) {
  return int((uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) | (uint32_t(uint8_t(s[2])) << 8) |
             uint32_t(uint8_t(s[3])));
}

QAction* Action(const char* name) { return gTheApp->findChild<QAction*>(QString::fromLatin1(name)); }

// A document window that records its commands and answers the close question from a script.
class RecordingWindow : public TWindow {
 public:
  std::vector<std::string> calls;
  int attempts = 0;
  bool mayClose = true;
  bool AttemptClose() override {
    ++attempts;
    return mayClose;
  }
  void doCommandSave() override { calls.push_back("Save"); }
  void doCommandCopy() override { calls.push_back("Copy"); }
  void doCommandClear() override { calls.push_back("Clear"); }
  void doCommandShowCrystalData() override { calls.push_back("ShowCrystalData"); }
};

void CloseAllDocuments() {
  const QList<TWindow*> windows = qWindowList;
  for (TWindow* w : windows)
    if (w != gLogWindow && qWindowList.contains(w)) delete w;
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  gFrontWindow = nullptr;
}

class ApplicationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(gTheApp, nullptr);
    QSettings().remove(QStringLiteral("recentFileList"));
    QSettings().remove(QStringLiteral("structurefile/opendirectory"));
    gTheApp->updateRecentFileActions();
    ASSERT_TRUE(dir.isValid());
  }
  void TearDown() override {
    SetOptionKeyDown(false);
    CloseAllDocuments();
  }
  QString Fixture(const char* name) { return TestDataDir("crystal") + QLatin1Char('/') + QLatin1String(name); }
  // A copy of a fixture under another name in the test's folder.
  QString Copy(const char* fixture, const QString& name) {
    const QString path = dir.filePath(name);
    QFile::copy(Fixture(fixture), path);
    return path;
  }
  QString Write(const QString& name, const QByteArray& text) {
    QFile f(dir.filePath(name));
    f.open(QIODevice::WriteOnly);
    f.write(text);
    return f.fileName();
  }
  QStringList Recent() { return QSettings().value(QStringLiteral("recentFileList")).toStringList(); }
  QTemporaryDir dir;
};

TEST_F(ApplicationTest, SevenMenusInOrderSharedWithEveryWindow) {
  QStringList titles, names;
  for (QAction* a : gTheApp->menuBar->actions()) {
    titles << a->text();
    names << a->menu()->objectName();
  }
  QStringList expectedTitles = {"File", "Edit", "View", "Commands", "Display Options", "CrossSection/Interface",
                                 "Windows"};
  QStringList expectedNames = {"menuFILE", "menuEdit", "menuView", "menuCommands", "menuDisplay_Option",
                               "menuInterface_Options", "menuWindows"};
#ifndef Q_OS_MACOS
  // Where Quit and About do not move by themselves, About has a Help menu.
  expectedTitles << "Help";
  expectedNames << "menuHelp";
#endif
  EXPECT_EQ(titles, expectedTitles);
  EXPECT_EQ(names, expectedNames);
  // The shared bar only owns the menus; each window shows them in a bar of its own.
  EXPECT_FALSE(gTheApp->menuBar->isVisible());
  auto* window = new RecordingWindow;
  window->show();
  TToolWindow palette;
  palette.show();
  if (!gLogWindow) new TLogWindow;
  gLogWindow->show();
  for (QWidget* w : std::vector<QWidget*>{window, &palette, gLogWindow}) {
    QList<QMenuBar*> bars = w->findChildren<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_EQ(bars.size(), 1) << w->metaObject()->className();
    QList<QMenu*> shown;
    for (QAction* a : bars[0]->actions()) shown << a->menu();
    EXPECT_EQ(shown, gTheApp->topLevelMenus()) << w->metaObject()->className();
    EXPECT_TRUE(bars[0]->isVisible());
  }
  // The palette's buttons moved below its bar instead of under it.
  QList<QMenuBar*> paletteBars = palette.findChildren<QMenuBar*>();
  EXPECT_GE(palette.buttonFor(kRotateTool)->y(), paletteBars[0]->geometry().bottom());
  // Showing again adds nothing.
  window->hide();
  window->show();
  EXPECT_EQ(window->menuBar()->actions().size(), gTheApp->topLevelMenus().size());
}

TEST_F(ApplicationTest, StartStatesOfEveryAction) {
  const QStringList enabled = {"action_New", "actionOpen", "actionCreateNanotube", "actionCreateCubeOctahedralParticle",
                               "actionCreateIcosahedralParticle", "actionCreateIcosiDodecahedralParticle",
                               "actionCreateSphericalShapes", "actionSearch_Structure_Database",
                               "actionPlayMovie", "actionOpen_Image", "actionOpen_HDF5_File", "actionNew_Image"};
  const QStringList checked = {"actionUse_OpenGL", "actionDraw_Unit_Cell_Outline", "actionDrawZoneAxis",
                               "actionDraw_AntiAliased"};
  int named = 0;
  for (QAction* a : gTheApp->findChildren<QAction*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (!a->objectName().startsWith(QLatin1String("action"))) continue;
    ++named;
    EXPECT_EQ(a->isEnabled(), enabled.contains(a->objectName())) << a->objectName().toStdString();
    EXPECT_EQ(a->isChecked(), checked.contains(a->objectName())) << a->objectName().toStdString();
  }
  // File 16, Edit 17, View 8, Commands 17 + 3, Image 10 + 10, Display Options
  // 15 + 3 + 7, 3 in no menu, CrossSection/Interface 9, Windows 2.
  EXPECT_EQ(named, 120);
  EXPECT_TRUE(gTheApp->actionQuit->isEnabled());
  EXPECT_TRUE(gTheApp->actionAbout->isEnabled());
  // The commands of the parts loaded on first use carry no "missing" tip.
  for (const char* name : {"actionSearch_Structure_Database", "actionPlayMovie", "actionCreateMovie"})
    EXPECT_FALSE(Action(name)->toolTip().contains("which this version does not have yet")) << name;
  // The pattern commands have their dialogs and window, the crystal data its dialog.
  for (const char* name : {"actionKinematical_SAD_Pattern", "actionPowder_Diffraction_Pattern",
                           "actionKinematical_CBED_Pattern", "actionShow_Crystal_Data", "actionCreateSurface",
                           "actionCrystalSurfaceDetermination"})
    EXPECT_FALSE(Action(name)->toolTip().contains("which this version does not have yet")) << name;
  EXPECT_EQ(gTheApp->actionQuit->menuRole(), QAction::QuitRole);
  // Every binding of the standard Quit key; Ctrl+Q where the platform has none (offscreen).
  const QList<QKeySequence> quitKeys = QKeySequence::keyBindings(QKeySequence::Quit);
  EXPECT_EQ(gTheApp->actionQuit->shortcuts(),
            quitKeys.isEmpty() ? QList<QKeySequence>({QKeySequence(QStringLiteral("Ctrl+Q"))}) : quitKeys);
  EXPECT_FALSE(gTheApp->menuCreate_Diffraction_Pattern->isEnabled());
  EXPECT_TRUE(gTheApp->menuDisplay_Style->isEnabled());
  EXPECT_EQ(Action("actionOpen")->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
  EXPECT_EQ(Action("actionCopy_Atoms")->shortcut(), QKeySequence(QStringLiteral("Ctrl+Alt+C")));
  EXPECT_EQ(Action("actionSave_As_XYZ_File")->text(), "Export As XYZ File...");
  EXPECT_EQ(Action("actionNoSuchThing"), nullptr);
  // The three actions in no menu.
  for (const char* name : {"actionToggleLeftDockVisibility", "actionBottomDockVisibility", "actionDraw_AntiAliased"})
    EXPECT_TRUE(Action(name)->associatedObjects().isEmpty()) << name;
}

TEST_F(ApplicationTest, FileMenuItemsInOrder) {
  QStringList items;
  for (QAction* a : gTheApp->menuFILE->actions())
    items << (a->isSeparator() ? QStringLiteral("-") : a->menu() ? a->menu()->objectName() : a->objectName());
  EXPECT_EQ(items, QStringList({"action_New", "actionOpen", "menuOpen_Recent", "-", "actionOpen_Image",
                                "actionOpen_HDF5_File", "actionNew_Image", "-", "actionSearch_Structure_Database",
                                "-", "actionClose", "actionSave", "actionSave_As", "actionSave_As_CIF_File",
                                "actionSave_As_XYZ_File", "actionSave_View_As_XYZ_File", "-",
                                "actionSlice_Unit_Cell_to_File", "-", "actionSave_Window_As_Image", "-",
                                "actionRevert_to_Saved", "-", "actionPrint"
#ifndef Q_OS_MACOS
                                , "-", ""  // Quit, which has no object name
#endif
                               }));
  QStringList windows;
  for (QAction* a : gTheApp->menuWindows->actions()) windows << (a->isSeparator() ? QStringLiteral("-") : a->text());
#ifdef Q_OS_MACOS
  EXPECT_EQ(windows, QStringList({"View Site Properties", "View Polyhedra Properties", "-", "Quit", "about..."}));
#else
  EXPECT_EQ(windows, QStringList({"View Site Properties", "View Polyhedra Properties", "-"}));
  EXPECT_EQ(gTheApp->menuFILE->actions().last(), gTheApp->actionQuit);
  EXPECT_EQ(gTheApp->menuHelp->actions(), QList<QAction*>({gTheApp->actionAbout}));
#endif
}

TEST_F(ApplicationTest, ActionsSendTheirCodes) {
  std::vector<int> spy;
  QObject scope;  // ends the connection with the test
  QObject::connect(gTheApp, &TQuarvelApplication::clicked, &scope, [&spy](int code) { spy.push_back(code); });
  const std::pair<const char*, const char*> rows[] = {
      {"actionDelete", "clea"},           {"actionSave_As", "svas"},      {"actionBlack", "blck"},
      {"actionRed", "red "},              {"actionXSectionInterfaceEdit", "edXs"},
      {"actionXSectionInterfaceOptions", "edIn"}, {"actionSlice_Unit_Cell_To_Files", "slic"},
      {"actionDraw_Origin", "drOr"},      {"actionShow_Bonds", "sBnd"},   {"actionDraw_Labels", "Lbls"}};
  for (const auto& [name, code] : rows) {
    spy.clear();
    Action(name)->setEnabled(true);  // a disabled action sends nothing
    Action(name)->trigger();
    Action(name)->setEnabled(false);
    ASSERT_EQ(spy.size(), 1) << name;
    EXPECT_EQ(spy[0], Code(code)) << name;
  }
  // Actions without a code send nothing.
  for (const char* name : {"actionSlice_Unit_Cell_to_File", "actionDraw_AntiAliased"}) {
    spy.clear();
    Action(name)->trigger();
    EXPECT_EQ(spy.size(), 0) << name;
  }
  EXPECT_EQ(gTheApp->actionForCode(Code("quit")), gTheApp->actionQuit);
  EXPECT_EQ(gTheApp->actionForCode(Code("abou")), gTheApp->actionAbout);
}

TEST_F(ApplicationTest, WindowCodesGoToTheFrontWindowAndDoNothingWithoutOne) {
  CloseAllDocuments();
  ASSERT_EQ(gFrontWindow, nullptr);
  for (const char* code : {"save", "copy", "clea", "clos", "prnt", "edXs", "quit", "lpMv", "zzzz"})
    gTheApp->handleCommand(Code(code));  // nothing, and no crash
  auto* back = new RecordingWindow;
  auto* front = new RecordingWindow;  // the newest window is in front
  ASSERT_EQ(gFrontWindow, front);
  Action("actionSave")->setEnabled(true);
  Action("actionSave")->trigger();
  gTheApp->handleCommand(Code("copy"));
  gTheApp->handleCommand(Code("clea"));
  EXPECT_EQ(front->calls, std::vector<std::string>({"Save", "Copy", "Clear"}));
  EXPECT_TRUE(back->calls.empty());
  gFrontWindow = back;
  gTheApp->handleCommand(Code("save"));
  EXPECT_EQ(back->calls, std::vector<std::string>({"Save"}));
}

TEST_F(ApplicationTest, NewDocumentWorksWithoutAWindowAndComesToTheFront) {
  CloseAllDocuments();
  // A new document opens on its crystal data.
  bool dataShown = false;
  QTimer::singleShot(0, [&dataShown] {
    if (auto* data = qobject_cast<TViewCrystalDataDialog*>(QApplication::activeModalWidget())) {
      dataShown = true;
      data->reject();
    }
  });
  gTheApp->handleCommand(Code("new "));
  EXPECT_TRUE(dataShown);
  auto* window = qobject_cast<TCrystalWindow*>(gFrontWindow);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->windowTitle(), "untitled");
  EXPECT_TRUE(window->isVisible());
  ASSERT_NE(window->windowsMenuAction, nullptr);
  EXPECT_TRUE(gTheApp->menuWindows->actions().contains(window->windowsMenuAction));
  // The default crystal: one copper atom in a 4 A cube.
  EXPECT_EQ(window->crystal->numBasisAtoms, 1);
  EXPECT_NEAR(window->crystal->a, 4.0, 1e-9);
}

// The builders' commands run their dialogs; commands whose part of the program
// this version lacks are disabled with a tip and, reached by their code, say so.
TEST_F(ApplicationTest, BuilderCommandsRunTheirDialogsAndMissingOnesSaySo) {
  const struct {
    const char* action;
    const char* dialog;
  } builders[] = {{"actionCreateNanotube", "TCreateNanotubeDialog"},
                  {"actionCreateCubeOctahedralParticle", "TCreateCubeOctahedralParticleDialog"},
                  {"actionCreateIcosahedralParticle", "TCreateIcosahedralParticleDialog"},
                  {"actionCreateIcosiDodecahedralParticle", "TCreateIcosahedralParticleDialog"}};
  for (const auto& row : builders) {
    QString shown;
    QTimer::singleShot(0, [&shown] {
      if (QWidget* modal = QApplication::activeModalWidget()) {
        shown = QString::fromLatin1(modal->metaObject()->className());
        qobject_cast<QDialog*>(modal)->reject();
      }
    });
    ASSERT_TRUE(Action(row.action)->isEnabled()) << row.action;
    Action(row.action)->trigger();
    EXPECT_EQ(shown, QLatin1String(row.dialog)) << row.action;
  }
  // The spherical shapes open as a modeless window of their own.
  ASSERT_TRUE(Action("actionCreateSphericalShapes")->isEnabled());
  Action("actionCreateSphericalShapes")->trigger();
  QWidget* shapes = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (QLatin1String(w->metaObject()->className()) == "TSphericalSymmetryShapeDialog" && w->isVisible()) shapes = w;
  ASSERT_NE(shapes, nullptr);
  delete shapes;
  // The database search opens a new search window each time, with the rotate tool.
  ScriptedMessages().clear();
  gTheApp->handleCommand(Code("srch"));
  EXPECT_TRUE(ScriptedMessages().messages().empty());
  QWidget* search = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == "TCrystallographicDatabaseSearchWindow" && w->isVisible()) search = w;
  ASSERT_NE(search, nullptr);
  EXPECT_EQ(search->windowTitle(), "Crystallographic Database Search");
  EXPECT_EQ(GetCurrentTool(), 8);
  search->close();
}

// Open Image reads the file the user picks and shows it in an image window.
// Background images of a crystal window are read by the same reader.
TEST_F(ApplicationTest, OpenImageReadsImageFilesAndBackgroundsToo) {
  const QString mrc = TestDataDir("image") + "/mrc/mode2-le.mrc";
  ScriptedMessages().clear();
  gTheApp->handleCommand(Code("oImg"));  // no file chosen
  EXPECT_TRUE(ScriptedMessages().messages().empty());
  auto imageWindows = [] {
    QList<TImageWindow*> found;
    for (TWindow* w : qWindowList)
      if (auto* iw = qobject_cast<TImageWindow*>(w)) found.append(iw);
    return found;
  };
  EXPECT_TRUE(imageWindows().isEmpty());
  ScriptedMessages().fileAnswers.push_back(mrc);
  gTheApp->handleCommand(Code("oImg"));
  EXPECT_TRUE(ScriptedMessages().messages().empty());
  ASSERT_EQ(imageWindows().size(), 1);
  TImageWindow* shown = imageWindows().first();
  ASSERT_NE(shown->image, nullptr);
  EXPECT_EQ(shown->image->Width(), 5);
  EXPECT_EQ(shown->image->Height(), 3);
  EXPECT_FALSE(shown->image->modified);
  EXPECT_EQ(shown->image->name, QStringLiteral("mode2-le"));
  CloseAllDocuments();

  ScriptedMessages().clear();
  ScriptedMessages().fileAnswers.push_back(mrc);
  std::unique_ptr<TImage> background(ReadBackgroundImage());
  ASSERT_TRUE(background);
  EXPECT_EQ(background->Width(), 5);
  EXPECT_EQ(background->Height(), 3);
  EXPECT_EQ(ScriptedMessages().texts(TUserMessageKind::OpenFile), std::vector<QString>{"Open Image File"});
}

// File > Open of every structure kind opens a window titled after the file,
// with the published cell of the structure, and puts the file in Open Recent.
TEST_F(ApplicationTest, OpenEveryStructureKind) {
  const QString ems = Write("defaults.ems", "EMS file\n1\n4 4 4 90 90 90\n");
  const struct {
    QString path;
    double a, c;  // Angstrom
  } rows[] = {{Fixture("silicon.at"), 5.4307, 5.4307},   // Si, diamond structure, a = 5.431 A
              {Fixture("silicon.xyz"), -1, -1},          // atoms only
              {Fixture("silicon.cif"), 5.4307, 5.4307},
              {Fixture("rutile.pdb"), 4.594, 2.959},     // rutile TiO2, a = 4.594 A, c = 2.959 A
              {ems, -1, -1}};
  for (const auto& row : rows) {
    ScriptedMessages().clear();
    ScriptedMessages().fileAnswers.push_back(row.path);
    Action("actionOpen")->trigger();
    auto* window = qobject_cast<TCrystalWindow*>(gFrontWindow);
    ASSERT_NE(window, nullptr) << row.path.toStdString();
    // Titled after the file's base name, counted up when it is open already.
    EXPECT_TRUE(window->windowTitle().startsWith(QFileInfo(row.path).completeBaseName()));
    EXPECT_EQ(window->filePath, row.path);
    EXPECT_TRUE(window->isVisible());
    if (row.a > 0) {
      EXPECT_NEAR(window->crystal->a, row.a, 1e-3) << row.path.toStdString();
      EXPECT_NEAR(window->crystal->c, row.c, 1e-3) << row.path.toStdString();
      EXPECT_NEAR(window->crystal->gamma, M_PI / 2, 1e-6);
    }
    EXPECT_EQ(Recent().value(0), row.path);
    EXPECT_EQ(gTheApp->recentFileActions()[0]->text(), "&1 " + QFileInfo(row.path).fileName());
    EXPECT_TRUE(gTheApp->menuWindows->actions().contains(window->windowsMenuAction));
    EXPECT_EQ(QSettings().value("structurefile/opendirectory").toString(), QFileInfo(row.path).absolutePath());
    EXPECT_EQ(ScriptedMessages().texts(TUserMessageKind::OpenFile), std::vector<QString>({"Open Structure File"}));
  }
  EXPECT_EQ(Recent().size(), 5);
}

TEST_F(ApplicationTest, NinthFileDropsTheOldestAndReopeningMovesToTop) {
  QStringList opened;
  for (int i = 1; i <= 9; ++i) {
    opened << Copy("silicon.cif", QStringLiteral("si%1.cif").arg(i));
    ASSERT_TRUE(gTheApp->loadFile(opened.last()));
  }
  QStringList expected = opened.mid(1);
  std::reverse(expected.begin(), expected.end());
  EXPECT_EQ(Recent(), expected);
  const QList<QAction*>& actions = gTheApp->recentFileActions();
  for (int i = 0; i < 8; ++i) {
    EXPECT_TRUE(actions[i]->isVisible());
    EXPECT_EQ(actions[i]->text(), QStringLiteral("&%1 si%2.cif").arg(i + 1).arg(9 - i));
  }
  // Choosing entry 3 opens that file again and moves it to the top.
  const int before = qWindowList.size();
  actions[2]->trigger();
  EXPECT_EQ(qWindowList.size(), before + 1);
  EXPECT_EQ(Recent().value(0), opened[6]);
  EXPECT_EQ(actions[0]->text(), "&1 si7.cif");
  EXPECT_EQ(Recent().size(), 8);
}

// Files that do not open never enter the recent list, and the user is told
// which file and why, in plain words.
TEST_F(ApplicationTest, FilesThatDoNotOpenSayWhyAndStayOutOfTheRecentList) {
  const QString folder = dir.filePath("structures.cif");
  ASSERT_TRUE(QDir().mkdir(folder));
  const QString locked = Write("locked.cif", "data_x\n");
  ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::WriteOwner));
  // Root reads a file whatever its permissions say: that row cannot fail there.
  const bool lockedReadable = QFile(locked).open(QIODevice::ReadOnly);
  const struct {
    QString path;
    QString message;  // the start of the first message; empty: the reader's own
  } rows[] = {
      {dir.filePath("missing.cif"), "Cannot open \"missing.cif\": there is no such file"},
      {folder, "Cannot open \"structures.cif\": it is a folder"},
      {locked, "Cannot open \"locked.cif\": you do not have permission to read it"},
      {Write("empty.pdb", ""), "Cannot open \"empty.pdb\": the file is empty"},
      {Write("notes.txt", "Si 0 0 0\n"), "Cannot open \"notes.txt\": it is not a structure file"},
      {Write("broken.cif", "this is not CIF at all\n"), ""},
      {Write("broken.at", "Pellum Structure File\nnot a number\n"), ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.path.toStdString());
    if (row.path == locked && lockedReadable) continue;
    ScriptedMessages().clear();
    const int windows = qWindowList.size();
    EXPECT_FALSE(gTheApp->loadFile(row.path));
    EXPECT_EQ(qWindowList.size(), windows);
    EXPECT_TRUE(Recent().isEmpty());
    const std::vector<QString> messages = ScriptedMessages().messages();
    ASSERT_FALSE(messages.empty());
    if (row.message.isEmpty()) continue;
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].startsWith(row.message)) << messages[0].toStdString();
  }
  QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  // An empty path does nothing at all.
  ScriptedMessages().clear();
  EXPECT_FALSE(gTheApp->loadFile(QString()));
  EXPECT_TRUE(ScriptedMessages().captured.empty());
  // A cancelled Open dialog stores nothing.
  QSettings().remove("structurefile/opendirectory");
  Action("actionOpen")->trigger();
  EXPECT_FALSE(QSettings().contains("structurefile/opendirectory"));
}

// File > Open on a DNA entry: the window is made with its atoms projected
// once, and its view, painted as the screen shows it, shows the atoms: oxygen
// red, nitrogen blue, on the black window.
TEST_F(ApplicationTest, FileOpenOfAnEntryShowsItsAtomsProjectedOnce) {
  ScriptedMessages().clear();
  ScriptedMessages().fileAnswers.push_back(Fixture("1bna.pdb"));
  const long before = TViewProjectionHold::ProjectionsMade();
  Action("actionOpen")->trigger();
  auto* opened = qobject_cast<TCrystalWindow*>(gFrontWindow);
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(TViewProjectionHold::ProjectionsMade() - before, 1);
  QCoreApplication::processEvents();
  ASSERT_NE(opened->crystalArea, nullptr);
  ASSERT_GT(opened->crystal->screenAtomCount, 400);
  const QImage picture = opened->crystalArea->grab().toImage();
  int lit = 0, red = 0, blue = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) {
      const QColor c = picture.pixelColor(x, y);
      lit += c.red() + c.green() + c.blue() > 60;
      red += c.red() > 120 && c.green() < 60 && c.blue() < 60;
      blue += c.blue() > 120 && c.red() < 60 && c.green() < 90;
    }
  EXPECT_GT(lit, picture.width() * picture.height() / 50) << "the atoms are not on the picture";
  EXPECT_GT(red, 50);
  EXPECT_GT(blue, 50);
  // Turned by the view's arrow key, the picture changes.
  opened->crystalArea->setFocus();
  QTest::keyClick(opened->crystalArea, Qt::Key_Right);
  QCoreApplication::processEvents();
  EXPECT_NE(opened->crystalArea->grab().toImage(), picture);
}

// A window's own loader is the same road as File > Open.
TEST_F(ApplicationTest, WindowLoaderOpensThroughTheSameRoad) {
  auto* window = new RecordingWindow;
  ASSERT_TRUE(window->loadFile(Fixture("rutile.pdb")));
  auto* opened = qobject_cast<TCrystalWindow*>(gFrontWindow);
  ASSERT_NE(opened, nullptr);
  EXPECT_NEAR(opened->crystal->a, 4.594, 1e-3);  // rutile TiO2, a = 4.594 A
  ASSERT_TRUE(window->loadFile(Fixture("silicon.cif")));
  opened = qobject_cast<TCrystalWindow*>(gFrontWindow);
  ASSERT_NE(opened, nullptr);
  EXPECT_NEAR(opened->crystal->a, 5.4307, 1e-3);  // silicon, a = 5.431 A
  EXPECT_EQ(Recent().value(0), Fixture("silicon.cif"));
  EXPECT_EQ(gTheApp->recentFileActions()[0]->text(), "&1 silicon.cif");
}

// Open, Save As and Revert share one rule: the suffix must be the kind's own.
TEST_F(ApplicationTest, SuffixPicksTheReaderByExactMatch) {
  const std::pair<const char*, TStructureFileKind> rows[] = {
      {"cell.at", TStructureFileKind::Structure}, {"cell.AT", TStructureFileKind::Structure},
      {"cell.dat", TStructureFileKind::None},     {"x.mat", TStructureFileKind::None},
      {"Si.CIF", TStructureFileKind::Cif},        {"x.mmcif", TStructureFileKind::None},
      {"x.pdb", TStructureFileKind::Pdb},         {"x.pdbx", TStructureFileKind::None},
      {"x.ems", TStructureFileKind::Ems},         {"x.items", TStructureFileKind::None},
      {"x.XYZ", TStructureFileKind::Xyz},         {"noSuffix", TStructureFileKind::None},
      {"a.txt", TStructureFileKind::None},        {"dir.at/file", TStructureFileKind::None}};
  for (const auto& [name, kind] : rows) EXPECT_EQ(StructureFileKindOf(QString::fromLatin1(name)), kind) << name;
  // A ".dat" file is no structure file for File > Open either.
  ScriptedMessages().clear();
  EXPECT_FALSE(gTheApp->loadFile(Copy("silicon.at", "silicon.dat")));
  ASSERT_FALSE(ScriptedMessages().messages().empty());
  EXPECT_TRUE(ScriptedMessages().messages()[0].contains("is not a structure file"));
}

TEST_F(ApplicationTest, OptionHeldRecentCifDumpsInsteadOfOpening) {
  const QString path = Fixture("silicon.cif");
  InitializeCIFDirectory(QStringLiteral(QUARVEL_CIF_DICT_DIR));
  SetOptionKeyDown(true);
  const int windows = qWindowList.size();
  ScriptedMessages().clear();
  EXPECT_FALSE(gTheApp->loadFile(path));
  EXPECT_EQ(qWindowList.size(), windows);
  EXPECT_FALSE(qobject_cast<TCrystalWindow*>(gFrontWindow));
  // The dump went to the log: its first line names the number of data blocks.
  EXPECT_TRUE(ScriptedMessages().log.contains("Number of data blocks: 1")) << ScriptedMessages().log.left(200).toStdString();
  EXPECT_EQ(Recent().value(0), path);
}

TEST_F(ApplicationTest, DesktopAndCommandLineOpenRequestsOpenDocuments) {
  const QString path = Fixture("silicon.at");
  QCoreApplication::postEvent(gTheApp, new QFileOpenEvent(path));
  QCoreApplication::processEvents();
  auto* window = qobject_cast<TCrystalWindow*>(gFrontWindow);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->windowTitle(), "silicon");
  EXPECT_EQ(Recent().value(0), path);
}

// Image files named on the command line or by the desktop open in image
// windows; raw files, which need their sizes asked, stay on File > Open Image.
TEST_F(ApplicationTest, DesktopOpenRequestsForImagesOpenImageWindows) {
  const QString path = TestDataDir("image") + QStringLiteral("/real/dm3-2d-f32.dm3");
  ScriptedMessages().clear();
  QCoreApplication::postEvent(gTheApp, new QFileOpenEvent(path));
  QCoreApplication::processEvents();
  // The file's data (a 2 x 2 float image holding 1, 2, 3, 4) is shown; its
  // colour thumbnail opens no window.
  TImageWindow* window = nullptr;
  int imageWindows = 0;
  for (QWidget* w : qWindowList)
    if (auto* shown = qobject_cast<TImageWindow*>(w)) {
      ++imageWindows;
      if (shown->image && shown->image->Width() == 2) window = shown;
    }
  EXPECT_EQ(imageWindows, 1);
  ASSERT_NE(window, nullptr) << (ScriptedMessages().messages().empty() ? std::string()
                                                                       : ScriptedMessages().messages()[0].toStdString());
  EXPECT_EQ(window->image->Height(), 2);
  EXPECT_EQ(window->image->Pixel(1, 1), 4.0f);
  EXPECT_TRUE(window->windowTitle().endsWith("dm3-2d-f32"));
  EXPECT_TRUE(ScriptedMessages().messages().empty());
  // A damaged image file is explained, and no window opens.
  const QString broken = Write("broken.tif", "not a TIFF at all");
  const int windows = qWindowList.size();
  ScriptedMessages().clear();
  EXPECT_FALSE(gTheApp->loadFile(broken));
  EXPECT_EQ(qWindowList.size(), windows);
  EXPECT_FALSE(ScriptedMessages().messages().empty());
  // Raw data needs its layout from the user: not from a name.
  ScriptedMessages().clear();
  EXPECT_FALSE(gTheApp->loadFile(Write("counts.raw", "0123")));
  ASSERT_FALSE(ScriptedMessages().messages().empty());
  EXPECT_TRUE(ScriptedMessages().messages()[0].contains("is not a structure file"));
}

TEST_F(ApplicationTest, WindowsAndDialogsOpenFittedToTheirScreen) {
  // A window taller than the screen, placed low (as the cascade places later
  // windows, or a desktop scaled by 2 leaves the room): shorter, then moved up.
  const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
  auto* window = new RecordingWindow;
  window->setGeometry(available.left() + 53, available.bottom() - 100, 750, available.height() + 100);
  window->show();
  EXPECT_TRUE(available.contains(window->frameGeometry()));
  EXPECT_EQ(window->width(), 750);  // as wide as it was: that fitted
  // As tall as the room allows, with the platform's frame or the assumed one.
  EXPECT_GE(window->frameGeometry().height(),
            available.height() - kAssumedWindowFrame.top() - kAssumedWindowFrame.bottom());
  // Once fitted, a size the user gives it stays.
  window->hide();
  window->resize(750, 620);
  window->show();
  EXPECT_EQ(window->size(), QSize(750, 620));
  delete window;
  TGetNumberDialog prompt(QString(), QStringLiteral("Maximum displacement of the atoms (Angstrom):"),
                          QStringLiteral("0.5"));
  prompt.show();
  EXPECT_TRUE(available.contains(prompt.frameGeometry()));
  // The prompt is whole: the dialog grew past its form's 295 pixels instead.
  auto* label = prompt.findChild<QLabel*>(QStringLiteral("secondString"));
  ASSERT_NE(label, nullptr);
  EXPECT_LE(label->sizeHint().width(), label->width());
  EXPECT_GT(prompt.width(), 295);
}

TEST_F(ApplicationTest, AnAmpersandOfAWindowTitleShowsAsItselfInTheWindowsMenu) {
  auto* window = new RecordingWindow;
  window->setWindowTitle("Fe & Ni");
  AddWindowToWindowsMenu(window);
  ASSERT_NE(window->windowsMenuAction, nullptr);
  EXPECT_EQ(window->windowsMenuAction->text(), "Fe && Ni");
  EXPECT_TRUE(window->windowsMenuAction->objectName().startsWith("actionFe & Ni"));
  delete window;
}

TEST_F(ApplicationTest, WindowsMenuEntriesFollowTheirWindows) {
  auto* first = new RecordingWindow;
  auto* second = new RecordingWindow;
  first->setWindowTitle("Same");
  second->setWindowTitle("Same");
  AddWindowToWindowsMenu(first);
  AddWindowToWindowsMenu(second);
  ASSERT_NE(first->windowsMenuAction, nullptr);
  EXPECT_NE(first->windowsMenuAction->objectName(), second->windowsMenuAction->objectName());
  EXPECT_TRUE(first->windowsMenuAction->objectName().startsWith("actionSame"));
  EXPECT_EQ(first->windowsMenuAction->text(), "Same");
  EXPECT_FALSE(first->windowsMenuAction->isChecked());
  EXPECT_TRUE(second->windowsMenuAction->isChecked());
  SetWindowsMenu(first);
  EXPECT_TRUE(first->windowsMenuAction->isChecked());
  EXPECT_FALSE(second->windowsMenuAction->isChecked());
  // The entries are listeners of the application with the "act" message.
  EXPECT_TRUE(gTheApp->listeners->FindListener(first));
  EXPECT_TRUE(first->messages->SupportsMessage(kWindowsMenuMessage));
  // A closed window leaves the menu and the listeners.
  QAction* entry = second->windowsMenuAction;
  delete second;
  EXPECT_FALSE(gTheApp->menuWindows->actions().contains(entry));
  EXPECT_FALSE(gTheApp->listeners->FindListener(reinterpret_cast<TListener*>(entry)));
#ifdef Q_OS_MACOS
  EXPECT_EQ(gTheApp->menuWindows->actions().size(), 6);  // four fixed items, the separator and first's
#else
  EXPECT_EQ(gTheApp->menuWindows->actions().size(), 4);  // two fixed items, the separator and first's
#endif
}

TEST_F(ApplicationTest, CifDictionaryFolderIsMadeAndRepaired) {
  const QString folder = cifDirectoryPath();
  EXPECT_TRUE(folder.endsWith("/cif"));
  EXPECT_EQ(CifDictionaryFolder(), folder);
  QTemporaryDir resources;
  QFile ddl(resources.filePath("ddl_core")), mm(resources.filePath("cif_mm.dic"));
  ddl.open(QIODevice::WriteOnly);
  ddl.write("data_ddl\n_dictionary.title ddl\n");
  ddl.close();
  mm.open(QIODevice::WriteOnly);
  mm.write("data_mmcif\n_dictionary.title mmcif\n_dictionary.version 5\n");
  mm.close();
  auto contents = [](const QString& p) {
    QFile f(p);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  };

  QDir(folder).removeRecursively();
  InitializeCIFDirectory(resources.path());
  EXPECT_EQ(contents(folder + "/ddl_core"), contents(ddl.fileName()));
  EXPECT_EQ(contents(folder + "/cif_mm.dic"), contents(mm.fileName()));

  // Damage: a truncated dictionary, the other one missing.
  QFile truncated(folder + "/ddl_core");
  truncated.open(QIODevice::WriteOnly | QIODevice::Truncate);
  truncated.write("data_");
  truncated.close();
  QFile::remove(folder + "/cif_mm.dic");
  InitializeCIFDirectory(resources.path());
  EXPECT_EQ(contents(folder + "/ddl_core"), contents(ddl.fileName()));
  EXPECT_EQ(contents(folder + "/cif_mm.dic"), contents(mm.fileName()));

  // A file where the folder belongs.
  QDir(folder).removeRecursively();
  QFile blocker(folder);
  blocker.open(QIODevice::WriteOnly);
  blocker.close();
  InitializeCIFDirectory(resources.path());
  EXPECT_TRUE(QFileInfo(folder).isDir());
  EXPECT_TRUE(QFileInfo(folder + "/ddl_core").isFile());

  // A dictionary missing from the installation: the copy fails and says so in the log.
  QFile::remove(mm.fileName());
  QFile::remove(folder + "/cif_mm.dic");
  ScriptedMessages().clear();
  InitializeCIFDirectory(resources.path());
  EXPECT_EQ(ScriptedMessages().log, "Failed to copy the 'cif_dict' file to the App support location");
}

TEST_F(ApplicationTest, VersionComesFromTheBundle) {
  QFile file(":/Datafiles/version.txt");
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QList<QByteArray> lines = file.readAll().split('\n');
  EXPECT_EQ(gOurVersionNumberMajor, lines.value(0).trimmed().toInt());
  EXPECT_EQ(gOurVersionNumberMinor, lines.value(1).trimmed().toInt());
  EXPECT_EQ(gOurVersionNumberIncremental, lines.value(2).trimmed().toInt());
  EXPECT_EQ(gCPU_ByteOrder, 0x4949);
  EXPECT_EQ(QCoreApplication::organizationName(), "halcyne");
  EXPECT_EQ(QCoreApplication::applicationName(), "Quarvel");
  EXPECT_FALSE(QGuiApplication::quitOnLastWindowClosed());
}

TEST(ShellUtilities, ReadLineSkipsEmptyLinesAndLeadingBlanksAndCutsLongLines) {
  FILE* f = std::tmpfile();
  std::fputs("\n\n  abc\nabcdefg\n", f);
  std::rewind(f);
  char buffer[16];
  ASSERT_NE(ReadLine(buffer, sizeof buffer, f), nullptr);
  EXPECT_STREQ(buffer, "abc");
  char small[4];
  ASSERT_NE(ReadLine(small, sizeof small, f), nullptr);
  EXPECT_STREQ(small, "abc");
  ASSERT_NE(ReadLine(small, sizeof small, f), nullptr);
  EXPECT_STREQ(small, "efg");  // the d is lost
  EXPECT_EQ(ReadLine(small, sizeof small, f), nullptr);
  std::fclose(f);
}

TEST(ShellUtilities, DarkThemeAvailabilityAndOnce) {
  const struct {
    int major, micro;
    bool available;
  } rows[] = {{10, 17763, true}, {10, 17762, false}, {11, 0, true}, {6, 99999, false}};
  for (const auto& r : rows) EXPECT_EQ(DarkThemeAvailableFor(r.major, r.micro), r.available) << r.major << "." << r.micro;
  setWindowsLightTheme();  // without the dark theme: nothing
  EXPECT_FALSE(windowsIsInDarkTheme());
  setWindowsDarkTheme();
  EXPECT_TRUE(windowsIsInDarkTheme());
  EXPECT_EQ(QApplication::palette().color(QPalette::Active, QPalette::Button), QColor(64, 64, 64));
  EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(53, 53, 53));
  qApp->setStyleSheet(QString());
  setWindowsDarkTheme();  // once only: the sheet stays as it is now
  EXPECT_TRUE(qApp->styleSheet().isEmpty());
  gDarkMode = true;
  setWindowsLightTheme();
  EXPECT_FALSE(windowsIsInDarkTheme());
}

TEST(OpenMRCFileDialog, OkWithoutChangeMeansImageStack) {
  const struct {
    const char* select;  // radio button to click, or null
    bool accept;
    bool expected;
  } rows[] = {{nullptr, true, true}, {"image3D", true, false}, {"image3D", false, true}};
  for (const auto& r : rows) {
    bool asStack = true;
    TOpenMRCFileDialog dialog(&asStack);
    EXPECT_EQ(dialog.size(), QSize(252, 147));
    if (r.select) dialog.findChild<QRadioButton*>(r.select)->setChecked(true);
    if (r.accept)
      dialog.accept();
    else
      dialog.reject();
    EXPECT_EQ(asStack, r.expected);
  }
}

// The shared actions' shortcuts work from whichever window is active, since
// each shows the menus in its own bar. After the start-state tests: activating
// a window refreshes the menus.
TEST_F(ApplicationTest, ShortcutsWorkInEveryWindow) {
  if (!gLogWindow) new TLogWindow;
  auto* document = new RecordingWindow;
  for (QWidget* w : std::vector<QWidget*>{document, gLogWindow}) {
    w->show();
    QApplication::setActiveWindow(w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(w)) << w->metaObject()->className();
    const int before = qWindowList.size();
    CancelNextCrystalData();
    QTest::keySequence(w, QKeySequence(QKeySequence::New));
    EXPECT_EQ(qWindowList.size(), before + 1) << w->metaObject()->className();
    EXPECT_NE(qobject_cast<TCrystalWindow*>(gFrontWindow), nullptr);
  }
  // A disabled action's shortcut does nothing: Save reaches no window.
  QApplication::setActiveWindow(document);
  gFrontWindow = document;
  QTest::keySequence(document, QKeySequence(QKeySequence::Save));
  EXPECT_TRUE(document->calls.empty());
}

TEST_F(ApplicationTest, OptionInAMenuRelabelsSaveAsXYZAndThePaletteFollowsTheApplicationState) {
  struct KeyMenu : TMenu {
    using TMenu::keyPressEvent;
    using TMenu::keyReleaseEvent;
  } menu;
  QAction* xyz = Action("actionSave_As_XYZ_File");
  ASSERT_NE(xyz, nullptr);
  // The platform reports the state before the key: none on pressing Option.
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Alt, Qt::NoModifier);
  menu.keyPressEvent(&press);
  EXPECT_EQ(xyz->text(), "Save Current View as XYZ File...");
  // The label follows the key; the command asks the keyboard when it runs.
  EXPECT_FALSE(gOptionKeyDown);
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier);
  menu.keyReleaseEvent(&release);
  EXPECT_EQ(xyz->text(), "Save As XYZ File...");
  EXPECT_FALSE(gOptionKeyDown);

  ASSERT_FALSE(gTheApp->isQuitting());
  TToolWindow palette;
  gToolWindow = &palette;
  palette.show();
  ASSERT_TRUE(palette.isVisible());
  gTheApp->applicationChangedStatus(Qt::ApplicationInactive);
  EXPECT_FALSE(palette.isVisible());
  gTheApp->applicationChangedStatus(Qt::ApplicationActive);
  EXPECT_TRUE(palette.isVisible());
  gTheApp->applicationChangedStatus(Qt::ApplicationHidden);
  EXPECT_FALSE(palette.isVisible());
  gTheApp->showAllVisibleTopLevelWidgets();
  EXPECT_TRUE(palette.isVisible());
  gToolWindow = nullptr;
}

// Quitting asks every document window but the log window; a refusal cancels.
// Last in the suite: once quitting went ahead the application stays quit.
TEST_F(ApplicationTest, QuitAsksEveryDocumentWindowAndARefusalCancels) {
  if (!gLogWindow) new TLogWindow;
  auto* a = new RecordingWindow;
  auto* b = new RecordingWindow;
  auto* c = new RecordingWindow;
  b->mayClose = false;
  QPointer<TWindow> pa(a), pb(b), pc(c), log(gLogWindow);
  gTheApp->actionQuit->trigger();
  EXPECT_EQ(a->attempts, 1);
  EXPECT_EQ(b->attempts, 1);
  EXPECT_EQ(c->attempts, 0);  // asking stopped at the refusal
  EXPECT_FALSE(gIsQuitting);
  EXPECT_FALSE(gTheApp->isQuitting());
  EXPECT_FALSE(pa.isNull() || pb.isNull() || pc.isNull() || log.isNull());

  // A desktop quit request that is refused is ignored.
  QEvent quit(QEvent::Quit);
  QCoreApplication::sendEvent(gTheApp, &quit);
  EXPECT_FALSE(quit.isAccepted());
  EXPECT_EQ(b->attempts, 2);

  b->mayClose = true;
  gToolWindow = new TToolWindow;
  gTheApp->quitApplication();
  EXPECT_TRUE(gIsQuitting);
  EXPECT_TRUE(pa.isNull() && pb.isNull() && pc.isNull() && log.isNull());
  EXPECT_EQ(gToolWindow, nullptr);
  EXPECT_TRUE(qWindowList.isEmpty());
}

}  // namespace

// The application's own forwarding operations act only on a front window of
// the kind they name.
TEST_F(ApplicationTest, ForwardingOperationsActOnlyOnTheirWindowKind) {
  class KindWindow : public RecordingWindow {
   public:
    void doCommandExtendCrystal() override { calls.push_back("Extend"); }
    void doCommandRandomizeAtoms() override { calls.push_back("Randomize"); }
  };
  const struct {
    uint32_t kind;
    std::vector<std::string> calls;
  } rows[] = {
      {FourCC("CryW"), {"Extend", "Save"}},
      {FourCC("IntW"), {"Randomize", "Save"}},
      {FourCC("CrsW"), {"Randomize", "Save"}},
      {FourCC("iwnd"), {"Save"}},
  };
  for (const auto& row : rows) {
    auto* window = new KindWindow;
    window->kind = row.kind;
    gFrontWindow = window;
    gTheApp->doCommandExtendCrystal();
    gTheApp->doCommandRandomizeAtoms();
    gTheApp->doCommandSave();
    EXPECT_EQ(window->calls, row.calls) << FourCCToString(row.kind).toStdString();
    CloseAllDocuments();
  }
  // With no front window nothing happens and nothing is said.
  ScriptedMessages().clear();
  gTheApp->doCommandExtendCrystal();
  gTheApp->doCommandSave();
  gTheApp->doCommandNewInterface();  // no crystal window open
  EXPECT_TRUE(ScriptedMessages().captured.empty());
  // The 3D shapes open the sample-surface window, in front and listed, with no message.
  gTheApp->doCommandDisplay3DShapes();
  EXPECT_TRUE(ScriptedMessages().messages().empty());
  QPointer<TWindow> shapes = gFrontWindow;
  ASSERT_TRUE(shapes && shapes->inherits("T3DSurfaceWindow"));
  EXPECT_EQ(shapes->windowTitle(), "iso-level surfaces");
  EXPECT_TRUE(shapes->isVisible());
  CloseAllDocuments();
}

// Connectors saved with a structure file come back when the file opens.
TEST_F(ApplicationTest, StructureFileConnectorsComeBackOnOpen) {
  ASSERT_TRUE(gTheApp->loadFile(Fixture("silicon.at")));
  auto* first = qobject_cast<TCrystalWindow*>(gFrontWindow);
  ASSERT_NE(first, nullptr);
  TCrystal* crystal = first->crystal;
  crystal->AddObject(new TLineConnect(0, 1, crystal));
  QString saved = dir.filePath("connected.at");
  ASSERT_TRUE(crystal->SaveAsStructureFile(saved));

  ASSERT_TRUE(gTheApp->loadFile(saved));
  auto* second = qobject_cast<TCrystalWindow*>(gFrontWindow);
  ASSERT_NE(second, nullptr);
  ASSERT_NE(second, first);
  TObjectList* objects = second->crystal->objectList.get();
  ASSERT_NE(objects, nullptr);
  ASSERT_EQ(objects->count, 1);
  auto* connector = dynamic_cast<TLineConnect*>(objects->GetListObject(0));
  ASSERT_NE(connector, nullptr);
  EXPECT_NEAR(connector->distance, static_cast<TLineConnect*>(crystal->objectList->GetListObject(0))->distance, 1e-4);
}

// The dictionary-checked CIF opener: one window per structure, named after its
// block.
TEST_F(ApplicationTest, CifStructuresOpenThroughTheDictionaries) {
  InitializeCIFDirectory(QStringLiteral(QUARVEL_CIF_DICT_DIR));
  QFile silicon(Fixture("silicon.cif"));
  ASSERT_TRUE(silicon.open(QIODevice::ReadOnly));
  QByteArray one = silicon.readAll();
  QByteArray two = one + "\n" + QByteArray(one).replace("data_Silicon", "data_Again");
  QString single = Write("single.cif", one), pair = Write("pair.cif", two);

  int windows = qWindowList.size();
  gTheApp->readCifFile(single);
  ASSERT_EQ(qWindowList.size(), windows + 1);
  auto* opened = qobject_cast<TCrystalWindow*>(qWindowList.last());
  ASSERT_NE(opened, nullptr);
  EXPECT_NEAR(opened->crystal->a, 5.4307, 1e-3);
  EXPECT_STREQ(opened->crystal->name, "Silicon_test");
  EXPECT_EQ(Recent().value(0), single);

  // Two blocks: the chooser opens, without waiting, and no window yet; each
  // Choose opens a copy of the structure on show.
  windows = qWindowList.size();
  gTheApp->readCifFile(pair);
  EXPECT_EQ(qWindowList.size(), windows);
  QPointer<TChooseFromMultipleCIFStructuresDialog> chooser;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* c = qobject_cast<TChooseFromMultipleCIFStructuresDialog*>(w)) chooser = c;
  ASSERT_NE(chooser, nullptr);
  EXPECT_TRUE(chooser->isVisible());
  EXPECT_FALSE(chooser->isModal());
  EXPECT_EQ(Recent().value(0), pair);
  chooser->nextCrystal();
  chooser->selectCrystal();
  chooser->selectCrystal();
  EXPECT_EQ(qWindowList.size(), windows + 2);
  EXPECT_STREQ(qobject_cast<TCrystalWindow*>(qWindowList.last())->crystal->name, "Again_test");
  // Closing the chooser lets it and its crystals go; the windows keep their copies.
  chooser->reject();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(chooser.isNull());
  EXPECT_NEAR(qobject_cast<TCrystalWindow*>(qWindowList.last())->crystal->a, 5.4307, 1e-3);

  ScriptedMessages().clear();
  QString missing = dir.filePath("missing.cif");
  gTheApp->readCifFile(missing);
  ASSERT_EQ(ScriptedMessages().messages().size(), 1u);
  EXPECT_TRUE(ScriptedMessages().messages()[0].contains("is not found"));
}

// File > Open on a CIF file of two structures (rutile's block, then calcite's):
// the chooser offers both, and Choose on the second opens calcite with its own
// cell and atoms. A publication block beside one structure opens that structure
// directly. The Log names the blocks read.
TEST_F(ApplicationTest, FileOpenOffersEveryStructureOfACifFile) {
  const QString pair = Write("minerals.cif", QByteArray(twocif::kRutile) + "\n" + twocif::kCalcite);
  ScriptedMessages().clear();
  const int windows = qWindowList.size();
  ScriptedMessages().fileAnswers.push_back(pair);
  Action("actionOpen")->trigger();
  EXPECT_EQ(qWindowList.size(), windows) << "no structure is opened before one is chosen";
  QPointer<TChooseFromMultipleCIFStructuresDialog> chooser;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* c = qobject_cast<TChooseFromMultipleCIFStructuresDialog*>(w); c && c->isVisible()) chooser = c;
  ASSERT_NE(chooser, nullptr);
  EXPECT_FALSE(chooser->isModal());
  EXPECT_TRUE(ScriptedMessages().messages().empty());
  EXPECT_TRUE(ScriptedMessages().log.contains("Read 2 structures from minerals.cif: data blocks \"rutile\", \"calcite\"."))
      << ScriptedMessages().log.toStdString();
  EXPECT_EQ(Recent().value(0), pair);

  auto* title = chooser->findChild<QGroupBox*>("dataBlock");
  auto* basis = chooser->findChild<QTableWidget*>("basisList");
  auto* next = chooser->findChild<QPushButton*>("nextStructure");
  auto* choose = chooser->findChild<QPushButton*>("chooseStructure");
  ASSERT_TRUE(title && basis && next && choose);
  EXPECT_EQ(title->title(), "rutile");
  EXPECT_EQ(basis->rowCount(), 2);
  QTest::mouseClick(next, Qt::LeftButton);
  EXPECT_EQ(title->title(), "calcite");
  ASSERT_EQ(basis->rowCount(), 3);
  EXPECT_EQ(basis->item(0, 0)->text(), "Ca");
  QTest::mouseClick(choose, Qt::LeftButton);
  ASSERT_EQ(qWindowList.size(), windows + 1);
  auto* opened = qobject_cast<TCrystalWindow*>(qWindowList.last());
  ASSERT_NE(opened, nullptr);
  const TCrystal& calcite = *opened->crystal;
  EXPECT_STREQ(calcite.name, "calcite");
  EXPECT_NEAR(calcite.a, 4.9896, 1e-4);
  EXPECT_NEAR(calcite.c, 17.061, 1e-4);
  EXPECT_NEAR(calcite.gamma, 2 * M_PI / 3, 1e-6);
  EXPECT_EQ(calcite.spaceGroup, 167);
  // CaCO3, Z = 6 in the hexagonal cell: 6 Ca, 6 C, 18 O.
  int counts[21] = {};
  for (int i = 0; i < calcite.numAtoms; ++i)
    if (calcite.viewAtoms[i].atomicNumber <= 20) ++counts[calcite.viewAtoms[i].atomicNumber];
  EXPECT_EQ(calcite.numAtoms, 30);
  EXPECT_EQ(counts[20], 6);
  EXPECT_EQ(counts[6], 6);
  EXPECT_EQ(counts[8], 18);
  EXPECT_FALSE(calcite.hasFile) << "saving one structure must not replace the file of both";
  chooser->reject();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(chooser.isNull());

  // A publication block and one structure: that structure, straight into a window.
  const QString published = Write("published.cif", QByteArray(twocif::kPublication) + "\n" + twocif::kRutile);
  ScriptedMessages().clear();
  ScriptedMessages().fileAnswers.push_back(published);
  Action("actionOpen")->trigger();
  auto* rutile = qobject_cast<TCrystalWindow*>(gFrontWindow);
  ASSERT_NE(rutile, nullptr);
  EXPECT_EQ(rutile->filePath, published);
  EXPECT_NEAR(rutile->crystal->a, 4.5937, 1e-4);
  EXPECT_EQ(rutile->crystal->numAtoms, 6);
  EXPECT_TRUE(ScriptedMessages().log.contains("Read data block \"rutile\" of published.cif. Data block \"publ\" lists "
                                              "no atom sites."))
      << ScriptedMessages().log.toStdString();
  for (QWidget* w : QApplication::topLevelWidgets())
    EXPECT_FALSE(qobject_cast<TChooseFromMultipleCIFStructuresDialog*>(w) && w->isVisible());
}

namespace {

// The application's clipboard conversion: an image copied in the program goes
// to the desktop clipboard once, a crystal never does.
TEST_F(ApplicationTest, ConvertClipBoardHandsAnImageToTheDesktopOnce) {
  QClipboard* desktop = QGuiApplication::clipboard();
  auto* image = new TImage(6, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) image->SetPixel(x, y, float(y));  // black top row, white bottom row
  image->Update(true);
  gClipBoard->AddObjectToClipBoard(image);
  gClipBoardIsConverted = false;
  desktop->setText("before");
  gTheApp->ConvertClipBoard();
  EXPECT_TRUE(gClipBoardIsConverted);
  const QImage got = desktop->image();
  ASSERT_EQ(got.size(), QSize(6, 4));
  EXPECT_EQ(got.pixelColor(2, 0), QColor(Qt::black));
  EXPECT_EQ(got.pixelColor(2, 3), QColor(Qt::white));
  // Converted already: nothing is handed over again.
  desktop->setText("later");
  gTheApp->ConvertClipBoard();
  gTheApp->PromiseScrap();
  EXPECT_EQ(desktop->text(), "later");

  gClipBoard->AddObjectToClipBoard(new TCrystal());
  gClipBoardIsConverted = false;
  gTheApp->ConvertClipBoard();
  EXPECT_TRUE(gClipBoardIsConverted);
  EXPECT_EQ(desktop->text(), "later") << "a crystal stays off the desktop clipboard";
  gTheApp->TransferClipboardToScrap();
  EXPECT_EQ(desktop->text(), "later");
  gTheApp->WriteScrapToClip();  // nothing to do, and harmless
  EXPECT_EQ(desktop->text(), "later");
  EXPECT_EQ(gClipBoard->ClipObject()->GetObjectType(), FourCC("crys"));
  gClipBoard->AddObjectToClipBoard(nullptr);
  gClipBoardIsConverted = false;
}

}  // namespace

// File > Slice Unit Cell to Files reaches the crystal window's slicing: two
// slices of silicon along c, each a structure file of its own.
TEST_F(ApplicationTest, SliceUnitCellFromTheFileMenuWritesTheSlices) {
  ASSERT_TRUE(gTheApp->loadFile(Fixture("silicon.at")));
  auto* window = qobject_cast<TCrystalWindow*>(gFrontWindow);
  ASSERT_NE(window, nullptr);
  window->SetMenuItems();
  QAction* slice = Action("actionSlice_Unit_Cell_to_File");
  ASSERT_TRUE(slice->isEnabled());
  ScriptedMessages().clear();
  ScriptedMessages().fileAnswers = {dir.filePath("Si_")};
  {
    // The number of slices comes from the program's own dialog.
    sectiontest::SliceDialogAnswer two(2);
    slice->trigger();
    EXPECT_EQ(two.seen, 1);
    // The cell's atoms: Si at z = 1/8, 3/8, 5/8, 7/8 and O at 0, 1/4, 1/2, 3/4, c/8 apart.
    EXPECT_EQ(two.offeredMax, 8);
  }
  EXPECT_TRUE(ScriptedMessages().texts(TUserMessageKind::PromptIntegerInRange).empty());
  for (int j : {0, 1}) {
    QFile file(dir.filePath(QStringLiteral("Si_%1.at").arg(j)));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << j;
    EXPECT_GT(file.size(), 0) << j;
  }
  EXPECT_FALSE(QFile::exists(dir.filePath("Si_2.at")));
}

// The particle builders offer the element of the structure opened last.
TEST_F(ApplicationTest, OpeningAStructureSetsTheParticleBuildersElement) {
  gIcosahedralParticleRecord.element = 79;
  ASSERT_TRUE(gTheApp->loadFile(Fixture("rutile.pdb")));
  auto* rutile = qobject_cast<TCrystalWindow*>(gFrontWindow);
  ASSERT_NE(rutile, nullptr);
  const int first = rutile->crystal->basisAtoms[0].atomicNumber;
  EXPECT_TRUE(first == 22 || first == 8) << first;  // TiO2
  EXPECT_EQ(gIcosahedralParticleRecord.element, first);
  // A crystal made by a command takes the builders' element as well.
  CancelNextCrystalData();
  gTheApp->handleCommand(int(FourCC("new ")));
  EXPECT_EQ(gIcosahedralParticleRecord.element, 29);  // the new crystal's copper atom
}

// A PDB file that ends inside its last atom line, without END, still opens:
// the other atoms are read and one message counts the line that was not.
TEST_F(ApplicationTest, TruncatedPdbOpensWithTheOtherAtomsAndOneMessage) {
  QFile source(Fixture("rutile.pdb"));
  ASSERT_TRUE(source.open(QIODevice::ReadOnly));
  QByteArray text = source.readAll();
  const qsizetype last = text.lastIndexOf("HETATM");
  ASSERT_GT(last, 0);
  text.truncate(last + 44);  // "HETATM    6  O   MOL A   1       3.700   0.89"
  const QString path = Write("cut off.pdb", text);
  ScriptedMessages().clear();
  ASSERT_TRUE(gTheApp->loadFile(path));
  const std::vector<QString> messages = ScriptedMessages().messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(messages[0].startsWith("1 atom line of \"cut off.pdb\" could not be read")) << messages[0].toStdString();
  auto* window = qobject_cast<TCrystalWindow*>(gFrontWindow);
  ASSERT_NE(window, nullptr);
  // Two Ti and the three whole O lines; none at a made-up place.
  ASSERT_EQ(window->crystal->numBasisAtoms, 5);
  int oxygens = 0;
  for (long i = 0; i < window->crystal->numBasisAtoms; ++i)
    oxygens += std::strcmp(window->crystal->basisAtoms[i].symbol, "O") == 0;
  EXPECT_EQ(oxygens, 3);
  EXPECT_EQ(Recent().value(0), path);
}

// "nImg" and New Image run the new-image dialog on the application's record.
TEST_F(ApplicationTest, NewImageRunsTheNewImageDialog) {
  int runs = 0;
  QString title;
  SetImageDialogScript([&](QDialog& d) {
    ++runs;
    title = d.windowTitle();
    d.reject();
  });
  gTheApp->handleCommand(static_cast<int>(FourCC("nImg")));
  gTheApp->doCommandNewImage();
  SetImageDialogScript(nullptr);
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(title, "Create New Image");
  EXPECT_TRUE(ScriptedMessages().messages().empty());
}
