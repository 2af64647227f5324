#pragma once
// Helpers of the volume tests: python3 with numpy and mrcfile as the oracle,
// stacks that are deleted whole, raw float files.

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <cstring>
#include <memory>
#include <vector>

#include "volume/TImageStack.h"

inline bool PythonHasMrcfile() {
  QProcess p;
  p.start("/usr/bin/python3", {"-c", "import mrcfile, numpy"});
  return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Runs a script; its standard output, trimmed. *ok tells whether it exited with 0.
inline QString RunPython(const QString& script, bool* ok = nullptr) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start("/usr/bin/python3", {"-c", script});
  const bool finished = p.waitForFinished(120000);
  if (ok) *ok = finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
  return QString::fromUtf8(p.readAll()).trimmed();
}

// Little-endian float32 values of a file.
inline std::vector<float> ReadFloats(const QString& path) {
  QFile f(path);
  std::vector<float> out;
  if (!f.open(QIODevice::ReadOnly)) return out;
  const QByteArray bytes = f.readAll();
  out.resize(size_t(bytes.size()) / 4);
  std::memcpy(out.data(), bytes.constData(), out.size() * 4);
  return out;
}

struct StackDeleter {
  void operator()(TImageStack* s) const { delete s; }
};
using StackPtr = std::unique_ptr<TImageStack, StackDeleter>;

// A stack of n real (or complex) w x h slices, value (z, y, x) = 100 z + 10 y + x
// (imaginary part: its negative).
inline StackPtr PatternStack(int n, int w, int h, bool complex = false) {
  StackPtr stack(new TImageStack);
  for (int z = 0; z < n; ++z) {
    auto* slice = new TStackImage(stack.get(), w, h, complex ? kComplexFloatData : kFloatData);
    float* d = slice->pixelArray->data;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const float v = float(100 * z + 10 * y + x);
        const size_t i = size_t(y) * w + x;
        if (complex) {
          d[2 * i] = v;
          d[2 * i + 1] = -v;
        } else {
          d[i] = v;
        }
      }
    slice->pixelArray->MarkStatisticsChanged();
    if (!stack->AddImage(slice)) delete slice;
  }
  return stack;
}
