#pragma once
// The entry of a benchmark program without widgets: the resources, an
// application, numbers in the C locale, messages that go nowhere and the
// element tables.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <clocale>
#include <functional>

#include "core/SilentMessages.h"
#include "core/UserMessages.h"
#include "formats/AtomData.h"

extern int qInitResources_Quarvel();


// `context`, when given, runs once the options are read (custom context lines).
inline int RunCoreBenchmarks(int argc, char** argv, const std::function<void()>& context = {}) {
  qInitResources_Quarvel();
  QCoreApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  TSilentMessageHandler silent;
  SetUserMessageHandler(&silent);
  LoadAtomData();
  benchmark::Initialize(&argc, argv);
  if (context) context();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  SetUserMessageHandler(nullptr);
  return 0;
}
