// TCrystal: the OpenGL drawing of the crystal inside the GL widget's paint, in
// fixed-function OpenGL with GLU quadrics, immediate mode. Everything is placed
// in view Angstrom measured from the GL centre (block centre minus the pan); the
// widget sets up the orthographic projection, the lights and depth testing.
// Texts go to the crystal window, which paints them over the finished frame.

#include <GL/gl.h>
#include <GL/glu.h>

#include <QWidget>
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/Colors.h"
#include "core/FourCC.h"
#include "core/Numerics.h"
#include "core/SpatialGrid.h"
#include "core/TCoordinationShape.h"
#include "core/TObjectWindow.h"
#include "core/TPlane.h"
#include "crystal/TCrystalView.h"
#include "crystal/TLineConnect.h"

namespace {

constexpr float kChannel = 1.0f / 65535.0f;

// One quadric for one drawing operation: smooth normals, filled, textured.
class Quadric {
 public:
  Quadric() : q_(gluNewQuadric()) {
    gluQuadricNormals(q_, GLU_SMOOTH);
    gluQuadricDrawStyle(q_, GLU_FILL);
    gluQuadricTexture(q_, GL_TRUE);
  }
  ~Quadric() { gluDeleteQuadric(q_); }
  Quadric(const Quadric&) = delete;
  Quadric& operator=(const Quadric&) = delete;
  GLUquadric* get() const { return q_; }

 private:
  GLUquadric* q_;
};

// The colour both as the current colour (colour-material lighting) and as the
// front and back material.
void Colour(float r, float g, float b, float a = 1.0f) {
  glColor4f(r, g, b, a);
  const GLfloat m[4] = {r, g, b, a};
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, m);
}

void Colour(const RGBColorF& c, float factor = 1.0f) {
  Colour(c.red * kChannel * factor, c.green * kChannel * factor, c.blue * kChannel * factor);
}

void Specular(float v) {
  const GLfloat s[4] = {v, v, v, 1.0f};
  glMaterialfv(GL_FRONT, GL_SPECULAR, s);
}

// A cylinder from `from` to `to`: turned about z by the azimuth, then about y by
// the polar angle of the segment (none for zero length).
void Cylinder(const Quadric& q, const FPoint3D& from, const FPoint3D& to, double radius) {
  const double dx = to.x - from.x, dy = to.y - from.y, dz = to.z - from.z;
  const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
  if (!(length > 0)) return;
  glPushMatrix();
  glTranslatef(static_cast<float>(from.x), static_cast<float>(from.y), static_cast<float>(from.z));
  glRotatef(static_cast<float>(std::atan2(dy, dx) * gRadToDegree), 0, 0, 1);
  glRotatef(static_cast<float>(std::acos(std::clamp(dz / length, -1.0, 1.0)) * gRadToDegree), 0, 1, 0);
  gluCylinder(q.get(), radius, radius, length, 10, 10);
  glPopMatrix();
}

FPoint3D Minus(const FPoint3D& a, const FPoint3D& b) { return FPoint3D(a.x - b.x, a.y - b.y, a.z - b.z); }

// The crystal window's label sink, when the crystal is in one.
TCrystalGLViewHost* LabelHost(TCrystal& crystal) {
  if (WindowKindOf(crystal.window) != FourCC("CryW")) return nullptr;
  return dynamic_cast<TCrystalGLViewHost*>(crystal.window);
}

void PostLabel(TCrystalGLViewHost* host, const FPoint3D& at, const QString& text, const QColor& colour, double dx = 0,
               double dy = 0) {
  if (!host) return;
  FPoint a(at.x, at.y);
  const FPoint pixel = host->convertAngstromToScreenPixelPosition(a);
  host->addOverlayLabel({QPointF(pixel.x + dx, pixel.y + dy), text, colour});
}

}  // namespace

void TCrystal::Draw(QWidget* widget) {
  if (latticeView == 0 || latticeView == 2) DrawUnitCell(widget);
  DrawObjects(widget);
  if (latticeView == 1 || latticeView == 2) {
    if (TCrystalLatticeView* lattice = CrystalLatticeView(this, true)) lattice->Draw(widget);
  }
  if (drawZoneAxis) DrawZoneAxis(widget);
  glFlush();
}

void TCrystal::DrawUnitCell(QWidget* widget) {
  glDisable(GL_BLEND);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  Specular(0.6f);
  GLfloat projection[16], modelViewMatrix[16];
  glGetFloatv(GL_PROJECTION_MATRIX, projection);
  glGetFloatv(GL_MODELVIEW_MATRIX, modelViewMatrix);
  const float W = widget ? static_cast<float>(widget->width()) : static_cast<float>(displayWidth);
  const float fitted = 1.0f / (2.0f / projection[0] / W / modelViewMatrix[0]);
  if (std::isfinite(fitted) && fitted > 0) scale = fitted;
  viewOrigin = TVector(GLCentre());
  if (latticeView != 0 && latticeView != 2) return;

  switch (modelView) {
    case 0:
      if (drawFuranoseRings) DrawFuranoseRings();
      if (drawBaseGroups) DrawBaseGroups();
      if (drawBasePairConnections) DrawBasePairs();
      if (drawBackbones) DrawBackBones();
      break;
    case 1:
      if (drawFuranoseRings) DrawFuranoseRings();
      if (drawBaseGroups) DrawBaseGroups();
      if (drawBasePairConnections) DrawBasePairs();
      DrawWireframe();
      if (drawBackbones) DrawBackBones();
      break;
    default:
      break;
  }
  const FPoint3D centre(viewOrigin.x, viewOrigin.y, viewOrigin.z);
  if (modelView != 1 && screenAtoms) {
    Quadric q;
    TCrystalGLViewHost* host = drawLabels ? LabelHost(*this) : nullptr;
    for (int i = 0; i < screenAtomCount; ++i) {
      SAtom& s = screenAtoms[i];
      const int state = modelView == 0 ? RecordOf(s)->drawingState : s.drawingState;
      if (state == kDrawHidden || state == kDrawCut) continue;
      if (showPlane && CutAway(*this, s.atom)) continue;
      const FPoint3D at(s.viewX - centre.x, s.viewY - centre.y, s.viewZ - centre.z);
      glPushMatrix();
      glTranslatef(static_cast<float>(at.x), static_cast<float>(at.y), static_cast<float>(at.z));
      if (state == kDrawMarked && !ringGroups.isEmpty()) Colour(RGBcyan);
      else Colour(s.atom.color, state == kDrawSelected ? 0.4f : 0.8f);
      gluSphere(q.get(), atomSizeFactor * s.atom.radius, 32, 32);
      glPopMatrix();
      if (host) {
        const QString text = QString::fromLatin1(s.atom.symbol ? s.atom.symbol : "") + QString::fromLatin1(s.atom.name);
        PostLabel(host, at, text, Qt::black, 2, 2);
        PostLabel(host, at, text, Qt::white);
      }
    }
  }
  if (modelView != 1 && showBonds) DrawBonds();
  if (showPolyhedra && screenAtoms) {
    for (int i = 0; i < screenAtomCount; ++i) {
      SAtom& s = screenAtoms[i];
      if (showPlane && CutAway(*this, s.atom)) continue;
      TCoordinationShape* shape = s.atom.coordinationShape.get();
      if (!shape || !shape->shown) continue;
      shape->setCenter(static_cast<float>(s.atom.x), static_cast<float>(s.atom.y), static_cast<float>(s.atom.z));
      shape->Draw(widget);
    }
  }
  if (showPlane) DrawPlane();
  if (drawUnitCellOutline) DrawUnitCellOutline();
  if (drawOrigin) DrawOrigin(widget);
}

namespace {

// The two halves of a bond, split halfway between the two sphere surfaces; the
// first atom's half in its colour, the second's in its own.
void BondHalves(const Quadric& q, const FPoint3D& a, const FPoint3D& b, double ra, double rb, const RGBColorF& ca,
                const RGBColorF& cb, double radius) {
  const double dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
  const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
  if (!(d > 0)) return;
  const double ux = dx / d, uy = dy / d, uz = dz / d;
  const FPoint3D split((a.x + ra * ux + b.x - rb * ux) / 2, (a.y + ra * uy + b.y - rb * uy) / 2,
                       (a.z + ra * uz + b.z - rb * uz) / 2);
  Colour(ca);
  Cylinder(q, a, split, radius);
  Colour(cb);
  Cylinder(q, split, b, radius);
}

}  // namespace

void TCrystal::DrawBonds() {
  CreateBonds();
  if (bondList.GetNumberOfBonds() <= 0 || !screenAtoms) return;
  Specular(0.0f);
  const FPoint3D centre = GLCentre();
  Quadric q;
  ForEachScreenBond([&](int i, int k, const TBondData& bond) {
    SAtom* first = &screenAtoms[i];
    SAtom* second = &screenAtoms[k];
    if (first->atom.atomicNumber != bond.firstElement) std::swap(first, second);
    const FPoint3D a(first->viewX - centre.x, first->viewY - centre.y, first->viewZ - centre.z);
    const FPoint3D b(second->viewX - centre.x, second->viewY - centre.y, second->viewZ - centre.z);
    BondHalves(q, a, b, atomSizeFactor * first->atom.radius, atomSizeFactor * second->atom.radius, first->atom.color,
               second->atom.color, bond.thickness * atomSizeFactor);
  });
}

void TCrystal::DrawWireframe() {
  CreateBonds();
  const int kinds = bondList.GetNumberOfBonds();
  if (kinds <= 0 || !screenAtoms) return;
  float longest = 0;
  for (int b = 0; b < kinds; ++b)
    if (TBondData* bond = bondList.GetBond(b)) longest = std::max(longest, bond->maximumDistance);
  const float reach = 1.02f * longest;
  std::vector<int> members;
  std::vector<double> xyz;
  for (int i = 0; i < screenAtomCount; ++i) {
    const SAtom& s = screenAtoms[i];
    if (!(s.atom.occupancy > 0)) continue;
    members.push_back(i);
    xyz.insert(xyz.end(), {s.viewX, s.viewY, s.viewZ});
  }
  TSpatialGrid grid;
  grid.Build(xyz.data(), static_cast<int>(members.size()), reach);
  const FPoint3D centre = GLCentre();
  Quadric q;
  constexpr double kWire = 0.05;
  for (int p = 0; p < static_cast<int>(members.size()); ++p) {
    grid.ForEachNear(xyz[3 * p], xyz[3 * p + 1], xyz[3 * p + 2], reach, [&](int k) {
      if (k >= p) return;  // each pair once, with the earlier atom
      const double dx = xyz[3 * k] - xyz[3 * p], dy = xyz[3 * k + 1] - xyz[3 * p + 1], dz = xyz[3 * k + 2] - xyz[3 * p + 2];
      const float d2 = static_cast<float>(dx * dx + dy * dy + dz * dz);
      if (d2 > reach * reach) return;
      SAtom* first = &screenAtoms[members[p]];
      SAtom* second = &screenAtoms[members[k]];
      for (int b = 0; b < kinds; ++b) {
        TBondData* bond = bondList.GetBond(b);
        if (!bond || !bond->draw || !bond->Joins(first->atom.atomicNumber, second->atom.atomicNumber)) continue;
        const float lo = bond->minimumDistance, hi = bond->maximumDistance;
        if (!(lo * lo * 0.99f <= d2 && d2 <= hi * hi * 1.01f)) continue;
        if (first->atom.atomicNumber != bond->firstElement) std::swap(first, second);
        const FPoint3D a(first->viewX - centre.x, first->viewY - centre.y, first->viewZ - centre.z);
        const FPoint3D c(second->viewX - centre.x, second->viewY - centre.y, second->viewZ - centre.z);
        if (first->atom.atomicNumber == second->atom.atomicNumber) {
          Colour(first->atom.color);
          Cylinder(q, a, c, kWire);
        } else {
          BondHalves(q, a, c, atomSizeFactor * first->atom.radius, atomSizeFactor * second->atom.radius,
                     first->atom.color, second->atom.color, kWire);
        }
      }
    });
  }
}

void TCrystal::DrawPlane() {
  const int n = std::min<int>(planeVertexCount, kMaxPlaneVertices);
  if (n < 3) return;
  FPoint3D unused[kMaxPlaneVertices];
  PlaneScreenVertices(*this, unused);
  FPoint3D v[kMaxPlaneVertices];
  for (int k = 0; k < n; ++k) {
    TVector f = planeVertices[k];
    f.t = 0;
    ConvertFromCrystalObjectABCToXYZVector(f);
    v[k] = FPoint3D(f.x, f.y, f.z);
  }
  const FPoint3D e1 = Minus(v[1], v[0]), e2 = Minus(v[2], v[0]);
  FPoint3D nrm(e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x);
  const double length = std::sqrt(nrm.x * nrm.x + nrm.y * nrm.y + nrm.z * nrm.z);
  if (length > 0) nrm = FPoint3D(nrm.x / length, nrm.y / length, nrm.z / length);
  const bool reversed = nrm.z < 0;
  if (reversed) nrm = FPoint3D(-nrm.x, -nrm.y, -nrm.z);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  Colour(planeColor.red * kChannel, planeColor.green * kChannel, planeColor.blue * kChannel, planeOpacity);
  glBegin(GL_POLYGON);
  glNormal3f(static_cast<float>(nrm.x), static_cast<float>(nrm.y), static_cast<float>(nrm.z));
  for (int k = 0; k < n; ++k) {
    const FPoint3D& p = v[reversed ? n - 1 - k : k];
    glVertex3f(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z));
  }
  glEnd();
  glDisable(GL_BLEND);
}

void TCrystal::DrawUnitCellOutline() {
  Colour(0, 1, 1);
  viewOrigin = TVector(GLCentre());
  const FPoint3D centre(viewOrigin.x, viewOrigin.y, viewOrigin.z);
  const TMatrix& M = abcToXYZMatrix;
  auto corner = [&](int i, int j, int k) {
    const double u = i * na, v = j * nb, w = k * nc;
    return FPoint3D(M(0, 0) * u + M(0, 1) * v + M(0, 2) * w - centre.x, M(1, 0) * u + M(1, 1) * v + M(1, 2) * w - centre.y,
                    M(2, 0) * u + M(2, 1) * v + M(2, 2) * w - centre.z);
  };
  Quadric q;
  constexpr double kEdge = 0.025;
  // Each corner with a 0 along an axis joins the corner with a 1 there.
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j)
      for (int k = 0; k < 2; ++k) {
        if (i == 0) Cylinder(q, corner(0, j, k), corner(1, j, k), kEdge);
        if (j == 0) Cylinder(q, corner(i, 0, k), corner(i, 1, k), kEdge);
        if (k == 0) Cylinder(q, corner(i, j, 0), corner(i, j, 1), kEdge);
      }
}

void TCrystal::DrawOrigin(QWidget*) {
  const FPoint3D centre = GLCentre();
  const TMatrix& M = abcToXYZMatrix;
  auto at = [&](double u, double v, double w) {
    return FPoint3D(M(0, 0) * u + M(0, 1) * v + M(0, 2) * w - centre.x, M(1, 0) * u + M(1, 1) * v + M(1, 2) * w - centre.y,
                    M(2, 0) * u + M(2, 1) * v + M(2, 2) * w - centre.z);
  };
  Colour(1, 1, 0);
  Quadric q;
  const FPoint3D o = at(0, 0, 0);
  Cylinder(q, o, at(0.3, 0, 0), 0.1);
  Cylinder(q, o, at(0, 0.3, 0), 0.1);
  Cylinder(q, o, at(0, 0, 0.3), 0.1);
  Colour(1, 0, 0);
  if (TCrystalGLViewHost* host = LabelHost(*this)) {
    PostLabel(host, at(0.31, 0, 0), QStringLiteral("A"), Qt::red);
    PostLabel(host, at(0, 0.31, 0), QStringLiteral("B"), Qt::red);
    PostLabel(host, at(0, 0, 0.31), QStringLiteral("C"), Qt::red);
  }
}

void TCrystal::DrawZoneAxis(QWidget*) {
  TCrystalGLViewHost* host = LabelHost(*this);
  if (!host) return;
  const RGBColorF colour = CrystalTextColour(this);
  Colour(colour.red * kChannel, colour.green * kChannel, colour.blue * kChannel);
  host->addOverlayLabel({QPointF(10, 20), ZoneAxisText(), ToQColor(colour)});
}

void TCrystal::DrawAtom(SAtom* atom) {
  if (!atom || atom->atom.occupancy == 0) return;
  const TAtom* record = RecordOf(*atom);
  if (record->visibility == 0) return;
  float factor;
  switch (record->drawingState) {
    case kDrawNormal:
      factor = 1.0f;
      break;
    case kDrawSelected:
    case kDrawOutlined:
      factor = 0.75f;
      break;
    case kDrawMarked:
      factor = ringGroups.isEmpty() ? 1.25f : -1.0f;
      break;
    case kDrawDimmed:
      factor = 0.2f;
      break;
    default:
      return;
  }
  if (factor < 0) Colour(RGBcyan);
  else Colour(atom->atom.color, factor);
  Quadric q;
  glPushMatrix();
  glTranslatef(static_cast<float>(atom->viewX), static_cast<float>(atom->viewY), static_cast<float>(atom->viewZ));
  gluSphere(q.get(), atomSizeFactor * atom->atom.radius, 32, 32);
  glPopMatrix();
}
