// The parse cache of a CIF file: a cache written for a fixture, then damaged
// in every way the fuzzer finds, must be refused or loaded, never trusted into
// a crash or an allocation without bound.
#include "cif/CifFile.h"
#include "fuzz/FuzzSupport.h"

#include <QFile>
#include <cstdio>
#include <string>

namespace {
std::string gSource, gCache;
QByteArray gGenuine;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSetUp();
  QFile fixture(FuzzSourcePath("tests/cif/data/road_small.cif"));
  if (!fixture.open(QIODevice::ReadOnly)) return 0;
  gSource = QFile::encodeName(FuzzWriteFile(QStringLiteral("source.cif"), fixture.readAll())).toStdString();
  CifFile file;
  file.ReadFile(gSource.c_str(), nullptr, 0);
  CifWaitForCacheWrites();
  CifString cacheFile, cacheFolder;
  GetPermanentFileName(CifString(gSource.c_str(), 1), CifString(), 0, &cacheFile, &cacheFolder);
  gCache.assign(cacheFile._text ? cacheFile._text : "", cacheFile._length);
  QFile cache(QFile::decodeName(gCache.c_str()));
  if (cache.open(QIODevice::ReadOnly)) gGenuine = cache.readAll();
  CifFile again;
  if (gGenuine.isEmpty() || again.PermanentRead(gSource.c_str(), nullptr, nullptr, 0) != 1)
    std::fprintf(stderr, "fuzz_cif_cache: the genuine cache %s does not load\n", gCache.c_str());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (gCache.empty()) return 0;
  const QByteArray damaged = FuzzDamage(gGenuine, data, size);
  QFile cache(QFile::decodeName(gCache.c_str()));
  if (!cache.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
  cache.write(damaged);
  cache.close();
  CifFile file;
  file.PermanentRead(gSource.c_str(), nullptr, nullptr, 0);
  return 0;
}
