/*
 * Collects an image's size, statistics and calibration into a record, shows them in a form and
 * puts the user's changes back into the image. The constructor fills the form before it connects
 * the editing slots, and those slots merely set a flag for their group of values. On OK, accept
 * writes just the flagged groups, so untouched values keep the precision that the rounded text has
 * lost. A change of representation can also reorder the pixels, after which the displayed picture
 * is rebuilt.
 */
#include "imagewindow/TImageEditDialog.h"

#include "app/ScreenFit.h"
#include "core/FourCC.h"
#include "image/TImage.h"
#include "image/TImageVolumeOwner.h"
#include "ui_TImageEditDialog.h"

namespace {

QString Number(double v) { return QString::number(v, 'g', 6); }

}  // namespace

// A null image gives the record's defaults. The size comes from the pixel array where there is one
// and from the image's own fields otherwise.
ImageInformationRec ReadImageInformation(TImage* image) {
  ImageInformationRec rec;
  if (!image) return rec;
  TArray* array = image->pixelArray;
  rec.name = image->name;
  rec.kind = FourCC("imag");
  rec.width = array ? array->width : image->width;
  rec.height = array ? array->height : image->height;
  rec.calibrationX = image->scaleX;
  rec.calibrationY = image->scaleY;
  // A section's x and y scales are the volume's: the section image carries them.
  if (TImageVolumeOwner* owner = VolumeOwnerOf(image)) {
    rec.kind = owner->ImageKind();
    rec.depth = owner->Depth();
    rec.calibrationZ = owner->ZStep();
  }
  if (array) {
    rec.minimum = array->Min(nullptr);
    rec.maximum = array->Max(nullptr);
    rec.mean = array->Mean();
    rec.sigma = array->Stdv();
    rec.storageMode = array->storageMode;
  }
  // Without a pixel array these are the record's zeros, and the image's stored values become zero
  // too.
  image->mean = rec.mean;
  image->standardDeviation = rec.sigma;
  rec.unitKind = image->unitKind;
  // A calibration per reciprocal length (a diffraction pattern in 1/nm) is a
  // reciprocal-space picture, whatever the reader left in the flag.
  const bool reciprocalUnit = rec.unitKind == kImageReciprocalPixels || rec.unitKind == kImageReciprocalAngstrom ||
                              rec.unitKind == kImageReciprocalNanometre;
  rec.realSpace = image->realSpace && !reciprocalUnit;
  return rec;
}

TImageEditDialog::TImageEditDialog(TImage* im, QWidget* parent)
    : QDialog(parent), ui(new Ui::TImageEditDialog), image(im) {
  ui->setupUi(this);
  connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &TImageEditDialog::accept);
  connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &TImageEditDialog::reject);
  // The check box's toggles run its slot from the start, filling included.
  connect(ui->xEqualYcalibration, &QCheckBox::toggled, this, &TImageEditDialog::xEqualYcalibrationToggled);
  // Needs the toggled connection above, so that ticking the box for equal calibrations also
  // disables the Y field and sets xEqualY.
  Fill(ReadImageInformation(image));
  WidenFieldsToTheirValues(this);
  FitDialogFormToScreen(this);
  // Only the user's edits and clicks from here on.
  connect(ui->calibrationX, &QLineEdit::textEdited, this, &TImageEditDialog::xCalibrationEdited);
  connect(ui->calibrationY, &QLineEdit::textEdited, this, &TImageEditDialog::yCalibrationEdited);
  connect(ui->imageName, &QLineEdit::textEdited, this, &TImageEditDialog::imageNameEdited);
  connect(ui->realSpace, &QRadioButton::clicked, this, &TImageEditDialog::realSpaceClicked);
  connect(ui->reciprocalSpace, &QRadioButton::clicked, this, &TImageEditDialog::reciprocalSpaceClicked);
  connect(ui->pixel, &QRadioButton::clicked, this, &TImageEditDialog::pixelClicked);
  connect(ui->angstrom, &QRadioButton::clicked, this, &TImageEditDialog::angstromClicked);
  connect(ui->nanometer, &QRadioButton::clicked, this, &TImageEditDialog::nanometerClicked);
  connect(ui->inversePixel, &QRadioButton::clicked, this, &TImageEditDialog::inversePixelClicked);
  connect(ui->inverseAngstrom, &QRadioButton::clicked, this, &TImageEditDialog::inverseAngstromClicked);
  connect(ui->inverseNanometer, &QRadioButton::clicked, this, &TImageEditDialog::inverseNanometerClicked);
  // Both storage buttons share one slot because it just sets the flag; accept reads which of them
  // is checked.
  connect(ui->realSpaceStorage, &QRadioButton::clicked, this, &TImageEditDialog::representationChanged);
  connect(ui->reciprocalSpaceStorage, &QRadioButton::clicked, this, &TImageEditDialog::representationChanged);
}

TImageEditDialog::~TImageEditDialog() { delete ui; }

void TImageEditDialog::Fill(const ImageInformationRec& rec) {
  ui->width->setText(QString::number(rec.width));
  ui->height->setText(QString::number(rec.height));
  ui->depth->setText(QString::number(rec.depth));
  ui->imageName->setText(rec.name);
  ui->minimum->setText(Number(rec.minimum));
  ui->maximum->setText(Number(rec.maximum));
  ui->mean->setText(Number(rec.mean));
  ui->sigma->setText(Number(rec.sigma));
  // A stack slice or a volume section has a third calibration; for other images its label and
  // field are hidden.
  const bool plain = rec.kind != FourCC("stkI") && rec.kind != FourCC("sect");
  ui->zLabel->setVisible(!plain);
  ui->calibrationZ->setVisible(!plain);
  if (!plain) ui->calibrationZ->setText(Number(rec.calibrationZ));
  const QString x = Number(rec.calibrationX), y = Number(rec.calibrationY);
  ui->calibrationX->setText(x);
  ui->calibrationY->setText(y);
  if (x == y) ui->xEqualYcalibration->setChecked(true);  // toggled disables the Y field
  unitKind = rec.unitKind;
  // The numbers are the same ones the click slots hand to ChooseUnit, so a unit shown here and one
  // chosen by the user mean the same.
  switch (unitKind) {
    case 0: ui->pixel->setChecked(true); break;
    case 1: ui->angstrom->setChecked(true); break;
    case 2: ui->nanometer->setChecked(true); break;
    case 3: ui->inversePixel->setChecked(true); break;
    case 4: ui->inverseAngstrom->setChecked(true); break;
    case 5: ui->inverseNanometer->setChecked(true); break;
    default: break;  // eV has no button
  }
  // The storage choice applies to reciprocal space alone, so its group is off for a real-space
  // image. A storage mode other than the two named leaves the buttons as the form has them.
  if (rec.realSpace) {
    ui->realSpace->setChecked(true);
    ui->dataStorage->setEnabled(false);
  } else {
    ui->reciprocalSpace->setChecked(true);
    if (rec.storageMode == kRealSpaceStorage) ui->realSpaceStorage->setChecked(true);
    else if (rec.storageMode == kReciprocalSpaceStorage) ui->reciprocalSpaceStorage->setChecked(true);
  }
}

void TImageEditDialog::xEqualYcalibrationToggled(bool on) {
  xEqualY = on;
  ui->calibrationY->setEnabled(!on);
  // Y takes over the X text at once; from then on xCalibrationEdited keeps the two alike.
  // Unticking leaves the Y text and makes it editable again.
  if (on) ui->calibrationY->setText(ui->calibrationX->text());
}

void TImageEditDialog::xCalibrationEdited(const QString& text) {
  // Qt emits textEdited for typing and not for setText, so copying the text across does not call
  // the other field's slot in return.
  if (xEqualY) ui->calibrationY->setText(text);
  calibrationChanged = true;
}

void TImageEditDialog::yCalibrationEdited(const QString& text) {
  if (xEqualY) ui->calibrationX->setText(text);
  calibrationChanged = true;
}

void TImageEditDialog::imageNameEdited(const QString&) { nameChanged = true; }

void TImageEditDialog::realSpaceClicked() {
  ui->dataStorage->setEnabled(false);
  representationHasChanged = true;
}

void TImageEditDialog::reciprocalSpaceClicked() {
  ui->dataStorage->setEnabled(true);
  representationHasChanged = true;
}

void TImageEditDialog::representationChanged() { representationHasChanged = true; }

// The image is left alone until accept; until then the choice lives in the dialog's own unitKind.
void TImageEditDialog::ChooseUnit(int kind) {
  unitKind = kind;
  unitsChanged = true;
}
void TImageEditDialog::pixelClicked() { ChooseUnit(0); }
void TImageEditDialog::angstromClicked() { ChooseUnit(1); }
void TImageEditDialog::nanometerClicked() { ChooseUnit(2); }
void TImageEditDialog::inversePixelClicked() { ChooseUnit(3); }
void TImageEditDialog::inverseAngstromClicked() { ChooseUnit(4); }
void TImageEditDialog::inverseNanometerClicked() { ChooseUnit(5); }

void TImageEditDialog::accept() {
  if (image) {
    if (nameChanged) image->SetName(ui->imageName->text());
    if (calibrationChanged) {
      // Unreadable text reads as 0.
      image->scaleX = ui->calibrationX->text().toFloat();
      // The physical size follows from the calibration and has to change with it: 512 pixels at
      // 0.5 make 256.
      image->sizeX = float(image->width) * image->scaleX;
      image->scaleY = ui->calibrationY->text().toFloat();
      image->sizeY = float(image->height) * image->scaleY;
    }
    if (unitsChanged) {
      image->unitKind = unitKind;
      // Comes after the new unitKind, from which the unit text has to be made.
      image->UpdateCalibrationUnitString();
    }
    if (representationHasChanged) {
      const bool real = ui->realSpace->isChecked();
      image->realSpace = real;
      if (TArray* array = image->pixelArray) {
        // The pixels as they stand are taken to be in the chosen order first.
        array->storageMode = real ? kRealSpaceStorage : kReciprocalSpaceStorage;
        // The storage buttons are off for real space: their state, whatever it
        // was left at, must not move a real image's pixels.
        bool moved = false;
        if (real) {
        } else if (ui->realSpaceStorage->isChecked()) {
          // A reciprocal image was labelled kReciprocalSpaceStorage just above, so asking for
          // real-space storage converts the pixels here, while the branch below finds the label
          // already right and moves nothing.
          moved = array->storageMode != kRealSpaceStorage;
          if (moved) array->ConvertToRealSpaceStorage();
          array->storageMode = kRealSpaceStorage;
        } else {
          moved = array->storageMode == kRealSpaceStorage;
          if (moved) array->ConvertToReciprocalSpaceStorage();
          array->storageMode = kReciprocalSpaceStorage;
        }
        // Taken from the array again, in case a conversion has put the pixels into another block.
        image->pixels = array->data;
        if (moved) {  // the picture on screen follows the pixels
          // Marked before Update, so that the rebuilt picture is not scaled by statistics of the
          // old pixel order.
          array->MarkStatisticsChanged();
          image->Update(true);
        }
      }
    }
  }
  QDialog::accept();
}
