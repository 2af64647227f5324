// XYZ files of a cross-section: which atoms are written, where, in what form,
// and what happens when the file cannot be written.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <set>

#include "interface/TCrossSection.h"
#include "tests/common/TestSupport.h"
#include "tests/interface/CrossSectionTestSupport.h"

using namespace sectiontest;

TScriptedMessages& ScriptedMessages();

namespace {

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct XYZLine {
  QString symbol;
  double x, y, z;
};

std::vector<XYZLine> AtomLines(const QByteArray& text) {
  std::vector<XYZLine> out;
  const QList<QByteArray> lines = text.split('\n');
  for (int i = 2; i < lines.size(); ++i) {
    if (lines[i].isEmpty()) continue;
    const QList<QByteArray> f = lines[i].split(' ');
    if (f.size() != 4) return {};
    out.push_back({QString::fromLatin1(f[0]), f[1].toDouble(), f[2].toDouble(), f[3].toDouble()});
  }
  return out;
}

class CrossSectionXYZ : public ::testing::Test {
 protected:
  // The n-th screen atom (0-based) on the front face z = 0 of the slab.
  int FrontAtom(int n) {
    for (int i = 0; i < section->screenAtomCount; ++i)
      if (section->ViewAtom(section->screenAtoms[i].viewIndex)->z == 0 && n-- == 0) return i;
    return -1;
  }
  void SetUp() override {
    ScriptedMessages().clear();
    ASSERT_TRUE(dir.isValid());
    crystal = PrimitiveCubic(4.0);
    section = MakeSection(crystal.get(), {});
  }
  QTemporaryDir dir;
  std::unique_ptr<TCrystal> crystal;
  std::unique_ptr<TCrossSection> section;
};

// The slab of the 4 A cube is one repeat (4 A) deep and shows the atoms of
// both faces, z = 0 and z = 4: 12 x 12 columns of two. The file holds one
// period, the 144 atoms of the front face.
TEST_F(CrossSectionXYZ, TheSlabCentreGoesToTheOrigin) {
  ASSERT_EQ(section->screenAtomCount, 288);
  // A name outside Latin-1 must reach the file system unchanged.
  const QString path = dir.filePath(QStringLiteral("Schnitt \u03b1\u03b2 \u4e2d.xyz"));
  ASSERT_TRUE(section->SaveAsXYZFile(path));
  const QByteArray text = ReadAll(path);
  ASSERT_TRUE(text.startsWith("144\nxyz-file\n")) << text.left(40).toStdString();
  EXPECT_FALSE(text.contains('\r'));
  const auto lines = AtomLines(text);
  ASSERT_EQ(lines.size(), 144u);
  std::set<double> xs, ys, zs;
  for (const XYZLine& l : lines) {
    EXPECT_EQ(l.symbol, "Cu");
    xs.insert(l.x), ys.insert(l.y), zs.insert(l.z);
  }
  EXPECT_EQ(*xs.begin(), -22);
  EXPECT_EQ(*xs.rbegin(), 22);
  EXPECT_EQ(*ys.begin(), -22);
  EXPECT_EQ(*ys.rbegin(), 22);
  EXPECT_EQ(zs, (std::set<double>{-2}));
  EXPECT_TRUE(text.contains("\nCu -22.000000 -22.000000 -2.000000\n"));
  EXPECT_TRUE(ScriptedMessages().messages().empty());
}

TEST_F(CrossSectionXYZ, TheViewFileIsCentredOnTheBoxOfItsAtoms) {
  // Not written; the box of the rest is the same.
  section->screenAtoms[FrontAtom(5)].SetDrawingState(kDrawHidden);
  const QString path = dir.filePath("view.xyz");
  ASSERT_TRUE(section->SaveViewAsXYZFile(path));
  const auto lines = AtomLines(ReadAll(path));
  ASSERT_EQ(lines.size(), 143u);
  double lo[3] = {1e9, 1e9, 1e9}, hi[3] = {-1e9, -1e9, -1e9};
  for (const XYZLine& l : lines) {
    const double p[3] = {l.x, l.y, l.z};
    for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], p[k]), hi[k] = std::max(hi[k], p[k]);
  }
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(lo[k] + hi[k], 0, 1e-5) << k;
  EXPECT_NEAR(hi[0] - lo[0], 44, 1e-5);
}

TEST_F(CrossSectionXYZ, HiddenCutAndDeletedAtomsAreLeftOut) {
  const QString path = dir.filePath("some.xyz");
  section->screenAtoms[FrontAtom(3)].SetDrawingState(kDrawHidden);
  section->screenAtoms[FrontAtom(4)].SetDrawingState(kDrawCut);
  section->screenAtoms[FrontAtom(5)].atom.occupancy = -1;  // deleted
  section->screenAtoms[FrontAtom(6)].SetDrawingState(kDrawDimmed);  // dimmed atoms are still there
  ASSERT_TRUE(section->SaveAsXYZFile(path));
  const QByteArray text = ReadAll(path);
  EXPECT_TRUE(text.startsWith("141\nxyz-file\n"));
  EXPECT_EQ(AtomLines(text).size(), 141u);

  for (int i = 0; i < section->screenAtomCount; ++i) section->screenAtoms[i].SetDrawingState(kDrawCut);
  ASSERT_TRUE(section->SaveAsXYZFile(path));
  EXPECT_EQ(ReadAll(path), QByteArray("0\nxyz-file\n"));
}

TEST_F(CrossSectionXYZ, AFileThatCannotBeWrittenIsReportedAndTheOldOneKept) {
  const QString missing = dir.filePath("no such folder/section.xyz");
  EXPECT_FALSE(section->SaveAsXYZFile(missing));
  ASSERT_EQ(ScriptedMessages().messages().size(), 1u);
  EXPECT_TRUE(ScriptedMessages().messages()[0].contains("section.xyz"));

  // A folder in place of the file.
  ScriptedMessages().clear();
  ASSERT_TRUE(QDir(dir.path()).mkdir("taken.xyz"));
  EXPECT_FALSE(section->SaveViewAsXYZFile(dir.filePath("taken.xyz")));
  EXPECT_EQ(ScriptedMessages().messages().size(), 1u);

  // A read-only folder keeps the file that is there.
  const QString kept = dir.filePath("ro/kept.xyz");
  ASSERT_TRUE(QDir(dir.path()).mkdir("ro"));
  {
    QFile f(kept);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("old");
  }
  QFile::setPermissions(dir.filePath("ro"), QFile::ReadOwner | QFile::ExeOwner);
  ScriptedMessages().clear();
  const bool written = section->SaveAsXYZFile(kept);
  QFile::setPermissions(dir.filePath("ro"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  if (!written) {  // (root may write anyway)
    EXPECT_EQ(ReadAll(kept), QByteArray("old"));
    EXPECT_EQ(ScriptedMessages().messages().size(), 1u);
  }
}

TEST_F(CrossSectionXYZ, PositionsHaveSixDecimals) {
  auto small = PrimitiveCubic(3.0);
  auto s = MakeSection(small.get(), {{0, 0, 1, 0}, 30, 30});
  const QString path = dir.filePath("three.xyz");
  ASSERT_TRUE(s->SaveAsXYZFile(path));
  // x: tx = 13.5 mod 3 = 1.5, so x = 1.5 ... 28.5, i.e. -13.5 ... 13.5 about 15;
  // z = 0 about 1.5 (the back face z = 3 repeats it).
  EXPECT_TRUE(ReadAll(path).contains(" -1.500000\n"));
  EXPECT_TRUE(ReadAll(path).contains("Cu 1.500000 "));
}

}  // namespace

namespace {

// A depth that is no whole number of repeats has no repeated face: both faces
// are written. Two repeats keep only the front one.
TEST_F(CrossSectionXYZ, OnlyAWholeNumberOfRepeatsDropsTheBackFace) {
  struct Case {
    bool integral;
    float depth;
    int written;
    std::set<double> zs;
  } cases[] = {
      {true, 8, 288, {-4, 0}},      // 2 repeats: z = 0, 4 written, 8 left out
      {false, 6, 288, {-3, 1}},     // 6 A: z = 0 and 4, no face at 6
  };
  for (const Case& c : cases) {
    CrossSectionViewRecord record = section->viewRecord;
    record.useFixedDepth = true;
    record.useIntegralDepth = c.integral;
    record.depth = c.depth;
    ASSERT_TRUE(section->Update(record));
    const QString path = dir.filePath("depth.xyz");
    ASSERT_TRUE(section->SaveAsXYZFile(path));
    const auto lines = AtomLines(ReadAll(path));
    EXPECT_EQ(lines.size(), size_t(c.written)) << c.depth;
    std::set<double> zs;
    for (const XYZLine& l : lines) zs.insert(l.z);
    EXPECT_EQ(zs, c.zs) << c.depth;
  }
}

}  // namespace
