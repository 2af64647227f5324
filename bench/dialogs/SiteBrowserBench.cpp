// The site browser on a protein of 10^4 atoms (2500 glycine residues: N, CA, C,
// O; B factors per residue) against a bare QTreeWidget holding the same rows
// and texts. Each pass builds the window, shows it and lets it lay out and paint.
// The browser should stay within twice the bare tree.
//
// Run from a Release build: QT_QPA_PLATFORM=offscreen bench_dialogs

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDialog>
#include <QTreeWidget>
#include <cmath>
#include <memory>
#include <vector>

#include "core/ElementTables.h"
#include "crystal/TCrystal.h"
#include "dialogs/TSiteBrowser.h"
#include "formats/AtomData.h"

namespace {

constexpr int kResidues = 2500;

TCrystal* Protein() {
  static TCrystal* crystal = nullptr;
  if (crystal) return crystal;
  const int z[4] = {7, 6, 6, 8};
  const char* tags[4] = {"", "A", "", ""};
  auto* atoms = new TAtom[kResidues * 4];
  for (int r = 0; r < kResidues; ++r) {
    const int helix = r / 50, step = r % 50;
    const double cx = 12.0 * (helix % 7), cy = 12.0 * (helix / 7);
    const double turn = step * 100.0 * M_PI / 180.0, rise = 1.5 * step;
    for (int k = 0; k < 4; ++k) {
      TAtom& a = atoms[r * 4 + k];
      a.atomicNumber = static_cast<int16_t>(z[k]);
      a.symbol = ElementSymbol(z[k]);
      a.SetName(tags[k]);
      const double phi = turn + k * 0.6, radius = k == 3 ? 3.5 : 2.3;
      a.x = cx + radius * std::cos(phi);
      a.y = cy + radius * std::sin(phi);
      a.z = rise + 0.5 * k;
      a.debyeWaller = 0.2 + 0.01 * (r % 40);
      SetCovalentRadiusAndColor(&a);
    }
  }
  crystal = new TCrystal(atoms, kResidues * 4L);
  crystal->SetName("helices");
  // The first browser numbers the sites; the passes below see the labelled atoms.
  delete new TSiteBrowser(crystal, nullptr);
  return crystal;
}

struct Node {
  QStringList texts;
  std::vector<Node> children;
};

Node Capture(QTreeWidgetItem* item) {
  Node n;
  for (int c = 0; c < 4; ++c) n.texts << item->text(c);
  for (int i = 0; i < item->childCount(); ++i) n.children.push_back(Capture(item->child(i)));
  return n;
}

// The browser's rows as texts only.
const std::vector<Node>& ProteinRows() {
  static std::vector<Node> rows;
  if (!rows.empty()) return rows;
  TSiteBrowser browser(Protein(), nullptr);
  for (int i = 0; i < browser.treeWidget->topLevelItemCount(); ++i)
    rows.push_back(Capture(browser.treeWidget->topLevelItem(i)));
  return rows;
}

QTreeWidgetItem* Make(const Node& n) {
  auto* item = new QTreeWidgetItem(n.texts);
  QList<QTreeWidgetItem*> children;
  for (const Node& c : n.children) children << Make(c);
  item->addChildren(children);
  return item;
}

int CountRows(const std::vector<Node>& rows) {
  int n = 0;
  for (const Node& r : rows) n += 1 + CountRows(r.children);
  return n;
}

void BM_SiteBrowser(benchmark::State& state) {
  TCrystal* crystal = Protein();
  for (auto _ : state) {
    auto browser = std::make_unique<TSiteBrowser>(crystal, nullptr);
    browser->treeWidget->expandAll();
    QApplication::processEvents();
    benchmark::DoNotOptimize(browser->treeWidget->topLevelItemCount());
  }
  state.counters["rows"] = CountRows(ProteinRows());
}
BENCHMARK(BM_SiteBrowser)->Unit(benchmark::kMillisecond);

void BM_BareTreeWidget(benchmark::State& state) {
  const std::vector<Node>& rows = ProteinRows();
  for (auto _ : state) {
    auto dialog = std::make_unique<QDialog>();
    auto* tree = new QTreeWidget(dialog.get());
    tree->setColumnCount(4);
    tree->setHeaderLabels({"Site", "Show", "Color", "R[A]"});
    tree->setGeometry(0, 0, 260, 400);
    dialog->setFixedSize(260, 400);
    QList<QTreeWidgetItem*> top;
    for (const Node& n : rows) top << Make(n);
    tree->addTopLevelItems(top);
    dialog->show();
    tree->expandAll();
    QApplication::processEvents();
    benchmark::DoNotOptimize(tree->topLevelItemCount());
  }
  state.counters["rows"] = CountRows(rows);
}
BENCHMARK(BM_BareTreeWidget)->Unit(benchmark::kMillisecond);

}  // namespace
