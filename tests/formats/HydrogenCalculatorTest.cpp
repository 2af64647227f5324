// Riding hydrogens: distance, direction away from the neighbours, the number
// asked for, neighbours through symmetry and across cell faces.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>

#include "formats/HydrogenCalculator.h"
#include "tests/common/TestSupport.h"

namespace {

AtomSite Site(const char* label, const char* type, double x, double y, double z, int hydrogens = 0) {
  AtomSite s;
  s.label = label;
  s.typeSymbol = type;
  s.x = x;
  s.y = y;
  s.z = z;
  s.attachedHydrogens = hydrogens;
  return s;
}

QList<SymmetryOperation> Ops(std::initializer_list<const char*> texts) {
  QList<SymmetryOperation> out;
  for (const char* t : texts) out.append(TCrystalStructureData::parseSymmetryOperation(t));
  return out;
}

const UnitCell kCube{10, 10, 10, 90, 90, 90};

double AngleDegrees(const QVector3D& p, const QVector3D& q) {
  return std::acos(QVector3D::dotProduct(p.normalized(), q.normalized())) * 180.0 / M_PI;
}

}  // namespace

// A hydroxyl or amine hydrogen: 0.96 A from its parent, at 125.25 deg from the
// single bond (180 - 109.5/2), tilted in the plane of the bond and z (x for a
// bond along z).
TEST(HydrogenCalculator, OneHydrogenOnASingleBondStandsAtTheTetrahedralTilt) {
  const double c = std::cos(54.75 * M_PI / 180), s = std::sin(54.75 * M_PI / 180);  // 0.577, 0.817
  const struct {
    const char* what;
    double nx, ny, nz;     // neighbour, fractional in the 10 A cube
    double hx, hy, hz;     // expected direction of the hydrogen
  } cases[] = {
      {"bond along +x", 0.64, 0.5, 0.5, -c, 0, -s},
      {"bond along +y", 0.5, 0.64, 0.5, 0, -c, -s},
      {"bond along +z", 0.5, 0.5, 0.64, -s, 0, -c},
      {"bond along -x", 0.36, 0.5, 0.5, c, 0, -s},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    QList<AtomSite> sites{Site("O1", "O", 0.5, 0.5, 0.5, 1), Site("C1", "C", k.nx, k.ny, k.nz)};
    HydrogenCalculator calc(sites, Ops({"x,y,z"}), kCube);
    QList<AtomSite> h = calc.calculateHydrogens();
    ASSERT_EQ(h.size(), 1);
    EXPECT_EQ(h[0].label, "O1_H1");
    EXPECT_EQ(h[0].typeSymbol, "H");
    EXPECT_EQ(h[0].calcFlag, "calc");
    EXPECT_NEAR(h[0].x, 0.5 + 0.096 * k.hx, 1e-5);
    EXPECT_NEAR(h[0].y, 0.5 + 0.096 * k.hy, 1e-5);
    EXPECT_NEAR(h[0].z, 0.5 + 0.096 * k.hz, 1e-5);
    const QVector3D d = calc.fractionalToCartesian(QVector3D(float(h[0].x), float(h[0].y), float(h[0].z))) -
                        QVector3D(5, 5, 5);
    const QVector3D bond = QVector3D(float(k.nx - 0.5), float(k.ny - 0.5), float(k.nz - 0.5));
    EXPECT_NEAR(d.length(), 0.96, 1e-4);
    EXPECT_NEAR(AngleDegrees(d, bond), 125.25, 0.05);
  }
  // The rotation on its own: h = -m along +x gives the tilt above; a direction
  // already at the tetrahedral angle stays.
  const QVector3D tilted = HydrogenCalculator::applyTetrahedralBias(QVector3D(-1, 0, 0), QVector3D(1, 0, 0));
  EXPECT_NEAR(tilted.x(), -c, 1e-4);
  EXPECT_NEAR(tilted.y(), 0, 1e-4);
  EXPECT_NEAR(tilted.z(), -s, 1e-4);
  const QVector3D settled(float(std::cos(70.5 * M_PI / 180)), float(std::sin(70.5 * M_PI / 180)), 0);
  EXPECT_EQ(HydrogenCalculator::applyTetrahedralBias(settled, QVector3D(1, 0, 0)), settled);
}

// A hydroxyl on a mirror with its bond in the mirror: the tilted hydrogen turns
// about the bond into the mirror, so that the expansion keeps one hydrogen.
TEST(HydrogenCalculator, SingleBondTiltTurnsIntoTheSitesMirror) {
  QList<AtomSite> sites{Site("O1", "O", 0.5, 0.5, 0.0, 1), Site("C1", "C", 0.64, 0.5, 0.0)};
  HydrogenCalculator calc(sites, Ops({"x,y,z", "x,y,-z"}), kCube);
  QList<AtomSite> h = calc.calculateHydrogens();
  ASSERT_EQ(h.size(), 1);
  EXPECT_NEAR(h[0].z - std::round(h[0].z), 0.0, 1e-4);  // on the mirror z = 0
  const QVector3D d = calc.fractionalToCartesian(QVector3D(float(h[0].x), float(h[0].y), float(h[0].z))) -
                      QVector3D(5, 5, 0);
  EXPECT_NEAR(d.length(), 0.96, 1e-3);
  EXPECT_NEAR(AngleDegrees(d, QVector3D(1, 0, 0)), 125.25, 0.05);
}

// In a monoclinic cell the tilt is a Cartesian angle: 0.96 A and 125.25 deg.
TEST(HydrogenCalculator, SingleBondTiltHoldsInAMonoclinicCell) {
  const UnitCell cell{5, 6, 7, 90, 100, 90};
  QList<AtomSite> sites{Site("N1", "N", 0.3, 0.3, 0.3, 1), Site("C2", "C", 0.55, 0.35, 0.32)};
  HydrogenCalculator calc(sites, Ops({"x,y,z"}), cell);
  QList<AtomSite> h = calc.calculateHydrogens();
  ASSERT_EQ(h.size(), 1);
  const QVector3D n = calc.fractionalToCartesian(QVector3D(0.3f, 0.3f, 0.3f));
  const QVector3D c2 = calc.fractionalToCartesian(QVector3D(0.55f, 0.35f, 0.32f));
  const QVector3D p = calc.fractionalToCartesian(QVector3D(float(h[0].x), float(h[0].y), float(h[0].z)));
  EXPECT_NEAR((p - n).length(), 0.96, 1e-4);
  EXPECT_NEAR(AngleDegrees(p - n, c2 - n), 125.25, 0.05);
}

TEST(HydrogenCalculator, ThreeAttachedHydrogensGiveThreeTetrahedralOnes) {
  // A methyl carbon in a monoclinic cell: every H 0.96 A from C, 109.47 deg from
  // the C-C bond and from each other.
  const UnitCell cell{5, 6, 7, 90, 100, 90};
  QList<AtomSite> sites{Site("C1", "C", 0.3, 0.3, 0.3, 3), Site("C2", "C", 0.55, 0.35, 0.32)};
  HydrogenCalculator calc(sites, Ops({"x,y,z"}), cell);
  QList<AtomSite> h = calc.calculateHydrogens();
  ASSERT_EQ(h.size(), 3);
  const QVector3D c1 = calc.fractionalToCartesian(QVector3D(0.3f, 0.3f, 0.3f));
  const QVector3D c2 = calc.fractionalToCartesian(QVector3D(0.55f, 0.35f, 0.32f));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(h[i].label, QString("C1_H%1").arg(i + 1));
    const QVector3D p = calc.fractionalToCartesian(QVector3D(float(h[i].x), float(h[i].y), float(h[i].z)));
    EXPECT_NEAR((p - c1).length(), 0.96, 1e-4);
    EXPECT_NEAR(AngleDegrees(p - c1, c2 - c1), 109.47, 0.05);
    const QVector3D q = calc.fractionalToCartesian(
        QVector3D(float(h[(i + 1) % 3].x), float(h[(i + 1) % 3].y), float(h[(i + 1) % 3].z)));
    EXPECT_NEAR(AngleDegrees(p - c1, q - c1), 109.47, 0.05);
  }
}

TEST(HydrogenCalculator, TwoHydrogensBetweenTwoNeighbours) {
  // A methylene carbon: the two H in the plane normal to the C-C-C plane,
  // H-C-H 109.47 deg, symmetric about the bisector.
  QList<AtomSite> sites{Site("C1", "C", 0.5, 0.5, 0.5, 2), Site("C2", "C", 0.62, 0.57, 0.5),
                        Site("C3", "C", 0.38, 0.57, 0.5)};
  HydrogenCalculator calc(sites, {}, kCube);
  QList<AtomSite> h = calc.calculateHydrogens();
  ASSERT_EQ(h.size(), 2);
  const QVector3D c(5, 5, 5);
  const QVector3D p = calc.fractionalToCartesian(QVector3D(float(h[0].x), float(h[0].y), float(h[0].z)));
  const QVector3D q = calc.fractionalToCartesian(QVector3D(float(h[1].x), float(h[1].y), float(h[1].z)));
  EXPECT_NEAR(AngleDegrees(p - c, q - c), 109.47, 0.05);
  EXPECT_NEAR(p.y(), q.y(), 1e-4);
  EXPECT_LT(p.y(), 5.0f);  // away from the neighbours
  EXPECT_NEAR(p.z() + q.z(), 10.0f, 1e-4);
}

TEST(HydrogenCalculator, NeighboursThroughSymmetryAndAcrossFaces) {
  // Across a face: the neighbour at x = 0.88 is 1.4 A from x = 0.02 through the
  // lattice translation; the H points away from it, tilted to 125.25 deg.
  const double c = std::cos(54.75 * M_PI / 180), s = std::sin(54.75 * M_PI / 180);
  {
    QList<AtomSite> sites{Site("N1", "N", 0.02, 0.5, 0.5, 1), Site("C1", "C", 0.88, 0.5, 0.5)};
    HydrogenCalculator calc(sites, Ops({"x,y,z"}), kCube);
    QList<AtomSite> h = calc.calculateHydrogens();
    ASSERT_EQ(h.size(), 1);
    EXPECT_NEAR(h[0].x, 0.02 + 0.096 * c, 1e-5);
    EXPECT_NEAR(h[0].z, 0.5 - 0.096 * s, 1e-5);
  }
  // Through the inversion: C1 and its own image form the molecule (ethane).
  {
    QList<AtomSite> sites{Site("C1", "C", 0.07, 0.0, 0.0, 1)};
    HydrogenCalculator calc(sites, Ops({"x,y,z", "-x,-y,-z"}), kCube);
    QList<HydrogenCalculator::BondInfo> bonds = calc.findBonds(sites[0]);
    ASSERT_EQ(bonds.size(), 1);  // the image is counted once, the identity adds no copy
    EXPECT_NEAR(bonds[0].distance, 1.4, 1e-5);
    QList<AtomSite> h = calc.calculateHydrogens();
    ASSERT_EQ(h.size(), 1);
    EXPECT_NEAR(h[0].x, 0.07 + 0.096 * c, 1e-5);
    EXPECT_NEAR(h[0].z, -0.096 * s, 1e-5);
  }
}

TEST(HydrogenCalculator, FreeSitesCancellingNeighboursAndLimits) {
  QList<AtomSite> lone{Site("O1", "O", 0.5, 0.5, 0.5, 1)};
  QList<AtomSite> h = HydrogenCalculator(lone, {}, kCube).calculateHydrogens();
  ASSERT_EQ(h.size(), 1);
  EXPECT_NEAR(h[0].z, 0.596, 1e-6);  // along +z without neighbours

  QList<AtomSite> linear{Site("C1", "C", 0.5, 0.5, 0.5, 1), Site("O1", "O", 0.62, 0.5, 0.5),
                         Site("O2", "O", 0.38, 0.5, 0.5)};
  HydrogenCalculator calc(linear, {}, kCube);
  h = calc.calculateHydrogens();
  ASSERT_EQ(h.size(), 1);
  const QVector3D d = calc.fractionalToCartesian(QVector3D(float(h[0].x), float(h[0].y), float(h[0].z))) -
                      QVector3D(5, 5, 5);
  EXPECT_NEAR(d.length(), 0.96, 1e-4);  // not on its parent
  EXPECT_NEAR(d.x(), 0.0, 1e-4);        // perpendicular to the O-C-O line

  QList<AtomSite> greedy{Site("N1", "N", 0.5, 0.5, 0.5, 7)};
  EXPECT_EQ(HydrogenCalculator(greedy, {}, kCube).calculateHydrogens().size(),
            TCrystalStructureData::kMaxAttachedHydrogens);
  QList<AtomSite> none{Site("N1", "N", 0.5, 0.5, 0.5, 0), Site("N2", "N", 0.1, 0.1, 0.1, -2)};
  EXPECT_TRUE(HydrogenCalculator(none, {}, kCube).calculateHydrogens().isEmpty());
}

TEST(HydrogenCalculator, WeightsAndElementSymbols) {
  EXPECT_EQ(HydrogenCalculator::getElementSymbol("Fe2+"), "Fe");
  EXPECT_EQ(HydrogenCalculator::getElementSymbol("Si4+"), "Si");
  // Si at 1.6 A outweighs C at 1.4 A on the other side: 3/1.6^2 > 1/1.4^2.
  QList<AtomSite> sites{Site("O1", "O", 0.5, 0.5, 0.5, 1), Site("Si1", "Si4+", 0.66, 0.5, 0.5),
                        Site("C1", "C", 0.36, 0.5, 0.5)};
  QList<AtomSite> h = HydrogenCalculator(sites, {}, kCube).calculateHydrogens();
  ASSERT_EQ(h.size(), 1);
  EXPECT_LT(h[0].x, 0.5);
}

TEST(HydrogenCalculator, CellConversionsAreInverse) {
  const UnitCell cell{5.1, 6.2, 7.3, 80, 100, 110};
  HydrogenCalculator calc({}, {}, cell);
  const QVector3D f(0.1f, 0.7f, 0.35f);
  const QVector3D back = calc.cartesianToFractional(calc.fractionalToCartesian(f));
  EXPECT_NEAR(back.x(), f.x(), 1e-5);
  EXPECT_NEAR(back.y(), f.y(), 1e-5);
  EXPECT_NEAR(back.z(), f.z(), 1e-5);
  // |a| along x.
  EXPECT_NEAR(calc.fractionalToCartesian(QVector3D(1, 0, 0)).x(), 5.1f, 1e-5);
  HydrogenCalculator flat({}, {}, UnitCell{0, 5, 5, 90, 90, 90});
  EXPECT_TRUE(flat.fractionalToCartesian(QVector3D(0.5f, 0.5f, 0.5f)).isNull());
}

TEST(HydrogenCalculator, HydrogensOnAMirrorAreMirrorImagesOfEachOther) {
  // An NH2 and a CH3 whose heavy atoms lie on the mirror y = 0 of P m: the
  // hydrogens must map onto each other, or the expansion would double them.
  const QList<SymmetryOperation> pm = Ops({"x,y,z", "x,-y,z"});
  for (int count : {2, 3}) {
    QList<AtomSite> sites{Site("N1", "N", 0.5, 0.0, 0.5, count), Site("C1", "C", 0.64, 0.0, 0.5)};
    HydrogenCalculator calc(sites, pm, kCube);
    QList<AtomSite> h = calc.calculateHydrogens();
    ASSERT_EQ(h.size(), count);
    for (const AtomSite& p : h) {
      bool mirrored = false;
      for (const AtomSite& q : h)
        mirrored = mirrored || (std::fabs(p.x - q.x) < 0.002 && std::fabs(p.y + q.y) < 0.002 && std::fabs(p.z - q.z) < 0.002);
      EXPECT_TRUE(mirrored) << count << " " << p.label.toStdString();
      const QVector3D d = calc.fractionalToCartesian(QVector3D(float(p.x - 0.5), float(p.y), float(p.z - 0.5)));
      EXPECT_NEAR(d.length(), 0.96, 1e-4);
      EXPECT_NEAR(AngleDegrees(d, QVector3D(1, 0, 0)), 109.47, 0.05);
    }
  }
}

namespace {

// A methyl group on a threefold axis of P m -3 m, read through the CIF reader:
// C at (x, x, x) with its N neighbour further along the same axis.
QByteArray MethylOnThreefoldAxis(int extraSites) {
  QByteArray text =
      "data_methyl\n_cell_length_a 12\n_cell_length_b 12\n_cell_length_c 12\n_cell_angle_alpha 90\n"
      "_cell_angle_beta 90\n_cell_angle_gamma 90\n_space_group_IT_number 221\n"
      "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
      "_atom_site_fract_z\n_atom_site_attached_hydrogens\n"
      "C1 C 0.2 0.2 0.2 3\nN1 N 0.27 0.27 0.27 0\n";
  // More methyl groups on the other axes and mirrors, each with a neighbour.
  for (int i = 0; i < extraSites; ++i) {
    const double x = 0.02 + 0.4 * i / std::max(1, extraSites);
    text += QByteArray("C") + QByteArray::number(i + 2) + " C " + QByteArray::number(x, 'f', 4) + " " +
            QByteArray::number(x, 'f', 4) + " 0 3\n";
  }
  return text;
}

}  // namespace

TEST(HydrogenCalculator, MethylOnAThreefoldAxisIsTetrahedralAndSymmetric) {
  TCrystalStructureData data(MethylOnThreefoldAxis(0), "methyl.cif");
  ASSERT_TRUE(data.isValid()) << data.errorMessage().toStdString();
  ASSERT_EQ(data.attachedAtoms.size(), 3);
  HydrogenCalculator calc({}, {}, data.unitCell);
  const QVector3D c = calc.fractionalToCartesian(QVector3D(0.2f, 0.2f, 0.2f));
  const QVector3D n = calc.fractionalToCartesian(QVector3D(0.27f, 0.27f, 0.27f));
  QList<QVector3D> h;
  for (const AtomSite& s : data.attachedAtoms)
    h.append(calc.fractionalToCartesian(QVector3D(float(s.x), float(s.y), float(s.z))));
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR((h[i] - c).length(), 0.96, 1e-3);                 // C-H
    EXPECT_NEAR(AngleDegrees(h[i] - c, n - c), 109.47, 0.1);      // H-C-N, tetrahedral
    EXPECT_NEAR(AngleDegrees(h[i] - c, h[(i + 1) % 3] - c), 109.47, 0.1);  // H-C-H
  }
  // The threefold axis (x, y, z) -> (z, x, y) maps the hydrogens onto each other.
  for (const AtomSite& s : data.attachedAtoms) {
    bool mapped = false;
    for (const AtomSite& t : data.attachedAtoms)
      mapped = mapped || (std::fabs(s.z - t.x) < 1e-3 && std::fabs(s.x - t.y) < 1e-3 && std::fabs(s.y - t.z) < 1e-3);
    EXPECT_TRUE(mapped) << s.label.toStdString();
  }
}

TEST(HydrogenCalculator, PlacementOnSpecialPositionsTakesLittleTime) {
  // Some 150 methyl carbons on mirrors of P m -3 m (about 4.7 kB of CIF): each
  // turns its hydrogens until the mirror keeps them.
  const QByteArray text = MethylOnThreefoldAxis(150);
  const WorkClock timer;
  TCrystalStructureData data(text, "many.cif");
  const qint64 ms = qint64(timer.Seconds() * 1000);
  ASSERT_TRUE(data.isValid()) << data.errorMessage().toStdString();
  EXPECT_EQ(data.attachedAtoms.size(), 3 * 151);
  // About 1 s in a sanitised debug build; 560 trial turns per site with an
  // expression replace per bond and turn took 30 s there.
  EXPECT_LT(ms, 10000) << "placement took " << ms << " ms";
}
