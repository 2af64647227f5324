// The MPEG-1 decoding routine over a file of any bytes: every frame it gets out
// is written as a PGM picture to one file name of the run's folder.
#include "fuzz/FuzzSupport.h"
#include "movie/CodingExamples.h"

#include <QFile>
#include <cstdio>

namespace {
QByteArray gPicture;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSetUp();
  // The routine reports its progress on standard output.
  if (!std::freopen("/dev/null", "w", stdout)) return 0;
  gPicture = QFile::encodeName(FuzzFolder() + QStringLiteral("/frame.pgm"));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray path = QFile::encodeName(FuzzWriteFile(QStringLiteral("movie.m1v"), data, size));
  video_decode_example(gPicture.constData(), path.constData());
  return 0;
}
