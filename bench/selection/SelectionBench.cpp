// The atom test of each 3D selection over 10^4, 10^5 and 10^6 atoms: random
// points in a 20 A cube against a cuboid, an oval prism, an ellipsoid and a
// concave polygon prism, each turned out of the axes as in a rotated view.
// Reports items (atoms) per second; the time per atom should not grow with n.
// selection_peer.py runs the same tests with numpy and matplotlib.
//
// Run from a Release build: build-folder/bench/bench_selection

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "selection/T3DOvalSelection.h"
#include "selection/T3DPolygonSelection.h"
#include "selection/T3DSelection.h"

namespace {

// A turn about (1, 2, 3) by 0.7 rad and a shift to the middle of the cube.
FPoint3D Place(double x, double y, double z) {
  const double ax = 1 / std::sqrt(14.0), ay = 2 / std::sqrt(14.0), az = 3 / std::sqrt(14.0), t = 0.7;
  const double c = std::cos(t), s = std::sin(t), k = (ax * x + ay * y + az * z) * (1 - c);
  return FPoint3D(x * c + (ay * z - az * y) * s + ax * k + 10, y * c + (az * x - ax * z) * s + ay * k + 10,
                  z * c + (ax * y - ay * x) * s + az * k + 10);
}

std::vector<FPoint3D> Points(long n) {
  std::mt19937_64 random(42);
  std::uniform_real_distribution<double> u(0, 20);
  std::vector<FPoint3D> points(static_cast<size_t>(n));
  for (FPoint3D& p : points) p = FPoint3D(u(random), u(random), u(random));
  return points;
}

std::unique_ptr<T3DSelection> Shape(int kind) {
  Qt::KeyboardModifiers none = Qt::NoModifier;
  switch (kind) {
    case 0: {
      FVolume box;
      const double xs[4] = {-6, 6, 6, -6}, ys[4] = {-4, -4, 4, 4};
      for (int k = 0; k < 8; ++k) {
        const FPoint3D p = Place(xs[k % 4], ys[k % 4], k < 4 ? -5 : 5);
        box.x[k] = float(p.x), box.y[k] = float(p.y), box.z[k] = float(p.z);
      }
      return std::make_unique<T3DCuboidSelection>(box, nullptr);
    }
    case 1: {
      auto s = std::make_unique<T3DOvalSelection>(QPoint(0, 0), none, nullptr);
      const double xs[4] = {-6, 0, 6, 0}, ys[4] = {0, -4, 0, 4};
      for (int k = 0; k < 8; ++k) s->selectionVolume->setCorner(k, Place(xs[k % 4], ys[k % 4], k < 4 ? -5 : 5));
      return s;
    }
    case 2: {
      auto s = std::make_unique<T3DEllipsoidSelection>(QPoint(0, 0), none, nullptr);
      const FPoint3D ends[6] = {{-6, 0, 0}, {0, -4, 0}, {6, 0, 0}, {0, 4, 0}, {0, 0, 5}, {0, 0, -5}};
      for (int k = 0; k < 6; ++k) s->selectionVolume->setCorner(k, Place(ends[k].x, ends[k].y, ends[k].z));
      s->selectionCentre = Place(0, 0, 0);
      return s;
    }
    default: {
      auto s = std::make_unique<T3DPolygonSelection>(QPoint(0, 0), none, nullptr);
      const double xs[5] = {-6, 6, 0, 6, -6}, ys[5] = {-6, -6, 0, 6, 6};
      s->selectionVolume->corners.clear();
      for (double z : {-5.0, 5.0})
        for (int k = 0; k < 5; ++k) s->selectionVolume->corners.append(Place(xs[k], ys[k], z));
      s->defined = true;
      return s;
    }
  }
}

void InsideTest(benchmark::State& state, int kind) {
  const std::vector<FPoint3D> points = Points(state.range(0));
  std::unique_ptr<T3DSelection> shape = Shape(kind);
  TSelectionVolume* volume = shape.get();  // as the crystal asks
  long inside = 0;
  for (auto _ : state) {
    inside = 0;
    for (FPoint3D p : points) inside += volume->IsInside(p, false);
    benchmark::DoNotOptimize(inside);
  }
  state.counters["inside"] = static_cast<double>(inside);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void Cuboid(benchmark::State& s) { InsideTest(s, 0); }
void OvalPrism(benchmark::State& s) { InsideTest(s, 1); }
void Ellipsoid(benchmark::State& s) { InsideTest(s, 2); }
void PolygonPrism(benchmark::State& s) { InsideTest(s, 3); }

}  // namespace

BENCHMARK(Cuboid)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(OvalPrism)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(Ellipsoid)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(PolygonPrism)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
