// Files that declare more than they hold, unpack to more than they declare, or
// lead outside themselves: each opens with one message or the right view,
// quickly and in bounded memory. The large ones (a 2 GiB deflate bomb, an
// attribute of two million values, groups 1,000 and 2,000 deep) are written
// here with the library; the small ones are fixtures (scripts/make_hdf5_fixtures.py).
// Also: choosing the two dimensions an image shows.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextEdit>

#include <functional>
#include <string>
#include <zlib.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "HDF5TestSupport.h"
#include "drawing/TImageWidget.h"
#include "image/TImage.h"
#include "image/TImageVolumeOwner.h"
#include "volume/TImage3D.h"
#include "tests/common/ProcessMemory.h"

namespace {

QString Meta(THDFFileInspectorWindow* w) { return w->metadataText->toPlainText(); }

struct TCost {
  double seconds = 0;
  double peakGrowthMB = 0;
};

TCost Measure(const std::function<void()>& work) {
  QFile clear("/proc/self/clear_refs");
  if (clear.open(QIODevice::WriteOnly)) clear.write("5");  // resets the peak
  clear.close();
  const double before = StatusMB("VmRSS:");
  const WorkClock clock;
  work();
  TCost c;
  c.seconds = clock.Seconds();
  c.peakGrowthMB = StatusMB("VmHWM:") - before;
  return c;
}

hid_t NewFile(const QString& path) {
  THid fapl(H5Pcreate(H5P_FILE_ACCESS));
  H5Pset_libver_bounds(fapl, H5F_LIBVER_LATEST, H5F_LIBVER_LATEST);
  return H5Fcreate(QFile::encodeName(path).constData(), H5F_ACC_TRUNC, H5P_DEFAULT, fapl);
}

// A 16 x 16 float dataset "image" with one deflated chunk that unpacks to 2 GiB
// of zeros: one 16 MB block of them deflated once and repeated.
bool WriteBomb(const QString& path) {
  const std::vector<unsigned char> zeros(16 << 20, 0);
  z_stream z{};
  if (deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) return false;
  std::vector<unsigned char> block(deflateBound(&z, uLong(zeros.size())) + 64);
  z.next_in = const_cast<unsigned char*>(zeros.data());
  z.avail_in = uInt(zeros.size());
  z.next_out = block.data();
  z.avail_out = uInt(block.size());
  deflate(&z, Z_FULL_FLUSH);  // byte-aligned, refers to nothing before it
  block.resize(block.size() - z.avail_out);
  deflateEnd(&z);
  std::vector<unsigned char> stream = {0x78, 0xda};
  uLong adler = adler32(0, nullptr, 0);
  const uLong one = adler32(adler32(0, nullptr, 0), zeros.data(), uInt(zeros.size()));
  for (int i = 0; i < 128; ++i) {
    stream.insert(stream.end(), block.begin(), block.end());
    adler = adler32_combine(adler, one, z_off_t(zeros.size()));
  }
  stream.push_back(0x03);  // the last block: empty
  stream.push_back(0x00);
  for (int s = 24; s >= 0; s -= 8) stream.push_back(static_cast<unsigned char>(adler >> s));

  THid file(NewFile(path));
  hsize_t dims[2] = {16, 16};
  THid space(H5Screate_simple(2, dims, nullptr));
  THid dcpl(H5Pcreate(H5P_DATASET_CREATE));
  H5Pset_chunk(dcpl, 2, dims);
  H5Pset_deflate(dcpl, 6);
  THid ds(H5Dcreate2(file, "image", H5T_IEEE_F32LE, space, H5P_DEFAULT, dcpl, H5P_DEFAULT));
  hsize_t offset[2] = {0, 0};
  return ds.valid() && H5Dwrite_chunk(ds, H5P_DEFAULT, 0, offset, stream.size(), stream.data()) >= 0;
}

// A group "g" with the attribute "many" of n doubles 0, 1, 2 ...
bool WriteLongAttribute(const QString& path, hsize_t n) {
  THid file(NewFile(path));
  THid g(H5Gcreate2(file, "g", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT));
  THid space(H5Screate_simple(1, &n, nullptr));
  THid a(H5Acreate2(g, "many", H5T_IEEE_F64LE, space, H5P_DEFAULT, H5P_DEFAULT));
  std::vector<double> v(n);
  for (hsize_t i = 0; i < n; ++i) v[i] = double(i);
  return a.valid() && H5Awrite(a, H5T_NATIVE_DOUBLE, v.data()) >= 0;
}

// Groups "g" nested `depth` deep, a small dataset at the bottom.
bool WriteDeep(const QString& path, int depth) {
  THid file(NewFile(path));
  std::vector<THid> groups;
  hid_t parent = file;
  for (int i = 0; i < depth; ++i) {
    groups.emplace_back(H5Gcreate2(parent, "g", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT));
    if (!groups.back().valid()) return false;
    parent = groups.back();
  }
  hsize_t n = 4;
  THid space(H5Screate_simple(1, &n, nullptr));
  THid ds(H5Dcreate2(parent, "bottom", H5T_STD_I16LE, space, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT));
  return ds.valid();
}

// The n lowest bytes of v, least significant first, as the file keeps numbers.
QByteArray LittleEndianBytes(uint64_t v, int n) {
  QByteArray b;
  for (int i = 0; i < n; ++i) b.append(char((v >> (8 * i)) & 0xff));
  return b;
}

// A file in the oldest format, whose object headers carry no checksum: a
// test may patch them.
hid_t NewOldFormatFile(const QString& path) {
  return H5Fcreate(QFile::encodeName(path).constData(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
}

// The type of variable-length strings.
hid_t VariableText() {
  const hid_t text = H5Tcopy(H5T_C_S1);
  H5Tset_size(text, H5T_VARIABLE);
  return text;
}

// Six strings of one to six letters, as the damaged string datasets hold them.
const char* const kSixTexts[6] = {"a", "bb", "ccc", "dddd", "eeeee", "ffffff"};

// The file's bytes as `edit` leaves them; false when the edit or the file fails.
bool RewriteFile(const QString& path, const std::function<bool(QByteArray&)>& edit) {
  QFile f(path);
  if (!f.open(QIODevice::ReadWrite)) return false;
  QByteArray bytes = f.readAll();
  return edit(bytes) && f.seek(0) && f.write(bytes) == bytes.size();
}

// A dataset "short" of six variable-length strings stored contiguous, whose
// layout then claims room for the first record only; the second record, past
// that room, claims a gigabyte of characters.
bool WriteShortStringStorage(const QString& path) {
  haddr_t offset = HADDR_UNDEF;
  {
    THid file(NewOldFormatFile(path));
    THid text(VariableText());
    const hsize_t n = 6;
    THid space(H5Screate_simple(1, &n, nullptr));
    THid ds(H5Dcreate2(file, "short", text, space, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT));
    if (!ds.valid() || H5Dwrite(ds, text, H5S_ALL, H5S_ALL, H5P_DEFAULT, kSixTexts) < 0) return false;
    offset = H5Dget_offset(ds);
  }
  return offset != HADDR_UNDEF && RewriteFile(path, [offset](QByteArray& bytes) {
    const int record = 4 + 8 + 4;  // length, heap address, index
    // Version 3, contiguous: the address and the size of the storage.
    const QByteArray layout =
        QByteArray("\x03\x01", 2) + LittleEndianBytes(offset, 8) + LittleEndianBytes(6 * record, 8);
    const qsizetype at = bytes.indexOf(layout);
    if (at < 0 || bytes.indexOf(layout, at + 1) >= 0 || qsizetype(offset) + 2 * record > bytes.size()) return false;
    bytes.replace(at + 10, 8, LittleEndianBytes(record, 8));
    bytes.replace(qsizetype(offset) + record, 4, LittleEndianBytes(uint64_t(1) << 30, 4));
    return true;
  });
}

// A compact dataset "cut" of six values (16-bit numbers, or variable-length
// strings), whose layout then claims `claimed` bytes of them: the library
// would read all six from a buffer of that size.
bool WriteCutCompact(const QString& path, bool strings, int claimed) {
  int size = 0;
  {
    THid file(NewOldFormatFile(path));
    const hsize_t n = 6;
    THid space(H5Screate_simple(1, &n, nullptr));
    THid dcpl(H5Pcreate(H5P_DATASET_CREATE));
    H5Pset_layout(dcpl, H5D_COMPACT);
    THid text(VariableText());
    const hid_t type = strings ? text.get() : H5T_STD_I16LE;
    THid ds(H5Dcreate2(file, "cut", type, space, H5P_DEFAULT, dcpl, H5P_DEFAULT));
    const int16_t numbers[6] = {1, 2, 3, 4, 5, 6};
    if (!ds.valid() || H5Dwrite(ds, strings ? type : H5T_NATIVE_INT16, H5S_ALL, H5S_ALL, H5P_DEFAULT,
                                strings ? static_cast<const void*>(kSixTexts) : numbers) < 0)
      return false;
    size = int(H5Dget_storage_size(ds));
  }
  return RewriteFile(path, [&](QByteArray& bytes) {
    // Version 3, compact: the size of the values that follow.
    const QByteArray layout = QByteArray("\x03\x00", 2) + LittleEndianBytes(uint64_t(size), 2);
    const qsizetype at = bytes.indexOf(layout);
    if (at < 0 || bytes.indexOf(layout, at + 1) >= 0) return false;
    bytes.replace(at + 2, 2, LittleEndianBytes(uint64_t(claimed), 2));
    return true;
  });
}

// Has the reference to the heap object holding "fillme" claim a gigabyte of
// characters instead of its six, wherever the file keeps it.
bool ClaimAGigabyteForFillme(QByteArray& bytes) {
  // The heap object holding the text, and the reference to it: its length,
  // its collection's address and its index.
  const qsizetype heap = bytes.indexOf("GCOL"), text = bytes.indexOf("fillme");
  if (heap < 0 || text < 16) return false;
  const QByteArray reference =
      LittleEndianBytes(6, 4) + LittleEndianBytes(uint64_t(heap), 8) + bytes.mid(text - 16, 2) + QByteArray(2, '\0');
  int patched = 0;
  for (qsizetype at = bytes.indexOf(reference); at >= 0; at = bytes.indexOf(reference, at + 1), ++patched)
    bytes.replace(at, 4, LittleEndianBytes(uint64_t(1) << 30, 4));
  return patched > 0;
}

// A dataset `name` of six values of `type`, never written, whose fill value is
// `fill` (in `type`, as memory holds it); with `damaged` the reference to
// "fillme" in it claims a gigabyte. The oldest format unless `latest`.
bool WriteFill(const QString& path, const char* name, hid_t type, const void* fill, bool damaged, bool latest = false) {
  {
    THid file(latest ? NewFile(path) : NewOldFormatFile(path));
    const hsize_t n = 6;
    THid space(H5Screate_simple(1, &n, nullptr));
    THid dcpl(H5Pcreate(H5P_DATASET_CREATE));
    if (H5Pset_fill_value(dcpl, type, fill) < 0 || H5Pset_alloc_time(dcpl, H5D_ALLOC_TIME_LATE) < 0) return false;
#if defined(__SANITIZE_ADDRESS__)
    // The library never frees its dataset's copy of a fill value that holds
    // variable-length values within variable-length values.
    __lsan_disable();
#endif
    THid ds(H5Dcreate2(file, name, type, space, H5P_DEFAULT, dcpl, H5P_DEFAULT));
#if defined(__SANITIZE_ADDRESS__)
    __lsan_enable();
#endif
    if (!ds.valid()) return false;
  }
  return !damaged || RewriteFile(path, ClaimAGigabyteForFillme);
}

// A dataset "unwritten" of six variable-length strings never written, whose
// fill value is "fillme"; with `damaged` the fill value's reference claims a
// gigabyte of characters instead of its six.
bool WriteStringFill(const QString& path, bool damaged) {
  THid text(VariableText());
  const char* fill = "fillme";
  return WriteFill(path, "unwritten", text, &fill, damaged);
}

// A record of a number and a name, as memory holds it.
struct TNamedRecord {
  int id;
  const char* name;
};

hid_t NamedRecordType() {
  const hid_t type = H5Tcreate(H5T_COMPOUND, sizeof(TNamedRecord));
  THid text(VariableText());
  H5Tinsert(type, "id", HOFFSET(TNamedRecord, id), H5T_NATIVE_INT);
  H5Tinsert(type, "name", HOFFSET(TNamedRecord, name), text);
  return type;
}

int TreeDepth(QTreeWidgetItem* item) {
  int deepest = 0;
  for (int i = 0; i < item->childCount(); ++i) deepest = std::max(deepest, TreeDepth(item->child(i)));
  return deepest + 1;
}

struct TDamagedCase {
  const char* name;
  QString file;
  QString item;     // clicked, when not empty
  QString message;  // the one message expected (part of it); empty: none, and `view` checks the view
  std::function<void(THDFFileInspectorWindow*)> view;
};

}  // namespace

TEST(HDFDamaged, EachOpensWithOneMessageOrTheRightViewQuicklyInBoundedMemory) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString bomb = dir.filePath("bomb2g.h5"), attribute = dir.filePath("attribute.h5"),
                deep1000 = dir.filePath("deep1000.h5"), deep2000 = dir.filePath("deep2000.h5");
  ASSERT_TRUE(WriteBomb(bomb));
  ASSERT_TRUE(WriteLongAttribute(attribute, 2000000));
  ASSERT_TRUE(WriteDeep(deep1000, 1000));
  ASSERT_TRUE(WriteDeep(deep2000, 2000));
  EXPECT_LT(QFileInfo(bomb).size(), 3 << 20);

  auto noImage = [](THDFFileInspectorWindow* w) {
    EXPECT_EQ(w->imageWidget->image, nullptr);
    EXPECT_FALSE(w->loadImageButton->isEnabled());
    EXPECT_EQ(w->loadImageFromCurrentDataSet(), nullptr);
  };
  auto deep = [](THDFFileInspectorWindow* w) {
    auto* note = w->findChild<QLabel*>("treeNote");
    ASSERT_TRUE(note);
    EXPECT_TRUE(note->text().contains("deeper than the 100 levels shown")) << note->text().toStdString();
    ASSERT_EQ(w->fileItemsTree->topLevelItemCount(), 1);
    EXPECT_EQ(TreeDepth(w->fileItemsTree->topLevelItem(0)), HDFFileContent::kMaxDepth);
  };
  const QString shortStorage = dir.filePath("short-storage.h5");
  ASSERT_TRUE(WriteShortStringStorage(shortStorage));
  const QString damagedFill = dir.filePath("damaged-fill.h5");
  ASSERT_TRUE(WriteStringFill(damagedFill, true));
  const QString cutStrings = dir.filePath("cut-strings.h5"), noStrings = dir.filePath("no-strings.h5"),
                cutNumbers = dir.filePath("cut-numbers.h5"), noNumbers = dir.filePath("no-numbers.h5");
  ASSERT_TRUE(WriteCutCompact(cutStrings, true, 16));
  ASSERT_TRUE(WriteCutCompact(noStrings, true, 0));
  ASSERT_TRUE(WriteCutCompact(cutNumbers, false, 2));
  ASSERT_TRUE(WriteCutCompact(noNumbers, false, 0));
  const QString damagedRecordFill = dir.filePath("damaged-record-fill.h5");
  {
    THid type(NamedRecordType());
    const TNamedRecord fill{7, "fillme"};
    ASSERT_TRUE(WriteFill(damagedRecordFill, "records", type, &fill, true));
  }
  const std::vector<TDamagedCase> cases = {
      {"huge string dimensions", Fixture("huge-strings.h5"), "names", "",
       [](THDFFileInspectorWindow* w) {
         // The first rows and columns, and a word that there are more.
         EXPECT_FALSE(w->dataTable->isHidden());
         EXPECT_GT(w->dataTable->rowCount(), 0);
         EXPECT_LE(qint64(w->dataTable->rowCount()) * w->dataTable->columnCount(), 32768);
         EXPECT_TRUE(w->statusBar()->currentMessage().contains("of 16777216 x 16777216"));
       }},
      {"deflate chunk that inflates short", Fixture("short-chunk.h5"), "image", "does not unpack to its 1024 bytes", noImage},
      // A stored chunk far larger than the chunk is refused before it is unpacked.
      {"4 MB deflate bomb", Fixture("bomb.h5"), "image", "Its stored values are damaged", noImage},
      {"2 GiB deflate bomb", bomb, "image", "Its stored values are damaged", noImage},
      {"unallocated 32767 x 32767 doubles", Fixture("unallocated.h5"), "big", "more than the", noImage},
      {"attribute of two million values", attribute, "g/many", "",
       [](THDFFileInspectorWindow* w) {
         const QString meta = Meta(w);
         EXPECT_TRUE(meta.startsWith("Attribute : many\n\tmany = 0.000000  1.000000  2.000000  "));
         EXPECT_TRUE(meta.contains("99.000000  ...  (2000000 values)\n"));
         EXPECT_FALSE(meta.contains("100.000000"));
       }},
      {"groups 1,000 deep", deep1000, "", "", deep},
      {"groups 2,000 deep", deep2000, "", "", deep},
      {"external storage", Fixture("external.h5"), "outside", "stored outside the file",
       [&](THDFFileInspectorWindow* w) {
         noImage(w);
         EXPECT_TRUE(Meta(w).contains("Stored outside the file: its values are not read\n"));
       }},
      {"null dataspace", Fixture("null-space.h5"), "nothing", "",
       [&](THDFFileInspectorWindow* w) {
         noImage(w);
         EXPECT_TRUE(Meta(w).contains("dimension: none (no values)\n")) << Meta(w).toStdString();
         EXPECT_TRUE(w->itemDataDock->windowTitle().endsWith("no values"));
       }},
      {"half-precision floats", Fixture("float16.h5"), "half", "",
       [](THDFFileInspectorWindow* w) {
         EXPECT_TRUE(Meta(w).startsWith("Dataset: half\n    16 bit Floating point numbers: dimension: 4 x 3\n"));
         ASSERT_TRUE(w->imageWidget->image);
         EXPECT_EQ(w->imageWidget->image->width, 4);
         EXPECT_EQ(w->imageWidget->image->height, 3);
         EXPECT_FLOAT_EQ(w->imageWidget->image->Pixel(3, 2), (3 * 3 + 2) * 0.5f);  // element [3][2]
       }},
      {"empty dataset", Fixture("empty.h5"), "empty", "",
       [&](THDFFileInspectorWindow* w) {
         noImage(w);
         EXPECT_TRUE(Meta(w).contains("dimension: 0 x 5\n"));
       }},
      // A global heap whose free space has no size: the library would walk it
      // for ever. The group shows, the damaged strings say why they are not read.
      {"strings into a global heap that does not walk", Fixture("vlen-string-hang.emd"), "attrs", "",
       [](THDFFileInspectorWindow* w) {
         const QString meta = Meta(w);
         EXPECT_TRUE(meta.startsWith("Group: ")) << meta.toStdString();
         for (const char* name : {"long_text", "vlen_utf8", "vlen_list"})
           EXPECT_TRUE(meta.contains(QStringLiteral("\t%1 = (not read) Its strings are not read: the global heap at 8888 "
                                                    "is damaged: its walk does not advance.\n").arg(name)))
               << name << "\n" << meta.toStdString();
         // The sound attributes beside them still show.
         EXPECT_TRUE(meta.contains("\tfixed2 = abcd  ef  \n")) << meta.toStdString();
         EXPECT_TRUE(meta.contains("\tu32max = 4294967295\n")) << meta.toStdString();
       }},
      {"a string dataset into that heap", Fixture("vlen-string-hang.emd"), "vlen_strings",
       "Its strings are not read: the global heap at 8888 is damaged", noImage},
      // A string whose datatype counts its length in units of 128 MiB + 1: the
      // library would ask for 4 GB to convert its 33 characters.
      {"string counted in 128 MiB units", Fixture("vlen-string-wide-units.emd"), "Version",
       "Its strings are not read: a reference claims 4429185057 bytes of an object of 33 bytes", noImage},
      // The library reads a record for each value of the extent, past the
      // storage the layout claims: those records are checked too.
      {"strings past their claimed storage", shortStorage, "short",
       "Its strings are not read: a reference claims 1073741824 bytes of an object of 2 bytes", noImage},
      // Values never written read as the fill value, converted once for each.
      {"string fill value claiming a gigabyte", damagedFill, "unwritten",
       "Its values are not read: a reference claims 1073741824 bytes of an object of 6 bytes", noImage},
      // A compact dataset's values all lie in its object header.
      {"compact strings claiming one of their six", cutStrings, "cut",
       "Its strings are not read: its object header holds 16 bytes of references where 96 are needed", noImage},
      {"compact strings claiming none of their six", noStrings, "cut",
       "Its strings are not read: its object header holds 0 bytes of references where 96 are needed", noImage},
      {"compact numbers claiming one of their six", cutNumbers, "cut", "2 bytes are stored where 12 are declared", noImage},
      {"compact numbers claiming none of their six", noNumbers, "cut", "0 bytes are stored where 12 are declared", noImage},
      // The library converts a compound's fill value member by member.
      {"record fill value whose name claims a gigabyte", damagedRecordFill, "records", "",
       [&](THDFFileInspectorWindow* w) {
         noImage(w);
         EXPECT_TRUE(Meta(w).startsWith("Dataset: records\n    COMPOUND type: dimension: 6\n")) << Meta(w).toStdString();
       }},
  };
  for (const TDamagedCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedMessages().clear();
    std::unique_ptr<THDFFileInspectorWindow> w;
    const TCost cost = Measure([&] {
      w = InspectorOn(c.file);
      if (w && !c.item.isEmpty()) ASSERT_TRUE(Click(w.get(), c.item));
    });
    ASSERT_TRUE(w);
    const std::vector<QString> messages = ScriptedMessages().messages();
    if (c.message.isEmpty()) {
      EXPECT_TRUE(messages.empty()) << (messages.empty() ? "" : messages[0].toStdString());
    } else {
      ASSERT_EQ(messages.size(), 1u);
      EXPECT_TRUE(messages[0].contains(c.message)) << messages[0].toStdString();
    }
    if (c.view) c.view(w.get());
    // Two seconds and 300 MB, with room for an instrumented build on a busy machine.
    EXPECT_LT(cost.seconds, 6.0);
    EXPECT_LT(cost.peakGrowthMB, 300.0);
    std::printf("[ cost ] %-36s %6.2f s %7.1f MB\n", c.name, cost.seconds, cost.peakGrowthMB);
  }
}

// Sound variable-length strings are checked wherever the file keeps them and
// then read: attributes in a new-style object header, datasets stored
// contiguous, compact, in chunks and in shuffled, deflated chunks. Attributes
// in the dense storage cannot be checked and say so.
TEST(HDFDamaged, SoundVariableStringsReadWhereverTheyAreStored) {
  QTemporaryDir dir;
  const QString path = dir.filePath("latest.h5");
  const char* values[6] = {"alpha", "beta", "gamma", "delta", "epsilon", "zeta"};
  {
    THid file(NewFile(path));
    ASSERT_TRUE(file.valid());
    THid text(H5Tcopy(H5T_C_S1));
    H5Tset_size(text, H5T_VARIABLE);
    H5Tset_cset(text, H5T_CSET_UTF8);
    auto attribute = [&](hid_t object, const std::string& name, const char* value) {
      THid scalar(H5Screate(H5S_SCALAR));
      THid a(H5Acreate2(object, name.c_str(), text, scalar, H5P_DEFAULT, H5P_DEFAULT));
      H5Awrite(a, text, &value);
    };
    THid few(H5Gcreate2(file, "few", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT));
    attribute(few, "one", "first text");
    THid many(H5Gcreate2(file, "many", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT));
    for (int i = 0; i < 20; ++i) attribute(many, "a" + std::to_string(100 + i), "dense text");
    const hsize_t n = 6, chunk = 2;
    for (const char* name : {"contiguous", "compact", "chunked", "packed"}) {
      THid space(H5Screate_simple(1, &n, nullptr));
      THid dcpl(H5Pcreate(H5P_DATASET_CREATE));
      if (std::string(name) == "compact") H5Pset_layout(dcpl, H5D_COMPACT);
      if (std::string(name) == "chunked" || std::string(name) == "packed") H5Pset_chunk(dcpl, 1, &chunk);
      if (std::string(name) == "packed") H5Pset_shuffle(dcpl), H5Pset_deflate(dcpl, 6);
      THid ds(H5Dcreate2(file, name, text, space, H5P_DEFAULT, dcpl, H5P_DEFAULT));
      ASSERT_GE(H5Dwrite(ds, text, H5S_ALL, H5S_ALL, H5P_DEFAULT, values), 0) << name;
    }
  }
  ScriptedMessages().clear();
  auto w = InspectorOn(path);
  ASSERT_TRUE(w);
  ASSERT_TRUE(Click(w.get(), "few"));
  EXPECT_TRUE(Meta(w.get()).contains("\tone = first text\n")) << Meta(w.get()).toStdString();
  ASSERT_TRUE(Click(w.get(), "many"));
  EXPECT_TRUE(Meta(w.get()).contains("\ta100 = (not read) Its strings are not read: it is kept in the dense attribute "
                                     "storage, which Quarvel cannot check.\n"))
      << Meta(w.get()).toStdString();
  for (const char* name : {"contiguous", "compact", "chunked", "packed"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(Click(w.get(), name));
    ASSERT_FALSE(w->dataTable->isHidden());
    ASSERT_EQ(w->dataTable->rowCount(), 6);
    for (int r : {0, 5}) {
      QTableWidgetItem* item = w->dataTable->item(r, 0);
      ASSERT_NE(item, nullptr);
      EXPECT_EQ(item->text(), QString::fromLatin1(values[r]));
    }
  }
  EXPECT_TRUE(ScriptedMessages().messages().empty()) << ScriptedMessages().messages()[0].toStdString();
}

// The fill values of compounds and arrays are checked at their members: the
// reference to "fillme" is found wherever the type puts it, in the oldest
// format and in the newest, and a damaged one is refused before the library
// converts it. A string inside a variable-length value is not followed.
TEST(HDFDamaged, FillValuesAreCheckedAtTheirMembers) {
  struct TInner {
    short s;
    const char* name;
  };
  // Members of every fixed kind before the one that holds a string, so that
  // each is stepped over where the file describes it.
  struct TOuter {
    double x;
    int colour;
    char tag[4];
    uint8_t bits;
    uint8_t blob[3];
    TInner inner;
  };
  struct TNames {
    int id;
    const char* names[2];
  };
  THid text(VariableText());
  const hsize_t three = 3, two = 2;
  THid texts(H5Tarray_create2(text, 1, &three));
  THid inner(H5Tcreate(H5T_COMPOUND, sizeof(TInner)));
  H5Tinsert(inner, "s", HOFFSET(TInner, s), H5T_NATIVE_SHORT);
  H5Tinsert(inner, "name", HOFFSET(TInner, name), text);
  THid colour(H5Tenum_create(H5T_NATIVE_INT));
  for (int v : {0, 1}) H5Tenum_insert(colour, v ? "green" : "red", &v);
  THid tag(H5Tcopy(H5T_C_S1));
  H5Tset_size(tag, 4);
  THid bits(H5Tcopy(H5T_NATIVE_B8));
  THid blob(H5Tcreate(H5T_OPAQUE, 3));
  H5Tset_tag(blob, "blob");
  THid outer(H5Tcreate(H5T_COMPOUND, sizeof(TOuter)));
  H5Tinsert(outer, "x", HOFFSET(TOuter, x), H5T_NATIVE_DOUBLE);
  H5Tinsert(outer, "colour", HOFFSET(TOuter, colour), colour);
  H5Tinsert(outer, "tag", HOFFSET(TOuter, tag), tag);
  H5Tinsert(outer, "bits", HOFFSET(TOuter, bits), bits);
  H5Tinsert(outer, "blob", HOFFSET(TOuter, blob), blob);
  H5Tinsert(outer, "inner", HOFFSET(TOuter, inner), inner);
  THid pair(H5Tarray_create2(text, 1, &two));
  THid named(H5Tcreate(H5T_COMPOUND, sizeof(TNames)));
  H5Tinsert(named, "id", HOFFSET(TNames, id), H5T_NATIVE_INT);
  H5Tinsert(named, "names", HOFFSET(TNames, names), pair);
  THid record(NamedRecordType());
  THid list(H5Tvlen_create(text));

  const TNamedRecord recordFill{7, "fillme"};
  const char* textsFill[3] = {"one", "two", "fillme"};
  const TOuter outerFill{2.5, 1, {'t', 'a', 'g', '\0'}, 0x5a, {1, 2, 3}, {3, "fillme"}};
  const TNames namedFill{1, {"first", "fillme"}};
  const char* listed[1] = {"fillme"};
  const hvl_t listFill{1, listed};
  struct TCase {
    const char* name;
    hid_t type;
    const void* fill;
    const char* refused;  // why a sound file is refused too, or empty
  };
  const std::vector<TCase> cases = {
      {"record", record, &recordFill, ""},
      {"array of strings", texts, textsFill, ""},
      {"record within a record", outer, &outerFill, ""},
      {"record with an array of strings", named, &namedFill, ""},
      {"list of strings", list, &listFill, "variable-length values within variable-length values"},
  };
  QTemporaryDir dir;
  for (const TCase& c : cases)
    for (const bool latest : {false, true})
      for (const bool damaged : {false, true}) {
        if (latest && damaged) continue;  // its object headers carry checksums: a patch would not open
        SCOPED_TRACE(std::string(c.name) + (latest ? ", newest format" : ", oldest format") + (damaged ? ", damaged" : ""));
        const QString path = dir.filePath("fill.h5");
        ASSERT_TRUE(WriteFill(path, "values", c.type, c.fill, damaged, latest));
        THid file(H5Fopen(QFile::encodeName(path).constData(), H5F_ACC_RDONLY, H5P_DEFAULT));
        THid ds(H5Dopen2(file, "values", H5P_DEFAULT));
        ASSERT_TRUE(ds.valid());
        QString why;
        const WorkClock clock;
        THid dcpl(HDF5CreationProperties(ds, &why));
        EXPECT_LT(clock.Seconds(), 1.0);
        const QString expected = damaged && !*c.refused ? QStringLiteral("a reference claims 1073741824 bytes of an object of 6 bytes")
                                                        : QString::fromLatin1(c.refused);
        if (!expected.isEmpty()) {
          EXPECT_FALSE(dcpl.valid());
          EXPECT_TRUE(why.contains(expected)) << why.toStdString();
          continue;
        }
        ASSERT_TRUE(dcpl.valid()) << why.toStdString();
        EXPECT_TRUE(why.isEmpty());
        // The library still gives the fill value, "fillme" where it was put.
        std::vector<unsigned char> value(H5Tget_size(c.type), 0);
        ASSERT_GE(H5Pget_fill_value(dcpl, c.type, value.data()), 0);
        if (c.type == record.get()) {
          TNamedRecord r;
          std::memcpy(&r, value.data(), sizeof r);
          EXPECT_EQ(r.id, 7);
          EXPECT_STREQ(r.name, "fillme");
        }
        THid scalar(H5Screate(H5S_SCALAR));
        H5Dvlen_reclaim(c.type, scalar, H5P_DEFAULT, value.data());
      }
}

TEST(HDFDamaged, UnwrittenStringsShowTheirFillValue) {
  QTemporaryDir dir;
  const QString path = dir.filePath("fill.h5");
  ASSERT_TRUE(WriteStringFill(path, false));
  ScriptedMessages().clear();
  auto w = InspectorOn(path);
  ASSERT_TRUE(w);
  ASSERT_TRUE(Click(w.get(), "unwritten"));
  EXPECT_TRUE(ScriptedMessages().messages().empty()) << ScriptedMessages().messages()[0].toStdString();
  ASSERT_FALSE(w->dataTable->isHidden());
  ASSERT_EQ(w->dataTable->rowCount(), 6);
  for (int r : {0, 5}) {
    QTableWidgetItem* item = w->dataTable->item(r, 0);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QStringLiteral("fillme"));
  }
}

TEST(HDFDamaged, ADamagedChunkIsRefusedWhenLoadingAVolumeToo) {
  auto w = InspectorOn(Fixture("short-chunk.h5"));
  ASSERT_TRUE(w);
  ScriptedMessages().clear();
  ASSERT_TRUE(Click(w.get(), "image"));
  EXPECT_EQ(ScriptedMessages().messages().size(), 1u);
  // The reader of dimension vectors refuses it silently.
  EXPECT_EQ(w->readData("image"), nullptr);
}

TEST(HDFFrames, EmdFramesShowTheChosenFrameAndLoadCalibratedWithTheirName) {
  auto w = InspectorOn(Fixture("frames.emd"));
  ASSERT_TRUE(w);
  ScriptedMessages().clear();
  w->displayFirstEMDDataset();
  ASSERT_TRUE(w->currentDataSet);
  EXPECT_EQ(w->currentDataSet->objectName, "data/frames/data");
  // The dimension vectors name y (the second) and x (the third): the frame is chosen with the first.
  EXPECT_FALSE(w->dimensionCheckBoxes[0]->isChecked());
  EXPECT_TRUE(w->dimensionCheckBoxes[1]->isChecked());
  EXPECT_TRUE(w->dimensionCheckBoxes[2]->isChecked());
  EXPECT_TRUE(w->dimensionCheckBoxes[1]->isEnabled());
  QSpinBox* frame = w->dimensionSpinBoxes[0];
  ASSERT_TRUE(frame->isEnabled());
  EXPECT_EQ(frame->maximum(), 10);
  frame->setValue(4);  // counted from 1: frame 3
  TImage* shown = w->imageWidget->image;
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->width, 64);
  EXPECT_EQ(shown->height, 64);
  // Element [3][y][x] = 3000 + 10 y + x at pixel (x, y).
  for (auto [x, y] : {std::pair{5, 7}, std::pair{63, 0}, std::pair{0, 63}, std::pair{63, 63}})
    EXPECT_FLOAT_EQ(shown->Pixel(x, y), 3000 + 10 * y + x) << x << " " << y;
  EXPECT_EQ(shown->name, "data/frames/data");
  EXPECT_TRUE(w->loadImageButton->isEnabled());

  std::unique_ptr<TImage> loaded(w->loadImageFromCurrentDataSet());
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->name, "data/frames/data");
  EXPECT_EQ(loaded->width, 64);
  EXPECT_EQ(loaded->height, 64);
  EXPECT_FLOAT_EQ(loaded->Pixel(5, 7), 3075);
  EXPECT_FLOAT_EQ(loaded->scaleX, 0.25f);
  EXPECT_FLOAT_EQ(loaded->sizeY, 64 * 0.5f);
  EXPECT_EQ(loaded->unitKind, kImageNanometre);
  EXPECT_TRUE(ScriptedMessages().messages().empty());

  // The user may show other axes: y against the frames.
  w->dimensionCheckBoxes[2]->setChecked(false);
  w->dimensionCheckBoxes[0]->setChecked(true);
  EXPECT_EQ(w->currentDataSet->planeAxes, (std::vector<int>{0, 1}));
  EXPECT_TRUE(w->dimensionSpinBoxes[2]->isEnabled());
  w->dimensionSpinBoxes[2]->setValue(6);  // x = 5
  shown = w->imageWidget->image;
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->width, 10);
  EXPECT_EQ(shown->height, 64);
  EXPECT_FLOAT_EQ(shown->Pixel(3, 7), 3000 + 70 + 5);
}

TEST(HDFFrames, AStackWithFramesFirstCanShowItsFramesAndLoadThemAsAVolume) {
  // kinds.h5 "cube" is [4][3][5] int16 = 15 a + 5 b + c at [a][b][c], with no names.
  auto w = InspectorOn(Fixture("kinds.h5"));
  ASSERT_TRUE(w);
  ASSERT_TRUE(Click(w.get(), "cube"));
  EXPECT_EQ(w->imageWidget->image->width, 4);
  // Show dimensions 2 and 3 (x along the second): frames along the first.
  w->dimensionCheckBoxes[0]->setChecked(false);
  w->dimensionCheckBoxes[2]->setChecked(true);
  TImage* shown = w->imageWidget->image;
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->width, 3);
  EXPECT_EQ(shown->height, 5);
  w->dimensionSpinBoxes[0]->setValue(3);
  shown = w->imageWidget->image;
  EXPECT_FLOAT_EQ(shown->Pixel(1, 4), 15 * 2 + 5 * 1 + 4);
  // Checking the frames' box too loads every frame as a volume.
  w->dimensionCheckBoxes[0]->setChecked(true);
  TImage* section = w->loadImageFromCurrentDataSet();
  ASSERT_TRUE(section);
  ASSERT_TRUE(section->volumeOwner);
  TImage3D* v = dynamic_cast<TImage3D*>(section->volumeOwner);
  ASSERT_TRUE(v);
  EXPECT_EQ(v->nx, 3);
  EXPECT_EQ(v->ny, 5);
  EXPECT_EQ(v->nz, 4);
  EXPECT_FLOAT_EQ(v->array->data[(size_t(2) * 5 + 4) * 3 + 1], 15 * 2 + 5 * 1 + 4);
  section->volumeOwner->DeleteAll();
}
