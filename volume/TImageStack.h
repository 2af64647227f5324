#pragma once
// TImageStack: an ordered series of 2D images of one size and pixel type (the
// slices), stepped through in one window. Each slice is a TStackImage, an
// ordinary TImage that knows its stack through image->volumeOwner.
//
// The stack owns its slices (TObjectList deletes them with the list). Every
// slice has the width, height and kind (real or complex) of the first: AddImage
// refuses any other, since the MRC writer sizes every slice by the first.
//
// Per-slice operations (FFT, filters, value functions) run one kernel per slice
// on Qt's global pool while the caller waits; they redraw each slice's picture
// but repaint no window.

#include <QString>
#include <cstdint>

#include "core/TObjectList.h"
#include "image/TImage.h"
#include "image/TImageVolumeOwner.h"

class QAction;
class QMenu;
class TImage3D;
class TImageStack;
class TKernel;
struct Volume;

class TStackImage : public TImage {
 public:
  static constexpr uint32_t kKind = FourCC("stkI");

  TImageStack* stack = nullptr;  // not owned

  // An empty (zero) slice of the stack; info text from the stack's position.
  TStackImage(TImageStack* stack, int width, int height, ImageDataType type);
  TStackImage(TImageStack* stack, int width, int height, const void* pixels, ImageDataType type);
  // A copy of the whole image as a slice of stack (no info text without one).
  TStackImage(const TImage* image, TImageStack* stack);
  // A copy of a rectangle of the image (right and bottom exclusive), no stack.
  TStackImage(const TImage* image, const TRect* rect);
  // A slice of the stack over the values, taken over as they are.
  TStackImage(TImageStack* stack, TArray&& values);
  // No stack; info text "StackImage".
  TStackImage(int width, int height, const void* pixels, ImageDataType type);
  ~TStackImage() override;
  // The image assignment: kind and stack stay.
  TStackImage& operator=(const TStackImage& other);

  TImage* Copy() override;
  bool Display(QWidget* window, TRect* part) override;
  // The stack's 3D views, for a slice shown in a window: without it the views
  // of a stack could not be reached.
  bool contextMenuEvent(QContextMenuEvent*) override;
  // The menu (the caller owns it) and what its chosen entry does.
  QMenu* MakeContextMenu();
  void ActOnContextMenu(QAction* chosen);
  // Arrow keys step through the stack; anything else goes to the image.
  bool keyPressEvent(QKeyEvent* e) override;
  void GetObjectInfoText(char* text) override;
  // MRC (7) writes the whole stack; other kinds this slice alone.
  bool DoSaveAs(QString& path, ImageFileType kind, bool convert) override;
  // A slice read from an MRC stack saves the whole stack there: the image's
  // own Save would leave one section in the file.
  bool Save() override;
  using TImage::Save;

 private:
  void InitSlice(TImageStack* owner);
};

class TImageStack : public TObjectList, public TImageVolumeOwner {
 public:
  int32_t currentPosition = 0;
  TStackImage* currentImage = nullptr;  // not owned
  QWidget* window = nullptr;            // 'iwnd' or 'igrf'; not owned
  QString name;
  QString filePath;
  bool logScale = false;
  float sliceStep = 1.0f;
  int32_t stackKind = 0;  // 8: STEM images as a function of scattering angle

  static constexpr int32_t kSTEMStack = 8;

  TImageStack() = default;
  // Reads an MRC file; an unreadable file leaves the stack empty after a
  // message (a cancelled read too, silently).
  explicit TImageStack(const QString& path);
  // Copies of every slice of source, each cut to rect (whole with null).
  TImageStack(TImageStack* source, const TRect* rect);
  // Copies of slices front..back of source (inclusive, stopping at its last),
  // each cut to columns left..right and rows top..bottom (inclusive); every
  // slice whole with null. A box that reaches outside the slices leaves the
  // stack empty after a message.
  TImageStack(TImageStack* source, const Volume* volume);
  // One slice per section of the volume, in section order; the slice step is
  // the volume's z scale. A volume without voxels gives an empty stack.
  explicit TImageStack(TImage3D* volume);
  ~TImageStack() override;
  TImageStack(const TImageStack&) = delete;
  // Replaces the slices by copies of other's; filePath, logScale, sliceStep
  // and stackKind stay.
  TImageStack& operator=(const TImageStack& other);

  int Count() const { return count; }
  TStackImage* Slice(int index);

  // Appends a slice: it becomes the last, its stack this one, kind 'stkI'.
  // A slice of another size or kind than the first, a slice some list holds
  // already, or a non-slice, is refused with a message and stays the
  // caller's: false.
  bool AddImage(TObject* image);
  void SetFilePath(const QString& path);
  void SetCurrentPosition(int position);
  void Display();
  void DisplayLogScale(bool on);
  void SetMeanIsZero(bool on);

  // One MRC file of every slice ("mrc" suffix kept, another replaced, none
  // appended). False, with no file left behind, for an empty stack, a file
  // that cannot be written, or a cancelled write.
  bool Save(QString& path);
  // One file per slice, named base_001.suffix, base_002.suffix, ... False
  // after the first file that could not be written, with a message naming it.
  bool SaveAsImageSeries(QString& path);
  bool SaveAsTIFFImageSeries(QString& path);
  // Starts the movie recording of the image window that shows the stack (one
  // frame per slice, written to path); nothing without one. The float is not
  // used. Always false: the recording runs on afterwards.
  bool SaveAsMovie(QString& path, float);

  // ---- the owner interface windows use ----
  unsigned ImageKind() const override { return TStackImage::kKind; }
  int Depth() const override { return count; }
  float ZStep() const override { return sliceStep; }
  int CurrentPosition() const override { return currentPosition; }
  void ShowPosition(int index) override;
  void DeleteAll() override { delete this; }

  // ---- per-slice operations (kernels on the global pool) ----
  void FFT();
  void IFFT(bool keepComplex);
  void PowerSpectrum();
  void Smooth();
  void Sharpen();
  void Laplacian();
  void Sobel();
  void Invert();
  void Inverse();
  void round();
  void trunc();
  void factorial();
  void ComplexConjugate();
  void polar();
  void rect();
  void log_polar();
  void log_rect();
  void Modulus();
  void Intensity();
  void Phase();
  void PadToPowersOf2();
  void FlipHorizontal();
  void FlipVertical();
  void RotateLeft();
  void RotateRight();
  void MakeReal();
  void MakeComplex();
  void log10();
  void log2();
  void pow2();
  void pow10();
  void norm();
  void abs();
  void log();
  void log1();
  void exp1();
  void sq();
  void sqrt();
  void exp();
  void sin();
  void cos();
  void tan();
  void asin();
  void acos();
  void atan();
  void atan2();
  void sinh();
  void cosh();
  void tanh();
  void asinh();
  void acosh();
  void atanh();
  void Oversample(int n);
  void ZeroMean(FRect* region);
  void Scale(float percentX, float percentY);
  void Repeat(short nx, short ny);
  void RotateClockWise(float degrees);
  void Convolute(TKernel* kernel);
  void Mask(int type, short radius, short edge);
  void BesselJ(int order, float x0, float x1);
  void BesselY(int order, float x0, float x1);
  void clip(float low, float high);
  void PadWithConstant(int w, int h, PaddingOption option, float re, float im);
  void ApplyAnnularMask(short r1, short r2, short edge, bool invert, bool keepOrigin);
  void AnnularLowPassFilter(float radius, short edge);
  void AnnularHighPassFilter(float radius, short edge, bool keepOrigin);
  void AnnularLowHighPassFilter(float inner, float outer, bool keepOrigin);
  void GaussianLowPassFilter(float s);
  void GaussianHighPassFilter(float s, bool keepOrigin);
  void RemoveCCDDefects(float k);
  void Real(bool keepComplex);
  void Imaginary(bool keepComplex);
  void pow(float p);
  void ceiling(float c);
  void floor(float f);

 private:
  bool SaveSeries(QString& path, ImageFileType kind, bool tiff);
  void ShowSlice(TStackImage* slice);
};

// The stack of a slice, or null.
TImageStack* StackOf(const TImage* image);

// Stack kernels without a stack operation (the value operators and the
// normalisation); each works on one slice.
void stack_PlusEqualConstant(TImage* image, float value);
void stack_MinusEqualConstant(TImage* image, float value);
void stack_MultiplyEqualConstant(TImage* image, float value);
void stack_DivideEqualConstant(TImage* image, float value);
void stack_normalizeImage(TImage* image);
// Scales the slice so that its mean becomes `target` (stored as the slice's
// mean beforehand); a slice already within 0.1 of it is left alone, and one
// whose mean is about 0 cannot be scaled and is shifted onto the target instead.
void stack_normalizeImageToMean(TImage* image, float target);
