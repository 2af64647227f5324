/*
 * Draws, hit-tests and edits connectors between two atoms, and holds the placement, label and
 * red-path helpers for atom overlays. A connector keeps its own copies of its atoms; at each draw
 * their cell coordinates go through the owning crystal object again, so the line follows the view.
 * Two flags tell which copies are filled, and drawing and hit testing check them first. The
 * painter draw also refreshes the stored distances, which the hit test reads. Menu choices change
 * the style and then update the window, while the annotation text lists each connector's indices,
 * end points and style in the order the restoring constructor takes them.
 */
#include "crystal/TLineConnect.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <QAction>
#include <QActionGroup>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <memory>

#include "core/Colors.h"
#include "core/CrystalObjectAccess.h"
#include "core/Numerics.h"
#include "core/Painter.h"
#include "core/PlaneGeometry.h"
#include "core/TCoordinationShape.h"
#include "core/TObjectList.h"
#include "core/ShadedSolids.h"
#include "core/TObjectWindow.h"
#include "crystal/TCrystal.h"

// ---- shared placement of atom copies

QColor OverlayLabelColour(int backgroundMode) {
  switch (backgroundMode) {
    case 1:
      return QColor(0, 255, 0);  // on black
    case 3:
    case 4:
    case 5:
      return QColor(255, 255, 255);  // on red, green, blue
    default:
      return QColor(0, 0, 0);  // on white or on no background
  }
}

// Save and restore keep the label pens and the antialiasing hint from leaking into later drawing.
// Each position is the start of the text's baseline, not its top left corner.
void DrawOverlayLabels(QPainter& painter, const std::vector<TOverlayLabel>& labels) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  for (const TOverlayLabel& label : labels) {
    painter.setPen(label.colour);
    painter.drawText(label.position, label.text);
  }
  painter.restore();
}

// Applies only the 3x3 part of the matrix and adds no translation, so the cell origin lands on (0,
// 0, 0). Differences between two results are therefore true distances in the view frame.
FPoint3D CellToViewFrame(const TCrystalObject& object, double x, double y, double z) {
  const TMatrix& M = object.abcToXYZMatrix;
  return FPoint3D(M(0, 0) * x + M(0, 1) * y + M(0, 2) * z, M(1, 0) * x + M(1, 1) * y + M(1, 2) * z,
                  M(2, 0) * x + M(2, 1) * y + M(2, 2) * z);
}

// An atom with a crystal object is placed afresh from its cell coordinates; one without falls back
// to the view coordinates stored in the copy, which stay as they were when it was taken.
TAtomOverlay::Placement TAtomOverlay::Place(const SAtom& atom) {
  Placement out;
  if (auto* object = dynamic_cast<TCrystalObject*>(atom.crystal)) {
    const double x = atom.atom.x, y = atom.atom.y, z = atom.atom.z;
    out.view = CellToViewFrame(*object, x, y, z);
    out.screen = object->ConvertFromCrystalObjectABCToViewPoint(FPoint3D(x, y, z));
  } else {
    out.view = FPoint3D(atom.viewX, atom.viewY, atom.viewZ);
    // The conversion gets a copy, so out.view keeps its value whatever the call does to its
    // argument.
    FPoint3D v = out.view;
    out.screen = ObjectToScreen(v);
  }
  return out;
}

FPoint3D TAtomOverlay::ModelPoint(const SAtom& atom) {
  if (!atom.crystal) return FPoint3D(atom.viewX, atom.viewY, atom.viewZ);
  return CrystalObjectAccess::abcToXYZPoint(atom.crystal, FPoint3D(atom.atom.x, atom.atom.y, atom.atom.z));
}

bool TAtomOverlay::InCrystalWindow() { return WindowKindOf(window) == FourCC("CryW"); }

TCrystalGLViewHost* TAtomOverlay::GLHost() {
  return InCrystalWindow() ? dynamic_cast<TCrystalGLViewHost*>(window) : nullptr;
}

// The result serves as the caller's presence flag: a null source leaves the target untouched and
// gives false. Clearing sourceAtom keeps the copy from pointing back at whatever the original
// referred to.
bool TAtomOverlay::Take(SAtom& to, const SAtom* from) {
  if (!from) return false;
  to = *from;
  to.sourceAtom = nullptr;
  return true;
}

// Works in single precision. The projected distance drops the depth: a difference of (3, 4, 12)
// gives a distance of 13 and a projected distance of 5.
void TAtomOverlay::ViewDistances(const FPoint3D& a, const FPoint3D& b, double* distance, double* projected) {
  const float dx = static_cast<float>(a.x - b.x), dy = static_cast<float>(a.y - b.y),
              dz = static_cast<float>(a.z - b.z);
  *distance = std::sqrt(dx * dx + dy * dy + dz * dz);
  *projected = std::sqrt(dx * dx + dy * dy);
}

void TAtomOverlay::ViewDistances(const SAtom& a, const SAtom& b, double* distance, double* projected) {
  ViewDistances(FPoint3D(a.viewX, a.viewY, a.viewZ), FPoint3D(b.viewX, b.viewY, b.viewZ), distance, projected);
}

// Absent atoms are skipped and their neighbours joined directly: with the second of three missing,
// one line runs from the first to the third and the result is 2. The placements are packed from
// index 0, so the array needs room for the whole list, but only the returned count of entries is
// filled.
int TAtomOverlay::DrawRedPath(QPainter& painter, std::initializer_list<Picked> atoms, Placement* placed,
                              float lineWidth) {
  int n = 0;
  for (const Picked& picked : atoms) {
    if (!picked.present) continue;
    placed[n] = Place(*picked.atom);
    const float x = static_cast<float>(placed[n].screen.x), y = static_cast<float>(placed[n].screen.y);
    drawCross(painter, x, y, &RGBred, 4, 2);
    if (n > 0)
      ::drawLine(painter, static_cast<float>(placed[n - 1].screen.x), static_cast<float>(placed[n - 1].screen.y), x,
                 y, lineWidth, &RGBred);
    ++n;
  }
  // The pen is left black for the caller, not put back to what it was.
  painter.setPen(Qt::black);
  return n;
}

// Packs the present atoms as DrawRedPath does, but yields model points and draws no crosses.
int TAtomOverlay::DrawRedPathGL(std::initializer_list<Picked> atoms, FPoint3D* model) {
  constexpr float kRadius = 0.05f;  // a line 0.1 A wide
  int n = 0;
  for (const Picked& picked : atoms) {
    if (!picked.present) continue;
    model[n] = ModelPoint(*picked.atom);
    if (n > 0) drawLine(model[n - 1], model[n], kRadius, &RGBred);
    ++n;
  }
  return n;
}

// Only x and y take part; the depth of the point is dropped. The text is queued with the host
// instead of being drawn here, and without an OpenGL host the call does nothing.
void TAtomOverlay::PostGLLabel(const FPoint3D& at, const QString& text) {
  TCrystalGLViewHost* host = GLHost();
  if (!host) return;
  FPoint a(at.x, at.y);
  FPoint pixel = host->convertAngstromToScreenPixelPosition(a);
  host->addOverlayLabel({QPointF(pixel.x, pixel.y), text, OverlayLabelColour(host->backgroundMode())});
}

// ---- connector

namespace {

constexpr const char* kLineWidths[] = {"0.05", "0.1", "0.125", "0.15", "0.2", "0.25", "0.3", "0.4", "0.5"};
constexpr const char* kTubeRadii[] = {"1.0", "1.125", "1.25", "1.5", "1.75", "2.0", "2.25"};

// Cartesian position of record index of the object; false when there is none.
bool RecordPosition(TCrystalObject* object, int index, TVector* at) {
  TAtom* record = object->ViewAtom(index);
  if (!record) return false;
  *at = TVector(record->x, record->y, record->z, 0);
  // Converts in place: the cell coordinates just stored become Cartesian. On a missing record the
  // caller's vector is never written.
  object->ConvertFromRelativeABCCoordinatesToXYZCoordinates(*at);
  return true;
}

double Separation(const TVector& a, const TVector& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// A cylinder of the quadric from one point to the other (none for zero length).
void QuadricCylinder(GLUquadric* quadric, const FPoint3D& from, const FPoint3D& to, double radius) {
  const double dx = to.x - from.x, dy = to.y - from.y, dz = to.z - from.z;
  const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
  // Also guards the division by length below.
  if (length <= 0) return;
  glPushMatrix();
  glTranslated(from.x, from.y, from.z);
  // gluCylinder builds along +z, so the axis must be turned to the wanted direction. OpenGL
  // applies the last rotation first: the tilt about y, then the turn about z. For the direction
  // (0, 1, 0) both angles are 90: z tips onto x, then x turns onto y.
  glRotated(std::atan2(dy, dx) * gRadToDegree, 0, 0, 1);
  // Rounding can push the quotient just past 1, where acos would give NaN; the clamp prevents
  // that.
  glRotated(std::acos(std::clamp(dz / length, -1.0, 1.0)) * gRadToDegree, 0, 1, 0);
  gluCylinder(quadric, radius, radius, length, 10, 10);
  glPopMatrix();
}

void QuadricSphere(GLUquadric* quadric, const FPoint3D& at, double radius) {
  glPushMatrix();
  glTranslated(at.x, at.y, at.z);
  gluSphere(quadric, radius, 16, 16);
  glPopMatrix();
}

// Channels run from 0 to 65535, so pure red becomes cyan, and inverting twice gives the first
// colour back.
RGBColorF Inverted(const RGBColorF& c) { return RGBColorF{65535.0f - c.red, 65535.0f - c.green, 65535.0f - c.blue}; }

// The object name carries the kind of setting and the data its value; ApplyMenuChoice reads both
// back, so a new kind needs a branch there. Without a group the action is an independent tick.
QAction* AddChoice(QMenu* menu, QActionGroup* group, const QString& text, const char* kind, const QVariant& value,
                   bool checked) {
  QAction* action = menu->addAction(text);
  action->setObjectName(QString::fromLatin1(kind));
  action->setData(value);
  action->setCheckable(true);
  action->setChecked(checked);
  if (group) group->addAction(action);
  return action;
}

}  // namespace

// Either atom may be null, which leaves a connector still to be completed by SetSecondAtom. The
// style is copied from the owner, so later changes to the owner's style do not reach this
// connector.
TLineConnect::TLineConnect(SAtom* a, SAtom* b, TCrystalObject* owner) : crystalObject(owner) {
  objectType = FourCC("LnCn");
  hasFirstAtom = Take(firstAtom, a);
  hasSecondAtom = Take(secondAtom, b);
  if (hasFirstAtom && hasSecondAtom) ViewDistances(firstAtom, secondAtom, &distance, &projectedDistance);
  if (owner) {
    style = owner->connectorStyle;
    window = owner->window;
  }
}

TLineConnect::TLineConnect(int i, int j, TCrystalObject* owner) : crystalObject(owner) {
  objectType = FourCC("LnCn");
  if (!owner) return;
  window = owner->window;
  // A failed lookup leaves its vector unset, but SetFromRecords looks the index up again and
  // rejects it, so that vector is never used.
  TVector first, second;
  RecordPosition(owner, i, &first);
  RecordPosition(owner, j, &second);
  SetFromRecords(i, j, first, second);
}

// Rebuilds a connector from stored indices, end points and style, checking the indices against the
// positions because the records may have been renumbered.
TLineConnect::TLineConnect(int i, int j, FPoint3D& p, FPoint3D& q, AtomConnectorStyle& connectorStyle,
                           TCrystalObject* owner)
    : style(connectorStyle), crystalObject(owner) {
  objectType = FourCC("LnCn");
  if (!owner) return;
  window = owner->window;
  TVector P(p.x, p.y, p.z, 0), Q(q.x, q.y, q.z, 0);
  // Both points are converted or neither. Ends (0, 0, 0) and (0.5, 0.5, 0) lie 0.71 apart and
  // count as cell coordinates; (0, 0, 0) and (3, 4, 0) lie 5 apart and are kept as Cartesian.
  if (Separation(P, Q) < 1) {  // written as cell coordinates
    owner->ConvertFromRelativeABCCoordinatesToXYZCoordinates(P);
    owner->ConvertFromRelativeABCCoordinatesToXYZCoordinates(Q);
  }
  // The record nearest the stored end point wins over a stale index.
  auto attach = [owner](int& index, const TVector& end, TVector* at) {
    bool found = RecordPosition(owner, index, at);
    if (found && Separation(*at, end) <= 0.1) return;
    // Takes the first record within 0.1 A in index order, not the closest. If none matches, the
    // given index stays, along with its record's position when it has one.
    for (int k = 0; k < owner->ViewAtomCount(); ++k) {
      TVector candidate;
      if (RecordPosition(owner, k, &candidate) && Separation(candidate, end) <= 0.1) {
        // The index is a reference to i or j, so SetFromRecords below receives the corrected
        // value.
        index = k;
        *at = candidate;
        return;
      }
    }
  };
  TVector first, second;
  attach(i, P, &first);
  attach(j, Q, &second);
  SetFromRecords(i, j, first, second);
}

// Needs a non-null crystalObject; both calling constructors return early without an owner. The
// records are copied by value, so later changes to them do not show in the connector.
void TLineConnect::SetFromRecords(int i, int j, const TVector& first, const TVector& second) {
  auto take = [this](SAtom& copy, int index, const TVector& at) {
    TAtom* record = crystalObject->ViewAtom(index);
    if (!record) return false;
    copy.atom = *record;
    // This index is what ConnectorAnnotations writes out.
    copy.viewIndex = index;
    copy.crystal = crystalObject;
    copy.viewX = at.x;
    copy.viewY = at.y;
    copy.viewZ = at.z;
    return true;
  };
  hasFirstAtom = take(firstAtom, i, first);
  hasSecondAtom = take(secondAtom, j, second);
  if (hasFirstAtom && hasSecondAtom) ViewDistances(firstAtom, secondAtom, &distance, &projectedDistance);
}

void TLineConnect::SetSecondAtom(SAtom* atom) {
  if (!Take(secondAtom, atom)) return;
  hasSecondAtom = true;
  if (hasFirstAtom) ViewDistances(firstAtom, secondAtom, &distance, &projectedDistance);
}

// In Angstrom; callers multiply by the scale for pixels. The larger atom decides: radii 1.2 and
// 0.8 with size factor 0.5 and relative radius 1.5 give 1.2 * 0.5 * 1.5 = 0.9.
float TLineConnect::TubeRadius() const {
  const float factor = crystalObject ? crystalObject->atomSizeFactor : 0.5f;
  return static_cast<float>(std::max(firstAtom.atom.radius, secondAtom.atom.radius)) * factor *
         style.tubeRelativeRadius;
}

QColor TLineConnect::EndColour(const SAtom& atom, float alpha) const {
  QColor c = ToQColor(selected ? Inverted(atom.atom.color) : atom.atom.color);
  c.setAlphaF(alpha);
  return c;
}

void TLineConnect::Draw(QPainter& painter) {
  if (!hasFirstAtom) return;
  const Placement a = Place(firstAtom);
  if (!hasSecondAtom) {
    // With only one end known, a black cross marks it until the second atom is set.
    drawCross(painter, static_cast<float>(a.screen.x), static_cast<float>(a.screen.y), &RGBblack, 4, 2);
    painter.setPen(Qt::black);
    return;
  }
  const Placement b = Place(secondAtom);
  // Recomputed from the current placement, since rotating the view changes the projected length
  // used below.
  ViewDistances(a.view, b.view, &distance, &projectedDistance);
  const float scale = crystalObject ? crystalObject->scale : 1.0f;
  const float sizeFactor = crystalObject ? crystalObject->atomSizeFactor : 0.5f;
  QColor c1 = EndColour(firstAtom, style.transparent ? 0.5f : 1.0f);
  QColor c2 = EndColour(secondAtom, style.transparent ? 0.5f : 1.0f);
  if (style.type == 1) {
    const int x1 = inear(a.screen.x), y1 = inear(a.screen.y), x2 = inear(b.screen.x), y2 = inear(b.screen.y);
    // Both halves end at this same rounded pixel, so the two colours meet without a gap.
    const int mx = inear((x1 + x2) / 2.0), my = inear((y1 + y2) / 2.0);
    // At least one pixel, so a tube stays visible at small scales.
    const float R = std::max(1.0f, TubeRadius() * scale);
    const int r = static_cast<int>(R);
    QRect ball1(QPoint(x1 - r, y1 - r), QPoint(x1 + r, y1 + r)), ball2(QPoint(x2 - r, y2 - r), QPoint(x2 + r, y2 + r));
    shadeOval(painter, ball1, c1, nullptr);
    shadeCylinder(painter, x1, y1, mx, my, R, c1);
    shadeOval(painter, ball2, c2, nullptr);
    shadeCylinder(painter, x2, y2, mx, my, R, c2);
  } else if (projectedDistance > 0) {
    // Each end leaves its ball: the radius as a fraction of the length shown.
    const double D = projectedDistance;
    const double dx = b.screen.x - a.screen.x, dy = b.screen.y - a.screen.y;
    // A fraction of the line, so the pixel scale cancels out. With radius 1, size factor 0.5 and D
    // = 4 it is 0.475 / 4, about 0.12. The 0.95 starts the line slightly inside the scaled radius,
    // so no gap shows at the ball. D above zero is ensured by the branch, which draws nothing when
    // one atom lies exactly behind the other.
    const double f1 = sizeFactor * 0.95 * firstAtom.atom.radius / D;
    const double f2 = sizeFactor * 0.95 * secondAtom.atom.radius / D;
    const float e1x = static_cast<float>(a.screen.x + dx * f1), e1y = static_cast<float>(a.screen.y + dy * f1);
    const float e2x = static_cast<float>(b.screen.x - dx * f2), e2y = static_cast<float>(b.screen.y - dy * f2);
    const float mx = static_cast<float>(inear((e1x + e2x) / 2.0f)), my = static_cast<float>(inear((e1y + e2y) / 2.0f));
    const float halfWidth = std::max(1.0f, style.lineWidth * scale);
    shadeCylinder(painter, e1x, e1y, mx, my, halfWidth, c1);
    shadeCylinder(painter, e2x, e2y, mx, my, halfWidth, c2);
  }
  painter.setPen(Qt::black);
}

void TLineConnect::Draw(QWidget*) {
  if (!InCrystalWindow() || !hasFirstAtom || !hasSecondAtom) return;
  FPoint3D p1 = ModelPoint(firstAtom), p2 = ModelPoint(secondAtom);
  FPoint3D m((p1.x + p2.x) / 2, (p1.y + p2.y) / 2, (p1.z + p2.z) / 2);
  const RGBColorF c1 = selected ? Inverted(firstAtom.atom.color) : firstAtom.atom.color;
  const RGBColorF c2 = selected ? Inverted(secondAtom.atom.color) : secondAtom.atom.color;
  // Plain lines need no quadric and leave here, before any OpenGL state is changed.
  if (style.type != 1) {
    drawLine(p1, m, style.lineWidth, &c1);
    drawLine(m, p2, style.lineWidth, &c2);
    return;
  }
  GLUquadric* quadric = gluNewQuadric();
  if (!quadric) return;
  gluQuadricNormals(quadric, GLU_SMOOTH);
  gluQuadricDrawStyle(quadric, GLU_FILL);
  if (style.transparent) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  }
  if (style.polygonMesh) glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  const double R = TubeRadius();
  // The alpha of 0.5 takes effect only while blending is enabled above; otherwise the tube is
  // opaque.
  glColor4f(c1.red / 65535.0f, c1.green / 65535.0f, c1.blue / 65535.0f, 0.5f);
  // gluCylinder leaves its ends open; spheres of the same radius round them off.
  QuadricSphere(quadric, p1, R);
  QuadricCylinder(quadric, p1, m, R);
  glColor4f(c2.red / 65535.0f, c2.green / 65535.0f, c2.blue / 65535.0f, 0.5f);
  QuadricCylinder(quadric, m, p2, R);
  QuadricSphere(quadric, p2, R);
  // Sets blending off and polygons filled whatever they were before, so later objects do not
  // inherit the mesh or transparency.
  glDisable(GL_BLEND);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  gluDeleteQuadric(quadric);
}

bool TLineConnect::InObject(QPoint& p) {
  if (distance == 0 || !hasFirstAtom || !hasSecondAtom) return false;
  if (!crystalObject || crystalObject->GetObjectType() != FourCC("crys")) return false;
  FPoint3D s1, s2;
  auto* crystal = dynamic_cast<TCrystal*>(crystalObject);
  // The hit test must use the same projection as the drawing, so the OpenGL host supplies window
  // positions when the crystal is shown through it.
  TCrystalGLViewHost* host = crystal && crystal->useOpenGL ? GLHost() : nullptr;
  if (host) {
    s1 = host->objectToWindowPosition(ModelPoint(firstAtom));
    s2 = host->objectToWindowPosition(ModelPoint(secondAtom));
  } else {
    s1 = Place(firstAtom).screen;
    s2 = Place(secondAtom).screen;
  }
  const float width = style.type == 1 ? TubeRadius() : style.lineWidth;
  // Angstrom times scale gives pixels: a tube radius of 0.9 at scale 20 accepts clicks less than
  // 18 pixels away. The distance is to the segment, so beyond an end it is measured from that end
  // point.
  const double tolerance = crystalObject->scale * width;
  const Segment2D segment(FPoint(s1.x, s1.y), FPoint(s2.x, s2.y));
  return dist_Point_to_Segment(FPoint(p.x(), p.y()), segment) < tolerance;
}

// The caller owns the returned menu. The submenus and action groups are its children and are
// deleted with it.
QMenu* TLineConnect::CreateContextMenu() {
  auto* menu = new QMenu(QStringLiteral("Connector Options"));
  menu->addSeparator();
  const bool tube = style.type == 1;

  QMenu* types = menu->addMenu(QStringLiteral("Line Connector Type"));
  auto* typeGroup = new QActionGroup(menu);
  AddChoice(types, typeGroup, QStringLiteral("Normal Line"), "type", 0, !tube);
  AddChoice(types, typeGroup, QStringLiteral("Tube"), "type", 1, tube);

  QMenu* widths = menu->addMenu(QStringLiteral("Line Width"));
  auto* widthGroup = new QActionGroup(menu);
  // Neighbouring widths differ by at least 0.025, so the 0.001 tolerance ticks one entry at most,
  // and none when the style holds a width outside the list.
  for (const char* text : kLineWidths) {
    const float value = QString::fromLatin1(text).toFloat();
    AddChoice(widths, widthGroup, QString::fromLatin1(text), "width", value,
              std::fabs(value - style.lineWidth) < 0.001f);
  }
  widths->setEnabled(!tube);

  QMenu* radii = menu->addMenu(QStringLiteral("Tube Relative Radius"));
  auto* radiusGroup = new QActionGroup(menu);
  for (const char* text : kTubeRadii) {
    const float value = QString::fromLatin1(text).toFloat();
    AddChoice(radii, radiusGroup, QString::fromLatin1(text), "radius", value,
              std::fabs(value - style.tubeRelativeRadius) < 0.001f);
  }
  radii->setEnabled(tube);

  // These two toggles carry no value; their new state is read from the tick itself.
  AddChoice(menu, nullptr, QStringLiteral("Transparent Tubes"), "transparent", QVariant(), style.transparent)
      ->setEnabled(tube);
  AddChoice(menu, nullptr, QStringLiteral("Polygon Mesh"), "mesh", QVariant(), style.polygonMesh)->setEnabled(tube);
  return menu;
}

// Null means the menu was dismissed. Qt flips a checkable action before handing it back, so
// isChecked already gives the new state.
bool TLineConnect::ApplyMenuChoice(QAction* chosen) {
  if (!chosen) return false;
  const QString kind = chosen->objectName();
  if (kind == QLatin1String("type")) style.type = chosen->data().toInt();
  else if (kind == QLatin1String("width")) style.lineWidth = chosen->data().toFloat();
  else if (kind == QLatin1String("radius")) style.tubeRelativeRadius = chosen->data().toFloat();
  else if (kind == QLatin1String("transparent")) style.transparent = chosen->isChecked();
  else if (kind == QLatin1String("mesh")) style.polygonMesh = chosen->isChecked();
  else return false;
  if (crystalObject) {
    if (auto* crystal = dynamic_cast<TCrystal*>(crystalObject)) crystal->modified = true;
    if (TObjectWindow* w = ObjectWindowOf(crystalObject->window)) w->DoUpdate();
  }
  return true;
}

bool TLineConnect::contextMenuEvent(QContextMenuEvent* event) {
  // The chosen action belongs to the menu, so the menu has to live until ApplyMenuChoice has
  // finished.
  std::unique_ptr<QMenu> menu(CreateContextMenu());
  ApplyMenuChoice(menu->exec(event->globalPos()));
  return true;
}

// ---- annotations of a structure file

QByteArray ConnectorAnnotations(TCrystalObject& object) {
  // An empty list gives no text at all, while a list with objects but no connectors still gives
  // the heading line.
  if (!object.objectList || object.objectList->count == 0) return QByteArray();
  QString text = QStringLiteral("Annotations:\n");
  for (int k = 0; k < object.objectList->count; ++k) {
    auto* connector = dynamic_cast<TLineConnect*>(object.objectList->GetListObject(k));
    if (!connector || connector->GetObjectType() != FourCC("LnCn")) continue;
    auto cartesian = [&object](const SAtom& s) {
      return object.ConvertFromRelativeABCCoordinatesToXYZCoordinates(FPoint3D(s.atom.x, s.atom.y, s.atom.z));
    };
    // End points are written as Cartesian, not cell coordinates, so the restoring constructor can
    // match them to records within its 0.1 A even when the indices have changed.
    const FPoint3D p = cartesian(connector->firstAtom), q = cartesian(connector->secondAtom);
    const AtomConnectorStyle& st = connector->style;
    // asprintf writes numbers in the C locale whatever the program's locale.
    text += QString::asprintf("TLineConnect:\t%d %d %f,%f,%f\t%f,%f,%f %d %d %d %f %f\n", connector->firstAtom.viewIndex,
                              connector->secondAtom.viewIndex, p.x, p.y, p.z, q.x, q.y, q.z, st.type,
                              st.transparent ? 1 : 0, st.polygonMesh ? 1 : 0, static_cast<double>(st.lineWidth),
                              static_cast<double>(st.tubeRelativeRadius));
  }
  return text.toLatin1();
}
