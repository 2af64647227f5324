// Base pairs of the Dickerson-Drew dodecamer CGCGAATTCGCG (PDB entry 1BNA,
// tests/dna/data/1bna.pdb): the deposited atoms, one copy of each (DNA and
// water, no symmetry mates), give its 12 Watson-Crick pairs; with one
// nucleotide turned out of the helix about its backbone, as a bound enzyme
// does, that base and its former partner pair with nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/ElementTables.h"
#include "crystal/TCrystal.h"
#include "dna/DnaAtomGrid.h"
#include "formats/AtomData.h"
#include "formats/PDBStructure.h"

namespace {

QString DataFile(const QString& name) { return QStringLiteral(QUARVEL_DNA_DATA_DIR "/") + name; }

// "A5": chain and residue number of a file record.
QString Residue(const PDBAtomRecord& r) { return r.chainID + QString::number(r.resSeq); }

struct Deposited {
  PDBStructure pdb;
  std::unique_ptr<TCrystal> crystal;
  QList<QString> residueOf;  // per crystal atom, its residue in the file

  // The file's atoms as they stand, in Cartesian Angstrom, as a P1 crystal.
  explicit Deposited(const PDBStructure& file) : pdb(file) {
    const int n = int(pdb.atoms.size());
    TAtom* atoms = new TAtom[size_t(n)];
    double sum[3] = {0, 0, 0};
    for (int i = 0; i < n; ++i) {
      const PDBAtomRecord& r = pdb.atoms[i];
      TAtom& a = atoms[i];
      a.atomicNumber = int16_t(atomno(r.element.trimmed().toLatin1().constData()));
      a.symbol = ElementSymbol(a.atomicNumber);
      a.x = r.x, a.y = r.y, a.z = r.z;
      a.occupancy = r.occupancy;
      a.debyeWaller = 0.5;
      SetCovalentRadiusAndColor(&a);
      sum[0] += r.x, sum[1] += r.y, sum[2] += r.z;
    }
    crystal = std::make_unique<TCrystal>(atoms, long(n));
    // The crystal moves the atoms as a whole into its cell: find each again.
    const int count = crystal->ViewAtomCount();
    EXPECT_EQ(count, n) << "one copy of the file's atoms";
    QList<FPoint3D> positions;
    double shift[3] = {-sum[0] / n, -sum[1] / n, -sum[2] / n};
    for (int i = 0; i < count; ++i) {
      TVector v(crystal->viewAtoms[i].x, crystal->viewAtoms[i].y, crystal->viewAtoms[i].z, 0);
      crystal->ConvertFromRelativeABCCoordinatesToXYZCoordinates(v);
      positions.append(FPoint3D(v.x, v.y, v.z));
      shift[0] += v.x / count, shift[1] += v.y / count, shift[2] += v.z / count;
    }
    for (const FPoint3D& p : positions) {
      int best = -1;
      float nearest = 1e9f;
      for (int f = 0; f < n; ++f) {
        const PDBAtomRecord& r = pdb.atoms[f];
        const float d = dnaDistance(p, FPoint3D(r.x + shift[0], r.y + shift[1], r.z + shift[2]));
        if (d < nearest) nearest = d, best = f;
      }
      EXPECT_LT(nearest, 1e-3f);
      residueOf.append(best >= 0 ? Residue(pdb.atoms[best]) : QString());
    }
  }

  // The residue of a set of atoms, or "" when they are mixed.
  QString ResidueOf(const QList<int>& atoms) const {
    QSet<QString> residues;
    for (int a : atoms) residues.insert(residueOf.value(a));
    return residues.size() == 1 ? *residues.begin() : QString();
  }

  // Residue pairs of the base-pair groups, first-chain residue first ("A5-B20").
  QStringList Pairs() {
    crystal->AnalyseDNAstructure();
    QStringList pairs;
    for (const TDnaBasePairGroup& pair : crystal->basePairGroups) {
      QString first = ResidueOf(pair.first.atoms), second = ResidueOf(pair.second.atoms);
      if (first > second) std::swap(first, second);
      pairs << first + "-" + second + " " + pair.name;
    }
    pairs.sort();
    return pairs;
  }
};

PDBStructure File() {
  PDBStructure pdb(DataFile("1bna.pdb"));
  EXPECT_TRUE(pdb.errorString.isEmpty()) << pdb.errorString.toStdString();
  return pdb;
}

// Chain A runs 1 to 12 and chain B 13 to 24, both 5' to 3': A k faces B 25 - k.
QStringList WatsonCrickPairs(int except = 0) {
  const char* sequence = "CGCGAATTCGCG";
  QStringList pairs;
  for (int k = 1; k <= 12; ++k) {
    if (k == except) continue;
    const char a = sequence[k - 1];
    pairs << QString("A%1-B%2 %3").arg(k).arg(25 - k).arg(a == 'A' || a == 'T' ? "A-T" : "G-C");
  }
  pairs.sort();
  return pairs;
}

TEST(DepositedDuplex, TwelveWatsonCrickPairs) {
  const PDBStructure pdb = File();
  ASSERT_EQ(pdb.atoms.size(), 559);  // 486 DNA atoms and 73 waters
  Deposited duplex(pdb);
  EXPECT_EQ(duplex.Pairs().join(", ").toStdString(), WatsonCrickPairs().join(", ").toStdString());
}

// A5 turned by 180 degrees about the line through its phosphorus and the next
// one: the backbone keeps its bonds, the adenine leaves the stack, 17 A and
// more from the thymine of B20 that it faced. The sugars still face each other
// along the strands, but A5 and B20 form no pair.
TEST(DepositedDuplex, BaseTurnedOutOfTheHelixPairsWithNothing) {
  PDBStructure pdb = File();
  auto find = [&](const QString& residue, const QString& name) {
    for (const PDBAtomRecord& r : pdb.atoms)
      if (Residue(r) == residue && r.name.trimmed() == name) return FPoint3D(r.x, r.y, r.z);
    ADD_FAILURE() << residue.toStdString() << " " << name.toStdString();
    return FPoint3D();
  };
  const FPoint3D p = find("A5", "P"), q = find("A6", "P");
  double axis[3] = {q.x - p.x, q.y - p.y, q.z - p.z};
  const double length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
  for (double& c : axis) c /= length;
  const FPoint3D n1Before = find("A5", "N1");
  for (PDBAtomRecord& r : pdb.atoms) {
    if (Residue(r) != "A5" || r.name.trimmed() == "P" || r.name.trimmed() == "OP1" || r.name.trimmed() == "OP2")
      continue;
    // Half a turn about the axis: v -> 2 (v . a) a - v, from p.
    const double v[3] = {r.x - p.x, r.y - p.y, r.z - p.z};
    const double along = v[0] * axis[0] + v[1] * axis[1] + v[2] * axis[2];
    r.x = p.x + 2 * along * axis[0] - v[0];
    r.y = p.y + 2 * along * axis[1] - v[1];
    r.z = p.z + 2 * along * axis[2] - v[2];
  }
  const FPoint3D n1 = find("A5", "N1"), n3 = find("B20", "N3");
  ASSERT_GT(dnaDistance(n1, n3), 15.0f) << "N1 moved from " << dnaDistance(n1Before, n3) << " A";

  Deposited duplex(pdb);
  EXPECT_EQ(duplex.Pairs().join(", ").toStdString(), WatsonCrickPairs(5).join(", ").toStdString());
}

}  // namespace
