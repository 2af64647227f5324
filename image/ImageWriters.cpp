// Writing images: text, raw float, 8- and 16-bit and float TIFF, raw 16-bit
// and MRC files, the raw export and the option-driven writer.
#include "image/ImageWriters.h"

#include <QFile>
#include <QFileInfo>
#include <QWidget>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core/Numerics.h"
#include "image/TiffFile.h"
#include "image/TImage.h"
#include "image/TMRCFileHeader.h"
#include "image/TPalette.h"

// DoFile takes its complex-output choice and its phase unit from this record, so it has to be
// filled before that call.
TPrintFileOptionRec gPrintFileOptionRec;

// ---- the sink ----

TImageFileSink::TImageFileSink(const QString& path) : target_(path) {
  // A link is resolved first, because the rename in Commit would otherwise replace the link itself
  // and leave the file it points to unchanged.
  const QFileInfo info(path);
  if (info.isSymLink() && info.exists()) target_ = info.canonicalFilePath();
  // An existing target that is no regular file, such as a device or a pipe, is written in place:
  // renaming a temporary over it would replace the node.
  direct_ = info.exists() && !info.isFile();
}

// A sink that goes out of scope without Commit removes its temporary, so the writers can return
// early on an error and the old file stays as it was. After a good Commit there is nothing left to
// discard.
TImageFileSink::~TImageFileSink() { Discard(); }

// The temporary lies beside the target, which keeps both on one file system so that the rename in
// Commit can replace the old file in one step.
bool TImageFileSink::MakeTemporary() {
  QByteArray pattern = QFile::encodeName(target_) + ".XXXXXX";
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) return false;
  // The new file gets the old one's permissions, or the usual ones.
  struct stat old {};
  mode_t mode;
  if (::stat(QFile::encodeName(target_).constData(), &old) == 0) {
    // The mask keeps the permission bits and drops the file type that st_mode also carries.
    mode = old.st_mode & 07777;
  } else {
    // The umask can be read only by setting it, so it is put back at once. A umask of 022 gives
    // mode 0644; without the fchmod the file would keep the owner-only 0600 of mkstemp.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  ::fchmod(fd, mode);
  ::close(fd);
  // By now mkstemp has replaced the X characters in pattern with the name it really used.
  temp_ = QFile::decodeName(pattern);
  return true;
}

// A sink serves one file: null comes back when one is already open, when the path is empty or when
// the temporary cannot be made. Opening the temporary with "wb" truncates it but keeps the
// permissions set before.
FILE* TImageFileSink::Open() {
  if (file_ || target_.isEmpty()) return nullptr;
  if (direct_) {
    file_ = std::fopen(QFile::encodeName(target_).constData(), "wb");
    return file_;
  }
  if (!MakeTemporary()) return nullptr;
  file_ = std::fopen(QFile::encodeName(temp_).constData(), "wb");
  if (!file_) Discard();
  return file_;
}

FILE* TImageFileSink::OpenTiff() {
  if (file_ || target_.isEmpty()) return nullptr;
  // Set before the file is created, because Commit and Discard choose between CloseTiffFile and
  // fclose by this flag.
  tiff_ = true;
  if (direct_) {
    file_ = CreateTiffFile(target_);
    return file_;
  }
  if (!MakeTemporary()) return nullptr;
  file_ = CreateTiffFile(temp_);
  if (!file_) Discard();
  return file_;
}

// A failure sticks in ok_, so Commit refuses the file even if a later write succeeds or a caller
// ignores the result. Writing zero bytes to an open file changes nothing.
bool TImageFileSink::Write(const void* data, size_t bytes) {
  if (!file_) return ok_ = false;
  if (bytes && std::fwrite(data, 1, bytes, file_) != bytes) ok_ = false;
  return ok_;
}

// The target is replaced only after the data was written, flushed and closed without error. The
// result of the close counts too, since a full disk may show up no earlier than that.
bool TImageFileSink::Commit() {
  if (!file_) return false;
  bool good = ok_ && std::fflush(file_) == 0 && !std::ferror(file_);
  if (tiff_) {
    if (!CloseTiffFile(file_)) good = false;
  } else if (std::fclose(file_) != 0) {
    good = false;
  }
  // Cleared before Discard can run, which would otherwise close the same file a second time.
  file_ = nullptr;
  if (!good) {
    Discard();
    return false;
  }
  if (direct_) return true;
  if (std::rename(QFile::encodeName(temp_).constData(), QFile::encodeName(target_).constData()) != 0) {
    Discard();
    return false;
  }
  // The temporary name no longer belongs to this sink, so a later Discard must not unlink it.
  temp_.clear();
  return true;
}

// May be called at any stage and repeatedly, since each part is skipped once its member is
// cleared. For a target written in place there is no temporary, and bytes already written stay
// there.
void TImageFileSink::Discard() {
  if (file_) {
    if (tiff_)
      CloseTiffFile(file_);
    else
      std::fclose(file_);
    file_ = nullptr;
  }
  if (!temp_.isEmpty()) {
    ::unlink(QFile::encodeName(temp_).constData());
    temp_.clear();
  }
}

namespace {

// QByteArray::number ignores the user's locale, so the decimal separator is a point everywhere:
// 1.5 becomes "1.500000".
void AppendFixed(QByteArray& out, float v) { out += QByteArray::number(double(v), 'f', 6); }

// Brings the array into real-space order; true when it had to move.
bool ToRealSpace(TArray& a) {
  // The answer tells callers that work on the image's own array whether they must convert it back
  // afterwards.
  if (a.storageMode == kRealSpaceStorage) return false;
  a.ConvertToRealSpaceStorage();
  return true;
}

// Resets an image after its values were replaced by real ones, so the default
// grey mapping applies.
void ResetAsReal(TImage& image) {
  image.SyncFromArray();
  image.isComplex = false;
  image.complexDisplayMode = kShowModulus;
  // The minimum and maximum of the former values must not steer the grey mapping of the new ones.
  image.pixelArray->MarkStatisticsChanged();
  image.contrast = 1.0f;
  image.brightness = 0.5f;
  image.userLimits = false;
}

// text: "\t%f" per value, complex "(\t%f\t%f)" (bare: "%f\t%f\t"), a line feed per row
bool WriteText(TImageFileSink& sink, const TArray& a, bool bareComplex) {
  QByteArray row;
  for (int y = 0; y < a.height; ++y) {
    row.clear();
    for (int x = 0; x < a.width; ++x) {
      // Complex arrays hold pairs, the real part of pixel i at 2 * i and the imaginary part after
      // it. The pixel 1 + 2i gives "(\t1.000000\t2.000000)", or "1.000000\t2.000000\t" in the bare
      // form. The cast comes before the product so that large images do not overflow int.
      const size_t i = size_t(y) * a.width + x;
      if (!a.complex) {
        row += '\t';
        AppendFixed(row, a.data[i]);
      } else if (bareComplex) {
        AppendFixed(row, a.data[2 * i]);
        row += '\t';
        AppendFixed(row, a.data[2 * i + 1]);
        row += '\t';
      } else {
        row += "(\t";
        AppendFixed(row, a.data[2 * i]);
        row += '\t';
        AppendFixed(row, a.data[2 * i + 1]);
        row += ')';
      }
    }
    row += '\n';
    if (!sink.Write(row.constData(), size_t(row.size()))) return false;
  }
  return true;
}

bool WriteFloats(TImageFileSink& sink, const TArray& a) {
  return sink.Write(a.data, size_t(a.FloatCount()) * sizeof(float));
}

// Raw 16-bit: scale 6000 / the largest value (modulus); negatives and NaN 0.
bool WriteRaw16(TImageFileSink& sink, TArray& a) {
  const float max = a.Max(nullptr);
  // In a real image whose largest value is 3 the scale is 2000, so 1.5 is stored as 3000 and the
  // maximum as 6000. A maximum that is zero, negative or not finite gives scale 0, which avoids
  // dividing by it.
  const float scale = max > 0.0f && std::isfinite(max) ? 6000.0f / max : 0.0f;
  std::vector<uint16_t> row(size_t(a.width));
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      const size_t i = size_t(y) * a.width + x;
      const float v = a.complex ? a.data[2 * i] : a.data[i];
      row[size_t(x)] = ClampToInteger<uint16_t>(double(v * scale));
    }
    if (!sink.Write(row.data(), row.size() * 2)) return false;
  }
  return true;
}

// The log step of the grey kinds.
void LogStep(TImage& image) {
  if (!image.logDisplay) return;
  TArray& a = *image.pixelArray;
  // Adding 1 first makes a zero pixel come out as log(1) = 0 instead of minus infinity. Contrast,
  // brightness and user limits are reset below because they were chosen for the linear values.
  a += 1.0f;
  a.MarkStatisticsChanged();
  a.log();
  a.MarkStatisticsChanged();
  image.contrast = 1.0f;
  image.brightness = 0.5f;
  image.userLimits = false;
}

void ToReal(TImage& image, ComplexDisplayMode mode) {
  TArray& a = *image.pixelArray;
  // A real image returns here with its contrast and user limits intact, so they still shape the
  // grey mapping; a complex one loses them in ResetAsReal.
  if (!a.complex) return;
  switch (mode) {
    case kShowPhase: a.Phase(false); break;
    case kShowModulusSquare: a.Intensity(true); break;
    case kShowRealPart: a.RealPart(true); break;
    case kShowImaginaryPart: a.ImaginaryPart(true); break;
    default: a.Modulus(true); break;
  }
  ResetAsReal(image);
}

// 8- or 16-bit grey TIFF of a working image (changed: made real, mapped).
bool WriteGreyTiff(TImageFileSink& sink, TImage& work, int bits, ComplexDisplayMode mode) {
  // The file is laid down in a fixed order: directory, palette if there is one, then one strip per
  // row. Any failure is recorded with Fail, so that the sink cannot be committed afterwards.
  FILE* f = sink.OpenTiff();
  if (!f) return false;
  TArray& a0 = *work.pixelArray;
  const long w = a0.width, h = a0.height;
  const TiffResolution resolution = TiffResolutionOf(work);
  bool ok;
  if (bits == 8) {
    ok = WriteTiffDirectory(f, work.palette ? kTiffPalette8 : kTiffGrey8, w, h, resolution);
    if (ok && work.palette) ok = WriteTiffPalette(f, work.palette, work.palette->count);
  } else {
    ok = WriteTiffDirectory(f, kTiffGrey16, w, h, resolution);
  }
  if (!ok) {
    sink.Fail();
    return false;
  }
  try {
    ToReal(work, mode);
    LogStep(work);
  } catch (const std::bad_alloc&) {
    sink.Fail();
    return false;
  }
  // This has to follow ToReal and LogStep, since the rows below are clamped straight from the
  // array that it maps. Its argument is the highest grey of the depth, 255 or 65535.
  work.SetGrayScaleContrast(bits == 8 ? 255 : 65535);
  const TArray& a = *work.pixelArray;
  // Only the buffer of the requested depth gets a size; the other stays empty.
  std::vector<unsigned char> row8(bits == 8 ? size_t(w) : 0);
  std::vector<uint16_t> row16(bits == 16 ? size_t(w) : 0);
  for (long y = 0; y < h; ++y) {
    const float* v = a.data + y * w;
    if (bits == 8) {
      for (long x = 0; x < w; ++x) row8[size_t(x)] = ClampToInteger<uint8_t>(v[x]);
      ok = WriteTiffStrip(f, row8.data(), w);
    } else {
      for (long x = 0; x < w; ++x) row16[size_t(x)] = ClampToInteger<uint16_t>(v[x]);
      // Strip lengths are in bytes: a row of 100 pixels takes 200 here and 100 in the 8-bit
      // branch.
      ok = WriteTiffStrip(f, row16.data(), 2 * w);
    }
    if (!ok) {
      sink.Fail();
      return false;
    }
  }
  return true;
}

// Float TIFF, rows first to last.
bool WriteFloatTiff(TImageFileSink& sink, const TArray& a, const TiffResolution& resolution) {
  FILE* f = sink.OpenTiff();
  if (!f) return false;
  bool ok = WriteTiffDirectory(f, a.complex ? kTiffComplex : kTiffFloat, a.width, a.height, resolution);
  // A complex row holds two floats per pixel, so a width of 100 gives 200 floats and a strip of
  // 800 bytes.
  const long rowFloats = long(a.width) * (a.complex ? 2 : 1);
  for (long y = 0; ok && y < a.height; ++y) ok = WriteTiffStrip(f, a.data + y * rowFloats, rowFloats * 4);
  if (!ok) sink.Fail();
  return ok;
}

// The header is built from the image, and the floats follow as they lie in the array; nothing is
// reordered here.
bool WriteMRC(TImageFileSink& sink, TImage& image) {
  TMRCFileHeader header(&image);
  return sink.Open() && sink.Write(header.header, TMRCFileHeader::kSize) && WriteFloats(sink, *image.pixelArray);
}

// One file kind from a working image whose array is in the order to write;
// the grey kinds change it.
bool WriteKind(TImageFileSink& sink, TImage& work, ImageFileType kind) {
  TArray& a = *work.pixelArray;
  // Kind 3 follows the display mode of the image, while kind 4 takes the squared modulus of
  // complex data whatever is shown. An unknown kind fails before the sink opens, so the disk is
  // not touched.
  switch (kind) {
    case 1: return sink.Open() && WriteText(sink, a, false);
    case 2: return sink.Open() && WriteFloats(sink, a);
    case 3: return WriteGreyTiff(sink, work, 8, work.complexDisplayMode);
    case 4: return WriteGreyTiff(sink, work, 16, kShowModulusSquare);
    case 5: return WriteFloatTiff(sink, a, TiffResolutionOf(work));
    case 6: return sink.Open() && WriteRaw16(sink, a);
    case 7: return WriteMRC(sink, work);
    default: return false;
  }
}

// The copy lets the grey kinds overwrite values while the caller's image keeps its own. Null means
// that copying threw, for instance for lack of memory.
std::unique_ptr<TImage> WorkingCopy(TImage* image) {
  try {
    std::unique_ptr<TImage> copy(new TImage(image, nullptr));
    copy->isDisplayed = false;
    return copy;
  } catch (const std::exception&) {
    return nullptr;
  }
}

// Converts n floats into a buffer of a pixel type, then swaps; false for a type
// that has no raw form.
template <typename T>
void Pack(std::vector<char>& out, const float* v, size_t n, bool isFloat) {
  out.resize(n * sizeof(T));
  T* p = reinterpret_cast<T*>(out.data());
  for (size_t i = 0; i < n; ++i) p[i] = isFloat ? T(v[i]) : ClampToInteger<T>(v[i]);
}

// Bytes of one swapped unit: complex kinds part by part.
size_t ValueUnit(ImageDataType type) {
  // Complex types answer the size of one part, so swapping reverses the bytes inside each part but
  // leaves the real part ahead of the imaginary one.
  switch (type) {
    case kInt16Data: case kUInt16Data: return 2;
    case kInt32Data: case kUInt32Data: case kFloatData: case kComplexFloatData: return 4;
    case kDoubleData: case kComplexDoubleData: return 8;
    default: return 1;
  }
}

void SwapValues(std::vector<char>& buffer, size_t size) {
  if (size < 2) return;
  // Each unit is mirrored in place: with size 4 the bytes 1 2 3 4 become 4 3 2 1. The bound leaves
  // an incomplete unit at the end alone.
  for (size_t i = 0; i + size <= buffer.size(); i += size)
    for (size_t k = 0; k < size / 2; ++k) std::swap(buffer[i + k], buffer[i + size - 1 - k]);
}

// Values converted as a raw file of the type: integer kinds truncated and
// clamped, floats copied, doubles widened.
bool PackRaw(std::vector<char>& out, ImageDataType type, const float* v, size_t n) {
  // The count n is in floats, not pixels, so complex data arrives with both parts counted and
  // needs no case of its own beyond sharing the float or double one.
  switch (type) {
    case kInt8Data: Pack<int8_t>(out, v, n, false); return true;
    case kUInt8Data: Pack<uint8_t>(out, v, n, false); return true;
    case kInt16Data: Pack<int16_t>(out, v, n, false); return true;
    case kUInt16Data: Pack<uint16_t>(out, v, n, false); return true;
    case kInt32Data: Pack<int32_t>(out, v, n, false); return true;
    case kUInt32Data: Pack<uint32_t>(out, v, n, false); return true;
    case kFloatData:
    case kComplexFloatData: Pack<float>(out, v, n, true); return true;
    case kDoubleData:
    case kComplexDoubleData: Pack<double>(out, v, n, true); return true;
    default: return false;
  }
}

}  // namespace

// ---- TImage writers ----

bool TImage::DoSaveAs(QString& path, ImageFileType kind, bool convert) {
  if (kind < 1 || kind > 7 || !pixelArray || path.isEmpty()) return false;
  std::unique_ptr<TImage> copy = WorkingCopy(this);
  if (!copy) return false;
  if (ToRealSpace(*copy->pixelArray)) copy->realSpace = true;
  TImageFileSink sink(path);
  // On failure the method leaves here before the path, source format or modified flag of the image
  // has changed.
  if (!WriteKind(sink, *copy, kind) || !sink.Commit()) return false;
  SetFilePath(path);
  sourceFormat = 0;  // the file at filePath is now one this program wrote
  // With convert set, the image takes over the grey values just written and shows them, so its
  // original values are gone from memory.
  if (kind == 3 && convert) {
    *this = *copy;
    realSpace = copy->realSpace;
    // The written array lies in real-space order; a Fourier-space image keeps its centred one.
    if (pixelArray && !realSpace) pixelArray->ConvertToReciprocalSpaceStorage();
    SyncFromArray();
    if (window) {
      Update(true);
      window->update();
      window->setWindowTitle(name);
    }
  }
  modified = false;
  return true;
}

bool TImage::SaveAs() {
  // DoSaveAs takes a non-const reference, hence the local copy of the member.
  QString path = filePath;
  return DoSaveAs(path, fileType, false);
}

bool TImage::Save() {
  if (!pixelArray || filePath.isEmpty()) return false;
  ImageFileType kind = fileType;
  if (kind == 2 && sourceFormat == 1) kind = 5;  // a TIFF stays a TIFF
  // Read from a DM3, SER or EBN file: raw floats would replace the source.
  if (kind == 2 && (sourceFormat == 2 || sourceFormat == 3)) return false;
  QString path = filePath;
  if (kind == 7) {
    if (!SaveAsMRCFile(path)) return false;
    modified = false;
    return true;
  }
  // The grey and scaled kinds are refused here, because plain saving must not replace the data
  // with reduced values.
  if (kind != 1 && kind != 2 && kind != 5) return false;
  // Unlike DoSaveAs this writes from the image's own array to spare a copy. The array is therefore
  // moved back below before the result is looked at, and pixels is refreshed after each move so
  // that it follows the array's data.
  const bool moved = ToRealSpace(*pixelArray);
  pixels = pixelArray->data;
  TImageFileSink sink(path);
  bool ok = false;
  if (kind == 1)
    ok = sink.Open() && WriteText(sink, *pixelArray, true);
  else if (kind == 2)
    ok = sink.Open() && WriteFloats(sink, *pixelArray);
  else
    ok = WriteFloatTiff(sink, *pixelArray, TiffResolutionOf(*this));
  ok = ok && sink.Commit();
  if (moved) pixelArray->ConvertToReciprocalSpaceStorage();
  pixels = pixelArray->data;
  if (!ok) return false;
  modified = false;
  return true;
}

bool TImage::SaveAsMRCFile(QString& path) {
  if (!pixelArray) return false;
  // The suffix test ignores case, so "a.MRC" stays and "a" becomes "a.mrc". The caller's string is
  // changed and then names the file really written.
  if (!path.contains(QLatin1String(".mrc"), Qt::CaseInsensitive)) path += QStringLiteral(".mrc");
  TImageFileSink sink(path);
  return WriteMRC(sink, *this) && sink.Commit();
}

// The type and swap arguments matter for kind 2 alone; the other kinds fix their own value format.
bool TImage::Save(QString& path, ImageDataType type, bool swap, ImageFileType kind) {
  if (!pixelArray) return false;
  switch (kind) {
    case 2: {
      const bool moved = ToRealSpace(*pixelArray);
      std::vector<char> buffer;
      bool ok = false;
      try {
        // The values are packed in memory first, so the array is back in its old order before any
        // file is opened. A failed allocation is caught here for the same reason: the restoring
        // lines must still run.
        ok = PackRaw(buffer, type, pixelArray->data, size_t(pixelArray->FloatCount()));
      } catch (const std::bad_alloc&) {
        ok = false;
      }
      if (moved) pixelArray->ConvertToReciprocalSpaceStorage();
      pixels = pixelArray->data;
      if (!ok) return false;
      if (swap) SwapValues(buffer, ValueUnit(type));
      TImageFileSink sink(path);
      return sink.Open() && sink.Write(buffer.data(), buffer.size()) && sink.Commit();
    }
    case 3: {
      // On a copy: the image keeps its own values.
      std::unique_ptr<TImage> copy = WorkingCopy(this);
      if (!copy) return false;
      try {
        // Complex values become squared moduli here, so the later ToReal finds a real array and
        // the display mode handed to WriteGreyTiff is not applied.
        copy->pixelArray->Intensity(true);
      } catch (const std::bad_alloc&) {
        return false;
      }
      ResetAsReal(*copy);
      ToRealSpace(*copy->pixelArray);
      TImageFileSink sink(path);
      return WriteGreyTiff(sink, *copy, 8, kShowModulus) && sink.Commit();
    }
    case 4: return DoSaveAs(path, 4, false);
    case 5: {
      // Float output leaves the values alone, so moving the array and moving it back is enough and
      // no copy is made.
      const bool moved = ToRealSpace(*pixelArray);
      TImageFileSink sink(path);
      const bool ok = WriteFloatTiff(sink, *pixelArray, TiffResolutionOf(*this)) && sink.Commit();
      if (moved) pixelArray->ConvertToReciprocalSpaceStorage();
      pixels = pixelArray->data;
      return ok;
    }
    case 7: return SaveAsMRCFile(path);
    case 1:
    case 6: {
      std::unique_ptr<TImage> copy = WorkingCopy(this);
      if (!copy) return false;
      ToRealSpace(*copy->pixelArray);
      TImageFileSink sink(path);
      return WriteKind(sink, *copy, kind) && sink.Commit();
    }
    default: return false;
  }
}

bool TImage::Export(QString& path, ImageDataType type, bool swap) {
  if (!pixelArray) return false;
  TArray& a = *pixelArray;
  const double max = a.Max(nullptr), min = a.Min(nullptr), range = max - min;
  double K = 0.0, below = 0.0;
  // K is the highest value that scaling produces, and below is the range under which data is
  // stretched to use the type better: a quarter of K for the 8- and 16-bit types. Float and double
  // types keep K at 0 and are never scaled. Other types leave here, so PackRaw cannot refuse one
  // later.
  switch (type) {
    case kInt8Data: K = 127, below = 31.75; break;
    case kUInt8Data: K = 255, below = 63.75; break;
    case kInt16Data: K = 32767, below = 8191.75; break;
    case kUInt16Data: K = 65535, below = 16383.75; break;
    case kInt32Data:
    case kUInt32Data: K = 65535, below = 10.0; break;
    case kFloatData:
    case kComplexFloatData:
    case kDoubleData:
    case kComplexDoubleData: break;
    default: return false;
  }
  const size_t n = size_t(a.FloatCount());
  std::vector<char> buffer;
  try {
    // For kUInt8Data, values from 0 to 1000 exceed 255 and are scaled: 500 gives 127.5, truncated
    // to 127. Values from 100 to 200 have a range between 63.75 and 255 and are stored as they
    // are. The test for a positive range keeps a flat image from dividing by zero.
    if (K > 0.0 && (range > K || range < below) && range > 0.0) {
      std::vector<float> scaled(n);
      for (size_t i = 0; i < n; ++i) scaled[i] = float(std::trunc((double(a.data[i]) - min) * K / range));
      PackRaw(buffer, type, scaled.data(), n);
    } else {
      PackRaw(buffer, type, a.data, n);
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (swap) SwapValues(buffer, ValueUnit(type));
  TImageFileSink sink(path);
  return sink.Open() && sink.Write(buffer.data(), buffer.size()) && sink.Commit();
}

bool TImage::DoFile(QString& path, ImageFileType kind) {
  if (!pixelArray || kind < 1 || kind > 7 || kind == 4) return false;
  const TArray& src = *pixelArray;
  const int option = gPrintFileOptionRec.complexOutput;
  // Pairs need a complex source; with option 3 a real image is still written as single values.
  const bool pairs = src.complex && option == 3;
  std::unique_ptr<TArray> values;
  try {
    values.reset(new TArray(src.width, src.height, pairs ? kComplexArray : kRealArray, nullptr));
  } catch (const std::bad_alloc&) {
    return false;
  }
  const size_t n = size_t(src.width) * size_t(src.height);
  for (size_t i = 0; i < n; ++i) {
    if (!src.complex) {
      values->data[i] = src.data[i];
      continue;
    }
    const float re = src.data[2 * i], im = src.data[2 * i + 1];
    // For re = 3 and im = 4, option 0 gives the modulus 5 and the default the squared modulus 25.
    // For re = im = 1, option 2 gives Pi / 4, or 45 when degrees are chosen.
    switch (option) {
      case 0: values->data[i] = std::sqrt(re * re + im * im); break;
      case 2: {
        double phase = re == 0.0f ? (im > 0.0f ? Pi / 2 : -Pi / 2) : std::atan2(double(im), double(re));
        if (gPrintFileOptionRec.phaseInDegrees) phase *= 180.0 / Pi;
        values->data[i] = float(phase);
        break;
      }
      case 3:
        values->data[2 * i] = re;
        values->data[2 * i + 1] = im;
        break;
      default: values->data[i] = re * re + im * im; break;
    }
  }
  std::unique_ptr<TImage> work;
  try {
    work.reset(new TImage(values.get(), axisAngle));
  } catch (const std::exception&) {
    return false;
  }
  // The new image was built from the bare values, so the pixel sizes and their unit are carried
  // over before a header or resolution is taken from it.
  work->sizeX = sizeX;
  work->sizeY = sizeY;
  work->unitKind = unitKind;
  TImageFileSink sink(path);
  if (kind == 6) {  // value x 5000, clamped
    if (!sink.Open()) return false;
    const TArray& a = *work->pixelArray;
    const size_t perRow = size_t(a.width) * (a.complex ? 2 : 1);
    std::vector<uint16_t> row(perRow);
    for (int y = 0; y < a.height; ++y) {
      // The factor is fixed, unlike in WriteRaw16, so files of different images stay comparable:
      // 0.5 gives 2500, while 14 would give 70000 and is clamped to 65535. For pairs both parts
      // are written.
      for (size_t k = 0; k < perRow; ++k) row[k] = ClampToInteger<uint16_t>(double(a.data[y * perRow + k]) * 5000.0);
      if (!sink.Write(row.data(), row.size() * 2)) return false;
    }
    return sink.Commit();
  }
  // Handled apart because WriteText has no such form: it either puts parentheses around a pair or
  // ends each number with a tab.
  if (kind == 1 && pairs) {  // "\t%f\t%f" per pixel
    if (!sink.Open()) return false;
    const TArray& a = *work->pixelArray;
    QByteArray row;
    for (int y = 0; y < a.height; ++y) {
      row.clear();
      for (int x = 0; x < a.width; ++x) {
        const size_t i = size_t(y) * a.width + x;
        row += '\t';
        AppendFixed(row, a.data[2 * i]);
        row += '\t';
        AppendFixed(row, a.data[2 * i + 1]);
      }
      row += '\n';
      if (!sink.Write(row.constData(), size_t(row.size()))) return false;
    }
    return sink.Commit();
  }
  // The remaining kinds may change work freely, since it is this call's own image.
  return WriteKind(sink, *work, kind) && sink.Commit();
}
