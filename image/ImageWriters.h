#pragma once
// Options of TImage::DoFile and the file-writing helpers the image writers share.

#include <QString>
#include <cstdint>
#include <cstdio>
#include <limits>

// What DoFile writes for a complex pixel: first 0 modulus, 1 modulus square,
// 2 phase, 3 real and imaginary part; second: phase in radians (0) or degrees.
struct TPrintFileOptionRec {
  int32_t complexOutput = 1;
  int32_t phaseInDegrees = 0;
};
extern TPrintFileOptionRec gPrintFileOptionRec;

// Writes a file through a temporary file beside it, renamed over the target
// only when every byte went out; a target that is no regular file (a device)
// is written in place. Destroyed uncommitted, it leaves the target alone.
class TImageFileSink {
 public:
  explicit TImageFileSink(const QString& path);
  ~TImageFileSink();
  TImageFileSink(const TImageFileSink&) = delete;
  TImageFileSink& operator=(const TImageFileSink&) = delete;

  // A stdio stream to write; null when the file cannot be created.
  FILE* Open();
  // The same through the TIFF engine's CreateTiffFile.
  FILE* OpenTiff();
  bool Write(const void* data, size_t bytes);
  // Marks the write failed (a conversion that could not be done).
  void Fail() { ok_ = false; }
  // Flushes, checks and renames; false (target untouched) on any error.
  bool Commit();

 private:
  bool MakeTemporary();
  void Discard();

  QString target_;
  QString temp_;
  FILE* file_ = nullptr;
  bool direct_ = false;
  bool tiff_ = false;
  bool ok_ = true;
};

// Clamped conversions of a float: NaN gives 0, values past the type's ends its ends.
// Truncates toward zero like a cast.
template <typename T>
T ClampToInteger(double v) {
  if (!(v == v)) return T(0);
  if (v <= double(std::numeric_limits<T>::lowest())) return std::numeric_limits<T>::lowest();
  if (v >= double(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
  return T(v);
}
