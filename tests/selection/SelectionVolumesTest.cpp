// The four 3D selection volumes on a copper block: each drawn as the mouse draws
// it must pick exactly the atoms that the shape drawn on the screen encloses,
// in three views, and must answer alike for an atom given on the screen and in
// the crystal's own frame. Boundaries count as inside; 1e-4 beyond is outside.
//
// The crystal: Cu, fcc, a = 3.615 A, a closed block of 5 x 5 x 5 cells (666
// atoms), 20 pixels per A. The inclusion the test expects is computed here
// from the atoms' screen positions: the view is a rotation with a uniform
// scale, so a shape drawn on the screen encloses the same atoms in space.

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/FourCC.h"
#include "crystal/TCrystal.h"
#include "selection/SelectionShapes.h"
#include "selection/T3DOvalSelection.h"
#include "selection/T3DPolygonSelection.h"
#include "selection/T3DSelection.h"
#include "tests/common/TestSupport.h"
#include "tests/crystal/CrystalTestSupport.h"
#include "tests/selection/SelectionTestSupport.h"

using namespace crystaltest;

namespace {

constexpr double kCu = 3.615;

struct View {
  const char* name;
  TVector zone;
  double turnX, turnY;  // degrees, after the zone axis
};
const View kViews[] = {
    {"[001]", TVector(0, 0, 1), 0, 0},
    {"[111]", TVector(1, 1, 1), 0, 0},
    {"general", TVector(0, 0, 1), 21.2, -46.4},
};

std::unique_ptr<TCrystal> CopperBlock(const View& view) {
  auto crystal = MakeCrystal({kCu, kCu, kCu, 90, 90, 90}, 225, {{29, 0, 0, 0}});
  crystal->displayWidth = crystal->displayHeight = 500;
  crystal->displayRect = QRect(0, 0, 500, 500);
  crystal->scale = 20;
  crystal->CreateView(5, 5, 5);
  crystal->zoneAxis = view.zone;
  crystal->SetTransformationMatrix(crystal->zoneAxis);
  crystal->CreateUnitCellViewAtoms();
  crystal->SetCenter();
  crystal->UpdateViewAtoms();
  // Turned as the rotate tool turns it.
  if (view.turnX != 0) crystal->Rotate(view.turnX, kRotXAxis);
  if (view.turnY != 0) crystal->Rotate(view.turnY, kRotYAxis);
  return crystal;
}

// An atom in the crystal's frame (what the crystal passes) and on the screen.
struct Atom {
  FPoint3D object, screen;
};

std::vector<Atom> Atoms(TCrystal& c) {
  std::vector<Atom> atoms;
  for (int i = 0; i < c.screenAtomCount; ++i) {
    const SAtom& s = c.screenAtoms[i];
    const FPoint3D p = c.ConvertFromRelativeABCCoordinatesToXYZCoordinates(FPoint3D(s.atom.x, s.atom.y, s.atom.z));
    atoms.push_back({p, c.ConvertFromCrystalObjectToViewPoint(p)});
  }
  return atoms;
}

void MoveTo(T3DSelection* s, QPoint at, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QMouseEvent e(QEvent::MouseMove, QPointF(at), QPointF(at), Qt::NoButton, Qt::LeftButton, mods);
  s->mouseMoveEvent(&e, 0);
}

// Pressed at a, dragged to b and released, as the crystal drawing area does.
std::unique_ptr<T3DSelection> DrawOut(int tool, TCrystal* crystal, QPoint a, QPoint b) {
  Qt::KeyboardModifiers none = Qt::NoModifier;
  std::unique_ptr<T3DSelection> s(Make3DShape(tool, a, none, crystal));
  MoveTo(s.get(), (a + b) / 2);
  MoveTo(s.get(), b);
  EXPECT_FALSE(s->IsNullSelection());
  s->finished = true;
  s->SetDefined(true);
  s->Select(true);
  return s;
}

std::unique_ptr<T3DPolygonSelection> ClickPolygon(TCrystal* crystal, const std::vector<QPoint>& vertices) {
  Qt::KeyboardModifiers none = Qt::NoModifier;
  auto s = std::make_unique<T3DPolygonSelection>(vertices[0], none, crystal);
  for (size_t i = 1; i < vertices.size(); ++i) {
    QPoint p = vertices[i];
    EXPECT_FALSE(s->DoMouseDown(p));
  }
  QPoint close = vertices[0] + QPoint(2, 1);
  EXPECT_TRUE(s->DoMouseDown(close));
  return s;
}

bool InPolygon(const std::vector<QPoint>& v, double x, double y) {
  bool in = false;
  for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i++)
    if ((v[i].y() > y) != (v[j].y() > y) &&
        x < double(v[j].x() - v[i].x()) * (y - v[i].y()) / double(v[j].y() - v[i].y()) + v[i].x())
      in = !in;
  return in;
}

class CopperViews : public ::testing::TestWithParam<View> {};

TEST_P(CopperViews, EachShapeSelectsTheAtomsItEnclosesOnTheScreen) {
  std::unique_ptr<TCrystal> crystal = CopperBlock(GetParam());
  std::vector<Atom> atoms = Atoms(*crystal);
  ASSERT_EQ(atoms.size(), 666u);
  // Shapes about the middle of the picture.
  double cx = 0, cy = 0;
  for (const Atom& a : atoms) cx += a.screen.x, cy += a.screen.y;
  const QPoint m(static_cast<int>(cx / atoms.size()), static_cast<int>(cy / atoms.size()));
  const QPoint a = m + QPoint(-83, -57), b = m + QPoint(61, 74);
  const double front = crystal->GetMinimumViewDepth(), back = crystal->GetMaximumViewDepth();
  const double ex = (b.x() - a.x()) / 2.0, ey = (b.y() - a.y()) / 2.0, ox = (a.x() + b.x()) / 2.0,
               oy = (a.y() + b.y()) / 2.0;
  // The ellipsoid's third semi-axis: half the whole pixels of the atoms' depth range.
  const int depthPixels = static_cast<int>(std::fabs(front - back));
  const double ez = depthPixels / 2, oz = static_cast<int>((front + back) / 2);
  const std::vector<QPoint> notch = {m + QPoint(-90, -70), m + QPoint(95, -60), m + QPoint(10, -5),
                                     m + QPoint(80, 85), m + QPoint(-70, 60)};

  struct Case {
    const char* shape;
    std::unique_ptr<T3DSelection> selection;
    std::function<bool(const FPoint3D&)> encloses;  // of a screen point
  };
  std::vector<Case> cases;
  cases.push_back({"cuboid", DrawOut(26, crystal.get(), a, b), [&](const FPoint3D& s) {
                     return s.x >= a.x() && s.x <= b.x() && s.y >= a.y() && s.y <= b.y() && s.z >= front && s.z <= back;
                   }});
  cases.push_back({"oval prism", DrawOut(27, crystal.get(), a, b), [&](const FPoint3D& s) {
                     return std::pow((s.x - ox) / ex, 2) + std::pow((s.y - oy) / ey, 2) <= 1;
                   }});
  cases.push_back({"ellipsoid", DrawOut(28, crystal.get(), a, b), [&](const FPoint3D& s) {
                     return std::pow((s.x - ox) / ex, 2) + std::pow((s.y - oy) / ey, 2) + std::pow((s.z - oz) / ez, 2) <= 1;
                   }});
  cases.push_back({"polygon prism", ClickPolygon(crystal.get(), notch),
                   [&](const FPoint3D& s) { return InPolygon(notch, s.x, s.y); }});

  for (Case& c : cases) {
    SCOPED_TRACE(std::string(GetParam().name) + " " + c.shape);
    ASSERT_TRUE(c.selection->IsDefined());
    int expected = 0, mismatches = 0, unlike = 0;
    for (const Atom& atom : atoms) {
      FPoint3D object = atom.object, screen = atom.screen;
      const bool inside = c.selection->IsInside(object, false);
      expected += c.encloses(atom.screen);
      mismatches += inside != c.encloses(atom.screen);
      unlike += inside != c.selection->IsInside(screen, true);
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(unlike, 0);
    // Neither nothing nor everything: the shapes cut through the block.
    EXPECT_GT(expected, 10);
    EXPECT_LT(expected, 600);
    // A screen point never counts as a 2D point inside a volume.
    QPointF flat(m);
    EXPECT_FALSE(c.selection->IsInside(flat, true));
  }
}

INSTANTIATE_TEST_SUITE_P(Views, CopperViews, ::testing::ValuesIn(kViews),
                         [](const auto& info) { return std::string(info.index == 0 ? "Along001" : info.index == 1 ? "Along111" : "Turned"); });

// Points on the boundary of each shape, in the crystal's frame, and the same
// points moved 1e-4 A outward.
TEST(SelectionVolumes, TheBoundaryIsInsideAndATenThousandthBeyondIsOutside) {
  std::unique_ptr<TCrystal> crystal = CopperBlock(kViews[2]);
  using namespace selgeomtest;
  const QPoint a(170, 160), b(330, 300);
  std::unique_ptr<T3DSelection> cuboid = DrawOut(26, crystal.get(), a, b);
  std::unique_ptr<T3DSelection> prism = DrawOut(27, crystal.get(), a, b);
  std::unique_ptr<T3DSelection> ellipsoid = DrawOut(28, crystal.get(), a, b);
  std::unique_ptr<T3DPolygonSelection> polygon =
      ClickPolygon(crystal.get(), {QPoint(170, 160), QPoint(330, 170), QPoint(300, 300), QPoint(190, 280)});

  struct Probe {
    const char* what;
    T3DSelection* selection;
    FPoint3D onBoundary, outward;  // outward: a unit vector
  };
  std::vector<Probe> probes;
  {
    // Face centres in double precision (TCuboid::faceCenter sums in single).
    const TVolume& v = *cuboid->selectionVolume;
    const FPoint3D c = Mean(v, 0, 8);
    const int faces[4][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 3, 4, 7}, {2, 3, 6, 7}};
    for (const auto& face : faces) {
      FPoint3D f;
      for (int k : face) f = Add(f, Mul(v.corner(k), 0.25));
      // A point on the face, off its centre.
      probes.push_back({"cuboid face", cuboid.get(), Add(f, Mul(Sub(v.corner(face[1]), f), 0.5)), Unit(Sub(f, c))});
    }
  }
  {
    const TVolume& v = *prism->selectionVolume;
    const FPoint3D F = Mean(v, 0, 4), B = Mean(v, 4, 4);
    const FPoint3D u = Sub(v.corner(2), F), w = Sub(v.corner(1), F), axis = Unit(Sub(B, F));
    probes.push_back({"prism front face", prism.get(), Add(F, Mul(u, 0.3)), Mul(axis, -1)});
    probes.push_back({"prism back face", prism.get(), Add(B, Mul(w, 0.6)), axis});
    const double t = 0.7;
    const FPoint3D rim = Add(Mid(F, B), Add(Mul(u, std::cos(t)), Mul(w, std::sin(t))));
    // The outward normal of the ellipse x^2/a^2 + y^2/b^2 = 1 at angle t.
    const double la = Length(u), lb = Length(w);
    const FPoint3D normal = Unit(Add(Mul(u, std::cos(t) / (la * la)), Mul(w, std::sin(t) / (lb * lb))));
    probes.push_back({"prism side", prism.get(), rim, normal});
  }
  {
    auto* e = static_cast<T3DEllipsoidSelection*>(ellipsoid.get());
    const TVolume& v = *e->selectionVolume;
    const FPoint3D C = e->selectionCentre;
    for (int k : {0, 1, 2, 3, 4, 5}) probes.push_back({"ellipsoid axis end", e, v.corner(k), Unit(Sub(v.corner(k), C))});
  }
  {
    const TVolume& v = *polygon->selectionVolume;
    const int n = v.countCorners() / 2;
    ASSERT_EQ(n, 4);
    const FPoint3D F = Mean(v, 0, n), B = Mean(v, n, n), axis = Unit(Sub(B, F));
    // The edge from vertex 0 to 1 on the front face; outward: away from vertex 3.
    const FPoint3D mid = Mid(v.corner(0), v.corner(1));
    const FPoint3D edge = Unit(Sub(v.corner(1), v.corner(0)));
    FPoint3D out = Sub(mid, Mid(v.corner(2), v.corner(3)));
    out = Sub(out, Mul(edge, Dot(out, edge)));
    out = Sub(out, Mul(axis, Dot(out, axis)));
    probes.push_back({"polygon front edge", polygon.get(), Add(mid, Mul(Sub(B, F), 0.5)), Unit(out)});
    probes.push_back({"polygon front face", polygon.get(), Add(F, Mul(Sub(v.corner(2), F), 0.2)), Mul(axis, -1)});
    probes.push_back({"polygon back face", polygon.get(), Add(B, Mul(Sub(v.corner(1), F), 0.4)), axis});
  }
  for (Probe& p : probes) {
    SCOPED_TRACE(p.what);
    FPoint3D on = p.onBoundary, beyond = Add(p.onBoundary, Mul(p.outward, 1e-4)),
             within = Sub(p.onBoundary, Mul(p.outward, 1e-4));
    EXPECT_TRUE(p.selection->IsInside(on, false)) << on.x << " " << on.y << " " << on.z;
    EXPECT_TRUE(p.selection->IsInside(within, false));
    EXPECT_FALSE(p.selection->IsInside(beyond, false));
  }
}

// A 2D oval turned by 30 degrees, made into an ellipsoid or an oval prism of the
// crystal: the atoms inside are those of the turned shape, not of its bounding
// rectangle or of the unturned oval.
class TurnedOval : public TAreaSelection {
 public:
  TOvalOutline oval;
  bool IsInside(QPointF&, bool) override { return false; }
  void SetDefined(bool) override {}
  bool IsDefined() override { return true; }
  FRect SelectionRect() override { return FRect(); }
  void OvalOutline(FPoint& centre, double& rx, double& ry, double& rotation) override {
    centre = oval.centre;
    rx = oval.radiusX;
    ry = oval.radiusY;
    rotation = oval.rotation;
  }
};

TEST(SelectionVolumes, AnOvalTurned30DegreesMakesSolidsThatPickWhatWasDrawn) {
  std::unique_ptr<TCrystal> crystal = CopperBlock(kViews[0]);
  std::vector<Atom> atoms = Atoms(*crystal);
  double cx = 0, cy = 0;
  for (const Atom& a : atoms) cx += a.object.x, cy += a.object.y;
  TurnedOval oval;
  oval.oval.centre = FPoint(cx / atoms.size() + 0.3, cy / atoms.size() - 0.2);
  oval.oval.radiusX = 7.1;
  oval.oval.radiusY = 2.9;
  const double depth = crystal->GetViewDepth();
  const double th = 30 * Pi / 180;
  struct Case {
    int tool;
    double rotation;
    bool circular;
  };
  for (Case c : {Case{27, 30, false}, Case{28, 30, false}, Case{28, 0, false}, Case{28, 30, true}}) {
    SCOPED_TRACE(testing::Message() << "tool " << c.tool << " turned " << c.rotation << " circular " << c.circular);
    oval.oval.rotation = c.rotation;
    std::unique_ptr<TArea3DSelection> solid(MakeOvalSolid(c.tool, crystal.get(), &oval, c.circular));
    ASSERT_NE(solid, nullptr);
    solid->SetDefined(true);
    solid->SetDefined(true);  // the drawing area may complete it again: no change
    const double rx = c.circular ? oval.oval.radiusY : oval.oval.radiusX, ry = oval.oval.radiusY;
    const double rz = c.tool == 28 && c.circular ? ry : depth / 2;
    const double t = c.rotation * Pi / 180;
    int expected = 0, wrong = 0, unturned = 0;
    for (const Atom& atom : atoms) {
      const double dx = atom.object.x - oval.oval.centre.x, dy = atom.object.y - oval.oval.centre.y,
                   dz = atom.object.z - depth / 2;
      const double u = dx * std::cos(t) + dy * std::sin(t), v = -dx * std::sin(t) + dy * std::cos(t);
      double s = u * u / (rx * rx) + v * v / (ry * ry);
      bool in = c.tool == 28 ? s + dz * dz / (rz * rz) <= 1 : s <= 1 && atom.object.z >= 0 && atom.object.z <= depth;
      FPoint3D p = atom.object;
      const bool got = solid->IsInside(p, false);
      expected += in;
      wrong += got != in;
      const double s0 = dx * dx / (rx * rx) + dy * dy / (ry * ry);
      unturned += (c.tool == 28 ? s0 + dz * dz / (rz * rz) <= 1 : s0 <= 1) != in;
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(expected, 5);
    if (c.rotation != 0 && !c.circular) EXPECT_GT(unturned, 0) << "the turn changes which atoms are inside";
  }
  (void)th;
}

// Option on an axis end turns the ellipse about its centre and keeps its radii;
// Shift on an end then makes it round.
TEST(SelectionVolumes, OptionOnAnAxisEndTurnsTheOvalShapesAndShiftMakesThemRound) {
  using namespace selgeomtest;
  std::unique_ptr<TCrystal> crystal = CopperBlock(kViews[0]);
  for (int tool : {27, 28}) {
    SCOPED_TRACE(tool);
    std::unique_ptr<T3DSelection> s = DrawOut(tool, crystal.get(), QPoint(170, 200), QPoint(330, 300));
    auto* prism = dynamic_cast<T3DOvalSelection*>(s.get());
    auto* ellipsoid = dynamic_cast<T3DEllipsoidSelection*>(s.get());
    ASSERT_TRUE(prism || ellipsoid);
    auto radius = [&](int i) { return prism ? (i ? prism->radiusB : prism->radiusA) : (i ? ellipsoid->radiusB : ellipsoid->radiusA); };
    auto turn = [&] { return prism ? prism->rotation : ellipsoid->rotation; };
    // 160 by 100 pixels.
    const double ra = radius(0), rb = radius(1);
    EXPECT_NEAR(ra / rb, 1.6, 1e-3);
    const FPoint3D C = prism ? prism->selectionCentre : ellipsoid->selectionCentre;
    const FPoint3D centre = s->SelectionToScreen(C);
    s->SetScreenSelectionVolume();
    const FPoint3D top = s->screenVolume->corner(1);
    QPointF at(top.x, top.y);
    ASSERT_TRUE(s->IsInSelection(at, true));
    // 45 degrees about the centre.
    const double r = centre.y - top.y;
    MoveTo(s.get(), QPoint(qRound(centre.x + r * std::sqrt(0.5)), qRound(centre.y - r * std::sqrt(0.5))), Qt::AltModifier);
    EXPECT_NEAR(radius(0), ra, 1e-3);
    EXPECT_NEAR(radius(1), rb, 1e-3);
    const double turned = std::fmod(turn() + 360, 360);
    EXPECT_NEAR(std::min(turned, 360 - turned), 45, 0.5);
    const TVolume& v = *s->selectionVolume;
    const FPoint3D F = Mean(v, 0, 4), u = Sub(v.corner(2), F), w = Sub(v.corner(1), F);
    EXPECT_NEAR(Length(u), ra, 1e-3);
    EXPECT_NEAR(Length(w), rb, 1e-3);
    EXPECT_NEAR(Dot(u, w), 0, 1e-3);
    EXPECT_NEAR(std::fabs(u.x), ra * std::sqrt(0.5), 0.01 * ra);  // the first axis at 45 degrees

    s->SetScreenSelectionVolume();
    const FPoint3D end = s->screenVolume->corner(2);
    QPointF atEnd(end.x, end.y);
    ASSERT_TRUE(s->IsInSelection(atEnd, true));
    MoveTo(s.get(), QPoint(qRound(end.x) + 12, qRound(end.y)), Qt::ShiftModifier);
    EXPECT_GT(radius(0), 1.0);
    EXPECT_FLOAT_EQ(radius(1), radius(0));
    const TVolume& round = *s->selectionVolume;
    const FPoint3D F2 = Mean(round, 0, 4);
    EXPECT_NEAR(Length(Sub(round.corner(1), F2)), Length(Sub(round.corner(2), F2)), 1e-3);
    if (ellipsoid) EXPECT_FLOAT_EQ(ellipsoid->radiusC, radius(0));
  }
}

}  // namespace
