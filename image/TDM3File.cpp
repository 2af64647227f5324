/*
 * Reads DigitalMicrograph 3 files into TImage objects, first by walking the tag tree and, failing
 * that, by searching the raw bytes for tag names. The file is held in bytes_; the recursive tag
 * readers advance pos_ through it and hand values to the store methods, which fill entries_ in
 * file order. After the walk, buildImages turns entries_ into groups of images, converting pixels
 * at offsets into bytes_. A failed bounds check sets stop_, which ends the walk but keeps the
 * entries found so far. ImportGatanDM3File runs this reader and falls back to ImportGatanFile
 * unless the reader refused the file.
 */
#include "image/TDM3File.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <stdexcept>

#include "core/ByteCursor.h"
#include "core/TFile.h"
#include "core/UserMessages.h"
#include "image/ImageRaw.h"
#include "image/TImage.h"
#include "image/TSerFile.h"

namespace {

// The pixel type a Gatan data type converts to, and its bytes; 0 when not read.
// RGB (8, 23) is turned into grey here, its width decided from the data.
ImageDataType ConvertedType(int gatan) {
  // Zero alone does not mean unreadable: the RGB codes also land in the default, so callers ask
  // IsRGB before rejecting a type.
  switch (gatan) {
    case 1: return kInt16Data;
    case 2: return kFloatData;
    case 3: return kComplexFloatData;
    case 6: return kUInt8Data;
    case 7: return kInt32Data;
    case 9: return kInt8Data;
    case 10: return kUInt16Data;
    case 11: return kUInt32Data;
    case 12: return kDoubleData;
    case 13: return kComplexDoubleData;
    default: return 0;
  }
}

bool IsRGB(int gatan) { return gatan == 8 || gatan == 23; }

// Grey levels of packed colour pixels stored B, G, R (, A).
void RGBToGrey(const unsigned char* src, float* out, int64_t n, int bytesPerPixel) {
  // The weights add up to 1, so white (255, 255, 255) stays 255 and pure red becomes 0.3 x 255 =
  // 76.5. With four bytes per pixel the last one is stepped over.
  for (int64_t i = 0; i < n; ++i, src += bytesPerPixel)
    out[i] = 0.3f * float(src[2]) + 0.59f * float(src[1]) + 0.11f * float(src[0]);
}

// Texts stored as 16-bit arrays are UTF-16: decoded, then kept as UTF-8.
QByteArray Utf16Text(const unsigned char* p, int64_t bytes) {
  // Bytes are paired low byte first, a zero unit ends the text, and an odd last byte is ignored.
  // The bytes C5 00 become U+00C5 and leave as C3 85, the spelling the table in UnitKindOf
  // compares with.
  QString text;
  for (int64_t i = 0; i + 1 < bytes; i += 2) {
    const char16_t unit = char16_t(p[i] | (p[i + 1] << 8));
    if (unit == 0) break;
    text.append(QChar(unit));
  }
  return text.toUtf8();
}

QByteArray DropZeros(const unsigned char* p, int64_t bytes) {
  // Dropping zeros rather than stopping at the first one lets two-byte ASCII collapse to plain
  // text: 'n' 0 'm' 0 becomes "nm".
  QByteArray text;
  for (int64_t i = 0; i < bytes; ++i)
    if (p[i]) text.append(char(p[i]));
  return text;
}

bool EndsWith(const QByteArray& key, const char* tail) { return key.endsWith(tail); }

// A new image, or null (with the reason told) when it cannot be made.
// Complex kinds give a complex array.
TImage* NewImage(int64_t w, int64_t h, ImageDataType type, QString* why) {
  try {
    // Type 0 reaches this point only for RGB data, whose grey levels are stored as floats.
    return new TImage(int(w), int(h), nullptr, 90.0f, type ? type : kFloatData);
  } catch (const std::bad_alloc&) {
    *why = QStringLiteral("Out of Memory");
  } catch (const std::invalid_argument&) {
    *why = QStringLiteral("An image of %1 x %2 pixels cannot be made.").arg(w).arg(h);
  }
  return nullptr;
}

}  // namespace

// ---- small helpers of the format ----

void TDM3File::getprecisionstr(short dataType, char* name) {
  // An unlisted code leaves the buffer as it was, so the caller must fill it beforehand. The
  // longest text, "packedcomplex8", needs 15 bytes with its terminator.
  const char* text = nullptr;
  switch (dataType) {
    case 1: text = "int16"; break;
    case 2: text = "float32"; break;
    case 3: text = "complex8"; break;
    case 5: text = "packedcomplex8"; break;
    case 6: text = "uint8"; break;
    case 7: text = "int32"; break;
    case 9: text = "int8"; break;
    case 10: text = "uint16"; break;
    case 11: text = "uint32"; break;
    case 12: text = "double"; break;
    case 13: text = "complex16"; break;
    case 14: text = "bit1"; break;
    case 23: text = "rgb"; break;
    default: return;
  }
  std::strcpy(name, text);
}

// Gives the bytes one value of a tag type takes in the file. Zero and -1 differ for callers: a
// single value rejects both, while an array rejects only the negative width, because an unknown
// width hides where the next tag starts.
int TDM3File::encodedTypeSize(short code) {
  switch (code) {
    case 0: return 0;
    case 2: case 4: return 2;
    case 3: case 5: case 6: return 4;
    case 7: return 8;
    case 8: case 9: case 10: return 1;
    default: return -1;
  }
}

const char* TDM3File::FindStringInStream(const char* begin, const char* text, const char* end) {
  // The lengths are explicit because file bytes contain zeros, which would end a C string search
  // early. The size test also keeps end - n from pointing before begin.
  const size_t n = std::strlen(text);
  if (!begin || !end || n == 0 || end - begin < ptrdiff_t(n)) return nullptr;
  const char* last = end - n;  // a match must start before this
  for (const char* p = begin; p < last;) {
    p = static_cast<const char*>(std::memchr(p, text[0], size_t(last - p)));
    if (!p) return nullptr;
    if (std::memcmp(p, text, n) == 0) return p;
    ++p;
  }
  return nullptr;
}

// Maps a unit text to a kind plus the factor that brings the scale into that kind: 0.002 µm per
// pixel becomes nanometres with 0.002 x 1000 = 2. The match is exact, and on false both outputs
// keep the caller's values.
bool TDM3File::UnitKindOf(const QByteArray& units, int& kind, double& factor) {
  static const struct {
    const char* text;
    int kind;
    double factor;
  } kUnits[] = {
      {"pixels", kImagePixels, 1.0},
      {"\xC3\x85", kImageAngstrom, 1.0},
      {"nm", kImageNanometre, 1.0},
      {"\xC2\xB5m", kImageNanometre, 1000.0},
      {"1/\xC3\x85", kImageReciprocalAngstrom, 1.0},
      {"1/nm", kImageReciprocalNanometre, 1.0},
      {"1/\xC2\xB5m", kImageReciprocalNanometre, 0.001},
      {"eV", kImageElectronVolt, 1.0},
      {"keV", kImageElectronVolt, 1000.0},
  };
  for (const auto& u : kUnits)
    if (units == u.text) {
      kind = u.kind;
      factor = u.factor;
      return true;
    }
  return false;
}

// ---- reading ----

TDM3File::TDM3File(const QString& path) : path_(path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    PutMessage(QStringLiteral("Unable to open file"), file.errorString());
    // Setting both flags keeps ImportGatanDM3File from trying the same unopenable file again and
    // from showing a second message. The object stays valid, holding no images.
    told_ = refused_ = true;
    return;
  }
  bytes_ = file.readAll();
  if (file.error() != QFileDevice::NoError) {
    tell(QStringLiteral("Unable to read %1: %2").arg(path, file.errorString()));
    refused_ = true;
    return;
  }
  fileName_ = QFileInfo(path).fileName();
  read(true, false);
}

TDM3File::TDM3File(TFile* file) : path_(file ? file->path : QString()) {
  QFile f(path_);
  if (!file || !f.open(QIODevice::ReadOnly)) {
    // The thrown pointer refers to this buffer, so it must outlive the constructor. It stays valid
    // until the next such failure on the same thread overwrites the text.
    static thread_local QByteArray text;
    text = QStringLiteral("Unable to open %1").arg(path_).toUtf8();
    PutMessage(text.constData());
    throw static_cast<const char*>(text.constData());
  }
  bytes_ = f.readAll();
  fileName_ = QFileInfo(path_).fileName();
  read(false, true);
}

TDM3File::~TDM3File() {
  // Images still in groups_ belong to the reader and are deleted with it.
  for (auto& group : groups_)
    for (TImage* image : group) delete image;
}

void TDM3File::tell(const QString& text) {
  PutMessage(text);
  told_ = true;
}

bool TDM3File::need(uint64_t n) {
  // The remaining size is found by subtraction after pos_ is checked, so a huge n cannot overflow
  // the sum. Once stop_ is set every later call fails too, which lets the recursion unwind without
  // separate error codes.
  if (stop_ || pos_ > size_t(bytes_.size()) || n > uint64_t(size_t(bytes_.size()) - pos_)) {
    stop_ = true;
    return false;
  }
  return true;
}

int32_t TDM3File::beInt32() {
  // A failed read also gives 0, so a caller for whom 0 is meaningful has to look at stop_.
  if (!need(4)) return 0;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes_.constData()) + pos_;
  pos_ += 4;
  return int32_t(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]));
}

bool TDM3File::IsValidDM3File() {
  // Starts the parse afresh and leaves pos_ at 12, just past three big-endian words, where the
  // root tag group begins. It therefore has to run right before readTagGroup.
  pos_ = 0;
  stop_ = false;
  const int32_t version = beInt32();
  rootLength_ = beInt32();
  const int32_t order = beInt32();
  if (stop_) return false;
  // Version 4 is refused outright, which also bars the tag-string scan. Any other mismatch returns
  // false silently, so that scan still gets its turn.
  if (version == 4) {
    tell(QStringLiteral("%1 is a version 4 (DM4) file; only version 3 DigitalMicrograph files can be read.").arg(fileName_));
    refused_ = true;
    return false;
  }
  return version == 3 && order == 1;
}

void TDM3File::read(bool spectra, bool namesFromPath) {
  if (!IsValidDM3File()) return;
  path_tags_.clear();
  level_ = 0;
  // The walk may end early through stop_; buildImages runs all the same, so images whose tags came
  // before a damaged spot are still delivered.
  readTagGroup();
  buildImages(spectra, namesFromPath);
}

QByteArray TDM3File::key() const { return path_tags_ + '.' + label_; }

void TDM3File::readTagGroup() {
  // readTagGroup and readTagEntry call each other, so this limit bounds the stack that a crafted
  // or damaged nesting could use.
  if (level_ >= kMaxLevels) {
    // Deeper than any real file nests: the rest of the tree is not read.
    if (!told_) Report(QStringLiteral("The tag tree of %1 nests deeper than %2 levels; the rest is not read.\n")
                           .arg(fileName_).arg(kMaxLevels));
    stop_ = true;
    return;
  }
  if (!need(2)) return;
  pos_ += 2;  // sorted and open flags
  const int32_t count = beInt32();
  if (count < 0) stop_ = true;
  ++level_;
  // The count comes from the file and may be far too large. Each entry needs at least three bytes,
  // so stop_ ends the loop at the end of the data. Positions count from 1 because they serve as
  // names for unlabelled entries.
  for (int32_t i = 0; i < count && !stop_; ++i) readTagEntry(i + 1);
  --level_;
}

void TDM3File::readTagEntry(int position) {
  if (!need(3)) return;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes_.constData()) + pos_;
  const int kind = p[0];
  // The label length is a big-endian 16-bit number, so the bytes 01 02 mean 258.
  const int length = p[1] << 8 | p[2];
  pos_ += 3;
  if (!need(uint64_t(length))) return;
  QByteArray label;
  if (length > kMaxLabel)
    label = QByteArray::number(length).prepend("Moving ahead ");
  else
    label = DropZeros(p + 3, length);
  pos_ += size_t(length);
  // Unlabelled entries take their position as name. This is what makes the sizes under
  // "Dimensions" appear as "Dimensions.1", "Dimensions.2" and "Dimensions.3", which storeValue
  // looks for.
  if (label.isEmpty()) label = QByteArray::number(position);

  // Kind 21 is a tag holding data; its label goes to label_, while group labels extend path_tags_.
  // Every other kind is read as a group.
  if (kind == 21) {
    label_ = label;
    readTagType();
    return;
  }
  // The old length is restored after the group, so siblings see the same parent path. Truncating
  // to a saved length works even when the path was cut at kMaxPath.
  const int saved = path_tags_.size();
  path_tags_ += '.';
  path_tags_ += label;
  if (path_tags_.size() > kMaxPath) path_tags_.truncate(kMaxPath);
  readTagGroup();
  path_tags_.truncate(saved);
}

void TDM3File::readTagType() {
  if (!need(8)) return;
  // A wrong delimiter is reported once per file but does not stop the reading; the four bytes are
  // skipped as if they were right.
  if (std::memcmp(bytes_.constData() + pos_, "%%%%", 4) != 0 && !toldDelimiter_) {
    tell(QStringLiteral("Tag type delimiter is not '%%%%'"));
    toldDelimiter_ = true;
  }
  pos_ += 4;
  const int32_t n = beInt32();
  // Each info word takes four bytes of the file.
  if (n < 1 || uint64_t(n) > (size_t(bytes_.size()) - pos_) / 4 || n > 4 + 2 * kMaxFields + 8) {
    stop_ = true;
    return;
  }
  std::vector<int32_t> info(static_cast<size_t>(n));
  for (auto& w : info) w = beInt32();
  readAnyData(info);
}

void TDM3File::readAnyData(const std::vector<int32_t>& info) {
  // The first info word chooses the layout: 2 to 10 a single value, 15 a struct, 18 a text, 20 an
  // array. Each branch must leave pos_ exactly behind its data or set stop_, since the next tag is
  // read from there.
  const int code = info[0];
  const unsigned char* base = reinterpret_cast<const unsigned char*>(bytes_.constData());
  // A struct definition at info[at] (the code 15): name length, field count,
  // then (name length, type) pairs.
  auto structTypes = [&](size_t at, std::vector<int>& types) -> bool {
    if (at + 2 >= info.size()) return false;
    const int32_t n = info[at + 2];
    if (n > kMaxFields) {
      tell(QStringLiteral("Too many fields in the structure"));
      return false;
    }
    // With at = 0, the words 15, 0, 2, 0, 6, 0, 6 describe two floats: n is 2, the types stand at
    // indexes 4 and 6, and 3 + 2 x 2 = 7 words are needed.
    if (n < 0 || at + 3 + 2 * size_t(n) > info.size()) return false;
    for (int32_t i = 0; i < n; ++i) types.push_back(info[at + 3 + 2 * size_t(i) + 1]);
    return true;
  };
  auto readSimple = [&](int type, double& value) -> bool {
    const int width = encodedTypeSize(short(type));
    if (width <= 0 || !need(uint64_t(width))) return false;
    ByteCursor c(base + pos_, size_t(width), false);  // data values are little-endian
    switch (type) {
      case 2: value = c.read<int16_t>(); break;
      case 3: value = c.read<int32_t>(); break;
      case 4: value = c.read<uint16_t>(); break;
      case 5: value = c.read<uint32_t>(); break;
      case 6: value = c.read<float>(); break;
      case 7: value = c.read<double>(); break;
      case 8: value = c.read<uint8_t>() != 0; break;
      case 9: value = c.read<int8_t>(); break;
      default: value = c.read<uint8_t>(); break;
    }
    pos_ += size_t(width);
    return true;
  };

  if (code >= 2 && code <= 10) {
    double value = 0;
    if (readSimple(code, value)) storeValue(code, value);
    else stop_ = true;
  } else if (code == 15) {
    std::vector<int> types;
    if (!structTypes(0, types)) {
      stop_ = true;
      return;
    }
    std::vector<double> values;
    for (int t : types) {
      double v = 0;
      if (!readSimple(t, v)) {
        stop_ = true;
        return;
      }
      values.push_back(v);
    }
    storeStruct(types, values);
  } else if (code == 18) {
    if (info.size() < 2 || info[1] < 0 || !need(uint64_t(info[1]))) {
      stop_ = true;
      return;
    }
    // Only the first kMaxText bytes are kept, yet pos_ moves by the full length, as the next tag
    // starts behind the whole text.
    const int64_t length = info[1];
    QByteArray text = DropZeros(base + pos_, std::min<int64_t>(length, kMaxText));
    pos_ += size_t(length);
    storeText(text);
  } else if (code == 20) {
    size_t at = 1;
    while (at < info.size() && info[at] == 20) ++at;  // nested arrays: their element type
    if (at >= info.size()) {
      stop_ = true;
      return;
    }
    const int element = info[at];
    int64_t width = 0;
    if (element == 15) {
      std::vector<int> types;
      if (!structTypes(at, types)) {
        stop_ = true;
        return;
      }
      // Steps over the struct definition to the element count. For 20, 15, 0, 3, 0, 5, 0, 5, 0, 5,
      // 100 the struct starts at 1, so at becomes 1 + 3 + 6 = 10, where the 100 stands; each
      // element is 12 bytes wide.
      at += 3 + 2 * types.size();
      for (int t : types) {
        const int w = encodedTypeSize(short(t));
        if (w < 0) {
          stop_ = true;
          return;
        }
        width += w;
      }
    } else {
      width = encodedTypeSize(short(element));
      ++at;
    }
    if (width < 0 || at >= info.size() || info[at] < 0) {
      stop_ = true;
      return;
    }
    // The product is taken in 64 bits and must fit in the bytes left before anything is stored, so
    // an offset handed to storeArray always has its full size behind it in bytes_.
    const int64_t size = width * int64_t(info[at]);
    if (!need(uint64_t(size))) return;
    const int64_t offset = int64_t(pos_);
    // 16-bit arrays of a few hundred bytes are texts (units, names) - but never
    // the pixels themselves, however small the image.
    if (element == 4 && size <= kMaxText && label_ != "Data") {
      storeText(Utf16Text(base + pos_, size));
    } else {
      storeArray(size, offset);
    }
    pos_ += size_t(size);
  } else {
    // A type whose width is unknown: nothing after it can be found.
    stop_ = true;
  }
}

void TDM3File::storeArray(int64_t size, int64_t offset) {
  if (label_ != "Data" || full_) return;
  // Entry 0 holds no pixels, only the calibration read before the first "Data" array, so
  // kMaxEntries slots give room for kMaxEntries - 1 images.
  if (count_ + 1 >= kMaxEntries) {
    full_ = true;
    Report(QStringLiteral("%1 holds more than %2 images; the rest are not read.\n").arg(fileName_).arg(kMaxEntries - 1));
    return;
  }
  // Advancing count_ here divides the tags: what came before this array stays in the previous
  // entry, and the type and dimensions that follow go into the new one. No pixels are copied, only
  // their place in bytes_.
  Entry& e = entries_[++count_];
  e.dataSize = size;
  e.dataOffset = offset;
  // ".ImageList.<n>.ImageData": the image's place in the list, counted from 1.
  const QList<QByteArray> parts = path_tags_.split('.');
  if (parts.size() >= 3 && parts[1] == "ImageList") {
    bool ok = false;
    const int n = parts[2].toInt(&ok);
    // ".ImageList.2.ImageData" splits into an empty part, "ImageList", "2" and "ImageData", giving
    // listIndex 1, which buildImages compares with the indexes listed under "Thumbnails".
    if (ok && n >= 1) e.listIndex = n - 1;
  }
}

void TDM3File::storeValue(int code, double value) {
  const QByteArray k = key();
  if (label_ == "ImageIndex" && k.startsWith(".Thumbnails.")) {
    thumbnailsListed_ = true;
    // The range test comes before the cast because a double outside int's range, or a NaN, has no
    // defined conversion.
    if (value >= 0 && value < 1e6 && thumbnails_.size() < size_t(kMaxEntries)) thumbnails_.push_back(int(value));
    return;
  }
  // Once the table is full, sizes and types of further arrays are ignored; otherwise they would
  // overwrite those of the last image kept.
  if (!full_) {
    Entry& e = entries_[count_];
    const bool integral = code != 6 && code != 7;
    if (label_ == "DataType") {
      // A type beyond int is no type we read (and would not convert).
      e.pixelType = value >= -2147483648.0 && value <= 2147483647.0 ? int32_t(value) : -1;
      return;
    }
    // The first dimension resets the other two, so an array with one dimension ends as one row of
    // depth 1. The dimensions must therefore arrive in ascending order.
    if (EndsWith(k, "Dimensions.1") && integral) {
      e.width = int64_t(value), e.height = 1, e.depth = 1;
      return;
    }
    if (EndsWith(k, "Dimensions.2") && integral) {
      e.height = int64_t(value);
      return;
    }
    if (EndsWith(k, "Dimensions.3") && integral) {
      e.depth = int64_t(value);
      return;
    }
  }
  if (code != 6 && code != 7) return;
  // Calibration lands on the entry counted so far: that of the image before.
  Entry& c = entries_[std::min(count_, kMaxEntries - 1)];
  if (EndsWith(k, "Dimension.1.Scale") && std::isfinite(value)) c.scale = float(value);
  if (EndsWith(k, "Dimension.1.Origin") && std::isfinite(value)) c.origin = float(value);
}

void TDM3File::storeStruct(const std::vector<int>& types, const std::vector<double>& values) {
  if (types.empty()) return;
  const int last = types.back();
  if (last == 6 || last == 7) {
    // A struct can carry the calibration as well; its first field is then the value used.
    const QByteArray k = key();
    Entry& c = entries_[std::min(count_, kMaxEntries - 1)];
    if (EndsWith(k, "Dimension.1.Scale") && std::isfinite(values[0])) c.scale = float(values[0]);
    if (EndsWith(k, "Dimension.1.Origin") && std::isfinite(values[0])) c.origin = float(values[0]);
  }
}

void TDM3File::storeText(const QByteArray& text) {
  // Only the units of the first dimension are kept, and they serve both axes, just as the single
  // scale does.
  if (!EndsWith(key(), "Dimension.1.Units")) return;
  Entry& c = entries_[std::min(count_, kMaxEntries - 1)];
  QByteArray units = text;
  // Cut on a character boundary.
  while (units.size() > kMaxUnits) {
    units.chop(1);
    while (!units.isEmpty() && (uchar(units.back()) & 0xC0) == 0x80) units.chop(1);
    if (!units.isEmpty() && uchar(units.back()) >= 0xC0) units.chop(1);
  }
  c.units = units;
}

// ---- images ----

void TDM3File::buildImages(bool spectra, bool namesFromPath) {
  const char* begin = bytes_.constData();
  const char* end = begin + bytes_.size();
  // The tag "Mac" anywhere in the file marks the pixels as big-endian. They are swapped when that
  // differs from the host's order; the tag values themselves are always read as little-endian.
  const bool mac = FindStringInStream(begin, "Mac%%%%", end) != nullptr;
  const bool swap = ByteCursor::hostBigEndian() ? !mac : mac;
  int kind = kImagePixels;

  for (int k = 1; k <= count_; ++k) {
    // Image k takes its size, type and data from entry k but its calibration from entry k - 1,
    // because scale, origin and units are read before the "Data" array that advances count_.
    const Entry& e = entries_[k];
    const Entry& cal = entries_[k - 1];
    double factor = 1.0;
    int listed = kind;
    // A unit that is given but not in the table keeps the kind of the entry before, with factor 1.
    // This runs ahead of the skips below, so skipped entries pass their kind on too.
    if (UnitKindOf(cal.units, listed, factor)) kind = listed;
    else if (cal.units.isEmpty()) kind = kImagePixels;  // no unit given: none, not the last one's
    const float scale = float(double(cal.scale) * factor);
    if (e.width <= 0) continue;

    const int gatan = e.pixelType;
    // The colour thumbnail the file keeps for browsers is no image of its own.
    // Files that do not list it hold it first, before the data.
    const bool inList = e.listIndex >= 0 &&
                        std::find(thumbnails_.begin(), thumbnails_.end(), e.listIndex) != thumbnails_.end();
    // This choice has to wait until the whole tree is read, since the list of thumbnails may
    // follow the images. A file with a single array always keeps it.
    const bool thumbnail = count_ > 1 && (thumbnailsListed_ ? inList : k == 1 && IsRGB(gatan));
    if (thumbnail) continue;
    const ImageDataType type = ConvertedType(gatan);
    if (!type && !IsRGB(gatan)) {
      // An unreadable type ends the loop, but images already built are kept. refused_ stays as it
      // was, so if there are none the tag-string scan may still be tried.
      tell(QStringLiteral("Unknown Image Format"));
      break;
    }
    const int64_t w = e.width, h = e.height, d = std::max<int64_t>(e.depth, 1);
    if (h < 1) {
      refused_ = true;
      tell(QStringLiteral("Image %1 of %2 has a height of %3 rows.").arg(k).arg(fileName_).arg(h));
      continue;
    }
    if (w > TImage::kMaxSide || h > TImage::kMaxSide) {
      refused_ = true;
      tell(QStringLiteral("Image %1 of %2 has %3 x %4 pixels; each side must be at most %5.")
               .arg(k).arg(fileName_).arg(w).arg(h).arg(TImage::kMaxSide));
      continue;
    }
    const int64_t pixels = w * h;
    int64_t bpp = type ? RawValueBytes(type) : 4;
    // Packed colour is told apart by size: 100 x 100 pixels in 30000 bytes have three bytes each;
    // with any other size four are assumed.
    if (IsRGB(gatan) && e.dataSize == pixels * d * 3) bpp = 3;
    // Dividing avoids multiplying by a depth taken from the file. For 100 x 100 pixels of two
    // bytes, 60000 bytes allow 60000 / 20000 = 3 frames, and a depth of 4 is refused. The checks
    // above make the divisor positive.
    if (e.dataOffset < 0 || d > e.dataSize / (pixels * bpp)) {
      refused_ = true;
      tell(QStringLiteral("The data of image %1 of %2 hold %3 bytes, fewer than its %4 x %5 x %6 pixels need.")
               .arg(k).arg(fileName_).arg(e.dataSize).arg(w).arg(h).arg(d));
      continue;
    }
    if (h < 2 && d > 1) continue;  // a series of spectra: not read
    // One-row data becomes a spectrum only when the caller asked for it; the constructor taking a
    // TFile does not.
    if (h < 2 && !spectra) continue;

    const bool series = d > 1;
    if (series) {
      // Bounded before the first frame is made: a small file of many tiny
      // frames would otherwise take gigabytes in image objects alone.
      const bool complex = type == kComplexFloatData || type == kComplexDoubleData;
      QString why;
      // Complex pixels count double, as each holds a real and an imaginary value.
      if (!SeriesFitsInMemory(fileName_, d, pixels * (complex ? 2 : 1), &why)) {
        refused_ = true;
        tell(why);
        continue;
      }
    }
    std::vector<TImage*> group;
    for (int64_t f = 0; f < d; ++f) {
      QString why;
      TImage* image = NewImage(w, h, type, &why);
      // When memory runs out in the middle of a series, the frames already made stay in the group
      // and are still handed over.
      if (!image) {
        tell(why);
        break;
      }
      // Straight from the file's bytes into the pixels: no copy of either.
      const unsigned char* src = reinterpret_cast<const unsigned char*>(begin) + e.dataOffset + f * pixels * bpp;
      if (IsRGB(gatan))
        RGBToGrey(src, image->pixels, pixels, int(bpp));
      else
        ConvertRawPixels(src, type, pixels, swap, image->pixels);
      image->SetMeanAndStandardDeviation();
      image->scaleX = image->scaleY = scale;
      image->sizeX = float(w) * scale;
      image->sizeY = float(h) * scale;
      image->unitKind = kind;
      image->UpdateCalibrationUnitString();
      // With origin 20 and scale 0.5 the offset is -10, so channel 20 lies at 0 and channel 30 at
      // 5.
      if (h < 2) {
        // Channel i lies at (i - origin) x scale.
        image->offsetX = -cal.origin * scale;
        image->SetName(fileName_);
        image->SetInfo(QStringLiteral("Spectrum: %1").arg(fileName_).toUtf8().constData());
        image->SetFilePath(path_);
      } else {
        if (namesFromPath) {
          image->SetFilePath(path_);
        } else {
          image->SetName(fileName_);
          image->SetFilePath(path_);
          image->fileType = 2;
          image->sourceFormat = 2;
        }
        image->SetInfo(QStringLiteral("Image: %1\nWidth=%2\nHeight=%3").arg(fileName_).arg(w).arg(h).toUtf8().constData());
      }
      image->modified = false;
      group.push_back(image);
    }
    // From here groups_ owns the images. isSeries_ gets one flag per group, so both lists must
    // grow together for TakeResult to pair them.
    if (!group.empty()) {
      groups_.push_back(group);
      isSeries_.push_back(series);
    }
  }
}

TImage* TDM3File::TakeResult(std::vector<TImage*>* others) {
  return TakeImageGroups(groups_, isSeries_, fileName_, others);
}

// ---- the tag-string scanner ----

namespace {

struct Scanner {
  const char* begin;
  const char* end;

  // Accepts null or a position outside the data and answers null, so searches can be chained with
  // one check at the end.
  const char* find(const char* from, const char* text) const {
    if (!from || from < begin || from >= end) return nullptr;
    return TDM3File::FindStringInStream(from, text, end);
  }
  // Where the value after a tag starts: past the tag text, its info count and
  // as many info words as the count's low byte says; null past the end.
  const char* valueAt(const char* tag, const char* text, int64_t width, int* infoCount = nullptr) const {
    const int64_t n = int64_t(std::strlen(text));
    if (end - tag < n + 4) return nullptr;
    const unsigned char* c = reinterpret_cast<const unsigned char*>(tag + n);
    // Only the low byte of the big-endian count is used. For "DataType%%%%" with one info word the
    // value starts 12 + 4 + 4 = 20 bytes after the tag. A width of 0 checks just the start, and
    // the caller bounds the rest.
    const int words = c[3];
    if (infoCount) *infoCount = words;
    const int64_t at = n + 4 + 4 * int64_t(words);
    if (end - tag < at + width) return nullptr;
    return tag + at;
  }
  bool int32After(const char* tag, const char* text, int32_t& value) const {
    const char* p = valueAt(tag, text, 4);
    if (!p) return false;
    ByteCursor c(p, 4, false);
    value = c.read<int32_t>();
    return true;
  }
};

}  // namespace

TImage* ImportGatanFile(const QString& path, bool* told) {
  // This scan knows no tag paths: it relies on the order of tag names in the raw bytes and yields
  // at most one image. A null result with told still false means the expected tags were not found,
  // and the caller supplies the message.
  if (told) *told = false;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    PutMessage(QStringLiteral("Unable to open file"), file.errorString());
    if (told) *told = true;
    return nullptr;
  }
  const QByteArray bytes = file.readAll();
  if (bytes.size() < 13) return nullptr;
  Scanner s{bytes.constData(), bytes.constData() + bytes.size()};

  const char* typeTag = s.find(s.begin, "DataType%%%%");
  int32_t T = 0;
  if (!typeTag || !s.int32After(typeTag, "DataType%%%%", T)) return nullptr;
  const char* data = s.find(s.begin, "Data%%%%");
  if (!data) return nullptr;
  const char* scaleStart = s.begin;
  // Searching from data + 1 passes the tag just found. scaleStart moves along with it, so the
  // scale and the pixels below are also looked up behind the thumbnail.
  if (T == 23) {
    // The first image is the colour thumbnail: take the one after it.
    const char* second = s.find(data + 1, "Data%%%%");
    if (!second) return nullptr;
    scaleStart = data + 1;
    data = second;
  }
  const char* dims = s.find(data, "Dimensions");
  if (!dims) return nullptr;
  // The dimension tags have no label, so their delimiters are found instead: the first after
  // "Dimensions" leads to the width, the next to the height. Starting at d1 + 4 steps over the
  // first delimiter.
  const char* d1 = s.find(dims, "%%%%");
  if (!d1) return nullptr;
  const char* d2 = s.find(d1 + 4, "%%%%");
  int32_t width = 0, height = 0;
  if (!d2 || !s.int32After(d1, "%%%%", width) || !s.int32After(d2, "%%%%", height)) return nullptr;
  if (!s.find(data, "PixelDepth%%%%")) return nullptr;

  double scale = 1.0;
  int kind = kImagePixels;
  // Without paths the order decides: the second "Scale" tag after scaleStart is taken as the pixel
  // scale, and the units are searched from there. A missing, zero or non-finite scale leaves 1.
  if (const char* s1 = s.find(scaleStart, "Scale%%%%")) {
    if (const char* s2 = s.find(s1 + 1, "Scale%%%%")) {
      if (const char* v = s.valueAt(s2, "Scale%%%%", 4)) {
        ByteCursor c(v, 4, false);
        const float f = c.read<float>();
        scale = std::isfinite(f) && f != 0.0f ? f : 1.0;
      }
      if (const char* u = s.find(s2, "Units%%%%")) {
        int words = 0;
        if (const char* first = s.valueAt(u, "Units%%%%", 0, &words)) {
          // The character count is the low byte of the last info word.
          const unsigned char* countByte = reinterpret_cast<const unsigned char*>(first) - 1;
          // For an array described by the words 20, 4, 2 the byte just before the data is 2, so
          // "nm" is read as two units, four bytes. The number is capped by what the file still
          // holds.
          const int64_t chars = words > 0 ? *countByte : 0;
          const int64_t avail = (s.end - first) / 2;
          const QByteArray units = Utf16Text(reinterpret_cast<const unsigned char*>(first), 2 * std::min(chars, avail));
          int listed = kImagePixels;
          double factor = 1.0;
          if (TDM3File::UnitKindOf(units, listed, factor)) kind = listed, scale *= factor;
        }
      }
    }
  }
  // T still describes the thumbnail, so the type is read again from the tag behind the second data
  // array. This must happen before ConvertedType is asked.
  if (T == 23) {
    const char* t2 = s.find(data, "DataType%%%%");
    if (!t2 || !s.int32After(t2, "DataType%%%%", T)) return nullptr;
  }
  const ImageDataType type = ConvertedType(T);
  if (!type && !IsRGB(T)) {
    PutMessage("Unknown Image Format");
    if (told) *told = true;
    return nullptr;
  }
  const char* pixelsTag = s.find(scaleStart, "Data%%%%");
  if (!pixelsTag) return nullptr;
  if (width < 1 || height < 1 || width > TImage::kMaxSide || height > TImage::kMaxSide) {
    PutMessage(QStringLiteral("%1 claims %2 x %3 pixels; each side must lie between 1 and %4.")
                   .arg(QFileInfo(path).fileName()).arg(width).arg(height).arg(TImage::kMaxSide));
    if (told) *told = true;
    return nullptr;
  }
  const int64_t pixels = int64_t(width) * height;
  const int64_t bpp = type ? RawValueBytes(type) : 4;
  const char* first = s.valueAt(pixelsTag, "Data%%%%", 0);
  // Compared by division so that the bytes needed are never multiplied out; the pixel count is
  // known to be bounded by the side checks above.
  if (!first || (s.end - first) / bpp < pixels) {
    PutMessage(QStringLiteral("%1 ends before its %2 x %3 pixels.").arg(QFileInfo(path).fileName()).arg(width).arg(height));
    if (told) *told = true;
    return nullptr;
  }
  QString why;
  TImage* image = NewImage(width, height, type, &why);
  if (!image) {
    PutMessage(why);
    if (told) *told = true;
    return nullptr;
  }
  const unsigned char* src = reinterpret_cast<const unsigned char*>(first);
  if (IsRGB(T))
    RGBToGrey(src, image->pixels, pixels, 4);
  else
    ConvertRawPixels(src, type, pixels, false, image->pixels);
  image->SetMeanAndStandardDeviation();
  image->scaleX = image->scaleY = float(scale);
  image->sizeX = float(width * scale);
  image->sizeY = float(height * scale);
  image->unitKind = kind;
  image->UpdateCalibrationUnitString();
  image->SetFilePath(path);
  image->SetInfo(QStringLiteral("Image: %1\nWidth=%2\nHeight=%3").arg(image->name).arg(width).arg(height).toUtf8().constData());
  image->fileType = 2;
  image->sourceFormat = 2;
  return image;
}

TImage* ImportGatanDM3File(const QString& path, std::vector<TImage*>* others) {
  TImage* image = nullptr;
  bool told = false, refused = false;
  // others may already hold images from the caller; only those appended from this index on are
  // marked as Gatan files below.
  const size_t before = others ? others->size() : 0;
  {
    // The block ends the reader's life before the scan starts, freeing its copy of the file before
    // ImportGatanFile reads the file again. The result and both flags are therefore taken out
    // first.
    TDM3File reader(path);
    image = reader.TakeResult(others);
    told = reader.Told();
    refused = reader.Refused();
  }
  // A refusal means the file was understood but cannot be used, or could not be read at all, so
  // scanning it for tags is skipped.
  if (!image && !refused) {
    bool scannerTold = false;
    image = ImportGatanFile(path, &scannerTold);
    told = told || scannerTold;
  }
  if (!image) {
    if (!told)
      PutMessage(QStringLiteral("No image was found in %1: it is not a DigitalMicrograph 3 file, or it holds no image that can be read.")
                     .arg(QFileInfo(path).fileName()));
    return nullptr;
  }
  image->fileType = 2;
  image->sourceFormat = 2;
  if (others)
    for (size_t i = before; i < others->size(); ++i) (*others)[i]->fileType = 2, (*others)[i]->sourceFormat = 2;
  return image;
}
