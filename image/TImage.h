#pragma once
// TImage: the 2D image, a drawable object (kind 'imag') owning a pixel array
// (TArray, real or complex single precision) with its calibration, units, name,
// file identity, palette and display state.
//
// The owner window is TObject::window (null while the image is not shown).
// Operations that change pixels mark the array's cached statistics stale and
// leave the display alone; the caller then calls Update(true).
//
// One thread at a time per image: stacks run per-slice operations on the
// global pool, each task on its own image; nothing here is shared.
//
// Image windows live in a higher layer: Display reaches them through the hook
// installed with SetImageDisplayHook; Edit through SetImageEditRunner; titles,
// re-showing and closing through the windows' TImageWindowLink (image/ImageScreen.h).

#include <QByteArray>
#include <QFileInfo>
#include <QImage>
#include <QString>
#include <cstdint>

#include "core/RGBColor.h"
#include "core/TObject.h"
#include "image/ImageGeometry.h"
#include "numeric/TArray.h"

class QPainter;
class TPalette;

// Calibration unit kinds (`unitKind`).
enum ImageUnitKind : int {
  kImagePixels = 0,
  kImageAngstrom = 1,
  kImageNanometre = 2,
  kImageReciprocalPixels = 3,
  kImageReciprocalAngstrom = 4,   // "1/A"
  kImageReciprocalNanometre = 5,  // "1/nm"
  kImageElectronVolt = 6,         // spectra: "eV" / "Counts"
};

// What a complex image shows.
using ComplexDisplayMode = int;
constexpr ComplexDisplayMode kShowModulus = 1;
constexpr ComplexDisplayMode kShowPhase = 2;
constexpr ComplexDisplayMode kShowModulusSquare = 3;
constexpr ComplexDisplayMode kShowRealPart = 4;
constexpr ComplexDisplayMode kShowImaginaryPart = 5;

// Which window shows an image.
using ImageDisplayMode = int;
constexpr ImageDisplayMode kDisplayImageWindow = 1;
constexpr ImageDisplayMode kDisplayRealRowGraph = 4;
constexpr ImageDisplayMode kDisplayTable = 5;
constexpr ImageDisplayMode kDisplayGraph = 6;
constexpr ImageDisplayMode kDisplayComplexRowGraph = 7;

// File kind written by Save.
using ImageFileType = int;

// What an image asks of a profile line attached to it: painted over the image,
// hit-tested, dragged and nudged with it, and told to resample when the pixels
// change. The image owns the one attached to it. The signatures are those of
// TObject, so a line object implements both with one set of overrides.
class TImageTrace {
 public:
  virtual ~TImageTrace() = default;
  // Recomputes the profile from the image's pixels.
  virtual void SetTraceData() = 0;
  virtual void Draw(QPainter&) = 0;
  virtual bool InObject(QPoint&) = 0;
  virtual void Select(bool) = 0;
  virtual bool IsSelected() = 0;
  virtual bool mousePressEvent(QMouseEvent*, int tool) = 0;
  virtual bool mouseMoveEvent(QMouseEvent*, int tool) = 0;
  virtual void Shift(short, short) = 0;
};

class TImageVolumeOwner;

class TImage : public TObject {
 public:
  static constexpr int kMaxSide = 32767;  // sizes are 16-bit

  // ---- data (declaration order matters to nobody but readers of this file) ----
  ComplexDisplayMode complexDisplayMode = kShowModulus;
  int16_t width = 0;
  int16_t height = 0;
  float axisAngle = 90.0f;
  float sizeX = 0.0f;
  float sizeY = 0.0f;
  float scaleX = 1.0f;
  float scaleY = 1.0f;
  char unitString[16] = "Pixels";
  char valueUnitString[16] = "Pixels";
  QString name;
  float offsetX = 0.0f;
  int32_t unitKind = kImagePixels;
  bool isComplex = false;
  bool logDisplay = false;
  float minValue = 0.0f;
  float blackLimit = 0.0f;
  float whiteLimit = 0.0f;
  float maxValue = 0.0f;
  float contrast = 1.0f;
  float brightness = 0.5f;
  float displayMin = 0.0f, displayMax = 0.0f, displayLow = 0.0f, displayHigh = 0.0f;
  double mean = TArray::kNotComputed;
  double standardDeviation = TArray::kNotComputed;
  int32_t displayHistogram[32] = {};
  bool meanIsZero = false;
  bool isDisplayed = false;
  bool modified = true;
  bool realSpace = true;
  bool userLimits = false;
  float* pixels = nullptr;          // pixelArray->data, refreshed whenever the array is replaced
  QImage* displayImage = nullptr;   // owned, 8-bit indexed
  TArray* pixelArray = nullptr;     // owned
  TArray* displayArray = nullptr;   // owned when ownsDisplayArray
  bool ownsDisplayArray = false;
  bool realSourceTransform = false;
  bool realSourceTransformPending = false;
  QString filePath;
  QFileInfo fileInfo;
  ImageFileType fileType = 2;
  int32_t sourceFormat = 0;
  int32_t lookupTable[256] = {};
  int32_t autoLimitsMode = 0;
  ImageDisplayMode displayMode = kDisplayImageWindow;
  int32_t paletteKind = 1;
  TPalette* palette = nullptr;      // owned
  TImageTrace* lineTrace = nullptr;  // owned
  int16_t windowTag = -1;
  int32_t displayPositionX = -1, displayPositionY = -1;
  int32_t dragX = 0, dragY = 0;
  bool sizeChanged = false;
  bool hasFile = false;
  // The stack or 3D image this slice or section belongs to; null for a plain image.
  TImageVolumeOwner* volumeOwner = nullptr;

  // ---- construction ----
  // The raw-data constructor: a zero w x h array (complex for types 9 and 10);
  // data of types 1..10 is converted in row order and the statistics computed.
  // Sizes outside 0..kMaxSide throw std::invalid_argument.
  TImage(int w, int h, const void* data = nullptr, float angle = 90.0f, ImageDataType type = kFloatData);
  // Whole copy (rect null) or region copy (array pixels, right and bottom exclusive).
  TImage(const TImage* src, const TRect* rect);
  TImage(const TImage& src, const TRect* rect);
  TImage(const TArray* array, float angle);
  TImage(const TArray& array, const TRect* rect);
  TImage(QWidget* window, const TArray* array, float angle);
  TImage(const TImage& re, const TImage& im);
  explicit TImage(const QString&);
  TImage(const QString& path, int w, int h, ImageDataType type, int offset, bool swap);
  TImage(const TImage&) = delete;
  TImage& operator=(const TImage& src);
  ~TImage() override;

  virtual TImage* Copy();

  // ---- naming, file, statistics, refresh ----
  void SetName(const char* name);
  void SetName(const QString& name);
  const QString& Name() const { return name; }
  void SetFilePath(const QString& path);
  void SetMeanAndStandardDeviation();
  virtual void Update(bool recompute);
  virtual void Edit();
  virtual void GetObjectInfoText(char* text);
  // The display rectangle for the current size and axis angle.
  TRect DisplayRectangle() const;

  // ---- raw pixel conversion ----
  void SetData(void* data, ImageDataType type, bool columnMajor);

  // ---- palettes ----
  void SetPalette(const RGBColorF* colours, short n);
  void SetPalette(const TPalette* other);

  // ---- display image (grey mapping) ----
  // Rebuilds displayImage from the pixels; with recompute the statistics are
  // recomputed first, and with autoLog too a value range over 1e6 turns on the
  // log scale.
  void CreateQImage(bool recompute, bool autoLog);

  // ---- on screen ----
  // Draws into the bounds (inclusive right and bottom), then the line trace,
  // then the frame and corner handles of a selected image.
  void Draw(QPainter& p) override;
  // The whole picture into the target (its proportions kept with keepAspect);
  // the bounds become the drawn rectangle.
  virtual void Draw(QPainter& p, TRect& target, bool keepAspect);
  // A part of the picture (clipped to the image) into the target; bounds stay.
  virtual void Draw(QPainter& p, TRect& source, TRect& target, bool keepAspect);
  using TObject::Draw;
  bool InObject(QPoint& p) override;
  bool mouseMoveEvent(QMouseEvent* e, int tool) override;
  // Shows the image and marks it displayed. Shown already: its window is
  // pointed at it again, repainted and raised. With a window: the image is
  // drawn inside that window (background, clipboard picture). Otherwise a new
  // window for displayMode opens through the display hook and owns the image.
  // False (image stays with the caller) when no window took it.
  virtual bool Display(QWidget* window, TRect* part);

  // The picture a copy to the desktop clipboard carries.
  QImage ScrapPicture() const override;
  QSize ScrapPictureSize() const override { return QSize(width, height); }

  // ---- image on screen ----
  void SetDisplayType(ImageDisplayMode mode) { displayMode = mode; }
  // Stores the position, then Display(window, part).
  virtual bool DisplayAtPosition(int x, int y, QWidget* window, TRect* part);
  // Detaches the image from its window and deletes the window.
  void CloseWindow();
  // The display rectangle as the window shows it: sheared for a real-space
  // image whose angle is not exactly 90, else (0, 0, width, height).
  void GetImageDisplayRect(TRect* rect) const;
  TRect getImageRect() const;
  // unitString and valueUnitString from unitKind; other kinds leave both.
  void UpdateCalibrationUnitString();
  // Zoom about the centre of the bounds.
  void ChangeMagnification(double factor) override;
  // Moves the bounds and the attached line trace.
  void Shift(short dx, short dy) override;
  bool InHandles(QPoint& p) override;
  bool mousePressEvent(QMouseEvent* e, int tool) override;
  bool mouseDoubleClickEvent(QMouseEvent* e, int tool) override;
  bool keyPressEvent(QKeyEvent* e) override;
  // The complex-display menu of an image window (see ImageScreen.h).
  bool contextMenuEvent(QContextMenuEvent* e) override;
  // The picture, ARGB32, with even sides; getPixels its bytes row by row.
  QImage qImage();
  QByteArray getPixels();
  // Printing draws through the window; the image itself prints nothing.
  virtual void Print(QPainter&) {}
  // ---- writing files (image/ImageWriters.cpp) ----
  // Each writes to a temporary file beside the target and renames it over the
  // target only when every byte went out: false leaves the old file, and the
  // image's path and name, as they were.
  // The image's own file in its own kind; false for a file of a kind this
  // program does not write (DM3, SER, EBN).
  virtual bool Save();
  // DoSaveAs with the remembered path and kind.
  virtual bool SaveAs();
  // The raw values in a pixel type, scaled into the type's range when needed.
  virtual bool Export(QString& path, ImageDataType type, bool swap);
  // Kinds: 1 text, 2 raw float, 3 8-bit TIFF, 4 16-bit TIFF, 5 float TIFF,
  // 6 raw 16-bit, 7 MRC; others false. Writes a converted copy; with kind 3
  // and convert the image takes the 8-bit values.
  virtual bool DoSaveAs(QString& path, ImageFileType kind, bool convert);
  // MRC, ".mrc" appended when the path has none; the array as it lies.
  bool SaveAsMRCFile(QString& path);
  // Raw in a pixel type (kind 2), 8-bit (3), 16-bit (4), float TIFF (5) or MRC (7).
  bool Save(QString& path, ImageDataType type, bool swap, ImageFileType kind);
  // Like DoSaveAs, complex pixels written as gPrintFileOptionRec says; the
  // image is left as it is.
  bool DoFile(QString& path, ImageFileType kind);
  // Loads the palette's colours into the display image.
  void LoadPaletteIntoDisplayImage();
  // ---- grey mapping and palettes ----
  // lookupTable from contrast and brightness: the identity by default.
  void GenerateLUT();
  // Stores the four values, regenerates the table and redraws the picture.
  void UpdateLUT(float contrast, float brightness, float black, float white);
  // Redraws the picture with the stored limits and the current table.
  void ApplyLUT();
  // Fixes the limits (userLimits) until cleared; redraws nothing.
  void SetBlackAndWhiteLimits(float black, float white);
  void SetContrastAndBrightness(float contrast, float brightness);
  // Rewrites the pixel values in place as grey levels 0..levels (image export).
  void SetGrayScaleContrast(int levels);
  // The grey ramp as the indexed palette.
  void ResetIndexedPalette();
  // Installs n colours (1..256) as the indexed palette; more are refused with a
  // message; none gives the grey ramp.
  void SetIndexedPalette(const RGBColorF* colours, short n);
  // Change the display picture's colour table only, until the next rebuild.
  void InvertPalette();
  void RotatePalette(short percent);
  // ---- Fourier transform, power spectrum, defect removal ----
  // New images (the caller's) holding the forward or inverse transform of a copy;
  // null, with a message, when memory runs out.
  TImage* FourierTransform();
  TImage* InverseFourierTransform();
  // The pixels become their power spectrum, zero frequency in the middle, log display;
  // unchanged, with a message, when memory runs out.
  void PS();
  // A new image with the power spectrum of this one (null when memory runs out).
  TImage* PowerSpectrum();
  // Moves the calibration between real and reciprocal units (kinds 0-2 <-> 3-5, scale
  // 1/(scale x pixels)); other kinds keep kind and scale. Sizes recomputed always.
  void UpdateTransformedCalibration();
  // Pixels above k sigma + mean or below 0 become the mean of their nearest valid
  // neighbours along the row and column.
  void RemoveCCDDefects(float k);
  // The forward and inverse transform in place with the flags, display settings,
  // axis angle and calibration that go with them. False (image unchanged, message
  // shown) when memory runs out.
  bool ForwardTransform();
  bool InverseTransform(bool keepComplex, ComplexDisplayMode mode);
  // ---- pointwise functions, arithmetic, kernel filters, masks, Fourier filters ----
  // Element by element with another image of the same element count (else a message
  // and the pixels unchanged). When exactly one of the two is a real-space image its
  // array is moved to reciprocal-space storage first (the other image included); a
  // complex other makes this image complex.
  TImage& operator+=(const TImage& other);
  TImage& operator-=(const TImage& other);
  TImage& operator*=(const TImage& other);
  TImage& operator/=(const TImage& other);
  // Periodic convolution, divided by the kernel's sum when that is positive; complex
  // images are filtered in their real parts.
  TImage& operator*=(const TKernel& kernel);
  // A copy of source filtered by kernel (image/ImageFilters.h: operator*).
  TImage(const TImage& source, const TKernel& kernel);
  void Sharpen();
  void Laplacian();
  void Sobel();   // gradient magnitude sqrt(Gx^2 + Gy^2)
  void Smooth();  // (2 v + neighbours) / (n + 2) over the 3 x 3 window
  void Invert();
  void Negate();
  void Inverse();
  void round();
  void trunc();
  void factorial();  // exact n! of the rounded value, infinity past the float range
  void BesselJ(int order, float x0, float x1);
  void BesselY(int order, float x0, float x1);
  // type: ImageMaskType (image/ImageFilters.h).
  void Mask(int type, short radius, short edge);
  void ApplyAnnularMask(short r1, short r2, short edge, bool invert, bool keepOrigin);
  // Fourier-space filters: a real-space image is transformed, filtered and transformed
  // back; a Fourier-space image is filtered where it is. Radii in reciprocal units.
  void AnnularLowPassFilter(float radius, short edge);
  void AnnularHighPassFilter(float radius, short edge, bool keepOrigin);
  void AnnularLowHighPassFilter(float inner, float outer, bool keepOrigin);
  void GaussianLowPassFilter(float s);
  void GaussianHighPassFilter(float s, bool keepOrigin);
  void ApplyMasksFromImage(TImage*) {}
  // ---- pixel access, histogram, centre of mass, mean removal ----
  // Pixel (x, y) as shown: the value of a real image, the modulus of a complex one;
  // 0 off the image.
  virtual float GetPixelAmplitudeAt(int x, int y);
  // Means over the disc of radius r around (x, y) (offsets with dx^2 + dy^2 <= r^2);
  // NaN for a negative r or one past any image side. The integer forms average the
  // disc pixels that lie on the image (0 when none does); the float forms count a
  // sample off the image as 0.
  float GetPixelAmplitude(int x, int y, int r);
  float GetPixelReal(int x, int y, int r);
  float GetPixelImag(int x, int y, int r);
  float GetPixelPhase(int x, int y, int r);
  float GetPixelReal(float x, float y, int r);
  float GetPixelImag(float x, float y, int r);
  // A one-row image of n + 1 counts of the real parts in [lo, hi] (lo = hi = -1: the
  // array's extremes); null, with a message, for n < 1 or too many entries.
  TImage* Histogram(int n, float lo, float hi);
  // Real-part-weighted centre in storage columns and rows; an image whose values sum
  // to 0 answers its geometric centre ((w - 1) / 2, (h - 1) / 2) and false.
  bool CenterOfMass(float& cx, float& cy);
  // Subtracts the mean of the region (fractions of the size) from the region, or the
  // mean of the whole image from it once (meanIsZero). A complex image loses its
  // complex mean.
  void ZeroMean(FRect* region);

  // ---- geometric operations ----
  // Sizes that would leave 1..kMaxSide are refused with a message and change nothing.
  void RotateRight();
  void RotateLeft();
  void Transpose();
  void FlipVertical();
  void FlipHorizontal();
  void RotateClockWise(float degrees);
  void ReSize(int w2, int h2);
  void Scale(float percentX, float percentY);
  virtual void AdjustZoom(float z);
  void Oversample(int n);
  bool AdjustSampling(float s);
  bool AdjustSampling();
  bool AdjustSamplingToEqualXY() { return true; }
  bool AdjustAngle();
  void MakeOblique();
  void Repeat(int nx, int ny);
  virtual void AdjustNumberOfUnits(short nx, short ny);
  void PadToPowersOf2();
  // A smaller size than the image's is refused with a message.
  void PadWithConstant(int w2, int h2, PaddingOption option, float re, float im);
  void ShiftOrigin(float dx, float dy);
  // A w2 x h2 cut-out centred at (x, y); null when it does not fit.
  TImage* Extract(float x, float y, short w2, short h2);
  void ZeroOutsideSelection(TImageSelection* selection);
  void ZeroInsideSelection(TImageSelection* selection);
  void SetAmplitude(TImage& amplitude);
  void Fill(TImage* profile, float degrees);

  // ---- conveniences for real images in ordinary order ----
  int16_t Width() const { return width; }
  int16_t Height() const { return height; }
  float Pixel(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
  void SetPixel(int x, int y, float v) { pixels[size_t(y) * size_t(width) + size_t(x)] = v; }
  // Called after the array was replaced or resized: mirrors its data and sizes.
  void SyncFromArray();

 private:
  void InitDefaults(int w, int h, float angle);
  void CopyFrom(const TImage& src, const TRect* rect, bool fromPointer);
};

// Opens an image window on an image it takes over; window is the requesting
// window (may be null), part the rectangle to show (may be null). Returns
// false when it cannot, leaving the image with the caller.
typedef bool (*ImageDisplayHook)(TImage* image, QWidget* window, TRect* part);
void SetImageDisplayHook(ImageDisplayHook hook);
ImageDisplayHook GetImageDisplayHook();

// Runs the image information dialog for an image shown in a window; true when
// accepted. Installed by the image-window layer.
typedef bool (*ImageEditRunner)(TImage* image);
void SetImageEditRunner(ImageEditRunner runner);
ImageEditRunner GetImageEditRunner();
