// Ring and DNA display groups: copying, hit tests, selection and drawing.

#include <GL/gl.h>

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <cmath>

#include "core/Colors.h"
#include "core/Painter.h"
#include "core/ShadedSolids.h"
#include "core/TVector.h"
#include "crystal/TCrystal.h"
#include "crystal/TCrystalObject.h"
#include "crystal/TDNAStructure.h"

namespace {

// The owner's conversion works in place on a TVector, so the point is copied in with t = 0 and
// read back out of the same vector. The owner is dereferenced unchecked; callers test it for null
// first.
FPoint3D XYZToView(TCrystalObject* owner, const FPoint3D& p) {
  TVector v;
  v.x = p.x;
  v.y = p.y;
  v.z = p.z;
  v.t = 0;
  owner->ConvertFromCrystalObjectXYZToViewVector(v);
  return FPoint3D(v.x, v.y, v.z);
}

// The OpenGL frame: Angstrom about the crystal's OpenGL centre, where the atoms are drawn.
// Onto the atoms as the crystal's OpenGL drawing places them.
FPoint3D XYZToGL(TCrystalObject* owner, FPoint3D p) {
  // An owner that is not a TCrystal has no such frame, so its points are passed on unchanged. A
  // null owner takes the same way out, since dynamic_cast of null gives null.
  if (auto* crystal = dynamic_cast<TCrystal*>(owner)) return crystal->ConvertAngstromFromCrystalObjectXYZToViewPoint(p);
  return p;
}

// Groups made of several rings take their owner from the first ring. With no rings the result is
// null, and the callers then draw nothing that needs a conversion.
TCrystalObject* FirstRingOwner(const QList<TRingGroup>& rings) {
  return rings.isEmpty() ? nullptr : rings.first().owner;
}

const TRGBColor kCyan{0.0f, 1.0f, 1.0f};

FPoint3D Midpoint(const FPoint3D& a, const FPoint3D& b) {
  return FPoint3D((a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2);
}

}  // namespace

// The tests run in order and the first match wins, and they look anywhere in the name: "DT" holds
// no A but a T, so it is yellow. The match is case-sensitive; a name without A, T or C, an empty
// one included, ends up blue.
RGBColorF DnaBaseLetterColor(const QString& letter) {
  if (letter.contains(QLatin1Char('A'))) return RGBred;
  if (letter.contains(QLatin1Char('T'))) return RGByellow;
  if (letter.contains(QLatin1Char('C'))) return RGBgreen;
  return RGBblue;
}

// Scales the 16-bit channels of the letter colour to the 0 to 1 range of TRGBColor: 65535 becomes
// 1.0.
TRGBColor DnaBaseLetterTColor(const QString& letter) {
  const RGBColorF c = DnaBaseLetterColor(letter);
  return TRGBColor{c.red / 65535.0f, c.green / 65535.0f, c.blue / 65535.0f};
}

// ---- TRingGroup

TRingGroup::TRingGroup(const TRingGroup& source)
    : TObject(),
      owner(source.owner),
      atoms(source.atoms),
      color(source.color),
      alpha(source.alpha),
      planarity(source.planarity) {
  // The flag must travel with the copy, because DrawRings draws copies and the highlight depends
  // on it.
  selected = source.selected;
}

TRingGroup& TRingGroup::operator=(const TRingGroup& source) {
  owner = source.owner;
  atoms = source.atoms;  // QList assignment is safe on itself
  color = source.color;
  alpha = source.alpha;
  planarity = source.planarity;
  // SelectRings stores its changed copy through this operator; without this line the ring in the
  // list would keep its old flag.
  selected = source.selected;
  return *this;
}

TRingGroup::~TRingGroup() = default;

// Without an owner the stored coordinates come back unconverted, so ringPosition and drawDepth
// then work in object coordinates.
FPoint3D TRingGroup::screenPosition(const RingAtom& atom) const {
  return owner ? XYZToView(owner, atom.xyz()) : atom.xyz();
}

// Mean of the atoms in object coordinates, before any view conversion; stickPoints builds on it
// and its callers convert later. An empty ring returns the default point instead of dividing by
// zero.
FPoint3D TRingGroup::ringXYZPosition() const {
  FPoint3D sum;
  if (atoms.isEmpty()) return sum;
  for (const RingAtom& a : atoms) {
    sum.x += a.xyzF[0];
    sum.y += a.xyzF[1];
    sum.z += a.xyzF[2];
  }
  const double n = atoms.size();
  return FPoint3D(sum.x / n, sum.y / n, sum.z / n);
}

// The same mean taken in view coordinates: each atom is converted first, then summed.
FPoint3D TRingGroup::ringPosition() const {
  FPoint3D sum;
  if (atoms.isEmpty()) return sum;
  for (const RingAtom& a : atoms) {
    const FPoint3D s = screenPosition(a);
    sum.x += s.x;
    sum.y += s.y;
    sum.z += s.z;
  }
  const double n = atoms.size();
  return FPoint3D(sum.x / n, sum.y / n, sum.z / n);
}

// The smallest view z of the ring's atoms, less 0.001, so that the ring does not tie with its own
// lowest atom. Depths of 2.0, 1.5 and 3.0 give 1.499. An empty ring gives 0.
float TRingGroup::drawDepth() const {
  if (atoms.isEmpty()) return 0.0f;
  double depth = screenPosition(atoms.first()).z;
  for (const RingAtom& a : atoms) depth = std::min(depth, screenPosition(a).z);
  return static_cast<float>(depth) - 0.001f;
}

// One vertex per atom, in list order and object coordinates, so the atoms must be listed going
// round the ring. Without an owner the polygon is empty, which the OpenGL Draw rejects by its
// vertex count.
TRingGroup::GLPolygon TRingGroup::glPolygon() const {
  GLPolygon polygon;
  if (!owner) return polygon;
  // Any ring size: the vertex list grows with the ring.
  QList<FPoint3D> vertices;
  vertices.reserve(atoms.size());
  for (const RingAtom& a : atoms) vertices.append(a.xyz());
  // This normal stands when there are fewer than three atoms, or when the first three lie on one
  // line and their cross product has no length to divide by.
  FPoint3D n(0, 0, 1);
  if (vertices.size() >= 3) {
    const FPoint3D& p0 = vertices[0];
    const FPoint3D& p1 = vertices[1];
    const FPoint3D& p2 = vertices[2];
    const double ax = p1.x - p0.x, ay = p1.y - p0.y, az = p1.z - p0.z;
    const double bx = p2.x - p1.x, by = p2.y - p1.y, bz = p2.z - p1.z;
    // Cross product of the first two edges, so only the first corner sets the normal, even in a
    // puckered ring. Corners (0,0,0), (1,0,0), (1,1,0) give edges (1,0,0) and (0,1,0) and the
    // normal (0,0,1); walked the other way round, z would be negative.
    FPoint3D c(ay * bz - az * by, az * bx - ax * bz, ax * by - ay * bx);
    const double length = std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z);
    if (length > 0) n = FPoint3D(c.x / length, c.y / length, c.z / length);
  }
  // A polygon facing away from the viewer is sent reversed, with the normal turned.
  if (n.z < 0) {
    n = FPoint3D(-n.x, -n.y, -n.z);
    // Order and normal change together, so the winding still agrees with the normal.
    std::reverse(vertices.begin(), vertices.end());
  }
  polygon.vertices = vertices;
  polygon.normal = n;
  return polygon;
}

// Projects each atom to the view and fills the outline at half opacity without a pen. One or two
// atoms enclose no area, so nothing shows for them.
void TRingGroup::Draw(QPainter& painter) {
  if (!owner || atoms.isEmpty()) return;
  painter.save();
  painter.setPen(Qt::NoPen);
  QColor fill;
  TRGBColor c = color;
  ConvertRGBColorToQColor(&c, &fill);
  QPolygonF polygon;
  for (const RingAtom& a : atoms) {
    const FPoint3D s = screenPosition(a);
    polygon << QPointF(s.x, s.y);
  }
  // Closes the outline; first() needs a non-empty polygon, which the check at the top ensures.
  polygon << polygon.first();
  QPainterPath path;
  path.addPolygon(polygon);
  fill.setAlphaF(0.5f);
  // Qt takes the factor in percent, so 200 doubles the brightness. A colour already at full
  // brightness loses saturation instead and turns paler.
  if (selected) fill = fill.lighter(200);
  painter.fillPath(path, QBrush(fill));
  painter.restore();
}

// Needs a current OpenGL context; the widget is not used, which lets DrawRings pass null. Blending
// is off afterwards whatever it was before, and the polygon mode, blend function, colour and
// normal stay as set here.
void TRingGroup::Draw(QWidget*) {
  const GLPolygon polygon = glPolygon();
  if (polygon.vertices.size() < 3) return;
  // A selected ring's channel of 0.6 becomes 0.75; from 0.8 upwards the product reaches 1, where
  // OpenGL clamps it.
  const float boost = selected ? 1.25f : 1.0f;
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glColor4f(color.red * boost, color.green * boost, color.blue * boost, 0.5f);
  glNormal3f(static_cast<float>(polygon.normal.x), static_cast<float>(polygon.normal.y),
             static_cast<float>(polygon.normal.z));
  glBegin(GL_POLYGON);
  for (const FPoint3D& v : polygon.vertices)
    glVertex3f(static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z));
  glEnd();
  glDisable(GL_BLEND);
}

// Works in two ways: under OpenGL the click is taken back into drawing coordinates and compared
// with the ring's centre, otherwise the atoms are projected to the view and the click is tested
// against the outline.
bool TRingGroup::InObject(QPoint& p) {
  if (!owner || atoms.isEmpty()) return false;
  auto* crystal = dynamic_cast<TCrystal*>(owner);
  if (crystal && crystal->useOpenGL) {
    const double s = owner->scale;
    // The mapping below divides by the scale, so a zero scale counts as a miss.
    if (s == 0) return false;
    // Undoes centring, scale and shift. With a width of 800, scale 40 and no shift, pixel 480
    // gives (480 - 400) / 40 = 2. The y line subtracts the other way round because widget y runs
    // downwards.
    const double cx = (p.x() - owner->displayWidth / 2.0) / s + owner->viewShift[0];
    const double cy = (owner->displayHeight / 2.0 - p.y()) / s + owner->viewShift[1];
    const GLPolygon polygon = glPolygon();
    double mx = 0, my = 0;
    for (const FPoint3D& v : polygon.vertices) {
      mx += v.x;
      my += v.y;
    }
    // The count cannot be zero here: owner and atoms were checked above, and glPolygon gives one
    // vertex per atom.
    mx /= polygon.vertices.size();
    my /= polygon.vertices.size();
    const float d = static_cast<float>(std::sqrt((cx - mx) * (cx - mx) + (cy - my) * (cy - my)));
    // A hit is anywhere within one drawing unit of the centre in x and y; depth plays no part, nor
    // does the ring's outline.
    return d < 1.0f;
  }
  QPolygonF polygon;
  for (const RingAtom& a : atoms) {
    const FPoint3D s = screenPosition(a);
    polygon << QPointF(s.x, s.y);
  }
  polygon << polygon.first();
  return polygon.containsPoint(QPointF(p), Qt::OddEvenFill);
}

// Sets the flag even without an owner, then marks the ring's atoms in the owner's own array, so
// the effect reaches beyond this object. An atom shared by two rings takes the state of whichever
// ring was set last.
void TRingGroup::Select(bool on) {
  selected = on;
  if (!owner || !owner->viewAtoms) return;
  const int count = owner->ViewAtomCount();
  for (const RingAtom& a : atoms) {
    // Indexes outside the owner's current atom count are skipped, as they would read past
    // viewAtoms.
    if (a.atomIndex < 0 || a.atomIndex >= count) continue;
    TAtom& atom = owner->viewAtoms[a.atomIndex];
    // Hidden and cut atoms stay as the user left them.
    if (atom.drawingState == kDrawHidden || atom.drawingState == kDrawCut) continue;
    atom.drawingState = on ? kDrawMarked : kDrawNormal;
  }
}

// ---- TDnaBaseGroup

TDnaBaseGroup::TDnaBaseGroup(const TDnaBaseGroup& source)
    : TObject(),
      name(source.name),
      strand(source.strand),
      sugar(source.sugar),
      hasAnchor(source.hasAnchor),
      anchor(source.anchor),
      atoms(source.atoms),
      rings(source.rings) {
  // drawAsStick is not copied; both Draw methods set it from the owner before reading it.
  selected = source.selected;
}

TDnaBaseGroup& TDnaBaseGroup::operator=(const TDnaBaseGroup& source) {
  name = source.name;
  strand = source.strand;
  sugar = source.sugar;
  hasAnchor = source.hasAnchor;
  anchor = source.anchor;
  atoms = source.atoms;
  rings = source.rings;
  selected = source.selected;
  return *this;  // drawAsStick stays the target's
}

TDnaBaseGroup::~TDnaBaseGroup() = default;

namespace {

// InObject is not const, so each ring of the const list is tested through a copy. The first hit
// ends the search.
bool AnyRingHit(const QList<TRingGroup>& rings, QPoint& p) {
  for (const TRingGroup& ring : rings) {
    TRingGroup probe(ring);
    if (probe.InObject(p)) return true;
  }
  return false;
}

// Works on a copy and writes it back. The atom marks go straight to the owner, but the ring's own
// flag would be lost without the write-back.
void SelectRings(QList<TRingGroup>& rings, bool on) {
  for (int i = 0; i < rings.size(); ++i) {
    TRingGroup ring(rings.at(i));
    ring.Select(on);
    rings[i] = ring;
  }
}

// A null painter chooses the OpenGL drawing. Draw is not const, hence the copies.
void DrawRings(const QList<TRingGroup>& rings, QPainter* painter) {
  for (const TRingGroup& ring : rings) {
    TRingGroup copy(ring);
    if (painter)
      copy.Draw(*painter);
    else
      copy.Draw(static_cast<QWidget*>(nullptr));
  }
}

}  // namespace

// The rings decide the hit even while the base is drawn as a stick.
bool TDnaBaseGroup::InObject(QPoint& p) { return AnyRingHit(rings, p); }

void TDnaBaseGroup::Select(bool on) {
  selected = on;
  SelectRings(rings, on);
}

// Points of the stick in object coordinates: the anchor, then the ring centres. No anchor or no
// rings gives an empty list, and callers draw nothing for fewer than two points.
QList<FPoint3D> TDnaBaseGroup::stickPoints() const {
  QList<FPoint3D> points;
  if (!hasAnchor || rings.isEmpty()) return points;
  points.append(anchor);
  // With a single ring its size does not matter: the stick runs straight from the anchor to its
  // centre.
  if (rings.size() == 1) {
    points.append(rings.first().ringXYZPosition());
    return points;
  }
  const TRingGroup* five = nullptr;
  const TRingGroup* six = nullptr;
  for (const TRingGroup& ring : rings) {
    // Picking by size fixes the order as anchor, five-ring, six-ring, whatever the order in the
    // list. If a size occurs twice, the last one counts.
    if (ring.atoms.size() == 5) five = &ring;
    if (ring.atoms.size() == 6) six = &ring;
  }
  // A missing five- or six-ring leaves its point out rather than averaging nothing.
  if (five) points.append(five->ringXYZPosition());
  if (six) points.append(six->ringXYZPosition());
  // Only the full set of three is smoothed into a curve; two points stay a straight stick.
  if (points.size() == 3) points = smoothCurve(points, 16);
  return points;
}

void TDnaBaseGroup::Draw(QPainter& painter) {
  TCrystalObject* owner = FirstRingOwner(rings);
  if (!owner) return;
  // Read afresh at each drawing, so a change of the owner's setting takes effect at the next one.
  drawAsStick = owner->drawBaseGroupsAsTubes;
  if (!drawAsStick) {
    DrawRings(rings, &painter);
    return;
  }
  TRGBColor colour = DnaBaseLetterTColor(name);
  const QList<FPoint3D> points = stickPoints();
  if (points.size() < 2) return;
  // The size follows the zoom: at scale 40, r is 30 and the end discs are 60 across.
  const float r = owner->scale * 0.75f;
  QColor disc;
  ConvertRGBColorToQColor(&colour, &disc);
  // The ends are painted first, so the cylinders that follow lie over them.
  for (const FPoint3D& end : {points.first(), points.last()}) {
    const FPoint3D s = XYZToView(owner, end);
    QRect rect(static_cast<int>(s.x - r), static_cast<int>(s.y - r), static_cast<int>(2 * r), static_cast<int>(2 * r));
    shadeOval(painter, rect, disc, nullptr);
  }
  for (int i = 1; i < points.size(); ++i) {
    const FPoint3D a = XYZToView(owner, points[i - 1]);
    const FPoint3D b = XYZToView(owner, points[i]);
    shadeCylinder(painter, static_cast<float>(a.x), static_cast<float>(a.y), static_cast<float>(b.x),
                  static_cast<float>(b.y), r, colour);
  }
}

void TDnaBaseGroup::Draw(QWidget*) {
  TCrystalObject* owner = FirstRingOwner(rings);
  if (!owner) return;
  drawAsStick = owner->drawBaseGroupsAsTubes;
  if (!drawAsStick) {
    DrawRings(rings, nullptr);
    return;
  }
  const TRGBColor colour = DnaBaseLetterTColor(name);
  QList<FPoint3D> points = stickPoints();
  if (points.size() < 2) return;
  // Converted once, after the smoothing, so spheres and lines share the same points. Sizes below
  // are in the units of that frame, so owner->scale does not enter.
  for (FPoint3D& p : points) p = XYZToGL(owner, p);
  drawSphere(points.first(), 0.6f, &colour);
  drawSphere(points.last(), 0.6f, &colour);
  for (int i = 1; i < points.size(); ++i) drawLine(points[i - 1], points[i], 0.6f, &colour);
}

// ---- TDnaBasePairGroup

TDnaBasePairGroup::TDnaBasePairGroup(const TDnaBasePairGroup& source)
    : TObject(), name(source.name), first(source.first), second(source.second), atoms(source.atoms),
      rings(source.rings) {
  selected = source.selected;
}

TDnaBasePairGroup& TDnaBasePairGroup::operator=(const TDnaBasePairGroup& source) {
  name = source.name;
  first = source.first;
  second = source.second;
  atoms = source.atoms;
  rings = source.rings;
  selected = source.selected;
  return *this;
}

TDnaBasePairGroup::~TDnaBasePairGroup() = default;

bool TDnaBasePairGroup::InObject(QPoint& p) { return AnyRingHit(rings, p); }

// Only the pair's own rings are marked; the flags of first and second are left alone.
void TDnaBasePairGroup::Select(bool on) {
  selected = on;
  SelectRings(rings, on);
}

// Draws the link between the two anchors as two strokes meeting in the middle, each in the colour
// of its own base. Both anchors are needed, and the rings serve only to find the owner.
void TDnaBasePairGroup::Draw(QPainter& painter) {
  if (!first.hasAnchor || !second.hasAnchor) return;
  TCrystalObject* owner = FirstRingOwner(rings);
  if (!owner) return;
  // Halved in object coordinates and then converted like the two ends.
  const FPoint3D mid = Midpoint(first.anchor, second.anchor);
  const FPoint3D a = XYZToView(owner, first.anchor);
  const FPoint3D b = XYZToView(owner, second.anchor);
  const FPoint3D m = XYZToView(owner, mid);
  const float width = owner->scale * 0.1f;
  const RGBColorF c1 = DnaBaseLetterColor(first.name);
  const RGBColorF c2 = DnaBaseLetterColor(second.name);
  painter.save();
  drawLine(painter, static_cast<float>(a.x), static_cast<float>(a.y), static_cast<float>(m.x),
           static_cast<float>(m.y), width, &c1);
  drawLine(painter, static_cast<float>(m.x), static_cast<float>(m.y), static_cast<float>(b.x),
           static_cast<float>(b.y), width, &c2);
  painter.restore();
}

void TDnaBasePairGroup::Draw(QWidget*) {
  TCrystalObject* owner = FirstRingOwner(rings);
  // A missing anchor leaves out only the link; the rings are drawn below in either case.
  if (owner && first.hasAnchor && second.hasAnchor) {
    const FPoint3D mid = Midpoint(first.anchor, second.anchor);
    FPoint3D a = XYZToGL(owner, first.anchor);
    FPoint3D b = XYZToGL(owner, second.anchor);
    FPoint3D m = XYZToGL(owner, mid);
    const RGBColorF c1 = DnaBaseLetterColor(first.name);
    const RGBColorF c2 = DnaBaseLetterColor(second.name);
    drawLine(a, m, 0.05f, &c1);
    drawLine(m, b, 0.05f, &c2);
  }
  DrawRings(rings, nullptr);
}

// ---- TDnaFuranoseGroup

namespace {
const TRGBColor kSugarYellow{1.0f, 1.0f, 0.0f};
}

TDnaFuranoseGroup::TDnaFuranoseGroup() {
  ring.color = kSugarYellow;
  ring.alpha = 1.0f;
}

TDnaFuranoseGroup::TDnaFuranoseGroup(const TDnaFuranoseGroup& source)
    : TObject(), strand(source.strand), atoms(source.atoms), ring(source.ring) {
  selected = source.selected;
}

TDnaFuranoseGroup& TDnaFuranoseGroup::operator=(const TDnaFuranoseGroup& source) {
  strand = source.strand;
  atoms = source.atoms;
  ring = source.ring;
  selected = source.selected;
  return *this;
}

TDnaFuranoseGroup::~TDnaFuranoseGroup() = default;

bool TDnaFuranoseGroup::InObject(QPoint& p) { return ring.InObject(p); }

void TDnaFuranoseGroup::Select(bool on) {
  selected = on;
  ring.Select(on);
}

void TDnaFuranoseGroup::Draw(QPainter& painter) {
  // Assigning a ring copies its colour and alpha too, so both are set again before drawing; the
  // constructor's values may have been replaced by then.
  ring.color = kSugarYellow;
  ring.alpha = 1.0f;
  ring.Draw(painter);
}

void TDnaFuranoseGroup::Draw(QWidget* widget) {
  ring.color = kSugarYellow;
  ring.alpha = 1.0f;
  ring.Draw(widget);
}

// ---- TDnaBackboneGroup

TDnaBackboneGroup::TDnaBackboneGroup(const TDnaBackboneGroup& source)
    : TObject(), atoms(source.atoms), phosphorus(source.phosphorus), curve(source.curve), rings(source.rings) {
  selected = source.selected;
}

TDnaBackboneGroup& TDnaBackboneGroup::operator=(const TDnaBackboneGroup& source) {
  // Each list takes its new reference before dropping the old one: safe on itself.
  atoms = source.atoms;
  phosphorus = source.phosphorus;
  curve = source.curve;
  rings = source.rings;
  selected = source.selected;
  return *this;
}

TDnaBackboneGroup::~TDnaBackboneGroup() = default;

// Joins consecutive curve points by shaded cylinders, converting them at each drawing so that they
// follow the view. The rings only supply the owner: without them nothing is drawn, even if the
// curve has points.
void TDnaBackboneGroup::Draw(QPainter& painter) {
  TCrystalObject* owner = FirstRingOwner(rings);
  if (!owner) return;
  // Scales with the zoom: 15 at scale 40.
  const float width = owner->scale * 0.375f;
  TRGBColor cyan = kCyan;
  for (int i = 1; i < curve.size(); ++i) {
    const FPoint3D a = XYZToView(owner, curve[i - 1]);
    const FPoint3D b = XYZToView(owner, curve[i]);
    shadeCylinder(painter, static_cast<float>(a.x), static_cast<float>(a.y), static_cast<float>(b.x),
                  static_cast<float>(b.y), width, cyan);
  }
}

void TDnaBackboneGroup::Draw(QWidget*) {
  TCrystalObject* owner = FirstRingOwner(rings);
  if (!owner) return;
  // Starting at 1 pairs each point with the one before it; a curve of fewer than two points draws
  // nothing.
  for (int i = 1; i < curve.size(); ++i) {
    FPoint3D a = XYZToGL(owner, curve[i - 1]);
    FPoint3D b = XYZToGL(owner, curve[i]);
    drawLine(a, b, 0.35f, &kCyan);
  }
}
