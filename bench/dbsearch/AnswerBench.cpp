// Reading a large OPTIMADE search answer: 10^4 structures, about 3.8 MB, from
// the bytes to the merged result rows, beside Python's json.loads plus the same
// row list (bench/dbsearch/answer_peer.py) on the same file.
//
// Run from a Release build, one run:
//   build-rel/bench/bench_dbsearch
// Goal: the merged entries <= 1.5 x json.loads + rows (best of 5 each).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "bench/common/PythonPeer.h"
#include "dbsearch/DatabaseAnswers.h"

namespace {

// The file name in AnswerPath spells out 10000 as well, so the two must change together.
constexpr int kEntries = 10000;

QString AnswerPath() { return QDir::tempPath() + QStringLiteral("/quarvel-bench-optimade-10000.json"); }

// The answer, made once: formulas and groups repeat so the merge has work.
QByteArray Answer() {
  // The first call builds the bytes and writes the file; later calls return the kept bytes and
  // touch no file.
  static QByteArray bytes;
  if (!bytes.isEmpty()) return bytes;
  const char* groups[] = {"R-3c", "P4_2/mnm", "I4_1/amd", "Fm-3m", "P6_3/mmc", "Pnma", "P2_1/c", ""};
  const char* elements[] = {"Fe", "O", "Ti", "Si", "Al", "Mg", "Ca", "Na"};
  QJsonArray data;
  for (int i = 0; i < kEntries; ++i) {
    // The first element changes with every entry and the second with every eighth, so a pair of
    // elements comes round again after 64 entries.
    const QString a = elements[i % 8], b = elements[(i / 8) % 8];
    // Entry 0 has Fe twice and becomes Fe1O2; entry 8 has Fe and O and becomes Fe3O1, from 1 + 8 %
    // 3 and 8 / 64 + 1. The second element only decides the oxygen count.
    const QString formula = QStringLiteral("%1%2O%3").arg(a).arg(1 + i % 3).arg(b == a ? 2 : (i / 64) % 97 + 1);
    QJsonArray positions, species;
    for (int s = 0; s < 2; ++s) {
      positions.append(QJsonArray{0.1 * s + 0.0123 * (i % 7), 0.2 * s + 0.0456, 0.3 * s + 0.0789});
      species.append(s == 0 ? a : s == 1 ? b : QStringLiteral("O"));
    }
    QJsonObject attributes{
        {"chemical_formula_reduced", formula},
        {"chemical_formula_descriptive", formula},
        {"elements", QJsonArray{a, b, "O"}},
        {"space_group_symbol_H-M", groups[i % 8]},
        {"last_modified", "2024-01-01T00:00:00Z"},
        {"lattice_vectors", QJsonArray{QJsonArray{4.594, 0, 0}, QJsonArray{0, 4.594, 0}, QJsonArray{0, 0, 2.959}}},
        {"cartesian_site_positions", positions},
        {"species_at_sites", species}};
    // The number is padded to six digits, so entry 42 gets the id nomad-entry-000042 and no two
    // entries share one.
    data.append(QJsonObject{{"id", QStringLiteral("nomad-entry-%1").arg(i, 6, 10, QLatin1Char('0'))},
                            {"attributes", attributes}});
  }
  bytes = QJsonDocument(QJsonObject{{"data", data}, {"meta", QJsonObject{{"data_available", kEntries}}}})
              .toJson(QJsonDocument::Compact);
  QFile f(AnswerPath());
  if (f.open(QIODevice::WriteOnly)) f.write(bytes);
  return bytes;
}

// The script gets the path of the answer and not its bytes, so Answer must have written the file
// before the script reads it.
PythonPeer& Peer() {
  return PythonPeer::For(PythonPeer::Beside(__FILE__, "answer_peer.py"),
                         {"QUARVEL_BENCH_ANSWER=" + AnswerPath().toStdString()});
}

// Times parsing and merging together by hand. The bytes are fetched before the loop, and the clock
// is read while the merged list still exists, so neither making the answer nor freeing the result
// counts.
void MergedEntries(benchmark::State& state) {
  const QByteArray bytes = Answer();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    bool ok = false;
    const QList<DatabaseEntry> merged =
        DatabaseAnswers::MergeResults(DatabaseAnswers::ParseOptimadeAnswer(bytes, "nomad-lab.eu", &ok));
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (!ok || merged.isEmpty()) state.SkipWithError("not read");
    // Counts the rows left after merging, which can be fewer than the entries read.
    state.counters["rows"] = double(merged.size());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}

// Calls Answer only for the file it leaves behind; the bytes it returns are not needed here.
void PythonRows(benchmark::State& state) {
  Answer();
  PeerBench(state, Peer(), "rows");
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  auto best = [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); };
  auto row = [&](benchmark::internal::Benchmark* b) {
    // Each repetition is a single timed pass, and the added "best" statistic is the smallest of
    // the five, the figure the goal compares. MergedEntries never reads the argument, which only
    // labels its row.
    b->Arg(kEntries)->UseManualTime()->Iterations(1)->Repetitions(5)->ComputeStatistics("best", best)
        ->Unit(benchmark::kMillisecond);
  };
  row(benchmark::RegisterBenchmark("OptimadeAnswer/merged_entries", MergedEntries));
  // Rows are registered at run time so that the Python row can be left out when its peer is not
  // available.
  if (Peer().available()) row(benchmark::RegisterBenchmark("OptimadeAnswer/python_json_rows", PythonRows));
  std::printf("Answer: %s (%lld bytes)\nPeer: %s\n", AnswerPath().toLocal8Bit().constData(),
              static_cast<long long>(Answer().size()), Peer().banner().c_str());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
