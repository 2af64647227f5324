// Slicing a crystal's cell into structure files along c: the proposed count,
// the file names, the files byte for byte, every cell atom once (checked
// against gemmi's expansion), atoms left out, cancelled dialogs.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRect>
#include <QSettings>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <vector>

#include "formats/TCrystalStructureData.h"
#include "tests/formats/CifFixtures.h"

#include "tests/common/TestSupport.h"
#include "tests/crystal/CrystalTestSupport.h"
#include "tests/crystal/SliceFolderTest.h"

using namespace crystaltest;

namespace {

class SliceFixture : public SliceFolderTest {
 protected:
  void SetUp() override {
    SliceFolderTest::SetUp();
    ScriptedMessages().clear();
  }

  // Body-centred copper-coloured test cell: atoms at z = 0 and z = 1/2.
  std::unique_ptr<TCrystal> TwoLayers() {
    auto crystal = MakeCrystal({4, 4, 4, 90, 90, 90}, 1, {{29, 0, 0, 0}, {29, 0.5, 0.5, 0.5}});
    crystal->SetName("Cu");
    return crystal;
  }
  static QByteArray Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
};

TEST_F(SliceFixture, TwoLayersGiveTwoFilesByteForByte) {
  auto crystal = TwoLayers();
  ScriptedMessages().rangeAnswers = {2};
  ScriptedMessages().fileAnswers = {Out("Cu_")};
  crystal->SliceUnitCell();
  ASSERT_EQ(ScriptedMessages().rangeStarts, std::vector<int>{2});  // proposed: c over the 2 A gap
  auto files = ScriptedMessages().texts(TUserMessageKind::SaveFile);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0], "Base File Name");
  const QString golden = TestDataDir("crystal") + "/slices/";
  EXPECT_EQ(Read(Out("Cu_0.at")), Read(golden + "Cu_0.at"));
  EXPECT_EQ(Read(Out("Cu_1.at")), Read(golden + "Cu_1.at"));
  EXPECT_FALSE(Read(golden + "Cu_0.at").isEmpty());
  ASSERT_EQ(ScriptedMessages().messages().size(), 1u);
  EXPECT_EQ(ScriptedMessages().messages()[0],
            "2 slice files were written, Cu_0.at to Cu_1.at, with 2 of the 2 atoms of the unit cell.");
  // The crystal itself is untouched.
  for (long i = 0; i < crystal->numBasisAtoms; ++i) EXPECT_EQ(crystal->basisAtoms[i].visibility, 1.0f);
}

// Keeps the folder and filter each save dialog was opened with.
class DialogRecorder : public TScriptedMessages {
 public:
  QString directory, filter;
  QString saveFileName(const TFileDialogRequest& r) override {
    directory = r.directory;
    filter = r.filter;
    return TScriptedMessages::saveFileName(r);
  }
};

TEST_F(SliceFixture, CellLineKeepsTheCrystalsAnglesAndTheCrystalStays) {
  // A triclinic cell: the slice files keep alpha, beta and gamma in degrees.
  auto crystal = MakeCrystal({4, 5, 6, 80, 95, 110}, 1, {{29, 0.1, 0.2, 0}, {29, 0.6, 0.7, 0.5}});
  crystal->SetName("tri");
  crystal->displayWidth = crystal->displayHeight = 400;
  crystal->displayRect = QRect(0, 0, 400, 400);
  crystal->SetTransformationMatrix(crystal->zoneAxis);
  crystal->UpdateViewAtoms();
  const float scale = crystal->scale;
  const int drawn = crystal->screenAtomCount;
  const double firstX = crystal->screenAtoms[0].screenX;
  ScriptedMessages().rangeAnswers = {2};
  ScriptedMessages().fileAnswers = {Out("tri_")};
  crystal->SliceUnitCell();
  for (const char* name : {"tri_0.at", "tri_1.at"}) {
    const QList<QByteArray> lines = Read(Out(name)).split('\n');
    ASSERT_GT(lines.size(), 8) << name;
    EXPECT_EQ(lines[2], "4.000000 5.000000 3.000000 80.000000 95.000000 110.000000") << name;
    EXPECT_EQ(lines[6], "1 1") << name;  // one atom of one type per slice
  }
  EXPECT_DOUBLE_EQ(crystal->basisAtoms[0].x, 0.1);
  EXPECT_DOUBLE_EQ(crystal->basisAtoms[1].z, 0.5);
  EXPECT_EQ(crystal->scale, scale);
  EXPECT_EQ(crystal->screenAtomCount, drawn);
  EXPECT_EQ(crystal->screenAtoms[0].screenX, firstX);
}

TEST_F(SliceFixture, DialogProposesTheFolderAndTheCrystalsName) {
  auto crystal = TwoLayers();
  crystal->SetName("Si");
  DialogRecorder recorder;
  recorder.rangeAnswers = {2};
  recorder.fileAnswers = {Out("Si_")};
  SetUserMessageHandler(&recorder);
  crystal->SliceUnitCell();
  SetUserMessageHandler(&ScriptedMessages());
  EXPECT_EQ(recorder.directory, out_.path() + "/Si_");
  EXPECT_EQ(recorder.filter, "Text Files (*.at *.xyz *.cif *.ems)");
  EXPECT_TRUE(QFile::exists(Out("Si_0.at")));
  EXPECT_TRUE(QFile::exists(Out("Si_1.at")));
  EXPECT_FALSE(QFile::exists(Out("Si_2.at")));
}

TEST_F(SliceFixture, ChosenSuffixIsReplacedNotExtended) {
  auto crystal = TwoLayers();
  ScriptedMessages().rangeAnswers = {2};
  ScriptedMessages().fileAnswers = {Out("cut.at")};
  crystal->SliceUnitCell();
  EXPECT_TRUE(QFile::exists(Out("cut0.at")));
  EXPECT_TRUE(QFile::exists(Out("cut1.at")));
  EXPECT_FALSE(QFile::exists(Out("cut.at0.at")));
}

TEST_F(SliceFixture, AtomsLeftOutOfEverySliceAreReported) {
  auto crystal = TwoLayers();
  ASSERT_EQ(crystal->numAtoms, 2);
  for (int i = 0; i < crystal->numAtoms; ++i)
    if (crystal->viewAtoms[i].z > 0.25) crystal->viewAtoms[i].visibility = 0.5f;  // dimmed: never written
  ScriptedMessages().rangeAnswers = {2};
  ScriptedMessages().fileAnswers = {Out("Cu_")};
  crystal->SliceUnitCell();
  ASSERT_EQ(ScriptedMessages().messages().size(), 1u);
  EXPECT_EQ(ScriptedMessages().messages()[0],
            "2 slice files were written, Cu_0.at to Cu_1.at, with 1 of the 2 atoms of the unit cell.\n"
            "There were 1 atoms that were not included in the slicing");
}

TEST_F(SliceFixture, CancelOrOneSliceWritesNothing) {
  struct Case {
    std::deque<int> count;
    std::deque<QString> file;
    size_t messages;  // one slice says why nothing was written; a Cancel says nothing
  };
  const Case cases[] = {{{}, {"x_"}, 0}, {{1}, {"x_"}, 1}, {{2}, {}, 0}};
  for (const Case& c : cases) {
    ScriptedMessages().clear();
    auto crystal = TwoLayers();
    ScriptedMessages().rangeAnswers = c.count;
    for (const QString& f : c.file) ScriptedMessages().fileAnswers.push_back(Out(f));
    crystal->SliceUnitCell();
    EXPECT_TRUE(QDir(out_.path()).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(ScriptedMessages().messages().size(), c.messages);
  }
}

TEST_F(SliceFixture, UnwritableFolderStopsWithOneMessage) {
  auto crystal = TwoLayers();
  ScriptedMessages().rangeAnswers = {2};
  ScriptedMessages().fileAnswers = {Out("missing/Cu_")};
  crystal->SliceUnitCell();
  ASSERT_EQ(ScriptedMessages().messages().size(), 1u);
  EXPECT_EQ(ScriptedMessages().messages()[0], "Unable to open the file " + Out("missing/Cu_0.at") + " !");
}

// One atom of a slice file, back in the fractional coordinates of the cell.
struct SlicedAtom {
  QString symbol;
  double x, y, z;
};

// The atoms of the slice files base0.at .. base(n-1).at, each slice's z put back
// into the cell; the count of each file in counts.
std::vector<SlicedAtom> ReadSlices(const QString& base, int n, std::vector<int>& counts) {
  std::vector<SlicedAtom> atoms;
  counts.clear();
  for (int j = 0; j < n; ++j) {
    QFile f(base + QString::number(j) + ".at");
    if (!f.open(QIODevice::ReadOnly)) {
      ADD_FAILURE() << "no slice " << j;
      return atoms;
    }
    const QList<QByteArray> lines = f.readAll().split('\n');
    const int count = lines.value(6).split(' ').value(0).toInt();
    counts.push_back(count);
    for (int i = 0; i < count; ++i) {
      const QList<QByteArray> w = lines.value(7 + i).split(' ');
      if (w.size() < 5) {
        ADD_FAILURE() << "short atom line in slice " << j;
        continue;
      }
      atoms.push_back({QString::fromLatin1(w[1]), w[2].toDouble(), w[3].toDouble(), (j + w[4].toDouble()) / n});
    }
  }
  return atoms;
}

// The atoms of a unit cell as gemmi expands the CIF: "El x y z" in [0, 1).
std::vector<SlicedAtom> GemmiCell(const QString& cif, bool* skipped) {
  *skipped = false;
  QTemporaryDir dir;
  const QString path = dir.filePath("cell.cif");
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(cif.toLatin1()) < 0) return {};
  f.close();
  const char* script =
      "import sys, gemmi\n"
      "st = gemmi.read_small_structure(sys.argv[1])\n"
      "w = lambda v: 0.0 if abs(v % 1.0 - 1.0) < 1e-9 else v % 1.0\n"
      "for s in st.get_all_unit_cell_sites():\n"
      "    print(s.element.name, repr(w(s.fract.x)), repr(w(s.fract.y)), repr(w(s.fract.z)))\n";
  QProcess python;
  python.start("/usr/bin/python3", {"-c", script, path});
  if (!python.waitForFinished(60000) || python.exitCode() != 0) {
    const QByteArray err = python.readAllStandardError();
    if (err.contains("No module named") || python.error() == QProcess::FailedToStart) {
      *skipped = true;
      return {};
    }
    ADD_FAILURE() << err.constData();
    return {};
  }
  std::vector<SlicedAtom> atoms;
  for (const QString& line : QString::fromUtf8(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
    const QStringList w = line.split(' ');
    if (w.size() == 4) atoms.push_back({w[0], w[1].toDouble(), w[2].toDouble(), w[3].toDouble()});
  }
  return atoms;
}

// Same element, same place (within 1e-4 of the cell, across its faces).
bool SamePlace(const SlicedAtom& p, const SlicedAtom& q) {
  auto near = [](double u, double v) {
    const double d = std::fabs(u - v);
    return std::min(d, 1.0 - d) < 1e-4;
  };
  return p.symbol.compare(q.symbol, Qt::CaseInsensitive) == 0 && near(p.x, q.x) && near(p.y, q.y) && near(p.z, q.z);
}

// Calcite (R -3 c, hexagonal axes) holds 30 atoms in its cell, 6, 9, 6 and 9
// in the quarters of c. Sliced in four, the files hold exactly those atoms,
// each once, as gemmi expands the same CIF.
TEST_F(SliceFixture, CalciteInFourSlicesHoldsEveryCellAtomOnce) {
  TCrystalStructureData data(QByteArray(kCalciteHexagonal), "calcite.cif");
  std::unique_ptr<TCrystal> calcite(data.createCrystal());
  ASSERT_TRUE(calcite);
  calcite->SetName("calcite");
  bool skipped = false;
  const std::vector<SlicedAtom> expected = GemmiCell(QString::fromLatin1(kCalciteHexagonal), &skipped);
  if (skipped) GTEST_SKIP() << "no gemmi for /usr/bin/python3";
  ASSERT_EQ(expected.size(), 30u);

  ScriptedMessages().rangeAnswers = {4};
  ScriptedMessages().fileAnswers = {Out("calcite_")};
  calcite->SliceUnitCell();
  // Proposed from the cell atoms: their layers lie c/12 apart.
  ASSERT_EQ(ScriptedMessages().rangeStarts, std::vector<int>{12});
  std::vector<int> counts;
  const std::vector<SlicedAtom> sliced = ReadSlices(Out("calcite_"), 4, counts);
  EXPECT_EQ(counts, (std::vector<int>{6, 9, 6, 9}));
  ASSERT_EQ(sliced.size(), expected.size());
  std::vector<bool> used(expected.size(), false);
  for (const SlicedAtom& atom : sliced) {
    size_t k = 0;
    while (k < expected.size() && (used[k] || !SamePlace(atom, expected[k]))) ++k;
    ASSERT_LT(k, expected.size()) << atom.symbol.toStdString() << " at " << atom.x << ", " << atom.y << ", " << atom.z
                                  << " is no cell atom, or a second copy of one";
    used[k] = true;
  }
  EXPECT_FALSE(QFile::exists(Out("calcite_4.at")));
  // Each file declares P 1 and the thickness of a quarter of c.
  const QList<QByteArray> lines = Read(Out("calcite_1.at")).split('\n');
  EXPECT_EQ(lines.value(2).split(' ').value(2).toDouble(), calcite->c / 4);
  ASSERT_EQ(ScriptedMessages().messages().size(), 1u);
  EXPECT_EQ(ScriptedMessages().messages()[0],
            "4 slice files were written, calcite_0.at to calcite_3.at, with 30 of the 30 atoms of the unit cell.");
}

// Rutile (P 42/m n m): a basis all at z = 0, a cell with layers at 0 and 1/2.
// Two slices are proposed and each holds one Ti and two O.
TEST_F(SliceFixture, RutileAlongCIsCutInTwoLayers) {
  auto rutile = MakeCrystal({4.5937, 4.5937, 2.9587, 90, 90, 90}, 136, {{22, 0, 0, 0}, {8, 0.3053, 0.3053, 0}});
  rutile->SetName("TiO2");
  ASSERT_EQ(rutile->numAtoms, 6);
  ScriptedMessages().rangeAnswers = {2};
  ScriptedMessages().fileAnswers = {Out("TiO2_")};
  rutile->SliceUnitCell();
  ASSERT_EQ(ScriptedMessages().rangeStarts, std::vector<int>{2});
  std::vector<int> counts;
  const std::vector<SlicedAtom> sliced = ReadSlices(Out("TiO2_"), 2, counts);
  EXPECT_EQ(counts, (std::vector<int>{3, 3}));
  int titanium[2] = {0, 0};
  for (const SlicedAtom& atom : sliced)
    if (atom.symbol == "Ti") ++titanium[atom.z > 0.25 ? 1 : 0];
  EXPECT_EQ(titanium[0], 1);
  EXPECT_EQ(titanium[1], 1);
}

TEST(SliceCount, WidestGapDecidesTheProposal) {
  struct Case {
    std::vector<double> z;
    int proposed;
  };
  const Case cases[] = {{{0, 0.5}, 2}, {{0, 0.25, 0.5, 0.75}, 4}, {{0, 0.1, 0.5}, 2}, {{0.3}, 1}, {{0.2, 0.2}, 1}};
  for (const Case& c : cases) {
    std::vector<TAtom> atoms(c.z.size());
    for (size_t i = 0; i < c.z.size(); ++i) atoms[i].z = c.z[c.z.size() - 1 - i];  // reversed
    sortOnAscendingZ(atoms.data(), static_cast<int>(atoms.size()));
    for (size_t i = 1; i < atoms.size(); ++i) EXPECT_LE(atoms[i - 1].z, atoms[i].z);
    EXPECT_EQ(ProposedSliceCount(atoms.data(), static_cast<int>(atoms.size()), 4.0), c.proposed);
  }
}

}  // namespace
