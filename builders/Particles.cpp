/*
 * Grows particles shell by shell in units of one bond and turns the points into a crystal with a
 * hull as its outline. BuildParticleModel does the geometry: it picks the growth rule by kind,
 * scales the points to Angstrom and gives each a shell number and an element. BuildParticleCrystal
 * makes atoms of them and stores the shell number as the atom's name. The key handlers read that
 * name back to show or hide shells, so both sides depend on its format. Browsing state lives in
 * two file-level records, one per handler, and starts afresh when a handler meets another
 * particle.
 */
#include "builders/Particles.h"

#include <QKeyEvent>
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>

#include "builders/BuilderWindows.h"
#include "builders/ConvexHull.h"
#include "builders/PointHash.h"
#include "core/Numerics.h"
#include "core/TAtom.h"
#include "core/TShape.h"
#include "core/UserMessages.h"
#include "crystal/TCrystal.h"
#include "formats/AtomData.h"

IcosahedralParticleRecord gIcosahedralParticleRecord = {2, 26, 3.0f, false, false};
CubeOctahedralParticleRecord gCubeOctahedralParticleRecord = {5, 26, 3.0f, false, false};

namespace {

// In bonds. Sums of the same directions in a different order differ by rounding, so points this
// close count as one.
constexpr double kSamePoint = 1e-5;

void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A line longer than 255 characters is cut off by vsnprintf.
void Log(const char* format, ...) {
  char buffer[256];
  va_list args;
  va_start(args, format);
  vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  Report(buffer);
}

}  // namespace

// The twelve corners of an icosahedron with edge 1. They lie sqrt(0.25 + 0.6545) = 0.951 from the
// centre, so it is the bond along the edges that has length 1, not the one to the centre.
const std::vector<TVector>& IcosahedronDirections() {
  static const std::vector<TVector> table = [] {
    const double h = double(float(1.61803398875 / 2));
    return std::vector<TVector>{{0, 0.5, h},  {0, 0.5, -h},  {0, -0.5, h},  {0, -0.5, -h},
                                {0.5, h, 0},  {0.5, -h, 0},  {-0.5, h, 0},  {-0.5, -h, 0},
                                {h, 0, 0.5},  {h, 0, -0.5},  {-h, 0, 0.5},  {-h, 0, -0.5}};
  }();
  return table;
}

// The thirty corners of an icosidodecahedron, six on the axes and 24 of the form (1, g, G) / 2
// with changing signs and order. Each has length 1: (1 + 0.382 + 2.618) / 4 = 1.
const std::vector<TVector>& IcosidodecahedronDirections() {
  static const std::vector<TVector> table = [] {
    const float g = 0.618034005f, G = 1.61803401f;
    const float rows[24][3] = {{1, -g, G},  {1, g, -G},  {-1, g, G},  {-1, -g, -G}, {1, -g, -G}, {1, g, G},
                               {-1, -g, G}, {-1, g, -G}, {-g, G, 1},  {-g, -G, -1}, {g, G, -1},  {g, -G, 1},
                               {-g, -G, 1}, {-g, G, -1}, {g, -G, -1}, {g, G, 1},    {G, 1, -g},  {G, -1, g},
                               {-G, -1, -g}, {-G, 1, g}, {G, 1, g},   {G, -1, -g},  {-G, -1, g}, {-G, 1, -g}};
    std::vector<TVector> t{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {-1, 0, 0}, {0, -1, 0}, {0, 0, -1}};
    for (const auto& r : rows) t.emplace_back(double(0.5f * r[0]), double(0.5f * r[1]), double(0.5f * r[2]));
    return t;
  }();
  return table;
}

// The midpoints of a unit cube's twelve edges, taken from its centre and scaled to length 1. (0.5,
// 0, 0) becomes (0, -0.5, -0.5) and then (0, -0.707, -0.707). Neighbouring corners are 1 apart as
// well.
const std::vector<TVector>& CuboctahedronDirections() {
  static const std::vector<TVector> table = [] {
    const double mid[12][3] = {{0.5, 0, 0}, {0, 0.5, 0}, {1, 0.5, 0}, {0.5, 1, 0}, {0, 0, 0.5}, {1, 0, 0.5},
                               {1, 1, 0.5}, {0, 1, 0.5}, {0.5, 0, 1}, {0, 0.5, 1}, {1, 0.5, 1}, {0.5, 1, 1}};
    std::vector<TVector> t;
    for (const auto& m : mid) {
      TVector v(m[0] - 0.5, m[1] - 0.5, m[2] - 0.5);
      t.push_back(v * (1.0 / v.length()));
    }
    return t;
  }();
  return table;
}

// Collects the sums of up to cardinality directions, each point once. A shell here means the
// number of steps needed to reach a point, not its distance. The centre is not among the starting
// points; it appears in shell 2, as a direction plus its opposite.
std::vector<TVector> IcosidodecahedralPoints(int cardinality, bool log) {
  const std::vector<TVector>& dirs = IcosidodecahedronDirections();
  std::vector<TVector> all, current;
  TPointHash seen(0.25);
  auto add = [&](const TVector& v, int shell, std::vector<TVector>* shellList) {
    shellList->push_back(v);
    all.push_back(v);
    seen.Add(v.x, v.y, v.z);
    if (log)
      Log("%d\t%d\t%.4f\t%.4f\t%.4f\tL = %.2f\n", shell, int(all.size()), v.x, v.y, v.z,
          std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z));
  };
  for (const TVector& d : dirs) add(d, 1, &current);
  for (int l = 2; l <= cardinality; ++l) {
    std::vector<TVector> next;
    // Only the latest shell is extended, since the points before it have already had each
    // direction added. The check runs against all shells.
    for (const TVector& p : current)
      for (const TVector& t : dirs) {
        TVector m(p.x + t.x, p.y + t.y, p.z + t.z);
        if (!seen.AnyWithin(m.x, m.y, m.z, kSamePoint, false)) add(m, l, &next);
      }
    current.swap(next);
  }
  return all;
}

namespace {
double Length(const TVector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
}  // namespace

// Works in two passes: the first collects distinct radii, the second gives each point the index of
// its radius. The second tolerance is ten times tighter, so a point can end up with -1: after a
// radius of 1.00000, one of 1.00005 is too close to be kept as its own and too far to match.
RadiusShells GroupByRadius(const std::vector<TVector>& points, float floor) {
  RadiusShells out;
  std::set<float> kept;
  std::vector<float> r(points.size());
  for (size_t i = 0; i < points.size(); ++i) {
    r[i] = float(Length(points[i]));
    if (!(r[i] > floor)) continue;
    // The search window is twice as wide as the tolerance, so rounding of its limits cannot hide a
    // radius that the exact test would accept.
    auto it = kept.lower_bound(r[i] - 2e-4f);
    while (it != kept.end() && *it < r[i] + 2e-4f && !(std::abs(*it - r[i]) < 1e-4f)) ++it;
    if (it == kept.end() || !(*it < r[i] + 2e-4f)) kept.insert(r[i]);
  }
  out.radii.assign(kept.begin(), kept.end());
  out.shellOf.assign(points.size(), -1);
  for (size_t i = 0; i < points.size(); ++i) {
    // Same scheme as above with the tighter tolerance; radii is sorted because it was copied from
    // a set.
    auto it = std::lower_bound(out.radii.begin(), out.radii.end(), r[i] - 2e-5f);
    for (; it != out.radii.end() && *it < r[i] + 2e-5f; ++it)
      if (std::abs(*it - r[i]) < 1e-5f) {
        out.shellOf[i] = int(it - out.radii.begin());
        break;
      }
  }
  return out;
}

namespace {

// In test mode each shell gets its own atomic number so that the shells can be told apart. The
// remainder by 93 keeps it at 92 or less: shell 2 of an icosahedral particle gives 20, shell 10
// gives 100 - 93 = 7.
int ShellElement(TParticleKind kind, int shell, int element, bool test) {
  if (!test) return element;
  int z;
  if (kind == TParticleKind::IcosiDodecahedral) z = (8 * shell) % 93;
  else if (shell == 0) z = 8;
  else if (shell == 1) z = 10;
  else z = (10 * shell) % 93;
  // A multiple of 93 leaves 0, which is no element, so hydrogen stands in.
  return z == 0 ? 1 : z;
}

// The sites of the cube-octahedral growth: every point is a sum of the twelve
// directions, so it lies on the lattice (i, j, k) / sqrt 2, where distinct
// points are at least one bond apart. "Closer than 0.99 or the same point" is
// then "the same site": one look-up in a dense table of two bits a site, which
// tell whether the site is in the shell being made or in the one before. Two
// bits keep the table of a million-atom particle within the processor's cache.
class LatticeShells {
 public:
  enum : uint64_t { kNone = 0, kFresh = 1, kPrevious = 2 };

  // half is the largest site index on either side of the centre. Cardinality 5 gives ceil(7.1) + 2
  // = 10, so 21 sites a side, 9261 in all and 290 words of 32 sites each.
  explicit LatticeShells(int cardinality)
      // Shell l stays below 1.002 l bonds from the centre: sqrt 2 x 1.002 < 1.42 sites per bond.
      : half(int(std::ceil(1.42 * std::max(cardinality, 1))) + 2), side(size_t(2 * half + 1)),
        words((side * side * side + 31) / 32, 0) {}

  uint64_t Get(const TVector& m) const {
    const size_t i = Index(m);
    return words[i / 32] >> (2 * (i % 32)) & 3;
  }
  // Clears the site's two bits before it writes the new state, so a site can go from fresh to
  // previous without mixing the two.
  void Set(const TVector& m, uint64_t state) {
    const size_t i = Index(m);
    uint64_t& w = words[i / 32];
    w = (w & ~(uint64_t(3) << (2 * (i % 32)))) | state << (2 * (i % 32));
  }

 private:
  // There is no bounds check: the point has to lie within the radius the table was sized for. With
  // half = 10, a coordinate of -0.707 becomes -1 + 10.5 = 9.5 and so index 9, one below the
  // centre.
  size_t Index(const TVector& m) const {
    // Every coordinate is above -half - 0.5 sites, so truncation rounds.
    auto axis = [&](double v) { return size_t(v * kRoot2 + (half + 0.5)); };
    return (axis(m.x) * side + axis(m.y)) * side + axis(m.z);
  }
  static constexpr double kRoot2 = 1.4142135623730951;
  int half;
  size_t side;
  std::vector<uint64_t> words;
};

// Icosahedral and cube-octahedral growth: each shell from the previous one by
// one direction step outwards, inside a radius window, without repeats.
void GrowShells(TParticleKind kind, int cardinality, std::vector<std::pair<TVector, int>>* points, bool log) {
  // The twelve directions serve both as shell 1 and as the steps that lead from one shell to the
  // next.
  const bool cubic = kind == TParticleKind::CubeOctahedral;
  const std::vector<TVector>& dirs = cubic ? CuboctahedronDirections() : IcosahedronDirections();
  // Shell l holds 10 l^2 + 2 points.
  const double n = std::max(cardinality, 1);
  // The sum of 10 l^2 + 2 over the shells, plus the centre: two shells give 50 + 4 + 1 = 55. n is
  // a double so that the product does not overflow an int.
  points->reserve(size_t(10 * n * (n + 1) * (2 * n + 1) / 6 + 2 * n + 1));
  points->push_back({TVector(0, 0, 0), 0});
  if (log && cubic) Log("\nShell n = 0 \nVector[0] (n=0) \tx = %.2f \ty = %.2f \tz = %.2f\n", 0.0, 0.0, 0.0);
  std::vector<TVector> current(dirs.begin(), dirs.end());
  // Shell 1 is added whatever the cardinality, so the smallest particle has 13 points.
  for (const TVector& d : dirs) points->push_back({d, 1});
  std::unique_ptr<LatticeShells> sites;
  if (cubic) {
    sites = std::make_unique<LatticeShells>(cardinality);
    for (const TVector& d : dirs) sites->Set(d, LatticeShells::kPrevious);
  }
  auto logShell = [&](int l, const std::vector<TVector>& shell) {
    if (!log || !cubic) return;
    Log("\nShell n = %d \n", l);
    for (size_t i = 0; i < shell.size(); ++i)
      Log("Vector[%d] (n=1) \tx = %.2f \t y = %.2f \t z = %.2f\n", int(i), shell[i].x, shell[i].y, shell[i].z);
  };
  logShell(1, current);
  for (int l = 2; l <= cardinality; ++l) {
    double lower, upper, step;
    if (cubic) {
      // Shell l lies on a cuboctahedron of edge l, whose corners are l from the centre and whose
      // square faces are l / sqrt 2 from it. For l = 2 the window is 1.413 to 2.004: sums of two
      // directions with length 2, 1.732 and 1.414 stay, 12 + 24 + 6 = 42 points, and those of
      // length 1 or 0 go.
      lower = l * 0.999 * 0.7071067811865475;
      upper = l * 1.002;
      step = 0.25;
    } else {
      // The lower limit is the distance of an icosahedron's faces from the centre, 0.7558 for edge
      // 1. The upper one does not bind: l steps of length 0.951 cannot reach 3.6 l.
      lower = float(l * 0.998 * 0.7557613253593445);
      upper = float(l * 1.002 * 3.6180338859558105);
      step = 0.5;
    }
    TPointHash fresh(1.0), previous(1.0);
    if (!cubic)
      for (const TVector& p : current) previous.Add(p.x, p.y, p.z);
    std::vector<TVector> next;
    next.reserve(size_t(10) * size_t(l) * size_t(l) + 2);
    for (const TVector& p : current) {
      const double lp = Length(p);
      for (const TVector& t : dirs) {
        TVector m(p.x + t.x, p.y + t.y, p.z + t.z);
        const double lm = cubic ? Length(m) : double(float(Length(m)));
        // The step has to lead outwards by at least a minimum gain and end inside the window; 1e-7
        // forgives rounding of the gain. Since this comes before the table look-up, it also bounds
        // the index used there.
        if (float(lm - lp) < step - 1e-7 || !(lm > lower && lm < upper)) continue;
        if (cubic) {
          // Skips a site already found for this shell and one that belongs to the shell before.
          if (sites->Get(m) != LatticeShells::kNone) continue;
          sites->Set(m, LatticeShells::kFresh);
        } else {
          // Neighbours on a shell are one bond apart, so 0.99 turns away repeats and crowded
          // points but lets true neighbours through.
          if (fresh.AnyWithin(m.x, m.y, m.z, 0.99, true)) continue;  // also catches the same point
          fresh.Add(m.x, m.y, m.z);
        }
        next.push_back(m);
        points->push_back({m, l});
      }
    }
    logShell(l, next);
    if (cubic) {
      // Resets just the sites of the older shell, which is cheaper than clearing the whole table,
      // and makes the new shell the one to compare with next.
      for (const TVector& p : current) sites->Set(p, LatticeShells::kNone);
      for (const TVector& p : next) sites->Set(p, LatticeShells::kPrevious);
    }
    current.swap(next);
  }
}

// Icosidodecahedral growth: every point plus every direction, each new point
// once, then the points grouped by radius (the tag is the 1-based radius index).
void GrowIcosidodecahedron(int cardinality, std::vector<std::pair<TVector, int>>* out, std::vector<float>* radii,
                           bool log) {
  const std::vector<TVector> all = IcosidodecahedralPoints(cardinality, log);
  // A floor of -1 lets the centre through, whose radius is 0. Points left without a radius index
  // are dropped below.
  RadiusShells shells = GroupByRadius(all, -1.0f);
  for (size_t i = 0; i < all.size(); ++i)
    if (shells.shellOf[i] >= 0) out->push_back({all[i], shells.shellOf[i] + 1});
  *radii = std::move(shells.radii);
}

}  // namespace

// The model is reset first, so a refusal leaves it empty with the reason in error, which must not
// be null. On success the atoms are in Angstrom around the origin, while the outline stays in its
// own units and needs outlineScale.
bool BuildParticleModel(TParticleKind kind, int cardinality, int element, float bondLength, bool test,
                        bool logOutput, ParticleModel* model, QString* error) {
  *model = ParticleModel();
  if (cardinality < 1) {
    *error = QString("A particle needs at least one shell, not %1.").arg(cardinality);
    return false;
  }
  if (!ChemicalSymbolOf(element) || element > 92) {
    *error = "Unknown chemical element: give the symbol of an element from H to U.";
    return false;
  }
  // The negated comparison refuses NaN, and isfinite refuses infinity.
  if (!(bondLength > 0) || !std::isfinite(bondLength)) {
    *error = "The bond distance must be a positive number of Angstrom.";
    return false;
  }
  // Comes before the growth because the growth functions already write log lines.
  if (logOutput) OpenLogWindow();
  std::vector<std::pair<TVector, int>> points;
  std::vector<float> radii;
  const char* symbol = ChemicalSymbolOf(element);
  if (kind == TParticleKind::IcosiDodecahedral) {
    GrowIcosidodecahedron(cardinality, &points, &radii, logOutput);
    model->radiusCount = int(radii.size());
    // The second largest radius, or the only one when cardinality is 1. The points at this
    // distance become the corners of the outline.
    const float outlineRadius = radii[std::max<int>(int(radii.size()) - 2, 0)];
    for (const auto& [p, k] : points)
      if (std::abs(float(Length(p)) - outlineRadius) < 1e-5f) model->outline.push_back(p);
    model->outlineScale = bondLength;
    model->name = QString("icosidodecahedraN%1").arg(cardinality);
  } else {
    GrowShells(kind, cardinality, &points, logOutput);
    const bool cubic = kind == TParticleKind::CubeOctahedral;
    const auto& dirs = cubic ? CuboctahedronDirections() : IcosahedronDirections();
    model->outline.assign(dirs.begin(), dirs.end());
    // The outline is shell 1, so it has to grow by the number of shells as well as by the bond: 5
    // shells of 3 Angstrom give a factor of 15.
    model->outlineScale = double(float(cardinality * bondLength));
    model->name = QString(cubic ? "Cube-OctahedralN%1" : "IcosahedralUnitN%1").arg(cardinality);
  }
  model->atoms.reserve(points.size());
  for (const auto& [p, shell] : points)
    model->atoms.push_back({p.x * bondLength, p.y * bondLength, p.z * bondLength, shell,
                            ShellElement(kind, shell, element, test)});
  if (logOutput) {
    // The icosidodecahedral kind is counted by radius, as its tags are radius indices starting at
    // 1; the other kinds report one total.
    if (kind != TParticleKind::IcosiDodecahedral)
      Log("%ld\n%s unit N = %d\n", long(model->atoms.size()),
          kind == TParticleKind::CubeOctahedral ? "Cube-Octahedral" : "Icosahedral", cardinality);
    else
      for (size_t k = 0; k < radii.size(); ++k)
        Log("%ld\nIcosahedral unit radius = %.2f\n",
            long(std::count_if(points.begin(), points.end(), [&](auto& q) { return q.second == int(k) + 1; })),
            radii[k]);
    for (const auto& a : model->atoms) Log("%s\t%.4f\t%.4f\t%.4f\n", ChemicalSymbolOf(a.element), a.x, a.y, a.z);
  }
  (void)symbol;
  return true;
}

namespace {

// The duals of cube-octahedral outlines: the shape only caches them, so they
// stay alive here for the run.
std::vector<std::unique_ptr<TShape>>& DualShapes() {
  static std::vector<std::unique_ptr<TShape>> shapes;
  return shapes;
}

// Scales a shape to Angstrom, moves it into the crystal's fractional frame and
// recomputes each face's normal from its converted corners.
void ToCellFrame(TShape* shape, double scale, const TCrystal& crystal) {
  auto place = [&](double& x, double& y, double& z) {
    // The particle's centre goes to the middle of the cell: with a scale of 3 and a cell edge of
    // 60, x = 1 becomes 0.55.
    x = x * scale / crystal.a + 0.5;
    y = y * scale / crystal.b + 0.5;
    z = z * scale / crystal.c + 0.5;
  };
  for (int i = 0; i < shape->vertices.GetCount(); ++i) {
    TVector& v = shape->vertices.GetItem(i)->position;
    place(v.x, v.y, v.z);
  }
  for (int i = 0; i < shape->planes.GetCount(); ++i) {
    TPlane* face = shape->planes.GetItem(i);
    // Face corners are stored apart from the shape's vertices and need the same conversion. Each
    // corner object must belong to one face, as a shared one would be moved twice.
    for (int j = 0; j < face->vertices.GetCount(); ++j) {
      FPoint3D* c = face->vertices.GetItem(j);
      place(c->x, c->y, c->z);
    }
    if (face->vertices.GetCount() >= 3) {
      // Has to follow the move, because unequal cell edges tilt the faces. Fewer than three
      // corners span no plane, so such a face is left without a new normal.
      face->calculateNormal();
      face->hasNormal = true;
    }
  }
}

// Scales about the origin, so it has to run before ToCellFrame moves the centre to 0.5.
void MultiplyShape(TShape* shape, double f) {
  for (int i = 0; i < shape->vertices.GetCount(); ++i) shape->vertices.GetItem(i)->position *= f;
  for (int i = 0; i < shape->planes.GetCount(); ++i) {
    TPlane* face = shape->planes.GetItem(i);
    for (int j = 0; j < face->vertices.GetCount(); ++j) {
      FPoint3D* c = face->vertices.GetItem(j);
      c->x *= f;
      c->y *= f;
      c->z *= f;
    }
  }
}

struct ShellBrowser {
  TObject* particle = nullptr;
  // maxShell = -1 means that the range has not been read yet, and the large minShell lets the
  // first atom replace it. lower to upper is the range on show.
  int maxShell = -1, minShell = 10000000, current = -1, upper = -1, lower = 1;
};
ShellBrowser gTetrahedralBrowser, gCubeOctahedralBrowser;

// A particle built where a closed one lived must not inherit its shell range.
void ForgetParticle(TObject* object) {
  for (ShellBrowser* b : {&gTetrahedralBrowser, &gCubeOctahedralBrowser})
    if (b->particle == object) *b = ShellBrowser();
}

}  // namespace

// Returns null with the reason in error when the model is refused; nothing has been allocated by
// then.
TCrystal* BuildParticleCrystal(TParticleKind kind, int cardinality, int element, float bondLength, bool test,
                               bool logOutput, QString* error) {
  ParticleModel model;
  if (!BuildParticleModel(kind, cardinality, element, bondLength, test, logOutput, &model, error)) return nullptr;
  TAtom* atoms = new TAtom[model.atoms.size()];
  for (size_t i = 0; i < model.atoms.size(); ++i) {
    const ParticleAtomSite& s = model.atoms[i];
    TAtom& a = atoms[i];
    a.symbol = ChemicalSymbolOf(s.element);
    a.atomicNumber = int16_t(s.element);
    // The shell number travels in the atom's name, and ShellOf parses it again when shells are
    // browsed. Another name format would break the browsing.
    a.SetName(QByteArray::number(s.shell).constData());
    a.x = s.x;
    a.y = s.y;
    a.z = s.z;
    a.debyeWaller = 0.5;
    a.occupancy = 1.0;
    SetCovalentRadiusAndColor(&a);
  }
  auto* crystal = new TCrystal(atoms, long(model.atoms.size()));
  ForgetParticle(crystal);
  crystal->SetName(model.name);
  const bool cubic = kind == TParticleKind::CubeOctahedral;
  // Icosahedral and icosidodecahedral particles share one handler; only the cube-octahedral one
  // offers the dual.
  crystal->keyPressHook = cubic ? HandleCubeOctahedalParticleKeyPressEvent : HandleTetrahedalParticleKeyPressEvent;
  auto shape = std::make_unique<TShape>(crystal);
  for (const TVector& v : model.outline)
    shape->vertices.Add(new ShapeVertex{v, shape->vertices.GetCount(), 1});
  if (cubic) shape->SetCardinality(cardinality);
  AddHullFaces(shape.get());
  shape->opacity = 0.5f;
  double scale = model.outlineScale;
  if (cubic) {
    // The shape is enlarged before its dual is taken, and the dual is taken while the shape is
    // still centred on the origin. Both then need only the bond length: 5 shells times 3 Angstrom
    // give the same factor of 15 as outlineScale.
    MultiplyShape(shape.get(), cardinality);
    TShape* dual = shape->dual();
    ToCellFrame(dual, bondLength, *crystal);
    shape->dualShape = dual;
    // The shape keeps a plain pointer, so this list owns the dual.
    DualShapes().emplace_back(dual);
    scale = bondLength;
  }
  ToCellFrame(shape.get(), scale, *crystal);
  crystal->shape = std::move(shape);
  crystal->shapeDisplayMode = 0;
  return crystal;
}

namespace {

// The entry points below end here: a refused record brings up the message, a good one opens as a
// crystal.
void OpenParticle(TParticleKind kind, int cardinality, int element, float bondLength, bool test, bool log) {
  QString error;
  TCrystal* crystal = BuildParticleCrystal(kind, cardinality, element, bondLength, test, log, &error);
  if (!crystal) {
    PutMessage(error);
    return;
  }
  OpenBuiltCrystal(crystal);
}

}  // namespace

void GenerateIcosahedralParticle(IcosahedralParticleRecord& r) {
  OpenParticle(TParticleKind::Icosahedral, r.cardinality, r.element, r.bondLength, r.test, r.logOutput);
}
void GenerateIcosiDodecahedralParticle(IcosahedralParticleRecord& r) {
  OpenParticle(TParticleKind::IcosiDodecahedral, r.cardinality, r.element, r.bondLength, r.test, r.logOutput);
}
void GenerateCubeOctahedrallParticle(CubeOctahedralParticleRecord& r) {
  OpenParticle(TParticleKind::CubeOctahedral, r.cardinality, r.element, r.bondLength, r.test, r.logOutput);
}

namespace {

// Reads the name written by BuildParticleCrystal; a name that does not start with a number counts
// as shell 0.
int ShellOf(const SAtom& a) { return std::atoi(a.atom.name); }

// Both ends of the range are included.
void ShowShells(TCrystal* crystal, int lo, int hi) {
  for (int i = 0; i < crystal->screenAtomCount; ++i) {
    SAtom& a = crystal->screenAtoms[i];
    const int s = ShellOf(a);
    a.SetDrawingState(s >= lo && s <= hi ? kDrawNormal : kDrawHidden);
  }
}

// Left and Right show a single shell, Up and Down show everything up to a shell, Alt with an arrow
// changes the outline, and Backspace or Delete brings back the whole particle.
bool BrowseShells(ShellBrowser& b, TObject* object, QKeyEvent* event, bool withDual) {
  auto* crystal = dynamic_cast<TCrystal*>(object);
  if (!crystal) return true;
  if (b.particle != object) {
    b = ShellBrowser();
    b.particle = object;
  }
  // The range is read from the atoms once and kept until another particle is browsed.
  if (b.maxShell == -1) {
    for (int i = 0; i < crystal->screenAtomCount; ++i) {
      const int s = ShellOf(crystal->screenAtoms[i]);
      b.maxShell = std::max(b.maxShell, s);
      b.minShell = std::min(b.minShell, s);
    }
    b.current = b.upper = b.maxShell;
    b.lower = b.minShell;
  }
  const int key = event->key();
  const Qt::KeyboardModifiers mods = event->modifiers();
  // Both are taken before the key changes the range, because the next state depends on what is on
  // show now.
  const bool whole = b.upper == b.maxShell && b.lower == b.minShell;
  const bool single = b.upper == b.current && b.current == b.lower;
  auto showWhole = [&] {
    b.lower = b.minShell;
    b.upper = b.current = b.maxShell;
  };
  if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
    for (int i = 0; i < crystal->screenAtomCount; ++i) crystal->screenAtoms[i].SetDrawingState(kDrawNormal);
    showWhole();
    return true;
  }
  const bool arrow = key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
  if (!arrow) return true;
  if (mods & Qt::AltModifier) {
    // Shift counts only where there is a dual; without one, Alt and Shift act like Alt alone.
    const bool shift = withDual && (mods & Qt::ShiftModifier);
    if (key == Qt::Key_Up) crystal->shapeDisplayMode = shift ? 4 : 2;
    else if (key == Qt::Key_Right) crystal->shapeDisplayMode = shift ? 3 : 1;
    else crystal->shapeDisplayMode = 0;
    return true;
  }
  if (key == Qt::Key_Left || key == Qt::Key_Right) {
    int next;
    // From the whole particle either key goes to the outermost shell first; after that the steps
    // wrap. With shells 0 to 5, Left gives 5, 4 and so on to 0 and then 5 again, while Right gives
    // 5, 0, 1.
    if (whole) next = b.maxShell;
    else if (key == Qt::Key_Left) next = b.current <= b.minShell ? b.maxShell : b.current - 1;
    else next = b.current >= b.maxShell ? b.minShell : b.current + 1;
    b.current = b.upper = b.lower = next;
    ShowShells(crystal, next, next);
    return true;
  }
  // Leaving the view of a single shell first restores the whole particle. The innermost shell is
  // excepted, since alone it equals everything up to it, and Up goes on to the next. With shells 0
  // to 5 on show, Down leaves 0 to 4 and Up wraps to shell 0.
  if (single && b.upper > b.minShell) showWhole();
  else if (key == Qt::Key_Up) b.current = b.upper = b.upper >= b.maxShell ? b.minShell : b.upper + 1;
  else b.current = b.upper = b.upper - 1 < b.minShell ? b.maxShell : b.upper - 1;
  // Everything from the centre outwards is shown; b.lower equals minShell here in each branch.
  ShowShells(crystal, INT32_MIN, b.upper);
  return true;
}

}  // namespace

bool HandleTetrahedalParticleKeyPressEvent(TObject* object, QKeyEvent* event) {
  return BrowseShells(gTetrahedralBrowser, object, event, false);
}
// Has its own browser record, so keys pressed in a particle of the other handler do not reset this
// one's range.
bool HandleCubeOctahedalParticleKeyPressEvent(TObject* object, QKeyEvent* event) {
  return BrowseShells(gCubeOctahedralBrowser, object, event, true);
}
