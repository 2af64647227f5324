// Movies on FFmpeg: the recorder and the "Create Movie" dialog behind the
// recording windows, and Play Movie.
#include "core/MovieRecorder.h"
#include "movie/MovieLibrary.h"

extern "C" __attribute__((visibility("default"))) void QuarvelInstallModule() {
  InstallMovieLibrary();
  SetMoviePlayer([] { PlayMovieWithDialog(); });
}
