// The image window's menu commands, its messages to and from other image
// windows, and the complex-display context menu.
#include <QAction>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMetaObject>
#include <QSettings>
#include <algorithm>
#include <memory>
#include <new>

#include "app/Printing.h"
#include "app/SharedMenus.h"
#include "app/TClipboard.h"
#include "app/TDisplayObjectList.h"
#include "core/Numerics.h"
#include "core/TObject.h"
#include "core/UserMessages.h"
#include "drawing/TAreaSelection.h"
#include "image/ImagePalettes.h"
#include "image/TImage.h"
#include "image/TImageVolumeOwner.h"
#include "imagewindow/ImageWindowTags.h"
#include "imagewindow/PasteDocuments.h"
#include "imagewindow/TImageWindow.h"

namespace {

constexpr const char* kImageFileFilter = "Image Files (*.dat *.ebn *.tif *.tiff *.mrc *.raw *.wav *.emd *.hdf *.h5)";

// The owning stack or volume decides when there is one, because a slice shown from it carries its
// own objectType; only an image without an owner is judged by itself. A null image counts as
// neither kind.
bool IsSliceOrSection(const TImage* image) {
  if (!image) return false;
  const TImageVolumeOwner* owner = VolumeOwnerOf(image);
  const uint32_t k = owner ? owner->ImageKind() : image->objectType;
  return k == FourCC("stkI") || k == FourCC("sect");
}

// The lookup can come back null, and then the call does nothing, so callers may name an action
// without checking that it exists.
void EnableAction(const char* name, bool on) {
  if (QAction* a = FindSharedAction(name)) a->setEnabled(on);
}

// Dereferences image, so the caller checks it first, as SaveImage does. The folder falls back to
// the home directory when the setting is absent. With folder F and an image named cell, the result
// is F/cell.mrc for a slice or section and F/cell.tif otherwise.
QString StartingPath(const TImage* image) {
  const QString folder =
      QSettings().value(QStringLiteral("images/opendirectory"), QDir::homePath()).toString();
  return folder + "/" + image->name + (IsSliceOrSection(image) ? ".mrc" : ".tif");
}

}  // namespace

// ---- power spectra and messages

TImage* TImageWindow::PowerSpectrumOf(TImage* source, const TRect* rect) {
  // Works on a copy, since ForwardTransform replaces the pixels it is called on and the source
  // must stay as it is. A null rect takes the whole image. The caller owns the result; null means
  // no pixels, no memory or a failed transform, and only the memory case shows a message.
  if (!source || !source->pixelArray) return nullptr;
  TImage* copy = nullptr;
  try {
    copy = new TImage(source, rect);
  } catch (const std::exception&) {
    PutMessage("Out of Memory");
    return nullptr;
  }
  if (!copy->ForwardTransform()) {
    delete copy;
    return nullptr;
  }
  return copy;
}

// Writes rect only when it returns true. It fails without an area selection, without pixels, or
// when nothing of the selection lies on the image.
bool TImageWindow::SelectionImageRect(TRect& rect) {
  auto* selection = dynamic_cast<TAreaSelection*>(currentSelection);
  if (!selection || !image || !image->pixelArray) return false;
  const FRect r = selection->SelectionRect();
  const int W = int16_t(image->pixelArray->width), H = int16_t(image->pixelArray->height);
  // Selection coordinates are image pixels; nothing outside the image is read.
  int left = inear(std::min(r.left, r.right)), right = inear(std::max(r.left, r.right));
  int top = inear(std::min(r.top, r.bottom)), bottom = inear(std::max(r.top, r.bottom));
  // Clamping trims a selection that hangs over the edge and empties one that misses the image.
  // With W = 512, a span from 500 to 600 becomes 500 to 512, while 600 to 700 becomes 512 to 512
  // and is refused below.
  left = std::clamp(left, 0, W);
  right = std::clamp(right, 0, W);
  top = std::clamp(top, 0, H);
  bottom = std::clamp(bottom, 0, H);
  if (right <= left || bottom <= top) return false;
  rect = TRect(left, top, right, bottom);
  return true;
}

namespace {
// The power spectrum of a window's selection, or of its whole image without one.
TImage* SpectrumOfWindow(TImageWindow* window) {
  if (!window || !window->image) return nullptr;
  TRect rect;
  // A selection that misses the image gives null rather than the spectrum of the whole image, so a
  // receiver is not shown something the user did not select.
  if (window->currentSelection) {
    if (!window->SelectionImageRect(rect)) return nullptr;
    return TImageWindow::PowerSpectrumOf(window->image, &rect);
  }
  return TImageWindow::PowerSpectrumOf(window->image, nullptr);
}
}  // namespace

void TImageWindow::SendPowerSpectrum() {
  // Checked first because the copy and its transform are costly and would be thrown away if no
  // window listens.
  if (!IsAnyoneListeningToMessage(kPowerSpectrumMessage)) return;
  // The spectrum is destroyed when this method returns, so the message only lends it. A receiver
  // that wants to keep it has to copy the pixels, as TakeReceivedImage does.
  std::unique_ptr<TImage> spectrum(SpectrumOfWindow(this));
  if (!spectrum) return;
  TMessage message(kPowerSpectrumMessage, spectrum.get());
  BroadCastMessage(message);
}

void TImageWindow::BroadcastSelectionChanged() {
  TMessage message(kSelectionChangedMessage, this);
  BroadCastMessage(message);
}

void TImageWindow::BroadcastSelectionDeleted() {
  // The change goes out first. The spectrum message that follows has a null payload, which
  // ListenToMessage takes as the sign to stop following power spectra.
  BroadcastSelectionChanged();
  if (IsAnyoneListeningToMessage(kPowerSpectrumMessage)) {
    TMessage message(kPowerSpectrumMessage, nullptr);
    BroadCastMessage(message);
  }
}

// The received image stays the sender's property. With equal widths its pixels are assigned into
// the image already shown, which keeps that object and its window links; otherwise a copy replaces
// the window's image.
void TImageWindow::TakeReceivedImage(TImage* received) {
  if (!received || !received->pixelArray) return;
  if (image && image->pixelArray && int16_t(received->pixelArray->width) == int16_t(image->pixelArray->width)) {
    *image->pixelArray = *received->pixelArray;
    // The image's own fields are brought in line with the assigned array before Update works from
    // them.
    image->SyncFromArray();
    image->Update(true);
    return;
  }
  // The copy is made before the old image is deleted, so running out of memory leaves the window
  // with what it had.
  TImage* copy = nullptr;
  try {
    copy = new TImage(received, nullptr);
  } catch (const std::exception&) {
    PutMessage("Out of Memory");
    return;
  }
  // Read before DeleteOwnedImage, because the old image's tag is gone afterwards. A window without
  // an image falls back on the number in its own tag.
  const int16_t tag = image ? image->windowTag : int16_t(ImageWindowTagNumber(windowTag));
  DeleteOwnedImage();
  image = copy;
  image->windowTag = tag;
  image->window = this;
  image->isDisplayed = true;
  image->sizeChanged = true;
}

// Returns false on every path, whether or not the message was used. Apart from the closing
// message, a code is handled only while this window's message list supports it, so removing a code
// from that list ends the subscription.
bool TImageWindow::ListenToMessage(TMessage& message) {
  const uint64_t code = message.code;
  if (code != kWindowClosesMessage && !(messages && messages->SupportsMessage(code))) return false;
  if (code == kWindowClosesMessage) {
    // The payload is cast to TWindow first and only then converted to TListener, so the sender of
    // this message has to pass a TWindow pointer.
    TListener* closing = message.payload ? static_cast<TWindow*>(message.payload) : nullptr;
    if (closing && listeners && listeners->FindListener(closing)) {
      listeners->RemoveListener(closing);
      // Both sides forget the link, or the closing window would later unlink from this one after it is gone.
      if (closing->commanders) closing->commanders->RemoveCommander(this);
    }
    return false;
  }
  if (code == kPowerSpectrumMessage) {
    if (message.payload) {
      TakeReceivedImage(static_cast<TImage*>(message.payload));
      // Passes the change along a chain of windows: if this one has a selection and listeners of
      // its own, its new image yields a fresh spectrum for them. Without a selection the chain
      // ends here.
      if (currentSelection && IsAnyoneListeningToMessage(kPowerSpectrumMessage)) SendPowerSpectrum();
    } else if (messages) {
      messages->RemoveMessage(kPowerSpectrumMessage);
    }
  } else if (code == kChangeImageMessage) {
    if (message.payload)
      TakeReceivedImage(static_cast<TImage*>(message.payload));
    else if (messages)
      messages->RemoveMessage(kChangeImageMessage);
  }
  DoUpdate();
  return false;
}

void TImageWindow::on_actionSelectionChanged(TImageWindow* source) {
  // Made before the old image is deleted, so a failed transform leaves the window unchanged, and
  // the source's pixels are read while they surely still exist. The window takes the spectrum over
  // as its own image, with no second copy.
  TImage* spectrum = SpectrumOfWindow(source);
  if (!spectrum) return;
  const int16_t tag = int16_t(ImageWindowTagNumber(windowTag));
  DeleteOwnedImage();
  image = spectrum;
  image->windowTag = tag;
  image->window = this;
  image->isDisplayed = true;
  image->sizeChanged = true;
  DoUpdate();
}

void TImageWindow::on_actionMaskChanged(TImageWindow* source) { on_actionSelectionChanged(source); }

// ---- context menu and complex display

void TImageWindow::contextMenuEvent(QContextMenuEvent* event) {
  // The menu is offered to the current object first, then to the image, and only then does the
  // complex-display menu open. Once an object has handled it, the pointer is cleared so that no
  // later code relies on the object having outlived its own menu.
  if (currentObject && currentObject->contextMenuEvent(event)) {
    currentObject = nullptr;
    update();
    return;
  }
  if (!image || image->contextMenuEvent(event)) return;
  if (!image->pixelArray || !image->pixelArray->complex) return;
  // Runs parallel to kComplexMenuSlots: both must keep the same order. The null at index 5 is the
  // separator, and the slot table is not read there.
  static const char* const kTexts[11] = {"Display Modulus",   "Display Phase",          "Display Modulus Square",
                                         "Display Real Part", "Display Imaginary Part", nullptr,
                                         "Extract Real Part", "Extract Imaginary Part", "Extract Modulus",
                                         "Extract Modulus Square", "Extract Phase"};
  QMenu menu;
  for (int i = 0; i < 11; ++i) {
    if (!kTexts[i]) {
      menu.addSeparator();
      continue;
    }
    QAction* action = menu.addAction(QString::fromLatin1(kTexts[i]));
    // The slot's name travels with the action and is invoked by name after the menu closes, so
    // each name in the table must be one that Qt's meta-object system knows for this class.
    action->setData(QByteArray(kComplexMenuSlots[i]));
    if (i < 5) {
      action->setCheckable(true);
      // The first five entries stand in the order of the display modes, which count from 1: index
      // 2, Display Modulus Square, is ticked when the mode is 3.
      action->setChecked(image->complexDisplayMode == i + 1);
    }
  }
  // Null means the menu was dismissed. The chosen action belongs to the local menu, so its data is
  // read before the function ends.
  if (QAction* chosen = RunImageMenu(&menu, event->globalPos()))
    QMetaObject::invokeMethod(this, chosen->data().toByteArray().constData());
}

// Changes how the window's own image is shown, whereas ExtractImage makes a new real-valued image.
// The image must be updated before the window repaints, or the old picture would be drawn again.
void TImageWindow::SetComplexDisplayMode(int mode) {
  if (!image) return;
  image->complexDisplayMode = mode;
  image->Update(true);
  update();
}

void TImageWindow::displayImageModulus() { SetComplexDisplayMode(kShowModulus); }
void TImageWindow::displayImagePhase() { SetComplexDisplayMode(kShowPhase); }
void TImageWindow::displayImageModulusSquare() { SetComplexDisplayMode(kShowModulusSquare); }
void TImageWindow::displayImageRealPart() { SetComplexDisplayMode(kShowRealPart); }
void TImageWindow::displayImageImaginaryPart() { SetComplexDisplayMode(kShowImaginaryPart); }

// The operation uses the same constants as the display modes; a value not listed in the switch
// yields the imaginary part. The result covers the selection if there is one, otherwise the whole
// image.
void TImageWindow::ExtractImage(int operation, const char* prefix) {
  if (gFrontWindow != this || !image || !image->pixelArray) return;
  TRect rect;
  const bool part = currentSelection && SelectionImageRect(rect);
  if (currentSelection && !part) return;  // a selection off the image holds nothing
  // Declared outside the try block so that the handler can delete it when an array operation
  // throws. If the constructor itself throws, the pointer is still null and the delete does
  // nothing.
  TImage* copy = nullptr;
  try {
    copy = new TImage(image, part ? &rect : nullptr);
    TArray* a = copy->pixelArray;
    switch (operation) {
      case kShowModulus: a->Modulus(false); break;
      case kShowPhase: a->Phase(false); break;
      case kShowModulusSquare: a->Intensity(false); break;
      case kShowRealPart: a->RealPart(false); break;
      default: a->ImaginaryPart(false); break;
    }
  } catch (const std::exception&) {
    delete copy;
    PutMessage("Out of Memory");
    return;
  }
  // The array has just changed from complex to real, so the image's fields are synchronised with
  // it before they are adjusted.
  copy->SyncFromArray();
  copy->isComplex = false;
  if (operation == kShowPhase) copy->realSourceTransform = false;
  // The statistics copied from the source describe the complex data, so all four are marked as not
  // computed instead of standing for the new pixels.
  copy->pixelArray->mean = TArray::kNotComputed;
  copy->pixelArray->stdv = TArray::kNotComputed;
  copy->pixelArray->min = float(TArray::kNotComputed);
  copy->pixelArray->max = float(TArray::kNotComputed);
  copy->contrast = 1.0f;
  copy->brightness = 0.5f;
  copy->complexDisplayMode = kShowModulus;
  if (copy->displayImage) copy->Update(true);
  // The copy is cut loose from the source's window before Display, since it is to be shown in a
  // window of its own.
  copy->windowTag = -1;
  copy->window = nullptr;
  copy->SetName(QString::fromLatin1(prefix) + image->name);
  // When Display fails nothing has taken the copy over, so it is deleted here. Paste and Duplicate
  // follow the same rule.
  if (!copy->Display(nullptr, nullptr)) delete copy;
}

void TImageWindow::extractImageModulus() { ExtractImage(kShowModulus, "Modulus of "); }
void TImageWindow::extractImagePhase() { ExtractImage(kShowPhase, "Phase of "); }
void TImageWindow::extractImageModulusSquare() { ExtractImage(kShowModulusSquare, "Modulus Square of "); }
void TImageWindow::extractImageRealPart() { ExtractImage(kShowRealPart, "Real Part of "); }
void TImageWindow::extractImageImaginaryPart() { ExtractImage(kShowImaginaryPart, "Imaginary Part of "); }

// ---- edit commands

void TImageWindow::doCommandClear() {
  // The menu actions are shared between windows, so a command acts only in the front window. The
  // other edit commands open with the same test.
  if (gFrontWindow != this) return;
  // One call removes either the area selection or the selected objects, not both: with both
  // present, the objects stay until the next call.
  if (currentSelection) {
    delete currentSelection;
    currentSelection = nullptr;
  } else if (IsAnyObjectSelected()) {
    DeleteSelectedObjects();
    currentObject = nullptr;
  }
  update();
}

void TImageWindow::doCommandCut() { doCommandClear(); }

void TImageWindow::doCommandCopy() {
  if (gFrontWindow != this || !gClipBoard) return;
  // Selected objects take precedence over the image: pixels are copied only when no object is
  // selected.
  if (IsAnyObjectSelected()) {
    gClipBoard->AddObjectToClipBoard(nullptr);
    for (TDisplayObjectEntry* e = displayList->GetLastEntry(); e; e = e->previous) {
      if (!e->object || !e->object->IsSelected()) continue;
      TObject* copy = e->object->Copy();
      if (!copy) continue;
      // Clipboard objects are stored unselected; doCommandPaste selects its own copies of them.
      copy->Select(false);
      gClipBoard->objects->AddObject(copy);
    }
  } else if (image) {
    gClipBoard->AddObjectToClipBoard(nullptr);
    TImage* copy = nullptr;
    TRect rect;
    try {
      if (currentSelection) {
        if (!SelectionImageRect(rect)) return;
        copy = new TImage(image, &rect);
        // The crop is a rectangle, but shapes of these two kinds need not fill it, so the pixels
        // outside the shape are zeroed.
        const uint32_t k = currentSelection->GetObjectType();
        if (k == FourCC("psel") || k == FourCC("osel")) {
          if (auto* selection = dynamic_cast<TAreaSelection*>(currentSelection)) copy->ZeroOutsideSelection(selection);
        }
      } else {
        copy = image->Copy();
      }
    } catch (const std::exception&) {
      delete copy;
      PutMessage("Out of Memory");
      return;
    }
    copy->window = nullptr;
    gClipBoard->objects->AddObject(copy);
  }
  // The clipboard has new content, so an earlier conversion no longer stands for it.
  SetClipBoardIsConverted(false);
  EnableAction("actionPaste", true);
}

void TImageWindow::doCommandPaste() {
  if (gFrontWindow != this || !gClipBoard) return;
  // This one object's type decides the route: an image opens in its own window, PasteAsOwnDocument
  // may take other kinds, and whatever it declines is added to this window's display list.
  TObject* clip = gClipBoard->ClipObject();
  if (!clip) return;
  switch (clip->GetObjectType()) {
    case FourCC("imag"): {
      // A copy is shown, so the clipboard keeps its image and can be pasted again.
      auto* copy = new TImage(static_cast<TImage*>(clip), nullptr);
      copy->window = nullptr;
      copy->windowTag = -1;
      copy->SetName("untitled");
      if (!copy->Display(nullptr, nullptr)) delete copy;
      return;
    }
    default:
      if (PasteAsOwnDocument(clip)) return;
      break;
  }
  // Clears the old selection so that just the pasted objects end up selected and can be moved
  // together.
  if (displayList) displayList->DeselectAllObjects();
  const int n = gClipBoard->objects->count;
  for (int i = 0; i < n; ++i) {
    TObject* source = gClipBoard->objects->GetListObject(i);
    TObject* copy = source ? source->Copy() : nullptr;
    if (!copy) continue;
    AddObject(copy);
    // Offsets the paste so that it does not hide the original: one copied at (100, 50) lands at
    // (120, 70). The clipboard's object is not shifted, so a second paste lands at the same place.
    if (copy->GetObjectType() != FourCC("latt")) copy->Shift(20, 20);
    copy->Select(true);
    currentObject = copy;
  }
  update();
}

void TImageWindow::doCommandSelectAll() {}
void TImageWindow::doSetRGB() {}

void TImageWindow::doCommandThresholdVolume() {
  const QString text = QStringLiteral("Thresholding Volume ") + (image ? image->name : QString());
  Q_UNUSED(text);
}

void TImageWindow::doCommandDuplicate() {
  if (gFrontWindow != this || !image) return;
  TImage* copy = nullptr;
  try {
    copy = new TImage(image, nullptr);
  } catch (const std::exception&) {
    PutMessage("Out of Memory");
    return;
  }
  copy->window = nullptr;
  copy->windowTag = -1;
  // A duplicate keeps the source's name, unlike a pasted image, which becomes untitled.
  copy->name = image->name;
  if (!copy->Display(nullptr, nullptr)) delete copy;
}

void TImageWindow::doEditImage() {
  if (gFrontWindow != this || !image) return;
  image->Edit();
  update();
}

void TImageWindow::doSetGrayScalePalette() {
  if (gFrontWindow != this || !image) return;
  SetGrayScalePalette(image);
  update();
}
void TImageWindow::doSetBlackBodyPalette() {
  if (gFrontWindow != this || !image) return;
  SetBlackBodyPalette(image);
  update();
}
void TImageWindow::doSetRainbowPalette() {
  if (gFrontWindow != this || !image) return;
  SetRainbowPalette(image);
  update();
}
void TImageWindow::doResetIndexedPalette() {
  if (gFrontWindow != this || !image) return;
  image->ResetIndexedPalette();
  update();
}

void TImageWindow::doCommandPrint() {
  TPrintJob job;
  job.parent = this;
  // The callback captures this window, so the window must outlive the printing.
  job.paint = [this](QPagedPaintDevice* printer) { PaintWindowOnPages(this, printer); };
  PrintWithDialog(job);
}

// ---- saving

bool TImageWindow::SaveImageToPath(const QString& chosen) {
  if (!image || chosen.isEmpty()) return false;
  QString path = chosen;
  const QString suffix = QFileInfo(path).suffix();
  const QString file = QFileInfo(path).fileName();
  // Matches part of the suffix in either case, so tif also covers TIFF. Only the text after the
  // last dot counts: a.mrc.tif is written as tif.
  auto has = [&suffix](const char* text) { return suffix.contains(QLatin1String(text), Qt::CaseInsensitive); };
  int kind = 0;
  if (has("dat") || has("raw") || has("wav"))
    kind = 2;
  else if (has("txt"))
    kind = 1;
  else if (has("tif"))
    kind = 5;
  else if (has("mrc"))
    kind = 7;
  // No known suffix matched, which includes a name with no suffix at all. The save is refused with
  // a message and nothing is written.
  if (kind == 0) {
    if (has("ebn")) image->fileType = 2;
    PutMessage(QStringLiteral("Quarvel writes no image to %1: it does not write files ending in \"%2\".")
                   .arg(file, suffix));
    return false;
  }
  if (!image->DoSaveAs(path, kind, false)) {
    PutMessage(QStringLiteral("The image could not be written to %1.").arg(QDir::toNativeSeparators(path)));
    return false;
  }
  // Path and type are recorded only after a successful write, so a later Save without a dialog
  // does not aim at a file that was not made.
  image->SetFilePath(path);
  image->fileType = kind;
  return true;
}

// Returns true only when a file was written; AttemptClose depends on this. With askPath false the
// known file is reused, and the dialog still opens if the image has none.
bool TImageWindow::SaveImage(bool askPath, bool saveAs) {
  if (!image) return false;
  if (!askPath && image->hasFile && !image->filePath.isEmpty()) {
    if (!image->Save()) {
      PutMessage(QStringLiteral("The image could not be written to %1.")
                     .arg(QDir::toNativeSeparators(image->filePath)));
      return false;
    }
    image->modified = false;
    return true;
  }
  TFileDialogRequest request;
  request.caption = saveAs ? QStringLiteral("Save Image As") : QStringLiteral("Save Image");
  request.directory = StartingPath(image);
  request.filter = QString::fromLatin1(kImageFileFilter);
  if (saveAs) request.defaultSuffix = IsSliceOrSection(image) ? QStringLiteral("mrc") : QStringLiteral("tif");
  const QString path = GetSaveFileName(request);
  // An empty path means the dialog was cancelled. No message is shown, and the image stays
  // modified.
  if (path.isEmpty()) return false;
  if (!SaveImageToPath(path)) return false;
  // Only a file actually written makes the image unmodified.
  image->modified = false;
  return true;
}

void TImageWindow::doCommandSave() {
  if (gFrontWindow != this) return;
  SaveImage(false, false);
}

void TImageWindow::doCommandSaveAs() {
  if (gFrontWindow != this) return;
  SaveImage(true, true);
}

bool TImageWindow::AttemptClose() {
  // True lets the window close. An unmodified image, or none, needs no question.
  if (!image || !image->modified) return true;
  const QString name = image->name.isEmpty() ? QStringLiteral("untitled") : image->name;
  // The question names what Save writes: a section's window saves its whole
  // volume, a slice's its whole stack.
  const TImageVolumeOwner* owner = VolumeOwnerOf(image);
  const uint32_t k = owner ? owner->ImageKind() : image->objectType;
  const QString what = k == FourCC("sect") ? QStringLiteral("volume")
                       : k == FourCC("stkI") ? QStringLiteral("image stack")
                                             : QStringLiteral("image");
  switch (AskSaveChanges("The " + what + " '" + name + "'\nhas been modified.\nDo you want to save your changes?",
                         this)) {
    case TSaveAnswer::Cancel: return false;
    // A save that did not happen (dialog cancelled, nothing written) keeps the window.
    case TSaveAnswer::Save: return SaveImage(false, false);
    case TSaveAnswer::Discard: break;
  }
  // Reached only after Discard. Clearing the flag keeps another close attempt from asking again.
  image->modified = false;
  return true;
}

// ---- menu refresh

void TImageWindow::on_actionFileMenuAboutToShow() {
  if (gFrontWindow != this) return;
  // The base class sets its states first, so the ones set here have the last word.
  TWindow::on_actionFileMenuAboutToShow();
  if (image && image->modified) EnableAction("actionSave", true);
  EnableAction("actionSave_As", true);
}

void TImageWindow::on_actionEditMenuAboutToShow() {
  if (gFrontWindow != this) return;
  EnableAction("actionUndo", false);
  EnableAction("actionRedo", false);
  EnableAction("actionCut", currentSelection != nullptr);
  EnableAction("actionDelete", currentSelection != nullptr);
  EnableAction("actionCopy", true);
  // Paste needs a clipboard that holds at least one object; each pointer on the way is tested
  // because either may be null.
  EnableAction("actionPaste", gClipBoard && gClipBoard->objects && gClipBoard->objects->count > 0);
  EnableAction("actionDuplicate", true);
}
