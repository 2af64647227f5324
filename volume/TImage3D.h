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

class QAction;
class QMenu;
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
  void Draw(QPainter& p) override;
  void Draw(QPainter& p, TRect& target, bool keepAspect) override;
  void Draw(QPainter& p, TRect& source, TRect& target, bool keepAspect) override;
  // Arrow keys step through the sections, wrapping at either end; other keys
  // go to the image.
  bool keyPressEvent(QKeyEvent* e) override;
  // Save the whole volume as MRC, or open it in a 3D view.
  bool contextMenuEvent(QContextMenuEvent* e) override;
  // The menu contextMenuEvent runs (owned by the caller), and what its choice
  // does: split so that both can be driven without a modal menu.
  QMenu* MakeContextMenu();
  void ActOnContextMenu(QAction* chosen);
  void GetObjectInfoText(char* text) override;
  // MRC (7) writes the whole volume; other kinds this section alone.
  bool DoSaveAs(QString& path, ImageFileType kind, bool convert) override;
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
  // Sizes, calibration, state and voxels of other; this volume keeps its
  // angle, name, file, data kind and tag. Shows section 0 afterwards.
  TImage3D& operator=(const TImage3D& other);

  // Element by element. A volume in real space is first put into
  // reciprocal-space order when the other is not; the result is complex when
  // either is. Other voxel counts: a message, voxels unchanged.
  TImage3D& operator+=(const TImage3D& other);
  TImage3D& operator-=(const TImage3D& other);
  TImage3D& operator*=(const TImage3D& other);
  TImage3D& operator/=(const TImage3D& other);

  // Writes section z from a 2D image or array of nx x ny elements and the
  // volume's kind: 0; 1 (nothing written) for another size or kind or a z
  // outside the volume.
  int SetImage(TImage* image, int z);
  int SetImage(const TArray* values, int z);
  // A new image (the caller's) of section z: nx x ny, angle 90, real or
  // complex as the volume, its real-space flag and storage mode from the
  // volume's state. Null for a z outside the volume or a volume without voxels.
  TImage* GetImage(int z) const;

  // The current section (made when there is none).
  void Draw(QPainter& p) override;
  void Draw(QPainter& p, TRect& target, bool keepAspect);
  void Draw(QPainter& p, TRect& source, TRect& target, bool keepAspect);

  // ---- resampling and voxel operations ----
  // Isotropic voxels of `spacing` by padding or cropping the spectrum (the
  // calibrated sizes and the mean stay). False, volume unchanged, when the
  // new array cannot be had, the spacing gives no voxels, or on cancel.
  bool AdjustSampling(float spacing);
  // Isotropic voxels of the finest (or coarsest) of the three scales, by
  // periodic linear interpolation.
  void AdjustSampling(bool finer);
  // Square pixels in x and y at the finer (or coarser) of the two scales.
  void Adjust2DSampling(bool finer);
  // Shears the rows so that x and y become orthogonal.
  void AdjustAngle();
  // Tiles the voxels; factors below 1 are refused.
  void Repeat(int rx, int ry, int rz);
  void FlipVertical();
  void Negate();
  // Real volumes only.
  void round();
  void trunc();
  void factorial();
  // Balls of 1.0 on a grid, in volumes of at least 17 voxels per side.
  void CreateTestVolume();
  // A volume assembled from 2D planes through its centre: InitializeFill,
  // any number of Fill, EndFill. Fill and EndFill refuse to run without
  // InitializeFill (or after the volume changed size since).
  void InitializeFill();
  void Fill(TImage* image, float tiltAngle, float axisAngle);
  void EndFill();

  // ---- rotation ----
  // Turns the volume about its x, y or z axis by `angle` degrees: the turned
  // axes grow to the bounding box of the turned volume, the calibrated sizes
  // follow the turned box and the scales the new sizes; section 0 is shown
  // afterwards. Nothing changes when the new array cannot be had.
  void RotateAboutX(float angle);
  void RotateAboutY(float angle);
  void RotateAboutZ(float angle);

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
  // Drops the section image, makes a new one with the angle and hands it to
  // the window that shows the volume.
  void RebuildSectionImage(float sectionAngle);
  // Replaces the array by one of new sizes (the in-plane and depth steps of
  // the linear resampling); false on cancel.
  bool ResampleLinear(int newX, int newY, int newZ, float oldScaleX, float oldScaleY, float oldScaleZ, float s,
                      bool depthToo);
  bool FillReady(const char* what) const;
  void RotateAbout(TypeRotAxis axis, float angle);
  float* SectionData(int z) const;
};

// Real volumes of a complex one (a real one counts as having zero imaginary
// parts), owned by the caller: untitled, scales 1, no section image yet.
// Null for a null volume or one without voxels.
TImage3D* Modulus(const TImage3D* volume);
TImage3D* Phase(const TImage3D* volume);  // atan2(im, re); 0 for (0, 0)
TImage3D* Real(const TImage3D* volume);
TImage3D* Imaginary(const TImage3D* volume);
TImage3D* Intensity(const TImage3D* volume);
