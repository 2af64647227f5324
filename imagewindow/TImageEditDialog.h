#pragma once
// "Image Information": an image's size and statistics, and its name,
// calibration, unit and representation, edited on a plain record read from the
// image and written back only on OK.

#include <QDialog>
#include <QString>

#include "numeric/TArray.h"

class TImage;

namespace Ui {
class TImageEditDialog;
}

// What the dialog shows of an image.
struct ImageInformationRec {
  QString name;
  unsigned kind = 0;  // 'imag', or 'stkI' / 'sect' for a stack slice or a volume section
  int width = 0;
  int height = 0;
  int depth = 1;  // slices of a stack, nz of a volume
  double minimum = 0.0, maximum = 0.0, mean = 0.0, sigma = 0.0;
  float calibrationX = 1.0f, calibrationY = 1.0f;
  float calibrationZ = 0.0f;  // a slice's step or a section's z scale; not written back
  int32_t unitKind = 0;
  bool realSpace = true;
  StorageMode storageMode = kRealSpaceStorage;
};

// The record of an image; stores the mean and sigma into the image as it goes.
ImageInformationRec ReadImageInformation(TImage* image);

class TImageEditDialog : public QDialog {
  Q_OBJECT

 public:
  TImageEditDialog(TImage* image, QWidget* parent = nullptr);
  ~TImageEditDialog() override;

 public slots:
  void xEqualYcalibrationToggled(bool on);
  void xCalibrationEdited(const QString& text);
  void yCalibrationEdited(const QString& text);
  void imageNameEdited(const QString& text);
  void realSpaceClicked();
  void reciprocalSpaceClicked();
  void accept() override;
  void pixelClicked();
  void inversePixelClicked();
  void angstromClicked();
  void inverseAngstromClicked();
  void nanometerClicked();
  void inverseNanometerClicked();
  void representationChanged();

 private:
  void Fill(const ImageInformationRec& rec);
  void ChooseUnit(int kind);

  Ui::TImageEditDialog* ui;  // owned
  bool xEqualY = false;
  TImage* image;  // not owned
  bool unitsChanged = false;
  bool calibrationChanged = false;
  bool nameChanged = false;
  bool representationHasChanged = false;
  int32_t unitKind = 0;
};
