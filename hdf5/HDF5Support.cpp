#include "hdf5/HDF5Support.h"

#include <H5Cpp.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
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
                     size_t count, QStringList* out, size_t keep) {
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

bool HDF5StoredOutside(hid_t dataset) {
  THid dcpl(H5Dget_create_plist(dataset));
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
  THid dcpl(H5Dget_create_plist(dataset));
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
    if (stored == 0) return true;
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
