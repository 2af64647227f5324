/*
 * Composes complete DM3 and SER files in memory as byte strings, so a reader can be tested without
 * sample files. The dm3 side nests from the inside out: a value becomes a tag, tags become a
 * group, and the header comes last because it needs the size of the finished root. The ser side
 * writes front to back and works out absolute offsets before the records they point to are joined
 * on. Declared counts and types can be set apart from the bytes really written, which lets a test
 * make a file that contradicts itself.
 */
#pragma once
// Small DM3 and SER files built byte by byte for the reader tests and fuzz seeds.

#include <QByteArray>
#include <QString>
#include <QtEndian>
#include <cstdint>
#include <cstring>
#include <vector>

namespace dm3 {

inline QByteArray be32(int32_t v) {
  QByteArray b(4, 0);
  qToBigEndian<int32_t>(v, b.data());
  return b;
}
template <typename T>
QByteArray le(T v) {
  QByteArray b(sizeof(T), 0);
  qToLittleEndian<T>(v, b.data());
  return b;
}
inline QByteArray label(const QByteArray& l) {
  QByteArray b;
  // The length takes two bytes, high byte first: 300 characters give 1 and 44. Beyond 65535 the
  // upper bits of the length would be lost.
  b.append(char(l.size() >> 8)).append(char(l.size() & 0xff)).append(l);
  return b;
}
inline QByteArray group(const std::vector<QByteArray>& tags) {
  // The explicit length keeps both zero bytes; without it the literal would count as an empty C
  // string.
  QByteArray b("\0\0", 2);
  b += be32(int32_t(tags.size()));
  for (const auto& t : tags) b += t;
  return b;
}
inline QByteArray groupTag(const QByteArray& l, const std::vector<QByteArray>& tags) {
  return QByteArray(1, char(20)) + label(l) + group(tags);
}
inline QByteArray dataTag(const QByteArray& l, const std::vector<int32_t>& info, const QByteArray& value) {
  QByteArray b = QByteArray(1, char(21)) + label(l) + QByteArray("%%%%");
  // The descriptor words are big-endian, while the helpers here pass value bytes in little-endian
  // order. Nothing compares the two, so value has to match what info declares unless a mismatch is
  // wanted.
  b += be32(int32_t(info.size()));
  for (int32_t w : info) b += be32(w);
  return b + value;
}
inline QByteArray longTag(const QByteArray& l, int32_t v) { return dataTag(l, {3}, le<int32_t>(v)); }
inline QByteArray floatTag(const QByteArray& l, float v) { return dataTag(l, {6}, le<float>(v)); }
// A text as a 16-bit (UTF-16) array.
inline QByteArray textArray(const QByteArray& l, const QString& text) {
  QByteArray v;
  for (QChar c : text) v += le<uint16_t>(c.unicode());
  // The count is in UTF-16 units, so a character stored as a surrogate pair counts twice.
  return dataTag(l, {20, 4, int32_t(text.size())}, v);
}
// Data array of elements of an encoded type.
inline QByteArray dataArray(int element, int32_t count, const QByteArray& bytes) {
  return dataTag("Data", {20, element, count}, bytes);
}

struct Image {
  int dataType = 2;        // Gatan type
  int element = 6;         // encoded type of the Data array
  std::vector<int32_t> dims{2, 2};
  QByteArray pixels;       // raw bytes of the Data array
  int32_t count = -1;      // element count (-1: bytes / element width)
  float scale = 1.0f, origin = 0.0f;
  QString units;
};

inline int width(int element) {
  switch (element) {
    case 2: case 4: return 2;
    case 3: case 5: case 6: return 4;
    case 7: return 8;
    default: return 1;
  }
}

inline QByteArray imageData(const Image& im) {
  std::vector<QByteArray> dims;
  for (int32_t d : im.dims) dims.push_back(longTag("", d));
  // 18 bytes of element 6 give 18 / 4 = 4 elements, the remainder dropped. A count of 0 or more is
  // written as given, whatever pixels holds.
  const int32_t count = im.count >= 0 ? im.count : int32_t(im.pixels.size() / width(im.element));
  return groupTag("ImageData",
                  {groupTag("Calibrations", {groupTag("Dimension", {groupTag("", {floatTag("Origin", im.origin),
                                                                                  floatTag("Scale", im.scale),
                                                                                  textArray("Units", im.units)})})}),
                   dataArray(im.element, count, im.pixels), longTag("DataType", im.dataType),
                   groupTag("Dimensions", dims), longTag("PixelDepth", width(im.element))});
}

inline QByteArray file(const std::vector<Image>& images, int version = 3) {
  std::vector<QByteArray> list;
  for (const auto& im : images) list.push_back(groupTag("", {imageData(im)}));
  QByteArray root = group({groupTag("ImageList", list)});
  // The size covers the root group alone, not the 12 header bytes before it or the 8 zero bytes
  // after it.
  return be32(version) + be32(int32_t(root.size())) + be32(1) + root + QByteArray(8, 0);
}

inline QByteArray floats(const std::vector<float>& v) {
  QByteArray b;
  for (float f : v) b += le<float>(f);
  return b;
}

}  // namespace dm3

namespace ser {

struct Element {
  std::vector<float> values;  // written as float32 (type 7)
  int32_t w = 2, h = 2;       // h 0: a spectrum of w channels
  double delta = 1e-9, offset = 0.0;
  int32_t calElement = 0;
  // Changes the declared code only; the values are written as float32 whatever it says.
  int16_t type = 7;
};

struct File {
  bool bigEndian = false;
  int16_t version = 0x0210;
  int32_t dataType = 0x4122;
  int32_t tagType = 0x4152;
  int32_t total = -1, valid = -1;  // -1: the number of elements
  std::vector<Element> elements;
};

class Writer {
 public:
  explicit Writer(bool big) : big_(big) {}
  template <typename T>
  void put(T v) {
    char raw[sizeof(T)];
    if (big_) qToBigEndian<T>(v, raw); else qToLittleEndian<T>(v, raw);
    bytes.append(raw, sizeof(T));
  }
  void offset(int64_t v, bool wide) { if (wide) put<int64_t>(v); else put<int32_t>(int32_t(v)); }
  QByteArray bytes;

 private:
  bool big_;
};

inline QByteArray build(const File& f) {
  Writer w(f.bigEndian);
  const bool wide = f.version >= 0x0220;
  w.bytes.append(f.bigEndian ? "MM" : "II", 2);
  w.put<int16_t>(0x0197);
  w.put<int16_t>(f.version);
  w.put<int32_t>(f.dataType);
  w.put<int32_t>(f.tagType);
  const int32_t n = int32_t(f.elements.size());
  // total sets the number of slots in both offset arrays, and valid is only declared. Neither
  // changes how many elements are written.
  const int32_t total = f.total >= 0 ? f.total : n;
  w.put<int32_t>(total);
  w.put<int32_t>(f.valid >= 0 ? f.valid : n);
  // Adds up the fields from this offset itself to the last one before the arrays, so it must
  // follow any change to the fields below. A narrow file has 22 bytes so far and 46 to come: the
  // arrays start at 68, or at 72 when wide.
  const int offsetArraysAt = w.bytes.size() + (wide ? 8 : 4) + 4 + 4 + 8 + 8 + 4 + 4 + 6 + 4;
  w.offset(offsetArraysAt, wide);
  w.put<int32_t>(1);  // one dimension record
  w.put<int32_t>(n);
  w.put<double>(0.0);
  w.put<double>(1.0);
  w.put<int32_t>(0);
  w.put<int32_t>(6);
  w.bytes.append("Number", 6);
  w.put<int32_t>(0);
  const int ob = wide ? 8 : 4;
  // Two arrays lie in between: a narrow file with total 2 starts its data at 68 + 2 x 2 x 4 = 84.
  const int dataStart = w.bytes.size() + 2 * total * ob;
  // Elements and tags laid out after the offset arrays.
  Writer body(f.bigEndian);
  std::vector<int64_t> data, tags;
  for (const auto& e : f.elements) {
    // The body's size before a record is that record's distance from dataStart. In the 0x4122
    // layout 50 bytes precede the values, in the other 26.
    data.push_back(dataStart + body.bytes.size());
    if (f.dataType == 0x4122) {
      body.put<double>(e.offset), body.put<double>(e.delta), body.put<int32_t>(e.calElement);
      body.put<double>(e.offset), body.put<double>(e.delta), body.put<int32_t>(e.calElement);
      body.put<int16_t>(e.type), body.put<int32_t>(e.w), body.put<int32_t>(e.h);
    } else {
      body.put<double>(e.offset), body.put<double>(e.delta), body.put<int32_t>(e.calElement);
      body.put<int16_t>(e.type), body.put<int32_t>(e.w);
    }
    for (float v : e.values) body.put<float>(v);
  }
  for (size_t i = 0; i < f.elements.size(); ++i) {
    tags.push_back(dataStart + body.bytes.size());
    body.put<int16_t>(int16_t(f.tagType));
    body.put<int32_t>(int32_t(i));
    if (f.tagType == 0x4142) body.put<double>(1.0), body.put<double>(2.0);
  }
  // With total above n the extra slots hold 0; with total below n the last elements stay in the
  // body without an offset.
  for (int32_t i = 0; i < total; ++i) w.offset(i < n ? data[size_t(i)] : 0, wide);
  for (int32_t i = 0; i < total; ++i) w.offset(i < n ? tags[size_t(i)] : 0, wide);
  return w.bytes + body.bytes;
}

}  // namespace ser
