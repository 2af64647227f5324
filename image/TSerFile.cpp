/*
 * Reads a SER file of images or spectra into float images. The constructor loads the whole file,
 * parses it through one cursor and drops the bytes; the images then wait in the reader until
 * TakeResult hands them over. Sizes and offsets are checked against the loaded bytes before pixels
 * are allocated or converted. The first refusal is shown to the user, and elements read before it
 * are kept. The pixel conversion, the memory bound and the grouping of images are free functions
 * that need no reader.
 */
#include "image/TSerFile.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <stdexcept>

#include "core/AvailableMemory.h"
#include "core/ByteCursor.h"
#include "core/UserMessages.h"
#include "image/ImageRaw.h"
#include "image/TImage.h"

namespace {

// While this is null, TakeImageGroups treats a series like a group of loose images.
ImageSeriesStackHook gSeriesStackHook = nullptr;

const char kPastEnd[] = "Error: Trying to read past the end of the file\n";

// Sides must fit the image's 16-bit sizes.
bool SideOk(int64_t n) { return n >= 1 && n <= TImage::kMaxSide; }

// Each value goes through a local byte buffer because the source may start at an address not
// aligned for T. With swap, the int16 bytes 01 02 become 02 01, which a little-endian host reads
// as 258. 32-bit integers beyond 2^24 are rounded to the nearest float.
template <typename T>
void Convert(const unsigned char* src, int64_t n, bool swap, float* out) {
  for (int64_t i = 0; i < n; ++i, src += sizeof(T)) {
    unsigned char raw[sizeof(T)];
    std::memcpy(raw, src, sizeof(T));
    if (swap)
      for (size_t b = 0; b < sizeof(T) / 2; ++b) std::swap(raw[b], raw[sizeof(T) - 1 - b]);
    T v;
    std::memcpy(&v, raw, sizeof(T));
    out[i] = static_cast<float>(v);
  }
}

}  // namespace

// The count is in pixels, so for the complex types the target must have room for 2 x count floats.
// Single bytes have no order, hence the fixed false for the 8-bit types. A type not listed leaves
// the target untouched.
void ConvertRawPixels(const unsigned char* src, ImageDataType type, int64_t count, bool swap, float* out) {
  switch (type) {
    case kInt8Data: Convert<int8_t>(src, count, false, out); break;
    case kUInt8Data: Convert<uint8_t>(src, count, false, out); break;
    case kInt16Data: Convert<int16_t>(src, count, swap, out); break;
    case kUInt16Data: Convert<uint16_t>(src, count, swap, out); break;
    case kInt32Data: Convert<int32_t>(src, count, swap, out); break;
    case kUInt32Data: Convert<uint32_t>(src, count, swap, out); break;
    case kFloatData: Convert<float>(src, count, swap, out); break;
    case kDoubleData: Convert<double>(src, count, swap, out); break;
    case kComplexFloatData: Convert<float>(src, 2 * count, swap, out); break;
    case kComplexDoubleData: Convert<double>(src, 2 * count, swap, out); break;
    default: break;
  }
}

// Tells whether a series may be loaded, before its images are allocated. The reason is written
// only on a false result, and only when the caller passes a string for it.
bool SeriesFitsInMemory(const QString& name, int64_t frames, int64_t floatsPerFrame, QString* why) {
  if (frames > kMaxSeriesFrames) {
    if (why)
      *why = QStringLiteral("%1 holds a series of %2 images; Quarvel reads series of at most %3.")
                 .arg(name).arg(frames).arg(kMaxSeriesFrames);
    return false;
  }
  if (frames < 1) return true;
  const int64_t perFrame = kFrameOverheadBytes + floatsPerFrame * int64_t(sizeof(float));
  const int64_t available = AvailableMemoryBytes();
  // The available bytes are divided by the frame count because the product of frames and frame
  // size could overflow. With 100 MB available and 10 frames, each frame may cost up to 10 MB, its
  // overhead included. A negative figure for the available memory switches this bound off.
  if (available >= 0 && (floatsPerFrame < 0 || perFrame > available / frames)) {
    if (why)
      *why = QStringLiteral("%1 needs %2 MB of memory, but only %3 MB are available.")
                 .arg(name)
                 .arg(qint64((long double)perFrame * frames / 1048576.0L))
                 .arg(available >> 20);
    return false;
  }
  return true;
}

void SetImageSeriesStackHook(ImageSeriesStackHook hook) { gSeriesStackHook = hook; }
ImageSeriesStackHook GetImageSeriesStackHook() { return gSeriesStackHook; }

// Hands over all images and empties both vectors, so the caller's groups keep no pointers to
// images that now belong elsewhere. The result comes from the last group that is not empty;
// earlier results join the rest. For the plain groups {a, b} and {c}, c is returned and the others
// receive b, then a.
TImage* TakeImageGroups(std::vector<std::vector<TImage*>>& groups, std::vector<bool>& isSeries,
                        const QString& name, std::vector<TImage*>* others) {
  TImage* result = nullptr;
  std::vector<TImage*> rest;
  for (size_t g = 0; g < groups.size(); ++g) {
    std::vector<TImage*>& group = groups[g];
    if (group.empty()) continue;
    TImage* first = group.front();
    if (isSeries[g] && gSeriesStackHook) {
      // The stack takes every slice; what comes back stands for the series.
      // An emptied vector means the hook took the slices, shown or not: none
      // of them may be handed on (they may be deleted already).
      std::vector<TImage*> slices = group;
      // The hook works on a copy of the group. When it returns null and leaves the vector filled,
      // it has declined, and the untouched group is handled below as loose images.
      TImage* shown = gSeriesStackHook(name, slices);
      if (shown || slices.empty()) {
        group.clear();
        // The hook took the slices but has nothing to show, so a result from an earlier group
        // stays the result.
        if (!shown) continue;
        if (result) rest.push_back(result);
        result = shown;
        continue;
      }
    }
    if (result) rest.push_back(result);
    result = first;
    rest.insert(rest.end(), group.begin() + 1, group.end());
    group.clear();
  }
  groups.clear();
  isSeries.clear();
  if (others) {
    others->insert(others->end(), rest.begin(), rest.end());
  } else {
    // Without a vector to receive them, the remaining images have no owner and are deleted; only
    // the result survives.
    for (TImage* image : rest) delete image;
  }
  return result;
}

// A file that cannot be opened or read leaves the reader without images, and TakeResult then
// returns null. The caller sees no other sign of failure beyond the messages.
TSerFile::TSerFile(const QString& path) : path_(path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    PutMessage(QStringLiteral("Unable to open file"), file.errorString());
    PutMessage("Failed to open the file");
    return;
  }
  name_ = QFileInfo(path).completeBaseName();
  bytes_ = file.readAll();
  // readAll returns whatever it got before an error, so the error state is asked separately and a
  // partial read is thrown away rather than parsed.
  if (file.error() != QFileDevice::NoError) {
    PutMessage(QStringLiteral("Unable to read %1: %2").arg(path, file.errorString()));
    bytes_.clear();
    return;
  }
  ReadDataFromFile();
  // The images hold converted floats of their own, so the raw bytes are no longer needed once
  // parsing ends.
  bytes_.clear();
  bytes_.squeeze();
}

// Deletes only images that were never taken, since TakeResult empties the vector when it passes
// them on.
TSerFile::~TSerFile() {
  for (TImage* image : images_) delete image;
}

void TSerFile::tellCalibration() {
  if (!toldCalibration_)
    PutMessage(QStringLiteral("The calibration of %1 is not a finite number; it is shown in pixels.").arg(name_));
  toldCalibration_ = true;
}

// One damaged spot can lead to several refusals; only the first, nearest to the cause, is shown.
void TSerFile::refuse(const QString& text) {
  if (!refused_) PutMessage(text);
  refused_ = true;
}

// Reads one value in host order and advances the cursor. On failure the value is 0 and the cursor
// stays put, so a shorter field after it might still succeed; pastEnd_ therefore stays set, and
// callers can read a whole run of fields and test it once.
template <typename T>
bool TSerFile::get(T& value) {
  value = T(0);
  // The cursor is compared first because the unsigned subtraction would wrap if it stood beyond
  // the end. With 10 bytes and the cursor at 8, a 4-byte value fails since only 2 remain.
  if (pos_ > size_t(bytes_.size()) || sizeof(T) > size_t(bytes_.size()) - pos_) {
    Report(kPastEnd);
    pastEnd_ = true;
    return false;
  }
  unsigned char raw[sizeof(T)];
  std::memcpy(raw, bytes_.constData() + pos_, sizeof(T));
  if (swap_)
    for (size_t i = 0; i < sizeof(T) / 2; ++i) std::swap(raw[i], raw[sizeof(T) - 1 - i]);
  std::memcpy(&value, raw, sizeof(T));
  pos_ += sizeof(T);
  return true;
}

// Version 0x0220 and later store offsets in 64 bits.
bool TSerFile::readOffset(int64_t& value) {
  if (version_ >= 0x0220) return get(value);
  // The 32-bit value is sign-extended, so one with its top bit set becomes a negative offset,
  // which the range checks on elements and tags reject.
  int32_t v32 = 0;
  const bool ok = get(v32);
  value = v32;
  return ok;
}

// The bounds checks and the conversion both use this mapping, so the byte count checked for an
// element is the one converted.
ImageDataType TSerFile::GetDataType(short serType) {
  switch (serType) {
    case 1: return kUInt8Data;
    case 2: return kUInt16Data;
    case 3: return kUInt32Data;
    case 4: return kInt8Data;
    case 5: return kInt16Data;
    case 6: return kInt32Data;
    case 7: return kFloatData;
    case 8: return kDoubleData;
    default: return kFloatData;
  }
}

// Copies n values in their stored type, turned to host order, into a buffer that must hold n times
// the type's width. On failure neither the buffer nor the cursor changes.
bool TSerFile::ReadDataTypeFromStream(short serType, void* buffer, long n) {
  const ImageDataType type = GetDataType(serType);
  const int64_t width = RawValueBytes(type);
  const size_t size = size_t(bytes_.size());
  // Dividing the remaining bytes avoids overflow in n times the width: with 10 bytes left and
  // 4-byte values, 10 / 4 = 2, so n = 3 is refused.
  if (n < 0 || pos_ > size || uint64_t(n) > (size - pos_) / uint64_t(width)) {
    Report(kPastEnd);
    return false;
  }
  const size_t count = size_t(n) * size_t(width);
  if (count) std::memcpy(buffer, bytes_.constData() + pos_, count);
  pos_ += count;
  if (swap_ && n > 0) SwapBytes(static_cast<char*>(buffer), int(n), type);
  return true;
}

// Where the element's values start, once they are known to lie inside the
// file; null (with the reason told) otherwise. They are converted in place
// from there, without a copy.
const unsigned char* TSerFile::checkValues(short serType, int64_t count, int index) {
  const int64_t width = RawValueBytes(GetDataType(serType));
  const size_t size = size_t(bytes_.size());
  if (count < 0 || pos_ > size || uint64_t(count) > (size - pos_) / uint64_t(width)) {
    Report(kPastEnd);
    refuse(QStringLiteral("The file %1 ends inside the data of element %2.").arg(name_).arg(index + 1));
    return nullptr;
  }
  // The pointer leads into bytes_ and is good only until the constructor clears it. The values are
  // still in file order, so the caller must pass swap_ on to the conversion.
  const unsigned char* values = reinterpret_cast<const unsigned char*>(bytes_.constData()) + pos_;
  pos_ += size_t(count * width);
  return values;
}

// Reads one image element at its offset. The image joins images_ only after its pixels and
// calibration are set, and a false result ends the reading of further elements.
bool TSerFile::readImageElement(int index, int64_t offset, bool series) {
  if (offset < 0 || offset >= bytes_.size()) {
    refuse(QStringLiteral("Element %1 of %2 lies outside the file.").arg(index + 1).arg(name_));
    return false;
  }
  pos_ = size_t(offset);
  double offsetX = 0, deltaX = 0, offsetY = 0, deltaY = 0;
  int32_t elementX = 0, elementY = 0, sizeX = 0, sizeY = 0;
  int16_t serType = 0;
  get(offsetX), get(deltaX), get(elementX), get(offsetY), get(deltaY), get(elementY);
  get(serType), get(sizeX), get(sizeY);
  if (pastEnd_) {
    refuse(QStringLiteral("The file %1 ends inside the header of element %2.").arg(name_).arg(index + 1));
    return false;
  }
  if (!SideOk(sizeX) || !SideOk(sizeY)) {
    refuse(QStringLiteral("Element %1 of %2 claims %3 x %4 pixels; each side must lie between 1 and %5.")
               .arg(index + 1).arg(name_).arg(sizeX).arg(sizeY).arg(TImage::kMaxSide));
    return false;
  }
  // The values are checked against the file before the image is created, so a damaged size is
  // refused without allocating memory for it.
  const unsigned char* values = checkValues(serType, int64_t(sizeX) * sizeY, index);
  if (!values) return false;

  TImage* image = nullptr;
  try {
    image = new TImage(sizeX, sizeY, nullptr, 90.0f, kFloatData);
  } catch (const std::bad_alloc&) {
    refuse(QStringLiteral("Out of Memory"));
    return false;
  }
  (void)series;
  if (deltaX == 0) deltaX = 1.0;
  if (deltaY == 0) deltaY = 1.0;
  // Real-space deltas are metres; a diffraction series stores 1/m, whose
  // deltas are far above one metre.
  const bool reciprocal = deltaX > 1.0;
  // The x delta alone decides the unit for both axes. A delta of 2e-10 m becomes 0.2 nm per pixel;
  // 5e7 1/m becomes 0.05 1/nm.
  const float scaleX = float(reciprocal ? deltaX * 1e-9 : deltaX * 1e9);
  const float scaleY = float(reciprocal ? deltaY * 1e-9 : deltaY * 1e9);
  // The full extent is tested as well as the scale, because a finite scale can still overflow a
  // float once multiplied: 1e36 times 1000 pixels exceeds the float range. One bad axis puts both
  // axes in pixels.
  if (!std::isfinite(scaleX) || !std::isfinite(scaleY) || !std::isfinite(float(sizeX) * scaleX) ||
      !std::isfinite(float(sizeY) * scaleY)) {
    // A damaged calibration: the image in pixels, said once per file.
    tellCalibration();
    image->scaleX = image->scaleY = 1.0f;
    image->unitKind = kImagePixels;
  } else {
    image->scaleX = scaleX;
    image->scaleY = scaleY;
    image->unitKind = reciprocal ? kImageReciprocalNanometre : kImageNanometre;
  }
  image->sizeX = float(sizeX) * image->scaleX;
  image->sizeY = float(sizeY) * image->scaleY;
  image->UpdateCalibrationUnitString();
  image->SetFilePath(path_);
  image->fileType = 2;
  image->sourceFormat = 2;
  const QByteArray info = QStringLiteral("Image: %1\nWidth=%2\nHeight=%3").arg(name_).arg(sizeX).arg(sizeY).toUtf8();
  image->SetInfo(info.constData());
  // SER stores the bottom row first: the picture is turned the right way up here,
  // so the screen and every writer see it as it was acquired.
  const ImageDataType type = GetDataType(serType);
  // Rows are addressed in stored bytes, not floats. With 100 pixels of 2 bytes a row takes 200
  // bytes, so in an image of 3 rows the top row is read from byte 400 of the values.
  const int64_t rowBytes = int64_t(sizeX) * RawValueBytes(type);
  for (int32_t y = 0; y < sizeY; ++y)
    ConvertRawPixels(values + int64_t(sizeY - 1 - y) * rowBytes, type, sizeX, swap_, image->pixels + int64_t(y) * sizeX);
  // The statistics come from the pixels, so this has to follow the conversion.
  image->SetMeanAndStandardDeviation();
  image->modified = false;
  images_.push_back(image);
  return true;
}

// A spectrum becomes an image one row high, its channels along x, so there is no row order to
// turn. Otherwise it follows the steps of an image element, with a shorter header and an energy
// scale.
bool TSerFile::readSpectrumElement(int index, int64_t offset, bool series) {
  if (offset < 0 || offset >= bytes_.size()) {
    refuse(QStringLiteral("Element %1 of %2 lies outside the file.").arg(index + 1).arg(name_));
    return false;
  }
  pos_ = size_t(offset);
  double calOffset = 0, delta = 0;
  int32_t element = 0, length = 0;
  int16_t serType = 0;
  get(calOffset), get(delta), get(element), get(serType), get(length);
  if (pastEnd_) {
    refuse(QStringLiteral("The file %1 ends inside the header of element %2.").arg(name_).arg(index + 1));
    return false;
  }
  if (!SideOk(length)) {
    refuse(QStringLiteral("Spectrum %1 of %2 claims %3 channels; there must be between 1 and %4.")
               .arg(index + 1).arg(name_).arg(length).arg(TImage::kMaxSide));
    return false;
  }
  const unsigned char* values = checkValues(serType, length, index);
  if (!values) return false;
  TImage* image = nullptr;
  try {
    image = new TImage(length, 1, nullptr, 90.0f, kFloatData);
  } catch (const std::bad_alloc&) {
    refuse(QStringLiteral("Out of Memory"));
    return false;
  }
  (void)series;
  image->SetFilePath(path_);
  image->fileType = 2;
  image->sourceFormat = 2;
  // The stored offset belongs to channel number element, so it is carried back to channel 0:
  // offset 100 at channel 10 with delta 0.5 gives 95.
  const double first = calOffset - double(element) * delta;
  // Tested after narrowing, since a finite double can be infinite as a float.
  if (!std::isfinite(float(first)) || !std::isfinite(float(delta)) || !std::isfinite(float(length) * float(delta))) {
    tellCalibration();
    image->offsetX = 0.0f;
    image->scaleX = 1.0f;
    image->unitKind = kImagePixels;
  } else {
    image->offsetX = float(first);
    image->scaleX = float(delta);
    image->unitKind = kImageElectronVolt;
  }
  image->sizeX = float(length) * image->scaleX;
  image->UpdateCalibrationUnitString();
  const QByteArray info = QStringLiteral("Image: %1\nWidth=%2\nHeight=%3").arg(name_).arg(length).arg(1).toUtf8();
  image->SetInfo(info.constData());
  ConvertRawPixels(values, GetDataType(serType), length, swap_, image->pixels);
  image->SetMeanAndStandardDeviation();
  image->modified = false;
  images_.push_back(image);
  return true;
}

// Each element's data lie in a block of their own, so all elements together
// cannot claim more bytes than the file has; a file whose offsets all point at
// one block would otherwise make a full image per element. The images must
// also fit in memory, each with what an image costs beyond its pixels.
bool TSerFile::fitsFileAndMemory(const std::vector<int64_t>& offsets, int valid, bool images) {
  // This trial pass over the element headers borrows the cursor and the past-end flag. Both are
  // put back afterwards; a flag left set by a damaged late element would make the real pass refuse
  // even the first one.
  const size_t keep = pos_;
  const bool keepPastEnd = pastEnd_;
  const int64_t size = bytes_.size();
  int64_t claimed = 0, floats = 0;
  for (int i = 0; i < valid; ++i) {
    const int64_t offset = offsets[size_t(i)];
    if (offset < 0 || offset >= size) break;  // told when the element is read
    pos_ = size_t(offset);
    double d = 0;
    // The height starts at 1 because a spectrum header stores none, so width times height is then
    // its channel count.
    int32_t e = 0, w = 0, h = 1;
    int16_t serType = 0;
    if (images) {
      get(d), get(d), get(e), get(d), get(d), get(e), get(serType), get(w), get(h);
    } else {
      get(d), get(d), get(e), get(serType), get(w);
    }
    // A bad header ends the count without a refusal here. The real pass meets it again, reports it
    // with its element number and keeps the elements before it.
    if (pastEnd_ || !SideOk(w) || !SideOk(h)) break;
    const int64_t values = int64_t(w) * h;
    // An element claims its header plus its values: an image header takes 50 bytes, so 100 x 100
    // pixels of 2 bytes claim 20050.
    claimed += int64_t(pos_ - size_t(offset)) + values * RawValueBytes(GetDataType(serType));
    floats += values;
    // Stopping at the first excess also keeps the sum from growing without limit.
    if (claimed > size) break;
  }
  pos_ = keep;
  pastEnd_ = keepPastEnd;
  if (claimed > size) {
    refuse(QStringLiteral("The %1 elements of %2 claim more data than the file's %3 bytes hold: it is damaged.")
               .arg(valid).arg(name_).arg(size));
    return false;
  }
  // Frames of one size are the rule; the bound takes their mean.
  QString why;
  // At least 1, so that a file without valid elements does not divide by zero. The mean is rounded
  // up: 1001 floats in 2 elements count as 501 each.
  const int64_t frames = std::max(valid, 1);
  if (!SeriesFitsInMemory(name_, valid, (floats + frames - 1) / frames, &why)) {
    refuse(why);
    return false;
  }
  return true;
}

// Parses header, dimension records, offset tables, elements and tags, in that order, since each
// part starts where the one before ended or depends on its counts. The return value is true on
// each path; the outcome shows in images_ and refused_.
bool TSerFile::ReadDataFromFile() {
  pos_ = 0;
  pastEnd_ = false;
  if (bytes_.size() < 2) {
    refuse(QStringLiteral("The file %1 is too short to be a SER file.").arg(name_));
    return true;
  }
  // 'II' marks little-endian data; anything else is taken as the other order.
  const bool fileBig = !(uchar(bytes_[0]) == 0x49 && uchar(bytes_[1]) == 0x49);
  swap_ = fileBig != ByteCursor::hostBigEndian();
  pos_ = 2;
  int16_t seriesId = 0, version = 0;
  int32_t dataType = 0, tagType = 0, total = 0, valid = 0, dims = 0;
  int64_t arraysOffset = 0;
  get(seriesId), get(version);
  // Kept unsigned so that a version with its top bit set still compares as a high number in
  // readOffset.
  version_ = uint16_t(version);
  get(dataType), get(tagType), get(total), get(valid);
  readOffset(arraysOffset);
  get(dims);
  dataType_ = dataType;
  tagType_ = tagType;
  total_ = total;
  valid_ = valid;
  if (pastEnd_) {
    refuse(QStringLiteral("The file %1 ends inside its SER header.").arg(name_));
    return true;
  }
  // The offset tables have total entries while the element loops run to valid, so a larger valid
  // would index past their ends.
  if (total < 0 || valid < 0 || valid > total) {
    refuse(QStringLiteral("The file %1 claims %2 valid elements of %3: it is damaged.").arg(name_).arg(valid).arg(total));
    return true;
  }
  // A dimension record takes at least 32 bytes: 24 for its four numbers and 4 for each of two text
  // lengths.
  if (dims < 0 || int64_t(dims) * 32 > bytes_.size()) {
    refuse(QStringLiteral("The file %1 claims %2 dimensions: it is damaged.").arg(name_).arg(dims));
    return true;
  }
  for (int d = 0; d < dims && !pastEnd_; ++d) {
    int32_t size = 0, element = 0, textLength = 0;
    double offset = 0, delta = 0;
    get(size), get(offset), get(delta), get(element);
    for (int t = 0; t < 2 && !pastEnd_; ++t) {  // description, then units: not used
      get(textLength);
      // get never moves the cursor beyond the end, so the subtraction cannot wrap. The length must
      // be known to be non-negative before it is cast to unsigned.
      if (textLength < 0 || size_t(textLength) > size_t(bytes_.size()) - pos_) {
        Report(kPastEnd);
        pastEnd_ = true;
      } else {
        pos_ += size_t(textLength);
      }
    }
  }
  if (pastEnd_) {
    refuse(QStringLiteral("The file %1 ends inside its dimension records.").arg(name_));
    return true;
  }
  const int64_t offsetBytes = version_ >= 0x0220 ? 8 : 4;
  // Checked before the tables are allocated, so a false total cannot ask for huge vectors. 1000
  // elements with 4-byte offsets need 8000 bytes for both tables.
  if (int64_t(total) * 2 * offsetBytes > int64_t(bytes_.size()) - int64_t(pos_)) {
    Report(kPastEnd);
    refuse(QStringLiteral("The file %1 claims %2 elements but ends before their offsets.").arg(name_).arg(total));
    return true;
  }
  std::vector<int64_t> dataOffsets(static_cast<size_t>(total)), tagOffsets(static_cast<size_t>(total));
  // The two tables lie one after the other, all data offsets before all tag offsets, so the loops
  // must run in this order.
  for (auto& o : dataOffsets) readOffset(o);
  for (auto& o : tagOffsets) readOffset(o);

  const bool series = valid > 1;
  if ((dataType == kImages || dataType == kSpectra) && !fitsFileAndMemory(dataOffsets, valid, dataType == kImages))
    return true;
  if (dataType == kImages || dataType == kSpectra) {
    for (int i = 0; i < valid; ++i) {
      const bool ok = dataType == kImages ? readImageElement(i, dataOffsets[size_t(i)], series)
                                          : readSpectrumElement(i, dataOffsets[size_t(i)], series);
      if (!ok) break;  // the elements before stay
    }
  } else {
    refuse(QStringLiteral("The file %1 holds data of kind 0x%2, neither spectra nor images.")
               .arg(name_).arg(uint32_t(dataType), 0, 16));
  }

  // An unknown tag type concerns the whole file, so it is reported once instead of for each
  // element.
  bool toldTag = false;
  for (int i = 0; i < valid; ++i) {
    const int64_t offset = tagOffsets[size_t(i)];
    if (tagType != kTimeTags && tagType != kTimePositionTags) {
      if (!toldTag) Report(QString::asprintf("Unknown time tag type %d in %s\n", tagType, name_.toUtf8().constData()));
      toldTag = true;
      continue;
    }
    // A tag outside the file costs only a line in the report; the images read above stay.
    if (offset < 0 || offset >= bytes_.size()) {
      Report(kPastEnd);
      continue;
    }
    pos_ = size_t(offset);
    int16_t type = 0;
    int32_t time = 0;
    double x = 0, y = 0;
    get(type), get(time);
    if (tagType == kTimePositionTags) get(x), get(y);
  }
  // A file with no valid elements passes the checks above without a refusal and gets its message
  // here.
  if (images_.empty() && !refused_) refuse(QStringLiteral("No image or spectrum found in %1.").arg(name_));
  Report(QString::asprintf("Total elements read: %d in %s\n", int(images_.size()), name_.toUtf8().constData()));
  return true;
}

// Passes ownership of the images to the caller. The vector is emptied first, so the destructor
// does not delete them and a second call returns null.
TImage* TSerFile::TakeResult(std::vector<TImage*>* others) {
  std::vector<std::vector<TImage*>> groups;
  std::vector<bool> isSeries;
  if (!images_.empty()) {
    // A series of one element is a plain image.
    groups.push_back(images_);
    isSeries.push_back(images_.size() > 1);
  }
  images_.clear();
  return TakeImageGroups(groups, isSeries, name_, others);
}

TImage* ImportSERFile(const QString& path, std::vector<TImage*>* others) {
  TSerFile reader(path);
  // The caller's vector may already hold images from elsewhere; only those appended from this
  // index on are marked below.
  const size_t before = others ? others->size() : 0;
  TImage* image = reader.TakeResult(others);
  if (image) {
    // The result may be what the stack hook returned rather than an image made by the reader, so
    // the file type is set here again.
    image->fileType = 2;
    image->sourceFormat = 2;
  }
  if (others)
    for (size_t i = before; i < others->size(); ++i) (*others)[i]->fileType = 2, (*others)[i]->sourceFormat = 2;
  return image;
}
