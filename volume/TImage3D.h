#pragma once
// TImage3D: a volume document (voxels, a calibration per axis, real or
// reciprocal space) shown one z-section at a time through a TSectionImage.
//
// The section image's pixel array borrows the volume's memory for the current
// section (TArray::borrowed): stepping moves the pointer, nothing is copied,
// and the section never frees, reallocates, resizes or retypes those voxels.
// Whatever replaces the volume's array drops the section image first.
//
// The window that shows the section owns the pair through the owner
// interface: closing it deletes the volume, which deletes its section.

#include <QString>
#include <cstdint>

#include "core/TObject.h"
#include "image/TImage.h"
#include "image/TImageVolumeOwner.h"
#include "volume/TArray3D.h"

class TImage3D;
class TImageStack;

class TSectionImage : public TImage {
 public:
  static constexpr uint32_t kKind = FourCC("sect");

  TImage3D* volume = nullptr;  // not owned

  TSectionImage(TImage3D* volume, int width, int height, ImageDataType type, float angle);
  ~TSectionImage() override;

  // A plain image with a copy of the section's pixels, owned by the caller.
  TImage* Copy() override;
  bool Display(QWidget* window, TRect* part) override;
  // Arrow keys step through the sections (clamped); others go to the image.
  bool keyPressEvent(QKeyEvent* e) override;
  void GetObjectInfoText(char* text) override;
};

class TImage3D : public TObject, public TImageVolumeOwner {
 public:
  static constexpr uint32_t kKind = FourCC("img3");

  TArray3D* fillWeights = nullptr;  // owned
  TArray3D* array = nullptr;        // owned
  int32_t nx = 0, ny = 0, nz = 0;
  float angle = 90.0f;
  float scaleX = 1.0f, scaleY = 1.0f, scaleZ = 1.0f;
  float sizeX = 0.0f, sizeY = 0.0f, sizeZ = 0.0f;
  bool isRealSpace = true;
  bool isComplex = false;
  QString name;
  QString filePath;
  char unitString[16] = {};
  char valueUnitString[16] = {};
  int32_t unitKind = kImagePixels;
  int32_t dataKind = 0;  // 8: STEM images as a function of scattering angle
  int16_t tagNumber = -1;
  int32_t currentSection = 0;
  TSectionImage* sectionImage = nullptr;  // owned

  static constexpr int32_t kSTEMData = 8;

  TImage3D(int nx, int ny, int nz, ArrayDataType type, float angle);
  // Raw voxels of an ImageDataType, section after section; null: a zero volume
  // without a section image until it is first shown.
  TImage3D(int nx, int ny, int nz, const void* voxels, ImageDataType type, float angle, bool columnMajor);
  explicit TImage3D(const TArray3D* source);
  explicit TImage3D(TImageStack* stack);
  // The part inside box (whole copy with null). A box outside the source
  // leaves the volume without an array after a message.
  TImage3D(const TImage3D* source, const Volume* box);
  TImage3D(const TImage3D* realPart, const TImage3D* imaginaryPart);
  // An MRC file; an unreadable one leaves no array and no section image.
  explicit TImage3D(const QString& path);
  ~TImage3D() override;
  TImage3D(const TImage3D&) = delete;
  TImage3D& operator=(const TImage3D&) = delete;

  void Draw(QPainter& p) override;

  void SetFilePath(const QString& path);
  // MRC ("mrc" suffix kept, another replaced, none appended); false when the
  // file cannot be written.
  bool Save(const QString& path);
  bool Save() { return true; }
  bool SaveAs() { return true; }

  void UpdateCalibrationUnitString();
  void UpdateTransformedCalibration();
  void FFT();
  void IFFT(bool keepComplex);
  void FFT2();
  void IFFT2(bool keepComplex);

  void SetCurrentPosition(int z);
  QWidget* Display(QWidget* window);
  void ResetData();

  // The section image, made when there is none (null without an array).
  TSectionImage* SectionImage();

  // ---- the owner interface windows use ----
  unsigned ImageKind() const override { return TSectionImage::kKind; }
  int Depth() const override { return nz; }
  float ZStep() const override { return scaleZ; }
  int CurrentPosition() const override { return currentSection; }
  void ShowPosition(int index) override;
  void DeleteAll() override { delete this; }

 private:
  void Init();
  void SetSizes(int x, int y, int z);
  void MakeSectionImage(float sectionAngle);
  void DropSectionImage();
  float* SectionData(int z) const;
};
