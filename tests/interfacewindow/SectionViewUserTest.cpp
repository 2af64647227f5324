// As a user meets them: a copper bicrystal turned with the rotate tool, its
// bonds and wire frame, a site radius edited in the site browser; a
// cross-section re-cut after a unit cell was defined on it; drags that pan the
// view with its reciprocal lattice; the plane measurement's status line.
// Real mouse events go to the drawing areas, and grabbed pictures must change.

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <functional>

#include "crystal/TBondList.h"
#include "crystal/TCrystalView.h"
#include "crystal/TUnitCell.h"
#include "dialogs/TSiteBrowser.h"
#include "diffraction/CrystalLatticeInstall.h"
#include "diffraction/TRecipLattice.h"
#include "tests/interfacewindow/SectionWindowTestSupport.h"

namespace sectionwindowtest {
namespace {

constexpr double kCuCu = interfacetest::kCu / 1.4142135623730951;  // a / sqrt 2 = 2.5562 A

std::unique_ptr<TCrystal> Copper(const char* name) { return Named(interfacetest::Copper(), name); }

void WhenDialogShows(std::function<void(QDialog&)> answer) {
  QTimer::singleShot(0, [answer] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    answer(*dialog);
  });
}

// A left-button drag from `from` by `by`, in `steps` moves, with real events.
void Drag(QWidget* area, QPoint from, QPoint by, int steps = 4, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QTest::mousePress(area, Qt::LeftButton, mods, from);
  for (int i = 1; i <= steps; ++i) {
    QTest::mouseMove(area, from + by * i / steps);
    QCoreApplication::processEvents();
  }
  QTest::mouseRelease(area, Qt::LeftButton, mods, from + by);
  QCoreApplication::processEvents();
}

QImage Picture(QWidget* area) { return area->grab().toImage(); }

// Pixels clearly darker than the white background.
int InkedPixels(const QImage& image) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qGray(image.pixel(x, y)) < 200) ++n;
  return n;
}

int DifferentPixels(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return a.width() * a.height();
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.pixel(x, y) != b.pixel(x, y)) ++n;
  return n;
}

// The screen atom nearest a widget point.
int NearestAtom(TSectionModel* model, QPointF p) {
  int best = -1;
  double d = 1e30;
  for (int i = 0; i < model->screenAtomCount; ++i) {
    const SAtom& s = model->screenAtoms[i];
    const double e = std::hypot(s.screenX - p.x(), s.screenY - p.y());
    if (e < d) d = e, best = i;
  }
  return best;
}

QPoint ScreenOf(const SAtom& s) { return QPoint(int(std::lround(s.screenX)), int(std::lround(s.screenY))); }

bool IsIdentity(const TMatrix& m) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      if (std::fabs(m(r, c) - (r == c ? 1 : 0)) > 1e-6) return false;
  return true;
}

class SectionViewUserTest : public SectionWindowTest {
 protected:
  std::unique_ptr<TCrystal> copperA = Copper("CuA");
  std::unique_ptr<TCrystal> copperB = Copper("CuB");

  TInterfaceWindow* OpenCopperInterface() {
    TInterfaceWindow* w = OpenInterface(copperA.get(), copperB.get(), 30, 30);
    w->resize(700, 600);
    QCoreApplication::processEvents();
    MakeFrontWindow(w);
    return w;
  }
  TCrossSectionWindow* OpenCopperSection() {
    TCrossSectionWindow* w = OpenSection(copperA.get(), 30, 30);
    w->resize(700, 600);
    QCoreApplication::processEvents();
    MakeFrontWindow(w);
    return w;
  }
};

// ---- the interface

TEST_F(SectionViewUserTest, RotateToolDragTurnsTheCopperInterface) {
  TInterfaceWindow* w = OpenCopperInterface();
  TInterface* in = w->interfaceObject;
  QWidget* area = w->drawingArea;
  ASSERT_GT(in->screenAtomCount, 0);
  SetCurrentTool(kRotateTool);
  const QImage built = Picture(area);
  const QPoint centre(area->width() / 2, area->height() / 2);
  // The grains start unturned: the reset leaves the view as built.
  in->ResetInterface();
  const QImage before = Picture(area);
  EXPECT_LT(DifferentPixels(before, built), 50);

  // 40 pixels to the right: 40 x 0.75 = 30 degrees about the screen y axis.
  Drag(area, centre, QPoint(40, 0));
  const TMatrix& R = in->disRotMatrix;
  EXPECT_NEAR(R(0, 0), std::cos(30 * Pi / 180), 1e-4);
  EXPECT_NEAR(std::fabs(R(0, 2)), 0.5, 1e-4);
  EXPECT_NEAR(R(1, 1), 1, 1e-6);
  // The view matrix is its transpose, and both grains turn with it.
  EXPECT_NEAR(in->abcToXYZMatrix(2, 0), R(0, 2), 1e-9);
  EXPECT_NEAR(in->crystalA->disRotMatrix(0, 2), R(0, 2), 1e-9);
  EXPECT_NEAR(in->crystalB->disRotMatrix(0, 2), R(0, 2), 1e-9);
  const QImage turned = Picture(area);
  EXPECT_GT(DifferentPixels(turned, before), 1000);

  // Then 20 pixels down turns about x as well.
  Drag(area, centre, QPoint(0, 20));
  EXPECT_GT(std::fabs(in->disRotMatrix(1, 2)), 0.2);
  EXPECT_GT(DifferentPixels(Picture(area), turned), 1000);

  // A double click with the tool puts the view back.
  QTest::mouseDClick(area, Qt::LeftButton, Qt::NoModifier, centre);
  QCoreApplication::processEvents();
  EXPECT_TRUE(IsIdentity(in->disRotMatrix));
  EXPECT_LT(DifferentPixels(Picture(area), before), 50);
}

TEST_F(SectionViewUserTest, RotateToolDoesNothingWhileOnlyPatternsShow) {
  TInterfaceWindow* w = OpenCopperInterface();
  Dispatch("dsRc");
  ASSERT_EQ(w->interfaceObject->latticeView, 1);
  SetCurrentTool(kRotateTool);
  QWidget* area = w->drawingArea;
  Drag(area, QPoint(300, 300), QPoint(40, 10));
  EXPECT_TRUE(IsIdentity(w->interfaceObject->disRotMatrix));
}

// The reset keeps each grain's own turn about the viewing axis for its pattern.
struct GrainTurns {
  float a, b;
};
class InterfaceResetTest : public SectionViewUserTest, public ::testing::WithParamInterface<GrainTurns> {};

TEST_P(InterfaceResetTest, DoubleClickResetsTheViewAndGivesTheGrainsTheirTurns) {
  const GrainTurns t = GetParam();
  TInterfaceWindow* w = OpenCopperInterface();
  TInterface* in = w->interfaceObject;
  TInterfaceOptionsRecord options;
  in->GetInterfaceOptions(options);
  options.rotationA = t.a;
  options.rotationB = t.b;
  in->SetInterfaceOptions(options);
  in->UpdateInterface();
  QWidget* area = w->drawingArea;
  SetCurrentTool(kRotateTool);
  Drag(area, QPoint(300, 300), QPoint(24, -16));
  ASSERT_FALSE(IsIdentity(in->disRotMatrix));
  QTest::mouseDClick(area, Qt::LeftButton, Qt::NoModifier, QPoint(300, 300));
  QCoreApplication::processEvents();
  EXPECT_TRUE(IsIdentity(in->disRotMatrix));
  // Rz(-phi): rows (cos, sin, 0), (-sin, cos, 0).
  const struct {
    TCrystal* grain;
    float degrees;
  } grains[] = {{in->crystalA, t.a}, {in->crystalB, t.b}};
  for (const auto& g : grains) {
    const double phi = g.degrees * Pi / 180;
    const TMatrix& m = g.grain->disRotMatrix;
    EXPECT_NEAR(m(0, 0), std::cos(phi), 1e-6);
    EXPECT_NEAR(m(0, 1), std::sin(phi), 1e-6);
    EXPECT_NEAR(m(1, 0), -std::sin(phi), 1e-6);
    EXPECT_NEAR(m(2, 2), 1, 1e-9);
  }
}

INSTANTIATE_TEST_SUITE_P(Turns, InterfaceResetTest,
                         ::testing::Values(GrainTurns{0, 0}, GrainTurns{30, 0}, GrainTurns{0, -45},
                                           GrainTurns{12.5f, 200}));

TEST_F(SectionViewUserTest, ShowBondsAndWireFrameDrawTheCopperBonds) {
  TInterfaceWindow* w = OpenCopperInterface();
  TInterface* in = w->interfaceObject;
  QWidget* area = w->drawingArea;
  // The grains' bond kinds, without the user adding one: Cu-Cu at the nearest
  // neighbour distance a / sqrt 2, not reaching the second neighbours at a.
  ASSERT_TRUE(in->bondsCreated);
  int copperBonds = 0;
  for (int i = 0; i < in->bondList.GetNumberOfBonds(); ++i) {
    TBondData* b = in->bondList.GetBond(i);
    if (!b->Joins(29, 29)) continue;
    ++copperBonds;
    EXPECT_LE(b->minimumDistance, kCuCu);
    EXPECT_GE(b->maximumDistance, kCuCu);
    EXPECT_LT(b->maximumDistance, interfacetest::kCu);
  }
  EXPECT_EQ(copperBonds, 1);  // A's and B's equal kinds kept once

  const QImage atoms = Picture(area);
  Dispatch("sBnd");
  ASSERT_TRUE(in->showBonds);
  const QImage bonded = Picture(area);
  EXPECT_GT(DifferentPixels(bonded, atoms), 500);

  Dispatch("wFrm");
  ASSERT_EQ(in->modelView, 1);
  const QImage wire = Picture(area);
  // The frame is drawn: bond lines, no balls.
  EXPECT_GT(InkedPixels(wire), 2000);
  EXPECT_GT(DifferentPixels(wire, bonded), 500);
}

TEST_F(SectionViewUserTest, SiteRadiusEditChangesTheDrawnAtomsOfThatGrain) {
  TInterfaceWindow* w = OpenCopperInterface();
  TInterface* in = w->interfaceObject;
  QWidget* area = w->drawingArea;
  const QImage before = Picture(area);
  int grainA = -1, grainB = -1;
  for (int i = 0; i < in->screenAtomCount && (grainA < 0 || grainB < 0); ++i)
    (in->BelongsToA(in->screenAtoms[i]) ? grainA : grainB) = i;
  ASSERT_GE(grainA, 0);
  ASSERT_GE(grainB, 0);
  const int radiusB = in->screenAtoms[grainB].screenRadius;

  Dispatch("Site");
  auto* browser = qobject_cast<TSiteBrowser*>(in->siteBrowser.data());
  ASSERT_NE(browser, nullptr);
  // Crystal A's header, then its copper row.
  QTreeWidgetItem* header = browser->treeWidget->topLevelItem(0);
  ASSERT_NE(header, nullptr);
  ASSERT_EQ(header->text(0), "CuA");
  QTreeWidgetItem* cu = header->child(0);
  ASSERT_NE(cu, nullptr);
  browser->onTreeWidgetItemDoubleClicked(cu, TSiteBrowser::kRadiusColumn);
  auto* editor = browser->treeWidget->viewport()->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  editor->setText("0.4");
  QTest::keyClick(editor, Qt::Key_Return);
  QCoreApplication::processEvents();

  for (int i = 0; i < in->screenAtomCount; ++i) {
    const SAtom& s = in->screenAtoms[i];
    if (in->BelongsToA(s)) {
      EXPECT_NEAR(s.atom.radius, 0.4, 1e-6);
      EXPECT_NEAR(in->viewAtoms[s.viewIndex].radius, 0.4, 1e-6);
      EXPECT_EQ(s.screenRadius, inear(in->atomSizeFactor * in->scale * 0.4f));
    } else {
      EXPECT_EQ(s.screenRadius, radiusB);  // grain B keeps its copper
    }
  }
  EXPECT_NE(Picture(area), before);
}

TEST_F(SectionViewUserTest, InterfacePanOnlyFromAnAtom) {
  TInterfaceWindow* w = OpenCopperInterface();
  TInterface* in = w->interfaceObject;
  QWidget* area = w->drawingArea;
  SetCurrentTool(kPointerTool);
  const SAtom& s = in->screenAtoms[NearestAtom(in, QPointF(area->width() / 2.0, area->height() / 2.0))];
  const int index = s.viewIndex;
  auto screenOf = [in, index] {
    for (int i = 0; i < in->screenAtomCount; ++i)
      if (in->screenAtoms[i].viewIndex == index) return QPointF(in->screenAtoms[i].screenX, in->screenAtoms[i].screenY);
    return QPointF();
  };
  const QPointF start = screenOf();
  const QImage before = Picture(area);

  // From the empty margin beside the box nothing moves.
  Drag(area, QPoint(5, 5), QPoint(30, 20));
  EXPECT_EQ(screenOf(), start);
  EXPECT_EQ(Picture(area), before);

  // From an atom the view follows the mouse.
  Drag(area, start.toPoint(), QPoint(30, 20));
  EXPECT_NEAR(screenOf().x(), start.x() + 30, 1e-3);
  EXPECT_NEAR(screenOf().y(), start.y() + 20, 1e-3);
  EXPECT_NE(Picture(area), before);
}

// A drag from a spot of a shown pattern scales both patterns: the spot follows.
TEST_F(SectionViewUserTest, InterfaceDragFromASpotScalesThePatterns) {
  InstallCrystalLatticeMaker();
  TInterfaceWindow* w = OpenCopperInterface();
  TInterface* in = w->interfaceObject;
  QWidget* area = w->drawingArea;
  Dispatch("dsRc");
  SetCurrentTool(kPointerTool);
  Picture(area);  // draws the patterns, placing their spots
  TRecipLattice* a = CrystalRecipLattice(in->crystalA);
  TRecipLattice* b = CrystalRecipLattice(in->crystalB);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  const QPoint o = a->mCenter;
  // A drawn spot away from the centre.
  const TReflection* spot = nullptr;
  for (long i = 0; i < a->mReflectionCount; ++i) {
    const TReflection& r = a->mReflections[i];
    if (r.drawn && r.g2 > 0 && std::hypot(r.x - o.x(), r.y - o.y()) > 40 && r.radius >= 2) {
      spot = &r;
      break;
    }
  }
  ASSERT_NE(spot, nullptr);
  const QPoint p0(spot->x, spot->y);
  const float g = std::sqrt(spot->g2);
  const QPoint out = p0 - o;
  const double unit = std::hypot(out.x(), out.y());
  // One pixel at a time outwards, the picture redrawn between the moves.
  QTest::mousePress(area, Qt::LeftButton, Qt::NoModifier, p0);
  QPoint last = p0;
  for (int i = 1; i <= 6; ++i) {
    last = p0 + QPoint(int(std::lround(out.x() * i / unit)), int(std::lround(out.y() * i / unit)));
    QTest::mouseMove(area, last);
    Picture(area);
  }
  QTest::mouseRelease(area, Qt::LeftButton, Qt::NoModifier, last);
  // The scale follows the pointer (one move behind: the spot is found where it was drawn).
  EXPECT_GT(a->mCameraLength * g, unit + 3);
  EXPECT_FLOAT_EQ(a->mCameraLength, b->mCameraLength);
  // The atoms did not pan.
  EXPECT_EQ(in->viewShift[0], 0);
  EXPECT_EQ(in->viewShift[1], 0);
}

// ---- the cross-section

TEST_F(SectionViewUserTest, RecutForgetsTheDefinedCell) {
  InstallCrystalLatticeMaker();
  TCrossSectionWindow* w = OpenCopperSection();
  TCrossSection* x = w->crossSection;
  QWidget* area = w->drawingArea;
  Dispatch("dRRc");  // real and reciprocal lattice
  Picture(area);
  TRecipLattice* oldLattice = CrystalRecipLattice(x->crystal.get());
  ASSERT_NE(oldLattice, nullptr);
  const QPoint latticeCentre = oldLattice->mCenter;

  // Three clicks of the unit-cell tool on atoms: origin, a-end, b-end.
  const SAtom& o = x->screenAtoms[NearestAtom(x, QPointF(area->width() / 2.0, area->height() / 2.0))];
  const QPoint po = ScreenOf(o);
  int ia = -1, ib = -1;
  double da = 1e30, db = 1e30;
  for (int i = 0; i < x->screenAtomCount; ++i) {
    const QPoint p = ScreenOf(x->screenAtoms[i]);
    if (std::abs(p.y() - po.y()) <= 1 && p.x() > po.x() + 5 && p.x() - po.x() < da) da = p.x() - po.x(), ia = i;
    if (std::abs(p.x() - po.x()) <= 1 && p.y() < po.y() - 5 && po.y() - p.y() < db) db = po.y() - p.y(), ib = i;
  }
  ASSERT_GE(ia, 0);
  ASSERT_GE(ib, 0);
  const QPoint pa = ScreenOf(x->screenAtoms[ia]), pb = ScreenOf(x->screenAtoms[ib]);
  SetCurrentTool(kUnitCellTool);
  for (QPoint p : {po, pa, pb}) {
    QTest::mouseClick(area, Qt::LeftButton, Qt::NoModifier, p);
    QCoreApplication::processEvents();
  }
  ASSERT_NE(x->definedUnitCell, nullptr);
  ASSERT_TRUE(x->unitCellDefined);
  w->on_actionInterfaceOptionsMenuAboutToShow();
  for (const char* name : {"actionShow_Defined_Unit_Cell", "actionSave_Unit_Cell", "actionSlice_Unit_Cell_To_Files"})
    EXPECT_TRUE(Action(name)->isEnabled()) << name;
  x->constrainClicksToAtoms = false;

  // Edit Cross Section: the zone becomes [1 1 0].
  WhenDialogShows([](QDialog& dialog) {
    dialog.findChild<QLineEdit*>("zoneAxisH")->setText("1");
    dialog.findChild<QLineEdit*>("zoneAxisK")->setText("1");
    dialog.findChild<QLineEdit*>("zoneAxisL")->setText("0");
    dialog.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click();
  });
  Dispatch("edXs");
  EXPECT_EQ(x->zoneAxis.x, 1);
  EXPECT_EQ(x->zoneAxis.y, 1);
  EXPECT_EQ(x->zoneAxis.z, 0);
  EXPECT_EQ(x->definedUnitCell, nullptr);
  EXPECT_FALSE(x->unitCellDefined);
  EXPECT_EQ(x->unitCellClickState, 0);
  EXPECT_TRUE(x->constrainClicksToAtoms);
  w->on_actionInterfaceOptionsMenuAboutToShow();
  for (const char* name : {"actionShow_Defined_Unit_Cell", "actionSave_Unit_Cell", "actionSlice_Unit_Cell_To_Files"})
    EXPECT_FALSE(Action(name)->isEnabled()) << name;
  // A new lattice for the new zone, shown where the old one was.
  TRecipLattice* lattice = CrystalRecipLattice(x->crystal.get());
  ASSERT_NE(lattice, nullptr);
  EXPECT_NE(lattice, oldLattice);
  EXPECT_EQ(lattice->mCenter, latticeCentre);
  EXPECT_EQ(lattice->mSpotColor, RGBblack);
  EXPECT_FALSE(lattice->mShowZoneAxis);
  // Nothing of the cell is drawn: the picture of the re-cut equals a fresh
  // cross-section's of the same zone.
  CrossSectionViewRecord record = x->viewRecord;
  auto* fresh = ShowCrossSection(new TCrossSection(copperA.get(), record));
  windows.push_back(fresh);
  fresh->resize(700, 600);
  QCoreApplication::processEvents();
  fresh->crossSection->latticeView = 0;
  x->latticeView = 0;
  EXPECT_EQ(Picture(area), Picture(fresh->drawingArea));
}

struct PanCase {
  const char* name;
  int tool;
};
class CrossSectionPanTest : public SectionViewUserTest, public ::testing::WithParamInterface<PanCase> {};

TEST_P(CrossSectionPanTest, DragMovesTheLatticeWithTheAtoms) {
  InstallCrystalLatticeMaker();
  TCrossSectionWindow* w = OpenCopperSection();
  TCrossSection* x = w->crossSection;
  QWidget* area = w->drawingArea;
  Dispatch("dRRc");
  ASSERT_EQ(x->latticeView, 2);
  const QImage before = Picture(area);
  TCrystalLatticeView* lattice = CrystalLatticeView(x->crystal.get(), false);
  ASSERT_NE(lattice, nullptr);
  const QPoint c0 = lattice->CentrePoint();
  EXPECT_EQ(c0, QPoint(area->width() / 2, area->height() / 2));
  const int i = NearestAtom(x, QPointF(c0));
  const int index = x->screenAtoms[i].viewIndex;
  const QPointF s0(x->screenAtoms[i].screenX, x->screenAtoms[i].screenY);

  SetCurrentTool(GetParam().tool);
  Drag(area, QPoint(100, 100), QPoint(36, 24), 3);
  const QPoint c1 = lattice->CentrePoint();
  EXPECT_EQ(c1, c0 + QPoint(36, 24));
  for (int k = 0; k < x->screenAtomCount; ++k)
    if (x->screenAtoms[k].viewIndex == index) {
      EXPECT_NEAR(x->screenAtoms[k].screenX, s0.x() + 36, 1e-3);
      EXPECT_NEAR(x->screenAtoms[k].screenY, s0.y() + 24, 1e-3);
    }
  EXPECT_NE(Picture(area), before);
  // A second drag goes on from where the first left the lattice.
  Drag(area, QPoint(200, 200), QPoint(-10, 5), 1);
  EXPECT_EQ(lattice->CentrePoint(), c1 + QPoint(-10, 5));
}

INSTANTIATE_TEST_SUITE_P(Tools, CrossSectionPanTest,
                         ::testing::Values(PanCase{"Pointer", kPointerTool}, PanCase{"Hand", kHandTool}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SectionViewUserTest, PlaneMeasurementWritesTheAngstromSign) {
  TCrossSectionWindow* w = OpenCopperSection();
  TCrossSection* x = w->crossSection;
  QWidget* area = w->drawingArea;
  const SAtom& o = x->screenAtoms[NearestAtom(x, QPointF(area->width() / 2.0, area->height() / 2.0))];
  const QPoint p0 = ScreenOf(o);
  // A neighbour along the screen x axis: the plane seen edge-on through both.
  int next = -1;
  double best = 1e30;
  for (int i = 0; i < x->screenAtomCount; ++i) {
    const QPoint p = ScreenOf(x->screenAtoms[i]);
    if (std::abs(p.y() - p0.y()) <= 1 && p.x() > p0.x() + 5 && p.x() - p0.x() < best) best = p.x() - p0.x(), next = i;
  }
  ASSERT_GE(next, 0);
  const QPoint p1 = ScreenOf(x->screenAtoms[next]);
  SetCurrentTool(kPlaneTool);
  QTest::mouseClick(area, Qt::LeftButton, Qt::NoModifier, p0);
  QTest::mouseClick(area, Qt::LeftButton, Qt::NoModifier, p1);
  QCoreApplication::processEvents();
  const QString line = w->infoLine->text();
  EXPECT_TRUE(line.contains(QStringLiteral("d-spac.:"))) << line.toStdString();
  EXPECT_TRUE(line.contains(QChar(0x00c5))) << line.toStdString();
  EXPECT_FALSE(line.contains(QChar(0xfffd))) << line.toStdString();
}

}  // namespace
}  // namespace sectionwindowtest
