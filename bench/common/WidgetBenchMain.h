#pragma once
// The entry of a benchmark program that draws: the resources, an application
// with widgets, numbers in the C locale and the element tables.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <clocale>

#include "formats/AtomData.h"
#include "numeric/ArrayAllocator.h"

extern int qInitResources_Quarvel();

// With no display to reach (a shell over ssh, CI) the widgets draw offscreen
// instead of aborting the run.
inline void DrawOffscreenWithoutDisplay() {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
      qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
}

inline int RunWidgetBenchmarks(int argc, char** argv) {
  // The program's own heap settings (program/main.cpp), so that freed frame
  // arrays are reused as they are there.
  UseAllocatorSettingsForLargeArrays();
  qInitResources_Quarvel();
  DrawOffscreenWithoutDisplay();
  QApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  LoadAtomData();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
