// The FFT wisdom file in the cache folder: a file the program wrote, then
// damaged, is read before a plan is made. FFTW aborts on some damaged wisdom, so
// what reaches it must have passed the file's check.
#include "fuzz/FuzzSupport.h"
#include "numeric/FFTPlans.h"

#include <QFile>
#include <vector>

namespace {
QString gPath;
QByteArray gGenuine;
std::vector<fftwf_complex> gBuffer(4096);
int gNextLength = 0;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSetUp();
  gPath = FuzzFolder() + QStringLiteral("/fftw-wisdom-float");
  SetFFTWisdomPath(gPath);
  // One measured plan writes a genuine file. Then the plan cache is filled (with
  // split plans, which are only estimated), so each input's length is planned
  // anew, once and not kept, and the wisdom file is read before it.
  ReleasePlan(AcquireComplexPlan(12, 1, FFTW_FORWARD, gBuffer.data()));
  for (int n = 1; CachedFFTPlanCount() < 256 && n < 4096; ++n) {
    float* ri = reinterpret_cast<float*>(gBuffer.data());
    ReleasePlan(AcquireSplitPlan(n, 1, 2, 2L * n, ri, ri + 1));
  }
  QFile file(gPath);
  if (file.open(QIODevice::ReadOnly)) gGenuine = file.readAll();
  gNextLength = 300;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzWriteFile(QStringLiteral("fftw-wisdom-float"), FuzzDamage(gGenuine, data, size));
  SetFFTWisdomPath(gPath);
  gNextLength = gNextLength >= 4000 ? 300 : gNextLength + 1;
  ReleasePlan(AcquireComplexPlan(gNextLength, 1, FFTW_FORWARD, gBuffer.data()));
  return 0;
}
