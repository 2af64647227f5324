#include "program/ModuleStandIns.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <stdexcept>

#include "app/DatabaseSearchWindowMaker.h"
#include "app/Printing.h"
#include "app/VersionChecker.h"
#include "core/MovieRecorder.h"
#include "image/ImageFiles.h"
#include "volume/VolumeViews.h"
#include "program/ProgramModules.h"

namespace {

// The real hook, once the module has replaced the stand-in; null when the
// module did not load (it then said why) or installed nothing.
template <class Hook>
Hook RealHook(const char* module, Hook (*get)(), Hook standIn) {
  if (!LoadProgramModule(module)) return nullptr;
  const Hook real = get();
  return real == standIn ? nullptr : real;
}

void InspectHDF5(const QString& path) {
  if (auto real = RealHook<HDF5Inspector>("hdf5", &GetHDF5Inspector, &InspectHDF5)) real(path);
}

QWidget* RenderVolume(TImage3D* volume, TImageStack* stack) {
  static bool replaced = false;
  if (replaced || !LoadProgramModule("volumerendering")) return nullptr;
  // The module's install set the real maker over this one.
  replaced = true;
  const TVolumeRenderingMaker& real = GetVolumeRenderingMaker();
  return real ? real(volume, stack) : nullptr;
}

QWidget* OpenDatabaseSearch() {
  auto real = RealHook<TDatabaseSearchWindowMaker>("dbsearch", &GetDatabaseSearchWindowMaker, &OpenDatabaseSearch);
  return real ? real() : nullptr;
}

// The movie module replaces the recorder maker and the dialog runner when it
// loads: the stand-ins then pass the call on to them.
bool LoadMovieModule() { return LoadProgramModule("movie"); }

std::unique_ptr<TMovieFrameSink> MakeRecorderThroughModule(const QString& path, int codec) {
  static bool loading = false;
  if (loading || !LoadMovieModule()) throw std::runtime_error(kNoMovieEncoderText);
  loading = true;
  return MakeMovieRecorder(path, codec);
}

bool RunMovieDialogThroughModule(QWidget* parent, QStringList& checked) {
  static bool loading = false;
  if (loading || !LoadMovieModule()) return false;
  loading = true;
  return RunCreateMovieDialog(parent, checked);
}

void PlayMovie() {
  if (auto real = RealHook<TMoviePlayer>("movie", &GetMoviePlayer, &PlayMovie)) real();
}

// Printing and the update check stand on Qt Print Support and Qt Network: their
// modules install the real ones over these. The guard stops a module that
// installed nothing from calling its stand-in again.
template <class Call>
auto ThroughModule(const char* module, bool& passing, Call call) -> decltype(call()) {
  if (passing || !LoadProgramModule(module)) return decltype(call())();
  passing = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{passing};
  return call();
}

// Surface plots come with volume rendering: the same module installs the real maker.
QWidget* PlotSurface(const QImage& heights, QSize pixels, const QString& title) {
  static bool passing = false;
  return ThroughModule("volumerendering", passing, [&]() -> QWidget* {
    const TSurfacePlotMaker real = GetSurfacePlotMaker();
    return real ? real(heights, pixels, title) : nullptr;
  });
}

TPrinting PrintingStandIn() {
  TPrinting printing;
  printing.print = [](const TPrintJob& job) {
    static bool passing = false;
    return ThroughModule("print", passing, [&] { return PrintWithDialog(job); });
  };
  printing.preview = [](const TPrintJob& job) {
    static bool passing = false;
    ThroughModule("print", passing, [&] { PreviewPrint(job); });
  };
  printing.pdf = [](const QString& path, const TPagePainter& paint) {
    static bool passing = false;
    return ThroughModule("print", passing, [&] { return PrintToPdf(path, paint); });
  };
  return printing;
}

QObject* FetchUpdateThroughModule(const QUrl& url, QObject* parent) {
  static bool passing = false;
  return ThroughModule("updatecheck", passing, [&]() -> QObject* {
    const TUpdateFetcher real = GetUpdateFetcher();
    return real ? real(url, parent) : nullptr;
  });
}

}  // namespace

void InstallModuleStandIns() {
  SetPrinting(PrintingStandIn());
  SetUpdateFetcher(&FetchUpdateThroughModule);
  SetMovieRecorderMaker(&MakeRecorderThroughModule);
  SetCreateMovieDialogRunner(&RunMovieDialogThroughModule);
  SetMoviePlayer(&PlayMovie);
  SetDatabaseSearchWindowMaker(&OpenDatabaseSearch);
  SetHDF5Inspector(&InspectHDF5);
  SetVolumeRenderingMaker(&RenderVolume);
  SetSurfacePlotMaker(&PlotSurface);
}
