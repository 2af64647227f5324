// Scattering and structure factors of a reciprocal lattice: the X-ray fits of
// the resource bundle turned into electron scattering factors (Mott-Bethe with
// a Debye-Waller factor), and the kinematical potential |V_g| of every
// reflection within g-max.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include "core/UserMessages.h"
#include "diffraction/TRecipLattice.h"

QString gDataFilesFolder = QStringLiteral(":/Datafiles");

namespace {

constexpr int kTabulatedElements = 92;
// m e^2 / (8 pi^2 eps0 h^2) in A: f_e = 0.023934 (Z - f_x) / s^2.
constexpr double kMottBethe = 0.023934;
// h^2 / (2 pi m0 e) in V A^2: V_g = 47.874 F_g / V_cell.
constexpr double kPotentialFactor = 47.874;

struct XRayTable {
  bool loaded = false;
  QList<QByteArray> rows;  // element Z on row Z - 1
};

XRayTable& Table() {
  static XRayTable table;
  return table;
}

// Reads the resource once per run; false (message given) when it cannot be read.
bool ReadXRayTable() {
  XRayTable& t = Table();
  if (t.loaded) return true;
  const QString path = gDataFilesFolder + "/ScatteringFactors.txt";
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    PutMessage("Unable to open file", path);
    return false;
  }
  const QByteArray text = file.readAll();
  file.close();
  t.rows.clear();
  for (const QByteArray& line : text.split('\n')) {
    const QByteArray row = line.trimmed();
    if (row.isEmpty()) continue;
    t.rows.append(row);
    if (t.rows.size() == kTabulatedElements) break;
  }
  t.loaded = true;
  return true;
}

// Row Z of the table as a fit; false for a row that does not hold nine numbers.
bool ParseRow(int Z, TScatteringFactor& f) {
  const XRayTable& t = Table();
  if (Z < 1 || Z > kTabulatedElements || Z > t.rows.size()) return false;
  QList<QByteArray> fields = t.rows[Z - 1].simplified().split(' ');
  if (fields.size() < 10) return false;
  float v[9];
  for (int i = 0; i < 9; ++i) {
    bool ok = false;
    v[i] = fields[i + 1].toFloat(&ok);  // C locale, whatever the program's locale
    if (!ok) return false;
  }
  for (int i = 0; i < 4; ++i) {
    f.a[i] = v[2 * i];
    f.b[i] = v[2 * i + 1];
  }
  f.c = v[8];
  f.atomicNumber = static_cast<int16_t>(Z);
  return true;
}

}  // namespace

void ForgetScatteringFactorTable() {
  Table().loaded = false;
  Table().rows.clear();
}

bool TRecipLattice::LoadScatteringFactors() {
  mScatteringFactors.reset();
  mScatteringFactorCount = 0;
  if (!mCrystal) return false;
  // Every type number any atom carries gets a slot, so no atom reads past the block.
  int types = std::max<int>(0, mCrystal->atomTypeCount);
  for (long i = 0; i < mCrystal->numBasisAtoms && mCrystal->basisAtoms; ++i)
    types = std::max<int>(types, mCrystal->basisAtoms[i].atomType);
  for (long i = 0; i < mCrystal->numCellAtoms && mCrystal->viewAtoms; ++i)
    types = std::max<int>(types, mCrystal->viewAtoms[i].atomType);
  mScatteringFactorCount = types;
  mScatteringFactors = std::make_unique<TScatteringFactor[]>(std::max(types, 1));
  if (!ReadXRayTable()) return false;

  std::vector<int> typeZ(static_cast<size_t>(types) + 1, -1);
  for (long i = 0; i < mCrystal->numBasisAtoms && mCrystal->basisAtoms; ++i) {
    const TAtom& atom = mCrystal->basisAtoms[i];
    if (atom.atomType >= 1 && atom.atomType <= types) typeZ[static_cast<size_t>(atom.atomType)] = atom.atomicNumber;
  }
  QStringList problems;
  for (int t = 1; t <= types; ++t) {
    const int Z = typeZ[static_cast<size_t>(t)];
    TScatteringFactor& f = mScatteringFactors[t - 1];
    if (Z < 0)
      problems << QString::asprintf("atom type %d has no basis atom", t);
    else if (Z < 1 || Z > kTabulatedElements)
      problems << QString::asprintf("atom type %d has atomic number %d (1 to %d are tabulated)", t, Z,
                                    kTabulatedElements);
    else if (!ParseRow(Z, f))
      problems << QString::asprintf("the row of element %d is not readable", Z);
  }
  if (!problems.isEmpty()) {
    PutMessage("No electron scattering factors: " + problems.join("; ") +
               ". Such atoms are left out of the structure factors.");
    return false;
  }
  return true;
}

float TRecipLattice::form(float g2, short Z, float B, int type) const {
  (void)Z;  // the fit's own sum of a_i stands for Z (see below)
  if (type < 0 || type >= mScatteringFactorCount || !mScatteringFactors) return 0;
  const TScatteringFactor& f = mScatteringFactors[type];
  if (f.atomicNumber == 0) return 0;
  const double s2 = 0.25 * static_cast<double>(g2);
  // Mott-Bethe, (Z - f_x) / s^2 with Z taken as the fit's sum a_i + c: the
  // constant c cancels and each Gaussian gives a_i (1 - exp(-b_i s^2)) / s^2,
  // which tends to a_i b_i at s = 0. Using the true Z would divide the fit's
  // small residual Z - sum a_i - c by s^2, which explodes near g = 0.
  double sum = 0;
  if (s2 == 0) {
    for (int i = 0; i < 4; ++i) sum += static_cast<double>(f.a[i]) * f.b[i];
    return static_cast<float>(kMottBethe * sum);
  }
  for (int i = 0; i < 4; ++i) sum += -static_cast<double>(f.a[i]) * std::expm1(-static_cast<double>(f.b[i]) * s2);
  return static_cast<float>(kMottBethe * sum / s2 * std::exp(-static_cast<double>(B) * s2));
}

namespace {

// The unit-cell atoms grouped by scattering (type and Debye-Waller factor), with
// their occupancies, positions and per-index phase factors exp(2 pi i n x).
struct AtomGroups {
  struct Group {
    int type;
    float B;
    int first, count;  // a run of the sorted atoms
  };
  std::vector<Group> groups;
  int atoms = 0;
  std::vector<double> occupancy;
  // phase[axis][(n + bound) * atoms + atom]
  std::vector<std::complex<double>> phase[3];
};

AtomGroups GroupAtoms(const TCrystal& crystal, int types, const int32_t bound[3]) {
  struct Entry {
    int type;
    float B;
    double x, y, z, occupancy;
  };
  std::vector<Entry> entries;
  for (long i = 0; i < crystal.numCellAtoms && crystal.viewAtoms; ++i) {
    const TAtom& a = crystal.viewAtoms[i];
    if (a.atomType < 1 || a.atomType > types || !(a.occupancy != 0)) continue;
    entries.push_back({a.atomType - 1, static_cast<float>(a.debyeWaller), a.x, a.y, a.z, a.occupancy});
  }
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& p, const Entry& q) {
    return p.type != q.type ? p.type < q.type : p.B < q.B;
  });
  AtomGroups g;
  g.atoms = static_cast<int>(entries.size());
  g.occupancy.resize(entries.size());
  for (int i = 0; i < g.atoms; ++i) {
    const Entry& e = entries[static_cast<size_t>(i)];
    g.occupancy[static_cast<size_t>(i)] = e.occupancy;
    if (g.groups.empty() || g.groups.back().type != e.type || g.groups.back().B != e.B)
      g.groups.push_back({e.type, e.B, i, 0});
    ++g.groups.back().count;
  }
  for (int axis = 0; axis < 3; ++axis) {
    const int n = 2 * bound[axis] + 1;
    g.phase[axis].resize(static_cast<size_t>(n) * static_cast<size_t>(g.atoms));
    for (int i = 0; i < g.atoms; ++i) {
      const Entry& e = entries[static_cast<size_t>(i)];
      const double p = axis == 0 ? e.x : axis == 1 ? e.y : e.z;
      for (int m = -bound[axis]; m <= bound[axis]; ++m) {
        // The argument reduced to one turn keeps the phase exact for large indices.
        double turn = static_cast<double>(m) * p;
        turn -= std::floor(turn);
        g.phase[axis][static_cast<size_t>(m + bound[axis]) * g.atoms + i] = std::polar(1.0, 2 * M_PI * turn);
      }
    }
  }
  return g;
}

}  // namespace

void TRecipLattice::CalculateScatteringFactors() {
  if (mCalculating || !mCrystal) return;
  mCalculating = true;
  const int32_t bound[3] = {mHMax, mKMax, mLMax};
  const long count = (2L * mHMax + 1) * (2L * mKMax + 1) * (2L * mLMax + 1);
  // The new table is filled apart and installed only when complete.
  std::unique_ptr<TReflection[]> table(new TReflection[count]);
  const AtomGroups atoms = GroupAtoms(*mCrystal, mScatteringFactorCount, bound);
  const int N = atoms.atoms;
  const double K = mCellVolume > 0 ? kPotentialFactor / mCellVolume : 0.0;
  const double gMax2 = static_cast<double>(mMaxGVector) * mMaxGVector;
  const double as = mAStar, bs = mBStar, cs = mCStar;
  const double cAl = mCosAlphaStar, cBe = mCosBetaStar, cGa = mCosGammaStar;
  const bool reportProgress = 8.0 * mHMax * mKMax * mLMax * std::max(N, 1) >= 10001;
  float maximum = -1;

  std::vector<double> klRe(static_cast<size_t>(N)), klIm(static_cast<size_t>(N));
  std::vector<float> fe(atoms.groups.size());
  const int rowLength = 2 * mHMax + 1;
  long index = 0;
  for (int l = -mLMax; l <= mLMax; ++l) {
    const std::complex<double>* pl = atoms.phase[2].data() + static_cast<size_t>(l + mLMax) * N;
    for (int k = -mKMax; k <= mKMax; ++k, index += rowLength) {
      const std::complex<double>* pk = atoms.phase[1].data() + static_cast<size_t>(k + mKMax) * N;
      // g^2 = A h^2 + B h + C along the row.
      const double A = as * as;
      const double Bq = 2 * as * (k * bs * cGa + l * cs * cBe);
      const double C = k * k * bs * bs + l * l * cs * cs + 2.0 * k * l * bs * cs * cAl;
      bool rowPrepared = false;
      for (int h = -mHMax; h <= mHMax; ++h) {
        TReflection& r = table[index + h + mHMax];
        r.h = static_cast<int16_t>(h);
        r.k = static_cast<int16_t>(k);
        r.l = static_cast<int16_t>(l);
        const double g2 = std::max(0.0, A * h * h + Bq * h + C);
        r.g2 = static_cast<float>(g2);
        if (g2 > gMax2) continue;  // vg stays 0
        r.g = static_cast<float>(std::sqrt(g2));
        if (!rowPrepared) {
          for (int i = 0; i < N; ++i) {
            const std::complex<double> c = pk[i] * pl[i] * atoms.occupancy[static_cast<size_t>(i)];
            klRe[static_cast<size_t>(i)] = c.real();
            klIm[static_cast<size_t>(i)] = c.imag();
          }
          rowPrepared = true;
        }
        const std::complex<double>* ph = atoms.phase[0].data() + static_cast<size_t>(h + mHMax) * N;
        double re = 0, im = 0;
        for (size_t gi = 0; gi < atoms.groups.size(); ++gi) {
          const AtomGroups::Group& grp = atoms.groups[gi];
          const float f = form(r.g2, 0, grp.B, grp.type);
          double sr = 0, si = 0;
          const int end = grp.first + grp.count;
          for (int i = grp.first; i < end; ++i) {
            const double er = ph[i].real(), ei = ph[i].imag();
            const double cr = klRe[static_cast<size_t>(i)], ci = klIm[static_cast<size_t>(i)];
            sr += er * cr - ei * ci;
            si += er * ci + ei * cr;
          }
          re += f * sr;
          im += f * si;
        }
        r.vg = static_cast<float>(K * std::sqrt(re * re + im * im));
        if (r.vg > maximum && !(mPatternType == kRingPattern && g2 == 0)) maximum = r.vg;
      }
    }
    if (reportProgress) {
      const int percent = static_cast<int>(std::lround(100.0 * (l + mLMax + 1) / (2 * mLMax + 1)));
      WriteInfo(QString::asprintf("Calc. Struct. Factors %d%%", percent).toLatin1().constData());
    }
  }
  if (reportProgress) WriteInfo("");
  mPickedReflection = nullptr;  // it pointed into the table being replaced
  mReflections = std::move(table);
  mReflectionCount = count;
  mTableGVector = mMaxGVector;
  mMaxStructureFactor = maximum;
  mCalculating = false;
}
