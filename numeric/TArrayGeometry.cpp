// Geometry of arrays: quarter turns, flips, rotation, padding, resampling, shears,
// bilinear cut-outs; and the histogram, centre of mass, region offsets and masks the
// images use. Every loop over elements lives here, not in the image.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "numeric/TArray.h"

namespace {

// Moves, resamples and measures array elements, treating complex data as interleaved pairs through
// a stride of one or two floats. Operations that change the shape fill a separate buffer from
// TryBuffer while the old data stays readable, then hand it to Adopt, which installs buffer and
// sizes together. Flips, shears, rectangle sums and pixel masks work in place and mark the
// statistics changed themselves. Frequency-ordered data has zero frequency at index 0 and negative
// frequencies at the end of each axis, so Signed and Wrap convert between index and frequency.
inline int Wrap(int v, int n) {
  int r = v % n;
  return r < 0 ? r + n : r;
}

// The long version serves sample positions computed in floating point, which may exceed an int
// before they are reduced to an index.
inline long Wrap(long v, long n) {
  long r = v % n;
  return r < 0 ? r + n : r;
}

// Signed frequency of index i along an axis of n elements.
inline int Signed(int i, int n) { return i > n / 2 ? i - n : i; }

// The signed frequencies an axis of n elements holds: -(n - 1)/2 .. n/2.
inline bool Holds(int f, int n) { return f >= -(n - 1) / 2 && f <= n / 2; }

// Turns a failed allocation into a null pointer, so callers can return false before they have
// touched the array.
float* TryBuffer(long nFloats) {
  try {
    return TArray::NewBuffer(static_cast<std::size_t>(nFloats));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// Installs a new buffer of w x h elements in place of the old one.
void Adopt(TArray& a, float* buffer, int w, int h, bool complex) {
  // A borrowed array may take new values but not a new shape or type. The caller has already given
  // the buffer away, so it must be freed on this path too.
  if (a.borrowed && (w != a.width || h != a.height || complex != a.complex)) {
    TArray::DeleteBuffer(buffer);
    a.RefuseBorrowed();
    return;
  }
  // The length passed is in floats, twice the element count for complex data. The fields below
  // change only once the buffer is accepted, so sizes and data never disagree.
  if (!a.TakeBuffer(buffer, complex ? 2L * w * h : long(w) * h)) return;
  a.width = w;
  a.height = h;
  a.count = w * h;
  a.complex = complex;
  a.MarkStatisticsChanged();
}

// Quarter turns and transposition share one loop: new (x, y) = old (map(x, y)).
template <class Map>
bool Permute(TArray& a, Map map) {
  // An empty array counts as already turned, so false is left to mean that memory ran out.
  if (!a.data || a.count <= 0) return true;
  const int per = a.complex ? 2 : 1;
  const int W = a.height, H = a.width;  // new sizes
  float* out = TryBuffer(a.FloatCount());
  if (!out) return false;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      int ox, oy;
      map(x, y, ox, oy);
      // The target index uses the new row length W, the source index the old width; both are
      // scaled by per to step over whole complex elements.
      const long s = (static_cast<long>(oy) * a.width + ox) * per, d = (static_cast<long>(y) * W + x) * per;
      out[d] = a.data[s];
      if (per == 2) out[d + 1] = a.data[s + 1];
    }
  Adopt(a, out, W, H, a.complex);
  return true;
}

}  // namespace

// Each new row is an old column read from bottom to top. With h = 3, new (0, 0) comes from old (0,
// 2) and new (2, 0) from old (0, 0).
bool TArray::RotateRight() {
  const int h = height;
  return Permute(*this, [h](int x, int y, int& ox, int& oy) {
    ox = y;
    oy = h - 1 - x;
  });
}

// Each new row is an old column read downwards, starting from the last column. With w = 4, new (0,
// 0) comes from old (3, 0) and new (0, 3) from old (0, 0).
bool TArray::RotateLeft() {
  const int w = width;
  return Permute(*this, [w](int x, int y, int& ox, int& oy) {
    ox = w - 1 - y;
    oy = x;
  });
}

bool TArray::Transpose() {
  return Permute(*this, [](int x, int y, int& ox, int& oy) {
    ox = y;
    oy = x;
  });
}

void TArray::FlipHorizontal() {
  if (!data || count <= 0) return;
  const int per = complex ? 2 : 1;
  for (int k = 0; k < height; ++k) {
    float* row = data + static_cast<long>(k) * width * per;
    // The indices meet in the middle, so an odd width leaves its centre column alone: width 5
    // swaps 0 with 4 and 1 with 3.
    for (int a = 0, b = width - 1; a < b; ++a, --b)
      for (int p = 0; p < per; ++p) std::swap(row[a * per + p], row[b * per + p]);
  }
  MarkStatisticsChanged();
}

// Walks the output and maps each position back into the source, so the result has no holes.
// Positions beyond the source become zero, and the new size may differ from the old one.
bool TArray::RotateBilinear(float c, float s, int newWidth, int newHeight, float* low, float* high) {
  if (newWidth <= 0 || newHeight <= 0) return false;
  const int per = complex ? 2 : 1;
  const long n = static_cast<long>(newWidth) * newHeight * per;
  float* out = TryBuffer(n);
  if (!out) return false;
  const int w = width, h = height;
  // The integer division is done before the cast, so centres are whole elements: 1 for a width of
  // 4 and 2 for a width of 5. With c = 1 and s = 0 the samples therefore fall exactly on source
  // elements.
  const float cx = static_cast<float>((w - 1) / 2), cy = static_cast<float>((h - 1) / 2);
  const float ncx = static_cast<float>((newWidth - 1) / 2), ncy = static_cast<float>((newHeight - 1) / 2);
  // The range starts inverted and takes in only interpolated values of real arrays; positions
  // skipped as outside do not count. If nothing is counted, as with complex data, low and high
  // receive these starting values.
  float lo = 1e27f, hi = -1e27f;
  const float* src = data;
  for (int i = 0; i < newHeight; ++i) {
    const float dy = static_cast<float>(i) - ncy;
    const float dys = dy * s, dyc = dy * c;
    float* row = out + static_cast<long>(i) * newWidth * per;
    for (int j = 0; j < newWidth; ++j) {
      const float dx = static_cast<float>(j) - ncx;
      const float x = cx + dx * c + dys;
      const float y = cy - dx * s + dyc;
      const float fx0 = std::floor(x), fy0 = std::floor(y);
      // Compared as floats first: a point far off the array must not reach the int cast.
      if (!src || !(fx0 >= -1.0f) || !(fy0 >= -1.0f) || !(fx0 < static_cast<float>(w)) ||
          !(fy0 < static_cast<float>(h))) {
        row[j * per] = 0.0f;
        if (per == 2) row[j * per + 1] = 0.0f;
        continue;
      }
      const int x0 = static_cast<int>(fx0), y0 = static_cast<int>(fy0);
      const float fx = x - fx0, fy = y - fy0;
      for (int p = 0; p < per; ++p) {
        float p00, p10, p01, p11;
        // With all four neighbours inside, they are read directly. Otherwise missing neighbours
        // count as zero, which fades the border: x = -0.25 gives x0 = -1 and fx = 0.75, so column
        // 0 enters with weight 0.75.
        if (x0 >= 0 && y0 >= 0 && x0 < w - 1 && y0 < h - 1) {
          const float* q = src + (static_cast<long>(y0) * w + x0) * per + p;
          p00 = q[0];
          p10 = q[per];
          p01 = q[static_cast<long>(w) * per];
          p11 = q[static_cast<long>(w) * per + per];
        } else {
          auto at = [&](int xx, int yy) {
            return xx >= 0 && yy >= 0 && xx < w && yy < h ? src[(static_cast<long>(yy) * w + xx) * per + p] : 0.0f;
          };
          p00 = at(x0, y0);
          p10 = at(x0 + 1, y0);
          p01 = at(x0, y0 + 1);
          p11 = at(x0 + 1, y0 + 1);
        }
        const float v = (1 - fy) * ((1 - fx) * p00 + fx * p10) + fy * ((1 - fx) * p01 + fx * p11);
        row[j * per + p] = v;
        if (per == 1) {
          if (v < lo) lo = v;
          if (v > hi) hi = v;
        }
      }
    }
  }
  Adopt(*this, out, newWidth, newHeight, complex);
  if (low) *low = lo;
  if (high) *high = hi;
  return true;
}

// Rotates data whose zero frequency sits at index 0, without shifting it to the middle first.
// Output positions are taken as signed frequencies u and v, rotated, interpolated in the source
// and stored back in wrapped order.
bool TArray::RotateAboutZeroFrequency(float c, float s, int newWidth, int newHeight) {
  if (newWidth <= 0 || newHeight <= 0) return false;
  const int per = complex ? 2 : 1;
  const long n = static_cast<long>(newWidth) * newHeight * per;
  float* out = TryBuffer(n);
  if (!out) return false;
  // Positions that fail the range test below are skipped without a write, so the buffer has to
  // start at zero.
  std::memset(out, 0, static_cast<std::size_t>(n) * sizeof(float));
  const int w = width, h = height;
  const int cx = (w - 1) / 2, cy = (h - 1) / 2;
  const float ncx = static_cast<float>((newWidth - 1) / 2), ncy = static_cast<float>((newHeight - 1) / 2);
  if (data && w > 0 && h > 0) {
    // Wrapping lets negative frequencies be used as indices: -1 reads the last column or row.
    auto at = [&](int xx, int yy, int p) { return data[(static_cast<long>(Wrap(yy, h)) * w + Wrap(xx, w)) * per + p]; };
    for (int i = 0; i < newHeight; ++i) {
      const int v = static_cast<int>(std::trunc(static_cast<float>(i) - ncy));
      for (int j = 0; j < newWidth; ++j) {
        const int u = static_cast<int>(std::trunc(static_cast<float>(j) - ncx));
        const float x = static_cast<float>(u) * c + static_cast<float>(v) * s;
        const float y = -static_cast<float>(u) * s + static_cast<float>(v) * c;
        const float fx0 = std::floor(x), fy0 = std::floor(y);
        if (!(fx0 >= static_cast<float>(-cx)) || !(fx0 < static_cast<float>(w - 1)) ||
            !(fy0 >= static_cast<float>(-cy)) || !(fy0 < static_cast<float>(h - 1)))
          continue;
        const int x0 = static_cast<int>(fx0), y0 = static_cast<int>(fy0);
        const float fx = x - fx0, fy = y - fy0;
        // For a new width of 4, u runs from -1 to 2 and lands in columns 3, 0, 1 and 2, so each
        // column is used once.
        float* d = out + (static_cast<long>(Wrap(v, newHeight)) * newWidth + Wrap(u, newWidth)) * per;
        for (int p = 0; p < per; ++p)
          d[p] = (1 - fy) * ((1 - fx) * at(x0, y0, p) + fx * at(x0 + 1, y0, p)) +
                 fy * ((1 - fx) * at(x0, y0 + 1, p) + fx * at(x0 + 1, y0 + 1, p));
      }
    }
  }
  Adopt(*this, out, newWidth, newHeight, complex);
  return true;
}

// Fills the new array with re and im, then copies the old contents by frequency or at the offset
// (left, top). byFrequency takes precedence over place, and with neither set only the fill
// remains. Smaller sizes are allowed and crop.
bool TArray::Pad(int newWidth, int newHeight, int left, int top, bool byFrequency, bool place, float re, float im) {
  if (newWidth <= 0 || newHeight <= 0) return false;
  const int per = complex ? 2 : 1;
  const long n = static_cast<long>(newWidth) * newHeight * per;
  float* out = TryBuffer(n);
  if (!out) return false;
  if (per == 1) {
    std::fill(out, out + n, re);
  } else {
    for (long i = 0; i < n; i += 2) {
      out[i] = re;
      out[i + 1] = im;
    }
  }
  if (data && count > 0) {
    if (byFrequency) {
      for (int i = 0; i < height; ++i) {
        const int g = Signed(i, height);
        // Frequencies the new axis cannot hold are dropped. Going from 4 to 8 rows, row 3 is
        // frequency -1 and moves to row 7; going from 8 to 4, only frequencies -1 to 2 survive.
        if (!Holds(g, newHeight)) continue;
        for (int j = 0; j < width; ++j) {
          const int f = Signed(j, width);
          if (!Holds(f, newWidth)) continue;
          const long d = (static_cast<long>(Wrap(g, newHeight)) * newWidth + Wrap(f, newWidth)) * per;
          const long sidx = (static_cast<long>(i) * width + j) * per;
          for (int p = 0; p < per; ++p) out[d + p] = data[sidx + p];
        }
      }
    } else if (place) {
      // Clips the placed block to the new array, so offsets may be negative. With width 6,
      // newWidth 4 and left = -2, x0 is 0 and x1 is 4, and source columns 2 to 5 are copied.
      const int x0 = std::max(0, left), x1 = std::min(newWidth, left + width);
      const int y0 = std::max(0, top), y1 = std::min(newHeight, top + height);
      // Without overlap x1 - x0 can be negative, and the cast to size_t in the copy would turn
      // that into a huge length.
      if (x1 > x0)
        for (int y = y0; y < y1; ++y)
          std::memcpy(out + (static_cast<long>(y) * newWidth + x0) * per,
                      data + (static_cast<long>(y - top) * width + (x0 - left)) * per,
                      static_cast<std::size_t>(x1 - x0) * per * sizeof(float));
    }
  }
  Adopt(*this, out, newWidth, newHeight, complex);
  return true;
}

// Resizes by copying the frequencies both sizes share into a spectrum of the new size, each
// multiplied by factor, and transforming back. The forward transform runs on a copy, so this array
// keeps its contents until Adopt.
bool TArray::FourierResample(int newWidth, int newHeight, float factor, bool keepComplex) {
  if (newWidth <= 0 || newHeight <= 0 || !data || count <= 0) return false;
  std::unique_ptr<TArray> spectrum, target;
  try {
    spectrum.reset(new TArray(*this));
    target.reset(new TArray(newWidth, newHeight, kComplexArray, nullptr));
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (!spectrum->data || !target->data) return false;
  spectrum->FFT();
  for (int i = 0; i < height; ++i) {
    const int g = Signed(i, height);
    if (!Holds(g, newHeight)) continue;
    for (int j = 0; j < width; ++j) {
      const int f = Signed(j, width);
      if (!Holds(f, newWidth)) continue;
      const float* sp = spectrum->data + 2 * (static_cast<long>(i) * width + j);
      float* d = target->data + 2 * (static_cast<long>(Wrap(g, newHeight)) * newWidth + Wrap(f, newWidth));
      d[0] = sp[0] * factor;
      d[1] = sp[1] * factor;
    }
  }
  // The source spectrum is no longer needed, and freeing it here lowers the memory held during the
  // inverse transform.
  spectrum.reset();
  // The target was filled in frequency order, so it is labelled as such before the inverse
  // transform.
  target->storageMode = kReciprocalSpaceStorage;
  target->IFFT(keepComplex, true);
  // Saved before Adopt and restored after it, so the array keeps the storage mode it had on entry.
  const StorageMode mode = storageMode;
  Adopt(*this, target->data, target->width, target->height, target->complex);
  storageMode = mode;
  // Adopt has taken charge of the buffer, so target must let go of the pointer or its destructor
  // would free the same memory again.
  target->data = nullptr;
  target->count = 0;
  return true;
}

// Samples one axis at positions i * step with linear interpolation, treating the axis as periodic;
// the other axis keeps its size. rows selects resampling down the columns, which changes the
// height.
bool TArray::ResampleAxis(bool rows, int newCount, double step) {
  if (newCount <= 0 || !data || count <= 0) return false;
  const int per = complex ? 2 : 1;
  const int W = rows ? width : newCount, H = rows ? newCount : height;
  float* out = TryBuffer(static_cast<long>(W) * H * per);
  if (!out) return false;
  const int n = rows ? height : width;
  for (int i = 0; i < newCount; ++i) {
    const double t = static_cast<double>(i) * step;
    const double whole = std::trunc(t);
    const float frac = static_cast<float>(t - whole);
    // The neighbour after the last element is the first. With n = 4 and step = 0.75, i = 5 gives t
    // = 3.75, so a = 3 and b = 0 are blended with weights 0.25 and 0.75.
    const int a = static_cast<int>(Wrap(static_cast<long>(whole), static_cast<long>(n))), b = (a + 1) % n;
    if (rows) {
      const float* ra = data + static_cast<long>(a) * width * per;
      const float* rb = data + static_cast<long>(b) * width * per;
      float* d = out + static_cast<long>(i) * W * per;
      for (long e = 0; e < static_cast<long>(width) * per; ++e) d[e] = (1 - frac) * ra[e] + frac * rb[e];
    } else {
      for (int k = 0; k < height; ++k) {
        const float* r = data + static_cast<long>(k) * width * per;
        float* d = out + (static_cast<long>(k) * W + i) * per;
        for (int p = 0; p < per; ++p) d[p] = (1 - frac) * r[a * per + p] + frac * r[b * per + p];
      }
    }
  }
  const StorageMode mode = storageMode;
  Adopt(*this, out, W, H, complex);
  storageMode = mode;
  return true;
}

// Shifts row i by i * perRow elements with linear interpolation and periodic ends. Row 0 stays as
// it is, and a positive perRow moves the contents towards lower x.
void TArray::ShearRows(double perRow) {
  if (!data || count <= 0 || !std::isfinite(perRow)) return;
  const int per = complex ? 2 : 1;
  float* row = new float[static_cast<std::size_t>(width) * per];
  for (int i = 0; i < height; ++i) {
    float* r = data + static_cast<long>(i) * width * per;
    // A wrapped read can reach any column, including ones already overwritten, so each row is
    // sampled from a copy.
    std::memcpy(row, r, static_cast<std::size_t>(width) * per * sizeof(float));
    const double f = static_cast<double>(i) * perRow;
    for (int j = 0; j < width; ++j) {
      const double t = static_cast<double>(j) + f;
      // Rounding down keeps frac between 0 and 1 for negative shifts as well: t = -0.25 gives k =
      // -1 and frac = 0.75, blending the last column with the first.
      const double k = std::floor(t);
      const float frac = static_cast<float>(t - k);
      // fmod reduces the position to less than one width before the cast, so a very large shift
      // still fits a long; Wrap then makes a negative remainder a valid index.
      const int a = static_cast<int>(Wrap(static_cast<long>(std::fmod(k, static_cast<double>(width))), static_cast<long>(width)));
      const int b = (a + 1) % width;
      for (int p = 0; p < per; ++p) r[j * per + p] = (1 - frac) * row[a * per + p] + frac * row[b * per + p];
    }
  }
  delete[] row;
  MarkStatisticsChanged();
}

// Cuts a window the size of destination out of this array, with its first element at the
// fractional position (x0, y0). The destination must already be allocated and of the same type,
// and its sizes are not changed.
bool TArray::ExtractBilinear(float x0, float y0, TArray& destination) const {
  const int dw = destination.width, dh = destination.height;
  if (!data || !destination.data || destination.complex != complex || dw <= 0 || dh <= 0) return false;
  // The whole window must lie inside, as nothing is padded: a width of 10 and dw = 4 allow x0 up
  // to 6. The negated comparisons also reject NaN.
  if (!(x0 >= 0.0f) || !(y0 >= 0.0f) || !(x0 + static_cast<float>(dw - 1) <= static_cast<float>(width - 1)) ||
      !(y0 + static_cast<float>(dh - 1) <= static_cast<float>(height - 1)))
    return false;
  const int per = complex ? 2 : 1;
  const float* src = data;
  float* out = destination.data;
  for (int i = 0; i < dh; ++i) {
    const double y = double(y0) + i;
    // On the last row there is no row below, so yj repeats yi. The fraction is zero there, and the
    // repeated row only keeps the read inside the array.
    const int yi = std::min(static_cast<int>(y), height - 1), yj = std::min(yi + 1, height - 1);
    const double fy = y - yi;
    for (int j = 0; j < dw; ++j) {
      const double x = double(x0) + j;
      const int xi = std::min(static_cast<int>(x), width - 1), xj = std::min(xi + 1, width - 1);
      const double fx = x - xi;
      for (int p = 0; p < per; ++p) {
        const double a = src[(long(yi) * width + xi) * per + p], b = src[(long(yi) * width + xj) * per + p];
        const double c = src[(long(yj) * width + xi) * per + p], e = src[(long(yj) * width + xj) * per + p];
        out[(long(i) * dw + j) * per + p] = float((1 - fy) * ((1 - fx) * a + fx * b) + fy * ((1 - fx) * c + fx * e));
      }
    }
  }
  destination.MarkStatisticsChanged();
  return true;
}

// Adds counts to entries without clearing them, using real parts for complex data. The index check
// admits n itself, so entries must have room for n + 1 values. With lo = 0, hi = 10 and n = 11 the
// bin width is 1: 3.7 goes to entry 3 and 10 to entry 10.
void TArray::Histogram(float lo, float hi, int n, float* entries) const {
  if (!entries || n < 1 || !data || !(hi >= lo)) return;
  const int per = complex ? 2 : 1;
  // An empty range or a single bin has no bin width: everything counted lands in entry 0.
  const double binWidth = n > 1 ? (static_cast<double>(hi) - lo) / (n - 1) : 0.0;
  for (long i = 0; i < count; ++i) {
    const float v = data[i * per];
    // Written as a negated test so that NaN is skipped along with values outside the range.
    if (!(v >= lo && v <= hi)) continue;
    long index = 0;
    if (binWidth > 0) {
      const double t = (static_cast<double>(v) - lo) / binWidth;
      index = t < static_cast<double>(n) + 1 ? static_cast<long>(t) : n + 1;
    }
    if (index >= 0 && index <= n) entries[index] += 1.0f;
  }
}

// Averages the column and row indices weighted by the real parts. In a single row, weights 1 at x
// = 0 and 3 at x = 2 give cx = 6 / 4 = 1.5.
bool TArray::CenterOfMass(double& cx, double& cy) const {
  if (!data || count <= 0) return false;
  const int per = complex ? 2 : 1;
  double sum = 0.0, sx = 0.0, sy = 0.0;
  for (int k = 0; k < height; ++k) {
    const float* r = data + static_cast<long>(k) * width * per;
    double rowSum = 0.0, rowX = 0.0;
    for (int h = 0; h < width; ++h) {
      const double v = r[h * per];
      rowSum += v;
      rowX += v * h;
    }
    sum += rowSum;
    sx += rowX;
    sy += rowSum * k;
  }
  // Negative elements can cancel positive ones, so a zero sum is possible in a filled array. On
  // failure cx and cy are left as they were.
  if (sum == 0.0 || !std::isfinite(sum)) return false;
  cx = sx / sum;
  cy = sy / sum;
  return true;
}

double TArray::RealMean() const {
  // NaN marks an empty array, since zero would be a valid mean.
  if (!data || count <= 0) return std::numeric_limits<double>::quiet_NaN();
  const int per = complex ? 2 : 1;
  double sum = 0.0;
  for (long i = 0; i < count; ++i) sum += data[i * per];
  return sum / static_cast<double>(count);
}

// The right and bottom edges are exclusive. The rectangle is clipped to the array, and one
// entirely outside changes nothing, not even the statistics state.
void TArray::AddInRect(const TRect& rect, double re, double im) {
  if (!data || count <= 0) return;
  const int x0 = std::max(0, rect.left), x1 = std::min(width, rect.right);
  const int y0 = std::max(0, rect.top), y1 = std::min(height, rect.bottom);
  if (x1 <= x0 || y1 <= y0) return;
  const int per = complex ? 2 : 1;
  for (int k = y0; k < y1; ++k) {
    float* r = data + static_cast<long>(k) * width * per;
    for (int h = x0; h < x1; ++h) {
      r[h * per] = static_cast<float>(r[h * per] + re);
      if (per == 2) r[h * per + 1] = static_cast<float>(r[h * per + 1] + im);
    }
  }
  MarkStatisticsChanged();
}

// The callback receives positions in plain row order. With centred set, these are positions in a
// view with the origin in the middle, while the stored data has it at index 0.
void TArray::ZeroPixels(bool centred, const std::function<bool(int x, int y)>& zero) {
  if (!data || count <= 0 || !zero) return;
  const int per = complex ? 2 : 1;
  const int w2 = width / 2, h2 = height / 2;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      if (!zero(x, y)) continue;
      // For a width of 8, view column 4 maps to stored column 0 and view column 3 to stored column
      // 7.
      const int h = centred ? Wrap(x - w2, width) : x, k = centred ? Wrap(y - h2, height) : y;
      float* e = data + (static_cast<long>(k) * width + h) * per;
      e[0] = 0.0f;
      if (per == 2) e[1] = 0.0f;
    }
  MarkStatisticsChanged();
}

// Replaces the modulus of each complex element and keeps its phase: (3, 4) with amplitude 10
// becomes (6, 8). Only the element counts are compared, so matching width and height are up to the
// caller.
bool TArray::SetModulus(const TArray& amplitude) {
  if (!complex || amplitude.complex || !data || !amplitude.data || amplitude.count != count) return false;
  for (long i = 0; i < count; ++i) {
    const float re = data[2 * i], im = data[2 * i + 1];
    // atan2 gives phase 0 for a zero element, which therefore becomes (a, 0).
    const float phi = std::atan2(im, re), a = amplitude.data[i];
    data[2 * i] = a * std::cos(phi);
    data[2 * i + 1] = a * std::sin(phi);
  }
  MarkStatisticsChanged();
  return true;
}
