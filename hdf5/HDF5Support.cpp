#include "hdf5/HDF5Support.h"

#include <H5Cpp.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <QFile>

#include <zlib.h>

#include "volume/VolumeProgress.h"

void THid::reset(hid_t id) {
  if (id_ >= 0) {
    switch (H5Iget_type(id_)) {
      case H5I_FILE: H5Fclose(id_); break;
      case H5I_GROUP: H5Gclose(id_); break;
      case H5I_DATATYPE: H5Tclose(id_); break;
      case H5I_DATASPACE: H5Sclose(id_); break;
      case H5I_DATASET: H5Dclose(id_); break;
      case H5I_ATTR: H5Aclose(id_); break;
      case H5I_GENPROP_LST: H5Pclose(id_); break;
      default: H5Idec_ref(id_); break;
    }
  }
  id_ = id;
}

void QuietHDF5Errors() {
  H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
  H5::Exception::dontPrint();
}

namespace {
herr_t CollectError(unsigned n, const H5E_error2_t* e, void* data) {
  auto* text = static_cast<QString*>(data);
  if (n > 0) *text += QStringLiteral("; ");
  *text += QString::fromUtf8(e->desc ? e->desc : "") + QStringLiteral(" (") +
           QString::fromUtf8(e->func_name ? e->func_name : "") + QLatin1Char(')');
  return 0;
}
}  // namespace

QString HDF5ErrorText() {
  QString text;
  H5Ewalk2(H5E_DEFAULT, H5E_WALK_DOWNWARD, CollectError, &text);
  H5Eprint2(H5E_DEFAULT, stderr);
  H5Eclear2(H5E_DEFAULT);
  return text;
}

namespace {
QString Decode(const char* bytes, size_t n, H5T_cset_t cset) {
  return cset == H5T_CSET_UTF8 ? QString::fromUtf8(bytes, qsizetype(n)) : QString::fromLatin1(bytes, qsizetype(n));
}
}  // namespace

namespace {
uint64_t LittleEndian(const unsigned char* p, size_t n) {
  uint64_t v = 0;
  for (size_t i = n; i-- > 0;) v = (v << 8) | p[i];
  return v;
}

// The library follows a variable-length value's reference into the file's global
// heap without checking it: a collection whose objects do not walk to its end
// sends it into an endless loop (an object of no size), an index it does not
// hold or an object larger than the value claims makes it read or write out of
// bounds. So every reference is checked against the file first, the way the
// library will follow it. The references themselves are found where the
// library keeps them: in the object header (attributes, compact datasets), in
// the dataset's contiguous block, or in its chunks.
class TReferenceCheck {
 public:
  QString why;

  bool Open(hid_t object) {
    THid file(H5Iget_file_id(object));
    THid fcpl(file.valid() ? H5Fget_create_plist(file) : -1);
    hsize_t userBlock = 0;
    if (!fcpl.valid() || H5Pget_sizes(fcpl, &sizeofAddr_, &sizeofSize_) < 0 || H5Pget_userblock(fcpl, &userBlock) < 0)
      return fail(QStringLiteral("the file's description cannot be read"));
    if (sizeofAddr_ < 2 || sizeofAddr_ > 8 || sizeofSize_ < 2 || sizeofSize_ > 8)
      return fail(QStringLiteral("the file's address sizes are damaged"));
    base_ = userBlock;
    const ssize_t nameLength = H5Fget_name(file, nullptr, 0);
    if (nameLength <= 0) return fail(QStringLiteral("the file cannot be named"));
    std::vector<char> name(size_t(nameLength) + 1, 0);
    H5Fget_name(file, name.data(), name.size());
    file_.setFileName(QFile::decodeName(name.data()));
    if (!file_.open(QIODevice::ReadOnly)) return fail(QStringLiteral("the file cannot be read again"));
    size_ = uint64_t(file_.size());
    return true;
  }

  size_t RecordBytes() const { return 4 + sizeofAddr_ + 4; }  // length, collection, object index

  // n bytes at a file address (counted from the superblock); false outside the file.
  bool Read(uint64_t address, uint64_t n, QByteArray* out) {
    if (address > size_ || base_ > size_ - address || n > size_ - base_ - address) return false;
    if (!file_.seek(qint64(base_ + address))) return false;
    *out = file_.read(qint64(n));
    return uint64_t(out->size()) == n;
  }

  // Every record of raw (RecordBytes each) must name an object of its
  // collection holding exactly length x baseSize bytes.
  bool CheckRecords(const unsigned char* raw, size_t bytes, uint64_t baseSize) {
    const size_t record = RecordBytes();
    if (bytes % record) return fail(QStringLiteral("its references are cut short"));
    for (size_t at = 0; at < bytes; at += record) {
      const unsigned char* r = raw + at;
      const uint64_t length = LittleEndian(r, 4), address = LittleEndian(r + 4, sizeofAddr_),
                     index = LittleEndian(r + 4 + sizeofAddr_, 4);
      if (length == 0 || address == 0) continue;  // an empty or null value reads nothing
      const std::map<uint64_t, uint64_t>* objects = Collection(address);
      if (!objects) return false;
      const auto object = objects->find(index);
      if (object == objects->end())
        return fail(QStringLiteral("a reference names object %1 of the global heap at %2, which holds no such object")
                        .arg(qulonglong(index)).arg(qulonglong(address)));
      if ((long double)object->second != (long double)length * (long double)baseSize)
        return fail(QStringLiteral("a reference claims %1 bytes of an object of %2 bytes in the global heap at %3")
                        .arg(double((long double)length * (long double)baseSize), 0, 'g', 15)
                        .arg(qulonglong(object->second)).arg(qulonglong(address)));
    }
    return true;
  }

  // Calls use(message, size) on the datatype message d[0, n) or, when it is
  // shared, on the one its committed datatype's own object header keeps.
  template <class Use>
  bool WithTypeMessage(const unsigned char* d, size_t n, bool shared, Use use) {
    if (!shared) return use(d, n);
    if (n < 2) return fail(QStringLiteral("its shared datatype cannot be checked"));
    const size_t at = d[0] == 1 ? 8 : 2;
    if ((d[0] == 3 && d[1] != 2) || n < at + sizeofAddr_) return fail(QStringLiteral("its shared datatype cannot be checked"));
    bool found = false, sound = false;
    const bool walked = Walk(LittleEndian(d + at, sizeofAddr_), [&](unsigned type, unsigned flags, const unsigned char* m, size_t size) {
      if (type != 0x03 || found) return;
      found = true;
      sound = (flags & 0x02) ? fail(QStringLiteral("its shared datatype cannot be checked")) : use(m, size);
    });
    return walked && (found ? sound : fail(QStringLiteral("its shared datatype cannot be found")));
  }

  // The size of the units a variable-length value's length counts, from its
  // datatype message: the library sizes its conversion buffer by length x this,
  // so a damaged one would have it ask for gigabytes.
  bool VariableBaseSize(const unsigned char* d, size_t n, bool shared, uint64_t* base) {
    return WithTypeMessage(d, n, shared, [&](const unsigned char* m, size_t size) {
      if (size < 16 || (m[0] & 0x0f) != 9) return fail(QStringLiteral("its datatype is damaged"));
      *base = LittleEndian(m + 12, 4);
      return *base != 0 || fail(QStringLiteral("its datatype claims characters of no size"));
    });
  }

  // Calls use(message, size) on the datatype message of the dataset whose
  // object header lies at `header`.
  template <class Use>
  bool DatasetType(uint64_t header, Use use) {
    bool found = false, sound = false;
    const bool walked = Walk(header, [&](unsigned type, unsigned flags, const unsigned char* d, size_t n) {
      if (type != 0x03 || found) return;
      found = true;
      sound = WithTypeMessage(d, n, flags & 0x02, use);
    });
    return walked && (found ? sound : fail(QStringLiteral("its datatype cannot be found in its object header")));
  }

  // A variable-length value's reference within a value of some datatype: where
  // it lies, the size of the units its length counts, and whether those units
  // hold references of their own, which the check does not follow.
  struct Reference {
    uint64_t offset, base;
    bool nested;
  };

  // The references a value of the datatype message d[0, n) holds (members of
  // compounds, elements of arrays), the value's size and the message's own
  // length; false when the message is damaged.
  bool TypeReferences(const unsigned char* d, size_t n, std::vector<Reference>* refs, uint64_t* size, size_t* used,
                      int depth = 0) {
    const QString damaged = QStringLiteral("its datatype is damaged");
    if (depth > 32) return fail(QStringLiteral("its datatype is nested too deeply to check"));
    if (n < 8) return fail(damaged);
    const unsigned typeClass = d[0] & 0x0f, version = d[0] >> 4;
    const uint64_t bits = LittleEndian(d + 1, 3);
    *size = LittleEndian(d + 4, 4);
    size_t p = 8;
    auto skip = [&](uint64_t k) {
      if (k > n - p) return false;
      p += size_t(k);
      return true;
    };
    // A NUL-terminated name, padded to 8 bytes in the older versions.
    auto skipName = [&]() {
      const void* end = std::memchr(d + p, 0, n - p);
      if (!end) return false;
      const size_t length = size_t(static_cast<const unsigned char*>(end) - (d + p)) + 1;
      return skip(version < 3 ? (length + 7) & ~size_t(7) : length);
    };
    // The datatype at p, stepped over: its references and its values' size.
    auto nested = [&](std::vector<Reference>* found, uint64_t* innerSize) {
      size_t length = 0;
      if (!TypeReferences(d + p, n - p, found, innerSize, &length, depth + 1)) return false;
      p += length;
      return true;
    };
    // The datatype at p, whose references are repeated for `count` values of
    // it from `at` on.
    auto inner = [&](uint64_t at, uint64_t count, uint64_t* innerSize) {
      std::vector<Reference> found;
      if (!nested(&found, innerSize)) return false;
      if (found.empty() || count == 0) return true;
      if ((long double)count * (long double)found.size() + (long double)refs->size() > (long double)kMostReferences)
        return fail(QStringLiteral("its datatype holds too many variable-length values to check"));
      uint64_t last = 0;
      for (const Reference& r : found) last = std::max(last, r.offset);
      if ((long double)at + (long double)(count - 1) * (long double)*innerSize + (long double)last >
          (long double)(uint64_t(1) << 32))
        return fail(damaged);
      for (uint64_t k = 0; k < count; ++k)
        for (const Reference& r : found) refs->push_back({at + k * *innerSize + r.offset, r.base, r.nested});
      return true;
    };
    uint64_t innerSize = 0;
    switch (typeClass) {
      case 0:  // fixed point, bit field: offset and precision
      case 4:
        if (!skip(4)) return fail(damaged);
        break;
      case 1:  // floating point
        if (!skip(12)) return fail(damaged);
        break;
      case 2:  // time
        if (!skip(2)) return fail(damaged);
        break;
      case 3:  // fixed-length string, reference
      case 7:
        break;
      case 5:  // opaque: its tag
        if (!skip(((bits & 0xff) + 7) & ~uint64_t(7))) return fail(damaged);
        break;
      case 6: {  // compound
        const uint64_t members = bits & 0xffff;
        const size_t offsetBytes = version < 3 ? 4 : *size < (1u << 8) ? 1 : *size < (1u << 16) ? 2 : *size < (1u << 24) ? 3 : 4;
        for (uint64_t m = 0; m < members; ++m) {
          if (!skipName() || offsetBytes > n - p) return fail(damaged);
          const uint64_t offset = LittleEndian(d + p, offsetBytes);
          p += offsetBytes;
          long double count = 1;
          if (version == 1) {  // dimensionality, reserved, permutation, reserved, four sizes
            if (28 > n - p || d[p] > 4) return fail(damaged);
            for (unsigned k = 0; k < d[p]; ++k) count *= (long double)LittleEndian(d + p + 12 + 4 * k, 4);
            p += 28;
          }
          if (count > (long double)(uint64_t(1) << 32)) return fail(damaged);
          if (!inner(offset, uint64_t(count), &innerSize)) return false;
        }
        break;
      }
      case 8: {  // enumeration: its base type, names, values
        if (!inner(0, 0, &innerSize)) return false;
        const uint64_t members = bits & 0xffff;
        for (uint64_t m = 0; m < members; ++m)
          if (!skipName()) return fail(damaged);
        if ((long double)members * (long double)innerSize > (long double)(n - p)) return fail(damaged);
        p += size_t(members * innerSize);
        break;
      }
      case 9: {  // variable length: a reference to units of its base type
        std::vector<Reference> within;
        if (!nested(&within, &innerSize)) return false;
        if (innerSize == 0) return fail(QStringLiteral("its datatype claims characters of no size"));
        if (refs->size() >= kMostReferences) return fail(QStringLiteral("its datatype holds too many variable-length values to check"));
        refs->push_back({0, innerSize, !within.empty()});
        break;
      }
      case 10: {  // array: its dimensions (and, in version 2, a permutation), its base type
        if (version < 2 || 1 > n - p) return fail(damaged);
        const unsigned rank = d[p];
        const size_t head = version == 2 ? 4 : 1;
        if (!skip(head) || 4 * rank > n - p) return fail(damaged);
        long double count = 1;
        for (unsigned k = 0; k < rank; ++k) count *= (long double)LittleEndian(d + p + 4 * k, 4);
        if (!skip(uint64_t(version == 2 ? 8 : 4) * rank) || count > (long double)(uint64_t(1) << 32)) return fail(damaged);
        if (!inner(0, uint64_t(count), &innerSize)) return false;
        break;
      }
      default: return fail(QStringLiteral("its datatype is of an unknown class"));
    }
    *used = p;
    return true;
  }

  // The raw value of the attribute `name` of the object whose header lies at
  // `header`, as the header keeps it (`storage` bytes), and the size of the
  // units its values' lengths count.
  bool AttributeBytes(uint64_t header, const QByteArray& name, uint64_t storage, QByteArray* raw, uint64_t* base) {
    bool found = false, dense = false, typeSound = false;
    const bool walked = Walk(header, [&](unsigned type, unsigned flags, const unsigned char* d, size_t n) {
      if (type == 0x15 && n >= 2) {  // attribute info: a fractal heap holds the attributes
        const size_t at = (d[1] & 1) ? 4 : 2;
        if (n >= at + sizeofAddr_ && !AllOnes(d + at, sizeofAddr_)) dense = true;
        return;
      }
      if (type != 0x0C || found || n < 8 || (flags & 0x02)) return;
      const unsigned version = d[0];
      const uint64_t nameSize = LittleEndian(d + 2, 2), typeSize = LittleEndian(d + 4, 2),
                     spaceSize = LittleEndian(d + 6, 2);
      auto pad = [version](uint64_t v) { return version == 1 ? (v + 7) & ~uint64_t(7) : v; };
      const uint64_t nameAt = version == 3 ? 9 : 8;
      if (version < 1 || version > 3 || nameSize == 0 || nameAt + pad(nameSize) > n) return;
      const QByteArray stored(reinterpret_cast<const char*>(d + nameAt), int(nameSize - 1));
      if (stored != name) return;
      const uint64_t typeAt = nameAt + pad(nameSize);
      const uint64_t dataAt = typeAt + pad(typeSize) + pad(spaceSize);
      if (dataAt > n || storage > n - dataAt) return;
      *raw = QByteArray(reinterpret_cast<const char*>(d + dataAt), int(storage));
      found = true;
      typeSound = VariableBaseSize(d + typeAt, size_t(typeSize), version > 1 && (d[1] & 0x01), base);
    });
    if (!walked) return false;
    if (found) return typeSound;
    return fail(dense ? QStringLiteral("it is kept in the dense attribute storage, which Quarvel cannot check")
                      : QStringLiteral("it cannot be found in its object header"));
  }

  // The fill values the object header keeps (its old and its new message):
  // the library converts one for every value it fills in, unwritten ones and
  // those of chunks never stored.
  bool FillValues(uint64_t header, std::vector<QByteArray>* values) {
    bool sound = true;
    const bool walked = Walk(header, [&](unsigned type, unsigned flags, const unsigned char* d, size_t n) {
      if ((type != 0x04 && type != 0x05) || !sound) return;
      if (flags & 0x02) {
        sound = fail(QStringLiteral("its fill value is shared, which Quarvel cannot check"));
        return;
      }
      size_t at = 0;  // where its size lies: the old message begins with it
      if (type == 0x05) {
        const unsigned version = n > 0 ? d[0] : 0;
        if (version < 1 || version > 3) {
          sound = fail(QStringLiteral("its fill value is of an unknown version"));
          return;
        }
        at = version == 3 ? 2 : 4;  // version, flags / version, three bytes of times and "defined"
        if (n >= at && ((version == 2 && d[3] == 0) || (version == 3 && !(d[1] & 0x20)))) return;  // none defined
      }
      if (n < at + 4 || LittleEndian(d + at, 4) > n - at - 4) {
        sound = fail(QStringLiteral("its fill value is damaged"));
        return;
      }
      values->emplace_back(reinterpret_cast<const char*>(d + at + 4), int(LittleEndian(d + at, 4)));
    });
    return walked && sound;
  }

  // The references a value of the dataset's datatype holds.
  bool DatasetReferences(uint64_t header, std::vector<Reference>* refs) {
    uint64_t size = 0;
    size_t used = 0;
    return DatasetType(header, [&](const unsigned char* d, size_t n) { return TypeReferences(d, n, refs, &size, &used); });
  }

  // Every fill value the object header keeps is sound for a value holding
  // `refs`: each variable-length reference in it names a heap object of its
  // size, and none that holds references of its own names anything.
  bool FillSound(uint64_t header, const std::vector<Reference>& refs) {
    if (refs.empty()) return true;
    std::vector<QByteArray> fills;
    if (!FillValues(header, &fills)) return false;
    const size_t record = RecordBytes();
    for (const QByteArray& fill : fills) {
      if (fill.isEmpty()) continue;  // none to convert
      const auto* raw = reinterpret_cast<const unsigned char*>(fill.constData());
      for (const Reference& r : refs) {
        if (r.offset > uint64_t(fill.size()) || record > uint64_t(fill.size()) - r.offset)
          return fail(QStringLiteral("its fill value is shorter than its datatype"));
        const unsigned char* at = raw + r.offset;
        if (r.nested && LittleEndian(at, 4) != 0 && LittleEndian(at + 4, sizeofAddr_) != 0)
          return fail(QStringLiteral("its fill value holds variable-length values within variable-length values, "
                                     "which Quarvel cannot check"));
        if (!CheckRecords(at, record, r.base)) return false;
      }
    }
    return true;
  }

  // The raw values of a compact dataset as its layout message keeps them.
  bool CompactBytes(uint64_t header, QByteArray* raw) {
    bool found = false;
    const bool walked = Walk(header, [&](unsigned type, unsigned, const unsigned char* d, size_t n) {
      if (type != 0x08 || found || n < 4 || d[0] < 3 || d[1] != 0) return;
      const uint64_t size = LittleEndian(d + 2, 2);
      if (size > n - 4) return;
      *raw = QByteArray(reinterpret_cast<const char*>(d + 4), int(size));
      found = true;
    });
    if (!walked) return false;
    return found || fail(QStringLiteral("its compact values cannot be found in its object header"));
  }

 private:
  static constexpr size_t kMostReferences = size_t(1) << 16;

  bool fail(const QString& reason) {
    if (why.isEmpty()) why = reason;
    return false;
  }
  static bool AllOnes(const unsigned char* p, size_t n) {
    for (size_t i = 0; i < n; ++i)
      if (p[i] != 0xff) return false;
    return true;
  }

  // The objects (index -> size) of the collection at `address`, once it is
  // known to walk exactly as the library walks it; null when it does not.
  const std::map<uint64_t, uint64_t>* Collection(uint64_t address) {
    const auto known = heaps_.find(address);
    if (known != heaps_.end()) return &known->second;
    const QString where = QStringLiteral("the global heap at %1").arg(qulonglong(address));
    const uint64_t header = 8 + sizeofSize_;       // "GCOL", version, reserved, size
    const uint64_t objectHeader = 8 + sizeofSize_;  // index, references, reserved, size
    QByteArray head;
    if (!Read(address, header, &head)) return failed(where + QStringLiteral(" lies outside the file"));
    const auto* h = reinterpret_cast<const unsigned char*>(head.constData());
    if (std::memcmp(h, "GCOL", 4) != 0 || h[4] != 1) return failed(where + QStringLiteral(" is not a heap collection"));
    const uint64_t size = LittleEndian(h + 8, sizeofSize_);
    if (size < header || size > (uint64_t(1) << 30)) return failed(where + QStringLiteral(" claims %1 bytes").arg(qulonglong(size)));
    QByteArray whole;
    if (!Read(address, size, &whole)) return failed(where + QStringLiteral(" runs past the end of the file"));
    const auto* c = reinterpret_cast<const unsigned char*>(whole.constData());
    std::map<uint64_t, uint64_t> objects;
    uint64_t p = header;
    while (p < size) {
      if (size - p < objectHeader) break;  // too small for an object: free space to the end
      const uint64_t index = LittleEndian(c + p, 2), objectSize = LittleEndian(c + p + 8, sizeofSize_);
      uint64_t need = 0;
      if (index > 0) {
        if (objectSize > size) return failed(where + QStringLiteral(" holds an object larger than itself"));
        need = objectHeader + ((objectSize + 7) & ~uint64_t(7));
        if (need > size - p) return failed(where + QStringLiteral(" holds an object that runs past its end"));
        objects[index] = objectSize;
      } else {
        need = objectSize;  // the free space
        if (need > size - p) return failed(where + QStringLiteral(" has free space that runs past its end"));
      }
      // An object of no size would hold the walk where it is for ever.
      if (need == 0) return failed(where + QStringLiteral(" is damaged: its walk does not advance"));
      p += need;
    }
    return &heaps_.emplace(address, std::move(objects)).first->second;
  }
  const std::map<uint64_t, uint64_t>* failed(const QString& reason) {
    fail(reason);
    return nullptr;
  }

  // Every message of the object header at `address` (version 1 or 2),
  // continuation blocks followed; false when the header is damaged.
  template <class Visit>
  bool Walk(uint64_t address, Visit visit) {
    QByteArray prefix;
    if (!Read(address, 16, &prefix)) return fail(QStringLiteral("its object header lies outside the file"));
    const auto* q = reinterpret_cast<const unsigned char*>(prefix.constData());
    const bool v2 = std::memcmp(q, "OHDR", 4) == 0;
    struct Block {
      uint64_t at, length;
    };
    std::vector<Block> blocks;
    unsigned headerFlags = 0;
    if (v2) {
      headerFlags = q[5];
      uint64_t at = 6 + ((headerFlags & 0x20) ? 16 : 0) + ((headerFlags & 0x10) ? 4 : 0);
      const size_t width = size_t(1) << (headerFlags & 3);
      QByteArray sizeBytes;
      if (!Read(address + at, width, &sizeBytes)) return fail(QStringLiteral("its object header is cut short"));
      blocks.push_back({address + at + width, LittleEndian(reinterpret_cast<const unsigned char*>(sizeBytes.constData()), width)});
    } else {
      if (q[0] != 1) return fail(QStringLiteral("its object header is of an unknown version"));
      blocks.push_back({address + 16, LittleEndian(q + 8, 4)});
    }
    const size_t messageHeader = v2 ? 4 + ((headerFlags & 0x04) ? 2 : 0) : 8;
    std::set<uint64_t> seen;
    for (size_t b = 0; b < blocks.size(); ++b) {
      if (b > 4096 || !seen.insert(blocks[b].at).second) return fail(QStringLiteral("its object header loops"));
      if (blocks[b].length > (uint64_t(1) << 24)) return fail(QStringLiteral("its object header is damaged"));
      QByteArray chunk;
      if (!Read(blocks[b].at, blocks[b].length, &chunk)) return fail(QStringLiteral("its object header runs past the end of the file"));
      const auto* c = reinterpret_cast<const unsigned char*>(chunk.constData());
      size_t p = 0, end = size_t(chunk.size());
      if (v2) {
        if (b > 0) {  // "OCHK", messages, checksum
          if (end < 8 || std::memcmp(c, "OCHK", 4) != 0) return fail(QStringLiteral("its object header is damaged"));
          p = 4;
        }
        if (b > 0) end -= 4;
      }
      while (end - p >= messageHeader) {
        unsigned type = 0, flags = 0;
        uint64_t size = 0;
        if (v2) {
          type = c[p], size = LittleEndian(c + p + 1, 2), flags = c[p + 3];
        } else {
          type = unsigned(LittleEndian(c + p, 2)), size = LittleEndian(c + p + 2, 2), flags = c[p + 4];
        }
        p += messageHeader;
        if (size > end - p) return fail(QStringLiteral("its object header is damaged"));
        const unsigned char* d = c + p;
        if (type == 0x10 && size >= sizeofAddr_ + sizeofSize_)
          blocks.push_back({LittleEndian(d, sizeofAddr_), LittleEndian(d + sizeofAddr_, sizeofSize_)});
        else
          visit(type, flags, d, size_t(size));
        p += size_t(size);
      }
    }
    return true;
  }

  QFile file_;
  uint64_t size_ = 0, base_ = 0;
  size_t sizeofAddr_ = 8, sizeofSize_ = 8;
  std::map<uint64_t, std::map<uint64_t, uint64_t>> heaps_;
};

// The object header address of the object (for an attribute: of the object
// that holds it).
bool HeaderAddress(hid_t object, uint64_t* address) {
  H5O_info_t info{};
  if (H5Oget_info2(object, &info, H5O_INFO_BASIC) < 0 || info.addr == HADDR_UNDEF) return false;
  *address = uint64_t(info.addr);
  return true;
}

// Opens the check on a dataset: the file and the dataset's object header.
bool OpenDataset(TReferenceCheck& check, hid_t dataset, uint64_t* header) {
  if (!check.Open(dataset)) return false;
  if (!HeaderAddress(dataset, header)) {
    check.why = QStringLiteral("its object cannot be found");
    return false;
  }
  return true;
}

// Opens the check on a dataset of a variable-length type: its object header,
// the size of the units its lengths count, and its fill values, which the
// library converts whenever it gives the dataset's creation properties.
bool OpenVariableDataset(TReferenceCheck& check, hid_t dataset, uint64_t* header, uint64_t* base) {
  std::vector<TReferenceCheck::Reference> refs;
  if (!OpenDataset(check, dataset, header) || !check.DatasetReferences(*header, &refs)) return false;
  // A variable-length value of its own: one reference, at its start.
  if (refs.size() != 1 || refs.front().offset != 0) {
    check.why = QStringLiteral("its datatype is damaged");
    return false;
  }
  *base = refs.front().base;
  return check.FillSound(*header, refs);
}

// Undoes the shuffle filter on records of `width` bytes.
void Unshuffle(std::vector<unsigned char>* data, size_t width) {
  const size_t n = data->size() / width;
  if (width < 2 || n < 2) return;
  std::vector<unsigned char> out(data->size());
  for (size_t b = 0; b < width; ++b)
    for (size_t i = 0; i < n; ++i) out[i * width + b] = (*data)[b * n + i];
  std::copy(data->begin() + long(n * width), data->end(), out.begin() + long(n * width));
  data->swap(out);
}

bool Unfilter(std::vector<unsigned char>* data, const std::vector<H5Z_filter_t>& filters, uint32_t mask,
              size_t limit);

bool VariableStringAttributeSound(hid_t attribute, QString* why) {
  TReferenceCheck check;
  const ssize_t nameLength = H5Aget_name(attribute, 0, nullptr);
  std::string name(size_t(std::max<ssize_t>(nameLength, 0)) + 1, '\0');
  if (nameLength > 0) H5Aget_name(attribute, name.size(), name.data());
  name.resize(size_t(std::max<ssize_t>(nameLength, 0)));
  const hsize_t storage = H5Aget_storage_size(attribute);
  uint64_t header = 0;
  QByteArray raw;
  bool sound = check.Open(attribute);
  if (sound && !HeaderAddress(attribute, &header)) {
    check.why = QStringLiteral("its object cannot be found");
    sound = false;
  }
  uint64_t base = 1;
  sound = sound && check.AttributeBytes(header, QByteArray::fromStdString(name), storage, &raw, &base) &&
          check.CheckRecords(reinterpret_cast<const unsigned char*>(raw.constData()), size_t(raw.size()), base);
  H5Eclear2(H5E_DEFAULT);
  if (!sound && why) *why = check.why;
  return sound;
}

bool VariableStringDatasetSound(hid_t dataset, QString* why) {
  TReferenceCheck check;
  auto done = [&](bool sound) {
    H5Eclear2(H5E_DEFAULT);
    if (!sound && why) *why = check.why;
    return sound;
  };
  uint64_t header = 0, base = 1;
  if (!OpenVariableDataset(check, dataset, &header, &base)) return done(false);
  // Its fill values checked: the library may be asked for the properties.
  THid dcpl(H5Dget_create_plist(dataset));
  if (!dcpl.valid()) {
    check.why = QStringLiteral("its storage cannot be read");
    return done(false);
  }
  const size_t record = check.RecordBytes();
  const H5D_layout_t layout = H5Pget_layout(dcpl);
  // The library reads a record for each point of the extent, whatever size
  // the layout claims for the storage.
  long double needed = 0;
  if (layout == H5D_CONTIGUOUS || layout == H5D_COMPACT) {
    THid space(H5Dget_space(dataset));
    const hssize_t points = space.valid() ? H5Sget_simple_extent_npoints(space) : -1;
    if (points < 0) {
      check.why = QStringLiteral("its extent cannot be read");
      return done(false);
    }
    needed = (long double)points * (long double)record;
  }
  if (layout == H5D_CONTIGUOUS) {
    const haddr_t offset = H5Dget_offset(dataset);
    if (offset == HADDR_UNDEF) return done(true);  // nothing stored: fill values only
    const long double storage = std::max((long double)H5Dget_storage_size(dataset), needed);
    QByteArray raw;
    if (storage > (long double)(uint64_t(1) << 30) || !check.Read(offset, uint64_t(storage), &raw)) {
      check.why = QStringLiteral("its references lie outside the file");
      return done(false);
    }
    return done(check.CheckRecords(reinterpret_cast<const unsigned char*>(raw.constData()), size_t(raw.size()), base));
  }
  if (layout == H5D_COMPACT) {
    // The header holds them all, or the library reads past what it holds.
    QByteArray raw;
    if (!check.CompactBytes(header, &raw)) return done(false);
    if ((long double)raw.size() < needed) {
      check.why = QStringLiteral("its object header holds %1 bytes of references where %2 are needed")
                      .arg(raw.size())
                      .arg(double(needed), 0, 'g', 15);
      return done(false);
    }
    return done(check.CheckRecords(reinterpret_cast<const unsigned char*>(raw.constData()), size_t(raw.size()), base));
  }
  if (layout != H5D_CHUNKED) {
    check.why = QStringLiteral("its storage cannot be checked");
    return done(false);
  }
  std::vector<H5Z_filter_t> filters;
  int shuffle = -1;  // its place in the pipeline
  const int nFilters = H5Pget_nfilters(dcpl);
  for (int k = 0; k < nFilters; ++k) {
    unsigned flags = 0, config = 0;
    size_t nValues = 0;
    const H5Z_filter_t f = H5Pget_filter2(dcpl, unsigned(k), &flags, &nValues, nullptr, 0, nullptr, &config);
    if (f != H5Z_FILTER_DEFLATE && f != H5Z_FILTER_SHUFFLE && f != H5Z_FILTER_FLETCHER32) {
      check.why = QStringLiteral("its chunks are packed with a filter Quarvel cannot check");
      return done(false);
    }
    if (f == H5Z_FILTER_SHUFFLE) shuffle = k;
    filters.push_back(f);
  }
  hsize_t chunks = 0;
  THid space(H5Dget_space(dataset));
  if (!space.valid() || H5Dget_num_chunks(dataset, space, &chunks) < 0) {
    check.why = QStringLiteral("its chunks cannot be listed");
    return done(false);
  }
  const int rank = std::max(0, H5Sget_simple_extent_ndims(space));
  std::vector<hsize_t> chunk(size_t(std::max(rank, 1)), 1);
  if (rank > 0 && H5Pget_chunk(dcpl, rank, chunk.data()) != rank) {
    check.why = QStringLiteral("its chunk shape cannot be read");
    return done(false);
  }
  long double chunkBytes = (long double)record;
  for (hsize_t c : chunk) chunkBytes *= (long double)c;
  if (chunkBytes > (long double)HDF5ReadBudgetBytes()) {
    check.why = QStringLiteral("its chunks are too large to check");
    return done(false);
  }
  std::vector<hsize_t> offset(size_t(std::max(rank, 1)), 0);
  std::vector<unsigned char> data;
  for (hsize_t i = 0; i < chunks; ++i) {
    unsigned mask = 0;
    haddr_t address = HADDR_UNDEF;
    hsize_t stored = 0;
    if (H5Dget_chunk_info(dataset, space, i, offset.data(), &mask, &address, &stored) < 0 || stored == 0) continue;
    if ((long double)stored > chunkBytes + chunkBytes / 8 + 1024 + 16) {
      check.why = QStringLiteral("a chunk of its references is damaged");
      return done(false);
    }
    data.assign(size_t(stored), 0);
    uint32_t readMask = 0;
    if (H5Dread_chunk(dataset, H5P_DEFAULT, offset.data(), &readMask, data.data()) < 0 ||
        !Unfilter(&data, filters, readMask, size_t(chunkBytes) + 16)) {
      check.why = QStringLiteral("a chunk of its references cannot be unpacked");
      return done(false);
    }
    if (shuffle >= 0 && !(readMask & (1u << unsigned(shuffle)))) Unshuffle(&data, record);
    if (!check.CheckRecords(data.data(), data.size() - data.size() % record, base)) return done(false);
  }
  return done(true);
}
}  // namespace

bool ReadHDF5Strings(hid_t object, bool isAttribute, hid_t fileType, hid_t memSpace, hid_t fileSpace,
                     size_t count, QStringList* out, size_t keep, QString* why) {
  out->clear();
  const H5T_cset_t cset = H5Tget_cset(fileType);
  THid memType(H5Tcopy(H5T_C_S1));
  if (!memType.valid()) return false;
  H5Tset_cset(memType, cset == H5T_CSET_UTF8 ? H5T_CSET_UTF8 : H5T_CSET_ASCII);
  const htri_t variable = H5Tis_variable_str(fileType);
  if (variable < 0) return false;
  if (variable > 0) {
    H5Tset_size(memType, H5T_VARIABLE);
    QString unsound;
    if (!(isAttribute ? VariableStringAttributeSound(object, &unsound) : VariableStringDatasetSound(object, &unsound))) {
      if (why) *why = QStringLiteral("Its strings are not read: %1.").arg(unsound);
      return false;
    }
    std::vector<char*> cells(count, nullptr);
    herr_t status = isAttribute ? H5Aread(object, memType, cells.data())
                                : H5Dread(object, memType, memSpace, fileSpace, H5P_DEFAULT, cells.data());
    if (status < 0) return false;
    for (size_t i = 0; i < cells.size() && i < keep; ++i)
      out->append(cells[i] ? Decode(cells[i], std::strlen(cells[i]), cset) : QString());
    // The library allocated each string.
    THid space(H5Screate_simple(1, std::vector<hsize_t>{hsize_t(count)}.data(), nullptr));
    if (count > 0) H5Dvlen_reclaim(memType, space, H5P_DEFAULT, cells.data());
    return true;
  }
  const size_t size = H5Tget_size(fileType);
  if (size == 0) return false;
  H5Tset_size(memType, size + 1);
  std::vector<char> buffer((size + 1) * count + 1, 0);
  herr_t status = isAttribute ? H5Aread(object, memType, buffer.data())
                              : H5Dread(object, memType, memSpace, fileSpace, H5P_DEFAULT, buffer.data());
  if (status < 0) return false;
  for (size_t i = 0; i < count && i < keep; ++i) {
    const char* s = buffer.data() + i * (size + 1);
    out->append(Decode(s, strnlen(s, size), cset));
  }
  return true;
}

bool PixelTypeOf(hid_t type, hid_t* memoryType, ImageDataType* pixelType, size_t* memorySize) {
  const H5T_class_t c = H5Tget_class(type);
  const size_t size = H5Tget_size(type);
  if (c == H5T_FLOAT) {
    if (size == 4) {
      *memoryType = H5T_NATIVE_FLOAT, *pixelType = kFloatData, *memorySize = 4;
      return true;
    }
    if (size == 8) {
      *memoryType = H5T_NATIVE_DOUBLE, *pixelType = kDoubleData, *memorySize = 8;
      return true;
    }
    if (size == 2) {  // half precision: the library widens it
      *memoryType = H5T_NATIVE_FLOAT, *pixelType = kFloatData, *memorySize = 4;
      return true;
    }
    return false;
  }
  if (c != H5T_INTEGER) return false;
  const H5T_sign_t sign = H5Tget_sign(type);
  if (sign != H5T_SGN_NONE && sign != H5T_SGN_2) return false;
  const bool s = sign == H5T_SGN_2;
  switch (size) {
    case 1: *memoryType = s ? H5T_NATIVE_SCHAR : H5T_NATIVE_UCHAR, *pixelType = s ? kInt8Data : kUInt8Data; break;
    case 2: *memoryType = s ? H5T_NATIVE_SHORT : H5T_NATIVE_USHORT, *pixelType = s ? kInt16Data : kUInt16Data; break;
    case 4: *memoryType = s ? H5T_NATIVE_INT : H5T_NATIVE_UINT, *pixelType = s ? kInt32Data : kUInt32Data; break;
    default: return false;
  }
  *memorySize = size;
  return true;
}

namespace {
int64_t gReadCeiling = 0;
}

void SetHDF5ReadCeiling(int64_t bytes) { gReadCeiling = std::max<int64_t>(bytes, 0); }

int64_t HDF5ReadBudgetBytes() {
  const int64_t ceiling = gReadCeiling > 0 ? gReadCeiling : int64_t(1) << 30;
  const int64_t available = AvailableMemoryBytes();
  return available < 0 ? ceiling : std::min(ceiling, available / 2);
}

int64_t HDF5VolumeBudgetBytes() {
  if (gReadCeiling > 0) return HDF5ReadBudgetBytes();
  return std::max<int64_t>(HDF5ReadBudgetBytes(), AvailableMemoryBytes() / 2);
}

namespace {
// Whether values of the type hold variable-length values (strings or
// sequences), in members of compounds and elements of arrays too.
bool HoldsVariable(hid_t type) {
  switch (H5Tget_class(type)) {
    case H5T_VLEN: return true;
    case H5T_STRING: return H5Tis_variable_str(type) > 0;
    case H5T_COMPOUND:
      for (int m = 0, members = H5Tget_nmembers(type); m < members; ++m) {
        THid member(H5Tget_member_type(type, unsigned(m)));
        if (member.valid() && HoldsVariable(member)) return true;
      }
      return false;
    case H5T_ARRAY: {
      THid base(H5Tget_super(type));
      return base.valid() && HoldsVariable(base);
    }
    default: return false;
  }
}
}  // namespace

hid_t HDF5CreationProperties(hid_t dataset, QString* why) {
  THid type(H5Dget_type(dataset));
  const bool variable = type.valid() && HoldsVariable(type);
  H5Eclear2(H5E_DEFAULT);
  if (variable) {
    TReferenceCheck check;
    uint64_t header = 0;
    std::vector<TReferenceCheck::Reference> refs;
    const bool sound =
        OpenDataset(check, dataset, &header) && check.DatasetReferences(header, &refs) && check.FillSound(header, refs);
    H5Eclear2(H5E_DEFAULT);
    if (!sound) {
      if (why) *why = check.why;
      return H5I_INVALID_HID;
    }
  }
  return H5Dget_create_plist(dataset);
}

bool HDF5StoredOutside(hid_t dataset) {
  THid dcpl(HDF5CreationProperties(dataset));
  if (!dcpl.valid()) {
    H5Eclear2(H5E_DEFAULT);
    return false;
  }
  const bool outside = H5Pget_external_count(dcpl) > 0 || H5Pget_layout(dcpl) == H5D_VIRTUAL;
  H5Eclear2(H5E_DEFAULT);
  return outside;
}

namespace {

// Undoes one chunk's filters, last applied first, never producing more than
// `limit` bytes at any stage. False when a stage fails or would exceed it.
bool Unfilter(std::vector<unsigned char>* data, const std::vector<H5Z_filter_t>& filters, uint32_t mask,
              size_t limit) {
  for (size_t k = filters.size(); k-- > 0;) {
    if (mask & (1u << k)) continue;  // this filter was skipped for the chunk
    switch (filters[k]) {
      case H5Z_FILTER_SHUFFLE: break;  // reorders bytes, keeps their number
      case H5Z_FILTER_FLETCHER32:
        if (data->size() < 4) return false;
        data->resize(data->size() - 4);
        break;
      case H5Z_FILTER_DEFLATE: {
        std::vector<unsigned char> out(limit + 1);
        z_stream z{};
        if (inflateInit(&z) != Z_OK) return false;
        z.next_in = data->data();
        z.avail_in = uInt(data->size());
        z.next_out = out.data();
        z.avail_out = uInt(out.size());
        const int r = inflate(&z, Z_FINISH);
        const size_t produced = out.size() - z.avail_out;
        inflateEnd(&z);
        // More than the chunk can hold (a bomb) or a broken stream.
        if (r != Z_STREAM_END || produced > limit) return false;
        out.resize(produced);
        data->swap(out);
        break;
      }
      default: return false;
    }
  }
  return true;
}

}  // namespace

bool HDF5ReadIsSafe(hid_t dataset, const hsize_t* start, const hsize_t* count, QString* why) {
  auto refuse = [&](const QString& reason) {
    H5Eclear2(H5E_DEFAULT);
    if (why) *why = reason;
    return false;
  };
  const QString damaged = QStringLiteral("Its stored values are damaged: ");
  QString unsound;
  THid dcpl(HDF5CreationProperties(dataset, &unsound));
  if (!unsound.isEmpty()) return refuse(QStringLiteral("Its values are not read: %1.").arg(unsound));
  THid type(H5Dget_type(dataset));
  THid space(H5Dget_space(dataset));
  if (!dcpl.valid() || !type.valid() || !space.valid()) return refuse(QStringLiteral("Its description cannot be read."));
  if (H5Pget_external_count(dcpl) > 0)
    return refuse(QStringLiteral("It is stored outside the file (in external files), which Quarvel does not read."));
  const H5D_layout_t layout = H5Pget_layout(dcpl);
  if (layout == H5D_VIRTUAL)
    return refuse(QStringLiteral("It is a virtual dataset stored outside the file, which Quarvel does not read."));
  // Variable-length values and references are stored as fixed records of
  // another size than in memory (at most 16 bytes): only bounded, not matched.
  const H5T_class_t typeClass = H5Tget_class(type);
  const bool exact = typeClass != H5T_VLEN && typeClass != H5T_REFERENCE && H5Tis_variable_str(type) <= 0;
  const size_t typeSize = exact ? H5Tget_size(type) : 16;
  const int rank = H5Sget_simple_extent_ndims(space);
  H5Eclear2(H5E_DEFAULT);
  if (typeSize == 0 || rank < 0) return refuse(QStringLiteral("Its type or shape cannot be read."));
  std::vector<hsize_t> dims(size_t(rank), 0);
  if (rank > 0) H5Sget_simple_extent_dims(space, dims.data(), nullptr);
  const hssize_t points = H5Sget_simple_extent_npoints(space);
  THid file(H5Iget_file_id(dataset));
  hsize_t fileSize = 0;
  if (!file.valid() || H5Fget_filesize(file, &fileSize) < 0) return refuse(QStringLiteral("Its file cannot be measured."));

  if (layout == H5D_COMPACT || layout == H5D_CONTIGUOUS) {
    if (layout == H5D_CONTIGUOUS && H5Dget_offset(dataset) == HADDR_UNDEF) return true;  // fill values only
    const hsize_t stored = H5Dget_storage_size(dataset);
    // Nothing stored reads as fill values; a compact dataset's values are always
    // stored, in its object header.
    if (stored == 0 && layout == H5D_CONTIGUOUS) return true;
    // Checked in long double: a damaged shape may overflow 64 bits.
    const long double expected = (long double)(points < 0 ? 0 : points) * (long double)typeSize;
    if ((exact ? (long double)stored != expected : (long double)stored > expected) || stored > fileSize)
      return refuse(damaged + QStringLiteral("%1 bytes are stored where %2 are declared.")
                                  .arg(qulonglong(stored))
                                  .arg(double(expected), 0, 'g', 15));
    return true;
  }
  if (layout != H5D_CHUNKED) return refuse(QStringLiteral("Its storage layout is unknown."));

  std::vector<hsize_t> chunk(size_t(std::max(rank, 1)), 1);
  if (rank == 0 || H5Pget_chunk(dcpl, rank, chunk.data()) != rank) return refuse(damaged + QStringLiteral("no chunk shape."));
  long double chunkBytesL = (long double)typeSize;
  for (hsize_t c : chunk) {
    if (c == 0) return refuse(damaged + QStringLiteral("an empty chunk shape."));
    chunkBytesL *= (long double)c;
  }
  if (chunkBytesL > (long double)HDF5ReadBudgetBytes())
    return refuse(QStringLiteral("Its chunks of %1 MB are larger than Quarvel may take for one read.")
                      .arg(double(chunkBytesL / (1024.0L * 1024.0L)), 0, 'f', 0));
  const size_t chunkBytes = size_t(chunkBytesL);

  std::vector<H5Z_filter_t> filters;
  const int nFilters = H5Pget_nfilters(dcpl);
  if (nFilters < 0) return refuse(damaged + QStringLiteral("its filters cannot be read."));
  for (int k = 0; k < nFilters; ++k) {
    unsigned flags = 0, config = 0;
    size_t nValues = 0;
    char name[64] = "";
    const H5Z_filter_t f = H5Pget_filter2(dcpl, unsigned(k), &flags, &nValues, nullptr, sizeof name, name, &config);
    if (f != H5Z_FILTER_DEFLATE && f != H5Z_FILTER_SHUFFLE && f != H5Z_FILTER_FLETCHER32)
      return refuse(QStringLiteral("It is compressed with a filter Quarvel does not read (%1 \"%2\").")
                        .arg(int(f))
                        .arg(QString::fromLatin1(name, int(strnlen(name, sizeof name)))));
    filters.push_back(f);
  }
  int fletchers = 0;
  for (H5Z_filter_t f : filters) fletchers += f == H5Z_FILTER_FLETCHER32;

  // The chunks the part touches.
  std::vector<hsize_t> first(static_cast<size_t>(rank)), last(static_cast<size_t>(rank));
  long double chunks = 1;
  for (int d = 0; d < rank; ++d) {
    const hsize_t s = start ? start[d] : 0, n = count ? count[d] : dims[size_t(d)];
    if (n == 0) return true;  // nothing is read
    if (s + n > dims[size_t(d)] || s + n < s) return refuse(QStringLiteral("The part asked for lies outside it."));
    first[size_t(d)] = s / chunk[size_t(d)];
    last[size_t(d)] = (s + n - 1) / chunk[size_t(d)];
    chunks *= (long double)(last[size_t(d)] - first[size_t(d)] + 1);
  }
  constexpr long double kMaxChunks = 1 << 18;
  if (chunks > kMaxChunks)
    return refuse(QStringLiteral("A plane of it is stored in %1 chunks, more than Quarvel reads at once.")
                      .arg(double(chunks), 0, 'g', 6));
  std::vector<hsize_t> at = first, offset(static_cast<size_t>(rank));
  std::vector<unsigned char> data;
  for (;;) {
    for (int d = 0; d < rank; ++d) offset[size_t(d)] = at[size_t(d)] * chunk[size_t(d)];
    hsize_t stored = 0;
    if (H5Dget_chunk_storage_size(dataset, offset.data(), &stored) < 0) {
      H5Eclear2(H5E_DEFAULT);
      stored = 0;  // not allocated: fill values
    }
    if (stored > 0) {
      if (stored > fileSize || stored > chunkBytes + chunkBytes / 8 + 1024 + 4 * size_t(fletchers))
        return refuse(damaged + QStringLiteral("a chunk of %1 bytes is stored in %2.")
                                    .arg(qulonglong(chunkBytes))
                                    .arg(qulonglong(stored)));
      data.assign(size_t(stored), 0);
      uint32_t mask = 0;
      if (H5Dread_chunk(dataset, H5P_DEFAULT, offset.data(), &mask, data.data()) < 0)
        return refuse(damaged + QStringLiteral("a chunk cannot be read."));
      if (!Unfilter(&data, filters, mask, chunkBytes + 4 * size_t(fletchers)) ||
          (exact ? data.size() != chunkBytes : data.size() > chunkBytes))
        return refuse(damaged + QStringLiteral("a chunk does not unpack to its %1 bytes.").arg(qulonglong(chunkBytes)));
    }
    int d = rank - 1;
    for (; d >= 0; --d) {
      if (at[size_t(d)] < last[size_t(d)]) {
        ++at[size_t(d)];
        break;
      }
      at[size_t(d)] = first[size_t(d)];
    }
    if (d < 0) break;
  }
  return true;
}
