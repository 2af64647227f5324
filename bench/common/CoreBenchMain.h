#pragma once
// The entry of a benchmark program without widgets: the resources, an
// application, numbers in the C locale, messages that go nowhere and the
// element tables.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <clocale>
#include <functional>

#include "core/UserMessages.h"
#include "formats/AtomData.h"

extern int qInitResources_Quarvel();

// Every question is declined: a benchmark shows no dialogs.
class SilentMessages : public TUserMessageHandler {
 public:
  void message(const QString&, const QString&) override {}
  void report(const QString&) override {}
  void status(const QString&) override {}
  bool question(const QString&, const QString&, const QString&, QWidget*) override { return false; }
  bool promptInteger(const QString&, int&) override { return false; }
  bool promptFloat(const QString&, double&) override { return false; }
  QString saveFileName(const TFileDialogRequest&) override { return QString(); }
  QString openFileName(const TFileDialogRequest&) override { return QString(); }
};

// `context`, when given, runs once the options are read (custom context lines).
inline int RunCoreBenchmarks(int argc, char** argv, const std::function<void()>& context = {}) {
  qInitResources_Quarvel();
  QCoreApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  SilentMessages silent;
  SetUserMessageHandler(&silent);
  LoadAtomData();
  benchmark::Initialize(&argc, argv);
  if (context) context();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  SetUserMessageHandler(nullptr);
  return 0;
}
