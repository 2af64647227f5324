#pragma once
// "Import Raw Image": how to read a file of raw pixel values (type, size,
// axis angle, byte offset, byte swapping). Proposes the most nearly square size
// for the file's length and keeps width and height consistent while they are
// edited. OK stays off while the answers ask for more bytes than the file has.

#include <QDialog>
#include <cstdint>

#include "image/ImageFiles.h"

namespace Ui {
class TImportRawImageDialog;
}

class QPushButton;

// Bytes of one pixel of data type 1 to 10; 0 for any other type.
int RawBytesPerPixel(int dataType);

class TImportRawImageDialog : public QDialog {
  Q_OBJECT

 public:
  TImportRawImageDialog(RawImageFileRecord* record, QWidget* parent = nullptr);
  ~TImportRawImageDialog() override;

  // True when the fields describe pixels that lie inside the file.
  bool AnswersFitTheFile() const;

 public slots:
  void widthChanged(const QString& text);
  void heightChanged(const QString& text);
  void offsetChanged(const QString& text);
  void dataTypeChanged(int index);
  void accept() override;

 private:
  void ComputePixelCount();
  // The most nearly square size for the pixel count, written into the fields.
  void ProposeSize();
  void ShowSize(int64_t width, int64_t height);
  void UpdateOK();

  Ui::TImportRawImageDialog* ui;  // owned
  RawImageFileRecord* record;     // not owned
  int16_t bytesPerPixel = 0;
  int64_t pixelCount = 0;
  int64_t fileLength = 0;
  int64_t dataLength = 0;
  int32_t offset = 0;
  int32_t dataType = 0;
  bool swap = false;
};
