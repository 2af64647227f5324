// The window commands through the application's dispatch: one table of codes,
// each run first on a window behind the front one (nothing happens) and then
// in front (its effect), Undo excepted; background images; clipboard commands.

#include <QApplication>
#include <functional>

#include "app/TClipboard.h"
#include "app/TGridInspectorDialog.h"
#include "app/WindowCommands.h"
#include "crystalwindow/TAdvancedCrystalWindow.h"
#include "diffraction/CrystalLatticeInstall.h"
#include "diffraction/TRecipLattice.h"
#include "core/Colors.h"
#include "core/TGrid.h"
#include "core/TObjectList.h"
#include "drawing/BackgroundImage.h"
#include "drawing/WindowPictures.h"
#include "image/TImage.h"
#include "interfacewindow/TCreateNewInterfaceDialog.h"
#include "interfacewindow/TEditInterfaceDialog.h"
#include "interfacewindow/TInterfaceOptionsDialog.h"
#include "tests/interfacewindow/SectionWindowTestSupport.h"

namespace sectionwindowtest {
namespace {

// The tests send four-letter command codes to a cross-section or interface window, then read the
// model, the drawing area, the clipboard or the open windows to see what changed. Dispatch acts
// for gFrontWindow, which opening a window sets and a test reassigns when its target is not the
// newest one. To reach a window behind, a test calls the command on the window itself, through
// WindowCommandFor, the slot's name or the method. Image reading and two dialogs are replaced by
// lambdas installed in program-wide hooks, so a test that installs one puts nullptr back before it
// ends.
struct CommandCase {
  const char* code;
  // The state the command changes, read from the window.
  std::function<double(TSectionWindow*)> state;
};

// Order matters: the rows run one after another on the same window, and each starts from the state
// the row before left. A row passes only if one dispatch changes its value, so neighbours that
// read the same field must set different values: wFrm has to leave a modelView other than Fill's,
// and dRRc a latticeView other than dsRc's. A new row needs a state that differs at its place in
// the table.
const CommandCase kCommands[] = {
    {"blSt", [](TSectionWindow* w) { return w->Model()->atomSizeFactor; }},  // preceded by "Fill" below
    {"wFrm", [](TSectionWindow* w) { return double(w->Model()->modelView); }},
    {"Fill", [](TSectionWindow* w) { return double(w->Model()->modelView); }},
    {"sBnd", [](TSectionWindow* w) { return double(w->Model()->showBonds); }},
    {"Lbls", [](TSectionWindow* w) { return double(w->Model()->drawLabels); }},
    {"Outl", [](TSectionWindow* w) { return double(w->Model()->drawUnitCellOutline); }},
    {"bLay", [](TSectionWindow* w) { return double(w->Model()->drawBondsNotInVisibleLayer); }},
    {"aLay", [](TSectionWindow* w) { return double(w->Model()->outlineAtomsNotInLayer); }},
    {"Shad", [](TSectionWindow* w) { return double(w->Model()->shadedBalls); }},
    {"Alis", [](TSectionWindow* w) { return double(w->Area()->antialias); }},
    {"Clck", [](TSectionWindow* w) { return double(w->Model()->constrainClicksToAtoms); }},
    {"shGr", [](TSectionWindow* w) { return double(w->Area()->grid->visible); }},
    {"shGu", [](TSectionWindow* w) { return double(w->Area()->guidesShown); }},
    {"dsRc", [](TSectionWindow* w) { return double(w->Model()->latticeView); }},
    {"dRRc", [](TSectionWindow* w) { return double(w->Model()->latticeView); }},
    {"sall", [](TSectionWindow* w) { return double(w->Model()->selectedAtoms.size()); }},
    {"dupl", [](TSectionWindow*) { return double(QApplication::topLevelWidgets().size()); }},
    {"copy", [](TSectionWindow*) { return double(reinterpret_cast<intptr_t>(gClipBoard->ClipObject())); }},
    {"edGr",
     [](TSectionWindow*) {
       // The dialog pointer can still be null when the state is first read, and then counts as 0.
       // The address is turned into a number only to be compared for a change.
       return double(reinterpret_cast<intptr_t>(gGridInspectorDialog ? gGridInspectorDialog->inspectedGrid() : nullptr));
     }},
};

// The parameter picks the window kind: false for a cross-section, true for an interface.
class CommandTableTest : public SectionWindowTest, public ::testing::WithParamInterface<bool> {};

TEST_P(CommandTableTest, CommandsActOnlyOnTheFrontWindow) {
  const bool interface = GetParam();
  // The two window classes are siblings, so the conditional expression needs one branch cast to
  // the common base before it has a type.
  TSectionWindow* w = interface ? static_cast<TSectionWindow*>(OpenInterface(silicon.get(), germanium.get()))
                                : OpenSection(silicon.get());
  TSectionWindow* other = OpenSection(silicon.get());
  // Opening the second window put it in front, so w must be brought back before the first dispatch
  // or Fill would go to the wrong window.
  gFrontWindow = w;
  Dispatch("Fill");  // so that Ball and Stick changes the atom size
  for (const CommandCase& c : kCommands) {
    SCOPED_TRACE(c.code);
    // Behind another window: the operation itself refuses.
    gFrontWindow = other;
    // One reading serves both checks: the refused call must leave it equal and the dispatched one
    // must change it.
    const double before = c.state(w);
    TWindowCommand operation = WindowCommandFor(Code(c.code));
    // Calling through a null member pointer is undefined, so an unknown code ends the test here
    // instead of going on to the next row.
    ASSERT_NE(operation, nullptr);
    (w->*operation)();
    EXPECT_EQ(c.state(w), before);
    // In front, through the application's dispatch.
    gFrontWindow = w;
    // The dupl row opens a further window, which may come to the front. Each round therefore
    // assigns gFrontWindow itself and does not count on what the last row left.
    Dispatch(c.code);
    EXPECT_NE(c.state(w), before);
  }
}

// Bool() yields false and true, so the whole table runs once for each window kind, with a new
// fixture each time.
INSTANTIATE_TEST_SUITE_P(BothWindows, CommandTableTest, ::testing::Bool());

TEST_F(SectionWindowTest, CommandsOnAWindowBehindDoNothing) {
  TCrossSectionWindow* behind = OpenSection(silicon.get());
  TCrossSectionWindow* front = OpenSection(silicon.get());
  ASSERT_EQ(gFrontWindow, front);
  // The code only selects a slot name in the chain below, where the last branch has no test of its
  // own. A code added here without its own branch would run the constrain-clicks slot.
  for (const char* code : {"sBnd", "Lbls", "wFrm", "shGu", "dsRc", "sall", "Clck"}) {
    // These four are compared with their values before the call. The selection, the guides and the
    // click constraint are compared with fixed values, those of a newly opened window, so nothing
    // may change them earlier in the test.
    const bool bonds = behind->crossSection->showBonds, labels = behind->crossSection->drawLabels;
    const int style = behind->crossSection->modelView, lattice = behind->crossSection->latticeView;
    // Called directly on the window behind: each command checks it is in front.
    QMetaObject::invokeMethod(behind, code == std::string("sBnd")   ? "doCommandToggleShowBonds"
                                      : code == std::string("Lbls") ? "doCommandToggleDrawLabels"
                                      : code == std::string("wFrm") ? "doCommandDrawWireFrame"
                                      : code == std::string("shGu") ? "doCommandShowGuides"
                                      : code == std::string("dsRc") ? "doCommandViewReciprocalLattice"
                                      : code == std::string("sall") ? "doCommandSelectAll"
                                                                    : "doCommandToggleConstrainClicks");
    EXPECT_EQ(behind->crossSection->showBonds, bonds) << code;
    EXPECT_EQ(behind->crossSection->drawLabels, labels) << code;
    EXPECT_EQ(behind->crossSection->modelView, style) << code;
    EXPECT_EQ(behind->crossSection->latticeView, lattice) << code;
    EXPECT_TRUE(behind->crossSection->selectedAtoms.isEmpty()) << code;
    EXPECT_FALSE(behind->drawingArea->guidesShown) << code;
    EXPECT_TRUE(behind->crossSection->constrainClicksToAtoms) << code;
  }
}

TEST_F(SectionWindowTest, UndoRemovesTheNewestAnnotationEvenBehind) {
  TCrossSectionWindow* w = OpenSection(silicon.get());
  // The raw pointers serve to tell which annotation is left after an undo: the newest goes first,
  // so first outlives second.
  auto* first = new TObject;
  auto* second = new TObject;
  w->crossSection->AddObject(first);
  w->crossSection->AddObject(second);
  OpenSection(silicon.get());  // now in front
  // Dispatch would go to the window in front, so the method is called on w directly. Unlike the
  // other commands here, it has to work from behind.
  w->doCommandUndo();
  ASSERT_EQ(w->crossSection->objectList->count, 1);
  EXPECT_EQ(w->crossSection->objectList->GetLastObject(), first);
  w->doCommandUndo();
  w->doCommandUndo();  // empty: nothing
  EXPECT_EQ(w->crossSection->objectList->count, 0);
}

TEST_F(SectionWindowTest, RealLatticeAndReciprocalTwiceLeaveTheModeAlone) {
  TInterfaceWindow* w = OpenInterface(silicon.get(), germanium.get());
  Dispatch("dsRc");
  EXPECT_EQ(w->interfaceObject->latticeView, 1);
  // A toggle would go back to 0 here; the command sets the mode, so a repeat keeps 1 and only dsLA
  // returns it to 0.
  Dispatch("dsRc");
  EXPECT_EQ(w->interfaceObject->latticeView, 1);
  Dispatch("dsLA");
  EXPECT_EQ(w->interfaceObject->latticeView, 0);
}

TEST_F(SectionWindowTest, InterfaceLatticesShowTheZeroOrderZoneWithoutKikuchiLines) {
  // The maker has to be in place before dsRc, after which each crystal is expected to have a
  // lattice.
  InstallCrystalLatticeMaker();  // the program's start-up does it
  TInterfaceWindow* w = OpenInterface(silicon.get(), germanium.get());
  Dispatch("dsRc");
  for (TCrystal* crystal : {w->interfaceObject->crystalA, w->interfaceObject->crystalB}) {
    TRecipLattice* lattice = CrystalRecipLattice(crystal);
    ASSERT_NE(lattice, nullptr);
    EXPECT_TRUE(lattice->mZeroLayerOnly);
    EXPECT_FALSE(lattice->mDrawKikuchiLines);
    EXPECT_FALSE(lattice->mShowZoneAxis);
    EXPECT_TRUE(lattice->mSpotColorChanged);
    EXPECT_TRUE(lattice->mLineColorChanged);
  }
  // Spots are checked on crystal A and lines on crystal B; the other two colours are not compared.
  EXPECT_EQ(CrystalRecipLattice(w->interfaceObject->crystalA)->mSpotColor, RGBred);
  EXPECT_EQ(CrystalRecipLattice(w->interfaceObject->crystalB)->mLineColor, RGBcyan);
  // A lattice made before is left as the user set it.
  TRecipLattice* a = CrystalRecipLattice(w->interfaceObject->crystalA);
  // Both flags get the opposite of what the first display set, so a second set-up of the same
  // lattice would show. Going to the real lattice and back runs the command again from the start.
  a->mDrawKikuchiLines = true;
  a->mZeroLayerOnly = false;
  Dispatch("dsLA");
  Dispatch("dsRc");
  // The same pointer shows that the lattice was kept, not rebuilt with equal values.
  EXPECT_EQ(CrystalRecipLattice(w->interfaceObject->crystalA), a);
  EXPECT_TRUE(a->mDrawKikuchiLines);
  EXPECT_FALSE(a->mZeroLayerOnly);
}

// The cross-section's pattern keeps its Kikuchi lines and all its reflections.
TEST_F(SectionWindowTest, CrossSectionLatticeKeepsKikuchiLines) {
  InstallCrystalLatticeMaker();
  TCrossSectionWindow* w = OpenSection(silicon.get());
  Dispatch("dsRc");
  TRecipLattice* lattice = CrystalRecipLattice(w->crossSection->crystal.get());
  ASSERT_NE(lattice, nullptr);
  // Both values are the reverse of the interface's, so the interface's settings must not move into
  // the lattice maker that the two kinds share.
  EXPECT_TRUE(lattice->mDrawKikuchiLines);
  EXPECT_FALSE(lattice->mZeroLayerOnly);
}

// ---- background images

struct Placement {
  int imageWidth, imageHeight;
  TRect bounds;
  QPoint centre;
};

TEST_F(SectionWindowTest, BackgroundImagePlacement) {
  // The area is 1000 by 800, with its centre at (500, 400). A 400 by 300 image fits and is not
  // enlarged: left is 500 - 200 = 300, top is 400 - 150 = 250. A 2000 by 1000 image is reduced by
  // the smaller of 1000/2000 and 800/1000, which is 0.5, to 1000 by 500, so it runs from 150 to
  // 650 in height. The third fills the area exactly.
  const Placement cases[] = {{400, 300, TRect(300, 250, 700, 550), QPoint(500, 400)},
                             {2000, 1000, TRect(0, 150, 1000, 650), QPoint(500, 400)},
                             {1000, 800, TRect(0, 0, 1000, 800), QPoint(500, 400)}};
  TCrossSectionWindow* w = OpenSection(silicon.get());
  for (const Placement& c : cases) {
    // Being static, it can be read by the reader lambda without a capture. It is filled before the
    // dispatch because the lambda reads it when called.
    static Placement current;
    current = c;
    SetBackgroundImageReader([] { return new TImage(current.imageWidth, current.imageHeight); });
    // The expected rectangles hold for this size only, so the area is resized before the image is
    // loaded.
    w->drawingArea->resize(1000, 800);
    Dispatch("lImg");
    ASSERT_NE(w->drawingArea->backgroundImage, nullptr);
    const TRect b = *w->drawingArea->backgroundImage->GetBounds();
    EXPECT_EQ(b.left, c.bounds.left) << c.imageWidth;
    EXPECT_EQ(b.top, c.bounds.top) << c.imageWidth;
    EXPECT_EQ(b.right, c.bounds.right) << c.imageWidth;
    EXPECT_EQ(b.bottom, c.bounds.bottom) << c.imageWidth;
    EXPECT_EQ(w->drawingArea->imageCentre, c.centre);
    EXPECT_FALSE(w->drawingArea->imageScaledToModel);
  }
  SetBackgroundImageReader(nullptr);
}

TEST_F(SectionWindowTest, CancelledLoadBackgroundKeepsTheOldImage) {
  TInterfaceWindow* w = OpenInterface(silicon.get(), germanium.get());
  SetBackgroundImageReader([] { return new TImage(40, 30); });
  Dispatch("lImg");
  TImage* old = w->drawingArea->backgroundImage;
  ASSERT_NE(old, nullptr);
  // A reader that returns null stands for a cancelled choice, and the image loaded before must
  // survive it.
  SetBackgroundImageReader([]() -> TImage* { return nullptr; });
  Dispatch("lImg");
  EXPECT_EQ(w->drawingArea->backgroundImage, old);
  SetBackgroundImageReader(nullptr);
  Dispatch("rImg");
  EXPECT_EQ(w->drawingArea->backgroundImage, nullptr);
}

TEST_F(SectionWindowTest, ScaleBackgroundImageToggles) {
  TCrossSectionWindow* w = OpenSection(silicon.get());
  auto* image = new TImage(100, 100);
  image->unitKind = 1;
  image->scaleX = 0.1f;
  w->drawingArea->setBackgroundImage(image);
  w->drawingArea->imageCentre = QPoint(200, 200);
  Dispatch("sImg");
  EXPECT_TRUE(w->drawingArea->imageScaledToModel);
  // GetBounds returns a pointer, so the rectangle is copied to keep these numbers whatever happens
  // to the image later.
  const TRect scaled = *image->GetBounds();
  Dispatch("sImg");
  EXPECT_FALSE(w->drawingArea->imageScaledToModel);
  // Switching the scaling off clears the flag but leaves the right edge where scaling put it.
  EXPECT_EQ(image->GetBounds()->right, scaled.right);
  // Scaling is off at this point, so two plain toggles would end with it off again. With the
  // option key down the two dispatches must end with it on.
  w->optionDown = true;
  Dispatch("sImg");
  Dispatch("sImg");
  EXPECT_TRUE(w->drawingArea->imageScaledToModel);
}

// ---- clipboard and documents

TEST_F(SectionWindowTest, CopyThenPasteOpensACopyOfEachKind) {
  TCrossSectionWindow* section = OpenSection(silicon.get());
  Dispatch("copy");
  ASSERT_FALSE(gClipBoard->IsEmpty());
  EXPECT_EQ(gClipBoard->ClipObject()->GetObjectType(), FourCC("xsec"));
  EXPECT_TRUE(Action("actionPaste")->isEnabled());
  Dispatch("past");
  EXPECT_EQ(Open<TCrossSectionWindow>().size(), 2u);
  OpenInterface(silicon.get(), germanium.get());
  Dispatch("copy");
  EXPECT_EQ(gClipBoard->ClipObject()->GetObjectType(), FourCC("infc"));
  // A cross-section is in front while the clipboard holds an interface: the kind of window that
  // paste opens follows the clipboard, not the front window.
  gFrontWindow = section;
  Dispatch("past");
  EXPECT_EQ(Open<TInterfaceWindow>().size(), 2u);
}

TEST_F(SectionWindowTest, DuplicateOpensAnEqualModel) {
  TInterfaceWindow* w = OpenInterface(silicon.get(), germanium.get());
  Dispatch("dupl");
  auto opened = Open<TInterfaceWindow>();
  ASSERT_EQ(opened.size(), 2u);
  // No order is assumed in the list of open windows, so the copy is whichever is not the original.
  TInterfaceWindow* copy = opened[0] == w ? opened[1] : opened[0];
  EXPECT_EQ(copy->interfaceObject->screenAtomCount, w->interfaceObject->screenAtomCount);
  EXPECT_NE(copy->interfaceObject, w->interfaceObject);
}

TEST_F(SectionWindowTest, SelectAllThenCopyAtomsFillsTheAtomClipboard) {
  TCrossSectionWindow* w = OpenSection(silicon.get(), 12, 12);
  // The atom clipboard is global and may hold atoms from an earlier test; once it is emptied, a
  // filled one can only come from copA.
  ClearAtomClipboard();
  Dispatch("sall");
  const int selected = w->crossSection->selectedAtoms.size();
  ASSERT_GT(selected, 0);
  Dispatch("copA");
  EXPECT_FALSE(gAtomClipboard.IsEmpty());
  EXPECT_TRUE(Action("actionPaste_Atoms")->isEnabled());
  // The same code does two things in turn: with no paste waiting it creates pasteBuffer, and with
  // one waiting it merges the atoms and clears the buffer.
  Dispatch("pstA");
  EXPECT_NE(w->crossSection->pasteBuffer, nullptr);
  Dispatch("pstA");  // merges
  EXPECT_EQ(w->crossSection->pasteBuffer, nullptr);
}

TEST_F(SectionWindowTest, KindTestedCodesReachTheirWindowKind) {
  static int edits, options;
  // Statics keep their values if the test is repeated in one process, so the counters are set to
  // zero on each run.
  edits = options = 0;
  SetEditInterfaceDialogRunner([](TInterfaceRecord*, QWidget*) {
    ++edits;
    return false;
  });
  SetInterfaceOptionsDialogRunner([](TInterfaceOptionsRecord*, QWidget*) {
    ++options;
    return false;
  });
  OpenSection(silicon.get());
  Dispatch("edIn");  // interface windows only
  EXPECT_EQ(options, 0);
  OpenInterface(silicon.get(), germanium.get());
  // The codes do not match the dialog names: edXs runs the edit dialog and edIn the options
  // dialog. Each counter must end at 1, which also shows that the earlier edIn, sent to a
  // cross-section, was not counted.
  Dispatch("edXs");
  Dispatch("edIn");
  EXPECT_EQ(edits, 1);
  EXPECT_EQ(options, 1);
  Dispatch("crCr");
  EXPECT_FALSE(Open<TAdvancedCrystalWindow>().empty());
  SetEditInterfaceDialogRunner(nullptr);
  SetInterfaceOptionsDialogRunner(nullptr);
}

TEST(WindowPictures, TitlesBecomeSafeFileNames) {
  EXPECT_EQ(TitleAsFileName("Interface Si-Ge"), "Interface Si-Ge");
  // Each pair of dots becomes one dot and each slash an underscore, so "../" turns into "._". An
  // empty title gets a fixed name instead.
  EXPECT_EQ(TitleAsFileName("../../etc/passwd"), "._._etc_passwd");
  EXPECT_FALSE(TitleAsFileName("a/../b").contains(".."));
  EXPECT_EQ(TitleAsFileName(""), "untitled");
  // An odd side loses one pixel, 801 to 800 and 601 to 600, while even sides stay as they are.
  EXPECT_EQ(EvenPictureSize(QSize(801, 601)), QSize(800, 600));
  EXPECT_EQ(EvenPictureSize(QSize(600, 600)), QSize(600, 600));
}

}  // namespace
}  // namespace sectionwindowtest
