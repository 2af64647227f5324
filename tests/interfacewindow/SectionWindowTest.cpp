// The two windows themselves: info output, layer selector, even-sized drawing
// area, conversions, the window's atom clipboard, placement, and the hooks that
// open them from other windows.

#include <QComboBox>
#include <QDockWidget>
#include <QLabel>
#include <QPlainTextEdit>
#include <QToolButton>

#include "app/TClipboard.h"
#include "app/TLogWindow.h"
#include "crystalwindow/TCrystalWindow.h"
#include "interface/SectionDisplay.h"
#include "interface/TCreateNewCrossSectionDialog.h"
#include "interfacewindow/TCreateNewInterfaceDialog.h"
#include "interfacewindow/TEditInterfaceDialog.h"
#include "interfacewindow/TInterfaceOptionsDialog.h"
#include "tests/interfacewindow/SectionWindowTestSupport.h"

// The application object owns the shared menus the windows refresh.
QApplication* MakeTestApplication(int& argc, char** argv) {
  auto* app = new TQuarvelApplication(argc, argv);
  gTheApp = app;
  return app;
}

namespace sectionwindowtest {
namespace {

TEST_F(SectionWindowTest, NewCrossSectionWindowShowsItsFirstTextInTheStrip) {
  TCrossSectionWindow* w = OpenSection(silicon.get());
  EXPECT_EQ(w->kind, FourCC("CrsW"));
  EXPECT_TRUE(w->infoDock->isHidden());
  const QString text = w->InfoText();
  ASSERT_TRUE(text.startsWith("Cross Section of Si\nW = 30.00 , H = 30.00 , D = ")) << text.toStdString();
  // Line feeds become blanks in the strip; the log has the text and one more line feed.
  QString strip = text;
  strip.replace('\n', ' ');
  EXPECT_EQ(w->infoLine->text(), strip);
  EXPECT_TRUE(ScriptedMessages().log.contains(text + "\n"));
  EXPECT_EQ(w->windowTitle(), "Cross Section of Si");
}

TEST_F(SectionWindowTest, InterfaceWindowWritesOnlyToTheDockWhenItIsShown) {
  TInterfaceWindow* w = OpenInterface(silicon.get(), germanium.get());
  EXPECT_EQ(w->kind, FourCC("IntW"));
  EXPECT_EQ(w->windowTitle(), "Interface Si-Ge");
  EXPECT_TRUE(w->infoLine->text().startsWith("Interface between Si : Ge W = 30.00 , H = 30.00, D = "));
  w->infoDock->show();
  ScriptedMessages().clear();
  w->WriteInfo(QStringLiteral("tab\there\n"));
  EXPECT_EQ(w->infoText->toPlainText(), "tab\there\n");
  EXPECT_TRUE(ScriptedMessages().log.isEmpty());
  w->infoDock->hide();
  w->WriteInfo(QStringLiteral("a\tb\nc"));
  EXPECT_EQ(w->infoLine->text(), "a    b c");
}

TEST_F(SectionWindowTest, StripTextIsCutAt255Characters) {
  EXPECT_EQ(TSectionWindow::StripText(QString(300, 'x')).size(), 255);
  EXPECT_EQ(TSectionWindow::StripText(QString(100, '\t')).size(), 255);
}

TEST_F(SectionWindowTest, LayerSelectorFollowsTheLayerNames) {
  TCrossSectionWindow* w = OpenSection(silicon.get());
  TCrossSection* section = w->crossSection;
  section->CreateLayers(1.0f);
  w->SetLayers();
  ASSERT_EQ(w->layerSelector->count(), section->layerNames.size());
  ASSERT_GT(w->layerSelector->count(), 1);
  EXPECT_EQ(w->layerSelector->itemText(0), "All Layers");
  w->updateLayerSelector(0);
  EXPECT_EQ(w->layerSelector->currentIndex(), 1);
  w->updateLayerSelector(-1);
  EXPECT_EQ(w->layerSelector->currentIndex(), 0);
}

TEST_F(SectionWindowTest, ResizeLeavesTheDrawingAreaEvenSized) {
  TCrossSectionWindow* w = OpenSection(silicon.get());
  for (int extra : {0, 1}) {
    w->resize(981 + extra, 801 + extra);
    QCoreApplication::processEvents();
    EXPECT_EQ(w->drawingArea->width() % 2, 0) << extra;
    EXPECT_EQ(w->drawingArea->height() % 2, 0) << extra;
  }
}

TEST_F(SectionWindowTest, MagnificationIsTheDisplayScale) {
  TCrossSectionWindow* w = OpenSection(silicon.get());
  ASSERT_GT(w->crossSection->scale, 0);
  EXPECT_FLOAT_EQ(w->GetMagnification(), 1.0f / w->crossSection->scale);
  w->crossSection->scale = 0;
  EXPECT_FLOAT_EQ(w->GetMagnification(), 1.0f);
}

TEST_F(SectionWindowTest, ObjectSizeAndImageRectangle) {
  TCrossSectionWindow* section = OpenSection(silicon.get(), 40, 20);
  float w = 0, h = 0;
  section->GetObjectSize(&w, &h);
  EXPECT_FLOAT_EQ(w, 44.0f);
  EXPECT_FLOAT_EQ(h, 22.0f);
  TInterfaceWindow* in = OpenInterface(silicon.get(), germanium.get());
  in->GetObjectSize(&w, &h);
  EXPECT_FLOAT_EQ(w, 1.0e10f);
  const QRect huge = in->GetImageWindowRect();
  in->resize(500, 400);
  EXPECT_EQ(in->GetImageWindowRect(), huge);
  EXPECT_EQ(huge.left(), -32767);
  EXPECT_EQ(huge.bottom(), 32767);
}

TEST_F(SectionWindowTest, WindowAtomClipboardCopiesAndReports) {
  TCrossSectionWindow* w = OpenSection(silicon.get());
  w->printAtomClipboard();
  EXPECT_TRUE(ScriptedMessages().log.endsWith("Clipboard is empty\n"));
  EXPECT_EQ(w->getAtomsFromClipboard(), nullptr);
  TAtom atom;
  atom.symbol = "Si";
  atom.x = 1.5;
  w->addAtomToClipboard(&atom);
  w->addAtomToClipboard(nullptr);
  ASSERT_EQ(w->atomClipboard.size(), 1);
  atom.x = 9;
  std::unique_ptr<QList<TAtom*>> copies(w->getAtomsFromClipboard());
  ASSERT_EQ(copies->size(), 1);
  EXPECT_DOUBLE_EQ(copies->first()->x, 1.5);
  qDeleteAll(*copies);
  ScriptedMessages().clear();
  w->printAtomClipboard();
  EXPECT_EQ(ScriptedMessages().log, "\nContent of Clipboard:\nAtom Si at 1.5000, 0.0000, 0.0000\n");
  w->clearAtomClipboard();
  EXPECT_TRUE(w->isAtomClipboardEmpty());
}

TEST_F(SectionWindowTest, CrossSectionWindowsCascadeFartherThanInterfaceWindows) {
  gWindowPosition = QPoint(200, 200);
  OpenSection(silicon.get());
  EXPECT_EQ(gWindowPosition, QPoint(240, 240));
  OpenInterface(silicon.get(), germanium.get());
  EXPECT_EQ(gWindowPosition, QPoint(260, 260));
}

TEST_F(SectionWindowTest, ToolsOfEachWindow) {
  OpenSection(silicon.get());
  gFrontWindow->SetToolButtons();
  EXPECT_FALSE(palette.buttonFor(7)->isEnabled());
  EXPECT_FALSE(palette.buttonFor(16)->isEnabled());
  EXPECT_TRUE(palette.buttonFor(12)->isEnabled());
  OpenInterface(silicon.get(), germanium.get());
  gFrontWindow->SetToolButtons();
  EXPECT_TRUE(palette.buttonFor(7)->isEnabled());
  EXPECT_FALSE(palette.buttonFor(16)->isEnabled());
}

TEST_F(SectionWindowTest, ClosingTheWindowDeletesItsModel) {
  TCrossSectionWindow* w = OpenSection(silicon.get());
  QPointer<TCrossSectionDrawingArea> area = w->drawingArea;
  delete w;
  EXPECT_TRUE(area.isNull());
  EXPECT_EQ(gFrontWindow, nullptr);
}

// ---- opened from elsewhere

TEST_F(SectionWindowTest, DisplayerOpensTheWindowOfTheModelsKind) {
  CrossSectionViewRecord record = DefaultCrossSectionViewRecord(silicon.get());
  ASSERT_TRUE(DisplaySection(new TCrossSection(silicon.get(), record)));
  TInterfaceRecord ir;
  ASSERT_TRUE(DisplaySection(new TInterface(silicon.get(), germanium.get(), ir)));
  EXPECT_EQ(Open<TCrossSectionWindow>().size(), 1u);
  EXPECT_EQ(Open<TInterfaceWindow>().size(), 1u);
}

TEST_F(SectionWindowTest, CrystalWindowPastesCrossSectionsAndInterfacesIntoWindows) {
  auto* crystalWindow = new TCrystalWindow(new TCrystal(silicon.get()), QString());
  windows.push_back(crystalWindow);
  CrossSectionViewRecord record = DefaultCrossSectionViewRecord(silicon.get());
  TInterfaceRecord ir;
  struct Case {
    TObject* clip;
    size_t sections, interfaces;
  } cases[] = {{new TCrossSection(silicon.get(), record), 1, 0},
               {new TInterface(silicon.get(), germanium.get(), ir), 1, 1}};
  for (const Case& c : cases) {
    gClipBoard->AddObjectToClipBoard(c.clip);
    gFrontWindow = crystalWindow;
    Dispatch("past");
    EXPECT_EQ(Open<TCrossSectionWindow>().size(), c.sections);
    EXPECT_EQ(Open<TInterfaceWindow>().size(), c.interfaces);
  }
  EXPECT_TRUE(ScriptedMessages().messages().empty());
}

TEST_F(SectionWindowTest, CrystalWindowOpensANewCrossSection) {
  auto* crystalWindow = new TCrystalWindow(new TCrystal(silicon.get()), QString());
  windows.push_back(crystalWindow);
  SetNewCrossSectionDialogRunner([](TCrystal*, CrossSectionViewRecord* r, QWidget*, const QString&) {
    r->width = 20;
    r->height = 25;
    return true;
  });
  gFrontWindow = crystalWindow;
  Dispatch("nXsc");
  SetNewCrossSectionDialogRunner(nullptr);
  auto sections = Open<TCrossSectionWindow>();
  ASSERT_EQ(sections.size(), 1u);
  EXPECT_FLOAT_EQ(sections[0]->crossSection->viewExtent[0], 20.0f);
  EXPECT_FLOAT_EQ(sections[0]->crossSection->viewExtent[1], 25.0f);
}

TEST_F(SectionWindowTest, NewInterfaceWithoutCrystalWindowsIsRefused) {
  static int asked;
  asked = 0;
  SetNewInterfaceDialogRunner([](TInterfaceRecord*, QWidget*) {
    ++asked;
    return true;
  });
  TCrossSectionWindow* w = OpenSection(silicon.get());
  gFrontWindow = w;
  Dispatch("nwIn");
  SetNewInterfaceDialogRunner(nullptr);
  EXPECT_EQ(asked, 0);
  ASSERT_EQ(ScriptedMessages().messages().size(), 1u);
  EXPECT_TRUE(Open<TInterfaceWindow>().empty());
}

TEST_F(SectionWindowTest, NewInterfaceFromACrystalWindowOpensTheInterface) {
  auto* si = new TCrystalWindow(new TCrystal(silicon.get()), QString());
  auto* ge = new TCrystalWindow(new TCrystal(germanium.get()), QString());
  windows.push_back(si);
  windows.push_back(ge);
  static TCrystal *a, *b;
  a = si->crystal;
  b = ge->crystal;
  SetNewInterfaceDialogRunner([](TInterfaceRecord* r, QWidget*) {
    r->crystalA = a;
    r->crystalB = b;
    return true;
  });
  gFrontWindow = si;
  Dispatch("nwIn");
  SetNewInterfaceDialogRunner(nullptr);
  auto opened = Open<TInterfaceWindow>();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0]->windowTitle(), "Interface Si-Ge");
}

}  // namespace
}  // namespace sectionwindowtest

namespace sectionwindowtest {
namespace {

// The drawing areas' context menus run these slots by name.
TEST_F(SectionWindowTest, EveryContextMenuSlotExistsOnItsWindow) {
  const char* both[] = {"doCommandCreateCrystal", "doCommandCreateCrystalFromAtomsInSelection", "doCommandCutAtoms",
                        "doCommandCutAtomsOutside", "doCommandDimAtomsInSelection", "doCommandDimAtomsNotInSelection",
                        "doCommandDrawBallAndSticks", "doCommandDrawBondsNotInVisibleLayer", "doCommandDrawSpaceFilling",
                        "doCommandDrawWireFrame", "doCommandEditBonds", "doCommandEditSiteProperties",
                        "doCommandMergeAtoms", "doCommandOutlineAtomsNotInLayer", "doCommandScaleBackgroundImage",
                        "doCommandSelectAtomsInSelection", "doCommandToggleConstrainClicks",
                        "doCommandToggleDrawLabels", "doCommandToggleDrawUnitCellOutline", "doCommandToggleShowBonds",
                        "doCommandViewRealAndReciprocalLattice", "doCommandViewRealLattice",
                        "doCommandViewReciprocalLattice", "doCommandSaveUnitCell", "doCommandSliceUnitCellToFiles",
                        "doCommandShowDefinedUnitCell", "animate", "recordNextVideoFrame"};
  const char* crossSectionOnly[] = {"doCommandCrossSectionEdit", "doSetReciprocalLatticeOptions",
                                    "doCommandNewCrossSection"};
  const char* interfaceOnly[] = {"doCommandCreateAPrecipitate", "doCommandCreateBPrecipitate",
                                 "doCommandDimCrystalAInSelection", "doCommandDimCrystalBInSelection",
                                 "doCommandInterfaceEdit", "doCommandInterfaceOptions",
                                 "doSetReciprocalLatticeOptionsCrystalA", "doSetReciprocalLatticeOptionsCrystalB"};
  auto has = [](QObject* w, const char* slot) {
    return w->metaObject()->indexOfSlot(QMetaObject::normalizedSignature((std::string(slot) + "()").c_str())) >= 0;
  };
  TCrossSectionWindow* section = OpenSection(silicon.get());
  TInterfaceWindow* in = OpenInterface(silicon.get(), germanium.get());
  for (const char* slot : both) {
    EXPECT_TRUE(has(section, slot)) << slot;
    EXPECT_TRUE(has(in, slot)) << slot;
  }
  for (const char* slot : crossSectionOnly) EXPECT_TRUE(has(section, slot)) << slot;
  for (const char* slot : interfaceOnly) EXPECT_TRUE(has(in, slot)) << slot;
}

}  // namespace
}  // namespace sectionwindowtest
