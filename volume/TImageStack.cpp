/*
 * Keeps a series of equally sized images as a list of slices and shows them one at a time in one
 * window. A stack is filled from an MRC file, a volume, another stack or a box cut from one, and
 * these routes all end in AddImage, which checks the slice and hands it to the list. Slices point
 * back to their stack, so arrow keys, the context menu and saving on a slice can act on the whole.
 * The stack holds the window, currentPosition and currentImage: a move sets the position, then
 * Display draws that slice, opening a window if there is none.
 */
#include "volume/TImageStack.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QAction>
#include <QContextMenuEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QMenu>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "core/TObjectWindow.h"
#include "core/UserMessages.h"
#include "image/ImageScreen.h"
#include "image/ImageWriters.h"
#include "image/TMRCFileHeader.h"
#include "image/TSerFile.h"
#include "volume/MRCData.h"
#include "volume/TImage3D.h"
#include "volume/MRCStackHeader.h"
#include "volume/VolumeProgress.h"
#include "volume/VolumeViews.h"

namespace {

constexpr uint32_t kImageWindowKind = FourCC("iwnd");
constexpr uint32_t kGraphWindowKind = FourCC("igrf");

QString FileNameOf(const QString& path) { return QFileInfo(path).fileName(); }

// Points a window that shows one image at the slice.
void HandToWindow(QWidget* window, TImage* slice) {
  if (TImageWindowLink* link = ImageWindowLinkOf(window)) link->SetWindowImage(slice);
}

// The number is the stack's current position counted from 1, taken when the text is made: position
// 4 reads "ImageStack Position 5". Without a stack it reads 1.
void SetSliceInfo(TStackImage* slice, const TImageStack* stack) {
  char text[64];
  std::snprintf(text, sizeof text, "ImageStack Position %d", stack ? stack->currentPosition + 1 : 1);
  slice->SetInfo(text);
}

}  // namespace

// Null for a null image, for an image that is not a slice, and for a slice that belongs to no
// stack.
TImageStack* StackOf(const TImage* image) {
  const TStackImage* slice = dynamic_cast<const TStackImage*>(image);
  return slice ? slice->stack : nullptr;
}

// ---------------------------------------------------------------- slices

void TStackImage::InitSlice(TImageStack* owner) {
  // Runs in the constructors' bodies, after the TImage part is built, so these values replace what
  // the base set. Naming the owner does not list the slice; AddImage does that.
  objectType = kKind;
  axisAngle = 90.0f;
  stack = owner;
  volumeOwner = owner;
}

TStackImage::TStackImage(TImageStack* owner, int w, int h, ImageDataType type) : TImage(w, h, nullptr, 90.0f, type) {
  InitSlice(owner);
  SetSliceInfo(this, owner);
}

TStackImage::TStackImage(TImageStack* owner, int w, int h, const void* data, ImageDataType type)
    : TImage(w, h, data, 90.0f, type) {
  InitSlice(owner);
  SetSliceInfo(this, owner);
}

// Built as a 0 x 0 image first, so all that the base derives from its size has to be set again
// here from the array moved in.
TStackImage::TStackImage(TImageStack* owner, TArray&& values)
    : TImage(0, 0, nullptr, 90.0f, values.complex ? kComplexFloatData : kFloatData) {
  // A file's values go straight into the slice: no zero fill, no copy.
  delete pixelArray;
  // Cleared before the allocation: if new throws, the TImage part is still destroyed and must not
  // find the pointer deleted above.
  pixelArray = nullptr;
  pixelArray = new TArray(std::move(values));
  width = int16_t(pixelArray->width);
  height = int16_t(pixelArray->height);
  sizeX = float(width);
  sizeY = float(height);
  bounds = DisplayRectangle();
  isComplex = pixelArray->complex;
  // Points into the array's own buffer, so it has to be set again whenever pixelArray is replaced.
  pixels = pixelArray->data;
  // A single row is drawn as a graph: 512 x 1 real values give kDisplayRealRowGraph, 512 x 2 an
  // image window.
  displayMode = height == 1 ? (isComplex ? kDisplayComplexRowGraph : kDisplayRealRowGraph) : kDisplayImageWindow;
  InitSlice(owner);
  SetSliceInfo(this, owner);
}

TStackImage::TStackImage(const TImage* image, TImageStack* owner) : TImage(image, nullptr) {
  InitSlice(owner);
  if (owner) SetSliceInfo(this, owner);
}

TStackImage::TStackImage(const TImage* image, const TRect* part) : TImage(image, part) {
  InitSlice(nullptr);
  SetSliceInfo(this, nullptr);
}

TStackImage::TStackImage(int w, int h, const void* data, ImageDataType type) : TImage(w, h, data, 90.0f, type) {
  InitSlice(nullptr);
  SetInfo("StackImage");
  if (info) info->owner = this;
}

// The stack must not keep a pointer to a deleted slice. This reads through stack, so a stack that
// goes first has to clear the slice's pointer, as ~TImageStack does.
TStackImage::~TStackImage() {
  if (stack && stack->currentImage == this) stack->currentImage = nullptr;
}

// Takes the other image's contents but not its place: the slice stays with the stack it had,
// whatever the base assignment copied.
TStackImage& TStackImage::operator=(const TStackImage& other) {
  if (this == &other) return *this;
  TImageStack* keep = stack;
  TImage::operator=(other);
  objectType = kKind;
  stack = keep;
  volumeOwner = keep;
  return *this;
}

// The copy names the same stack but is not in its list until it is given to AddImage.
TImage* TStackImage::Copy() { return new TStackImage(this, stack); }

bool TStackImage::Display(QWidget* w, TRect* part) {
  const bool shown = TImage::Display(w, part);
  // The first slice to get a window passes it to the stack, which then shows the other slices
  // there too.
  if (stack && !stack->window && window) stack->window = window;
  return shown;
}

bool TStackImage::keyPressEvent(QKeyEvent* e) {
  const int key = e->key();
  const bool next = key == Qt::Key_Up || key == Qt::Key_Right;
  const bool previous = key == Qt::Key_Down || key == Qt::Key_Left;
  // Other keys (deleting a line trace) are the image's own.
  if ((!next && !previous) || !stack || stack->Count() == 0) return TImage::keyPressEvent(e);
  const int n = stack->Count();
  // Steps wrap round at both ends: with 5 slices, next from position 4 gives 5 and so 0, previous
  // from 0 gives -1 and so 4. SetCurrentPosition would clamp instead, hence the wrap comes first.
  int position = stack->currentPosition + (next ? 1 : -1);
  if (position >= n) position = 0;
  if (position < 0) position = n - 1;
  TImageStack* owner = stack;
  owner->SetCurrentPosition(position);
  owner->Display();
  Update(true);
  if (window) window->update();
  return true;
}

namespace {
// Numbered from 1 because an action without data reads as 0, which then falls to the default case
// and does nothing.
enum StackMenuChoice { kStackRenderChoice = 1, kStackSurfaceChoice = 2 };
}  // namespace

// The menu has no parent, so the caller owns it and must delete it.
QMenu* TStackImage::MakeContextMenu() {
  auto* menu = new QMenu;
  AddVolumeViewEntries(menu, kStackRenderChoice, kStackSurfaceChoice);
  return menu;
}

void TStackImage::ActOnContextMenu(QAction* chosen) {
  if (!chosen || !stack) return;
  switch (chosen->data().toInt()) {
    case kStackRenderChoice:
      if (QWidget* view = volumeRenderImage(stack)) view->show();
      break;
    case kStackSurfaceChoice:
      if (QWidget* view = surfaceRenderImage(stack)) view->show();
      break;
    default:
      break;
  }
}

bool TStackImage::contextMenuEvent(QContextMenuEvent*) {
  if (!window || !stack) return false;
  // Held to the end of the event, so the menu outlives the reading of the chosen action in
  // ActOnContextMenu.
  std::unique_ptr<QMenu> menu(MakeContextMenu());
  QAction* chosen = RunImageMenu(menu.get(), QCursor::pos());
  ActOnContextMenu(chosen);
  return true;
}

// The caller's buffer must hold TObjectInfo::kTextSize bytes; a longer text is cut there. The name
// goes through Latin-1, so characters outside it are lost.
void TStackImage::GetObjectInfoText(char* text) {
  const QByteArray latin = name.toLatin1();
  std::snprintf(text, TObjectInfo::kTextSize, "ImageStack Position %d: \n%s\nWidth=%d\nHeight=%d\nDepth=%d",
                stack ? stack->currentPosition + 1 : 1, latin.constData(), int(width), int(height),
                stack ? stack->Count() : 1);
}

// Kind 7 writes the whole stack through TImageStack::Save, which may change the suffix in path and
// makes no use of convert. Other kinds, or a slice without a stack, save this one image.
bool TStackImage::DoSaveAs(QString& path, ImageFileType kind, bool convert) {
  if (kind == 7 && stack) return stack->Save(path);
  return TImage::DoSaveAs(path, kind, convert);
}

bool TStackImage::Save() {
  if (fileType != 7 || !stack) return TImage::Save();
  if (filePath.isEmpty()) return false;
  QString path = filePath;
  if (!stack->Save(path)) return false;
  modified = false;
  return true;
}

// ---------------------------------------------------------------- the stack

TImageStack::TImageStack(const QString& path) {
  // A constructor cannot return a failure, so the early returns leave a stack with no slices and
  // no file path: callers can tell by Count() being 0.
  TMRCFileHeader header;
  if (!header.Read(path)) {
    const QFileInfo info(path);
    if (info.exists() && info.isReadable() && info.size() < TMRCFileHeader::kSize)
      PutMessage(QStringLiteral("%1 is too short for an MRC file: it has no header of 1024 bytes.").arg(FileNameOf(path)));
    return;
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    PutMessage(QStringLiteral("Unable to open %1").arg(path));
    return;
  }
  // Filled in by CheckMRCHeader with the place where the section data begins, which the seek below
  // goes to.
  int64_t start = 0;
  if (!CheckMRCHeader(header, path, file.size(), &start)) return;
  const int32_t nx = header.nx(), ny = header.ny(), nz = header.nz(), mode = header.mode();
  const bool complex = TMRCFileHeader::ModeIsComplex(mode);
  const int64_t valuesPerSection = int64_t(nx) * ny;
  // The size in memory, not in the file: values are held as 4-byte floats, two for a complex one.
  // The 64-bit first factor keeps the products from overflowing: 2000 x 2000 x 600 real values
  // need 9,600,000,000 bytes.
  const int64_t sliceBytes = valuesPerSection * (complex ? 8 : 4);
  if (!EnoughMemoryFor(sliceBytes * nz, QStringLiteral("Reading %1").arg(FileNameOf(path)))) return;
  // Each slice is an image object of its own: many small sections cost far
  // more than their values.
  QString why;
  if (!SeriesFitsInMemory(FileNameOf(path), nz, valuesPerSection * (complex ? 2 : 1), &why)) {
    PutMessage(why);
    return;
  }

  if (RecogniseSTEMLabels(header)) {
    stackKind = kSTEMStack;
    // There is one gap fewer than there are sections: a cellZ of 100 over 51 sections gives a step
    // of 2. A single section has no gap and would divide by zero.
    if (nz > 1) sliceStep = header.cellZ() / float(nz - 1);
  }
  TVolumeProgress progress(QStringLiteral("Reading %1").arg(FileNameOf(path)), nz);
  try {
    // One seek is enough, as the sections are read one after another from here. The throw goes to
    // the std::exception handler below, which empties the stack and reports.
    if (!file.seek(start)) throw std::runtime_error("seek");
    for (int z = 0; z < nz; ++z) {
      // Each section straight into its slice's buffer.
      TArray values = TArray::Unfilled(nx, ny, complex ? kComplexArray : kRealArray);
      if (!ReadMRCValues(file, header, valuesPerSection, values.data)) {
        PutMessage(QStringLiteral("%1 could not be read whole.").arg(FileNameOf(path)));
        RemoveAllObjects();
        return;
      }
      auto slice = std::make_unique<TStackImage>(this, std::move(values));
      slice->pixelArray->MarkStatisticsChanged();
      const bool cell = std::isfinite(header.cellX()) && std::isfinite(header.cellY());
      // Told once, at the first section, not for each one.
      if (!cell && z == 0)
        PutMessage(QStringLiteral("The cell of %1 is not a finite number; the images are shown in pixels.").arg(FileNameOf(path)));
      slice->sizeX = cell ? header.cellX() : float(nx);
      slice->sizeY = cell ? header.cellY() : float(ny);
      // The cell is the length of the whole side, so a cellX of 512 over 256 pixels gives 2 per
      // pixel. Without a finite cell a pixel counts as 1.
      slice->scaleX = cell ? header.cellX() / float(nx) : 1.0f;
      slice->scaleY = cell ? header.cellY() / float(ny) : 1.0f;
      slice->unitKind = cell ? kImageAngstrom : kImagePixels;
      slice->UpdateCalibrationUnitString();
      slice->SetFilePath(path);
      slice->fileType = 7;
      slice->modified = false;  // as the file holds it: each slice the arrows show, too
      // The list owns the slice only once AddImage has returned true; until the release below, the
      // unique_ptr deletes it on a refusal or an exception.
      if (!AddImage(slice.get())) {
        RemoveAllObjects();
        return;
      }
      slice.release();
      // A false Step ends the reading, and the sections read so far are dropped: the stack is
      // either whole or empty.
      if (!progress.Step(z + 1)) {
        RemoveAllObjects();
        return;
      }
    }
  } catch (const std::bad_alloc&) {
    // This handler has to stand before the one for std::exception, the base of bad_alloc. Dropping
    // the slices first also frees memory for showing the message.
    RemoveAllObjects();
    PutMessage(QStringLiteral("Out of Memory"));
    return;
  } catch (const std::exception&) {
    RemoveAllObjects();
    PutMessage(QStringLiteral("%1 could not be read whole.").arg(FileNameOf(path)));
    return;
  }
  SetFilePath(path);
}

TImageStack::TImageStack(TImageStack* source, const TRect* part) {
  if (!source) return;
  currentPosition = source->currentPosition;
  try {
    for (int i = 0; i < source->Count(); ++i) {
      TStackImage* s = source->Slice(i);
      if (!s) continue;
      std::unique_ptr<TImage> cut = std::make_unique<TImage>(s, part);
      auto slice = std::make_unique<TStackImage>(cut.get(), this);
      if (AddImage(slice.get())) slice.release();
    }
  } catch (...) {
    // The destructor does not run for an object whose constructor throws, so the slices are
    // removed here before the exception goes on.
    RemoveAllObjects();
    throw;
  }
}

TImageStack::TImageStack(TImageStack* source, const Volume* box) {
  if (!source) return;
  currentPosition = source->currentPosition;
  TStackImage* first = source->Slice(0);
  if (!first) return;
  // Without a box these limits and the null part copy the source's full range of slices, each one
  // whole.
  int front = 0, back = source->Count() - 1;
  std::unique_ptr<TRect> part;
  if (box) {
    // Right, bottom and back are inclusive here: the cut ends one past them.
    if (box->left < 0 || box->top < 0 || box->front < 0 || box->right < box->left || box->bottom < box->top ||
        box->back < box->front || box->right >= first->width || box->bottom >= first->height ||
        box->front >= source->Count()) {
      PutMessage(QStringLiteral("The box (%1, %2, %3)-(%4, %5, %6) does not lie inside the %7 x %8 x %9 stack.")
                     .arg(box->left).arg(box->top).arg(box->front)
                     .arg(box->right).arg(box->bottom).arg(box->back)
                     .arg(first->width).arg(first->height).arg(source->Count()));
      return;
    }
    front = box->front;
    // Unlike right and bottom, a back beyond the last slice is not refused but drawn in: with 10
    // slices, front 7 and back 20 give slices 7 to 9.
    back = std::min(box->back, source->Count() - 1);
    // TRect ends one past its last pixel: left 10 and right 19 become 10 to 20, a cut 10 pixels
    // wide.
    part = std::make_unique<TRect>(box->left, box->top, box->right + 1, box->bottom + 1);
  }
  try {
    for (int i = front; i <= back; ++i) {
      TStackImage* s = source->Slice(i);
      if (!s) continue;
      auto cut = std::make_unique<TImage>(s, part.get());
      auto slice = std::make_unique<TStackImage>(cut.get(), this);
      if (AddImage(slice.get())) slice.release();
    }
  } catch (...) {
    RemoveAllObjects();
    throw;
  }
}

TImageStack::TImageStack(TImage3D* volume) {
  if (!volume || !volume->array) return;
  sliceStep = volume->scaleZ;
  try {
    for (int z = 0; z < volume->nz; ++z) {
      std::unique_ptr<TImage> section(volume->GetImage(z));
      // A missing section ends the stack instead of being skipped, so that the slices stay evenly
      // spaced by sliceStep.
      if (!section) break;
      auto slice = std::make_unique<TStackImage>(section.get(), this);
      if (AddImage(slice.get())) slice.release();
    }
  } catch (...) {
    RemoveAllObjects();
    throw;
  }
}

TImageStack::~TImageStack() {
  currentImage = nullptr;
  // Slices still naming this stack while the list deletes them must not call back.
  for (int i = 0; i < count; ++i)
    if (TStackImage* s = Slice(i)) {
      s->stack = nullptr;
      s->volumeOwner = nullptr;
    }
  RemoveAllObjects();
}

TImageStack& TImageStack::operator=(const TImageStack& other) {
  // Without this check, assigning a stack to itself would empty it before the copying starts.
  if (this == &other) return *this;
  RemoveAllObjects();
  currentPosition = 0;
  currentImage = nullptr;
  // The copy does not share the other's window: its next Display opens one of its own.
  window = nullptr;
  name.clear();
  for (int i = 0; i < other.count; ++i) {
    TStackImage* s = const_cast<TImageStack&>(other).Slice(i);
    if (!s) continue;
    auto slice = std::make_unique<TStackImage>(s, this);
    if (AddImage(slice.get())) slice.release();
  }
  return *this;
}

// Null when the entry is not a TStackImage, so callers test the result.
TStackImage* TImageStack::Slice(int index) { return dynamic_cast<TStackImage*>(GetListObject(index)); }

// On true the list owns the object; on false nothing has changed and the caller still owns it.
bool TImageStack::AddImage(TObject* object) {
  TStackImage* slice = dynamic_cast<TStackImage*>(object);
  if (!slice || !slice->pixelArray) {
    PutMessage(QStringLiteral("Only image stack slices can be added to an image stack."));
    return false;
  }
  if (slice->ownerList) {  // listed already (here or in another stack): two lists would delete it twice
    PutMessage(QStringLiteral("The image is a slice of an image stack already; add a copy instead."));
    return false;
  }
  // The first slice sets width, height and kind for the rest, as Save writes them all under one
  // header. A 512 x 512 complex image is refused by a stack of 512 x 512 real ones.
  if (TStackImage* first = Slice(0)) {
    const TArray& a = *first->pixelArray;
    const TArray& b = *slice->pixelArray;
    if (a.width != b.width || a.height != b.height || bool(a.complex) != bool(b.complex)) {
      PutMessage(QStringLiteral("A %1 x %2 %3 image cannot join an image stack of %4 x %5 %6 slices.")
                     .arg(b.width)
                     .arg(b.height)
                     .arg(b.complex ? QStringLiteral("complex") : QStringLiteral("real"))
                     .arg(a.width)
                     .arg(a.height)
                     .arg(a.complex ? QStringLiteral("complex") : QStringLiteral("real")));
      return false;
    }
  }
  // The list adds at its head, which is the last index counted from the first added.
  AddObject(slice);
  slice->stack = this;
  slice->volumeOwner = this;
  slice->objectType = TStackImage::kKind;
  SetSliceInfo(slice, this);
  return true;
}

void TImageStack::SetFilePath(const QString& path) {
  filePath = path;
  name = QFileInfo(path).fileName();
}

// Draws only into a window the stack already has, and only if it is of the image or graph kind; it
// opens none.
void TImageStack::ShowSlice(TStackImage* slice) {
  if (!window || !slice) return;
  const uint32_t kind = WindowKindOf(window);
  if (kind != kImageWindowKind && kind != kGraphWindowKind) return;
  slice->TImage::Display(window, nullptr);
  HandToWindow(window, slice);
  if (kind == kImageWindowKind) {
    window->activateWindow();
    window->update();
  }
  slice->Update(true);
}

// Out of range positions are clamped: with 5 slices, 9 becomes 4 and -3 becomes 0. An empty stack
// is left as it is.
void TImageStack::SetCurrentPosition(int position) {
  if (count == 0) return;
  if (position < 0) position = 0;
  if (position >= count) position = count - 1;
  currentPosition = position;
  currentImage = Slice(position);
  ShowSlice(currentImage);
}

// SetCurrentPosition alone shows nothing while there is no window; the Display after it opens one.
void TImageStack::ShowPosition(int index) {
  SetCurrentPosition(index);
  Display();
}

void TImageStack::Display() {
  // Looked up afresh, since the slice last shown may have been deleted and currentImage cleared.
  currentImage = Slice(currentPosition);
  if (!currentImage) return;
  if (window) {
    const uint32_t kind = WindowKindOf(window);
    if (kind != kImageWindowKind && kind != kGraphWindowKind) return;
    currentImage->Display(window, nullptr);
    HandToWindow(window, currentImage);
    if (kind == kImageWindowKind) window->activateWindow();
    if (!name.isEmpty()) currentImage->SetName(name);
    window->update();
    return;
  }
  if (!name.isEmpty()) currentImage->SetName(name);
  if (!currentImage->Display(nullptr, nullptr)) return;
  // The slice opened a window of its own; keeping it here makes later moves reuse it.
  window = currentImage->window;
  if (!name.isEmpty()) currentImage->SetName(name);
}

// Set on the slices and not just the one in view, so that stepping through the stack keeps the
// same scale.
void TImageStack::DisplayLogScale(bool on) {
  logScale = on;
  for (int i = 0; i < count; ++i)
    if (TStackImage* s = Slice(i)) {
      s->logDisplay = on;
      s->Update(true);
    }
}

void TImageStack::SetMeanIsZero(bool on) {
  for (int i = 0; i < count; ++i)
    if (TStackImage* s = Slice(i)) {
      s->meanIsZero = on;
      s->Update(true);
    }
}

bool TImageStack::Save(QString& path) {
  TMRCFileHeader header;
  if (!MakeMRCStackHeader(this, header)) return false;
  QString target = path;
  const QFileInfo info(target);
  const QString suffix = info.suffix();
  // A name without a suffix gets one, any suffix containing "mrc" is kept, others are replaced:
  // "run" and "run.st" both become "run.mrc", while "run.mrcs" and "run.MRC" stay.
  if (suffix.isEmpty())
    target += QStringLiteral(".mrc");
  else if (!suffix.contains(QLatin1String("mrc"), Qt::CaseInsensitive))
    target = target.left(target.size() - suffix.size()) + QStringLiteral("mrc");
  const TArray& first = *Slice(0)->pixelArray;
  const int64_t sliceFloats = first.FloatCount();
  TImageFileSink sink(target);
  if (!sink.Open() || !sink.Write(header.header, TMRCFileHeader::kSize)) return false;
  TVolumeProgress progress(QStringLiteral("Writing %1").arg(FileNameOf(target)), count);
  for (int i = 0; i < count; ++i) {
    TStackImage* s = Slice(i);
    // Every slice is written at the first one's size: a slice that differs would misplace all after it.
    if (!s || !s->pixelArray || s->pixelArray->FloatCount() != sliceFloats) {
      PutMessage(QStringLiteral("%1 was not written: slice %2 differs in size or kind from the first.")
                     .arg(FileNameOf(target))
                     .arg(i + 1));
      return false;
    }
    if (!sink.Write(s->pixelArray->data, size_t(sliceFloats) * sizeof(float))) return false;
    if (!progress.Step(i + 1)) return false;
  }
  if (!sink.Commit()) return false;
  // Changed only after the commit, so a failed save leaves the caller's path as it was.
  path = target;
  return true;
}

// Writes one file per slice, numbered from 1 by place in the stack: "run.a.tif" gives
// "run.a_001.tif", "run.a_002.tif" and so on, and slice 1000 gets "_1000". A slice passed over
// leaves its number unused. The caller's path is not changed.
bool TImageStack::SaveSeries(QString& path, ImageFileType kind, bool tiff) {
  if (count == 0) return false;
  const QFileInfo info(path);
  const QString folder = info.absolutePath(), base = info.completeBaseName(), suffix = info.suffix();
  TVolumeProgress progress(QStringLiteral("Writing %1").arg(info.fileName()), count);
  for (int i = 0; i < count; ++i) {
    TStackImage* s = Slice(i);
    if (!s || !s->pixelArray) continue;
    QString file = folder + QLatin1Char('/') + base + QString::asprintf("_%03d", i + 1) + QLatin1Char('.') + suffix;
    // The TIFF series asks for 16-bit values; the other keeps floats, real or complex as the slice
    // is.
    const ImageDataType type = tiff ? kUInt16Data : (s->pixelArray->complex ? kComplexFloatData : kFloatData);
    if (!s->Save(file, type, false, kind)) {
      PutMessage(QStringLiteral("Could not write %1.").arg(QDir::toNativeSeparators(file)));
      return false;
    }
    // Stopping here leaves the files already written, as each was saved on its own.
    if (!progress.Step(i + 1)) return false;
  }
  return true;
}

bool TImageStack::SaveAsImageSeries(QString& path) { return SaveSeries(path, 2, false); }
bool TImageStack::SaveAsTIFFImageSeries(QString& path) { return SaveSeries(path, 4, true); }
