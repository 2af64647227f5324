// Loading the shown dataset as a document: the shown plane as a calibrated
// image, or a selected block of planes as a volume.

#include <QCheckBox>
#include <QSpinBox>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "core/UserMessages.h"
#include "drawing/TImageWidget.h"
#include "hdf5/HDF5Support.h"
#include "hdf5/HDFVolumeBlock.h"
#include "hdf5/THDFFileInspectorWindow.h"
#include "image/TImage.h"
#include "volume/TImage3D.h"
#include "volume/VolumeProgress.h"

namespace {

bool IsNamed(const QString& name, const char* wanted) {
  return name.compare(QLatin1String(wanted), Qt::CaseInsensitive) == 0;
}

}  // namespace

// Works out the calibration and the selector state, then either hands over to LoadVolume or copies
// the plane already on view, so a plain image load does not read the pixels again. Null means
// there is nothing to display, and callers have to accept it.
TImage* THDFFileInspectorWindow::loadImageFromCurrentDataSet() {
  HDFDataSet* record = currentDataSet;
  if (!record) return nullptr;
  const QString path = QString::fromUtf8(record->objectName.c_str());
  H5::DataSet ds;
  try {
    ds = fileContent->hdfFile->openDataSet(record->objectName);
  } catch (const H5::Exception&) {
    Fail(QStringLiteral("Unable to open the dataset %1.").arg(path));
    return nullptr;
  }

  // Calibration of the load.
  float scaleX = 1.0f, scaleY = 1.0f;
  int unit = kImagePixels;
  bool join = false;
  int complexIndex = -1;
  EMDDatagroup* group = nullptr;
  const bool dataPath = path.endsWith(QLatin1String("data"), Qt::CaseInsensitive);
  if (record->parentGroup) {
    // Does nothing once the group's units have been read, so repeated loads do not reread the
    // dimension vectors.
    if (record->parentGroup->isEMDGroup && dataPath) getCalibration(record);
    if (emdDatagroups)
      for (int64_t i = 0; i < emdDatagroups->size() && !group; ++i) {
        EMDDatagroup* g = emdDatagroups->at(i);
        if (g && g->belongsToGroup(record->objectName.c_str())) group = g;
      }
  }
  // An image has one unit for both axes, so whichever of x and y comes later among the dimensions
  // sets it.
  if (group)
    for (size_t i = 0; i < group->dimensionCount && i < group->dimensionNames.size(); ++i) {
      const QString& n = group->dimensionNames[i];
      if (IsNamed(n, "x")) {
        scaleX = group->dimensionSteps[i];
        unit = group->dimensionUnits[i];
      } else if (IsNamed(n, "y")) {
        scaleY = group->dimensionSteps[i];
        unit = group->dimensionUnits[i];
      } else if (dataPath && IsNamed(n, "complex")) {
        complexIndex = int(i);
        if (i < dimensionCheckBoxes.size() && dimensionCheckBoxes[i]->isChecked()) join = true;
      }
    }
  // Steps come from differences of stored values and may be infinite or NaN; both axes fall back
  // together, so that neither keeps a unit the other has lost.
  if (!std::isfinite(scaleX) || !std::isfinite(scaleY)) {
    PutMessage(QStringLiteral("The calibration of %1 is not a finite number; it is shown in pixels.").arg(path));
    scaleX = scaleY = 1.0f;
    unit = kImagePixels;
  }

  // Image or volume.
  THid space(H5Dget_space(ds.getId()));
  const int rank = space.valid() ? H5Sget_simple_extent_ndims(space) : -1;
  std::vector<hsize_t> dims(size_t(std::max(rank, 0)), 0);
  if (rank > 0) H5Sget_simple_extent_dims(space, dims.data(), nullptr);
  bool volume = false;
  // A volume needs both image axes chosen and a further dimension checked in full. The first such
  // dimension with at least two entries decides: 512 x 512 x 100 with the third box checked is a
  // volume, and unchecked the plane on view is copied. A complex pair does not count as depth.
  if (rank > 2 && record->planeAxes.size() == 2)
    for (int i = 0; i < rank && i < numberOfSelectors; ++i)
      if (!IsPlaneAxis(record, i) && dimensionCheckBoxes[size_t(i)]->isChecked() && dims[size_t(i)] >= 2) {
        const bool isComplex = group && size_t(i) < group->dimensionNames.size() && IsNamed(group->dimensionNames[size_t(i)], "complex");
        volume = !isComplex;
        break;
      }
  if (volume) return LoadVolume(ds.getId(), dims, rank, scaleX, scaleY, unit, join, complexIndex);

  // The plane must be this dataset's and on view (not a table, not an earlier dataset's).
  if (!ShowsPlaneOfCurrentDataSet()) return nullptr;
  TImage* shown = imageWidget->image;
  // The view keeps its own image, so the caller gets an independent copy to own.
  auto* copy = new TImage(shown, nullptr);
  copy->SetName(shown->name.isEmpty() ? path : shown->name);  // the dataset's name, not "untitled"
  copy->scaleX = scaleX;
  copy->scaleY = scaleY;
  // Extent in calibrated units: 2048 pixels of step 0.5 give 1024.
  copy->sizeX = float(copy->width) * scaleX;
  copy->sizeY = float(copy->height) * scaleY;
  copy->unitKind = unit;
  copy->UpdateCalibrationUnitString();
  return copy;
}

// Describes the wanted part of the dataset as a block, checks its size before allocating, reads it
// into raw storage and converts it to floats, once for each of the real and imaginary parts.
// Returns the volume's section image, not the volume; the unique pointers free everything on an
// early return.
TImage* THDFFileInspectorWindow::LoadVolume(hid_t dataset, const std::vector<hsize_t>& dims, int rank, float scaleX,
                                            float scaleY, int unit, bool join, int complexIndex) {
  const QString path = QString::fromUtf8(currentDataSet->objectName.c_str());
  THid type(H5Dget_type(dataset));
  hid_t memType;
  ImageDataType pixelType;
  size_t memSize;
  if (!type.valid() || !PixelTypeOf(type, &memType, &pixelType, &memSize)) {
    PutMessage(QStringLiteral("%1 holds values that cannot be loaded as a volume.").arg(path));
    return nullptr;
  }
  const int xDim = currentDataSet->planeAxes[0], yDim = currentDataSet->planeAxes[1];
  THDFBlock block;
  block.start.assign(size_t(rank), 0);
  block.count.assign(size_t(rank), 1);
  block.count[size_t(xDim)] = dims[size_t(xDim)];
  block.count[size_t(yDim)] = dims[size_t(yDim)];
  for (int i = 0; i < rank; ++i) {
    if (i == xDim || i == yDim) continue;
    const int value = i < numberOfSelectors ? dimensionSpinBoxes[size_t(i)]->value() : 1;
    // Selectors count from 1 and the file from 0; the maximum also turns the -1 of a switched-off
    // selector into index 0.
    block.start[size_t(i)] = hsize_t(std::max(value, 1) - 1);
    if (i < numberOfSelectors && dimensionCheckBoxes[size_t(i)]->isChecked()) {
      block.start[size_t(i)] = 0;
      // A joined complex dimension stays one index wide, since its two entries become the parts of
      // one voxel and not separate planes.
      block.count[size_t(i)] = (join && i == complexIndex) ? 1 : dims[size_t(i)];
    }
  }
  if (join && complexIndex >= 0 && complexIndex < rank) block.start[size_t(complexIndex)] = 0;
  const uint64_t W = dims[size_t(xDim)], H = dims[size_t(yDim)];
  uint64_t planes = 1;
  for (int i = 0; i < rank; ++i)
    if (i != xDim && i != yDim) planes *= block.count[size_t(i)];
  // Checked before the sizes are narrowed to int for the volume and multiplied into a signed voxel
  // count.
  if (W > uint64_t(TImage::kMaxSide) || H > uint64_t(TImage::kMaxSide) || planes > uint64_t(INT32_MAX)) {
    PutMessage(QStringLiteral("A volume of %1 x %2 x %3 is larger than Quarvel can hold.")
                   .arg(qulonglong(W))
                   .arg(qulonglong(H))
                   .arg(qulonglong(planes)));
    return nullptr;
  }
  const int64_t voxels = int64_t(W * H * planes);
  // The raw buffer and the float voxels exist together. For 512 x 512 x 100 two-byte values that
  // is 26214400 x (2 + 4) bytes, or 150 MB; joining doubles only the float part, because the raw
  // buffer is reused for the second part.
  const int64_t need = voxels * int64_t(memSize) + voxels * int64_t(sizeof(float)) * (join ? 2 : 1);
  const int64_t budget = HDF5VolumeBudgetBytes();
  if (need > budget) {
    PutMessage(QStringLiteral("Loading %1 as a volume needs %2 MB, more than the %3 MB Quarvel may take.")
                   .arg(path)
                   .arg(need / (1024 * 1024))
                   .arg(budget / (1024 * 1024)));
    return nullptr;
  }
  if (!EnoughMemoryFor(need, QStringLiteral("Loading %1 as a volume").arg(path))) return nullptr;

  std::unique_ptr<TImage3D> volume;
  std::unique_ptr<char[]> raw;
  try {
    volume = std::make_unique<TImage3D>(int(W), int(H), int(planes), nullptr, join ? kComplexFloatData : kFloatData,
                                        90.0f, false);
    raw.reset(new char[size_t(voxels) * memSize]);
  } catch (const std::bad_alloc&) {
    PutMessage(QStringLiteral("Not enough memory to load %1 as a volume.").arg(path));
    return nullptr;
  } catch (const std::exception& e) {
    PutMessage(QStringLiteral("Unable to load %1 as a volume: %2").arg(path, QString::fromLocal8Bit(e.what())));
    return nullptr;
  }
  if (!volume->array || !volume->array->data) {
    PutMessage(QStringLiteral("Not enough memory to load %1 as a volume.").arg(path));
    return nullptr;
  }
  const int parts = join ? 2 : 1;
  // ReadHDFBlock takes the first two dimensions as x and y, so any other choice of axes has to go
  // plane by plane.
  const bool plainAxes = xDim == 0 && yDim == 1;
  for (int part = 0; part < parts; ++part) {
    // Index 0 of the complex dimension is the real part, index 1 the imaginary part.
    if (join && complexIndex >= 0) block.start[size_t(complexIndex)] = hsize_t(part);
    QString why;
    auto failed = [&]() {
      if (!why.isEmpty())
        PutMessage(QStringLiteral("The dataset %1 cannot be loaded. %2").arg(path, why));
      else
        Fail(QStringLiteral("Unable to read %1.").arg(path));
      return nullptr;
    };
    if (plainAxes) {
      // Reading advances the count to W and reordering to 2W, so the progress covers both phases.
      TVolumeProgress progress(QStringLiteral("Loading %1").arg(path), int64_t(W) * 2);
      const THDFBlockResult r = ReadHDFBlock(dataset, memType, memSize, block, raw.get(), &progress, &why);
      // A cancelled load returns without a message, unlike a failed one.
      if (r == THDFBlockResult::Cancelled) return nullptr;
      if (r == THDFBlockResult::Failed) return failed();
      // Offset part with stride 2 interleaves the values as real, imaginary, real, imaginary.
      ReorderHDFBlock(raw.get(), pixelType, block, volume->array->data + part, join ? 2 : 1);
      if (!progress.Step(int64_t(W) * 2)) return nullptr;
      continue;
    }
    // Other image axes: plane by plane, the first further dimension varying fastest.
    TVolumeProgress progress(QStringLiteral("Loading %1").arg(path), int64_t(planes));
    std::vector<hsize_t> start = block.start;
    for (uint64_t m = 0; m < planes; ++m) {
      uint64_t rest = m;
      for (int i = 0; i < rank; ++i) {
        if (i == xDim || i == yDim || block.count[size_t(i)] <= 1) continue;
        // Splits the plane number into one index per whole dimension. With counts 3 and 4, m = 5
        // gives 5 % 3 = 2 and then 1 % 4 = 1, the same plane order that ReorderHDFBlock produces.
        start[size_t(i)] = block.start[size_t(i)] + rest % block.count[size_t(i)];
        rest /= block.count[size_t(i)];
      }
      if (!ReadHDFPlane(dataset, memType, memSize, dims, start, raw.get(), &why, xDim, yDim)) return failed();
      ConvertHDFPlane(raw.get(), pixelType, size_t(W), size_t(H), xDim < yDim,
                      volume->array->data + (size_t(m) * size_t(W) * size_t(H)) * size_t(parts) + part, size_t(parts));
      if (!progress.Step(int64_t(m + 1))) return nullptr;
    }
  }
  raw.reset();

  volume->scaleX = scaleX;
  volume->scaleY = scaleY;
  // The further dimensions pass no step to this method, so depth is counted in planes.
  volume->scaleZ = 1.0f;
  volume->sizeX = float(W) * scaleX;
  volume->sizeY = float(H) * scaleY;
  volume->sizeZ = float(planes);
  TSectionImage* section = volume->SectionImage();
  // Returning here still frees the volume, because it is released only at the end.
  if (!section) return nullptr;
  section->scaleX = scaleX;
  section->scaleY = scaleY;
  section->sizeX = float(section->width) * scaleX;
  section->sizeY = float(section->height) * scaleY;
  volume->unitKind = unit;
  section->unitKind = unit;
  volume->UpdateCalibrationUnitString();
  section->UpdateCalibrationUnitString();
  volume.release();  // the section's window owns it from its display on
  return section;
}
