// The HDF5 inspector's road over a damaged file: the content tree of a link
// visit, every group, attribute and dataset shown (metadata formatter, plane
// reads, strings, EMD calibration) and every dataset loaded. An input that
// begins with the HDF5 signature is a whole file (the fixtures of tests/hdf5/data
// seed it: damaged, bomb-like and oversized ones among them); any other input is
// damage to a genuine fixture (see FuzzDamage), the first byte choosing which,
// so the fuzzer starts deep inside the format. Reads are held to 64 MB, so that
// a file's claims are refused quickly; datasets of more than 16 M elements are
// shown (that is where the refusals are) but not loaded as volumes.
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QTreeWidget>

#include "fuzz/FuzzSupport.h"
#include "hdf5/HDF5Support.h"
#include "hdf5/THDFFileInspectorWindow.h"
#include "image/TImage.h"
#include "image/TImageVolumeOwner.h"

namespace {

QByteArray Genuine(int which) {
  static const QByteArray files[2] = {
      [] {
        QFile f(FuzzSourcePath("tests/hdf5/data/kinds.h5"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
      }(),
      [] {
        QFile f(FuzzSourcePath("tests/hdf5/data/berkeley.emd"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
      }()};
  return files[which & 1];
}

bool Modest(THDFFileInspectorWindow* w, const QString& path) {
  H5::DataSet ds;
  try {
    ds = w->fileContent->hdfFile->openDataSet(path.toUtf8().toStdString());
  } catch (const H5::Exception&) {
    return true;  // the window says why
  }
  THid space(H5Dget_space(ds.getId()));
  const hssize_t n = space.valid() ? H5Sget_simple_extent_npoints(space) : 0;
  return n >= 0 && n <= (hssize_t(1) << 24);
}

void Inspect(const QByteArray& bytes);

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The inspector is a window: widgets need their application (offscreen).
  static int argc = 1;
  static char name[] = "quarvel-fuzz-hdf5";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
  FuzzSetUp();
  QuietHDF5Errors();
  SetHDF5ReadCeiling(int64_t(64) << 20);
  // The toolkit's font and style caches are made once, here, not counted as leaks of an input.
  Inspect(Genuine(0));
  Inspect(Genuine(1));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const QByteArray signature("\x89HDF\r\n\x1a\n", 8);
  const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
  if (input.startsWith(signature))
    Inspect(QByteArray(input));
  else
    Inspect(FuzzDamage(Genuine(data[0]), data + 1, size - 1));
  return 0;
}

namespace {
void Inspect(const QByteArray& bytes) {
  const QString path = FuzzWriteFile(QStringLiteral("input.h5"), bytes);
  std::unique_ptr<HDFFileContent> content = ReadHDFFileContent(path, true, nullptr);
  if (!content) return;
  THDFFileInspectorWindow window(content.release());
  window.displayFirstEMDDataset();
  const QList<QTreeWidgetItem*> items = window.fileItemsTree->findItems("*", Qt::MatchWildcard | Qt::MatchRecursive);
  for (QTreeWidgetItem* item : items) {
    const QString name = THDFFileInspectorWindow::FullName(item);
    window.fileItemsTree->setCurrentItem(item);
    window.itemClicked(QModelIndex());
    if (item->type() != THDFFileInspectorWindow::kDataSetItem || !Modest(&window, name)) continue;
    for (QCheckBox* box : window.dimensionCheckBoxes) box->setChecked(true);
    if (TImage* loaded = window.loadImageFromCurrentDataSet()) {
      if (loaded->volumeOwner)
        loaded->volumeOwner->DeleteAll();
      else
        delete loaded;
    }
  }
}
}  // namespace

// The toolkit's font caches (fonts, shaping) live until the process ends and
// are not freed at exit: not a leak of the inspector.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libQt6Gui.so\nleak:libfreetype.so\nleak:libharfbuzz.so\nleak:libfontconfig.so\n";
}
