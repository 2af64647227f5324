#pragma once
// The painting side of TRecipLattice beyond its TObject overrides: the walks over
// the reflection table in the two visiting orders, the pattern matrix the
// drawings map indices with, the zone-axis label, the outline-again pass, the
// index-to-pixel matrix and the small helpers the line, image, overlay and mouse
// files share. Everything runs on the GUI thread inside paint events.

#include <QPoint>
#include <QRect>
#include <QString>
#include <vector>

#include "core/TMatrix.h"
#include "diffraction/TRecipLattice.h"

class QPainter;

// Whether the background of the last painting was dark.
extern bool gPatternDarkMode;

// Visits the table with l outermost, then k, then h, each ascending.
template <class Visit>
void ForEachReflectionAscending(TRecipLattice& lattice, Visit visit) {
  if (!lattice.mReflections) return;
  for (int l = -lattice.mLMax; l <= lattice.mLMax; ++l)
    for (int k = -lattice.mKMax; k <= lattice.mKMax; ++k)
      for (int h = -lattice.mHMax; h <= lattice.mHMax; ++h) visit(lattice.reflection(h, k, l));
}

// The same walk with every index descending (the order of ring patterns).
template <class Visit>
void ForEachReflectionDescending(TRecipLattice& lattice, Visit visit) {
  if (!lattice.mReflections) return;
  for (int l = lattice.mLMax; l >= -lattice.mLMax; --l)
    for (int k = lattice.mKMax; k >= -lattice.mKMax; --k)
      for (int h = lattice.mHMax; h >= -lattice.mHMax; --h) visit(lattice.reflection(h, k, l));
}

// Which drawing asks for the pattern matrix: the pattern and its Kikuchi lines,
// the HOLZ lines, or the pattern image (always the crystal's own orientation).
enum class PatternMatrixUse { Pattern, HolzLines, Image };

// M: (h, k, l, 0) -> pattern (X right, Y up, Z along the beam) in 1/A.
TMatrix PatternMatrix(TRecipLattice& lattice, PatternMatrixUse use);
inline TVector PatternPoint(const TMatrix& m, const TReflection& r) { return m * TVector(r.h, r.k, r.l, 0); }

// The Laue zone sum h u + k v + l w of a reflection for the zone (u, v, w).
inline double ZoneSum(const TReflection& r, const TVector& zone) { return r.h * zone.x + r.k * zone.y + r.l * zone.z; }

// A window coordinate rounded to the nearest pixel (so that opposite spots lie
// symmetrically about the centre) and kept within 16 bits.
int16_t PixelCoordinate(double v);

// The centre handle around the pattern centre: (x - 4, y - 4) to (x + 3, y + 3).
QRect CenterHandleAround(QPoint centre);

// Repaints the lattice's owner window (its drawing area too), if any.
void RepaintOwner(TRecipLattice& lattice);

// The drawings' label font: family "monaco" at the point size, left to right.
void SelectLabelFont(QPainter& painter, int pointSize);

// The point size of the next label, not bold (the widths are measured in it).
void SetLabelSize(QPainter& painter, int pointSize);

// "[%d,%d,%d]" of a reflection's indices.
void IndexText(char* out, int size, int h, int k, int l);

// The zone-axis label's text: "[u,v,w]", or the current zone with the mouse
// rotations and the starting zone once either rotation is not 0.
void ZoneAxisText(TRecipLattice& lattice, char* text, int size);
// The zone-axis label at (10, 20).
void DrawZoneAxis(TRecipLattice& lattice, QPainter& painter);
// Outlines every drawn reflection again from its stored position and radius.
void Redraw(TRecipLattice& lattice, QPainter& painter);
// m = P G* scaled by the camera length, translated to the centre, y flipped:
// m (h, k, l, 1) is the pixel of a pattern lattice.
void GetHKLTtoImageXYMatrix(TRecipLattice& lattice, TMatrix& m);

// Keeps labels of one drawing from covering each other: a label is drawn only
// where no label drawn before it lies.
class TLabelPlacer {
 public:
  // The box of `text` written at (x, baseline) in the painter's current font.
  static QRect BoxOf(QPainter& painter, float x, float baseline, const char* text);
  // True, and the box is taken, when it overlaps no box taken before.
  bool Take(const QRect& box);
  // Takes the box whatever lies there (a label that must show).
  void Force(const QRect& box) {
    mTaken.push_back(box.adjusted(-1, -1, 1, 1));
    mBoxes.push_back(box);
  }
  // The boxes of the labels taken, as written.
  const std::vector<QRect>& Boxes() const { return mBoxes; }

 private:
  std::vector<QRect> mTaken, mBoxes;
};

// The note a convergent-beam pattern writes when HOLZ lines are asked for but
// none lies within g-max (empty when there is nothing to say): where the first
// higher-order Laue zone lies and that Max G must reach it.
QString HOLZBeyondMaxGNote(TRecipLattice& lattice);
