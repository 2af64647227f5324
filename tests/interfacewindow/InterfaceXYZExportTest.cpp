// The interface window's XYZ export: the file holds the atoms' own positions about
// the slab centre whatever way the view was turned with the rotate tool; the view
// export follows the turn.
#include <QFile>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>

#include "app/TToolWindow.h"
#include "core/ElementTables.h"
#include "core/TAtom.h"
#include "tests/interfacewindow/SectionWindowTestSupport.h"

namespace sectionwindowtest {
namespace {

struct XYZAtom {
  QString symbol;
  double x, y, z;
};

std::vector<XYZAtom> ReadXYZ(const QString& path) {
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
  const QStringList lines = QString::fromLatin1(f.readAll()).split('\n', Qt::SkipEmptyParts);
  std::vector<XYZAtom> atoms;
  if (lines.size() < 2) return atoms;
  EXPECT_EQ(lines[1], "xyz-file");
  for (int i = 2; i < lines.size(); ++i) {
    const QStringList p = lines[i].split(' ');
    if (p.size() != 4) {
      ADD_FAILURE() << lines[i].toStdString();
      continue;
    }
    atoms.push_back({p[0], p[1].toDouble(), p[2].toDouble(), p[3].toDouble()});
  }
  EXPECT_EQ(lines[0].toInt(), int(atoms.size()));
  return atoms;
}

// The same atoms whatever their order (the file lists them by depth).
void Sort(std::vector<XYZAtom>& atoms) {
  std::sort(atoms.begin(), atoms.end(), [](const XYZAtom& a, const XYZAtom& b) {
    auto key = [](const XYZAtom& t) {
      return std::make_tuple(t.symbol, std::lround(t.x * 1000), std::lround(t.y * 1000), std::lround(t.z * 1000));
    };
    return key(a) < key(b);
  });
}

void ExpectSame(std::vector<XYZAtom> a, std::vector<XYZAtom> b, double tolerance) {
  ASSERT_EQ(a.size(), b.size());
  Sort(a);
  Sort(b);
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].symbol, b[i].symbol) << i;
    EXPECT_NEAR(a[i].x, b[i].x, tolerance) << i;
    EXPECT_NEAR(a[i].y, b[i].y, tolerance) << i;
    EXPECT_NEAR(a[i].z, b[i].z, tolerance) << i;
  }
}

using InterfaceXYZExport = SectionWindowTest;

TEST_F(InterfaceXYZExport, ATurnedViewExportsTheAtomsAtTheirOwnPositions) {
  QTemporaryDir dir;
  TInterfaceWindow* window = OpenInterface(silicon.get(), germanium.get());
  TSectionModel* model = window->Model();
  ASSERT_GT(model->screenAtomCount, 10);
  const double W2 = model->viewExtent[0] / 2, D2 = model->viewExtent[2] / 2;
  // Unturned, the view positions are the atoms' own: the expected file.
  std::vector<XYZAtom> expected;
  for (int i = 0; i < model->screenAtomCount; ++i) {
    const SAtom& s = model->screenAtoms[i];
    if (s.atom.occupancy <= 0 || s.drawingState == kDrawHidden || s.drawingState == kDrawCut) continue;
    const char* symbol = s.atom.symbol ? s.atom.symbol : ElementSymbol(s.atom.atomicNumber);
    expected.push_back({QString::fromLatin1(symbol), s.viewX - W2, s.viewY, s.viewZ - D2});
  }
  ASSERT_FALSE(expected.empty());

  gFrontWindow = window;
  ScriptedMessages().fileAnswers.push_back(dir.filePath("flat.xyz"));
  Dispatch("sXYZ");
  const std::vector<XYZAtom> flat = ReadXYZ(dir.filePath("flat.xyz"));
  ExpectSame(flat, expected, 2e-5);

  // Turned about the screen's y and x axes, as the rotate tool turns it.
  model->Rotate(30.0, kRotYAxis);
  model->Rotate(20.0, kRotXAxis);
  model->SetScreenPositions();
  window->drawingArea->update();
  ASSERT_GT(std::fabs(model->disRotMatrix(0, 0) - 1.0), 1e-3);
  gFrontWindow = window;
  ScriptedMessages().fileAnswers.push_back(dir.filePath("turned.xyz"));
  Dispatch("sXYZ");
  ExpectSame(ReadXYZ(dir.filePath("turned.xyz")), expected, 2e-5);

  // The view export follows the turn: other positions, centred on their box.
  ScriptedMessages().fileAnswers.push_back(dir.filePath("view.xyz"));
  Dispatch("vXYZ");
  const std::vector<XYZAtom> view = ReadXYZ(dir.filePath("view.xyz"));
  ASSERT_EQ(view.size(), expected.size());
  double low[3] = {1e9, 1e9, 1e9}, high[3] = {-1e9, -1e9, -1e9}, moved = 0;
  for (const XYZAtom& a : view) {
    const double p[3] = {a.x, a.y, a.z};
    for (int k = 0; k < 3; ++k) low[k] = std::min(low[k], p[k]), high[k] = std::max(high[k], p[k]);
  }
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(low[k] + high[k], 0.0, 1e-4) << k;
  std::vector<XYZAtom> sortedView = view, sortedFlat = flat;
  Sort(sortedView);
  Sort(sortedFlat);
  for (size_t i = 0; i < view.size(); ++i) moved += std::fabs(sortedView[i].x - sortedFlat[i].x);
  EXPECT_GT(moved, 1.0);
  EXPECT_TRUE(ScriptedMessages().messages().empty());
}

}  // namespace
}  // namespace sectionwindowtest
