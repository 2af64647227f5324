// Slicing a crystal's cell into structure files along c: the proposed count,
// the file names, the files byte for byte, atoms left out, cancelled dialogs.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRect>
#include <QSettings>
#include <QTemporaryDir>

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
  EXPECT_TRUE(ScriptedMessages().messages().empty());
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
  crystal->basisAtoms[1].visibility = 0.5f;  // dimmed: never written
  ScriptedMessages().rangeAnswers = {2};
  ScriptedMessages().fileAnswers = {Out("Cu_")};
  crystal->SliceUnitCell();
  ASSERT_EQ(ScriptedMessages().messages().size(), 1u);
  EXPECT_EQ(ScriptedMessages().messages()[0], "There were 1 atoms that were not included in the slicing");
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
