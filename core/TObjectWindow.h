#pragma once
// What drawable objects ask of the document window that shows them. The window
// base of the application implements it; core reaches windows only through it.

#include <QWidget>
#include <cstdint>

#include "core/RGBColor.h"

class QPixmap;
class TObject;

// The light a crystal window starts with (not normalised).
inline constexpr float kDefaultCrystalLight[3] = {-1.3f, 0.7f, 4.0f};

class TObjectWindow {
 public:
  virtual ~TObjectWindow() = default;

  // Four-character kind code ("CryW" crystal window, "iwnd" image window, ...).
  virtual uint32_t GetWindowKind() const = 0;
  // Repaints the window and its drawing area.
  virtual void DoUpdate() = 0;
  // Appends a text and a line feed to the log.
  virtual void WriteInfo(const char* text) = 0;
  // The calibration of the image the window shows (image windows): units per
  // pixel along x and the unit kind; false for windows without an image.
  virtual bool GetImageCalibration(float& scaleX, int32_t& unitKind) { return false; }
  // The light that shades polyhedra drawn in 2D: true with a direction for
  // windows that shade (crystal windows), false for unshaded drawing.
  virtual bool GetShadingLight(float light[3]) { return false; }
  // The background colour: 0 none, 1 black, 2 white, 3 red, 4 green, 5 blue,
  // 6 custom (then written to `custom` when given). Windows without one: 0.
  virtual int GetWindowColor(RGBColorF* custom) { return 0; }
  // The window base's mode value (0 after construction; 1 on a dark background).
  virtual int GetWindowMode() { return 0; }
  // A new picture of the window, owned by the caller; null for windows without one.
  virtual QPixmap* getPixmap() { return nullptr; }
  // While a crystal records a movie of itself: shows the frame number (from 0)
  // and brings the view up to date.
  virtual void doMovieUpdate(int frame) {}
};

// The window interface behind a widget, or null.
inline TObjectWindow* ObjectWindowOf(QWidget* w) { return dynamic_cast<TObjectWindow*>(w); }
// The kind of the window behind a widget; 0 for other widgets.
inline uint32_t WindowKindOf(QWidget* w) {
  TObjectWindow* ow = ObjectWindowOf(w);
  return ow ? ow->GetWindowKind() : 0;
}

// Called by the line objects after every change; shows nothing.
inline void WriteObjectInfo(TObject*) {}
