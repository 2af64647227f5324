#include "volume/Volumes.h"

#include <memory>
#include <new>
#include <stdexcept>

#include "core/UserMessages.h"
#include "image/ImageFiles.h"
#include "image/TSerFile.h"
#include "volume/TImage3D.h"
#include "volume/TImageStack.h"

namespace {

// An MRC file of several sections as a stack: its first slice, owned by the stack.
TImage* OpenMRCStack(const QString& path) {
  auto stack = std::make_unique<TImageStack>(path);
  if (stack->Count() == 0) return nullptr;
  TStackImage* first = stack->Slice(0);
  stack->currentImage = first;
  first->SetName(stack->name);
  stack.release();  // the first slice's window (or whoever takes it) deletes it through its owner
  return first;
}

// A series of the DM3 and SER readers becomes a stack. All slices are checked
// first: a series that cannot form one stack stays the reader's. Past the
// checks the stack takes the series over: each image is deleted as soon as its
// slice exists, so the series is never held twice, and the vector is emptied
// whatever happens (the caller must not hand on an image of it).
TImage* GatherSeries(const QString& name, std::vector<TImage*>& slices) {
  if (slices.empty()) return nullptr;
  const TImage* first = slices.front();
  for (const TImage* s : slices)
    if (!s || !s->pixelArray || !first->pixelArray || s->pixelArray->width != first->pixelArray->width ||
        s->pixelArray->height != first->pixelArray->height || s->pixelArray->complex != first->pixelArray->complex)
      return nullptr;
  std::vector<TImage*> series;
  series.swap(slices);
  auto stack = std::make_unique<TImageStack>();
  size_t taken = 0;
  try {
    for (; taken < series.size(); ++taken) {
      TImage* s = series[taken];
      auto slice = std::make_unique<TStackImage>(s, stack.get());
      // A copy starts without the reader's name and file: every slice keeps them.
      if (s->hasFile) slice->SetFilePath(s->filePath);
      slice->SetName(s->name);
      slice->fileType = s->fileType;
      slice->sourceFormat = s->sourceFormat;
      slice->modified = s->modified;
      if (!stack->AddImage(slice.get())) break;
      slice.release();
      delete s;
      series[taken] = nullptr;
    }
  } catch (const std::bad_alloc&) {
    PutMessage(QStringLiteral("Out of Memory"));
  } catch (const std::exception&) {
    PutMessage(QStringLiteral("The images of %1 could not be gathered into a stack.").arg(name));
  }
  if (taken < series.size()) {
    for (TImage* s : series) delete s;
    return nullptr;  // the stack and the slices it holds go with it
  }
  stack->name = name;
  TStackImage* head = stack->Slice(0);
  if (!head) return nullptr;
  stack->currentImage = head;
  stack.release();
  return head;
}

// An MRC file of several sections as a volume: its section image, which the
// window deletes with the volume through its owner.
TImage* OpenMRCVolume(const QString& path) {
  auto volume = std::make_unique<TImage3D>(path);
  TSectionImage* section = volume->sectionImage;
  if (!section) return nullptr;
  volume.release();
  return section;
}

}  // namespace

void InstallVolumes() {
  SetMRCVolumeOpener(OpenMRCVolume);
  SetMRCStackOpener(OpenMRCStack);
  SetImageSeriesStackHook(GatherSeries);
}
