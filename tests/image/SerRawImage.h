#pragma once
// The first element of a little-endian SER image file read with plain code, as
// a check on the reader: the values as stored, whose first row is the bottom
// row of the picture as it was acquired.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace serraw {

struct Element {
  int width = 0, height = 0;
  std::vector<double> stored;  // row after row, as in the file
  bool ok = false;

  // The picture the right way up: its row y is the file's row height - 1 - y.
  double upright(int x, int y) const { return stored[size_t(height - 1 - y) * size_t(width) + size_t(x)]; }
};

template <typename T>
T At(const QByteArray& b, int64_t at) {
  T v{};
  if (at >= 0 && at + int64_t(sizeof(T)) <= b.size()) std::memcpy(&v, b.constData() + at, sizeof(T));
  return v;
}

inline Element Read(const QString& path) {
  Element e;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return e;
  const QByteArray b = f.readAll();
  const bool wide = At<uint16_t>(b, 4) >= 0x0220;  // 64-bit offsets
  int64_t pos = 22 + (wide ? 8 : 4);
  const int32_t dims = At<int32_t>(b, pos);
  pos += 4;
  for (int d = 0; d < dims; ++d) {
    pos += 4 + 8 + 8 + 4;
    pos += 4 + At<int32_t>(b, pos);  // description
    pos += 4 + At<int32_t>(b, pos);  // units
  }
  const int64_t data = wide ? At<int64_t>(b, pos) : At<int32_t>(b, pos);
  // Calibration x and y (8 + 8 + 4 bytes each), type, sizes.
  const int16_t type = At<int16_t>(b, data + 40);
  e.width = At<int32_t>(b, data + 42);
  e.height = At<int32_t>(b, data + 46);
  const int64_t values = data + 50;
  const int64_t n = int64_t(e.width) * e.height;
  for (int64_t i = 0; i < n; ++i) {
    double v = 0;
    switch (type) {
      case 1: v = At<uint8_t>(b, values + i); break;
      case 2: v = At<uint16_t>(b, values + 2 * i); break;
      case 3: v = At<uint32_t>(b, values + 4 * i); break;
      case 4: v = At<int8_t>(b, values + i); break;
      case 5: v = At<int16_t>(b, values + 2 * i); break;
      case 6: v = At<int32_t>(b, values + 4 * i); break;
      case 7: v = At<float>(b, values + 4 * i); break;
      case 8: v = At<double>(b, values + 8 * i); break;
      default: return e;
    }
    e.stored.push_back(v);
  }
  e.ok = n > 0 && values + n <= b.size();
  return e;
}

// Means of the four quadrants of a w x h picture given by value(x, y):
// top-left, top-right, bottom-left, bottom-right.
template <typename F>
std::array<double, 4> Quadrants(int w, int h, F value) {
  std::array<double, 4> sum{}, count{};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int q = (y < h / 2 ? 0 : 2) + (x < w / 2 ? 0 : 1);
      sum[size_t(q)] += value(x, y);
      count[size_t(q)] += 1;
    }
  for (size_t q = 0; q < 4; ++q) sum[q] /= count[q];
  return sum;
}

}  // namespace serraw
