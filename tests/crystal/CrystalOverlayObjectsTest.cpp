// Objects of core that reach into a real crystal: screen atoms writing through to
// the view atoms, coordination polyhedra and surface planes placed through the
// crystal's conversions, and the light of the crystal window.

#include <gtest/gtest.h>

#include <array>
#include <optional>

#include <QImage>
#include <QPainter>

#include <cmath>
#include <memory>
#include <vector>

#include "app/TWindow.h"
#include "core/Colors.h"
#include "core/CrystalObjectAccess.h"
#include "core/TCoordinationShape.h"
#include "core/TCrystalSurfacePlane.h"
#include "tests/common/TestSupport.h"
#include "tests/crystal/CrystalTestSupport.h"

using namespace crystaltest;

namespace {

const Cell kNaCl{5.64, 5.64, 5.64, 90, 90, 90};

void ShowBlock(TCrystal& crystal, short n) {
  crystal.CreateView(n, n, n);
  crystal.SetTransformationMatrix(crystal.zoneAxis);
  crystal.CreateUnitCellViewAtoms();
  crystal.UpdateViewAtoms();
}

std::unique_ptr<TCrystal> RockSalt() {
  auto crystal = MakeCrystal(kNaCl, 225, {{11, 0, 0, 0}, {17, 0.5, 0.5, 0.5}});
  ShowBlock(*crystal, 1);
  return crystal;
}

// ---- screen atoms and view atoms

TEST(CrystalScreenAtoms, StateAndColourWriteThroughAndSurviveARebuild) {
  auto crystal = RockSalt();
  ASSERT_EQ(crystal->numAtoms, 8);
  ASSERT_GT(crystal->screenAtomCount, 0);
  SAtom& picked = crystal->screenAtoms[crystal->screenAtomCount / 2];
  const int index = picked.viewIndex;
  ASSERT_GE(index, 0);
  ASSERT_LT(index, crystal->numAtoms);

  RGBColorF violet{40000, 0, 50000};
  picked.SetDrawingState(kDrawSelected);
  picked.setColor(violet);
  for (int i = 0; i < crystal->numAtoms; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(crystal->viewAtoms[i].drawingState, i == index ? kDrawSelected : kDrawNormal);
    EXPECT_EQ(crystal->viewAtoms[i].color == violet, i == index);
  }

  // The table is what outlives the screen atoms: every periodic image of the
  // record is drawn selected and violet after the block is rebuilt.
  ShowBlock(*crystal, 2);
  int images = 0;
  for (int i = 0; i < crystal->screenAtomCount; ++i) {
    const SAtom& s = crystal->screenAtoms[i];
    bool same = s.viewIndex == index;
    images += same;
    EXPECT_EQ(s.drawingState, same ? kDrawSelected : kDrawNormal);
    EXPECT_EQ(s.atom.color == violet, same);
  }
  EXPECT_GE(images, 1);

  crystal->screenAtoms[0].SetDrawingState(kDrawHidden);
  EXPECT_EQ(crystal->viewAtoms[crystal->screenAtoms[0].viewIndex].drawingState, kDrawHidden);
}

TEST(CrystalScreenAtoms, IndicesOutsideTheTableChangeOnlyTheScreenAtom) {
  auto crystal = RockSalt();
  ASSERT_GT(crystal->cellAtomCapacity, crystal->numAtoms);  // spare slots follow the atoms
  std::vector<TAtom> before(crystal->viewAtoms.get(), crystal->viewAtoms.get() + crystal->cellAtomCapacity);
  RGBColorF green{0, 65535, 0};
  for (int index : {crystal->numAtoms, static_cast<int>(crystal->cellAtomCapacity), 1 << 30, -1}) {
    SCOPED_TRACE(index);
    SAtom s;
    s.crystal = crystal.get();
    s.viewIndex = index;
    s.SetDrawingState(kDrawCut);
    s.setColor(green);
    EXPECT_EQ(s.drawingState, kDrawCut);
    EXPECT_EQ(s.atom.drawingState, kDrawCut);
    EXPECT_EQ(s.atom.color, green);
  }
  for (long i = 0; i < crystal->cellAtomCapacity; ++i) {
    EXPECT_EQ(crystal->viewAtoms[i].drawingState, before[i].drawingState) << i;
    EXPECT_EQ(crystal->viewAtoms[i].color, before[i].color) << i;
  }
  EXPECT_EQ(crystal->ViewAtom(crystal->numAtoms), nullptr);
  EXPECT_EQ(crystal->ViewAtom(crystal->numAtoms - 1), &crystal->viewAtoms[crystal->numAtoms - 1]);
}

TEST(CrystalScreenAtoms, TheBaseObjectBoundsByItsScreenAtoms) {
  // Interfaces and cross-sections keep one view atom per screen atom.
  TCrystalObject object;
  object.viewAtoms = std::make_unique<TAtom[]>(4);
  object.screenAtoms = std::make_unique<SAtom[]>(4);
  object.screenAtomCount = 3;
  for (int i = 0; i < 4; ++i) {
    object.screenAtoms[i].crystal = &object;
    object.screenAtoms[i].viewIndex = i;
    object.screenAtoms[i].SetDrawingState(kDrawDimmed);
  }
  for (int i = 0; i < 3; ++i) EXPECT_EQ(object.viewAtoms[i].drawingState, kDrawDimmed) << i;
  EXPECT_EQ(object.viewAtoms[3].drawingState, kDrawNormal);  // not in use
}

// ---- coordination polyhedra placed by the crystal

// Rutile, TiO2 (P4_2/mnm): Ti at the origin has two apical O at 1.98 A along
// [110] and four equatorial O at 1.95 A.
const Cell kRutile{4.594, 4.594, 2.959, 90, 90, 90};
constexpr double kRutileX = 0.3048;

std::vector<TVector> RutileTiOffsets() {
  const double e = 0.5 - kRutileX;
  return {{e, -e, 0.5, 0},  {-kRutileX, -kRutileX, 0, 0}, {-e, e, 0.5, 0},
          {e, -e, -0.5, 0}, {kRutileX, kRutileX, 0, 0},   {-e, e, -0.5, 0}};
}

double CartesianLength(TCrystal& crystal, const FPoint3D& p) {
  FPoint3D q = crystal.ConvertFromRelativeABCCoordinatesToXYZCoordinates(p);
  return std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
}

TEST(CrystalPolyhedra, RutileOctahedronHasItsAxisAlongTheLongBonds) {
  auto crystal = MakeCrystal(kRutile, 136, {{22, 0, 0, 0}, {8, kRutileX, kRutileX, 0}});
  ASSERT_EQ(crystal->numAtoms, 6);  // Ti2O4
  TCoordinationShape shape(crystal.get());
  for (const TVector& v : RutileTiOffsets()) shape.AddVertex(v);
  shape.createPlanesFromVerticies();
  ASSERT_EQ(shape.planes.GetCount(), 8);

  // In fractional coordinates the apical offsets are the short ones (0.43 against
  // 0.55); only in Angstrom are they the long bonds that make the axis.
  const double apical = kRutileX * 4.594 * std::sqrt(2.0);
  const double equatorial = std::hypot((0.5 - kRutileX) * 4.594 * std::sqrt(2.0), 0.5 * 2.959);
  EXPECT_NEAR(apical, 1.980, 0.001);
  EXPECT_NEAR(equatorial, 1.949, 0.001);
  FPoint3D A = *shape.planes.GetItem(0)->vertices.GetItem(0);
  EXPECT_NEAR(CartesianLength(*crystal, A), apical, 1e-6);
  EXPECT_NEAR(A.x, -kRutileX, 1e-12);  // the first of the two longest, vertex 1
  for (int f = 0; f < 8; ++f) {
    TPlane* face = shape.planes.GetItem(f);
    ASSERT_EQ(face->vertices.GetCount(), 3);
    FPoint3D apex = *face->vertices.GetItem(0);
    EXPECT_NEAR(CartesianLength(*crystal, apex), apical, 1e-6) << f;
    EXPECT_NEAR(apex.x, f < 4 ? -kRutileX : kRutileX, 1e-12) << f;  // A, then B opposite
    for (int k = 1; k < 3; ++k) EXPECT_NEAR(CartesianLength(*crystal, *face->vertices.GetItem(k)), equatorial, 1e-6);
    // Neighbouring ring corners are cis: their O-O distance is an octahedron edge,
    // never the trans diagonal of 2 x 1.949 A.
    FPoint3D r1 = *face->vertices.GetItem(1), r2 = *face->vertices.GetItem(2);
    double edge = CartesianLength(*crystal, FPoint3D(r2.x - r1.x, r2.y - r1.y, r2.z - r1.z));
    EXPECT_LT(edge, 2 * equatorial - 0.5) << f;
  }
}

TEST(CrystalPolyhedra, RockSaltOctahedronIsRegularInTheCrystalFrame) {
  auto crystal = RockSalt();
  auto* shape = new TCoordinationShape(crystal.get());
  const double h = 0.5;
  for (TVector v : {TVector(h, 0, 0, 0), TVector(-h, 0, 0, 0), TVector(0, h, 0, 0), TVector(0, -h, 0, 0),
                    TVector(0, 0, h, 0), TVector(0, 0, -h, 0)})
    shape->AddVertex(v);
  shape->createPlanesFromVerticies();
  ASSERT_EQ(shape->planes.GetCount(), 8);
  // Na-Cl 2.82 A; every face an equilateral triangle of side 2.82 x sqrt 2 = 3.99 A.
  for (int f = 0; f < 8; ++f) {
    TPlane* face = shape->planes.GetItem(f);
    for (int k = 0; k < 3; ++k) {
      FPoint3D p = *face->vertices.GetItem(k), q = *face->vertices.GetItem((k + 1) % 3);
      EXPECT_NEAR(CartesianLength(*crystal, p), 2.82, 1e-9);
      EXPECT_NEAR(CartesianLength(*crystal, FPoint3D(q.x - p.x, q.y - p.y, q.z - p.z)), 2.82 * std::sqrt(2.0), 1e-9);
    }
  }
  // Kept with a view atom, it goes to the drawn atoms of that record as copies
  // and is deleted with the crystal (the leak check watches).
  int na = -1;
  for (int i = 0; i < crystal->numAtoms && na < 0; ++i)
    if (crystal->viewAtoms[i].atomicNumber == 11) na = i;
  ASSERT_GE(na, 0);
  crystal->viewAtoms[na].coordinationShape.reset(shape);
  ShowBlock(*crystal, 1);
  int withShape = 0;
  for (int i = 0; i < crystal->screenAtomCount; ++i) {
    const SAtom& s = crystal->screenAtoms[i];
    if (s.viewIndex != na) {
      EXPECT_EQ(s.atom.coordinationShape.get(), nullptr);
      continue;
    }
    ASSERT_NE(s.atom.coordinationShape, nullptr);
    EXPECT_NE(s.atom.coordinationShape.get(), shape);
    EXPECT_EQ(s.atom.coordinationShape->vertices.GetCount(), 6);
    EXPECT_EQ(s.atom.coordinationShape->planes.GetCount(), 8);
    ++withShape;
  }
  // One drawn atom per image of the record in the closed cell: a coordinate of 0
  // also appears as 1.
  const TAtom& record = crystal->viewAtoms[na];
  int expected = 1;
  for (double c : {record.x, record.y, record.z}) expected *= std::fabs(c) < 1e-9 ? 2 : 1;
  EXPECT_EQ(withShape, expected);
}

// ---- the light of the crystal window

class CrystalWindowStandIn : public TWindow {
 public:
  explicit CrystalWindowStandIn(uint32_t k) { kind = k; }
  // Set: the light this window gives; unset: the window base's own answer.
  std::optional<std::array<float, 3>> light;
  bool GetShadingLight(float l[3]) override {
    if (!light) return TWindow::GetShadingLight(l);
    std::copy(light->begin(), light->end(), l);
    return true;
  }
};

// A crystal laid out by hand: cubic 4 A, ABC x 4 = Cartesian, 10 pixels per
// Angstrom, origin on the screen at (100, 100), view height 200 (y downwards).
std::unique_ptr<TCrystal> PlainCubicView() {
  auto crystal = MakeCrystal({4, 4, 4, 90, 90, 90}, 1, {{29, 0, 0, 0}});
  TMatrix m;
  m(0, 0) = m(1, 1) = m(2, 2) = 4;
  crystal->abcToXYZMatrix = m;
  crystal->scale = 10;
  crystal->viewOrigin = TVector(100, 100, 0, 0);  // screen y = 200 - (40 y + 100)
  crystal->displayHeight = 200;
  return crystal;
}

// The octahedron (+-0.5 cell along each axis) around the origin, white and opaque,
// drawn on black; the four front faces cover the four quadrants round (100, 100).
QImage DrawnOctahedron(TCrystal& crystal) {
  TCoordinationShape shape(&crystal);
  const double h = 0.5;
  for (TVector v : {TVector(h, 0, 0, 0), TVector(-h, 0, 0, 0), TVector(0, h, 0, 0), TVector(0, -h, 0, 0),
                    TVector(0, 0, h, 0), TVector(0, 0, -h, 0)})
    shape.AddVertex(v);
  shape.color = RGBwhite;
  shape.setCenter(0, 0, 0);
  QImage image(200, 200, QImage::Format_ARGB32);
  image.fill(Qt::black);
  QPainter painter(&image);
  shape.Draw(painter);
  painter.end();
  return image;
}

// Brightness of the face at the screen quadrant (sx, sy) for the light L: the view
// normal of that front face is (sx, sy, 1) / sqrt 3 (screen y grows downwards).
double Shade(int sx, int sy, const double L[3]) {
  double l = std::sqrt(L[0] * L[0] + L[1] * L[1] + L[2] * L[2]);
  double dot = (sx * L[0] + sy * L[1] + L[2]) / (std::sqrt(3.0) * l);
  return 0.6 + 0.4 * dot;
}

int Grey(const QImage& image, int sx, int sy) {
  return QColor::fromRgb(image.pixel(100 + 7 * sx, 100 + 7 * sy)).red();
}

TEST(CrystalPolyhedra, ShadedByTheCrystalWindowLightOnlyInACrystalWindow) {
  auto crystal = PlainCubicView();
  const double standard[3] = {-1.3, 0.7, 4.0};
  {
    QImage unshaded = DrawnOctahedron(*crystal);  // no window
    for (int sx : {-1, 1})
      for (int sy : {-1, 1}) EXPECT_EQ(Grey(unshaded, sx, sy), 255) << sx << sy;
  }
  {
    CrystalWindowStandIn other(FourCC("iwnd"));
    crystal->window = &other;
    QImage unshaded = DrawnOctahedron(*crystal);
    for (int sx : {-1, 1})
      for (int sy : {-1, 1}) EXPECT_EQ(Grey(unshaded, sx, sy), 255) << sx << sy;
  }
  CrystalWindowStandIn window(FourCC("CryW"));
  crystal->window = &window;
  {
    // No crystal window has said what its light is: its starting light.
    QImage shaded = DrawnOctahedron(*crystal);
    for (int sx : {-1, 1})
      for (int sy : {-1, 1}) EXPECT_NEAR(Grey(shaded, sx, sy), 255 * Shade(sx, sy, standard), 1.5) << sx << sy;
    // Facing right-up is darkest (0.71), left-down brightest (0.92).
    EXPECT_LT(Grey(shaded, 1, -1), Grey(shaded, -1, 1) - 40);
  }
  {
    window.light = std::array<float, 3>{0, 0, 2};
    const double overhead[3] = {0, 0, 1};
    QImage shaded = DrawnOctahedron(*crystal);
    for (int sx : {-1, 1})
      for (int sy : {-1, 1}) EXPECT_NEAR(Grey(shaded, sx, sy), 255 * Shade(sx, sy, overhead), 1.5) << sx << sy;
  }
  crystal->window = nullptr;
}

// ---- surface planes laid through atoms of a crystal

TEST(CrystalSurfacePlanes, CornersFollowTheCrystalMetricOnTheScreen) {
  // Graphite-like hexagonal cell seen down c: the plane through the atoms at
  // (0,0,1), (1,0,1), (0,1,1) (the face towards the viewer) is a triangle with
  // sides a, a and a sqrt 3 (120 degrees).
  auto crystal = MakeCrystal({2.46, 2.46, 6.70, 90, 90, 120}, 1, {{6, 0, 0, 0}});
  ShowBlock(*crystal, 1);
  ASSERT_GT(crystal->scale, 0);
  const double s = crystal->scale, a = 2.46;
  TCrystalSurfacePlane plane(crystal.get(), FPoint3D(0, 0, 1));
  plane.AddCorner(FPoint3D(1, 0, 1));
  plane.AddCorner(FPoint3D(0, 1, 1));
  plane.finished = true;
  std::vector<FPoint3D> screen;
  for (int i = 0; i < 3; ++i) screen.push_back(crystal->ConvertFromCrystalObjectABCToViewPoint(*plane.vertices.GetItem(i)));
  auto span = [&](int i, int j) { return std::hypot(screen[i].x - screen[j].x, screen[i].y - screen[j].y); };
  EXPECT_NEAR(span(0, 1), s * a, 1e-3);
  EXPECT_NEAR(span(0, 2), s * a, 1e-3);
  EXPECT_NEAR(span(1, 2), s * a * std::sqrt(3.0), 1e-3);
  EXPECT_NEAR(screen[0].z, screen[1].z, 1e-6);  // all in one screen depth
  EXPECT_NEAR(screen[0].z, screen[2].z, 1e-6);
  EXPECT_GT(screen[0].z, 0);  // in front of the view's middle

  // Hits: near the projected centroid, and 4 pixels out from the middle of the
  // closing edge (last corner to the first); misses 6.5 pixels out.
  QPoint centre(static_cast<int>(std::lround((screen[0].x + screen[1].x + screen[2].x) / 3)),
                static_cast<int>(std::lround((screen[0].y + screen[1].y + screen[2].y) / 3)));
  EXPECT_TRUE(plane.InObject(centre));
  double mx = (screen[2].x + screen[0].x) / 2, my = (screen[2].y + screen[0].y) / 2;
  double ex = screen[0].x - screen[2].x, ey = screen[0].y - screen[2].y, el = std::hypot(ex, ey);
  double nx = ey / el, ny = -ex / el;  // unit normal of that edge, pointed away from corner 1
  if (nx * (screen[1].x - mx) + ny * (screen[1].y - my) > 0) {
    nx = -nx;
    ny = -ny;
  }
  QPoint near4(static_cast<int>(std::lround(mx + 4 * nx)), static_cast<int>(std::lround(my + 4 * ny)));
  QPoint far6(static_cast<int>(std::lround(mx + 6.5 * nx)), static_cast<int>(std::lround(my + 6.5 * ny)));
  EXPECT_TRUE(plane.InObject(near4));
  EXPECT_FALSE(plane.InObject(far6));

  // Drawn on the view's canvas: the half-transparent red fill at the centroid.
  QImage image(crystal->displayWidth, crystal->displayHeight, QImage::Format_ARGB32);
  image.fill(Qt::black);
  QPainter painter(&image);
  plane.Draw(painter);
  painter.end();
  QColor fill = QColor::fromRgb(image.pixel(centre));
  EXPECT_NEAR(fill.red(), 128, 2);
  EXPECT_EQ(fill.green(), 0);
}

TEST(CrystalSurfacePlanes, ObjectListOwnsThePlane) {
  auto crystal = RockSalt();
  auto* plane = new TCrystalSurfacePlane(crystal.get(), FPoint3D(0, 0, 0));
  plane->AddCorner(FPoint3D(1, 0, 0));
  plane->AddCorner(FPoint3D(1, 1, 0));
  crystal->AddObject(plane);  // deleted with the crystal (the leak check watches)
  ScriptedMessages().rangeAnswers.push_back(80);
  plane->chooseOpacity();
  EXPECT_FLOAT_EQ(plane->opacity, 0.8f);
}

}  // namespace

namespace {

TEST(CrystalScreenAtoms, MergingAPasteLeavesTheStatesOfTheAtomsAlreadyThere) {
  // Room for the pasted atom in place: 3 atoms in arrays of 8.
  TCrystalObject object;
  object.screenAtomCapacity = 8;
  object.viewAtoms = std::make_unique<TAtom[]>(8);
  object.screenAtoms = std::make_unique<SAtom[]>(8);
  object.screenAtomCount = 3;
  for (int i = 0; i < 3; ++i) {
    object.screenAtoms[i].crystal = &object;
    object.screenAtoms[i].viewIndex = i;
  }
  object.screenAtoms[0].SetDrawingState(kDrawHidden);  // the user hid the first atom
  object.screenAtoms[1].SetDrawingState(kDrawSelected);
  ASSERT_EQ(object.viewAtoms[0].drawingState, kDrawHidden);

  object.pasteBuffer = new QList<TAtom*>;
  auto* pasted = new TAtom;
  pasted->atomicNumber = 26;
  pasted->x = 0.25;
  object.pasteBuffer->append(pasted);
  object.SetPasteBufferScreenAtoms();
  object.MergePasteBuffer();

  EXPECT_EQ(object.screenAtomCount, 4);
  EXPECT_EQ(object.pasteBuffer, nullptr);
  EXPECT_EQ(object.viewAtoms[0].drawingState, kDrawHidden);
  EXPECT_EQ(object.viewAtoms[1].drawingState, kDrawSelected);
  EXPECT_EQ(object.viewAtoms[3].atomicNumber, 26);
  EXPECT_EQ(object.viewAtoms[3].drawingState, kDrawNormal);
  EXPECT_EQ(object.screenAtoms[3].viewIndex, 3);
  EXPECT_EQ(object.screenAtoms[3].drawingState, kDrawNormal);
  // The merged screen atom now writes through to its own record.
  object.screenAtoms[3].SetDrawingState(kDrawSelected);
  EXPECT_EQ(object.viewAtoms[3].drawingState, kDrawSelected);
  EXPECT_EQ(object.viewAtoms[0].drawingState, kDrawHidden);
}

}  // namespace

namespace {

TEST(CrystalScreenAtoms, ClearingTheSelectionReachesTheRecordsSoARebuildShowsNoneSelected) {
  auto crystal = RockSalt();
  SAtom* picked = &crystal->screenAtoms[0];
  const int index = picked->viewIndex;
  crystal->addAtomToSelection(picked);
  EXPECT_EQ(crystal->viewAtoms[index].drawingState, kDrawSelected);
  EXPECT_EQ(crystal->selectedAtoms, QList<int>{index});
  crystal->clearSelectedAtomList();
  EXPECT_TRUE(crystal->selectedAtoms.isEmpty());
  EXPECT_EQ(crystal->viewAtoms[index].drawingState, kDrawNormal);
  ShowBlock(*crystal, 1);
  for (int i = 0; i < crystal->screenAtomCount; ++i) EXPECT_EQ(crystal->screenAtoms[i].drawingState, kDrawNormal) << i;

  // A screen atom naming no record (index past the table) is selected alone.
  SAtom stray;
  stray.crystal = crystal.get();
  stray.viewIndex = crystal->numAtoms + 3;
  crystal->addAtomToSelection(&stray);
  EXPECT_EQ(stray.drawingState, kDrawSelected);
  for (int i = 0; i < crystal->numAtoms; ++i) EXPECT_EQ(crystal->viewAtoms[i].drawingState, kDrawNormal) << i;
  crystal->clearSelectedAtomList();
}

}  // namespace

namespace {

// A crystal draws more atoms than it stores (one record per unit-cell atom): merging a
// paste must stay inside the records it has. The pasted atom joins the unit-cell
// records, and the block draws it once per image.
TEST(CrystalPasteBuffer, MergeIntoACrystalStaysInsideItsRecords) {
  auto crystal = RockSalt();
  ShowBlock(*crystal, 4);
  const int drawn = crystal->screenAtomCount;
  const int records = crystal->numAtoms;
  ASSERT_GT(drawn, crystal->ViewAtomCount());
  crystal->pasteBuffer = new QList<TAtom*>;
  auto* pasted = new TAtom;
  pasted->atomicNumber = 26;
  crystal->pasteBuffer->append(pasted);
  crystal->SetPasteBufferScreenAtoms();
  crystal->MergePasteBuffer();
  EXPECT_EQ(crystal->screenAtomCount, drawn + 125);  // at a corner: 5 x 5 x 5 images
  ASSERT_EQ(crystal->numAtoms, records + 1);
  EXPECT_EQ(crystal->viewAtoms[records].atomicNumber, 26);
  EXPECT_EQ(crystal->pasteBuffer, nullptr);
}

}  // namespace
