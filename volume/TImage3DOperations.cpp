// What the user does with a shown section (keys, context menu, saving) and the
// operations between volumes: assignment, arithmetic, writing one section, and
// the reductions of a complex volume to real ones.

#include <QAction>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QSettings>
#include <cmath>
#include <cstring>
#include <memory>

#include "core/UserMessages.h"
#include "image/ImageScreen.h"
#include "volume/TImage3D.h"
#include "volume/VolumeViews.h"

namespace {

// The values travel as the data of the menu's actions and come back through toInt in
// ActOnContextMenu. They start at 1 because an action without data reads as 0, which must match no
// choice.
enum MenuChoice {
  kSaveChoice = 1,
  kRenderChoice = 2,
  kSurfaceChoice = 3,
  kRotateXChoice = 4,
  kRotateYChoice = 5,
  kRotateZChoice = 6
};

}  // namespace

// ---------------------------------------------------------------- section image

void TSectionImage::Draw(QPainter& p) { TImage::Draw(p); }
void TSectionImage::Draw(QPainter& p, TRect& target, bool keepAspect) { TImage::Draw(p, target, keepAspect); }
void TSectionImage::Draw(QPainter& p, TRect& source, TRect& target, bool keepAspect) {
  TImage::Draw(p, source, target, keepAspect);
}

// Returns true for each arrow key, even when there is nothing to step through, so the arrows never
// reach the image.
bool TSectionImage::keyPressEvent(QKeyEvent* e) {
  const int key = e->key();
  const bool next = key == Qt::Key_Up || key == Qt::Key_Right;
  const bool previous = key == Qt::Key_Down || key == Qt::Key_Left;
  // Others go to the image (a line trace goes with Delete); it takes no
  // arrows there, so stepping wins over moving a trace.
  if (!next && !previous) return TImage::keyPressEvent(e);
  // A volume without sections has no position to go to. The test also keeps the modulo below from
  // dividing by zero.
  if (!volume || volume->nz < 1) return true;
  TImage3D* owner = volume;
  // With nz = 5, a step forward from section 4 gives (4 + 1) % 5 = 0, and a step back from section
  // 0 gives 4.
  const int n = next ? (owner->currentSection + 1) % owner->nz
                     : (owner->currentSection == 0 ? owner->nz - 1 : owner->currentSection - 1);
  // Through the volume: a window showing it is handed the section and repainted.
  owner->ShowPosition(n);
  return true;
}

// Builds the entries only. Each one carries its MenuChoice as data, so ActOnContextMenu never has
// to compare the translated texts.
QMenu* TSectionImage::MakeContextMenu() {
  auto* menu = new QMenu;
  menu->setToolTipsVisible(true);
  menu->addAction(QMenu::tr("Save Image As MRC File..."))->setData(kSaveChoice);
  menu->addSeparator();
  // The two view entries are added elsewhere, so the numbers they must carry are handed over.
  AddVolumeViewEntries(menu, kRenderChoice, kSurfaceChoice);
  menu->addSeparator();
  menu->addAction(QMenu::tr("Rotate Volume About X Axis..."))->setData(kRotateXChoice);
  menu->addAction(QMenu::tr("Rotate Volume About Y Axis..."))->setData(kRotateYChoice);
  menu->addAction(QMenu::tr("Rotate Volume About Z Axis..."))->setData(kRotateZChoice);
  return menu;
}

// Does nothing for a null action, which is what a menu closed without a choice gives.
void TSectionImage::ActOnContextMenu(QAction* chosen) {
  if (!chosen || !volume) return;
  // Kept in a local because a rotation ends the life of this section image, while the volume lives
  // on.
  TImage3D* owner = volume;
  const QString folder =
      QSettings().value(QStringLiteral("structurefile/opendirectory"), QDir::homePath()).toString();
  // Only the last suffix is dropped: a volume named "a.b.mrc" is offered as "a.b", and the save
  // case appends ".mrc" again.
  const QString defaultPath = folder + QLatin1Char('/') + QFileInfo(owner->name).completeBaseName();
  switch (chosen->data().toInt()) {
    case kSaveChoice: {
      TFileDialogRequest request;
      request.caption = QStringLiteral("Save File as MRC File...");
      request.directory = defaultPath + QStringLiteral(".mrc");
      request.filter = QStringLiteral("*.mrc");
      request.defaultSuffix = QStringLiteral("mrc");
      const QString file = GetSaveFileName(request);
      // A failed write is said: the user chose a file and expects it.
      if (!file.isEmpty() && !owner->Save(file)) PutMessage(QStringLiteral("Unable to write %1").arg(file));
      break;
    }
    case kRenderChoice:
      if (QWidget* view = volumeRenderImage(owner)) view->show();
      break;
    case kSurfaceChoice:
      if (QWidget* view = surfaceRenderImage(owner)) view->show();
      break;
    case kRotateXChoice:
    case kRotateYChoice:
    case kRotateZChoice: {
      double degrees = 90.0;
      // A dialog that returns false, or an angle that is infinite or not a number, leaves the
      // volume unturned.
      if (!GetFloat("Rotation angle [degrees]", &degrees) || !std::isfinite(degrees)) break;
      // The rotation replaces this section image: nothing of it is touched afterwards.
      const int choice = chosen->data().toInt();
      if (choice == kRotateXChoice) owner->RotateAboutX(float(degrees));
      else if (choice == kRotateYChoice) owner->RotateAboutY(float(degrees));
      else owner->RotateAboutZ(float(degrees));
      return;
    }
    default:
      break;
  }
}

// After ActOnContextMenu this object may be gone, so only locals are used from there on. The menu
// owns the chosen action and therefore has to outlive that call.
bool TSectionImage::contextMenuEvent(QContextMenuEvent*) {
  if (!window) return false;
  std::unique_ptr<QMenu> menu(MakeContextMenu());
  QAction* chosen = RunImageMenu(menu.get(), QCursor::pos());
  ActOnContextMenu(chosen);
  return true;
}

bool TSectionImage::DoSaveAs(QString& path, ImageFileType kind, bool convert) {
  // For this kind the convert flag plays no part, and a section without a volume reports failure.
  if (kind == 7) return volume ? volume->Save(path) : false;
  return TImage::DoSaveAs(path, kind, convert);
}

// ---------------------------------------------------------------- volume drawing

void TImage3D::Draw(QPainter& p, TRect& target, bool keepAspect) {
  // The qualified call runs the plain image drawing directly, without virtual dispatch. Without an
  // array there is no section image and nothing is drawn.
  if (TSectionImage* s = SectionImage()) s->TImage::Draw(p, target, keepAspect);
}

void TImage3D::Draw(QPainter& p, TRect& source, TRect& target, bool keepAspect) {
  if (TSectionImage* s = SectionImage()) s->TImage::Draw(p, source, target, keepAspect);
}

// ---------------------------------------------------------------- assignment and arithmetic

TImage3D& TImage3D::operator=(const TImage3D& other) {
  // Assigning a volume to itself, or from one without voxels, changes nothing at all.
  if (&other == this || !other.array) return *this;
  // The copy first: a failed allocation leaves this volume as it was.
  auto voxels = std::make_unique<TArray3D>(*other.array);
  SetSizes(other.nx, other.ny, other.nz);
  sizeX = other.sizeX, sizeY = other.sizeY, sizeZ = other.sizeZ;
  scaleX = other.scaleX, scaleY = other.scaleY, scaleZ = other.scaleZ;
  unitKind = other.unitKind;
  UpdateCalibrationUnitString();
  isRealSpace = other.isRealSpace;
  isComplex = other.isComplex;
  // The weights belong to the voxels that are about to go. Without them Fill and EndFill refuse to
  // run until InitializeFill is called again.
  delete fillWeights;
  fillWeights = nullptr;
  currentSection = 0;
  DropSectionImage();
  delete array;
  array = voxels.release();
  RebuildSectionImage(90.0f);
  return *this;
}

namespace {

// Brings both operands into the same storage order, applies op to the arrays and takes the flags
// back from the result. When either volume has no array, op is skipped and only ResetData runs.
template <class Op>
TImage3D& Combine(TImage3D& self, const TImage3D& other, Op op) {
  if (self.array && other.array) {
    const TArray3D* operand = other.array;
    std::unique_ptr<TArray3D> reordered;
    if (self.isRealSpace != other.isRealSpace) {
      if (self.isRealSpace) {
        // This side is reordered in place and stays in reciprocal order after the operation.
        self.array->ConvertToReciprocalSpaceStorage();
      } else {
        // The other volume is read, not changed: its reordered voxels are a copy.
        reordered = std::make_unique<TArray3D>(*other.array);
        reordered->ConvertToReciprocalSpaceStorage();
        // From here op reads the copy, which reordered keeps alive until the function returns.
        operand = reordered.get();
      }
      self.isRealSpace = false;
      self.array->storageMode = kReciprocalSpaceStorage;
    }
    op(*self.array, *operand);
    // The operation may have turned a real array into a complex one, so the volume's flag follows
    // the array.
    self.isComplex = self.array->isComplex;
  }
  self.ResetData();
  return self;
}

}  // namespace

TImage3D& TImage3D::operator+=(const TImage3D& other) {
  return Combine(*this, other, [](TArray3D& a, const TArray3D& b) { a += b; });
}
TImage3D& TImage3D::operator-=(const TImage3D& other) {
  return Combine(*this, other, [](TArray3D& a, const TArray3D& b) { a -= b; });
}
TImage3D& TImage3D::operator*=(const TImage3D& other) {
  return Combine(*this, other, [](TArray3D& a, const TArray3D& b) { a *= b; });
}
TImage3D& TImage3D::operator/=(const TImage3D& other) {
  return Combine(*this, other, [](TArray3D& a, const TArray3D& b) { a /= b; });
}

// ---------------------------------------------------------------- one section

int TImage3D::SetImage(TImage* image, int z) {
  // Sizes are compared in their low 16 bits here, so widths 65537 and 1 would pass. The overload
  // below compares the full sizes of the pixel array, and also refuses a null one.
  if (!image || int16_t(image->width) != int16_t(nx) || int16_t(image->height) != int16_t(ny)) return 1;
  return SetImage(image->pixelArray, z);
}

int TImage3D::SetImage(const TArray* values, int z) {
  if (!array || !values || values->width != nx || values->height != ny) return 1;
  // A section of another kind would not fit; a z outside would write past the voxels.
  if (values->complex != array->isComplex || z < 0 || z >= nz) return 1;
  // One section in floats: 100 x 80 complex elements make 16000, so section 3 starts at float
  // 48000. The count is 64 bits wide, as the offset into a large volume can exceed an int.
  const int64_t floats = int64_t(nx) * ny * (array->isComplex ? 2 : 1);
  std::memcpy(array->data + z * floats, values->data, size_t(floats) * sizeof(float));
  // The section image looks at the same memory and sees the new values at once; only its
  // statistics are out of date.
  if (sectionImage) sectionImage->pixelArray->MarkStatisticsChanged();
  return 0;
}

// The image gets its own copy of the voxels, so changing it does not reach the volume.
TImage* TImage3D::GetImage(int z) const {
  if (!array || z < 0 || z >= nz || nx < 1 || ny < 1) return nullptr;
  // The volume's isComplex sizes both this image and the copy below, so it must agree with the
  // array's own flag.
  auto image = std::make_unique<TImage>(nx, ny, nullptr, 90.0f, isComplex ? kComplexFloatData : kFloatData);
  const int64_t floats = int64_t(nx) * ny * (isComplex ? 2 : 1);
  std::memcpy(image->pixelArray->data, array->data + z * floats, size_t(floats) * sizeof(float));
  image->pixelArray->storageMode = isRealSpace ? kRealSpaceStorage : kReciprocalSpaceStorage;
  image->pixelArray->MarkStatisticsChanged();
  image->pixels = image->pixelArray->data;
  image->realSpace = isRealSpace;
  return image.release();
}

// ---------------------------------------------------------------- reductions

namespace {

// Applies f(re, im) to each voxel and stores one float for it, so the result is real whatever the
// source is.
template <class F>
TImage3D* Reduce(const TImage3D* source, F f) {
  if (!source || !source->array) return nullptr;
  // Null voxels ask for a zeroed volume of the same size, and the loops below overwrite every
  // element.
  auto* result = new TImage3D(source->nx, source->ny, source->nz, nullptr, kFloatData, 90.0f, false);
  const TArray3D& a = *source->array;
  float* out = result->array->data;
  // A real volume has zero imaginary parts.
  if (a.isComplex) {
    // Complex voxels are stored as pairs: voxel i has its real part at 2i and its imaginary part
    // at 2i + 1.
    for (int64_t i = 0; i < a.voxelCount; ++i) out[i] = f(a.data[2 * i], a.data[2 * i + 1]);
  } else {
    for (int64_t i = 0; i < a.voxelCount; ++i) out[i] = f(a.data[i], 0.0f);
  }
  return result;
}

}  // namespace

// (3, 4) gives 5. For a real volume this is the absolute value.
TImage3D* Modulus(const TImage3D* volume) {
  return Reduce(volume, [](float re, float im) { return std::sqrt(re * re + im * im); });
}

// The imaginary axis is handled apart: asin(1) is a quarter turn, so (0, 2) gives pi/2, (0, -2)
// gives -pi/2 and (0, 0) gives 0. A negative real voxel gives pi.
TImage3D* Phase(const TImage3D* volume) {
  return Reduce(volume, [](float re, float im) {
    if (re == 0.0f) return im > 0.0f ? float(std::asin(1.0)) : im < 0.0f ? -float(std::asin(1.0)) : 0.0f;
    return std::atan2(im, re);
  });
}

// For a real volume the result has the same values as the source.
TImage3D* Real(const TImage3D* volume) {
  return Reduce(volume, [](float re, float) { return re; });
}

// For a real volume all results are 0.
TImage3D* Imaginary(const TImage3D* volume) {
  return Reduce(volume, [](float, float im) { return im; });
}

// The square of the modulus, without the root: (3, 4) gives 25.
TImage3D* Intensity(const TImage3D* volume) {
  return Reduce(volume, [](float re, float im) { return re * re + im * im; });
}
