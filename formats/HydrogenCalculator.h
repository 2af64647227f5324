#pragma once
// Riding hydrogens for CIF atom sites that give "_atom_site_attached_hydrogens".
// Each such site gets that many hydrogens (at most
// TCrystalStructureData::kMaxAttachedHydrogens) at 0.96 A, placed away from its
// neighbours: one hydrogen opposite the weighted mean of the neighbour
// directions, tilted to the tetrahedral angle when the site has a single
// neighbour (a hydroxyl or amine hydrogen, not a linear X-H); several in the
// tetrahedral positions that the neighbours leave free. On a special position
// the tilted one, or the several, turn about their axis until the site's own
// symmetry maps them onto each other (so that the symmetry expansion keeps
// their number), where such a turn exists.
//
// Neighbours are every atom of the structure, symmetry images and lattice
// translations included, between 0.5 and 2.5 A from the site; they are found
// through a spatial grid built once over the images near the unit cell.

#include <QList>
#include <QVector3D>
#include <memory>
#include <vector>

#include "formats/TCrystalStructureData.h"

class TSpatialGrid;

class HydrogenCalculator {
 public:
  struct BondInfo {
    AtomSite atom;         // the neighbouring site as listed
    double distance = 0;   // Angstrom
    QVector3D direction;   // unit vector from the site to the neighbour
    int site = -1;         // index of the neighbour in the calculator's sites, when known
  };

  HydrogenCalculator(const QList<AtomSite>& sites, const QList<SymmetryOperation>& operations,
                     const UnitCell& cell);
  ~HydrogenCalculator();

  // The hydrogens of every site with attachedHydrogens > 0, in site order.
  QList<AtomSite> calculateHydrogens();
  // The hydrogens of one site: attachedHydrogens of them, at least one.
  QList<AtomSite> calculateHydrogensForAtom(const AtomSite& site);
  // Neighbours between 0.5 and 2.5 A, nearest first.
  QList<BondInfo> findBonds(const AtomSite& site);
  // Direction of a single hydrogen: opposite the weighted mean of the neighbour
  // directions (weight 1/d^2, three times for Si, twice for Mg); +z without
  // neighbours; perpendicular to the bonds when they cancel.
  QVector3D calculateHydrogenDirection(const AtomSite& site, const QList<BondInfo>& bonds);
  // Directions of count hydrogens (unit vectors); azimuth turns those placed on
  // a cone about the free direction.
  QList<QVector3D> hydrogenDirections(const QList<BondInfo>& bonds, int count, double azimuth = 0);
  // The operations that map the site onto itself (modulo lattice translations).
  QList<SymmetryOperation> siteSymmetry(const AtomSite& site) const;
  // How far the operations map the set of directions off itself: the largest
  // distance from an image of a direction to the nearest direction (0 for a
  // set the operations keep).
  double asymmetry(const QList<QVector3D>& directions, const QList<SymmetryOperation>& ops) const;
  // h turned towards the tetrahedral angle from the mean bond direction m: by
  // half the difference, about m x z (m x x for m within about 26 deg of z).
  // With h = -m that puts h about 125.25 deg from the bond.
  static QVector3D applyTetrahedralBias(const QVector3D& h, const QVector3D& m);
  // v rotated about axis (taken as given) by angle radians (Rodrigues).
  static QVector3D rotateVector(const QVector3D& v, const QVector3D& axis, double angle);
  AtomSite createHydrogenAtom(const AtomSite& parent, const QVector3D& direction, int index);
  QVector3D fractionalToCartesian(const QVector3D& fractional) const;
  QVector3D cartesianToFractional(const QVector3D& cartesian) const;
  static QVector3D applySymmetryOperation(const QVector3D& point, const SymmetryOperation& op);
  // The type symbol without digits and signs ("Fe2+" gives "Fe").
  static QString getElementSymbol(const QString& typeSymbol);

  static constexpr double kBondLength = 0.96;  // Angstrom
  static constexpr double kMinNeighbour = 0.5, kMaxNeighbour = 2.5;

 private:
  void buildImages();
  // The directions of count hydrogens about the free direction `away`.
  QList<QVector3D> directionsAbout(const QVector3D& away, const QList<BondInfo>& bonds, int count,
                                   double azimuth) const;
  // Weight of a neighbour in the mean bond direction, by its element.
  static double ElementWeight(const QString& typeSymbol);

  // The cell's cosines and sines, worked out once.
  struct Frame {
    double ca = 0, cb = 0, cg = 0, sg = 0, t = 0;
  } frame;
  std::vector<double> siteWeight;  // ElementWeight of each site, looked up once

  QList<AtomSite> atomSites;
  QList<SymmetryOperation> symmetryOperations;
  UnitCell unitCell;
  // Cartesian images of the sites near the cell and the site each came from.
  std::vector<double> imageXYZ;
  std::vector<int> imageSite;
  std::unique_ptr<TSpatialGrid> grid;
};
