// TCrystal: the 2D drawing of the crystal with a QPainter inside a paint event:
// the unit-cell box split into the faces behind and in front of the atoms, the
// atoms with their bonds, a translucent lattice plane that splits the atoms into
// those behind it and those in front, the cell axes, the reciprocal lattice, the
// particle shape, the overlay objects and the zone-axis label.

#include <QDir>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPicture>
#include <QPolygonF>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "core/Colors.h"
#include "core/FourCC.h"
#include "core/Numerics.h"
#include "core/Painter.h"
#include "core/PlaneGeometry.h"
#include "core/TCoordinationShape.h"
#include "core/TObjectWindow.h"
#include "core/TPlane.h"
#include "crystal/TCrystalView.h"
#include "crystal/TCrystalViewSprites.h"

namespace {

// Atoms a little behind the plane still go on top of it: a depth of -15 is drawn after the plane,
// a depth of -25 before it.
constexpr float kBehindPlane = -20.0f;  // pixels behind the plane drawn before it
// Atoms this close to the plane count as lying on it and survive the cut from either side.
constexpr float kCutMargin = 0.0001f;   // fractional distance that counts as on the cut plane

// Changes the colour alone; width and style of the current pen stay as they are.
void PenTo(QPainter& painter, const QColor& colour) {
  QPen pen = painter.pen();
  pen.setColor(colour);
  painter.setPen(pen);
}

// Unflipped screen point of a fractional position: s (M f) + translation column.
FPoint3D ProjectUnflipped(const TMatrix& M, double s, const TVector& f) {
  // The scale applies to the rotated position only. Column 3 is added as it stands, so the
  // translation must already be in pixels.
  double out[3];
  for (int row = 0; row < 3; ++row)
    out[row] = s * (M(row, 0) * f.x + M(row, 1) * f.y + M(row, 2) * f.z) + M(row, 3);
  return FPoint3D(out[0], out[1], out[2]);
}

}  // namespace

// Screen vertices of the lattice plane (unflipped) and the coefficients of the
// plane through the first three; returns the vertex count.
int PlaneScreenVertices(TCrystal& crystal, FPoint3D* out) {
  // The clamp keeps the writes inside the caller's array, which has room for kMaxPlaneVertices
  // points.
  const int n = std::min<int>(crystal.planeVertexCount, TCrystal::kMaxPlaneVertices);
  for (int k = 0; k < n; ++k) out[k] = ProjectUnflipped(crystal.abcToXYZMatrix, crystal.scale, crystal.planeVertices[k]);
  double* coefficients = crystal.planeScreenCoefficients;
  // Cleared first, so that a plane without a solution leaves zeros and not the coefficients of an
  // earlier view.
  coefficients[0] = coefficients[1] = coefficients[2] = 0;
  if (n < 3) return n;
  // Cramer's rule for A x + B y + C z = 1 through the three points.
  const float m[3][3] = {{float(out[0].x), float(out[0].y), float(out[0].z)},
                         {float(out[1].x), float(out[1].y), float(out[1].z)},
                         {float(out[2].x), float(out[2].y), float(out[2].z)}};
  auto det = [](const float a[3][3]) {
    return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
           a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
  };
  const float d = det(m);
  // The determinant vanishes when the three points lie on one line or their plane passes through
  // the screen origin, which the form with 1 on the right cannot express.
  if (d == 0) return n;
  // Each unknown is the determinant with its column replaced by ones. For (0,0,5), (1,0,5),
  // (0,1,5) d is 5 and the third column gives 1, so C = 0.2 and A = B = 0: the plane z = 5.
  for (int col = 0; col < 3; ++col) {
    float r[3][3];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) r[i][j] = j == col ? 1.0f : m[i][j];
    coefficients[col] = det(r) / d;
  }
  return n;
}

// True when the cut of the lattice plane leaves the atom at fractional f out.
bool CutAway(TCrystal& crystal, const TAtom& atom) {
  if (!crystal.plane || (!crystal.hideAtomsInside && !crystal.hideAtomsOutside)) return false;
  const double d = distance(FPoint3D(static_cast<float>(atom.x), static_cast<float>(atom.y), static_cast<float>(atom.z)),
                            crystal.plane.get());
  // With both flags set only the atoms within kCutMargin of the plane remain.
  return (crystal.hideAtomsInside && d < -kCutMargin) || (crystal.hideAtomsOutside && d > kCutMargin);
}

// Picks the layers by two settings. Shape modes 1 and 3 show the particle shape alone; otherwise
// latticeView chooses the unit cell (0), the reciprocal lattice (1) or both (2). Later layers
// cover earlier ones, so the overlay objects and the zone-axis label come last; an unknown
// latticeView leaves before them.
void TCrystal::Draw(QPainter& painter) {
  if (!window) return;
  QWidget* target = drawingArea ? drawingArea : window;
  bounds = TRect(0, 0, target->width() - 1, target->height() - 1);
  if (shapeDisplayMode == 1 || shapeDisplayMode == 3) {
    DrawShape(painter);
    return;
  }
  auto drawLattice = [&] {
    // Asks without making: a lattice that does not exist yet is not created by a repaint.
    TCrystalLatticeView* lattice = CrystalLatticeView(this, false);
    if (!lattice) return;
    lattice->SetZoneAxisLabel(false);
    // The lattice picks its ink by the painter's background: tell it the
    // window's, or its labels come out black on a black window.
    painter.save();
    // The text colour is white or black only, so one channel against half of 65535 tells a dark
    // background from a light one.
    if (CrystalTextColour(this).red > 32767) painter.setBackground(Qt::black);
    lattice->Draw(painter, target, bounds.toQRect());
    painter.restore();
  };
  switch (latticeView) {
    case 0:
      DrawUnitCell(painter);
      if (shapeDisplayMode == 2 || shapeDisplayMode == 4) DrawShape(painter);
      break;
    case 1:
      drawLattice();
      break;
    case 2:
      DrawUnitCell(painter);
      drawLattice();
      if (shapeDisplayMode == 2) DrawShape(painter);
      break;
    default:
      return;
  }
  DrawObjects(painter);
  if (drawZoneAxis) DrawZoneAxis(painter);
}

// Paints from back to front: hidden box faces, atoms, visible box faces, axes. Without a plane
// Draw2DScreenBalls does the atoms; with one they are drawn here in two passes with the plane
// between them.
void TCrystal::DrawUnitCell(QPainter& painter) {
  const bool box = drawUnitCellOutline;
  if (!showPlane) {
    if (drawFuranoseRings) DrawFuranoseRings(painter);
    if (drawBaseGroups && !baseGroupsInFront) DrawBaseGroups(painter);
    if (drawBasePairConnections) DrawBasePairs(painter);
    if (displayMode == 0 && box) DrawInvisibleUCellFaces(painter);
    Draw2DScreenBalls(painter);
    if (drawBaseGroups && baseGroupsInFront) DrawBaseGroups(painter);
    if (drawBackbones) DrawBackBones(painter);
    if (displayMode != 0) return;
    if (box) DrawVisibleUCellFaces(painter);
    if (drawOrigin) DrawOrigin(painter);
    return;
  }

  if (box) DrawInvisibleUCellFaces(painter);
  FPoint3D vertices[kMaxPlaneVertices];
  // Called for its side effect: it refreshes planeScreenCoefficients, from which P is built below.
  // DrawPlane computes the vertices again for itself.
  PlaneScreenVertices(*this, vertices);
  displayWidth = static_cast<short>(displayRect.right() - displayRect.left() + 1);
  // DrawPlane and DrawFace flip y with this height, so it has to be set before the plane is drawn.
  displayHeight = static_cast<short>(displayRect.bottom() - displayRect.top() + 1);
  const double* k = planeScreenCoefficients;
  const Plane P(k[0], k[1], k[2]);
  if (screenAtomCount <= 0 || !screenAtoms) return;
  const bool wireframe = modelView == 1;
  const bool bonds = (showBonds || wireframe);

  // Every bond once, found through the cell list: each atom draws its bonds to
  // the atoms before it, as the depth-sorted drawing without a plane does.
  EarlierBonds earlier;
  if (bonds) CollectEarlierBonds(earlier);
  const double H = displayHeight;
  std::vector<float> depth(screenAtomCount);
  std::vector<char> takesPart(screenAtomCount, 0);
  for (int i = 0; i < screenAtomCount; ++i) {
    SAtom& s = screenAtoms[i];
    const TAtom* record = RecordOf(s);
    // Both the screen copy and its record must be fully visible; a value of 0.5 in either one
    // drops the atom from both passes.
    if (std::fabs(s.atom.visibility - 1.0f) > 0.001f || std::fabs(record->visibility - 1.0f) > 0.001f) continue;
    if (record->drawingState == kDrawHidden || s.drawingState == kDrawHidden || s.drawingState == kDrawCut) continue;
    if (CutAway(*this, s.atom)) continue;
    takesPart[i] = 1;
    // screenY is already flipped while the plane's coefficients are not, so the flip is undone
    // first: with H = 600 a screenY of 100 becomes 500.
    double d = ::distance(FPoint3D(s.screenX, H - s.screenY, s.screenDepth), P);
    // The normal may point either way along z. Turning the sign makes a negative depth mean the
    // lower-z side in every orientation, which the passes take as behind.
    if (P.normal.z < 0) d = -d;
    depth[i] = static_cast<float>(d);
  }
  TSpriteCache spriteCache(painter);
  // The member points to a local object, so it must be cleared before this method returns.
  sprites = &spriteCache;
  auto pass = [&](bool behind) {
    for (int i = 0; i < screenAtomCount; ++i) {
      if (!takesPart[i]) continue;
      if (behind ? !(depth[i] <= kBehindPlane) : !(depth[i] >= kBehindPlane)) continue;
      SAtom& s = screenAtoms[i];
      if (!(s.atom.occupancy > 0)) continue;
      if (!earlier.empty()) {
        // Entries first[i] up to first[i + 1] belong to atom i. With first = {0, 0, 1, 3} atom 0
        // has none, atom 1 has entry 0 and atom 2 has entries 1 and 2. A bond is thus drawn in the
        // pass of its later atom.
        for (int b = earlier.first[i]; b < earlier.first[i + 1]; ++b) {
          SAtom& o = screenAtoms[earlier.partner[b]];
          // The bond length comes from the view coordinates, not from screen pixels.
          const double dx = s.viewX - o.viewX, dy = s.viewY - o.viewY, dz = s.viewZ - o.viewZ;
          DrawBondHalves(painter, s, o, earlier.thickness[b], std::sqrt(dx * dx + dy * dy + dz * dz));
        }
        painter.setPen(Qt::black);
      }
      if (!wireframe) DrawAtom(painter, &s);
      else if (showPolyhedra) DrawShapeOf(painter, s, true);
    }
  };
  // The order carries the effect: the translucent plane tints what the first pass drew and is
  // covered by what the second draws.
  pass(true);
  DrawPlane(painter);
  pass(false);
  sprites = nullptr;
  if (box) DrawVisibleUCellFaces(painter);
  if (drawOrigin) DrawOrigin(painter);
}

void TCrystal::DrawShape(QPainter& painter) {
  if (!shape) return;
  if (shapeDisplayMode == 3 || shapeDisplayMode == 4) {
    // The dual lives for this one drawing and is deleted on leaving the block; the stored shape is
    // left as it is.
    std::unique_ptr<TShape> dual(shape->dual());
    if (dual) dual->Draw(painter);
    return;
  }
  shape->Draw(painter);
}

void TCrystal::DrawPlane(QPainter& painter) {
  FPoint3D v[kMaxPlaneVertices];
  const int n = PlaneScreenVertices(*this, v);
  // Without a vertex polygon.first() below would have nothing to return.
  if (n < 1) return;
  const double H = displayHeight;
  QColor colour = ToQColor(planeColor);
  painter.save();
  PenTo(painter, colour);
  QPolygonF polygon;
  for (int k = 0; k < n; ++k) {
    const FPoint3D& p = v[k];
    // The modulo joins the last vertex back to the first and closes the outline.
    const FPoint3D& q = v[(k + 1) % n];
    drawLine(painter, static_cast<short>(p.x), static_cast<short>(H - p.y), static_cast<short>(q.x),
             static_cast<short>(H - q.y));
    polygon << QPointF(p.x, H - p.y);
  }
  polygon << polygon.first();
  QPainterPath path;
  path.addPolygon(polygon);
  QColor fill = colour;
  // Only the fill is translucent, the outline keeps the plain colour. The clamp holds the alpha in
  // the range Qt accepts.
  fill.setAlphaF(std::clamp(planeOpacity, 0.0f, 1.0f));
  painter.fillPath(path, fill);
  painter.drawPath(path);
  painter.restore();
}

void TCrystal::DrawOrigin(QPainter& painter) {
  const TVector ends[3] = {TVector(0.3, 0, 0, 0), TVector(0, 0.3, 0, 0), TVector(0, 0, 0.3, 0)};
  // The letters sit 0.01 beyond the ends of the axis lines, so that they do not cover the tips.
  const TVector labels[3] = {TVector(0.31, 0, 0, 0), TVector(0, 0.31, 0, 0), TVector(0, 0, 0.31, 0)};
  const char* names[3] = {"A", "B", "C"};
  double ox, oy;
  VectorToPoint(TVector(0, 0, 0, 0), ox, oy);
  PenTo(painter, ToQColor(RGByellow));
  for (const TVector& end : ends) {
    double x, y;
    VectorToPoint(end, x, y);
    ::drawLine(painter, static_cast<float>(ox), static_cast<float>(oy), static_cast<float>(x), static_cast<float>(y), 6,
               &RGByellow);
  }
  // The letters grow with the zoom: scale 40 gives size 20, and scale 1 would truncate to 0, hence
  // the lower limit of 1.
  const int size = std::max(1, static_cast<int>(scale * 0.5f));
  static const RGBColorF kShadow{40000, 40000, 40000};
  for (int k = 0; k < 3; ++k) {
    double x, y;
    VectorToPoint(labels[k], x, y);
    // The grey copy, one pixel right and down, goes first so that the red letter lies over its own
    // shadow.
    drawText(painter, static_cast<float>(x + 1), static_cast<float>(y + 1), names[k], &kShadow, size, false);
    drawText(painter, static_cast<float>(x), static_cast<float>(y), names[k], &RGBred, size, false);
  }
  PenTo(painter, Qt::black);
}

QString TCrystal::ZoneAxisText() {
  TVector d = ViewingDirection();
  const double largest = std::max({std::fabs(d.x), std::fabs(d.y), std::fabs(d.z)});
  // Long directions are shortened until the largest component is 1 in size: (300, 150, 0) becomes
  // (1, 0.5, 0). The direction itself is unchanged, so the angle below is too.
  if (largest > 100) d = TVector(d.x / largest, d.y / largest, d.z / largest, d.t);
  char text[256];
  // Whole indices are shown only while both rotation angles are exactly zero; any tilt switches to
  // decimals, the angles and the distance from the starting zone axis.
  if (rotationAngleX == 0 && rotationAngleY == 0) {
    std::snprintf(text, sizeof text, "[%d,%d,%d]", inear(d.x), inear(d.y), inear(d.z));
  } else {
    const double gamma = angle(d, viewDirection) * gRadToDegree;
    // The bytes C2 B0 are the degree sign in UTF-8, which is why the buffer is read back with
    // fromUtf8.
    std::snprintf(text, sizeof text, "[%.2f,%.2f,%.2f] rotX=%.2f\xC2\xB0,rotY=%.2f\xC2\xB0, angle=%.3f\xC2\xB0 from [%d,%d,%d]",
                  d.x, d.y, d.z, rotationAngleX, rotationAngleY, gamma, inear(viewDirection.x), inear(viewDirection.y),
                  inear(viewDirection.z));
  }
  return QString::fromUtf8(text);
}

void TCrystal::DrawZoneAxis(QPainter& painter) {
  if (WindowKindOf(window) != FourCC("CryW")) return;
  const RGBColorF colour = CrystalTextColour(this);
  // The named byte array keeps the characters alive while drawText reads them through constData.
  const QByteArray text = ZoneAxisText().toUtf8();
  drawText(painter, 10, 20, text.constData(), &colour, 12, false);
}

void TCrystal::DrawReciprocalLatticeOnOpenGL(QPainter& painter) {
  // Has to be asked before the next line, which creates the lattice; afterwards a new one could
  // not be told from an old one.
  const bool made = !CrystalLatticeView(this, false);
  TCrystalLatticeView* lattice = CrystalLatticeView(this, true);
  if (!lattice) return;
  if (made) {
    const int colour = CrystalWindowColour(this);
    // Starting colours are given to a new lattice only, so colours set later survive the next
    // paint. On other backgrounds it keeps its own defaults.
    if (colour == 1) lattice->SetColours(RGBwhite, RGBred);
    else if (colour == 2) lattice->SetColours(RGBblack, RGBblack);
  }
  QWidget* target = drawingArea ? drawingArea : window;
  painter.save();
  if (CrystalTextColour(this).red > 32767) painter.setBackground(Qt::black);
  lattice->Draw(painter, target, bounds.toQRect());
  painter.restore();
}

// Records the drawing as painter commands, not pixels. The sprite cache stays off here because its
// target is not a raster engine.
bool TCrystal::CreatePicture(const QString& path) {
  QPicture picture;
  QPainter painter;
  if (!painter.begin(&picture)) return false;
  Draw(painter);
  // The recording must be ended before the picture is saved.
  painter.end();
  return picture.save(path);
}

// The file name is fixed, so each call replaces the picture saved before.
void TCrystal::CreatePicture() { CreatePicture(QDir::home().filePath(QStringLiteral("Quarvel crystal picture.pic"))); }

// ---- unit-cell box faces

void TCrystal::SortFaces() {
  // The two face loops below follow the array order, so after this sort faces with a lower centre
  // z are drawn first and nearer ones over them.
  if (!unitCellFaces) return;
  // Insertion passes with the gaps 3 and 1 by centre depth; equal keys keep order.
  for (int gap : {3, 1})
    for (int i = gap; i < kUnitCellFaces; ++i)
      for (int j = i - gap; j >= 0 && unitCellFaces[j].centre[2] > unitCellFaces[j + gap].centre[2]; j -= gap)
        std::swap(unitCellFaces[j], unitCellFaces[j + gap]);
}

void TCrystal::DrawFace(QPainter& painter, const UCellFace& face) {
  // Cyan serves black, custom and absent backgrounds; the cases below swap it where black or white
  // stands out better.
  RGBColorF colour{0, 65535, 65535};
  switch (CrystalWindowColour(this)) {
    case 2:
      colour = RGBblack;
      break;
    case 3:
    case 4:
    case 5:
      colour = RGBwhite;
      break;
    default:
      break;
  }
  const double H = displayHeight;
  int16_t x[4], y[4];
  for (int k = 0; k < 4; ++k) {
    x[k] = static_cast<int16_t>(inear(face.corners[k][0]));
    y[k] = static_cast<int16_t>(inear(H - face.corners[k][1]));
  }
  // Only the four edges are drawn, with no fill, so atoms behind a visible face still show. For k
  // = 3 the modulo closes the loop to corner 0.
  for (int k = 0; k < 4; ++k) ::drawLine(painter, x[k], y[k], x[(k + 1) % 4], y[(k + 1) % 4], 3, &colour);
  painter.setPen(QPen(Qt::black));
}

// Complement of DrawInvisibleUCellFaces by the same test, so a face is drawn either before the
// atoms or after them. The loop condition also covers a missing face array.
void TCrystal::DrawVisibleUCellFaces(QPainter& painter) {
  for (int f = 0; unitCellFaces && f < kUnitCellFaces; ++f)
    if (IsFaceVisible(unitCellFaces[f])) DrawFace(painter, unitCellFaces[f]);
}

void TCrystal::DrawInvisibleUCellFaces(QPainter& painter) {
  for (int f = 0; unitCellFaces && f < kUnitCellFaces; ++f)
    if (!IsFaceVisible(unitCellFaces[f])) DrawFace(painter, unitCellFaces[f]);
}
