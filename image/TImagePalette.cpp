// Installing palettes into an image and its display picture; the preset
// palettes; inverting and rotating the display picture's colour table.
#include <QColor>
#include <QWidget>

#include "core/Numerics.h"
#include "core/UserMessages.h"
#include "image/ImagePalettes.h"
#include "image/TImage.h"
#include "image/TPalette.h"

namespace {

constexpr const char* kTooManyColours = "A palette holds at most 256 colours";

// Loads the palette's colours into the display picture (entry by entry when it
// already has a table) and repaints the window showing the image.
void ShowPalette(TImage& image) {
  image.LoadPaletteIntoDisplayImage();
  if (image.window) image.window->update();
}

void InstallRamp(TImage* image, const RGBColorF (&ramp)[TPalette::kSize], int kind) {
  if (!image) return;
  image->SetPalette(ramp, TPalette::kSize);
  image->paletteKind = kind;
}

}  // namespace

void TImage::SetPalette(const RGBColorF* colours, short n) {
  delete palette;
  palette = new TPalette(colours, n);
  ShowPalette(*this);
}

void TImage::SetPalette(const TPalette* other) {
  if (!other) return;
  // A palette that refused its table has no colours: keep the ones shown.
  if (!other->list) {
    PutMessage(kTooManyColours);
    return;
  }
  auto* copy = new TPalette(other);
  delete palette;
  palette = copy;
  ShowPalette(*this);
}

void TImage::ResetIndexedPalette() {
  RGBColorF grey[TPalette::kSize];
  FillGreyRamp(grey);
  InstallRamp(this, grey, kIndexedPalette);
}

void TImage::SetIndexedPalette(const RGBColorF* colours, short n) {
  if (n > TPalette::kSize) {
    PutMessage(kTooManyColours);
    return;
  }
  if (!colours || n < 1) {
    ResetIndexedPalette();
    return;
  }
  SetPalette(colours, n);
  paletteKind = kIndexedPalette;
}

void TImage::InvertPalette() {
  if (!displayImage) return;
  QList<QRgb> table = displayImage->colorTable();
  for (QRgb& c : table) c ^= 0x00FFFFFFu;
  displayImage->setColorTable(table);
}

void TImage::RotatePalette(short percent) {
  if (!displayImage) return;
  const QList<QRgb> old = displayImage->colorTable();
  const int n = int(old.size());
  if (n == 0) return;
  const int k = inear(double(n) * percent / 100.0);
  QList<QRgb> turned(n);
  for (int i = 0; i < n; ++i) turned[((k + i) % n + n) % n] = old[i];
  displayImage->setColorTable(turned);
}

void SetGrayScalePalette(TImage* image) {
  RGBColorF grey[TPalette::kSize];
  FillGreyRamp(grey);
  InstallRamp(image, grey, kGreyPalette);
}

void SetBlackBodyPalette(TImage* image) {
  RGBColorF ramp[TPalette::kSize];
  FillBlackBodyRamp(ramp);
  InstallRamp(image, ramp, kBlackBodyPalette);
}

void SetRainbowPalette(TImage* image) {
  RGBColorF ramp[TPalette::kSize];
  FillRainbowRamp(ramp);
  InstallRamp(image, ramp, kRainbowPalette);
}

void InvertPalette(TImage* image) {
  if (image) image->InvertPalette();
}

void SetIndexedPalette(TImage*) {}
void SetRGBColor(TImage*) {}
