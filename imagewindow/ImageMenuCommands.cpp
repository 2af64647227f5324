// The Image menu as image and graph windows fill it: which of its commands
// apply to the front window's image, and the image window's transforms (the
// graph window has its own, TGraphWindowCommands.cpp).
#include <QAction>
#include <QMenu>
#include <cstring>
#include <exception>

#include "app/SharedMenus.h"
#include "app/ImageMenu.h"
#include "core/LargeArrays.h"
#include "core/UserMessages.h"
#include "image/ImagePalettes.h"
#include "image/TImage.h"
#include "imagewindow/TGraphWindow.h"
#include "imagewindow/TImageWindow.h"

namespace {

void Enable(const char* name, bool on) {
  if (QAction* a = FindSharedAction(name)) a->setEnabled(on);
}

// A checkable entry: enabled as asked, checked when it names the current state.
void Choice(const char* name, bool on, bool checked) {
  if (QAction* a = FindSharedAction(name)) {
    a->setCheckable(true);
    a->setEnabled(on);
    a->setChecked(on && checked);
  }
}

// A command that does something once: no check mark.
void Command(const char* name, bool on) {
  if (QAction* a = FindSharedAction(name)) {
    a->setCheckable(false);
    a->setEnabled(on);
  }
}

// The entries that name a state (palette, complex display): the others are commands.
bool IsChoice(const char* name) {
  static const char* const kChoices[] = {
      "actionGray_Scale_Palette", "actionBlack_Body_Palette",    "actionRainbow_Palette",
      "actionReset_Palette",      "actionDisplay_Modulus",       "actionDisplay_Phase",
      "actionDisplay_Modulus_Square", "actionDisplay_Real_Part", "actionDisplay_Imaginary_Part"};
  for (const char* c : kChoices)
    if (std::strcmp(c, name) == 0) return true;
  return false;
}

// Every entry off; each window kind then enables its own.
void DisableAll() {
  for (const TImageMenuCommand& command : ImageMenuCommands()) {
    if (IsChoice(command.action)) Choice(command.action, false, false);
    else Command(command.action, false);
  }
  Enable("actionSurface_Plot", false);
  if (QMenu* complex = FindSharedMenu("menuComplex_Image")) complex->setEnabled(false);
}

void EnableTransforms(bool on) {
  for (const char* name : {"actionFourier_Transform", "actionInverse_Fourier_Transform", "actionPower_Spectrum",
                           "actionInvert_Image"})
    Command(name, on);
}

// Names a derived image and shows it in a window of its own; deleted when none took it.
void ShowDerived(TImage* image, const QString& name) {
  if (!image) return;
  image->SetName(name);
  if (!image->Display(nullptr, nullptr)) delete image;
}

}  // namespace

void TImageWindow::on_actionImageMenuAboutToShow() {
  if (gFrontWindow != this) return;
  DisableAll();
  if (!image || !image->pixelArray) return;
  const int palette = image->paletteKind;
  Command("actionImage_Information", true);
  Choice("actionGray_Scale_Palette", true, palette == kGreyPalette);
  Choice("actionBlack_Body_Palette", true, palette == kBlackBodyPalette);
  Choice("actionRainbow_Palette", true, palette == kRainbowPalette);
  Choice("actionReset_Palette", true, palette == kIndexedPalette);
  // The complex entries only mean something for complex pixels.
  const bool complex = image->isComplex;
  if (QMenu* menu = FindSharedMenu("menuComplex_Image")) menu->setEnabled(complex);
  const int mode = image->complexDisplayMode;
  Choice("actionDisplay_Modulus", complex, mode == kShowModulus);
  Choice("actionDisplay_Phase", complex, mode == kShowPhase);
  Choice("actionDisplay_Modulus_Square", complex, mode == kShowModulusSquare);
  Choice("actionDisplay_Real_Part", complex, mode == kShowRealPart);
  Choice("actionDisplay_Imaginary_Part", complex, mode == kShowImaginaryPart);
  for (const char* name : {"actionExtract_Real_Part", "actionExtract_Imaginary_Part", "actionExtract_Modulus",
                           "actionExtract_Modulus_Square", "actionExtract_Phase"}) {
    if (QAction* a = FindSharedAction(name)) a->setCheckable(false);
    Enable(name, complex);
  }
  EnableTransforms(true);
  Enable("actionSurface_Plot", image->width > 1 && image->height > 1);
}

void TGraphWindow::on_actionImageMenuAboutToShow() {
  if (gFrontWindow != this) return;
  DisableAll();
  EnableTransforms(image != nullptr);
}

// ---- transforms of the image window: each result opens in a new window

namespace {

// A copy of the window's selection (or whole image); null after a message
// when the selection lies off the image or memory runs out.
TImage* CopyOfSelection(TImageWindow* window) {
  TRect rect;
  const bool part = window->currentSelection && window->SelectionImageRect(rect);
  if (window->currentSelection && !part) {
    PutMessage(QStringLiteral("The selection holds no pixel of the image."));
    return nullptr;
  }
  try {
    return new TImage(window->image, part ? &rect : nullptr);
  } catch (const std::exception&) {
    PutMessage("Out of Memory");
    return nullptr;
  }
}

// Shows, named `title` plus the image's name, what derive(copy) makes of a
// copy of the selection of the front window: the copy itself, changed, or a
// new image (null: nothing to show). In a new process the copy and the result
// are fresh large arrays, whose pages are cleared at their first touch: under
// LargeArraysTouchedInParts, on every core.
template <class Derive>
void ShowDerivedFromSelection(TImageWindow* window, const char* title, Derive derive) {
  if (gFrontWindow != window || !window->image || !window->image->pixelArray) return;
  const QString name = QLatin1String(title) + window->image->name;
  LargeArraysTouchedInParts inParts;
  TImage* copy = CopyOfSelection(window);
  if (!copy) return;
  TImage* derived = derive(*copy);
  if (derived != copy) delete copy;
  ShowDerived(derived, name);
}

}  // namespace

void TImageWindow::doFFT() {
  ShowDerivedFromSelection(this, "Fourier Transform of ",
                           [](TImage& copy) { return copy.ForwardTransform() ? &copy : nullptr; });
}

void TImageWindow::doInverseFFT() {
  ShowDerivedFromSelection(this, "Inverse Fourier Transform of ",
                           [](TImage& copy) { return copy.InverseTransform(false, kShowModulus) ? &copy : nullptr; });
}

void TImageWindow::doInvert() {
  ShowDerivedFromSelection(this, "Inverse of ", [](TImage& copy) {
    copy.Invert();
    return &copy;
  });
}

void TImageWindow::doPowerSpectrum() {
  ShowDerivedFromSelection(this, "Power Spectrum of ", [](TImage& copy) { return copy.PowerSpectrum(); });
}
