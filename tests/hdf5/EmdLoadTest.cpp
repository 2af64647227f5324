// EMD calibration, the complex "join", and loading planes and blocks as
// images and volumes (checked against h5py reading the same selections).
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTextEdit>

#include "HDF5TestSupport.h"
#include "drawing/TImageWidget.h"
#include "image/TImage.h"
#include "image/TImageVolumeOwner.h"
#include "imagewindow/ImageWindows.h"
#include "imagewindow/TImageWindow.h"
#include "volume/TImage3D.h"

namespace {

// Deletes a loaded image, or the volume a loaded section belongs to.
struct Loaded {
  // Null when loading was refused; the destructor and volume() both allow for that. The struct
  // must not be copied, because each copy would delete the same image.
  TImage* image;
  explicit Loaded(TImage* i) : image(i) {}
  // A section is not deleted directly: its owner removes it together with the volume, and a second
  // delete would free it twice.
  ~Loaded() {
    if (!image) return;
    if (image->volumeOwner)
      image->volumeOwner->DeleteAll();
    else
      delete image;
  }
  // Null for a missing image and for a plain one, whose owner is null, so tests can use it to tell
  // a plane from a volume.
  TImage3D* volume() const { return image ? dynamic_cast<TImage3D*>(image->volumeOwner) : nullptr; }
};

// Returns the first group that accepts the path, or null when none does or the file has no list of
// groups. The tests pass the path of the dataset.
EMDDatagroup* Group(THDFFileInspectorWindow* w, const char* path) {
  for (int64_t i = 0; w->emdDatagroups && i < w->emdDatagroups->size(); ++i)
    if (w->emdDatagroups->at(i)->belongsToGroup(path)) return w->emdDatagroups->at(i);
  return nullptr;
}

// Voxel (x, y, z) of a volume: real part, or imaginary when asked.
float Voxel(const TImage3D* v, int x, int y, int z, bool imaginary = false) {
  const size_t i = (size_t(z) * v->ny + y) * v->nx + x;
  return v->isComplex ? v->array->data[2 * i + (imaginary ? 1 : 0)] : v->array->data[i];
}

}  // namespace

TEST(HDFEmd, BerkeleyFileShowsItsFirstDataCalibratedAndJoined) {
  auto w = InspectorOn(Fixture("berkeley.emd"));
  ASSERT_TRUE(w);
  EXPECT_TRUE(w->isEMDFile);
  EXPECT_TRUE(w->hasEMDData);
  // The double-click hook is still unset after opening; displayFirstEMDDataset sets it, as checked
  // below.
  EXPECT_EQ(w->imageWidget->doubleClickHook, nullptr);
  w->displayFirstEMDDataset();
  ASSERT_NE(w->currentDataSet, nullptr);
  EXPECT_EQ(w->currentDataSet->objectName, "data/raw/data");
  EXPECT_NE(w->imageWidget->doubleClickHook, nullptr);
  EXPECT_EQ(w->dimensionIndexLabels[0]->text(), "Dim1");
  EXPECT_EQ(w->dimensionTitleLabels[0]->text(), "x");
  EXPECT_EQ(w->dimensionTitleLabels[3]->text(), "complex");
  EXPECT_EQ(w->dimensionCheckBoxes[3]->text(), "join");
  // The dimension named "complex" starts out joined. Both of its indices are then in use at once,
  // so its selector has nothing to choose and is disabled.
  EXPECT_TRUE(w->dimensionCheckBoxes[3]->isChecked());
  EXPECT_FALSE(w->dimensionSpinBoxes[3]->isEnabled());
  EMDDatagroup* g = Group(w.get(), "data/raw/data");
  ASSERT_TRUE(g);
  EXPECT_EQ(g->dimensionCount, 4u);
  EXPECT_FLOAT_EQ(g->dimensionSteps[0], 0.25f);
  EXPECT_FLOAT_EQ(g->dimensionSteps[1], 0.5f);
  EXPECT_EQ(g->dimensionUnits[0], kImageNanometre);
  EXPECT_EQ(g->dimensionUnits[1], kImageNanometre);
  EXPECT_EQ(g->dimensionUnits[2], kImagePixels);  // "[s]"
  // The joined plane: real parts from index 0, imaginary from 1 of "complex".
  TImage* shown = w->imageWidget->image;
  ASSERT_TRUE(shown && shown->isComplex);
  EXPECT_EQ(shown->width, 64);
  EXPECT_EQ(shown->height, 48);
  // Real and imaginary parts alternate, so the pixel's offset in the plane, 7 * 64 + 5 = 453, is
  // doubled to 906. The values there are 705 and, one float further, 100705.
  const size_t at = (size_t(7) * 64 + 5) * 2;  // pixel (5, 7)
  EXPECT_FLOAT_EQ(shown->pixels[at], 5 + 100 * 7);
  EXPECT_FLOAT_EQ(shown->pixels[at + 1], 5 + 100 * 7 + 100000);
  // Unchecking "join" frees its selector and shows a real plane.
  w->dimensionCheckBoxes[3]->setChecked(false);
  EXPECT_TRUE(w->dimensionSpinBoxes[3]->isEnabled());
  ASSERT_FALSE(w->imageWidget->image->isComplex);
  // Selector value 2 is index 1, the imaginary half, now shown as a real plane: the same pixel
  // reads 100705.
  w->dimensionSpinBoxes[3]->setValue(2);
  EXPECT_FLOAT_EQ(w->imageWidget->image->Pixel(5, 7), 5 + 700 + 100000);
  // A dimension vector shows as a column headed by its name and units.
  ASSERT_TRUE(Click(w.get(), "data/raw/dim1"));
  EXPECT_EQ(w->dataTable->rowCount(), 64);
  EXPECT_EQ(w->dataTable->item(1, 0)->text(), "0.25");
  EXPECT_EQ(w->dataTable->horizontalHeaderItem(0)->text(), "x [nm]");
}

TEST(HDFEmd, CalibrationUnitsCarryOverAndOneValueVectorsStepOne) {
  auto w = InspectorOn(Fixture("berkeley.emd"));
  ASSERT_TRUE(w);
  ASSERT_TRUE(Click(w.get(), "data/stack/data"));
  EMDDatagroup* stack = Group(w.get(), "data/stack/data");
  ASSERT_TRUE(stack);
  // Each entry holds the dimension's index, step, unit kind and name.
  const std::vector<std::tuple<int, float, int, const char*>> expected = {
      {0, 0.1f, kImageAngstrom, "x"},   // "a" counts as A
      {1, 0.2f, kImageAngstrom, "y"},   // no units: dim1's
      {2, 1.0f, kImagePixels, "a"},     // "um" is no unit kind
      {3, 1.0f, kImagePixels, "b"}};
  for (const auto& [d, step, unit, name] : expected) {
    // 0.1 and 0.2 have no exact binary form, so the steps are compared within a tolerance.
    EXPECT_NEAR(stack->dimensionSteps[size_t(d)], step, 1e-6) << d;
    EXPECT_EQ(stack->dimensionUnits[size_t(d)], unit) << d;
    EXPECT_EQ(stack->dimensionNames[size_t(d)], name) << d;
  }
  ASSERT_TRUE(Click(w.get(), "data/units/image_data"));
  EMDDatagroup* odd = Group(w.get(), "data/units/image_data");
  ASSERT_TRUE(odd);
  // A step needs two values to take a difference from. With one it falls back to 1, but the unit
  // of the vector is still used.
  EXPECT_FLOAT_EQ(odd->dimensionSteps[0], 1.0f);  // one value: no step
  EXPECT_EQ(odd->dimensionUnits[0], kImageNanometre);
  EXPECT_FLOAT_EQ(odd->dimensionSteps[1], 0.5f);
  EXPECT_EQ(odd->dimensionUnits[1], kImagePixels);
}

TEST(HDFLoad, PlaneCopiesTheShownImageWithItsCalibration) {
  auto w = InspectorOn(Fixture("berkeley.emd"));
  ASSERT_TRUE(w);
  w->displayFirstEMDDataset();
  w->dimensionCheckBoxes[3]->setChecked(false);
  // "join" is on by default for this dataset and had to be unchecked first; otherwise the loaded
  // plane would be complex.
  Loaded plane(w->loadImageFromCurrentDataSet());
  ASSERT_TRUE(plane.image);
  EXPECT_FALSE(plane.image->isComplex);
  EXPECT_FLOAT_EQ(plane.image->scaleX, 0.25f);
  EXPECT_FLOAT_EQ(plane.image->scaleY, 0.5f);
  // The size is the pixel count times the scale: 64 * 0.25 = 16 nm wide and 48 * 0.5 = 24 nm high.
  EXPECT_FLOAT_EQ(plane.image->sizeX, 64 * 0.25f);
  EXPECT_FLOAT_EQ(plane.image->sizeY, 48 * 0.5f);
  EXPECT_EQ(plane.image->unitKind, kImageNanometre);
  EXPECT_STREQ(plane.image->unitString, "nm");
  // The result must be a separate image, since Loaded deletes it while the widget still shows its
  // own.
  EXPECT_NE(plane.image, w->imageWidget->image);
  // Without an EMD group: scale 1, pixels.
  ASSERT_TRUE(Click(w.get(), "notes/data"));
  Loaded plain(w->loadImageFromCurrentDataSet());
  ASSERT_TRUE(plain.image);
  EXPECT_FLOAT_EQ(plain.image->scaleX, 1.0f);
  EXPECT_EQ(plain.image->unitKind, kImagePixels);
}

TEST(HDFLoad, CheckedDimensionsLoadAVolumeInH5pyPlaneOrder) {
  if (!HaveH5py()) GTEST_SKIP() << "h5py is not available to /usr/bin/python3";
  auto w = InspectorOn(Fixture("berkeley.emd"));
  ASSERT_TRUE(w);
  ASSERT_TRUE(Click(w.get(), "data/stack/data"));
  // A checked box on one dimension of extent 3 and one of 5: 15 planes.
  w->dimensionCheckBoxes[2]->setChecked(true);
  w->dimensionCheckBoxes[3]->setChecked(true);
  Loaded loaded(w->loadImageFromCurrentDataSet());
  TImage3D* v = loaded.volume();
  ASSERT_TRUE(v);
  EXPECT_EQ(v->nx, 8);
  EXPECT_EQ(v->ny, 6);
  // Both checked dimensions are flattened into one z axis, 3 * 5 = 15 planes.
  EXPECT_EQ(v->nz, 15);
  EXPECT_FLOAT_EQ(v->scaleX, 0.1f);
  EXPECT_FLOAT_EQ(v->scaleY, 0.2f);
  // The size in z equals the number of planes, a step of 1 for each, while x and y keep their
  // calibrated scales.
  EXPECT_FLOAT_EQ(v->sizeZ, 15.0f);
  EXPECT_EQ(v->unitKind, kImageAngstrom);
  EXPECT_EQ(loaded.image->unitKind, kImageAngstrom);
  // The third dimension runs fastest: plane 7 is d[:, :, 1, 2], from 7 % 3 = 1 and 7 // 3 = 2. The
  // transpose turns each 8 x 6 selection into 6 rows of 8, so the flattened numbers run along x
  // first, as Voxel does.
  const std::vector<double> ref = PythonNumbers(
      "d = h5py.File(r'" + Fixture("berkeley.emd") + "', 'r')['data/stack/data']\n"
      "planes = [d[:, :, m % 3, m // 3].T for m in range(15)]\n"
      "print(' '.join(str(float(x)) for x in np.stack(planes).astype(np.float32).ravel()))\n");
  // This has to stop the test: a script that failed would give a shorter list, and the loops below
  // would read past its end.
  ASSERT_EQ(ref.size(), size_t(8 * 6 * 15));
  // Exact equality works because every float32 fits a double and Python prints doubles with enough
  // digits to restore them.
  for (int z = 0; z < 15; ++z)
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 8; ++x) ASSERT_EQ(Voxel(v, x, y, z), ref[(size_t(z) * 6 + y) * 8 + x]) << x << " " << y << " " << z;
}

TEST(HDFLoad, JoinedComplexDimensionGivesAComplexVolume) {
  auto w = InspectorOn(Fixture("berkeley.emd"));
  ASSERT_TRUE(w);
  w->displayFirstEMDDataset();
  // Only the joined dimension checked: the shown complex plane as an image.
  {
    Loaded plane(w->loadImageFromCurrentDataSet());
    ASSERT_TRUE(plane.image);
    // A joined dimension counts as checked, yet adds no planes of its own, so the result is a
    // single image without a volume.
    EXPECT_EQ(plane.volume(), nullptr);
    EXPECT_TRUE(plane.image->isComplex);
  }
  w->dimensionCheckBoxes[2]->setChecked(true);
  Loaded loaded(w->loadImageFromCurrentDataSet());
  TImage3D* v = loaded.volume();
  ASSERT_TRUE(v);
  EXPECT_TRUE(v->isComplex);
  // Only the third dimension contributes planes: 5, not 10, since the two complex indices share a
  // voxel.
  EXPECT_EQ(v->nz, 5);
  // The first and last planes are tested at both corners and at one inner pixel, which catches
  // slips in stride or plane order. At (63, 47, 4) the real part is 63 + 4700 + 40000 = 44763 and
  // the imaginary part 144763.
  for (int z : {0, 4})
    for (auto [x, y] : {std::pair{0, 0}, std::pair{63, 47}, std::pair{5, 7}}) {
      EXPECT_FLOAT_EQ(Voxel(v, x, y, z), x + 100 * y + 10000 * z);
      EXPECT_FLOAT_EQ(Voxel(v, x, y, z, true), x + 100 * y + 10000 * z + 100000);
    }
  EXPECT_FLOAT_EQ(v->scaleX, 0.25f);
  EXPECT_EQ(v->unitKind, kImageNanometre);
}

TEST(HDFLoad, VeloxStyleFileBrowsesAndLoadsUncalibrated) {
  auto w = InspectorOn(Fixture("velox.emd"));
  ASSERT_TRUE(w);
  EXPECT_TRUE(w->isEMDFile);
  // The file counts as EMD but has no data group with dimension vectors to calibrate from, so the
  // loads below come out with scale 1 and in pixels.
  EXPECT_FALSE(w->hasEMDData);
  ASSERT_TRUE(Click(w.get(), "Version"));
  EXPECT_TRUE(w->dataTable->item(0, 0)->text().startsWith("{\"format\": \"Velox\""));
  ASSERT_TRUE(Click(w.get(), "Data/Image/5c1e2d3f4a5b6c7d/Metadata"));
  ASSERT_TRUE(w->imageWidget->image);
  // This metadata is held as numbers, not as a string, so it is drawn as an image whose first
  // pixel is the character code of the brace, 123.
  EXPECT_FLOAT_EQ(w->imageWidget->image->Pixel(0, 0), '{');
  ASSERT_TRUE(Click(w.get(), "Data/Image/5c1e2d3f4a5b6c7d/Data"));
  TImage* shown = w->imageWidget->image;
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->width, 6);
  EXPECT_EQ(shown->height, 5);
  EXPECT_FLOAT_EQ(shown->Pixel(2, 3), 3 + 10 * 2);  // element [2][3][0]
  EXPECT_TRUE(w->loadImageButton->isEnabled());
  Loaded plane(w->loadImageFromCurrentDataSet());
  ASSERT_TRUE(plane.image);
  EXPECT_FLOAT_EQ(plane.image->scaleX, 1.0f);
  w->dimensionCheckBoxes[2]->setChecked(true);
  Loaded stack(w->loadImageFromCurrentDataSet());
  ASSERT_TRUE(stack.volume());
  EXPECT_EQ(stack.volume()->nz, 3);
  // Element [x][y][k] holds y + 10 * x + 100 * k, so voxel (2, 3, 2) is 3 + 20 + 200 = 223.
  EXPECT_FLOAT_EQ(Voxel(stack.volume(), 2, 3, 2), 3 + 20 + 200);
  EXPECT_EQ(stack.volume()->unitKind, kImagePixels);
}

TEST(HDFOpen, OpenerShowsFirstDataAndClosingReleasesTheFile) {
  ScriptedMessages().clear();
  THDFFileInspectorWindow* w = OpenHDFFileInspector(Fixture("berkeley.emd"));
  ASSERT_TRUE(w);
  EXPECT_TRUE(w->isVisible());
  ASSERT_NE(w->currentDataSet, nullptr);
  EXPECT_EQ(w->currentDataSet->objectName, "data/raw/data");
  EXPECT_GE(OpenHDF5Objects(), 1);
  // The guard turns null when the window is destroyed; the raw pointer must not be used after
  // that.
  QPointer<THDFFileInspectorWindow> guard(w);
  w->Dismiss();
  // No event loop runs in the test, so the deletion that Dismiss leaves pending has to be
  // delivered by hand before the checks.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(guard.isNull());
  EXPECT_EQ(OpenHDF5Objects(), 0);
  EXPECT_TRUE(ScriptedMessages().messages().empty());
}

TEST(HDFOpen, DamagedFileIsToldAndOpensNothing) {
  ScriptedMessages().clear();
  EXPECT_EQ(OpenHDFFileInspector(Fixture("truncated.h5")), nullptr);
  const auto messages = ScriptedMessages().messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(messages[0].contains("truncated.h5"));
  // A failed open must also release whatever it had opened on the way.
  EXPECT_EQ(OpenHDF5Objects(), 0);
}

// Every test file of the HDF5 table library opens, and each of its groups,
// datasets and attributes shows or says why not, under the sanitizers.
TEST(HDFSweep, TablesTestFilesShowOrReport) {
  QDir dir("/usr/share/python-tables/tests");
  if (!dir.exists()) GTEST_SKIP() << "python-tables-data is not installed";
  QStringList files = dir.entryList({"*.h5"}, QDir::Files, QDir::Name);
  // The path is relative to the tests directory and reaches a sibling directory through filePath.
  files.append("../nodes/tests/test_filenode_v1.h5");
  int shown = 0;
  for (const QString& name : files) {
    // Adds the file's name to failures in this pass of the loop, which would otherwise not say
    // which file was open.
    SCOPED_TRACE(name.toStdString());
    ScriptedMessages().clear();
    QString error;
    auto content = ReadHDFFileContent(dir.filePath(name), false, &error);
    if (!content) {
      // A file that cannot be read is acceptable only with a reason given.
      EXPECT_FALSE(error.isEmpty());
      continue;
    }
    // The window takes over the released content. It lives for one pass of the loop, so each file
    // is closed before the next is opened, and the final count of 0 relies on that.
    THDFFileInspectorWindow w(content.release());
    QList<QTreeWidgetItem*> all = w.fileItemsTree->findItems("*", Qt::MatchWildcard | Qt::MatchRecursive);
    for (QTreeWidgetItem* item : all) {
      w.fileItemsTree->setCurrentItem(item);
      w.itemClicked(QModelIndex());
      if (item->type() == THDFFileInspectorWindow::kDataSetItem) {
        ++shown;
        // Loading may give null for data that cannot be shown as an image; whatever it does give
        // is deleted at once.
        Loaded loaded(w.loadImageFromCurrentDataSet());
      }
    }
  }
  // Keeps the sweep from passing when the files fail to open or hold hardly any datasets.
  EXPECT_GT(shown, 50);
  EXPECT_EQ(OpenHDF5Objects(), 0);
}

namespace {

// Image windows opened since `before`, closed and deleted; the scales of their images.
std::vector<float> TakeNewImageWindows(const QWidgetList& before) {
  std::vector<float> scales;
  // topLevelWidgets returns a list of its own, so closing windows inside the loop does not disturb
  // the iteration.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* iw = qobject_cast<TImageWindow*>(w); iw && !before.contains(w)) {
      // The scale is read before the window closes; -1 marks a window without an image.
      scales.push_back(iw->image ? iw->image->scaleX : -1.0f);
      iw->close();
    }
  // Closed windows may only be scheduled for deletion, so the pending deletes are carried out
  // here, before the next snapshot.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return scales;
}

void DoubleClick(QWidget* widget) {
  QMouseEvent e(QEvent::MouseButtonDblClick, QPointF(5, 5), widget->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                Qt::LeftButton, Qt::NoModifier);
  // sendEvent delivers at once, so the event can live on the stack and the handler has finished
  // when this returns.
  QApplication::sendEvent(widget, &e);
}

}  // namespace

TEST(HDFOpen, DoubleClickLoadsOnlyOnceTheFirstEmdDataIsShown) {
  InstallImageWindows();
  auto w = InspectorOn(Fixture("berkeley.emd"));
  ASSERT_TRUE(w);
  w->resize(900, 650);
  ASSERT_TRUE(Click(w.get(), "data/raw/data"));
  // Not armed yet: the view's own action shows a plain copy.
  QWidgetList before = QApplication::topLevelWidgets();
  DoubleClick(w->imageWidget);
  // Comparing whole vectors also checks that exactly one window opened. Scale 1 marks the
  // uncalibrated copy, against 0.25 once the hook is set.
  EXPECT_EQ(TakeNewImageWindows(before), std::vector<float>{1.0f});
  w->displayFirstEMDDataset();
  // The snapshot is taken again because it holds bare addresses: a new window could be allocated
  // where a deleted one was and be mistaken for an old one.
  before = QApplication::topLevelWidgets();
  DoubleClick(w->imageWidget);
  EXPECT_EQ(TakeNewImageWindows(before), std::vector<float>{0.25f});
}
