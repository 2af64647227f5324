#include "hdf5/HDF5Support.h"

#include <H5Cpp.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include <QFile>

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

// The library follows a variable-length string's reference into the file's global
// heap without checking that the object exists or fits what the string claims; a
// damaged file then crashes it. For contiguous datasets (the usual layout) every
// reference is checked against the heap collections in the file first. Other layouts
// keep their compressed or inline storage out of reach and are left to the library.
bool VariableStringReferencesSound(hid_t dataset) {
  THid dcpl(H5Dget_create_plist(dataset));
  if (!dcpl.valid() || H5Pget_layout(dcpl) != H5D_CONTIGUOUS) return true;
  const haddr_t offset = H5Dget_offset(dataset);
  if (offset == HADDR_UNDEF) return true;  // nothing stored: fill values only
  const hsize_t storage = H5Dget_storage_size(dataset);
  THid file(H5Iget_file_id(dataset));
  THid fcpl(file.valid() ? H5Fget_create_plist(file) : -1);
  size_t sizeofAddr = 0, sizeofSize = 0;
  hsize_t userBlock = 0;
  if (!fcpl.valid() || H5Pget_sizes(fcpl, &sizeofAddr, &sizeofSize) < 0 || H5Pget_userblock(fcpl, &userBlock) < 0)
    return false;
  if (sizeofAddr < 2 || sizeofAddr > 8 || sizeofSize < 2 || sizeofSize > 8) return false;
  const ssize_t nameLength = H5Fget_name(file, nullptr, 0);
  if (nameLength <= 0) return false;
  std::vector<char> name(size_t(nameLength) + 1, 0);
  H5Fget_name(file, name.data(), name.size());
  QFile in(QFile::decodeName(name.data()));
  if (!in.open(QIODevice::ReadOnly)) return false;
  const uint64_t fileSize = uint64_t(in.size());
  const size_t record = 4 + sizeofAddr + 4;  // length, heap collection, object index
  if (storage % record || userBlock + offset > fileSize || storage > fileSize - userBlock - offset) return false;
  in.seek(qint64(userBlock + offset));
  const QByteArray references = in.read(qint64(storage));
  if (uint64_t(references.size()) != storage) return false;
  // Per collection: object index -> object size.
  std::map<uint64_t, std::map<uint64_t, uint64_t>> heaps;
  const size_t header = 8 + sizeofSize;  // "GCOL", version, reserved, collection size
  const size_t objectHeader = 8 + sizeofSize;  // index, references, reserved, size
  for (size_t at = 0; at < storage; at += record) {
    const auto* r = reinterpret_cast<const unsigned char*>(references.constData()) + at;
    const uint64_t length = LittleEndian(r, 4), address = LittleEndian(r + 4, sizeofAddr),
                   index = LittleEndian(r + 4 + sizeofAddr, 4);
    if (length == 0 || address == 0) continue;  // an empty or null string reads nothing
    auto heap = heaps.find(address);
    if (heap == heaps.end()) {
      heap = heaps.emplace(address, std::map<uint64_t, uint64_t>()).first;
      if (address > fileSize - userBlock || fileSize - userBlock - address < header) return false;
      in.seek(qint64(userBlock + address));
      const QByteArray head = in.read(qint64(header));
      const auto* h = reinterpret_cast<const unsigned char*>(head.constData());
      if (size_t(head.size()) != header || std::memcmp(h, "GCOL", 4) != 0) return false;
      const uint64_t size = LittleEndian(h + 8, sizeofSize);
      if (size < header || size > fileSize - userBlock - address) return false;
      in.seek(qint64(userBlock + address));
      const QByteArray whole = in.read(qint64(size));
      if (uint64_t(whole.size()) != size) return false;
      const auto* c = reinterpret_cast<const unsigned char*>(whole.constData());
      for (uint64_t p = header; p + objectHeader <= size;) {
        const uint64_t objectIndex = LittleEndian(c + p, 2), objectSize = LittleEndian(c + p + 8, sizeofSize);
        if (objectIndex == 0) break;  // the free space closes the collection
        const uint64_t padded = (objectSize + 7) & ~uint64_t(7);
        if (objectSize > size || padded > size - p - objectHeader) break;
        heap->second[objectIndex] = objectSize;
        p += objectHeader + padded;
      }
    }
    const auto object = heap->second.find(index);
    if (object == heap->second.end() || length > object->second) return false;
  }
  return true;
}
}  // namespace

bool ReadHDF5Strings(hid_t object, bool isAttribute, hid_t fileType, hid_t memSpace, hid_t fileSpace,
                     size_t count, QStringList* out) {
  out->clear();
  const H5T_cset_t cset = H5Tget_cset(fileType);
  THid memType(H5Tcopy(H5T_C_S1));
  if (!memType.valid()) return false;
  H5Tset_cset(memType, cset == H5T_CSET_UTF8 ? H5T_CSET_UTF8 : H5T_CSET_ASCII);
  const htri_t variable = H5Tis_variable_str(fileType);
  if (variable < 0) return false;
  if (variable > 0) {
    H5Tset_size(memType, H5T_VARIABLE);
    if (!isAttribute && !VariableStringReferencesSound(object)) return false;
    std::vector<char*> cells(count, nullptr);
    herr_t status = isAttribute ? H5Aread(object, memType, cells.data())
                                : H5Dread(object, memType, memSpace, fileSpace, H5P_DEFAULT, cells.data());
    if (status < 0) return false;
    for (char* s : cells) out->append(s ? Decode(s, std::strlen(s), cset) : QString());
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
  for (size_t i = 0; i < count; ++i) {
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
