#include "formats/HydrogenCalculator.h"

#include <QDebug>
#include <algorithm>
#include <cmath>
#include <utility>
#include <unordered_set>

#include "core/SpatialGrid.h"

namespace {

constexpr double kDegree = M_PI / 180.0;
// Angle between a bond and a tetrahedral hydrogen, and half the H-C-H angle.
constexpr double kTetrahedral = 109.4712206 * kDegree;
constexpr double kHalfTetrahedral = kTetrahedral / 2;

struct CellGeometry {
  bool ok = false;
  double a, b, c, ca, cb, cg, sg, t;
};

CellGeometry Geometry(const UnitCell& u) {
  CellGeometry g;
  g.a = u.a;
  g.b = u.b;
  g.c = u.c;
  g.ca = std::cos(u.alpha * kDegree);
  g.cb = std::cos(u.beta * kDegree);
  g.cg = std::cos(u.gamma * kDegree);
  g.sg = std::sin(u.gamma * kDegree);
  g.t = 1 - g.ca * g.ca - g.cb * g.cb - g.cg * g.cg + 2 * g.ca * g.cb * g.cg;
  g.ok = u.a > 0 && u.b > 0 && u.c > 0 && std::fabs(g.sg) >= 1e-10 && g.t >= 0;
  return g;
}

QVector3D Normalised(const QVector3D& v) {
  float length = v.length();
  if (std::fabs(length - 1.0f) <= 1e-5f) return v;
  if (length <= 1e-5f) return QVector3D(0, 0, 0);
  return v / length;
}

// A unit vector perpendicular to v (v not zero).
QVector3D Perpendicular(const QVector3D& v) {
  QVector3D k = std::fabs(v.z()) < 0.9f ? QVector3D::crossProduct(v, QVector3D(0, 0, 1))
                                        : QVector3D::crossProduct(v, QVector3D(1, 0, 0));
  return Normalised(k);
}

// count directions on a cone of half-angle theta about axis, spaced evenly in
// azimuth from the reference perpendicular turned by azimuth.
QList<QVector3D> Cone(const QVector3D& axis, double theta, int count, double azimuth = 0) {
  QList<QVector3D> out;
  QVector3D p = HydrogenCalculator::rotateVector(Perpendicular(axis), axis, azimuth);
  for (int i = 0; i < count; ++i) {
    QVector3D spoke = HydrogenCalculator::rotateVector(p, axis, 2 * M_PI * i / count);
    out.append(Normalised(axis * float(std::cos(theta)) + spoke * float(std::sin(theta))));
  }
  return out;
}

}  // namespace

HydrogenCalculator::HydrogenCalculator(const QList<AtomSite>& sites, const QList<SymmetryOperation>& operations,
                                       const UnitCell& cell)
    : atomSites(sites), symmetryOperations(operations), unitCell(cell) {
  const CellGeometry g = Geometry(cell);
  frame = {g.ca, g.cb, g.cg, g.sg, g.t};
  siteWeight.reserve(static_cast<size_t>(sites.size()));
  for (const AtomSite& site : sites) siteWeight.push_back(ElementWeight(site.typeSymbol));
}

HydrogenCalculator::~HydrogenCalculator() = default;

QList<AtomSite> HydrogenCalculator::calculateHydrogens() {
  QList<AtomSite> out;
  // Read through a const view: the list is shared with the caller's, and a
  // non-const walk would copy every site.
  for (const AtomSite& site : std::as_const(atomSites))
    if (site.attachedHydrogens > 0) out += calculateHydrogensForAtom(site);
  return out;
}

QList<AtomSite> HydrogenCalculator::calculateHydrogensForAtom(const AtomSite& site) {
  int count = std::max(1, site.attachedHydrogens);
  if (count > TCrystalStructureData::kMaxAttachedHydrogens) {
    qDebug() << "Site" << site.label << "asks for" << count << "hydrogens; placing"
             << TCrystalStructureData::kMaxAttachedHydrogens;
    count = TCrystalStructureData::kMaxAttachedHydrogens;
  }
  const QList<BondInfo> bonds = findBonds(site);
  // The free direction does not change as the hydrogens turn about it.
  const QVector3D away = calculateHydrogenDirection(site, bonds);
  QList<QVector3D> directions = directionsAbout(away, bonds, count, 0);
  // On a special position the hydrogens must be a set that the site's own
  // symmetry maps onto itself, or the expansion would multiply them: turn them
  // about their axis until it is.
  QList<SymmetryOperation> siteOps;
  // A set the neighbours do not pin down: several hydrogens, or one tilted off
  // its single bond, which may turn about the bond.
  const bool turnable = count > 1 || bonds.size() == 1;
  if (turnable) {
    // Operations that differ only in translation turn directions alike: one of each.
    for (const SymmetryOperation& op : siteSymmetry(site)) {
      bool known = false;
      for (const SymmetryOperation& k : siteOps)
        known = known || std::equal(&op.rotation[0][0], &op.rotation[0][0] + 9, &k.rotation[0][0]);
      if (!known) siteOps.append(op);
    }
  }
  if (siteOps.size() > 1 && turnable && asymmetry(directions, siteOps) > 1e-4) {
    double best = 0, bestMismatch = asymmetry(directions, siteOps);
    auto tryTurn = [&](double degrees) {
      const double mismatch = asymmetry(directionsAbout(away, bonds, count, degrees * M_PI / 180), siteOps);
      if (mismatch < bestMismatch) {
        bestMismatch = mismatch;
        best = degrees;
      }
    };
    // Every 5 degrees, then closer about the best turn so far: a few dozen
    // trials whatever the group (the mismatch changes slowly with the turn).
    for (int degree = 5; degree < 360; degree += 5) tryTurn(degree);
    const struct {
      double step;
      int reach;
    } passes[] = {{1.0, 4}, {0.1, 9}, {0.01, 9}};
    for (const auto& pass : passes) {
      const double centre = best;
      for (int k = -pass.reach; k <= pass.reach; ++k)
        if (k != 0) tryTurn(centre + k * pass.step);
    }
    if (bestMismatch * kBondLength < 0.05) directions = directionsAbout(away, bonds, count, best * M_PI / 180);
  }
  QList<AtomSite> out;
  for (int i = 0; i < directions.size(); ++i) {
    out.append(createHydrogenAtom(site, directions[i], i));
    qDebug() << "Calculated H for" << site.label << "at direction" << directions[i] << "resulting position:"
             << out.last().x << out.last().y << out.last().z;
  }
  return out;
}

QList<SymmetryOperation> HydrogenCalculator::siteSymmetry(const AtomSite& site) const {
  QList<SymmetryOperation> out;
  const QVector3D p{float(site.x), float(site.y), float(site.z)};
  for (const SymmetryOperation& op : symmetryOperations) {
    QVector3D d = applySymmetryOperation(p, op) - p;
    d = QVector3D(d.x() - std::round(d.x()), d.y() - std::round(d.y()), d.z() - std::round(d.z()));
    if (fractionalToCartesian(d).length() < 0.01f) out.append(op);
  }
  return out;
}

double HydrogenCalculator::asymmetry(const QList<QVector3D>& directions, const QList<SymmetryOperation>& ops) const {
  double worst = 0;
  for (const SymmetryOperation& op : ops)
    for (const QVector3D& d : directions) {
      // The rotation of the operator in Cartesian space, applied to d.
      const QVector3D f = cartesianToFractional(d);
      QVector3D r(0, 0, 0);
      for (int i = 0; i < 3; ++i)
        r[i] = float(op.rotation[i][0] * f.x() + op.rotation[i][1] * f.y() + op.rotation[i][2] * f.z());
      const QVector3D image = fractionalToCartesian(r);
      double nearest = 1e9;
      for (const QVector3D& e : directions) nearest = std::min(nearest, double((image - e).length()));
      worst = std::max(worst, nearest);
    }
  return worst;
}

void HydrogenCalculator::buildImages() {
  grid = std::make_unique<TSpatialGrid>();
  const CellGeometry g = Geometry(unitCell);
  if (!g.ok) return;
  // How far (in cell fractions) 2.5 A reaches along each axis: 2.5 |a*_i|.
  const double volume = g.a * g.b * g.c * std::sqrt(g.t);
  const double sa = std::sqrt(std::max(0.0, 1 - g.ca * g.ca)), sb = std::sqrt(std::max(0.0, 1 - g.cb * g.cb));
  const double recip[3] = {g.b * g.c * sa / volume, g.a * g.c * sb / volume, g.a * g.b * g.sg / volume};
  double margin[3];
  for (int k = 0; k < 3; ++k) margin[k] = kMaxNeighbour * recip[k] + 1e-6;
  QList<SymmetryOperation> ops = symmetryOperations;
  if (ops.isEmpty()) ops.append(TCrystalStructureData::parseSymmetryOperation("x,y,z"));

  for (int s = 0; s < atomSites.size(); ++s) {
    const AtomSite& site = std::as_const(atomSites)[s];
    std::unordered_set<long long> seen;  // images of this site already listed
    for (const SymmetryOperation& op : ops) {
      QVector3D f = applySymmetryOperation(QVector3D(float(site.x), float(site.y), float(site.z)), op);
      double r[3] = {f.x() - std::floor(f.x()), f.y() - std::floor(f.y()), f.z() - std::floor(f.z())};
      long long key = 0;
      for (int k = 0; k < 3; ++k) key = key * 100003 + (std::llround(r[k] * 10000) % 10000);
      if (!seen.insert(key).second) continue;
      for (int i = -1; i <= 1; ++i)
        for (int j = -1; j <= 1; ++j)
          for (int k = -1; k <= 1; ++k) {
            const double p[3] = {r[0] + i, r[1] + j, r[2] + k};
            bool near = true;
            for (int a = 0; a < 3; ++a) near = near && p[a] >= -margin[a] && p[a] <= 1 + margin[a];
            if (!near) continue;
            QVector3D cart = fractionalToCartesian(QVector3D(float(p[0]), float(p[1]), float(p[2])));
            imageXYZ.insert(imageXYZ.end(), {cart.x(), cart.y(), cart.z()});
            imageSite.push_back(s);
          }
    }
  }
  grid->Build(imageXYZ.data(), static_cast<int>(imageSite.size()), kMaxNeighbour);
}

QList<HydrogenCalculator::BondInfo> HydrogenCalculator::findBonds(const AtomSite& site) {
  if (!grid) buildImages();
  QList<BondInfo> bonds;
  // Search about the site's image in the cell; directions do not change with the shift.
  const double r[3] = {site.x - std::floor(site.x), site.y - std::floor(site.y), site.z - std::floor(site.z)};
  const QVector3D centre = fractionalToCartesian(QVector3D(float(r[0]), float(r[1]), float(r[2])));
  grid->ForEachNear(centre.x(), centre.y(), centre.z(), kMaxNeighbour, [&](int j) {
    const QVector3D p{float(imageXYZ[3 * j]), float(imageXYZ[3 * j + 1]), float(imageXYZ[3 * j + 2])};
    const float d = (p - centre).length();
    if (d > kMinNeighbour && d < kMaxNeighbour)
      bonds.append({std::as_const(atomSites)[imageSite[j]], d, Normalised(p - centre), imageSite[j]});
  });
  std::sort(bonds.begin(), bonds.end(), [](const BondInfo& p, const BondInfo& q) { return p.distance < q.distance; });
  return bonds;
}

QVector3D HydrogenCalculator::calculateHydrogenDirection(const AtomSite&, const QList<BondInfo>& bonds) {
  if (bonds.isEmpty()) return QVector3D(0, 0, 1);
  QVector3D sum(0, 0, 0);
  double total = 0;
  for (const BondInfo& bond : bonds) {
    const bool known = bond.site >= 0 && bond.site < static_cast<int>(siteWeight.size());
    const double w = (known ? siteWeight[static_cast<size_t>(bond.site)] : ElementWeight(bond.atom.typeSymbol)) /
                     (bond.distance * bond.distance);
    sum += bond.direction * float(w);
    total += w;
  }
  if (!(total > 0)) return QVector3D(0, 0, 1);
  QVector3D m = sum / float(total);
  if (m.length() < 1e-3f) return Perpendicular(bonds.first().direction);  // the neighbours cancel
  return Normalised(-m);
}

QList<QVector3D> HydrogenCalculator::hydrogenDirections(const QList<BondInfo>& bonds, int count, double azimuth) {
  if (count < 1) return {};
  return directionsAbout(calculateHydrogenDirection(AtomSite(), bonds), bonds, count, azimuth);
}

QList<QVector3D> HydrogenCalculator::directionsAbout(const QVector3D& away, const QList<BondInfo>& bonds, int count,
                                                     double azimuth) const {
  if (count < 1) return {};
  // A lone hydrogen on a one-neighbour site (hydroxyl, amine) sits at the
  // tetrahedral angle from its bond, not straight on.
  if (count == 1 && bonds.size() == 1)
    return {Normalised(rotateVector(applyTetrahedralBias(away, -away), away, azimuth))};
  if (count == 1) return {away};
  QList<QVector3D> out;
  if (bonds.isEmpty()) {
    // A free tetrahedron with its first corner along +z.
    out.append(away);
    out += Cone(away, kTetrahedral, std::min(count - 1, 3), azimuth);
  } else if (bonds.size() == 1) {
    // The free corners of a tetrahedron about the single bond.
    out = Cone(away, M_PI - kTetrahedral, std::min(count, 3), azimuth);
  } else if (bonds.size() == 2) {
    // Two corners in the plane normal to the plane of the two bonds.
    QVector3D normal = Normalised(QVector3D::crossProduct(bonds[0].direction, bonds[1].direction));
    if (normal.length() > 0.5f) {
      out.append(Normalised(away * float(std::cos(kHalfTetrahedral)) + normal * float(std::sin(kHalfTetrahedral))));
      out.append(Normalised(away * float(std::cos(kHalfTetrahedral)) - normal * float(std::sin(kHalfTetrahedral))));
    }
  }
  // More hydrogens than free corners: spread the rest about the free direction.
  if (out.size() < count) {
    QList<QVector3D> rest = Cone(away, kHalfTetrahedral, count - static_cast<int>(out.size()), azimuth);
    out += rest;
  }
  return out.mid(0, count);
}

QVector3D HydrogenCalculator::rotateVector(const QVector3D& v, const QVector3D& k, double angle) {
  const float c = float(std::cos(angle)), s = float(std::sin(angle));
  return v * c + QVector3D::crossProduct(k, v) * s + k * QVector3D::dotProduct(k, v) * (1 - c);
}

QVector3D HydrogenCalculator::applyTetrahedralBias(const QVector3D& h, const QVector3D& m) {
  constexpr double kTarget = 1.911135530933791;  // 109.5 degrees
  // Rounding can push the cosine of unit vectors past 1: held to [-1, 1], or
  // the angle would be undefined and a single-bond hydrogen left on the bond line.
  const float angle = std::acos(std::clamp(QVector3D::dotProduct(-h, m), -1.0f, 1.0f));
  if (!(std::fabs(angle - kTarget) > 0.1)) return h;
  QVector3D k = std::fabs(m.z()) < 0.9f ? QVector3D(m.y(), -m.x(), 0) : QVector3D(0, m.z(), -m.y());
  const float length = k.length();
  if (length > 1e-5f && std::fabs(length - 1.0f) > 1e-5f) k /= length;
  return Normalised(rotateVector(h, k, (kTarget - angle) * 0.5));
}

AtomSite HydrogenCalculator::createHydrogenAtom(const AtomSite& parent, const QVector3D& direction, int index) {
  const QVector3D centre = fractionalToCartesian(QVector3D(float(parent.x), float(parent.y), float(parent.z)));
  const QVector3D f = cartesianToFractional(centre + direction * float(kBondLength));
  AtomSite h;
  h.label = QString("%1_H%2").arg(parent.label).arg(index + 1);
  h.typeSymbol = "H";
  h.x = f.x();
  h.y = f.y();
  h.z = f.z();
  h.occupancy = parent.occupancy;
  h.attachedHydrogens = 0;
  h.calcFlag = "calc";
  // A riding hydrogen moves more than its parent.
  if (parent.debyeWaller >= 0) h.debyeWaller = 1.2 * parent.debyeWaller;
  return h;
}

QVector3D HydrogenCalculator::fractionalToCartesian(const QVector3D& f) const {
  const CellGeometry g{false, unitCell.a, unitCell.b, unitCell.c, frame.ca, frame.cb, frame.cg, frame.sg, frame.t};
  if (!(unitCell.a > 0 && unitCell.b > 0 && unitCell.c > 0)) {
    qDebug() << "Invalid unit cell parameters in fractionalToCartesian";
    return QVector3D(0, 0, 0);
  }
  if (std::fabs(g.sg) < 1e-10) {
    qDebug() << "Invalid gamma angle (sin(gamma) ≈ 0)";
    return QVector3D(0, 0, 0);
  }
  if (g.t < 0) {
    qDebug() << "Invalid unit cell angles (sqrt term < 0)";
    return QVector3D(0, 0, 0);
  }
  const double x = g.a * f.x() + g.b * g.cg * f.y() + g.c * g.cb * f.z();
  const double y = g.b * g.sg * f.y() + g.c * (g.ca - g.cb * g.cg) / g.sg * f.z();
  const double z = g.c * std::sqrt(g.t) / g.sg * f.z();
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) {
    qDebug() << "Non-finite result in fractionalToCartesian:" << x << y << z;
    return QVector3D(0, 0, 0);
  }
  return QVector3D(float(x), float(y), float(z));
}

QVector3D HydrogenCalculator::cartesianToFractional(const QVector3D& p) const {
  const CellGeometry g{false, unitCell.a, unitCell.b, unitCell.c, frame.ca, frame.cb, frame.cg, frame.sg, frame.t};
  if (!(unitCell.a > 0 && unitCell.b > 0 && unitCell.c > 0)) {
    qDebug() << "Invalid unit cell parameters in cartesianToFractional";
    return QVector3D(0, 0, 0);
  }
  const double fz = p.z() / (g.c * std::sqrt(g.t) / g.sg);
  const double fy = (p.y() - g.c * (g.ca - g.cb * g.cg) / g.sg * fz) / (g.b * g.sg);
  const double fx = (p.x() - g.b * g.cg * fy - g.c * g.cb * fz) / g.a;
  if (!std::isfinite(fx) || !std::isfinite(fy) || !std::isfinite(fz)) {
    qDebug() << "Non-finite result in cartesianToFractional:" << fx << fy << fz;
    return QVector3D(0, 0, 0);
  }
  return QVector3D(float(fx), float(fy), float(fz));
}

QVector3D HydrogenCalculator::applySymmetryOperation(const QVector3D& p, const SymmetryOperation& op) {
  const double v[3] = {p.x(), p.y(), p.z()};
  double out[3];
  for (int r = 0; r < 3; ++r)
    out[r] = op.rotation[r][0] * v[0] + op.rotation[r][1] * v[1] + op.rotation[r][2] * v[2] + op.translation[r];
  return QVector3D(float(out[0]), float(out[1]), float(out[2]));
}

QString HydrogenCalculator::getElementSymbol(const QString& typeSymbol) {
  QString s;
  s.reserve(typeSymbol.size());
  for (const QChar c : typeSymbol)
    if (!(c >= '0' && c <= '9') && c != '+' && c != '-') s.append(c);
  return s;
}

double HydrogenCalculator::ElementWeight(const QString& typeSymbol) {
  const QString element = getElementSymbol(typeSymbol);
  if (element == QLatin1String("Si")) return 3;
  if (element == QLatin1String("Mg")) return 2;
  return 1;
}
