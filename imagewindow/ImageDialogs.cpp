/*
 * Runs the modal image dialogs and makes new images from the values entered. Each dialog works on
 * a record or image supplied by the caller and reports whether it was accepted. For a new image
 * the record is validated first, then the image is allocated, filled and measured, and finally
 * displayed. An installed script replaces user input for all three dialogs.
 */
#include "imagewindow/ImageDialogs.h"

#include <QString>
#include <cmath>
#include <new>
#include <stdexcept>

#include "app/WindowShellHooks.h"
#include "core/Random.h"
#include "core/UserMessages.h"
#include "image/ImageFiles.h"
#include "image/TImage.h"
#include "imagewindow/TCreateNewImageDialog.h"
#include "imagewindow/TImageEditDialog.h"
#include "imagewindow/TImportRawImageDialog.h"

namespace {

TImageDialogScript gScript;

// A script has to accept the dialog itself; a QDialog that nobody finishes has the result
// Rejected, which counts as cancelled.
bool Run(QDialog& dialog) {
  if (gScript) {
    gScript(dialog);
    return dialog.result() == QDialog::Accepted;
  }
  return dialog.exec() == QDialog::Accepted;
}

// Needs the checks of CreateNewImage: a grid spacing of 0 would divide by zero here. The Gaussian
// and the grid write only some pixels and leave the others at their initial value.
void Fill(TImage& image, const CreateNewImageRec& r) {
  const int w = image.width, h = image.height;
  const bool complex = image.isComplex;
  float* data = image.pixelArray->data;
  auto set = [&](int x, int y, float re, float im) {
    // Complex pixels are stored as pairs: at width 10, pixel (3, 2) has index 23 and uses elements
    // 46 and 47.
    const size_t i = size_t(y) * size_t(w) + size_t(x);
    if (complex) {
      data[2 * i] = re;
      data[2 * i + 1] = im;
    } else {
      data[i] = re;
    }
  };
  switch (r.type) {
    case 1:
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) set(x, y, r.realValue, r.imaginaryValue);
      break;
    case 2: {
      // The exponent is -r2 / sigma^2, without the usual factor 2, so the height falls to 1/e at
      // one sigma. Pixels beyond 5 sigma are skipped: sigma 2 gives s2 = 4 and a limit of r2 =
      // 100, which is 10 pixels.
      const double s2 = double(r.sigmaGaussian) * double(r.sigmaGaussian);
      const int cx = w / 2, cy = h / 2;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const double r2 = double(x - cx) * (x - cx) + double(y - cy) * (y - cy);
          if (r2 <= 25.0 * s2) set(x, y, float(r.heightGaussian * std::exp(-r2 / s2)), 0.0f);
        }
      break;
    }
    case 3:
      // Points lie at multiples of the spacings, starting at (0, 0): spacings 4 and 8 set columns
      // 0, 4, 8 in rows 0, 8, 16.
      for (int y = 0; y < h; y += 1)
        if (y % r.gridSpacingY == 0)
          for (int x = 0; x < w; ++x)
            if (x % r.gridSpacingX == 0) set(x, y, 1.0f, 0.0f);
      break;
    case 4:
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) set(x, y, float(ran1()), 0.0f);
      break;
    default:
      break;  // zeros
  }
  // The pixels were written through the raw pointer, so the array has to be told that its
  // statistics are out of date.
  image.pixelArray->MarkStatisticsChanged();
  image.pixels = image.pixelArray->data;
}

}  // namespace

void SetImageDialogScript(TImageDialogScript script) { gScript = std::move(script); }

bool RunImageEditDialog(TImage* image) {
  if (!image) return false;
  TImageEditDialog dialog(image, image->window);
  return Run(dialog);
}

bool RunRawImportDialog(RawImageFileRecord* record) {
  if (!record) return false;
  TImportRawImageDialog dialog(record, nullptr);
  return Run(dialog);
}

bool RunCreateNewImageDialog(CreateNewImageRec* record, QWidget* parent) {
  if (!record) return false;
  TCreateNewImageDialog dialog(record, parent);
  return Run(dialog);
}

TImage* CreateNewImage(const CreateNewImageRec& r) {
  const int w = r.imageWidth, h = r.imageHeight;
  if (w < 1 || h < 1 || w > TImage::kMaxSide || h > TImage::kMaxSide) {
    PutMessage(QStringLiteral("A new image must be 1 to %1 pixels wide and high: %2 x %3 cannot be made.")
                   .arg(TImage::kMaxSide)
                   .arg(w)
                   .arg(h));
    return nullptr;
  }
  // Sigma 0 would give 0 / 0 at the centre pixel.
  if (r.type == 2 && (r.sigmaGaussian == 0.0f || !std::isfinite(r.sigmaGaussian))) {
    PutMessage(QStringLiteral("The Gaussian's sigma must be a number other than 0."));
    return nullptr;
  }
  if (r.type == 3 && (r.gridSpacingX == 0 || r.gridSpacingY == 0)) {
    PutMessage(QStringLiteral("The grid spacings must not be 0 pixels."));
    return nullptr;
  }
  TImage* image = nullptr;
  try {
    image = new TImage(w, h, nullptr, 90.0f, r.complex ? kComplexFloatData : kFloatData);
  } catch (const std::bad_alloc&) {
    PutMessage(QStringLiteral("Out of memory: an image of %1 x %2 pixels does not fit.").arg(w).arg(h));
    return nullptr;
  } catch (const std::invalid_argument&) {
    return nullptr;  // sizes checked above
  }
  // Filling must precede the mean and standard deviation, which are computed from the pixels.
  Fill(*image, r);
  image->SetName("untitled");
  image->SetMeanAndStandardDeviation();
  return image;
}

void NewImageCommand() {
  if (!RunCreateNewImageDialog(&gCreateNewImageRec)) return;
  TImage* image = CreateNewImage(gCreateNewImageRec);
  if (!image) return;
  // When display fails the image still belongs to this function and is deleted; after success it
  // is left alone.
  if (!image->Display(nullptr, nullptr)) {
    PutMessage(QStringLiteral("The new image cannot be shown: this version has no image windows."));
    delete image;
  }
}

// Connects the dialogs through function pointers, so the code that calls these hooks need not
// include the dialog classes.
void InstallImageDialogs() {
  SetImageEditRunner(&RunImageEditDialog);
  SetRawImportDialogRunner(&RunRawImportDialog);
  WindowShellHooks().newImage = &NewImageCommand;
}
