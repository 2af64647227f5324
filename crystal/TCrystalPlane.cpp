// TCrystal: the lattice plane (h k l) shown as a translucent polygon cut out of
// the displayed block of cells, in fractional block coordinates.

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>
#include <memory>

#include "core/PlaneGeometry.h"
#include "core/TPlane.h"
#include "crystal/TCrystal.h"

namespace {

constexpr double kSnap = 0.001;  // coordinates this near 0 count as 0
constexpr double kSame = 1e-6;  // points this close are one vertex
constexpr float kStep = 0.1f;    // Angstrom per Up/Down step

bool NoIndices(const TVector& hkl) { return hkl.x == 0 && hkl.y == 0 && hkl.z == 0; }

void OrderAboutCentroid(FPoint3D* p, int count, const TVector& n) {
  double cx = 0, cy = 0, cz = 0;
  for (int k = 0; k < count; ++k) cx += p[k].x, cy += p[k].y, cz += p[k].z;
  cx /= count, cy /= count, cz /= count;
  // Two directions in the plane: u from the centroid to the first corner, w = n x u.
  const double ux = p[0].x - cx, uy = p[0].y - cy, uz = p[0].z - cz;
  const double wx = n.y * uz - n.z * uy, wy = n.z * ux - n.x * uz, wz = n.x * uy - n.y * ux;
  std::vector<std::pair<double, FPoint3D>> keyed;
  for (int k = 0; k < count; ++k) {
    const double dx = p[k].x - cx, dy = p[k].y - cy, dz = p[k].z - cz;
    keyed.emplace_back(std::atan2(dx * wx + dy * wy + dz * wz, dx * ux + dy * uy + dz * uz), p[k]);
  }
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (int k = 0; k < count; ++k) p[k] = keyed[k].second;
}

// Builds the polygon of the plane at distance d into the crystal; false (and
// nothing stored) when the plane meets the block in fewer than three points.
bool BuildPolygon(TCrystal& crystal, float d) {
  crystal.planeVertexCount = 0;
  const TVector& hkl = crystal.planeHKL;
  if (NoIndices(hkl)) return false;
  Plane plane(hkl.x, hkl.y, hkl.z);
  plane.setDistanceFromOrigin(d);

  const double A = crystal.na, B = crystal.nb, C = crystal.nc;
  const FPoint3D o(0, 0, 0), x(A, 0, 0), y(0, B, 0), z(0, 0, C), xy(A, B, 0), xz(A, 0, C), yz(0, B, C),
      xyz(A, B, C);
  const Segment edges[12] = {{o, x},  {o, y},  {y, xy},  {x, xy},  {z, xz},   {z, yz},
                             {yz, xyz}, {xz, xyz}, {o, z}, {x, xz}, {y, yz}, {xy, xyz}};
  FPoint3D kept[12];
  int count = 0;
  for (const Segment& edge : edges) {
    FPoint3D p;
    if (intersect3D_SegmentPlane(edge, plane, &p) != 1) continue;
    double* c[3] = {&p.x, &p.y, &p.z};
    for (double* v : c)
      if (std::fabs(*v) < kSnap) *v = 0;
    if (p.x < -kSame || p.x > A + kSame || p.y < -kSame || p.y > B + kSame || p.z < -kSame || p.z > C + kSame) continue;
    bool seen = false;
    // A corner is met by three edges, in rounding that may differ in the last bits.
    for (int k = 0; k < count && !seen; ++k)
      seen = std::fabs(kept[k].x - p.x) < kSame && std::fabs(kept[k].y - p.y) < kSame &&
             std::fabs(kept[k].z - p.z) < kSame;
    if (!seen) kept[count++] = p;
  }
  if (count < 3) return false;

  auto polygon = std::make_unique<TPlane>(plane);
  for (int k = 0; k < count; ++k) polygon->AddCorner(kept[k]);
  TVector normal(plane.normal.x, plane.normal.y, plane.normal.z, 0);
  polygon->sort(normal);
  // The polygon is convex: order its corners by angle about their centroid. The
  // sort above turns them about the origin's foot on the plane, which can lie on
  // the polygon's rim and give a crossed outline.
  OrderAboutCentroid(kept, count, normal);
  for (int k = 0; k < count; ++k) *polygon->vertices.GetItem(k) = kept[k];
  crystal.plane = std::move(polygon);
  crystal.planeDistance = d;
  int k = 0;
  for (auto* node = crystal.plane->vertices.first; node && k < TCrystal::kMaxPlaneVertices; node = node->next, ++k)
    crystal.planeVertices[k] = TVector(node->item->x, node->item->y, node->item->z, 0);
  crystal.planeVertexCount = static_cast<short>(k);
  return true;
}

// Moves the plane by one step along its normal (sign +1 away from the origin).
void StepPlane(TCrystal& crystal, int sign) {
  crystal.planeVertexCount = 0;
  const TVector& hkl = crystal.planeHKL;
  if (NoIndices(hkl)) return;
  const double norm = std::sqrt(hkl.x * hkl.x + hkl.y * hkl.y + hkl.z * hkl.z);
  const double d = crystal.planeDistance;
  const double px = d * hkl.x / norm, py = d * hkl.y / norm, pz = d * hkl.z / norm;
  const double a = crystal.a, b = crystal.b, c = crystal.c;
  const double lengthSq = px * px * a * a + py * py * b * b + pz * pz * c * c +
                          2 * px * py * a * b * std::cos(crystal.gamma) + 2 * px * pz * a * c * std::cos(crystal.beta) +
                          2 * py * pz * b * c * std::cos(crystal.alpha);
  const float length = static_cast<float>(std::sqrt(std::max(lengthSq, 0.0)));
  if (!(length > 0)) return;  // a plane through the origin has no step
  const float fraction = kStep / length;
  const float moved = static_cast<float>(d * (1.0 + sign * static_cast<double>(fraction)));
  if (sign < 0 && moved <= 0) return;
  BuildPolygon(crystal, moved);
}

}  // namespace

void TCrystal::CreatePlane() {
  const double norm = std::sqrt(planeHKL.x * planeHKL.x + planeHKL.y * planeHKL.y + planeHKL.z * planeHKL.z);
  if (!(norm > 0)) {
    planeVertexCount = 0;
    return;
  }
  const float d =
      static_cast<float>((planeHKL.x * na / 2.0 + planeHKL.y * nb / 2.0 + planeHKL.z * nc / 2.0) / norm);
  BuildPolygon(*this, d);
}

void TCrystal::IncreasePlaneDistance() { StepPlane(*this, +1); }

void TCrystal::DecreasePlaneDistance() { StepPlane(*this, -1); }
