/*
 * Holds a 3D image as one float array with its calibration and shows it one section at a time
 * through a 2D image that borrows its voxels. The constructors fill the array from typed voxels,
 * other arrays and volumes, a stack or an MRC file; one that rejects its input leaves the array
 * null, which methods such as FFT and Save test for. The section image points straight into the
 * array, so it is dropped before the voxels are replaced or freed and made again on demand.
 * Transforms also turn the scales and units into their reciprocals.
 */
#include "volume/TImage3D.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QWidget>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "core/Numerics.h"
#include "core/TObjectWindow.h"
#include "core/UserMessages.h"
#include "image/ImageScreen.h"
#include "image/TMRCFileHeader.h"
#include "volume/MRCData.h"
#include "volume/MRCStackHeader.h"
#include "volume/TImageStack.h"
#include "volume/VolumeProgress.h"

namespace {

constexpr uint32_t kImageWindowKind = FourCC("iwnd");

// Voxel index, with x running fastest and z slowest. The widening to int64_t comes before the
// products, so large volumes don't overflow int. Complex callers multiply the result by 2.
inline int64_t At(const TArray3D& a, int x, int y, int z) {
  return x + int64_t(a.nx) * (y + int64_t(a.ny) * z);
}

const char* UnitText(int32_t kind) {
  static const char* const texts[] = {"Pixels", "A", "nm", "1/Pixels", "1/A", "1/nm"};
  // The order of the texts is the numbering of unitKind, on which the partner tables of the
  // transforms also depend. A kind out of range gives an empty text.
  return kind >= 0 && kind <= 5 ? texts[kind] : "";
}

// Widens voxels of type T to float and, if the source runs down columns, turns each section into
// rows. With pairs set, the real and imaginary parts of a voxel move together.
template <class T>
void ConvertVoxels(const T* source, int nx, int ny, int nz, bool pairs, bool columnMajor, float* target) {
  const int per = pairs ? 2 : 1;
  const int64_t section = int64_t(nx) * ny;
  for (int64_t z = 0; z < nz; ++z)
    for (int64_t y = 0; y < ny; ++y)
      for (int64_t x = 0; x < nx; ++x) {
        // In a column-major section of nx = 3 and ny = 2, the voxel x = 1, y = 0 is read from 1 *
        // 2 + 0 = 2 and written to 0 * 3 + 1 = 1.
        const int64_t from = z * section + (columnMajor ? x * ny + y : y * nx + x);
        const int64_t to = z * section + y * nx + x;
        for (int c = 0; c < per; ++c) target[to * per + c] = float(source[from * per + c]);
      }
}

}  // namespace

// ---------------------------------------------------------------- section image

TSectionImage::TSectionImage(TImage3D* owner, int w, int h, ImageDataType type, float sectionAngle)
    : TImage(w, h, nullptr, sectionAngle, type) {
  // Calibration is copied from the volume, so it has to be set there first. The info text reads
  // the volume's currentSection, which MakeSectionImage brings into range before it gets here.
  scaleX = owner->scaleX;
  scaleY = owner->scaleY;
  sizeX = float(w) * scaleX;
  sizeY = float(h) * scaleY;
  unitKind = owner->unitKind;
  TImage::UpdateCalibrationUnitString();
  objectType = kKind;
  volume = owner;
  volumeOwner = owner;
  char text[256];
  std::snprintf(text, sizeof text, "Image3D Section %d", owner->currentSection + 1);
  SetInfo(text);
}

// Runs before the base class destructor, so both pointers are already null when that one releases
// its buffer. Without this, deleting a section would free the middle of the volume's array.
TSectionImage::~TSectionImage() {
  // The voxels are the volume's.
  if (pixelArray) pixelArray->data = nullptr;
  pixels = nullptr;
}

// The result is a plain TImage with no link to the volume. Its scales are derived again from size
// over width and height, with 1 where a dimension is 0.
TImage* TSectionImage::Copy() {
  if (!pixelArray) return nullptr;
  auto* copy = new TImage(width, height, pixelArray->data, axisAngle,
                          pixelArray->complex ? kComplexFloatData : kFloatData);
  copy->sizeX = sizeX;
  copy->sizeY = sizeY;
  copy->scaleX = width > 0 ? sizeX / float(width) : 1.0f;
  copy->scaleY = height > 0 ? sizeY / float(height) : 1.0f;
  copy->unitKind = unitKind;
  copy->UpdateCalibrationUnitString();
  return copy;
}

bool TSectionImage::Display(QWidget* w, TRect* part) {
  if (!volume) return false;
  TImage3D* owner = volume;
  windowTag = owner->tagNumber;
  // Points the section at the volume's current voxels before the base class draws. The window that
  // results is handed back to the volume, which later uses it to refresh the display.
  owner->SetCurrentPosition(owner->currentSection);
  const bool shown = TImage::Display(w, part);
  owner->window = window;
  return shown;
}

void TSectionImage::GetObjectInfoText(char* text) {
  const QByteArray latin = name.toLatin1();
  std::snprintf(text, TObjectInfo::kTextSize, "Image3D Section %d: \n%s\nWidth=%d\nHeight=%d\nDepth=%d",
                volume ? volume->currentSection + 1 : 1, latin.constData(), int(width), int(height),
                volume ? int(volume->nz) : 1);
}

// ---------------------------------------------------------------- volume

void TImage3D::Init() {
  objectType = kKind;
  SetInfo("Image3D");
}

void TImage3D::SetSizes(int x, int y, int z) {
  nx = x;
  ny = y;
  nz = z;
  TRect r{0, 0, int16_t(x), int16_t(y)};
  SetRect(r);
}

// The calibrated sizes start out equal to the voxel counts. The array has to exist before
// MakeSectionImage, which does nothing without one.
TImage3D::TImage3D(int x, int y, int z, ArrayDataType type, float a) {
  Init();
  SetSizes(x, y, z);
  angle = a;
  name = QStringLiteral("untitled");
  sizeX = float(x), sizeY = float(y), sizeZ = float(z);
  isComplex = type == kComplexArray;
  UpdateCalibrationUnitString();
  array = new TArray3D(x, y, z, type, nullptr);
  MakeSectionImage(angle);
}

TImage3D::TImage3D(int x, int y, int z, const void* voxels, ImageDataType type, float a, bool columnMajor) {
  Init();
  SetSizes(x, y, z);
  angle = a;
  name = QStringLiteral("untitled");
  sizeX = float(x), sizeY = float(y), sizeZ = float(z);
  // The array has only two kinds, real and complex float, so each integer and real type ends up as
  // float and both complex types as float pairs.
  isComplex = type == kComplexFloatData || type == kComplexDoubleData;
  UpdateCalibrationUnitString();
  array = new TArray3D(x, y, z, isComplex ? kComplexArray : kRealArray, nullptr);
  // Without voxels no section image is made yet; SectionImage() or Display() makes it when first
  // needed.
  if (!voxels) return;
  float* t = array->data;
  switch (type) {
    case kInt8Data: ConvertVoxels(static_cast<const int8_t*>(voxels), x, y, z, false, columnMajor, t); break;
    case kUInt8Data: ConvertVoxels(static_cast<const uint8_t*>(voxels), x, y, z, false, columnMajor, t); break;
    case kInt16Data: ConvertVoxels(static_cast<const int16_t*>(voxels), x, y, z, false, columnMajor, t); break;
    case kUInt16Data: ConvertVoxels(static_cast<const uint16_t*>(voxels), x, y, z, false, columnMajor, t); break;
    case kInt32Data: ConvertVoxels(static_cast<const int32_t*>(voxels), x, y, z, false, columnMajor, t); break;
    case kUInt32Data: ConvertVoxels(static_cast<const uint32_t*>(voxels), x, y, z, false, columnMajor, t); break;
    case kFloatData: ConvertVoxels(static_cast<const float*>(voxels), x, y, z, false, columnMajor, t); break;
    case kDoubleData: ConvertVoxels(static_cast<const double*>(voxels), x, y, z, false, columnMajor, t); break;
    case kComplexFloatData: ConvertVoxels(static_cast<const float*>(voxels), x, y, z, true, columnMajor, t); break;
    case kComplexDoubleData: ConvertVoxels(static_cast<const double*>(voxels), x, y, z, true, columnMajor, t); break;
    default: break;  // nothing to convert: the voxels stay 0
  }
  MakeSectionImage(angle);
}

TImage3D::TImage3D(const TArray3D* source) {
  Init();
  SetSizes(source->nx, source->ny, source->nz);
  angle = 90.0f;
  name = QStringLiteral("untitled");
  sizeX = float(nx), sizeY = float(ny), sizeZ = float(nz);
  // The storage mode of the source decides whether the copy counts as a real-space image or a
  // transform.
  isRealSpace = source->storageMode == kRealSpaceStorage;
  isComplex = source->isComplex;
  UpdateCalibrationUnitString();
  array = new TArray3D(*source);
  MakeSectionImage(angle);
}

TImage3D::TImage3D(TImageStack* stack) {
  Init();
  name = QStringLiteral("untitled");
  UpdateCalibrationUnitString();
  // The slice at the stack's current position sets the size, kind, angle and calibration for the
  // whole volume.
  TStackImage* reference = stack ? stack->Slice(stack->currentPosition) : nullptr;
  if (!reference || !reference->pixelArray) return;
  const TArray& ra = *reference->pixelArray;
  // Each slice is checked before anything is allocated, because the copy below reads the same
  // number of floats from each one. A mismatch leaves the volume without an array.
  for (int i = 0; i < stack->Count(); ++i) {
    TStackImage* s = stack->Slice(i);
    if (!s || !s->pixelArray || s->pixelArray->width != ra.width || s->pixelArray->height != ra.height ||
        s->pixelArray->complex != ra.complex) {
      PutMessage("The images of the stack differ in size or kind: they do not make one 3D image.");
      return;
    }
  }
  SetSizes(ra.width, ra.height, stack->Count());
  angle = reference->axisAngle;
  // Keep the slices' calibration, unit included.
  sizeX = reference->sizeX;
  sizeY = reference->sizeY;
  // The scale follows from the slice's calibrated size: 100 units over 200 pixels give 0.5 a
  // voxel. Slices have no depth of their own, so z gets scale 1.
  scaleX = sizeX / float(nx);
  scaleY = sizeY / float(ny);
  scaleZ = 1.0f;
  sizeZ = float(nz);
  unitKind = reference->unitKind;
  UpdateCalibrationUnitString();
  isComplex = ra.complex;
  array = new TArray3D(nx, ny, nz, isComplex ? kComplexArray : kRealArray, nullptr);
  const int64_t floats = int64_t(nx) * ny * (isComplex ? 2 : 1);
  for (int i = 0; i < nz; ++i)
    std::memcpy(array->data + i * floats, stack->Slice(i)->pixelArray->data, size_t(floats) * sizeof(float));
  MakeSectionImage(angle);
}

// Copies a whole volume if box is null, otherwise only the part within the box. Scales and units
// are the same in both cases; sizes are worked out again for a box.
TImage3D::TImage3D(const TImage3D* source, const Volume* box) {
  Init();
  scaleX = source->scaleX, scaleY = source->scaleY, scaleZ = source->scaleZ;
  unitKind = source->unitKind;
  std::memcpy(unitString, source->unitString, sizeof unitString);
  std::memcpy(valueUnitString, source->valueUnitString, sizeof valueUnitString);
  isRealSpace = source->isRealSpace;
  isComplex = source->isComplex;
  if (!box) {
    SetSizes(source->nx, source->ny, source->nz);
    angle = source->angle;
    name = QStringLiteral("untitled");
    sizeX = source->sizeX, sizeY = source->sizeY, sizeZ = source->sizeZ;
    if (!source->array) return;
    array = new TArray3D(*source->array);
    MakeSectionImage(angle);
    return;
  }
  // right, bottom and back are exclusive: left = 10 and right = 14 give the 4 voxels from 10 to
  // 13.
  SetSizes(box->right - box->left, box->bottom - box->top, box->back - box->front);
  angle = 90.0f;
  sizeX = float(nx) * scaleX, sizeY = float(ny) * scaleY, sizeZ = float(nz) * scaleZ;
  const TArray3D* s = source->array;
  if (!s) return;
  const int mode = s->storageMode;
  const int cx = s->nx / 2, cy = s->ny / 2, cz = s->nz / 2;
  // For a transform the box is measured from a centre at n / 2, so the test is on the distance
  // from that centre. It must stay between -(n - 1) and n - 1 for index() to land within the
  // source. In real space the plain bounds apply.
  bool inside = nx > 0 && ny > 0 && nz > 0;
  if (mode == kReciprocalSpaceStorage)
    inside = inside && box->left - cx > -s->nx && box->right - cx - 1 < s->nx && box->top - cy > -s->ny &&
             box->bottom - cy - 1 < s->ny && box->front - cz > -s->nz && box->back - cz - 1 < s->nz;
  else
    inside = inside && box->left >= 0 && box->top >= 0 && box->front >= 0 && box->right <= s->nx &&
             box->bottom <= s->ny && box->back <= s->nz;
  if (!inside) {
    PutMessage("The box does not lie inside the 3D image.");
    return;
  }
  array = new TArray3D(nx, ny, nz, s->isComplex ? kComplexArray : kRealArray, nullptr);
  array->storageMode = mode;
  const int per = s->isComplex ? 2 : 1;
  // Transforms are stored with the origin first and negative frequencies counted back from the
  // end. With n = 8, k = -2 is stored at 6 and k = 3 at 3.
  auto index = [](int k, int n) { return k >= 0 ? k : k + n; };
  for (int z = 0; z < nz; ++z)
    for (int y = 0; y < ny; ++y)
      for (int x = 0; x < nx; ++x) {
        int64_t from, to;
        if (mode == kRealSpaceStorage) {
          from = At(*s, x + box->left, y + box->top, z + box->front);
          to = At(*array, x, y, z);
        } else if (mode == kReciprocalSpaceStorage) {
          const int kx = box->left - cx + x, ky = box->top - cy + y, kz = box->front - cz + z;
          from = At(*s, index(kx, s->nx), index(ky, s->ny), index(kz, s->nz));
          to = At(*array, index(kx, nx), index(ky, ny), index(kz, nz));
        } else {
          continue;
        }
        for (int c = 0; c < per; ++c) array->data[to * per + c] = s->data[from * per + c];
      }
  MakeSectionImage(angle);
}

// Joins two real volumes into one complex volume. Both pointers must be valid; calibration, angle
// and units come from the real part alone.
TImage3D::TImage3D(const TImage3D* realPart, const TImage3D* imaginaryPart) {
  Init();
  name = QStringLiteral("untitled");
  SetSizes(realPart->nx, realPart->ny, realPart->nz);
  angle = realPart->angle;
  scaleX = realPart->scaleX, scaleY = realPart->scaleY, scaleZ = realPart->scaleZ;
  sizeX = realPart->sizeX, sizeY = realPart->sizeY, sizeZ = realPart->sizeZ;
  unitKind = realPart->unitKind;
  std::memcpy(unitString, realPart->unitString, sizeof unitString);
  std::memcpy(valueUnitString, realPart->valueUnitString, sizeof valueUnitString);
  isRealSpace = realPart->isRealSpace;
  isComplex = true;
  if (!realPart->array || !imaginaryPart->array) return;
  const TArray3D* a = realPart->array;
  const TArray3D* b = imaginaryPart->array;
  // Only real arrays of equal dimensions can be paired voxel by voxel. On a mismatch the volume
  // keeps its calibration but has no array.
  if (a->isComplex || b->isComplex || a->nx != b->nx || a->ny != b->ny || a->nz != b->nz) {
    PutMessage("The real and imaginary parts must be real 3D images of one size.");
    return;
  }
  array = new TArray3D(a, b);
  MakeSectionImage(angle);
}

// Reads an MRC volume. A header that can't be accepted, a short read, too little memory or a
// cancel ends the constructor early with array null, so callers have to test it.
TImage3D::TImage3D(const QString& path) {
  Init();
  UpdateCalibrationUnitString();
  TMRCFileHeader header;
  if (!header.Read(path)) return;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    PutMessage(QStringLiteral("Unable to open %1").arg(path));
    return;
  }
  int64_t start = 0;
  // Also yields in start the byte offset at which the voxels begin; the seek below uses it.
  if (!CheckMRCHeader(header, path, file.size(), &start)) return;
  SetFilePath(path);
  const int32_t mode = header.mode();
  angle = 90.0f;
  SetSizes(header.nx(), header.ny(), header.nz());
  sizeX = header.cellX(), sizeY = header.cellY(), sizeZ = header.cellZ();
  unitKind = kImageAngstrom;
  // A NaN or infinite cell would spread into each scale derived from it, so the voxel counts stand
  // in for it and the unit changes to match. This has to be settled before the scales are
  // computed.
  if (!std::isfinite(sizeX) || !std::isfinite(sizeY) || !std::isfinite(sizeZ)) {
    PutMessage(QStringLiteral("The cell of %1 is not a finite number; the volume is shown in pixels.")
                   .arg(QFileInfo(path).fileName()));
    sizeX = float(nx), sizeY = float(ny), sizeZ = float(nz);
    unitKind = kImagePixels;
  }
  scaleX = sizeX / float(nx), scaleY = sizeY / float(ny), scaleZ = sizeZ / float(nz);
  UpdateCalibrationUnitString();
  if (RecogniseSTEMLabels(header)) dataKind = kSTEMData;
  const bool complex = TMRCFileHeader::ModeIsComplex(mode);
  const int64_t sectionValues = int64_t(nx) * ny;
  const int64_t sectionFloats = sectionValues * (complex ? 2 : 1);
  const QString reading = QStringLiteral("Reading %1").arg(QFileInfo(path).fileName());
  // The product is formed in 64 bits: 1024 x 1024 x 1024 real voxels already need 4294967296
  // bytes, one more than 32 bits can hold.
  if (!EnoughMemoryFor(sectionFloats * nz * int64_t(sizeof(float)), reading)) return;
  try {
    // The voxels need no initial values: the loop below writes each section, and an array that
    // isn't read to the end is deleted.
    array = new TArray3D(nx, ny, nz, complex ? kComplexArray : kRealArray, TArray3D::Unfilled{});
  } catch (const std::bad_alloc&) {
    // The allocation failed before array was assigned, so it is still null and there is nothing to
    // free. Callers have to catch a const char*, not std::bad_alloc.
    throw "Out of Memory";
  }
  // Section by section, each read straight into its voxels (narrower modes
  // widened there), so a long read shows progress and can be cancelled.
  TVolumeProgress progress(reading, nz);
  bool whole = file.seek(start);
  for (int z = 0; whole && z < nz; ++z) {
    if (!ReadMRCValues(file, header, sectionValues, array->data + z * sectionFloats)) {
      PutMessage(QStringLiteral("%1 could not be read whole.").arg(QFileInfo(path).fileName()));
      whole = false;
      break;
    }
    if (!progress.Step(z + 1)) whole = false;  // cancelled: no volume
  }
  if (!whole) {
    delete array;
    array = nullptr;
    return;
  }
  // Set only once the read is complete, and before MakeSectionImage, which picks the section's
  // data type and realSpace from these two flags.
  isComplex = complex;
  isRealSpace = !complex;  // a complex file is taken as a transform
  MakeSectionImage(angle);
  sectionImage->SetFilePath(path);
  sectionImage->sizeX = sizeX;
  sectionImage->sizeY = sizeY;
  sectionImage->modified = false;
}

// The section image goes first because its pixels lie inside array.
TImage3D::~TImage3D() {
  DropSectionImage();
  delete array;
  delete fillWeights;
}

void TImage3D::Draw(QPainter& p) {
  // The qualified call draws with the base class directly. Without an array there is no section
  // image and nothing is drawn.
  if (TSectionImage* s = SectionImage()) s->TImage::Draw(p);
}

void TImage3D::SetFilePath(const QString& path) {
  filePath = path;
  name = QFileInfo(path).fileName();
}

// Start of section z within the shared buffer; array must not be null. With nx = 4, ny = 3 and
// complex voxels, section 2 starts at float 48.
float* TImage3D::SectionData(int z) const {
  return array->data + int64_t(z) * nx * ny * (array->isComplex ? 2 : 1);
}

// Makes the 2D view of the current section. It overwrites sectionImage without deleting an old
// one, so callers either drop that first or call this only when there is none.
void TImage3D::MakeSectionImage(float sectionAngle) {
  if (!array) return;
  // Brought into range before the section is built, because its info text and its voxel pointer
  // both depend on currentSection.
  if (currentSection < 0) currentSection = 0;
  if (currentSection >= nz) currentSection = nz - 1;
  auto* s = new TSectionImage(this, nx, ny, isComplex ? kComplexFloatData : kFloatData, sectionAngle);
  sectionImage = s;
  s->unitKind = unitKind;
  s->TImage::UpdateCalibrationUnitString();
  s->SetName(name);
  // The base constructor was given no voxels, so the buffer it holds is released before the
  // pointer moves into the volume. From here on the section owns no voxels, and borrowed records
  // that.
  TArray::DeleteBuffer(s->pixelArray->data);
  s->pixelArray->data = SectionData(currentSection);
  s->pixelArray->borrowed = true;
  // The statistics belonged to the buffer just replaced.
  s->pixelArray->MarkStatisticsChanged();
  s->pixels = s->pixelArray->data;
  s->realSpace = isRealSpace;
}

void TImage3D::DropSectionImage() {
  delete sectionImage;  // its destructor lets go of the voxels first
  sectionImage = nullptr;
}

// Makes the section image on first use or after a transform has dropped it, and gives it the
// volume's window again. Returns null if there is no array.
TSectionImage* TImage3D::SectionImage() {
  if (!sectionImage) {
    MakeSectionImage(angle);
    if (sectionImage) sectionImage->window = window;
  }
  return sectionImage;
}

void TImage3D::UpdateCalibrationUnitString() {
  std::snprintf(unitString, sizeof unitString, "%s", UnitText(unitKind));
  std::snprintf(valueUnitString, sizeof valueUnitString, "%s", UnitText(unitKind));
  // A live section image has its own unit text, which would otherwise keep showing the old unit.
  if (sectionImage) {
    sectionImage->unitKind = unitKind;
    sectionImage->TImage::UpdateCalibrationUnitString();
  }
}

// Moves the calibration to the other space after a 3D transform. 100 voxels of 2 A become steps of
// 1 / (2 * 100) = 0.005 1/A and a size of 0.5 1/A; a second call gives back 2 A.
void TImage3D::UpdateTransformedCalibration() {
  // Each unit and its reciprocal lie three apart, so applying the table twice returns the first
  // unit.
  static const int32_t partner[] = {3, 4, 5, 0, 1, 2};
  if (unitKind >= 0 && unitKind <= 5) {
    unitKind = partner[unitKind];
    scaleX = 1.0f / (scaleX * float(nx));
    scaleY = 1.0f / (scaleY * float(ny));
    scaleZ = 1.0f / (scaleZ * float(nz));
    UpdateCalibrationUnitString();
  }
  // Sizes follow from the new scales, so they come last. They are refreshed even for a unit
  // outside the table, whose scales stay unchanged.
  sizeX = float(nx) * scaleX;
  sizeY = float(ny) * scaleY;
  sizeZ = float(nz) * scaleZ;
  if (sectionImage) {
    sectionImage->scaleX = scaleX;
    sectionImage->scaleY = scaleY;
    sectionImage->sizeX = float(sectionImage->width) * scaleX;
    sectionImage->sizeY = float(sectionImage->height) * scaleY;
  }
}

void TImage3D::FFT() {
  if (!array) return;
  // The section image points into voxels that are about to be transformed. It is made again by
  // SectionImage(), SetCurrentPosition() or Display().
  DropSectionImage();
  array->FFTW();
  array->storageMode = kReciprocalSpaceStorage;
  // Its own inverse: IFFT() applies the same step and so restores the angle.
  angle = 180.0f - angle;
  isRealSpace = false;
  isComplex = true;
  UpdateTransformedCalibration();
}

void TImage3D::IFFT(bool keepComplex) {
  if (!array) return;
  DropSectionImage();
  array->IFFTW(keepComplex, true);
  array->storageMode = kRealSpaceStorage;
  // The flag follows keepComplex, so it matches the kind of array the inverse was asked to leave.
  isComplex = keepComplex;
  isRealSpace = true;
  angle = 180.0f - angle;
  UpdateTransformedCalibration();
}

// Transforms each z section by itself, with no transform along z. The results gather in a second
// array, because a real source has half the floats per section and is still being read.
void TImage3D::FFT2() {
  if (!array) return;
  auto fresh = std::make_unique<TArray3D>(nx, ny, nz, kComplexArray, nullptr);
  const int64_t elements = int64_t(nx) * ny;
  for (int z = 0; z < nz; ++z) {
    TArray section(nx, ny, isComplex ? kComplexArray : kRealArray, SectionData(z));
    // When both sides are powers of two the section goes through FFT2DComplex, which works on
    // complex data, hence MakeComplex first. Other sizes, and a single row, go through FFTW.
    if (IsPower2(nx) && IsPower2(ny) && ny != 1) {
      section.MakeComplex();
      FFT2DComplex(section.data, nx, ny, 1);
    } else {
      section.FFTW();
    }
    // The result has two floats per voxel whatever the source had, so its offsets are computed
    // here; SectionData() follows the old array.
    std::memcpy(fresh->data + z * 2 * elements, section.data, size_t(2 * elements) * sizeof(float));
  }
  // The old array may go only when the last section has been read, and the section image that
  // points into it must go before it.
  DropSectionImage();
  delete array;
  array = fresh.release();
  angle = 180.0f - angle;
  isComplex = true;
  // Each section is now a transform along x and y: the calibration of those
  // axes turns reciprocal as for a single image; z keeps its own.
  isRealSpace = false;
  static const int32_t partner[] = {3, 4, 5, 0, 1, 2};
  if (unitKind >= 0 && unitKind <= 5) {
    unitKind = partner[unitKind];
    scaleX = 1.0f / (scaleX * float(nx));
    scaleY = 1.0f / (scaleY * float(ny));
    UpdateCalibrationUnitString();
  }
  sizeX = float(nx) * scaleX;
  sizeY = float(ny) * scaleY;
}

void TImage3D::IFFT2(bool keepComplex) {
  if (!array) return;
  // Sections are read below as complex pairs; in a real array that would run into the following
  // sections.
  if (!isComplex) {
    PutMessage("The inverse transform of sections needs a complex 3D image.");
    return;
  }
  auto fresh = std::make_unique<TArray3D>(nx, ny, nz, keepComplex ? kComplexArray : kRealArray, nullptr);
  const int64_t elements = int64_t(nx) * ny;
  // Floats per voxel of the result, which may differ from the complex source and sets both the
  // offset and the length of each copy.
  const int64_t per = keepComplex ? 2 : 1;
  for (int z = 0; z < nz; ++z) {
    TArray section(nx, ny, kComplexArray, SectionData(z));
    if (IsPower2(nx) && IsPower2(ny) && ny != 1) {
      FFT2DComplex(section.data, nx, ny, -1);
      if (!keepComplex) section.MakeReal();
    } else {
      section.IFFTW(keepComplex, true);
    }
    std::memcpy(fresh->data + z * per * elements, section.data, size_t(per * elements) * sizeof(float));
  }
  DropSectionImage();
  delete array;
  array = fresh.release();
  isComplex = keepComplex;
  isRealSpace = true;
  angle = 180.0f - angle;
  // Undoes the step taken in FFT2(): 256 voxels of 0.5 became steps of 1 / 128, and 1 / (256 /
  // 128) is 0.5 again. scaleZ is left alone in both directions.
  static const int32_t partner[] = {3, 4, 5, 0, 1, 2};
  if (unitKind >= 0 && unitKind <= 5) {
    unitKind = partner[unitKind];
    scaleX = 1.0f / (scaleX * float(nx));
    scaleY = 1.0f / (scaleY * float(ny));
    UpdateCalibrationUnitString();
  }
  sizeX = float(nx) * scaleX;
  sizeY = float(ny) * scaleY;
}

void TImage3D::SetCurrentPosition(int z) {
  // Positions out of range go to the nearest end: with 10 sections, 12 selects section 9, shown as
  // "Section 10". The position is stored even when there is no array.
  if (z < 0) z = 0;
  if (z >= nz) z = nz - 1;
  currentSection = z;
  if (!array) return;
  if (sectionImage) {
    // Changing section only moves the pointers; no voxels are copied. pixels has to move together
    // with pixelArray->data, and the statistics have to be renewed for the new section.
    sectionImage->pixelArray->data = SectionData(z);
    sectionImage->pixels = sectionImage->pixelArray->data;
    sectionImage->pixelArray->MarkStatisticsChanged();
    char text[256];
    std::snprintf(text, sizeof text, "Image3D Section %d", z + 1);
    sectionImage->SetInfo(text);
    sectionImage->Update(true);
  } else {
    MakeSectionImage(angle);
    if (sectionImage) sectionImage->window = window;
  }
}

QWidget* TImage3D::Display(QWidget* w) {
  if (sectionImage) {
    sectionImage->windowTag = tagNumber;
    SetCurrentPosition(currentSection);
  } else {
    MakeSectionImage(angle);
    if (!sectionImage) return nullptr;
    sectionImage->windowTag = tagNumber;
  }
  // This runs TSectionImage::Display, which already sets the volume's window; the line below takes
  // the same window from the section. Returns null only if no section could be made or it got no
  // window.
  sectionImage->Display(w, nullptr);
  window = sectionImage->window;
  return window;
}

void TImage3D::ResetData() { RebuildSectionImage(angle); }

// Replaces the section image while the window stays open. The old image is deleted first, so an
// image window has to be given the new pointer before it paints again.
void TImage3D::RebuildSectionImage(float sectionAngle) {
  DropSectionImage();
  MakeSectionImage(sectionAngle);
  // With no window there is nothing to reconnect; the new section is then simply ready for
  // Display().
  if (!window || !sectionImage) return;
  sectionImage->windowTag = tagNumber;
  sectionImage->window = window;
  if (WindowKindOf(window) == kImageWindowKind) {
    sectionImage->isDisplayed = true;
    if (TImageWindowLink* link = ImageWindowLinkOf(window)) link->SetWindowImage(sectionImage);
    sectionImage->Update(true);
  }
  window->update();
}

void TImage3D::ShowPosition(int index) {
  SetCurrentPosition(index);
  // SetCurrentPosition may have made a new section image, so the window is given the current one
  // again before it is repainted.
  if (window && sectionImage && WindowKindOf(window) == kImageWindowKind) {
    if (TImageWindowLink* link = ImageWindowLinkOf(window)) link->SetWindowImage(sectionImage);
    window->update();
  }
}

// Writes the volume as an MRC file and returns true only if each byte was accepted and nobody
// cancelled. The name actually used may differ from path, since the extension can change.
bool TImage3D::Save(const QString& path) {
  if (!array) return false;
  TMRCFileHeader header;
  header.SetInt(1, nx);
  header.SetInt(2, ny);
  header.SetInt(3, nz);
  // Mode 4 is complex float and 2 is real float, the two forms in which the array is held, so
  // voxels are written without conversion. isComplex must agree with the array, whose own flag
  // sets the section length below.
  header.SetInt(4, isComplex ? 4 : 2);
  // The cell is divided into as many intervals as there are voxels, so cell over count gives the
  // voxel size, as the reading constructor computes it.
  header.SetInt(8, nx);
  header.SetInt(9, ny);
  header.SetInt(10, nz);
  // Lengths in nm are written as Angstrom.
  const float toAngstrom = (unitKind == kImageNanometre || unitKind == kImageReciprocalNanometre) ? 10.0f : 1.0f;
  header.SetFloat(11, sizeX * toAngstrom);
  header.SetFloat(12, sizeY * toAngstrom);
  header.SetFloat(13, sizeZ * toAngstrom);
  if (dataKind == kSTEMData) SetSTEMLabels(header);
  QFileInfo info(path);
  QString target = path;
  const QString fileName = info.fileName();
  // Only the text after the last dot counts: "map" and "map.tif" both become "map.mrc", while
  // "map.mrcs" and "map.MRC" are kept.
  const int dot = fileName.lastIndexOf('.');
  if (dot < 0)
    target += QStringLiteral(".mrc");
  else if (!fileName.mid(dot + 1).contains(QStringLiteral("mrc"), Qt::CaseInsensitive))
    target = info.dir().filePath(fileName.left(dot) + QStringLiteral(".mrc"));
  QFile file(target);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  // A write may accept fewer bytes than asked, so each count is compared with the full length.
  bool ok = file.write(reinterpret_cast<const char*>(header.header), TMRCFileHeader::kSize) == TMRCFileHeader::kSize;
  // Section by section, so that a long write shows progress and can stop.
  const qint64 sectionBytes = qint64(nx) * ny * (array->isComplex ? 2 : 1) * qint64(sizeof(float));
  TVolumeProgress progress(QStringLiteral("Writing %1").arg(QFileInfo(target).fileName()), nz);
  for (int z = 0; ok && z < nz; ++z) {
    ok = file.write(reinterpret_cast<const char*>(SectionData(z)), sectionBytes) == sectionBytes;
    // A cancel is treated like a write error and ends the loop.
    ok = ok && progress.Step(z + 1);
  }
  // Buffered bytes can still fail to reach the disk, so the flush counts towards success.
  ok = ok && file.flush();
  file.close();
  // A file that was cut short is removed, so it can't later pass for a whole volume.
  if (!ok) file.remove();
  return ok;
}
