#include "program/ModuleStandIns.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <stdexcept>

#include "app/DatabaseSearchWindowMaker.h"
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

}  // namespace

void InstallModuleStandIns() {
  SetMovieRecorderMaker(&MakeRecorderThroughModule);
  SetCreateMovieDialogRunner(&RunMovieDialogThroughModule);
  SetMoviePlayer(&PlayMovie);
  SetDatabaseSearchWindowMaker(&OpenDatabaseSearch);
  SetHDF5Inspector(&InspectHDF5);
  SetVolumeRenderingMaker(&RenderVolume);
}
