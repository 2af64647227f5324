/*
 * Fills the fields from a record, or from a default one when none is given, and derives a pixel
 * count from file length, offset and pixel type. A new offset or type recomputes that count and
 * proposes a fresh size, while editing width or height derives the other side from it. These
 * handlers end in UpdateOK, which judges the texts in the fields rather than the members. The
 * caller's record is written only in accept, so cancelling leaves it as it was.
 */
#include "imagewindow/TImportRawImageDialog.h"

#include <QPushButton>
#include <QSignalBlocker>
#include <cmath>

#include "ui_TImportRawImageDialog.h"

namespace {

// A whole number between 1 and 2^31 - 1, else 0.
int64_t PositiveWhole(const QString& text) {
  bool ok = false;
  const int v = text.toInt(&ok);
  return ok && v >= 1 ? v : 0;
}

}  // namespace

int RawBytesPerPixel(int dataType) {
  static const int bytes[] = {1, 1, 2, 2, 4, 4, 4, 8, 8, 16};
  return dataType >= 1 && dataType <= 10 ? bytes[dataType - 1] : 0;
}

TImportRawImageDialog::TImportRawImageDialog(RawImageFileRecord* r, QWidget* parent)
    : QDialog(parent), ui(new Ui::TImportRawImageDialog), record(r) {
  ui->setupUi(this);
  connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &TImportRawImageDialog::accept);
  connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &TImportRawImageDialog::reject);
  // Stands in for a null record; it must live as long as rec, which may refer to it.
  RawImageFileRecord empty;
  const RawImageFileRecord& rec = record ? *record : empty;
  offset = rec.headerOffset;
  dataType = rec.pixelType;
  swap = rec.swapBytes;
  bytesPerPixel = rec.bytesPerPixel;
  // For types 1 to 10 the table overrides the record's pixel size; the record's own value survives
  // only for other types.
  if (RawBytesPerPixel(dataType) > 0) bytesPerPixel = int16_t(RawBytesPerPixel(dataType));
  fileLength = rec.fileLength;
  ComputePixelCount();

  // On a matching length the size and angle come from the globals without regard to pixelCount;
  // the closing UpdateOK still tests them.
  if (rec.fileLength == gImportImageFileSize) {
    ShowSize(gImportImageWidth, gImportImageHeight);
    ui->imageAngle->setText(QString::number(double(gImportImageAngle), 'g', 6));
  } else {
    ProposeSize();
    ui->imageAngle->setText(QString::number(double(rec.angle), 'g', 6));
  }
  // Set before the signals are connected, otherwise dataTypeChanged would replace the size just
  // shown.
  ui->dataType->setCurrentIndex(dataType - 1);
  ui->swapBytes->setChecked(swap);
  ui->fileName->setText(rec.name);
  ui->fileLength->setText(QString::number(rec.fileLength));
  ui->byteOffset->setText(QString::number(offset));
  ui->imageWidth->selectAll();
  ui->imageWidth->setFocus();

  // Programmatic writes fire these too: width and height settle each other.
  connect(ui->imageWidth, &QLineEdit::textChanged, this, &TImportRawImageDialog::widthChanged);
  connect(ui->imageHeight, &QLineEdit::textChanged, this, &TImportRawImageDialog::heightChanged);
  connect(ui->byteOffset, &QLineEdit::textChanged, this, &TImportRawImageDialog::offsetChanged);
  connect(ui->imageAngle, &QLineEdit::textChanged, this, &TImportRawImageDialog::UpdateOK);
  connect(ui->dataType, qOverload<int>(&QComboBox::currentIndexChanged), this,
          &TImportRawImageDialog::dataTypeChanged);
  UpdateOK();
}

TImportRawImageDialog::~TImportRawImageDialog() { delete ui; }

void TImportRawImageDialog::ComputePixelCount() {
  dataLength = fileLength - offset;
  // An offset at or past the end, or a file shorter than one pixel: no pixels.
  pixelCount = bytesPerPixel > 0 && dataLength > 0 ? dataLength / bytesPerPixel : 0;
}

void TImportRawImageDialog::ShowSize(int64_t width, int64_t height) {
  // Without the blockers, writing the width would run widthChanged and overwrite the height.
  // Callers must therefore call UpdateOK themselves.
  const QSignalBlocker blockWidth(ui->imageWidth), blockHeight(ui->imageHeight);
  ui->imageWidth->setText(QString::number(width));
  ui->imageHeight->setText(QString::number(height));
}

void TImportRawImageDialog::ProposeSize() {
  if (pixelCount < 1) {
    ShowSize(0, 0);  // nothing to divide by; OK stays off
    return;
  }
  // Rounding down keeps the product within the count: 10 pixels give 3 by 3, with one left over.
  const int64_t width = std::max<int64_t>(1, int64_t(std::sqrt(float(pixelCount))));
  ShowSize(width, pixelCount / width);
}

void TImportRawImageDialog::widthChanged(const QString& text) {
  // The exchange ends once a text no longer changes. With 100 pixels, width 30 sets height 3,
  // whose handler sets width 33, and 100 / 33 is 3 again. A width above the count gives height 0,
  // which stops there.
  if (const int64_t width = PositiveWhole(text)) ui->imageHeight->setText(QString::number(pixelCount / width));
  UpdateOK();
}

void TImportRawImageDialog::heightChanged(const QString& text) {
  if (const int64_t height = PositiveWhole(text)) ui->imageWidth->setText(QString::number(pixelCount / height));
  UpdateOK();
}

void TImportRawImageDialog::offsetChanged(const QString& text) {
  offset = text.toInt();  // 0 when unreadable
  if (RawBytesPerPixel(dataType) > 0) bytesPerPixel = int16_t(RawBytesPerPixel(dataType));
  ComputePixelCount();
  ProposeSize();
  UpdateOK();
}

void TImportRawImageDialog::dataTypeChanged(int index) {
  dataType = index + 1;
  // With no selection the index is -1 and the previous pixel size stays.
  if (index >= 0 && index <= 9) bytesPerPixel = int16_t(RawBytesPerPixel(dataType));
  ComputePixelCount();
  ProposeSize();
  UpdateOK();
}

bool TImportRawImageDialog::AnswersFitTheFile() const {
  bool okW = false, okH = false, okO = false;
  const int64_t w = ui->imageWidth->text().toInt(&okW);
  const int64_t h = ui->imageHeight->text().toInt(&okH);
  const int64_t o = ui->byteOffset->text().toInt(&okO);
  const int64_t bytes = RawBytesPerPixel(ui->dataType->currentIndex() + 1);
  // Rejecting bytes below 1 also protects the division. For 1000 bytes, offset 100 and 2 bytes per
  // pixel, 450 pixels fit: 30 by 15 passes, 30 by 16 does not.
  if (!okW || !okH || !okO || w < 1 || h < 1 || o < 0 || bytes < 1 || o > fileLength) return false;
  // w * h * bytes + o <= length, without the product overflowing.
  return w * h <= (fileLength - o) / bytes;
}

void TImportRawImageDialog::UpdateOK() {
  if (QPushButton* ok = ui->buttonBox->button(QDialogButtonBox::Ok)) ok->setEnabled(AnswersFitTheFile());
}

void TImportRawImageDialog::accept() {
  if (record) {
    // Unreadable numbers read as 0; the importer refuses what the file cannot hold.
    record->width = ui->imageWidth->text().toInt();
    record->height = ui->imageHeight->text().toInt();
    record->angle = ui->imageAngle->text().toFloat();
    record->headerOffset = ui->byteOffset->text().toInt();
    record->pixelType = ui->dataType->currentIndex() + 1;
    record->bytesPerPixel = int16_t(RawBytesPerPixel(record->pixelType));
    record->swapBytes = ui->swapBytes->isChecked();
  }
  QDialog::accept();
}
