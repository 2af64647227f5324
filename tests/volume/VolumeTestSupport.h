#pragma once
// Helpers of the volume tests: numpy, scipy and mrcfile through /usr/bin/python3 as
// the reference, deterministic values, stacks that are deleted whole, raw float files.

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cstring>
#include <memory>
#include <vector>

#include "volume/TArray3D.h"
#include "volume/TImageStack.h"

// Deterministic values in [-1, 1) (a small linear congruential sequence).
inline std::vector<float> VolumeValues(std::size_t n, unsigned seed = 4242u) {
  std::vector<float> v(n);
  unsigned s = seed;
  for (auto& x : v) {
    s = s * 1664525u + 1013904223u;
    x = static_cast<float>((s >> 8) & 0xFFFF) / 32768.0f - 1.0f;
  }
  return v;
}

inline std::vector<float> Floats(const TArray3D& a) {
  return std::vector<float>(a.data, a.data + a.FloatCount());
}

// True when /usr/bin/python3 imports the modules (e.g. "numpy, scipy.ndimage").
inline bool PythonHas(const QString& modules) {
  QProcess p;
  p.start("/usr/bin/python3", {"-c", "import " + modules});
  return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Runs a python script with numpy as np. The script reads the input floats from the
// file named by the variable `inp` (float32, native order) and writes its answer as
// float32 to `out`; returns the answer (empty on failure, with the output in *log).
inline std::vector<float> PythonFloats(const std::vector<float>& input, const QString& script,
                                       QString* log = nullptr) {
  QTemporaryDir dir;
  const QString in = dir.filePath("in.f32"), out = dir.filePath("out.f32");
  {
    QFile f(in);
    if (!f.open(QIODevice::WriteOnly)) return {};
    f.write(reinterpret_cast<const char*>(input.data()), static_cast<qint64>(input.size() * sizeof(float)));
  }
  const QString program = "import numpy as np\ninp = r'" + in + "'\nout = r'" + out + "'\n" + script;
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start("/usr/bin/python3", {"-c", program});
  p.waitForFinished(120000);
  if (log) *log = QString::fromUtf8(p.readAll());
  QFile f(out);
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = f.readAll();
  std::vector<float> result(static_cast<std::size_t>(bytes.size()) / sizeof(float));
  std::memcpy(result.data(), bytes.constData(), result.size() * sizeof(float));
  return result;
}

// Index of buffer position (x, y, z) of an nx x ny array (elements, not floats).
inline int64_t At(const TArray3D& a, int x, int y, int z) {
  return x + static_cast<int64_t>(a.nx) * (y + static_cast<int64_t>(a.ny) * z);
}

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
