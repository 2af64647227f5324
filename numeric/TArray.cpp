// TArray: buffers, construction, kind and size changes, sub-arrays.
#include "numeric/TArray.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "core/LargeArrays.h"
#include "core/Numerics.h"
#include "core/UserMessages.h"
#include "numeric/VectorLib.h"

namespace {
// Non-negative remainder.
inline int Wrap(int v, int n) {
  // In C++ the remainder takes the sign of v, so a negative index needs n added once: Wrap(-1, 10)
  // is 9, Wrap(12, 10) is 2. n must not be 0.
  int r = v % n;
  return r < 0 ? r + n : r;
}
}  // namespace

// ---- buffers ------------------------------------------------------------------------

// Large buffers are mappings on huge pages, and freed ones are kept for reuse up to
// the program's retention (core/LargeArrays.h): a transform result or a slice read
// from a file then writes into pages that are already there.
float* TArray::NewBuffer(std::size_t nFloats) {
  // A product that wrapped past SIZE_MAX would ask for a small buffer that callers then overrun,
  // so such a size counts as out of memory.
  if (nFloats > SIZE_MAX / sizeof(float)) throw std::bad_alloc();
  const std::size_t bytes = nFloats * sizeof(float);
  // The first failure is not final: freed buffers kept for reuse still occupy memory. If releasing
  // them gives back 0 bytes, a second try could not do better and the exception goes on to the
  // caller; otherwise the second request below may still throw.
  try {
    return static_cast<float*>(NewLargeArray(bytes));
  } catch (const std::bad_alloc&) {
    // The kept buffers first, then the request again.
    if (ReleaseKeptBuffers() == 0) throw;
  }
  return static_cast<float*>(NewLargeArray(bytes));
}

void TArray::DeleteBuffer(float* buffer) { DeleteLargeArray(buffer); }

std::size_t TArray::ReleaseKeptBuffers() { return ReleaseRetainedLargeArrays(); }

// True means the caller must give up its change. The user sees the message at once, so ask only
// when a change is really about to happen, after the tests for "nothing to do".
bool TArray::RefuseBorrowed() const {
  if (!borrowed) return false;
  PutMessage("These pixels belong to a 3D image: their size and kind cannot change here.");
  return true;
}

// Takes over `fresh` whatever the outcome: it becomes the array's buffer, or is copied and freed,
// or is just freed, so the caller must not touch it afterwards. False means the array is as it
// was. Call it while `complex` and the size still describe the old contents, because FloatCount()
// is compared with the new length.
bool TArray::TakeBuffer(float* fresh, long freshFloats) {
  if (!borrowed) {
    DeleteBuffer(data);
    data = fresh;
    return true;
  }
  // A borrowed buffer cannot be replaced, since its owner holds the same address, but contents of
  // equal length can be written into it.
  if (freshFloats == FloatCount() && data) {
    if (freshFloats > 0) std::memcpy(data, fresh, static_cast<std::size_t>(freshFloats) * sizeof(float));
    DeleteBuffer(fresh);
    return true;
  }
  DeleteBuffer(fresh);
  RefuseBorrowed();
  return false;
}

// The four values are reset together, so that no one of them goes on describing pixels that have
// changed.
void TArray::MarkStatisticsChanged() {
  mean = stdv = kNotComputed;
  min = max = static_cast<float>(kNotComputed);
}

// ---- construction ---------------------------------------------------------------------

TArray::TArray(int w, int h, ArrayDataType type, const float* source)
    : complex(type == kComplexArray), count(w * h), width(w), height(h) {
  // A complex element takes two floats, so 4 x 3 complex elements make 24 floats, and `source`
  // must hold as many. A size of zero or less asks for an empty buffer and leaves before the copy.
  const long n = FloatCount();
  data = NewBuffer(static_cast<std::size_t>(n > 0 ? n : 0));
  if (n <= 0) return;
  if (source)
    std::memcpy(data, source, static_cast<std::size_t>(n) * sizeof(float));
  else
    vDSP_vclr(data, 1, static_cast<vDSP_Length>(n));
}

// A one-dimensional array is a single row: width w, height 1.
TArray::TArray(int w, ArrayDataType type, const float* source) : TArray(w, 1, type, source) {}

TArray::TArray(int w, int h, const void* source, ImageDataType type)
    : complex(type == kComplexFloatData || type == kComplexDoubleData), count(w * h), width(w), height(h) {
  const long n = FloatCount();
  data = NewBuffer(static_cast<std::size_t>(n > 0 ? n : 0));
  if (n <= 0) return;
  // The range test relies on the raw types being numbered in one run from kInt8Data to
  // kRGBPixelData. A type added outside that run would give zeros here.
  if (source && type >= kInt8Data && type <= kRGBPixelData)
    ConvertRaw(source, type, false);
  else
    vDSP_vclr(data, 1, static_cast<vDSP_Length>(n));  // unknown type: zeros
}

// Without a rectangle this is a full copy, statistics included. `borrowed` is not taken over from
// the source: the copy has a buffer of its own, so its size and kind may change even when the
// source's may not.
TArray::TArray(const TArray& source, const TRect* rect) {
  if (!rect) {
    mean = source.mean;
    min = source.min;
    max = source.max;
    stdv = source.stdv;
    complex = source.complex;
    count = source.count;
    width = source.width;
    height = source.height;
    storageMode = source.storageMode;
    // A source without pixels gives a copy without a buffer, so later code has to test `data`
    // before reading.
    if (source.data && source.count > 0) {
      data = NewBuffer(static_cast<std::size_t>(FloatCount()));
      std::memcpy(data, source.data, static_cast<std::size_t>(FloatCount()) * sizeof(float));
    }
    return;
  }
  // The statistics are not taken over with a rectangle, since they describe the whole source and
  // not the part cut out.
  complex = source.complex;
  const int w = rect->right - rect->left;
  const int h = rect->bottom - rect->top;
  // An empty rectangle or source gives count 0 and no buffer, though width and height may still be
  // positive. Test `data` or `count`, not the sides.
  if (w <= 0 || h <= 0 || !source.data || source.count <= 0) {
    width = w > 0 ? w : 0;
    height = h > 0 ? h : 0;
    count = 0;  // no buffer
    return;
  }
  width = w;
  height = h;
  count = w * h;
  data = NewBuffer(static_cast<std::size_t>(FloatCount()));
  const int per = complex ? 2 : 1;
  // right and bottom lie one past the last column and row, so they may equal the source's sides:
  // columns 6 to 9 of a width of 10 have left 6 and right 10.
  const bool inside = rect->left >= 0 && rect->top >= 0 && rect->right <= source.width &&
                      rect->bottom <= source.height;
  if (inside) {
    for (int j = 0; j < h; ++j)
      std::memcpy(data + static_cast<long>(j) * w * per,
                  source.data + (static_cast<long>(rect->top + j) * source.width + rect->left) * per,
                  static_cast<std::size_t>(w) * per * sizeof(float));
    return;
  }
  // A rectangle that leaves the source wraps around (never reads outside the buffer).
  long n = 0;
  // For a source 10 wide, a rectangle from left 8 to right 12 reads columns 8, 9, 0 and 1. n
  // counts elements of the new array in row order, and both indices are multiplied by `per` to
  // reach floats.
  for (int k = rect->top; k < rect->bottom; ++k)
    for (int hh = rect->left; hh < rect->right; ++hh, ++n) {
      const long s = static_cast<long>(Wrap(k, source.height)) * source.width + Wrap(hh, source.width);
      for (int p = 0; p < per; ++p) data[n * per + p] = source.data[s * per + p];
    }
}

// `source` is dereferenced at once and so must not be null; `rect` may be.
TArray::TArray(const TArray* source, const TRect* rect) : TArray(*source, rect) {}

TArray::TArray(const TArray& realPart, const TArray& imagPart)
    : complex(true),
      count(realPart.width * realPart.height),
      width(realPart.width),
      height(realPart.height),
      storageMode(realPart.storageMode) {
  data = NewBuffer(static_cast<std::size_t>(2L * (count > 0 ? count : 0)));
  // The real part sets the size. An imaginary part that is shorter is continued with zeros: with 6
  // real and 4 imaginary values, the last two elements get imaginary part 0.
  const long imagCount = imagPart.FloatCount();
  for (long i = 0; i < count; ++i) {
    data[2 * i] = realPart.data[i];
    data[2 * i + 1] = i < imagCount ? imagPart.data[i] : 0.0f;
  }
}

TArray::TArray(TArray&& source) noexcept
    : data(source.data),
      mean(source.mean),
      min(source.min),
      max(source.max),
      stdv(source.stdv),
      complex(source.complex),
      count(source.count),
      width(source.width),
      height(source.height),
      storageMode(source.storageMode),
      borrowed(source.borrowed) {
  // The source has to let go of the buffer, or both destructors would free it. Clearing `borrowed`
  // as well leaves it an ordinary empty array.
  source.data = nullptr;
  source.borrowed = false;
  source.count = source.width = source.height = 0;
}

// A borrowed buffer is freed by its owner, not here.
TArray::~TArray() {
  if (!borrowed) DeleteBuffer(data);
}

// Skips the clearing that the constructors do, for callers about to write every element. Until
// then the contents are undefined, and reading them is an error.
TArray TArray::Unfilled(int w, int h, ArrayDataType type) {
  TArray a;
  a.complex = type == kComplexArray;
  a.count = w * h;
  a.width = w;
  a.height = h;
  a.data = NewBuffer(static_cast<std::size_t>(a.FloatCount() > 0 ? a.FloatCount() : 0));
  return a;
}

// An array object without a buffer is deleted and the caller's pointer set to null, so `*array`
// must come from `new`, and other copies of that pointer are invalid after a false result.
bool AssertArray(TArray** array) {
  if (!array || !*array) return false;
  if ((*array)->data) return true;
  delete *array;
  *array = nullptr;
  return false;
}

// ---- raw pixel conversion -------------------------------------------------------------

namespace {
// Values go to float, which holds whole numbers exactly up to 2^24: the 32-bit value 16777217
// becomes 16777216.
template <class T>
void ConvertReal(const void* source, float* out, int width, int height, bool columnMajor) {
  const T* in = static_cast<const T*>(source);
  if (!columnMajor) {
    const long n = static_cast<long>(width) * height;
    for (long i = 0; i < n; ++i) out[i] = static_cast<float>(in[i]);
    return;
  }
  // Column-major input stores whole columns one after another. With width 3 and height 2, the
  // element at column 1, row 0 is read from 1 * 2 + 0 = index 2 and written to index 1.
  for (int k = 0; k < height; ++k)
    for (int h = 0; h < width; ++h) out[static_cast<long>(k) * width + h] = static_cast<float>(in[static_cast<long>(h) * height + k]);
}

// i and s count complex elements, so both are doubled to reach the real part, with the imaginary
// part right after it.
template <class T>
void ConvertComplex(const void* source, float* out, int width, int height, bool columnMajor) {
  const T* in = static_cast<const T*>(source);
  for (int k = 0; k < height; ++k)
    for (int h = 0; h < width; ++h) {
      const long i = static_cast<long>(k) * width + h;
      const long s = columnMajor ? static_cast<long>(h) * height + k : i;
      out[2 * i] = static_cast<float>(in[2 * s]);
      out[2 * i + 1] = static_cast<float>(in[2 * s + 1]);
    }
}

// A pixel is four bytes, of which the first is skipped; the other three are weighted into one grey
// value. The weights add up to 1, so the range stays 0 to 255, and the result is not rounded:
// bytes 100, 200, 50 give 30 + 118 + 5.5 = 153.5.
void ConvertRGB(const void* source, float* out, int width, int height, bool columnMajor) {
  const uint8_t* in = static_cast<const uint8_t*>(source);
  for (int k = 0; k < height; ++k)
    for (int h = 0; h < width; ++h) {
      const long i = static_cast<long>(k) * width + h;
      const long s = columnMajor ? static_cast<long>(h) * height + k : i;
      const uint8_t* p = in + 4 * s;
      out[i] = static_cast<float>(0.3 * p[1] + 0.59 * p[2] + 0.11 * p[3]);
    }
}
}  // namespace

// `data` must already have the size and kind that go with `type`: the two complex types write two
// floats per element, the others, RGB included, one. A type not listed leaves the buffer as it is.
void TArray::ConvertRaw(const void* source, ImageDataType type, bool columnMajor) {
  switch (type) {
    case kInt8Data: ConvertReal<int8_t>(source, data, width, height, columnMajor); break;
    case kUInt8Data: ConvertReal<uint8_t>(source, data, width, height, columnMajor); break;
    case kInt16Data: ConvertReal<int16_t>(source, data, width, height, columnMajor); break;
    case kUInt16Data: ConvertReal<uint16_t>(source, data, width, height, columnMajor); break;
    case kInt32Data: ConvertReal<int32_t>(source, data, width, height, columnMajor); break;
    case kUInt32Data: ConvertReal<uint32_t>(source, data, width, height, columnMajor); break;
    case kFloatData: ConvertReal<float>(source, data, width, height, columnMajor); break;
    case kDoubleData: ConvertReal<double>(source, data, width, height, columnMajor); break;
    case kComplexFloatData: ConvertComplex<float>(source, data, width, height, columnMajor); break;
    case kComplexDoubleData: ConvertComplex<double>(source, data, width, height, columnMajor); break;
    case kRGBPixelData: ConvertRGB(source, data, width, height, columnMajor); break;
    default: break;
  }
}

void TArray::SetData(void* source, ImageDataType type, bool columnMajor) {
  if (type == kComplexFloatData || type == kComplexDoubleData)
    MakeComplex();
  else
    MakeReal();
  // With a null source just the kind changes, and the pixels already there are kept in their
  // converted form.
  if (!source || count <= 0 || !data) return;
  ConvertRaw(source, type, columnMajor);
}

// A newWidth of 0 means "keep the present size". The kind is kept too, so for a complex array
// `source` must supply real and imaginary pairs. When the size changes, `source` must not point
// into this array, whose buffer is freed before the copy.
void TArray::SetData(float* source, int newWidth, int newHeight) {
  if (newWidth != 0 && (newWidth != width || newHeight != height)) {
    if (RefuseBorrowed()) return;
    DeleteBuffer(data);
    // Cleared before the request: if NewBuffer throws, the destructor would otherwise free the old
    // buffer a second time.
    data = nullptr;
    width = newWidth;
    height = newHeight;
    count = newWidth * newHeight;
    data = NewBuffer(static_cast<std::size_t>(FloatCount() > 0 ? FloatCount() : 0));
  }
  if (FloatCount() <= 0) return;
  if (source)
    std::memcpy(data, source, static_cast<std::size_t>(FloatCount()) * sizeof(float));
  else
    vDSP_vclr(data, 1, static_cast<vDSP_Length>(FloatCount()));
}

// ---- kind changes -------------------------------------------------------------------

void TArray::MakeComplex() {
  if (complex) return;
  float* buffer = NewBuffer(2 * static_cast<std::size_t>(count > 0 ? count : 0));
  for (long i = 0; i < count; ++i) {
    buffer[2 * i] = data[i];
    buffer[2 * i + 1] = 0.0f;
  }
  // `complex` changes after the buffer is accepted, because TakeBuffer measures the old contents
  // by it. For a borrowed array with pixels, 2 * count differs from count, so the change is
  // refused and the array stays real.
  if (!TakeBuffer(buffer, 2L * count)) return;
  complex = true;
}

// Keeps the real parts and drops the imaginary ones; no modulus is taken.
void TArray::MakeReal() {
  if (!complex) return;
  float* buffer = NewBuffer(static_cast<std::size_t>(count > 0 ? count : 0));
  for (long i = 0; i < count; ++i) buffer[i] = data[2 * i];
  if (!TakeBuffer(buffer, count)) return;
  complex = false;
}

// Like MakeReal but without a second buffer: the real parts are packed into the front of the
// present one, which keeps its full length.
void TArray::ConvertToFloat() {
  if (!complex || RefuseBorrowed()) return;
  // Going upwards is what makes this work in place: element i is read from 2 * i, which is never
  // behind the place written, so no value is lost before it is read.
  for (long i = 0; i < count; ++i) data[i] = data[2 * i];
  complex = false;
}

// ---- size and layout changes --------------------------------------------------------

bool TArray::ReSize(int newWidth, int newHeight) {
  // Bilinear resampling in which the image is taken as periodic. True means the array has the size
  // asked for; on false it is unchanged.
  if (newWidth == width && newHeight == height) return true;
  if (RefuseBorrowed()) return false;
  if (newWidth <= 0 || newHeight <= 0 || width <= 0 || height <= 0 || !data) return false;
  const int per = complex ? 2 : 1;
  const long oldFloats = FloatCount();
  // The old pixels are copied aside because their buffer is freed before the resampling. Both
  // allocations come before that, so running out of memory leaves the array whole.
  float* old = new (std::nothrow) float[oldFloats];
  if (!old) return false;
  std::memcpy(old, data, static_cast<std::size_t>(oldFloats) * sizeof(float));
  const int oldWidth = width, oldHeight = height;
  // Old pixels per new pixel. From 4 to 8 columns the step is 0.5; from 8 to 4 it is 2, which
  // picks columns 0, 2, 4 and 6 without averaging those between.
  const float sx = static_cast<float>(oldWidth) / static_cast<float>(newWidth);
  const float sy = static_cast<float>(oldHeight) / static_cast<float>(newHeight);
  float* buffer;
  try {
    buffer = NewBuffer(static_cast<std::size_t>(newWidth) * newHeight * per);
  } catch (const std::bad_alloc&) {
    delete[] old;
    return false;
  }
  DeleteBuffer(data);
  data = buffer;
  width = newWidth;
  height = newHeight;
  count = newWidth * newHeight;
  for (int k = 0; k < newHeight; ++k) {
    const float y = static_cast<float>(k) * sy;
    int r0 = static_cast<int>(y);
    // Rounding in the float product could reach the old height, so the row is held to the last
    // one.
    if (r0 > oldHeight - 1) r0 = oldHeight - 1;
    const float fy = y - static_cast<float>(r0);
    // Past the last row comes the first. From 4 to 8 rows, new row 7 lies at y = 3.5 and is half
    // old row 3 and half old row 0.
    const int r1 = r0 == oldHeight - 1 ? 0 : r0 + 1;
    for (int h = 0; h < newWidth; ++h) {
      const float x = static_cast<float>(h) * sx;
      int c0 = static_cast<int>(x);
      if (c0 > oldWidth - 1) c0 = oldWidth - 1;
      const float fx = x - static_cast<float>(c0);
      const int c1 = c0 == oldWidth - 1 ? 0 : c0 + 1;
      const long out = (static_cast<long>(k) * newWidth + h) * per;
      for (int p = 0; p < per; ++p) {
        const float v00 = old[(static_cast<long>(r0) * oldWidth + c0) * per + p];
        const float v10 = old[(static_cast<long>(r0) * oldWidth + c1) * per + p];
        const float v01 = old[(static_cast<long>(r1) * oldWidth + c0) * per + p];
        const float v11 = old[(static_cast<long>(r1) * oldWidth + c1) * per + p];
        data[out + p] = (1 - fy) * ((1 - fx) * v00 + fx * v10) + fy * ((1 - fx) * v01 + fx * v11);
      }
    }
  }
  delete[] old;
  return true;
}

void TArray::ShiftOrigin(float dx, float dy) {
  // The element at (h, k) receives the old value at (h + dx, k + dy), wrapped round, so a positive
  // dx moves the picture to the left. Size and kind stay as they are, so a borrowed array may be
  // shifted too.
  if (count <= 0 || !data) return;
  const int per = complex ? 2 : 1;
  const long n = FloatCount();
  float* old = new (std::nothrow) float[n];
  if (!old) {
    PutMessage("Out of Memory");
    return;
  }
  std::memcpy(old, data, static_cast<std::size_t>(n) * sizeof(float));
  // Whole shifts are copied exactly, without interpolation. The limit of 2e9 keeps the casts to
  // int below within range.
  const bool whole = dx == std::trunc(dx) && dy == std::trunc(dy) && std::fabs(dx) < 2e9f && std::fabs(dy) < 2e9f;
  if (whole) {
    // Reduced to less than one period first, so that h + ix cannot overflow; the sign may remain,
    // which Wrap deals with. With width 4 and dx = 1, column 0 takes old column 1 and column 3
    // takes old column 0.
    const int ix = static_cast<int>(dx) % width, iy = static_cast<int>(dy) % height;
    for (int k = 0; k < height; ++k) {
      const int sk = Wrap(k + iy, height);
      for (int h = 0; h < width; ++h) {
        const int sh = Wrap(h + ix, width);
        for (int p = 0; p < per; ++p)
          data[(static_cast<long>(k) * width + h) * per + p] = old[(static_cast<long>(sk) * width + sh) * per + p];
      }
    }
    delete[] old;
    return;
  }
  for (int k = 0; k < height; ++k) {
    float y = static_cast<float>(k) + dy;
    // A position between the last row and the first goes down a period and up again: with height
    // 4, k = 3 and dy = 0.5, y runs 3.5, -0.5, 3.5, and the result is half row 3 and half row 0.
    if (y > static_cast<float>(height - 1)) y -= static_cast<float>(height);
    if (y < 0) y += static_cast<float>(height);
    int r0 = static_cast<int>(y);
    // Adding the height to a tiny negative y can round to the height itself, which is one row too
    // far; Wrap turns that into row 0.
    r0 = Wrap(r0, height);
    const int r1 = (r0 + 1) % height;
    const float fy = y - std::trunc(y);
    for (int h = 0; h < width; ++h) {
      float x = static_cast<float>(h) + dx;
      if (x > static_cast<float>(width - 1)) x -= static_cast<float>(width);
      if (x < 0) x += static_cast<float>(width);
      int c0 = static_cast<int>(x);
      c0 = Wrap(c0, width);
      const int c1 = (c0 + 1) % width;
      const float fx = x - std::trunc(x);
      for (int p = 0; p < per; ++p) {
        const float v00 = old[(static_cast<long>(r0) * width + c0) * per + p];
        const float v10 = old[(static_cast<long>(r0) * width + c1) * per + p];
        const float v01 = old[(static_cast<long>(r1) * width + c0) * per + p];
        const float v11 = old[(static_cast<long>(r1) * width + c1) * per + p];
        data[(static_cast<long>(k) * width + h) * per + p] =
            (1 - fy) * ((1 - fx) * v00 + fx * v10) + fy * ((1 - fx) * v01 + fx * v11);
      }
    }
  }
  delete[] old;
}

void TArray::Repeat(int nx, int ny) {
  // Checked before RefuseBorrowed, so a 1 x 1 repeat of a borrowed array passes without a message.
  if (nx < 1 || ny < 1 || (nx == 1 && ny == 1) || count <= 0 || !data) return;
  if (RefuseBorrowed()) return;
  const int per = complex ? 2 : 1;
  // A band is one row of tiles. A real 3 x 2 array repeated 2 x 3 has rowFloats 3, newRowFloats 6
  // and bandFloats 12, and the buffer holds 36 floats for the new 6 x 6 array.
  const long rowFloats = static_cast<long>(width) * per;
  const long newRowFloats = rowFloats * nx;
  const long bandFloats = newRowFloats * height;
  float* buffer = NewBuffer(static_cast<std::size_t>(bandFloats) * ny);
  for (int k = 0; k < height; ++k)
    for (int i = 0; i < nx; ++i)
      std::memcpy(buffer + k * newRowFloats + i * rowFloats, data + k * rowFloats,
                  static_cast<std::size_t>(rowFloats) * sizeof(float));
  // The first band is complete by now, so the others are plain copies of it.
  for (int j = 1; j < ny; ++j)
    std::memcpy(buffer + j * bandFloats, buffer, static_cast<std::size_t>(bandFloats) * sizeof(float));
  DeleteBuffer(data);
  data = buffer;
  width *= nx;
  height *= ny;
  count = width * height;
}

void TArray::FlipVertical() {
  if (count <= 0 || !data) return;
  const long rowFloats = static_cast<long>(width) * (complex ? 2 : 1);
  float* row = new float[rowFloats];
  // Rows are swapped in pairs from the outside in. With an odd height the middle one stays: for 5
  // rows, 0 changes with 4 and 1 with 3. Going beyond half would swap them back.
  for (int k = 0; k < height / 2; ++k) {
    float* a = data + k * rowFloats;
    float* b = data + (height - 1 - k) * rowFloats;
    std::memcpy(row, a, static_cast<std::size_t>(rowFloats) * sizeof(float));
    std::memcpy(a, b, static_cast<std::size_t>(rowFloats) * sizeof(float));
    std::memcpy(b, row, static_cast<std::size_t>(rowFloats) * sizeof(float));
  }
  delete[] row;
}

// ---- sub-arrays ---------------------------------------------------------------------

void SetSubArray(TArray& source, TRect& rect, TArray& destination) {
  const int w = rect.right - rect.left, h = rect.bottom - rect.top;
  if (w <= 0 || h <= 0 || !source.data || source.count <= 0 || !destination.data) return;
  // The destination must hold the window in the source's kind; refuse rather than
  // write past its buffer.
  if (destination.complex != source.complex || static_cast<long>(destination.count) < static_cast<long>(w) * h)
    return;
  const int per = source.complex ? 2 : 1;
  if (rect.left >= 0 && rect.top >= 0 && rect.right < source.width && rect.bottom < source.height) {
    for (int j = 0; j < h; ++j)
      std::memcpy(destination.data + static_cast<long>(j) * destination.width * per,
                  source.data + (static_cast<long>(rect.top + j) * source.width + rect.left) * per,
                  static_cast<std::size_t>(w) * per * sizeof(float));
    return;
  }
  // A window that leaves the source wraps round as in the sub-array constructor: for a source 10
  // wide, left = -2 starts with columns 8, 9, 0.
  long n = 0;
  for (int k = rect.top; k < rect.bottom; ++k)
    for (int x = rect.left; x < rect.right; ++x, ++n) {
      const long s = static_cast<long>(Wrap(k, source.height)) * source.width + Wrap(x, source.width);
      for (int p = 0; p < per; ++p) destination.data[n * per + p] = source.data[s * per + p];
    }
}

// (x, y) is the centre of the window and the destination's size is the window's size. Whole
// coordinates copy pixels and may wrap round the edges; fractional ones interpolate and must lie
// inside.
bool ExtractSubArray(TArray& source, float x, float y, TArray& destination) {
  const int dw = destination.width, dh = destination.height;
  if (IsInteger(static_cast<double>(x)) && IsInteger(static_cast<double>(y))) {
    // The centre is the element at dw / 2: with x = 10 and dw = 4 the window covers columns 8 to
    // 11.
    const int ix = inear(x), iy = inear(y);
    const short left = static_cast<short>(ix - dw / 2), top = static_cast<short>(iy - dh / 2);
    TRect r(left, top, static_cast<short>(left + dw), static_cast<short>(top + dh));
    SetSubArray(source, r, destination);
    return true;
  }
  // The corner keeps the fraction: x = 9.5 and dw = 4 give ox = 7.5, so the samples lie at 7.5,
  // 8.5, 9.5 and 10.5.
  const float ox = x - 0.5f * static_cast<float>(dw);
  const float oy = y - 0.5f * static_cast<float>(dh);
  // No wrapping here: a window reaching the edge is refused and the destination left alone. With a
  // source 12 wide, x = 9.5 and dw = 4 end at 11.5 and pass, while x = 10.5 ends at 12.5 and
  // fails.
  if (ox < 0 || oy < 0 || static_cast<float>(source.width) <= x + 0.5f * static_cast<float>(dw) ||
      static_cast<float>(source.height) <= y + 0.5f * static_cast<float>(dh))
    return false;
  if (destination.complex != source.complex || !destination.data || !source.data) return false;
  const int per = source.complex ? 2 : 1;
  const int W = source.width, H = source.height;
  for (int i = 0; i < dh; ++i)
    for (int j = 0; j < dw; ++j) {
      const float sxp = static_cast<float>(j) + ox, syp = static_cast<float>(i) + oy;
      const int c = static_cast<int>(sxp), r = static_cast<int>(syp);
      const float fx = sxp - static_cast<float>(c), fy = syp - static_cast<float>(r);
      // Keeps the neighbour inside the source: at the last column or row the pixel is blended with
      // itself.
      const int c1 = c + 1 < W ? c + 1 : c, r1 = r + 1 < H ? r + 1 : r;
      // Each part written out rather than a loop over `per`: GCC 12's loop vectoriser
      // (-O3) turned that one-or-two-step loop into pair loads past the end of real rows.
      const float* s = source.data;
      // Offsets in floats of the four surrounding elements' first parts; the first digit is the
      // step in x, the second the step in y.
      const long i00 = (static_cast<long>(r) * W + c) * per, i10 = (static_cast<long>(r) * W + c1) * per;
      const long i01 = (static_cast<long>(r1) * W + c) * per, i11 = (static_cast<long>(r1) * W + c1) * per;
      // p chooses the part: 0 for the real value, 1 for the imaginary one, which exists when `per`
      // is 2.
      auto mix = [&](int p) {
        return (1 - fy) * ((1 - fx) * s[i00 + p] + fx * s[i10 + p]) + fy * ((1 - fx) * s[i01 + p] + fx * s[i11 + p]);
      };
      float* out = destination.data + (static_cast<long>(i) * dw + j) * per;
      out[0] = mix(0);
      if (per == 2) out[1] = mix(1);
    }
  return true;
}
