#pragma once
// What the crystal's view asks of the layers above it: the window that shows the
// crystal with OpenGL maps widget points into its picture, and the reciprocal
// lattice that the diffraction library builds draws itself beside the crystal.
// The upper libraries implement these and install the maker.

#include <QPoint>

#include "core/Geometry.h"
#include "crystal/TCrystal.h"

class QPainter;
class QWidget;

// Implemented by the crystal window while it draws with OpenGL: a widget point
// in view Angstrom relative to the centre of the picture (x right, y up).
class TCrystalGLPointMapper {
 public:
  virtual ~TCrystalGLPointMapper() = default;
  virtual FPoint convertPointToAngstrom(const QPoint& p) = 0;
};

// The reciprocal lattice kept by a crystal (its `recipLattice`), as the view draws it.
class TCrystalLatticeView : public TCrystalAttachment {
 public:
  // Display colours: the first and second, each with its use flag.
  virtual void SetColours(const RGBColorF& first, const RGBColorF& second) = 0;
  virtual void SetZoneAxisLabel(bool shown) = 0;
  virtual void SetCentrePoint(int x, int y) = 0;
  // 2D: into the widget's rectangle; OpenGL: inside the GL paint.
  virtual void Draw(QPainter& painter, QWidget* target, const QRect& bounds) = 0;
  virtual void Draw(QWidget* widget) = 0;
  // Whether a drawn spot lies under a screen point (none by default).
  virtual bool HasReflectionAt(QPoint) { return false; }
  // The point the pattern is drawn about, in pixels.
  virtual QPoint CentrePoint() const { return QPoint(); }
  // The drawn spot under a screen point: true, with its |g|^2 (1/A^2), when
  // there is one.
  virtual bool ReflectionAt(QPoint, float* g2) { return false; }
  // The drawing's scale, pixels per 1/A.
  virtual void SetLatticeScale(float pixelsPerReciprocalAngstrom) {}
  // A lattice made in place of another takes over how the other was shown:
  // colours, centre, scale, chosen reflections and what is labelled.
  virtual void TakeSettingsFrom(TCrystalLatticeView& other) {}
};

// Makes the reciprocal lattice of a crystal (pattern type 0); installed by the
// diffraction library. Without a maker no lattice is drawn.
using TCrystalLatticeMaker = TCrystalLatticeView* (*)(TCrystal* crystal);
void SetCrystalLatticeMaker(TCrystalLatticeMaker maker);
bool HasCrystalLatticeMaker();
// The crystal's lattice view, made on first use when `make` is set; null when
// there is none and none can be made.
TCrystalLatticeView* CrystalLatticeView(TCrystal* crystal, bool make);

// The crystal window's background colour (1 black, 2 white, 3 red, 4 green,
// 5 blue, 6 custom; 0 none or no crystal window).
int CrystalWindowColour(TCrystal* crystal);

// The colour of texts over the crystal window's background: white on black,
// red, green and blue, black on white or without a crystal window, and the
// more readable of the two on a custom colour.
RGBColorF CrystalTextColour(TCrystal* crystal);

// Screen vertices of the lattice plane before the y flip (room for
// TCrystal::kMaxPlaneVertices); refreshes planeScreenCoefficients. Returns the count.
int PlaneScreenVertices(TCrystal& crystal, FPoint3D* out);
// True when the plane's cut (hideAtomsInside: the negative side, hideAtomsOutside:
// the positive side) leaves out the atom at its fractional position.
bool CutAway(TCrystal& crystal, const TAtom& atom);
