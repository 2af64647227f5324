#pragma once
// TImage: a 2D image of float pixels (row by row, width pixels a row) as a
// drawable object of kind "imag", with its calibration (unit kind and units per
// pixel), a name, a modified flag and an 8-bit grey display picture made from
// the pixels by Update. Its bounds (the TObject bounds, right and bottom
// exclusive) are where Draw puts it.
//
// Image windows live in a higher layer: Display reaches them through the hook
// installed with SetImageDisplayHook.

#include <QImage>
#include <QString>
#include <cstdint>
#include <vector>

#include "core/TObject.h"

class QPainter;

// Pixel types of the raw-data constructor; only real float pixels are read.
enum ImageDataType : int { kImageFloat = 7 };

// Calibration unit kinds.
enum ImageUnitKind : int {
  kImagePixels = 0,
  kImageAngstrom = 1,
  kImageNanometre = 2,
  kImageReciprocalAngstrom = 4,   // "1/A"
  kImageReciprocalNanometre = 5,  // "1/nm"
};

class TImage : public TObject {
 public:
  static constexpr int kMaxSide = 32767;  // sizes are 16-bit

  // A width x height image; null data gives zero pixels. The sizes must lie in
  // 0 .. kMaxSide and the type must be kImageFloat, else std::invalid_argument.
  // The angle between the axes (90: orthogonal) is kept; calibration in pixels.
  TImage(int width, int height, const void* data = nullptr, float angle = 90.0f,
         ImageDataType type = kImageFloat);
  // A copy of the whole image (null rectangle) or of the part of `source`
  // inside the rectangle (right and bottom exclusive), clipped to the image.
  TImage(const TImage* source, const TRect* part);
  TImage(const TImage&) = delete;
  TImage& operator=(const TImage&) = delete;
  ~TImage() override = default;

  int16_t Width() const { return width; }
  int16_t Height() const { return height; }
  float Pixel(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
  void SetPixel(int x, int y, float v) { pixels[size_t(y) * size_t(width) + size_t(x)] = v; }
  const std::vector<float>& Pixels() const { return pixels; }

  // Rebuilds the display picture from the pixels, black at the smallest value
  // and white at the largest (a flat image is mid grey). With rescale false the
  // grey range of the last update is kept.
  virtual void Update(bool rescale);
  const QImage& DisplayPicture() const { return picture; }
  QImage ScrapPicture() const override { return picture; }
  QSize ScrapPictureSize() const override { return QSize(width, height); }

  // Draws the display picture into the bounds.
  void Draw(QPainter& p) override;
  // Draws the `source` part (image pixels, right and bottom exclusive) scaled
  // into `destination` (widget pixels, right and bottom exclusive). With
  // smooth the scaling is filtered.
  virtual void Draw(QPainter& p, TRect& source, TRect& destination, bool smooth);
  using TObject::Draw;

  // With the pointer tool (0) or the hand (18), the image follows the pointer
  // from where the last InObject hit it.
  bool InObject(QPoint& p) override;
  bool mouseMoveEvent(QMouseEvent* e, int tool) override;

  // Shows the image: with a null window, in a new image window, which then owns
  // it. Returns false (and keeps the image with the caller) when no image window
  // can be opened.
  virtual bool Display(QWidget* window, TRect* part);

  void SetName(const char* name);
  // Sets the name and retitles the window that shows the image, if any.
  void SetName(const QString& name);
  const QString& Name() const { return name; }

  int unitKind = kImagePixels;
  float calibrationScale = 1.0f;  // units per pixel
  float axisAngle = 90.0f;
  bool modified = false;

 private:
  int16_t width = 0;
  int16_t height = 0;
  std::vector<float> pixels;
  QImage picture;
  float shownLow = 0.0f, shownHigh = 0.0f;
  QPoint dragPoint;
  QString name = QStringLiteral("untitled");
};

// Opens an image window on an image it takes over; window is the requesting
// window (may be null), part the rectangle to show (may be null). Returns
// false when it cannot, leaving the image with the caller.
typedef bool (*ImageDisplayHook)(TImage* image, QWidget* window, TRect* part);
void SetImageDisplayHook(ImageDisplayHook hook);
ImageDisplayHook GetImageDisplayHook();
