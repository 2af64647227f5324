// Magic-number clusters: an icosahedral or cuboctahedral cluster of N shells
// holds sum(10 l^2 + 2) + 1 atoms (13, 55, 147, 309); the cuboctahedron is a
// piece of fcc with a = sqrt(2) x bond; the icosahedron's centre-to-vertex
// distance is sin(2 pi / 5) = 0.9511 of its edge.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <memory>

#include "builders/Particles.h"
#include "core/TShape.h"
#include "crystal/TCrystal.h"

namespace {

ParticleModel Model(TParticleKind kind, int n, int z = 26, float bond = 3.0f, bool test = false) {
  ParticleModel m;
  QString error;
  EXPECT_TRUE(BuildParticleModel(kind, n, z, bond, test, false, &m, &error)) << error.toStdString();
  return m;
}

double Dist(const ParticleAtomSite& a, const ParticleAtomSite& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

}  // namespace

TEST(Particles, MagicNumbersPerShell) {
  const int expected[] = {13, 55, 147, 309};
  for (TParticleKind kind : {TParticleKind::Icosahedral, TParticleKind::CubeOctahedral})
    for (int n = 1; n <= 4; ++n) {
      SCOPED_TRACE(testing::Message() << "kind " << int(kind) << " N " << n);
      ParticleModel m = Model(kind, n);
      ASSERT_EQ(m.atoms.size(), size_t(expected[n - 1]));
      std::map<int, int> perShell;
      for (const auto& a : m.atoms) perShell[a.shell]++;
      EXPECT_EQ(perShell[0], 1);
      for (int l = 1; l <= n; ++l) EXPECT_EQ(perShell[l], 10 * l * l + 2) << "shell " << l;
      for (size_t i = 0; i < m.atoms.size(); ++i)
        for (size_t j = i + 1; j < m.atoms.size(); ++j) ASSERT_GT(Dist(m.atoms[i], m.atoms[j]), 0.99 * 3.0 * 0.95);
    }
}

TEST(Particles, CuboctahedronIsAPieceOfFcc) {
  const float bond = 2.5526f;  // copper
  ParticleModel m = Model(TParticleKind::CubeOctahedral, 3, 29, bond);
  const double a = std::sqrt(2.0) * bond;
  for (const auto& p : m.atoms) {
    // fcc sites: coordinates in units of a/2 are integers with an even sum
    const double u = p.x / (a / 2), v = p.y / (a / 2), w = p.z / (a / 2);
    ASSERT_NEAR(u, std::round(u), 1e-6);
    ASSERT_NEAR(v, std::round(v), 1e-6);
    ASSERT_NEAR(w, std::round(w), 1e-6);
    EXPECT_EQ(int(std::lround(std::abs(u) + std::abs(v) + std::abs(w))) % 2, 0);
    if (p.shell >= 3) continue;
    int neighbours = 0;
    for (const auto& q : m.atoms)
      if (&q != &p && std::abs(Dist(p, q) - bond) < 1e-4) ++neighbours;
    EXPECT_EQ(neighbours, 12) << "shell " << p.shell;
  }
}

namespace {

// The cube-octahedral growth by its rules alone, with plain scans: shell l from
// shell l - 1 by one direction step, in the radius window, a step outwards of at
// least 0.25, no point of the new shell closer than 0.99 (or the same point)
// and no point of the previous shell the same point.
std::vector<std::pair<TVector, int>> CuboctahedronByScans(int n) {
  const std::vector<TVector>& dirs = CuboctahedronDirections();
  std::vector<std::pair<TVector, int>> out{{TVector(0, 0, 0), 0}};
  std::vector<TVector> current(dirs.begin(), dirs.end());
  for (const TVector& d : dirs) out.push_back({d, 1});
  auto length = [](const TVector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); };
  for (int l = 2; l <= n; ++l) {
    const double lower = l * 0.999 * 0.7071067811865475, upper = l * 1.002;
    std::vector<TVector> next;
    for (const TVector& p : current)
      for (const TVector& t : dirs) {
        const TVector m(p.x + t.x, p.y + t.y, p.z + t.z);
        const double lm = length(m);
        if (float(lm - length(p)) < 0.25 - 1e-7 || !(lm > lower && lm < upper)) continue;
        auto same = [&](const TVector& q) {
          return std::abs(q.x - m.x) <= 1e-5 && std::abs(q.y - m.y) <= 1e-5 && std::abs(q.z - m.z) <= 1e-5;
        };
        auto near = [&](const TVector& q) {
          const TVector d(q.x - m.x, q.y - m.y, q.z - m.z);
          return same(q) || d.x * d.x + d.y * d.y + d.z * d.z < 0.99 * 0.99;
        };
        if (std::any_of(next.begin(), next.end(), near) || std::any_of(current.begin(), current.end(), same))
          continue;
        next.push_back(m);
        out.push_back({m, l});
      }
    current.swap(next);
  }
  return out;
}

}  // namespace

TEST(Particles, CuboctahedralGrowthFollowsItsRulesPointForPoint) {
  for (int n : {1, 2, 5, 9}) {
    SCOPED_TRACE(testing::Message() << "N " << n);
    const auto expected = CuboctahedronByScans(n);
    const ParticleModel m = Model(TParticleKind::CubeOctahedral, n, 26, 1.0f);
    ASSERT_EQ(m.atoms.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      ASSERT_EQ(m.atoms[i].shell, expected[i].second) << "atom " << i;
      ASSERT_EQ(m.atoms[i].x, expected[i].first.x) << "atom " << i;
      ASSERT_EQ(m.atoms[i].y, expected[i].first.y) << "atom " << i;
      ASSERT_EQ(m.atoms[i].z, expected[i].first.z) << "atom " << i;
    }
  }
}

TEST(Particles, LargeCuboctahedronHoldsEveryFccSiteOnceInItsShell) {
  // In units of a / 2 an fcc site (u, v, w) has an even sum; the cuboctahedron
  // of l shells is |u|, |v|, |w| <= l with |u| + |v| + |w| <= 2 l, so the site
  // lies on shell max(|u|, |v|, |w|, (|u| + |v| + |w|) / 2).
  const int n = 24;
  const float bond = 2.5f;
  const ParticleModel m = Model(TParticleKind::CubeOctahedral, n, 26, bond);
  const double half = std::sqrt(2.0) * bond / 2;
  std::set<std::array<int, 3>> sites;
  for (const auto& p : m.atoms) {
    const std::array<int, 3> s = {int(std::lround(p.x / half)), int(std::lround(p.y / half)),
                                  int(std::lround(p.z / half))};
    ASSERT_NEAR(p.x / half, s[0], 1e-9);
    ASSERT_NEAR(p.y / half, s[1], 1e-9);
    ASSERT_NEAR(p.z / half, s[2], 1e-9);
    ASSERT_EQ((s[0] + s[1] + s[2]) % 2, 0);
    const int a = std::abs(s[0]), b = std::abs(s[1]), c = std::abs(s[2]);
    ASSERT_EQ(std::max({a, b, c, (a + b + c) / 2}), p.shell);
    ASSERT_TRUE(sites.insert(s).second) << "site taken twice";
  }
  int inside = 0;
  for (int u = -n; u <= n; ++u)
    for (int v = -n; v <= n; ++v)
      for (int w = -n; w <= n; ++w)
        if ((u + v + w) % 2 == 0 && std::max({std::abs(u), std::abs(v), std::abs(w)}) <= n &&
            std::abs(u) + std::abs(v) + std::abs(w) <= 2 * n)
          ++inside;
  EXPECT_EQ(int(sites.size()), inside);
  // 10/3 N^3 + 5 N^2 + 11/3 N + 1
  EXPECT_EQ(inside, (10 * n * n * n + 15 * n * n + 11 * n + 3) / 3);
}

TEST(Particles, IcosahedronFirstShellAndEdges) {
  ParticleModel m = Model(TParticleKind::Icosahedral, 1, 26, 3.0f);
  const double bond = 3.0;
  for (size_t i = 1; i < m.atoms.size(); ++i) {
    EXPECT_NEAR(Dist(m.atoms[0], m.atoms[i]), 0.9511 * bond, 1e-3);
    int edges = 0;
    for (size_t j = 1; j < m.atoms.size(); ++j)
      if (j != i && std::abs(Dist(m.atoms[i], m.atoms[j]) - bond) < 1e-5) ++edges;
    EXPECT_EQ(edges, 5);  // every icosahedron vertex has five edges
  }
}

TEST(Particles, IcosidodecahedralGrowthAndRadii) {
  EXPECT_EQ(Model(TParticleKind::IcosiDodecahedral, 1).atoms.size(), 30u);
  ParticleModel two = Model(TParticleKind::IcosiDodecahedral, 2, 26, 1.0f);
  ASSERT_EQ(two.atoms.size(), 361u);
  ASSERT_EQ(two.radiusCount, 9);
  // Radii in bond lengths: 0, 1/phi, 1, sqrt((5 + sqrt 5) / 10) x ..., with their populations.
  const double radii[] = {0, 0.618, 1, 1.1756, 1.4142, 1.618, 1.7321, 1.9021, 2.0};
  const int counts[] = {1, 30, 30, 60, 60, 30, 60, 60, 30};
  std::map<int, int> perIndex;
  for (const auto& a : two.atoms) {
    perIndex[a.shell]++;
    EXPECT_NEAR(std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z), radii[a.shell - 1], 1e-3);
  }
  for (int k = 1; k <= 9; ++k) EXPECT_EQ(perIndex[k], counts[k - 1]) << "radius " << k;
  EXPECT_EQ(two.outline.size(), 60u);  // the second-largest radius
  ParticleModel three = Model(TParticleKind::IcosiDodecahedral, 3);
  EXPECT_EQ(three.atoms.size(), 2215u);
  EXPECT_EQ(three.radiusCount, 30);
}

TEST(Particles, TestModeGivesEveryShellItsElement) {
  // centre O, first shell Ne, then Ca, Zn
  ParticleModel m = Model(TParticleKind::CubeOctahedral, 3, 26, 3.0f, true);
  const int byShell[] = {8, 10, 20, 30};
  for (const auto& a : m.atoms) EXPECT_EQ(a.element, byShell[a.shell]);
  ParticleModel ico = Model(TParticleKind::Icosahedral, 3, 26, 3.0f, false);
  for (const auto& a : ico.atoms) EXPECT_EQ(a.element, 26);
  ParticleModel ido = Model(TParticleKind::IcosiDodecahedral, 2, 26, 3.0f, true);
  const int byRadius[] = {8, 16, 24, 32};  // O, S, Cr, Ge
  for (const auto& a : ido.atoms)
    if (a.shell <= 4) EXPECT_EQ(a.element, byRadius[a.shell - 1]);
}

TEST(Particles, RecordsThatMakeNoParticleAreRefused) {
  const struct {
    const char* what;
    int n, z;
    float bond;
  } cases[] = {{"no shells", 0, 26, 3}, {"negative shells", -3, 26, 3}, {"unknown element", 2, -1, 3},
               {"element 0", 2, 0, 3},  {"element 93", 2, 93, 3},       {"zero bond", 2, 26, 0},
               {"NaN bond", 2, 26, NAN}};
  for (TParticleKind kind : {TParticleKind::Icosahedral, TParticleKind::IcosiDodecahedral, TParticleKind::CubeOctahedral})
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      ParticleModel m;
      QString error;
      EXPECT_FALSE(BuildParticleModel(kind, c.n, c.z, c.bond, false, false, &m, &error));
      EXPECT_FALSE(error.isEmpty());
      EXPECT_EQ(BuildParticleCrystal(kind, c.n, c.z, c.bond, false, false, &error), nullptr);
    }
}

namespace {

std::unique_ptr<TCrystal> Shown(TParticleKind kind, int n) {
  QString error;
  std::unique_ptr<TCrystal> c(BuildParticleCrystal(kind, n, 29, 2.55f, false, false, &error));
  EXPECT_TRUE(c) << error.toStdString();
  c->scale = 20;
  c->displayRect = QRect(0, 0, 399, 399);
  c->displayWidth = c->displayHeight = 400;
  c->zoneAxis = TVector(0, 0, 1);
  c->CreateView(1, 1, 1);
  c->SetTransformationMatrix(c->zoneAxis);
  c->SetCenter();
  c->CreateUnitCellViewAtoms();
  c->UpdateViewAtoms();
  return c;
}

// The shells whose atoms are drawn.
std::set<int> Visible(TCrystal& c) {
  std::set<int> shells;
  for (int i = 0; i < c.screenAtomCount; ++i)
    if (c.screenAtoms[i].drawingState != kDrawHidden) shells.insert(std::atoi(c.screenAtoms[i].atom.name));
  return shells;
}

bool Press(TCrystal& c, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QKeyEvent e(QEvent::KeyPress, key, mods);
  return c.keyPressEvent(&e);
}

}  // namespace

TEST(ParticleCrystal, OutlineShapeInTheCellFrame) {
  std::unique_ptr<TCrystal> c = Shown(TParticleKind::CubeOctahedral, 2);
  EXPECT_EQ(c->numBasisAtoms, 55);
  EXPECT_EQ(std::string(c->name), "Cube-OctahedralN2");
  ASSERT_TRUE(c->shape);
  EXPECT_EQ(c->shape->vertices.GetCount(), 12);
  EXPECT_EQ(c->shape->planes.GetCount(), 14);  // 8 triangles, 6 squares
  ASSERT_NE(c->shape->dualShape, nullptr);
  // Vertices: N x bond in Angstrom about the cell centre, i.e. the outer shell atoms.
  for (int i = 0; i < c->shape->vertices.GetCount(); ++i) {
    const TVector& v = c->shape->vertices.GetItem(i)->position;
    double x = (v.x - 0.5) * c->a, y = (v.y - 0.5) * c->b, z = (v.z - 0.5) * c->c;
    EXPECT_NEAR(std::sqrt(x * x + y * y + z * z), 2 * 2.55, 1e-4);
  }
  // Normals describe their faces once the faces are in the cell frame.
  for (int i = 0; i < c->shape->planes.GetCount(); ++i) {
    TPlane* f = c->shape->planes.GetItem(i);
    const FPoint3D* p0 = f->vertices.GetItem(0);
    for (int j = 1; j < f->vertices.GetCount(); ++j) {
      const FPoint3D* p = f->vertices.GetItem(j);
      double dot = (p->x - p0->x) * f->normal.x + (p->y - p0->y) * f->normal.y + (p->z - p0->z) * f->normal.z;
      EXPECT_NEAR(dot, 0, 1e-6);
    }
  }
}

TEST(ParticleCrystal, IcosidodecahedralOutlineIsAClosedPolyhedron) {
  std::unique_ptr<TCrystal> c = Shown(TParticleKind::IcosiDodecahedral, 2);
  ASSERT_TRUE(c->shape);
  // The 60 points of the second-largest shell: every one a corner, V - E + F = 2.
  const int v = c->shape->vertices.GetCount(), f = c->shape->planes.GetCount();
  EXPECT_EQ(v, 60);
  int corners = 0;
  for (int i = 0; i < f; ++i) corners += c->shape->planes.GetItem(i)->vertices.GetCount();
  EXPECT_EQ(v - corners / 2 + f, 2) << f << " faces";
}

TEST(ParticleCrystal, KeyTableBrowsesShellsAndShapeModes) {
  std::unique_ptr<TCrystal> c = Shown(TParticleKind::Icosahedral, 3);
  ASSERT_GT(c->screenAtomCount, 0);
  const std::set<int> all{0, 1, 2, 3};
  EXPECT_EQ(Visible(*c), all);
  const struct {
    int key;
    Qt::KeyboardModifiers mods;
    std::set<int> shells;
    int mode;
  } steps[] = {
      {Qt::Key_Left, Qt::NoModifier, {3}, 0},        // whole -> outermost
      {Qt::Key_Left, Qt::NoModifier, {2}, 0},        // inwards
      {Qt::Key_Left, Qt::NoModifier, {1}, 0},
      {Qt::Key_Left, Qt::NoModifier, {0}, 0},
      {Qt::Key_Left, Qt::NoModifier, {3}, 0},        // wraps to the outermost
      {Qt::Key_Right, Qt::NoModifier, {0}, 0},       // outwards wraps to the centre
      {Qt::Key_Up, Qt::NoModifier, {0, 1}, 0},       // innermost alone: up to the next shell
      {Qt::Key_Up, Qt::NoModifier, {0, 1, 2}, 0},
      {Qt::Key_Down, Qt::NoModifier, {0, 1}, 0},
      {Qt::Key_Right, Qt::NoModifier, {2}, 0},
      {Qt::Key_Down, Qt::NoModifier, {0, 1, 2, 3}, 0},  // single shell: whole particle
      {Qt::Key_Right, Qt::NoModifier, {3}, 0},
      {Qt::Key_A, Qt::NoModifier, {3}, 0},           // other keys are eaten
      {Qt::Key_Backspace, Qt::NoModifier, {0, 1, 2, 3}, 0},
      {Qt::Key_Up, Qt::AltModifier, {0, 1, 2, 3}, 2},
      {Qt::Key_Right, Qt::AltModifier, {0, 1, 2, 3}, 1},
      {Qt::Key_Left, Qt::AltModifier, {0, 1, 2, 3}, 0},
      {Qt::Key_Right, Qt::AltModifier, {0, 1, 2, 3}, 1},
      {Qt::Key_Down, Qt::AltModifier, {0, 1, 2, 3}, 0},
      {Qt::Key_Up, Qt::AltModifier | Qt::ShiftModifier, {0, 1, 2, 3}, 2},  // no dual here
  };
  int i = 0;
  for (const auto& s : steps) {
    SCOPED_TRACE(testing::Message() << "step " << i++);
    EXPECT_TRUE(Press(*c, s.key, s.mods));
    EXPECT_EQ(Visible(*c), s.shells);
    EXPECT_EQ(c->shapeDisplayMode, s.mode);
  }

  std::unique_ptr<TCrystal> cubo = Shown(TParticleKind::CubeOctahedral, 2);
  Press(*cubo, Qt::Key_Up, Qt::AltModifier | Qt::ShiftModifier);
  EXPECT_EQ(cubo->shapeDisplayMode, 4);
  Press(*cubo, Qt::Key_Right, Qt::AltModifier | Qt::ShiftModifier);
  EXPECT_EQ(cubo->shapeDisplayMode, 3);
  Press(*cubo, Qt::Key_Left);
  EXPECT_EQ(Visible(*cubo), std::set<int>{2});
}

// A particle made after the previous one was closed starts from its own
// whole-particle state, even when it reuses the closed one's address.
TEST(ParticleCrystal, NewParticleStartsWithItsOwnShellRange) {
  for (int round = 0; round < 3; ++round) {
    std::unique_ptr<TCrystal> c = Shown(TParticleKind::Icosahedral, 2 + round % 2);
    Press(*c, Qt::Key_Left);
    EXPECT_EQ(Visible(*c), std::set<int>{2 + round % 2});
    Press(*c, Qt::Key_Left);
    Press(*c, Qt::Key_Left);
  }
}
