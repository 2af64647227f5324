// The crystal window's crystal commands: only the front window acts; pattern
// commands convert a cut block first and hand a copy on; the octahedral
// particle holds the centred octahedral numbers of lattice points; extend, draw
// crystal, crystal data and the surface volume against known values.

#include <QApplication>
#include <QCoreApplication>
#include <cmath>

#include "app/TToolWindow.h"
#include "app/TDisplayObjectList.h"
#include "app/TWindowList.h"
#include "builders/UnitShapes.h"
#include "core/TShape.h"
#include "crystalwindow/CrystalVolume.h"
#include "crystalwindow/CrystalWindowCommands.h"
#include "crystalwindow/TAdvancedCrystalWindow.h"
#include "imagewindow/ImageWindows.h"
#include "imagewindow/TImageWindow.h"
#include "tests/crystalwindow/CrystalWindowTestFixture.h"
#include "volume/TArray3D.h"
#include "volume/TImage3D.h"
#include "volumedisplay/TCrystal3DSurfaceDisplayWindow.h"
#include "volumedisplay/TSurface.h"

using namespace crystalwindowtest;

namespace {

// Runs the crystal window's commands and checks what they leave behind: the changed crystal, newly
// opened windows, display objects and captured messages. The tests open crystals through the
// fixture's Open, call the commands directly or through member pointers, and then search the
// application's global window lists for the results. The window opened last is the front one, and
// most of the commands tested with two windows depend on that. An answer to a prompt has to be
// queued in the fixture's messages before the command is called. Windows a test did not open
// itself are told apart by their absence from the fixture's own list.
class CrystalWindowCommands : public CrystalWindowTest {
 protected:
  // The crystal windows opened by a command (those not opened by the test).
  std::vector<TCrystalWindow*> NewCrystalWindows() {
    // The result is a snapshot: windows opened or closed later do not change it, so it has to be
    // asked for again after each command.
    std::vector<TCrystalWindow*> out;
    for (TCrystalWindow* w : gCrystalWindowList)
      if (!windows.contains(w)) out.push_back(w);
    return out;
  }
};

TEST_F(CrystalWindowCommands, PatternsGetAConvertedCopyAndTheirTitles) {
  TCrystalWindow* w = Open(Silicon());
  // A block with a cut atom: it is made one P1 cell before the copy is taken.
  w->crystal->viewAtomsEdited = true;
  // The caller owns the crystal handed back, so it is taken into a unique_ptr at once.
  std::unique_ptr<TCrystal> copy(w->patternCrystal());
  ASSERT_TRUE(copy);
  EXPECT_NE(copy.get(), w->crystal);
  EXPECT_EQ(copy->spaceGroup, 1);
  // Silicon's cubic cell holds 8 atoms, and in P1 each of them is listed, as no symmetry is left
  // to generate them.
  EXPECT_EQ(copy->numAtoms, 8);
  // The conversion is done on the window's own crystal, not just on the copy: the edited mark is
  // gone and its space group is P1 too.
  EXPECT_FALSE(w->crystal->viewAtomsEdited);
  EXPECT_EQ(w->crystal->spaceGroup, 1);
  EXPECT_EQ(w->patternTitle(0), QStringLiteral("SAD Pattern of Si"));
  EXPECT_EQ(w->patternTitle(1), QStringLiteral("Powder Diffraction Pattern of Si"));
  EXPECT_EQ(w->patternTitle(2), QStringLiteral("Kinematical CBED Pattern of Si"));
}

// The surface commands act in the front window only: the crystal surface
// object joins the window's display list, the potential opens its iso-surface
// window on a copy.
TEST_F(CrystalWindowCommands, SurfaceCommandsActInTheFrontWindowOnly) {
  const auto surfaceWindows = [] {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) n += qobject_cast<TCrystal3DSurfaceDisplayWindow*>(w) != nullptr;
    return n;
  };
  const std::vector<void (TCrystalWindow::*)()> commands = {
      &TCrystalWindow::doCommandCreateSurface, &TCrystalWindow::doCommandFindCrystalSurface};
  TCrystalWindow* behind = Open(Silicon());
  // The mark serves as a tripwire: the conversion to P1 clears it, so it stays set only if no
  // command got as far as converting.
  behind->crystal->viewAtomsEdited = true;
  // Opened second, this window takes the front, so the commands sent to the other one below must
  // do nothing.
  TCrystalWindow* front = Open(Silicon());
  for (auto command : commands) (behind->*command)();
  behind->doCommandCreateKinematicalSADPattern();
  behind->doCommandCreateOctahedralParticle();
  behind->doCommandCreateBrillouinZone();
  EXPECT_TRUE(messages.captured.empty()) << "the particle's prompt was not asked";
  EXPECT_TRUE(behind->crystal->viewAtomsEdited) << "nothing converted";
  EXPECT_TRUE(NewCrystalWindows().empty());
  EXPECT_EQ(surfaceWindows(), 0);
  // The surface command needs a display list to put its object in, as the front window shows
  // below; here none was made.
  EXPECT_EQ(behind->displayList, nullptr);

  front->doCommandCreateSurface();
  ASSERT_NE(front->displayList, nullptr);
  auto* surface = dynamic_cast<TSurface*>(front->displayList->GetListObject(0));
  ASSERT_NE(surface, nullptr);
  // The volume may still be in the making when the command returns, so it is waited for before it
  // is read.
  surface->waitForVolume();
  ASSERT_NE(surface->volume, nullptr);
  EXPECT_GT(surface->volume->nx, 0);
  // The surface's volume shows in an image window of its own, which comes to the front.
  auto* shown = qobject_cast<TImageWindow*>(gFrontWindow);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->image->name, QStringLiteral("Crystal Surface"));
  delete shown;  // with its volume
  // The image window had taken the front, and the next command acts only if this window has it
  // again.
  MakeFrontWindow(front);
  front->doCommandFindCrystalSurface();
  EXPECT_EQ(surfaceWindows(), 1);
  // Qt returns the list of top-level widgets by value, so deleting a window in the body does not
  // disturb the loop.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* window = qobject_cast<TCrystal3DSurfaceDisplayWindow*>(w)) {
      window->waitForPotential();
      EXPECT_NE(window->crystalCopy(), front->crystal);
      ASSERT_NE(window->potential(), nullptr);
      EXPECT_EQ(window->potential()->name, QStringLiteral("Crystal Volume"));
      delete window;
    }
  EXPECT_TRUE(messages.messages().empty());
}

TEST_F(CrystalWindowCommands, OctahedralParticleHoldsTheCentredOctahedralNumbers) {
  // Lattice points (i, j, k) with |i| + |j| + |k| <= n lie inside the octahedron
  // of half-height n + 1/2: (2n + 1)(2n^2 + 2n + 3) / 3 of them.
  struct Case {
    // When false, no answer is queued and the prompt's own default decides: half-height 5, which
    // gives 11 x 63 / 3 = 231 atoms.
    bool answered;
    int n;
    int atoms;
  };
  // For n = 2 the outermost lattice points lie 2 x 3 = 6 A from the centre, so the box checked
  // below is 12 + 4 = 16 A wide.
  constexpr double a = 3.0;
  for (const Case& c : {Case{true, 0, 1}, Case{true, 1, 7}, Case{true, 2, 25}, Case{false, 5, 231}}) {
    SCOPED_TRACE(c.n);
    TCrystalWindow* w = Open(SimpleCubic(29, a));
    if (c.answered) messages.integerAnswers = {c.n};
    w->doCommandCreateOctahedralParticle();
    const auto made = NewCrystalWindows();
    ASSERT_EQ(made.size(), 1u);
    TCrystalWindow* particle = made[0];
    EXPECT_NE(dynamic_cast<TAdvancedCrystalWindow*>(particle), nullptr);
    EXPECT_EQ(particle->windowTitle(), QStringLiteral("Octahedral Particle"));
    EXPECT_EQ(particle->windowColor, kWindowColorBlack);
    EXPECT_TRUE(particle->crystal->modified);
    EXPECT_EQ(particle->crystal->numBasisAtoms, c.atoms);
    // The particle's box: the extent 2 n a widened by 2 A on each side.
    EXPECT_NEAR(particle->crystal->a, 2 * c.n * a + 4, 1e-3);
    for (int i = 0; i < particle->crystal->numBasisAtoms; ++i)
      EXPECT_EQ(particle->crystal->basisAtoms[i].atomicNumber, 29);
    // Both windows are closed before the next round, which expects to find exactly one new crystal
    // window.
    particle->CloseWindow();
    w->CloseWindow();
  }
  EXPECT_EQ(messages.texts(TUserMessageKind::PromptInteger).front(), QStringLiteral("Enter # Planes for half-Height"));
}

TEST_F(CrystalWindowCommands, OctahedralParticleRefusesAHalfHeightOutOfRange) {
  TCrystalWindow* w = Open(SimpleCubic(29, 3.0));
  // -1 lies just below 0, which the test above accepts as a single atom; 51 is refused as too
  // large.
  for (int n : {-1, 51}) {
    messages.integerAnswers = {n};
    w->doCommandCreateOctahedralParticle();
  }
  EXPECT_TRUE(NewCrystalWindows().empty());
  EXPECT_EQ(messages.messages().size(), 2u);
}

TEST_F(CrystalWindowCommands, BrillouinZoneOpensCentredInAPlainWindow) {
  TCrystalWindow* w = Open(Silicon());
  // The list counts from 0 and new documents join at its end, so the old count is the index of the
  // zone's window.
  const int before = int(gQuarvelDocuments.count);
  w->doCommandCreateBrillouinZone();
  ASSERT_EQ(int(gQuarvelDocuments.count), before + 1);
  auto* zone = qobject_cast<TWindow*>(gQuarvelDocuments.GetListObject(before));
  ASSERT_TRUE(zone);
  // The fixture closes the windows in this list after the test, so one opened by a command is
  // added by hand.
  windows.append(zone);
  EXPECT_EQ(zone->windowTitle(), QStringLiteral("Brillouin Zone"));
  ASSERT_TRUE(zone->displayList);
  auto* shape = dynamic_cast<TShape*>(zone->displayList->GetListObject(0));
  ASSERT_TRUE(shape);
  // Silicon's lattice is face-centred cubic: its first zone is the truncated
  // octahedron, 14 faces and 24 corners.
  EXPECT_EQ(shape->planes.GetCount(), 14);
  // Its 8 hexagons and 6 squares have 48 + 24 = 72 corners between them; three faces meet at each
  // vertex, so 72 / 3 = 24 remain once shared ones are merged.
  EXPECT_EQ(shape->vertices.GetCount(), 24);
}

TEST_F(CrystalWindowCommands, ExtendBuildsTheSupercellAndACancelStillRefits) {
  TCrystalWindow* w = Open(Silicon());
  w->crystal->CreateView(2, 2, 2);
  // Cells along a, b and c: 2 x 1 x 3 = 6 cells of 8 atoms make the 48 basis atoms expected below.
  const short counts[3] = {2, 1, 3};
  w->extendCrystal(counts, true);
  EXPECT_NEAR(w->crystal->a, 2 * kSiliconA, 1e-9);
  EXPECT_NEAR(w->crystal->c, 3 * kSiliconA, 1e-9);
  EXPECT_EQ(w->crystal->numBasisAtoms, 8 * 6);
  EXPECT_EQ(w->crystal->na + w->crystal->nb + w->crystal->nc, 3);
  // The view is widened again so that the return to a single cell can be seen; the atom count must
  // stay 48, not be multiplied a second time.
  w->crystal->CreateView(2, 2, 2);
  w->extendCrystal(counts, false);
  EXPECT_EQ(w->crystal->numBasisAtoms, 8 * 6);
  EXPECT_EQ(w->crystal->na + w->crystal->nb + w->crystal->nc, 3) << "one cell is drawn again";
}

TEST_F(CrystalWindowCommands, DrawCrystalLooksAlongThePlaneNormalAndKeepsAtLeastOneCell) {
  TCrystalWindow* w = Open(Silicon());
  w->crystal->CreateView(3, 1, 1);
  w->refreshViewRecord();
  EXPECT_EQ(w->viewRecord.cellsA, 3) << "the record is refreshed from the crystal first";
  // A reference into the window, so the edits below reach the very record that applyViewRecord
  // reads.
  CrystalViewRecord& record = w->viewRecord;
  // Zero cells cannot be drawn; applying the record raises this to 1 both in the record and in the
  // crystal.
  record.cellsA = 0;
  record.cellsB = 2;
  record.cellsC = 1;
  record.directionIsHKL = true;
  record.direction = TVector(1, 1, 0);
  record.showPlane = true;
  record.planeIndices = TVector(1, 1, 1);
  w->applyViewRecord();
  EXPECT_EQ(w->viewRecord.cellsA, 1);
  EXPECT_EQ(w->crystal->na, 1);
  EXPECT_EQ(w->crystal->nb, 2);
  EXPECT_TRUE(w->viewRecord.directionIsHKL) << "the record keeps the typed normal";
  EXPECT_DOUBLE_EQ(w->viewRecord.direction.x, 1);
  EXPECT_TRUE(w->crystal->showPlane);
  EXPECT_DOUBLE_EQ(w->crystal->planeHKL.z, 1);
  // In a cubic cell the zone parallel to the (110) normal is [110].
  const TVector zone = w->crystal->ViewingDirection();
  // Equal x and y, no z and a positive x together fix the direction as [110], sign included,
  // whatever the vector's length.
  EXPECT_NEAR(zone.x, zone.y, 1e-6);
  EXPECT_NEAR(zone.z, 0, 1e-6);
  EXPECT_GT(zone.x, 0);
  // A new refresh keeps the direction the dialog left.
  w->refreshViewRecord();
  EXPECT_TRUE(w->viewRecord.directionIsHKL);
  EXPECT_DOUBLE_EQ(w->viewRecord.direction.y, 1);
}

TEST_F(CrystalWindowCommands, CrystalDataTakesTheEditedCrystalOver) {
  TCrystalWindow* w = Open(Silicon());
  auto edited = SimpleCubic(29, 3.6);
  // The test keeps ownership of the edited crystal and destroys it at the end, so the window may
  // only copy from it.
  w->takeCrystalData(edited.get());
  EXPECT_DOUBLE_EQ(w->crystal->a, 3.6);
  EXPECT_EQ(w->crystal->numAtoms, 1);
  EXPECT_TRUE(w->crystal->modified);
  // Cleared so that the null call below, which stands for no edited crystal, can be seen to leave
  // the crystal alone.
  w->crystal->modified = false;
  w->takeCrystalData(nullptr);
  EXPECT_FALSE(w->crystal->modified);
}

TEST_F(CrystalWindowCommands, SurfaceVolumeSumsOneGaussianBlobPerSurfaceAtom) {
  auto crystal = SimpleCubic(29, 4.0);
  TCrystal copy(crystal.get());
  // The surface atom count and radius are read between start and end of the detection and kept in
  // locals for the sum below.
  copy.startSurfaceDetection();
  const int atoms = copy.surfaceAtomCount;
  const double r = copy.surfaceRadius;
  copy.endSurfaceDetection();
  ASSERT_GT(atoms, 0);
  float x = 0, y = 0, z = 0;
  copy.GetDisplayDimensions(x, y, z);
  TCrystalVolume volume = CrystalSurfaceVolume(copy);
  EXPECT_EQ(volume.name, QStringLiteral("Crystal Volume"));
  // Two voxels per A over the extent plus 10 A, cut to a whole number: an extent of 4 A would give
  // 28 voxels.
  EXPECT_EQ(volume.width, int(2 * (x + 10)));
  EXPECT_EQ(volume.depth, int(2 * (z + 10)));
  double sum = 0;
  for (float v : volume.voxels) sum += v;
  // Each blob integrates exp(-d^2/r^2) over the ball d < r:
  // 4 pi r^3 (sqrt(pi)/4 erf(1) - 1/(2e)) = 4 pi r^3 x 0.189471; 8 voxels per A^3.
  const double blob = 4 * M_PI * r * r * r * 0.189471 * 8;
  // The ratio comes to 1 only if overlapping blobs add up instead of replacing each other; the 5%
  // leaves room for sampling a smooth blob on a grid.
  EXPECT_NEAR(sum / (atoms * blob), 1.0, 0.05);
}

TEST_F(CrystalWindowCommands, SurfaceVolumeOpensAsA3DImageFromTheFrontWindowOnly) {
  InstallImageWindows();
  auto imageWindows = [] {
    std::vector<TImageWindow*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* iw = qobject_cast<TImageWindow*>(w)) out.push_back(iw);
    return out;
  };
  auto crystal = SimpleCubic(29, 4.0);
  TCrystal copy(crystal.get());
  // Worked out from a separate copy, since the original crystal is moved into the front window
  // below and its pointer is then empty.
  const TCrystalVolume expected = CrystalSurfaceVolume(copy);
  TCrystalWindow* behind = Open(SimpleCubic(29, 4.0));
  TCrystalWindow* front = Open(std::move(crystal));
  const size_t before = imageWindows().size();
  behind->toggleShowCrystalSurface();
  EXPECT_EQ(imageWindows().size(), before);
  front->toggleShowCrystalSurface();
  const std::vector<TImageWindow*> after = imageWindows();
  ASSERT_EQ(after.size(), before + 1);
  TImageWindow* opened = after.back();
  // The order of Qt's top-level widgets is not fixed, so the new window is recognised by its
  // section image and not by its place in the list.
  for (TImageWindow* w : after)
    if (dynamic_cast<TSectionImage*>(w->image)) opened = w;
  auto* section = dynamic_cast<TSectionImage*>(opened->image);
  ASSERT_NE(section, nullptr);
  TImage3D* volume = section->volume;
  EXPECT_EQ(volume->name, QStringLiteral("Crystal Volume"));
  EXPECT_EQ(volume->nx, expected.width);
  EXPECT_EQ(volume->ny, expected.height);
  EXPECT_EQ(volume->nz, expected.depth);
  // Compared voxel by voxel and exactly, so the image must keep both the values and the storage
  // order of the computed volume.
  EXPECT_EQ(std::vector<float>(volume->array->data, volume->array->data + volume->array->voxelCount), expected.voxels);
  EXPECT_TRUE(messages.messages().empty());
  delete opened;  // the window owns the volume
}

TEST_F(CrystalWindowCommands, EmptyVolumeIsNotShown) {
  TCrystalVolume empty;
  EXPECT_EQ(showVolume(empty), nullptr);
  EXPECT_EQ(messages.messages().size(), 1u);
}

TEST_F(CrystalWindowCommands, CutWithoutASelectionCutsNothing) {
  TCrystalWindow* w = Open(Silicon());
  // All four commands share one member pointer type, which the braced list needs for its element
  // type to be deduced.
  for (auto command : {&TCrystalWindow::doCommandCutAtoms, &TCrystalWindow::doCommandCutAtomsInsideSelection,
                       &TCrystalWindow::doCommandCutAtomsOutsideSelection,
                       &TCrystalWindow::doCommandCreateCrystalFromAtomsInSelection})
    (w->*command)();
  EXPECT_FALSE(w->crystal->viewAtomsEdited);
  EXPECT_FALSE(w->crystal->modified);
  EXPECT_TRUE(NewCrystalWindows().empty());
}

}  // namespace
