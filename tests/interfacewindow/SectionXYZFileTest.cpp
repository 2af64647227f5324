// File > Save As XYZ File... of a cross-section window writes one period of the
// slab along the zone: an atom on the back face z = D is the copy of one on the
// front face z = 0 and is not written again.

#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <map>

#include "tests/interfacewindow/SectionWindowTestSupport.h"

namespace sectionwindowtest {
namespace {

struct XYZAtoms {
  int declared = -1;
  std::map<long, int> perLayer;  // z in 1/1000 A -> atoms
  int lines = 0;
};

XYZAtoms ReadXYZ(const QString& path) {
  XYZAtoms out;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return out;
  const QList<QByteArray> lines = file.readAll().split('\n');
  if (lines.size() < 2 || lines[1] != "xyz-file") return out;
  out.declared = lines[0].toInt();
  for (int i = 2; i < lines.size(); ++i) {
    const QList<QByteArray> f = lines[i].split(' ');
    if (f.size() != 4) continue;
    ++out.lines;
    ++out.perLayer[std::lround(f[3].toDouble() * 1000)];
  }
  return out;
}

// Si (diamond, a = 5.431 A) cut along [1 1 1], 30 x 30 A. The repeat along
// [1 1 1] is a sqrt 3 = 9.407 A and holds six (1 1 1) atomic layers: three
// face-centring shifts of a / sqrt 3 each, times the two atoms of the basis,
// a sqrt 3 / 4 apart along [1 1 1].
// Each layer is a hexagonal net of one atom per (sqrt 3 / 2)(a / sqrt 2)^2 =
// 12.77 A^2, which in the 30 x 30 A window (face rows included) is 72 atoms:
// one period holds 6 x 72 = 432 atoms. The slab is cut with both faces, so
// the window shows 7 x 72 = 504; the file must not.
TEST_F(SectionWindowTest, SiliconSection111XYZHoldsOnePeriod) {
  CrossSectionViewRecord record = DefaultCrossSectionViewRecord(silicon.get());
  record.zoneAxis = TVector(1, 1, 1, 0);
  record.width = record.height = 30;
  auto* window = ShowCrossSection(new TCrossSection(silicon.get(), record));
  windows.push_back(window);
  QCoreApplication::processEvents();
  gFrontWindow = window;
  TSectionModel* model = window->Model();
  const double a = 5.431, repeat = a * std::sqrt(3.0);
  ASSERT_NEAR(model->viewExtent[2], repeat, 0.01);
  ASSERT_EQ(model->screenAtomCount, 504) << "the slab with both faces";

  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath("si111.xyz");
  ScriptedMessages().fileAnswers.push_back(path);
  ShowMenu("menuFILE");
  ASSERT_TRUE(Action("actionSave_As_XYZ_File")->isEnabled());
  Action("actionSave_As_XYZ_File")->trigger();
  const XYZAtoms xyz = ReadXYZ(path);
  EXPECT_EQ(xyz.declared, 432);
  EXPECT_EQ(xyz.lines, 432);
  ASSERT_EQ(xyz.perLayer.size(), 6u);
  for (const auto& [z, n] : xyz.perLayer) EXPECT_EQ(n, 72) << "layer at z = " << z / 1000.0;
  // The layers, from the front face (z = -D/2 after centring): the atom at 0
  // and its partner at (1/4, 1/4, 1/4), a sqrt 3 / 4 deeper, then the same
  // shifted by the face centrings, a / sqrt 3 each: 0, 2.352, 3.136, 5.488,
  // 6.272, 8.624 A; nothing on the back face at D = 9.407 A.
  const double expected[6] = {0, 3, 4, 7, 8, 11};  // in units of a sqrt 3 / 12
  int k = 0;
  for (const auto& [z, n] : xyz.perLayer) {
    EXPECT_NEAR(z / 1000.0 + repeat / 2, expected[k] * repeat / 12, 0.01) << k;
    ++k;
  }
  EXPECT_TRUE(ScriptedMessages().messages().empty());
}

}  // namespace
}  // namespace sectionwindowtest
