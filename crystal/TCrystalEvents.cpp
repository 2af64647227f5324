// The crystal's first say over mouse presses, double clicks, keys and context
// menus, its hit tests, the magnification about a point and the snap of the
// view to the nearest major zone axis.

#include <QColor>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "core/Colors.h"
#include "core/ElementTables.h"
#include "core/KeyState.h"
#include "core/Numerics.h"
#include "core/TCrystalSurfacePlane.h"
#include "core/UserMessages.h"
#include "crystal/TCrystal.h"
#include "crystal/TCrystalViewHooks.h"

namespace {

constexpr int kPointerTool = 0;
constexpr int kZoomTool = 1;
constexpr int kRotateTool = 8;
constexpr int kPickerTool = 16;
constexpr int kLineTool = 24;

// The null test comes first, so this also guards the static_cast to TCrystalSurfacePlane that
// callers make after it.
bool IsSurfacePlane(TObject* object) { return object && object->GetObjectType() == FourCC("sPln"); }

// Entries whose object is null are skipped. Callers run this before their hit test, so a press on
// empty space clears the selection.
void DeselectAll(TObjectList& list) {
  for (TObjectEntry* e = list.head; e; e = e->next)
    if (e->object) e->object->Select(false);
}

// The newest overlay object at the point, or null.
TObject* OverlayAt(TObjectList& list, QPoint p) { return list.GetListObject(p); }

// Double arithmetic stored as float, as every step of the keys is.
void Step(float& value, double by) { value = static_cast<float>(static_cast<double>(value) + by); }
void Scale(float& value, double by) { value = static_cast<float>(static_cast<double>(value) * by); }

}  // namespace

// ---- hit tests

SAtom* TCrystal::GetAtom(QPoint& p) {
  // UpdateViewAtoms has the screen atoms sorted by ascending viewZ, so walking from the end finds
  // the front atom first where discs overlap.
  for (int i = screenAtomCount - 1; i >= 0 && screenAtoms; --i) {
    SAtom& s = screenAtoms[i];
    const double dx = p.x() - s.screenX, dy = p.y() - s.screenY;
    // The rim does not count: with radius 5, an offset of (3, 4) gives 25 < 25 and misses.
    if (dx * dx + dy * dy < double(s.screenRadius) * s.screenRadius) {
      // The caller's point is moved to the atom centre on a hit and left alone on a miss.
      p = QPoint(static_cast<int>(s.screenX), static_cast<int>(s.screenY));
      return &s;
    }
  }
  return nullptr;
}

// Returns -1 when nothing is hit. With snap the result is the atom's viewIndex, and the point
// moves to its centre; without snap no atom is searched for. Both viewPoint and atom may be null.
int TCrystal::GetCrossSectionClick(QPoint* point, FPoint3D* viewPoint, QPoint*, SAtom* atom, bool snap, bool) {
  if (!point) return -1;
  if (!snap) {
    const double x = point->x(), y = point->y();
    const FPoint3D v((x - viewOrigin.x - viewShift[0]) / scale, (y - viewOrigin.y - viewShift[1]) / scale, 0);
    if (viewPoint) *viewPoint = v;
    if (atom) {
      // The atom handed back is made up on the spot: its x, y and z hold the view point itself,
      // not cell coordinates as in a screen atom.
      atom->atom = TAtom();
      atom->atom.atomicNumber = 29;
      atom->atom.symbol = ElementSymbol(29);
      atom->atom.x = v.x;
      atom->atom.y = v.y;
      atom->atom.z = v.z;
      atom->atom.debyeWaller = 0.5;
      atom->atom.occupancy = 1.0;
    }
    // A fixed success value, not the index of an atom.
    return 1;
  }
  if (!screenAtoms || screenAtomCount <= 0) return -1;
  int first = 0, last = screenAtomCount - 1;
  // A currentLayer of -1 searches the whole array. Otherwise the list is walked to that layer, and
  // a list too short for it counts as a miss.
  if (currentLayer != -1) {
    const DepthLayer* layer = layerList.get();
    for (int i = 0; layer && i < currentLayer; ++i) layer = layer->next.get();
    if (!layer) return -1;
    // The layer's range is clamped to the array; if it ends up empty, the loop below does not run
    // and the result is -1.
    first = std::max(0, layer->firstIndex);
    last = std::min(screenAtomCount - 1, layer->lastIndex);
  }
  for (int i = last; i >= first; --i) {
    SAtom& s = screenAtoms[i];
    // Atoms with negative occupancy are passed over, so one lying behind can still be hit.
    if (s.atom.occupancy < 0) continue;
    const int dx = static_cast<int>(point->x() - s.screenX), dy = static_cast<int>(point->y() - s.screenY);
    if (dx * dx + dy * dy >= s.screenRadius * s.screenRadius) continue;
    *point = QPoint(static_cast<int>(s.screenX), static_cast<int>(s.screenY));
    if (viewPoint) *viewPoint = FPoint3D(s.viewX, s.viewY, s.viewZ);
    if (atom) *atom = s;
    return s.viewIndex;
  }
  return -1;
}

// ---- magnification and zone snapping

void TCrystal::SetMagnification(QPoint p, double factor) {
  // The 2D painter puts view point v at x = W/2 + s (v.x - c.x) + pan.x and
  // y = H/2 + s (c.y - v.y) - pan.y, c the block centre: the pan is solved for
  // the new scale so that the point under p stays there.
  const TMatrix& M = abcToXYZMatrix;
  // The same block centre as SetCenter computes, taken before the scale changes.
  const double cx = float(na * M(0, 0) + nb * M(0, 1) + nc * M(0, 2)) / 2.0f;
  const double cy = float(na * M(1, 0) + nb * M(1, 1) + nc * M(1, 2)) / 2.0f;
  const double halfW = displayWidth / 2.0, halfH = displayHeight / 2.0;
  // Inverts the painter's mapping with the old scale and pan, so it must run before scale is
  // updated; scale must not be zero.
  const double vx = (p.x() - halfW - viewShift[0]) / scale + cx;
  const double vy = cy - (p.y() - halfH + viewShift[1]) / scale;
  magnification *= factor;
  scale = static_cast<float>(scale * factor);
  // Example: halfW 200, pan 0, scale 10, cx 5 and p.x 300 give vx 15. With factor 2 the scale is
  // 20 and the pan 300 - 200 - 20 * 10 = -100, which puts vx back at 200 + 200 - 100 = 300.
  viewShift[0] = static_cast<float>(p.x() - halfW - scale * (vx - cx));
  viewShift[1] = static_cast<float>(halfH + scale * (cy - vy) - p.y());
  // SetCenter turns the new scale and pan into viewOrigin and the matrix translation, which
  // UpdateViewAtoms then reads, so the order matters.
  SetCenter();
  UpdateViewAtoms();
}

// Magnifies about the block centre: viewShift is kept, so in 2D that centre stays where it is on
// screen. With OpenGL only scale changes, since SetCenter does not use it there and no atoms are
// projected again.
void TCrystal::ChangeMagnification(double factor) {
  scale = static_cast<float>(scale * factor);
  if (useOpenGL) return;
  magnification *= factor;
  SetCenter();
  UpdateViewAtoms();
}

void TCrystal::RotateToNearestMajorZone() {
  TVector z = ViewingDirection();
  SetNearestMajorZone(z);
  // The fourth component is 0, so the matrix translation does not enter and only the direction is
  // transformed.
  TVector w = abcToXYZMatrix * TVector(z.x, z.y, z.z, 0);
  const double length = std::sqrt(w.x * w.x + w.y * w.y + w.z * w.z);
  // Written as a negation so that a NaN length is turned away as well as zero.
  if (!(length > 0)) return;
  const float wx = static_cast<float>(w.x / length), wy = static_cast<float>(w.y / length),
              wz = static_cast<float>(w.z / length);
  const float norm2 = wx * wx + wy * wy + wz * wz;
  if (norm2 < 1e-4f) return;
  // The angle between the zone and the view's z axis. Rounding could push the quotient just past
  // 1, where acos gives NaN, hence the clamp.
  const float theta = std::acos(std::clamp(wz / std::sqrt(norm2), -1.0f, 1.0f));
  if (std::fabs(theta) < 1e-4f) return;
  // The axis (-wy, wx, 0) is the cross product of the z axis with w, perpendicular to both. For w
  // = (1, 0, 0) it is (0, 1, 0) with an angle of 90 degrees.
  SetDisRotMatrix(TVector(-wy, wx, 0, 0), theta);
  rotationAngleX = rotationAngleY = 0;
  viewDirection = z;
  RebuildViewMatrix();
  UpdateViewAtoms();
  UpdateWindow();
}

// ---- mouse

namespace {

// Gives an atom a colour where it is kept: the screen atom and its cell record
// (SAtom::setColor), and the basis atom the record derives from.
void Recolour(TCrystal& crystal, SAtom& s, RGBColorF colour) {
  // All three places need the colour: UpdateAtomStyles copies basis to cell and cell to screen, so
  // a colour set on the screen atom alone would be overwritten.
  s.setColor(colour);
  TAtom* entry = crystal.ViewAtom(s.viewIndex);
  if (entry && crystal.basisAtoms && entry->basisIndex >= 0 && entry->basisIndex < crystal.numBasisAtoms)
    crystal.basisAtoms[entry->basisIndex].color = colour;
}

}  // namespace

bool TCrystal::mousePressEvent(QMouseEvent* event, int tool) {
  if (!event) return false;
  const QPointF at = event->position();
  lastMouseX = inear(at.x());
  lastMouseY = inear(at.y());
  // Recorded for every tool before the dispatch. Both vectors start equal, so no turn has built up
  // at the press. With the rotation centre at (200, 150), a press at (230, 110) gives (30, -40).
  rotationVector = TVector(lastMouseX - rotationCenter[0], lastMouseY - rotationCenter[1], 0, 0);
  previousRotationVector = rotationVector;
  QPoint p(lastMouseX, lastMouseY);

  if (tool == kPointerTool) {
    if (!objectList) return false;
    DeselectAll(*objectList);
    TObject* hit = OverlayAt(*objectList, p);
    if (!hit) return false;
    hit->Select(true);
    if ((event->modifiers() & Qt::AltModifier) && IsSurfacePlane(hit)) {
      auto* plane = static_cast<TCrystalSurfacePlane*>(hit);
      plane->chooseColor();
      plane->chooseOpacity();
      return true;
    }
    UpdateWindow();
    // False even though an object was selected; only the Alt press on a surface plane returns true
    // for this tool.
    return false;
  }

  if (tool == kPickerTool) {
    // One press can recolour a plane and an atom; this keeps the plane's result for the case where
    // no atom is found.
    bool planeHit = false;
    if (objectList) {
      DeselectAll(*objectList);
      TObject* hit = OverlayAt(*objectList, p);
      if (IsSurfacePlane(hit)) {
        hit->Select(true);
        static_cast<TCrystalSurfacePlane*>(hit)->chooseColor();
        planeHit = true;
      }
    }
    SAtom picked;
    if (!findAtom(p, &picked) || !picked.sourceAtom) return planeHit;
    // picked is a copy, so the change has to go through sourceAtom to reach the screen atom.
    SAtom& source = *picked.sourceAtom;
    // With the option key the atom's colour becomes the replacement colour. Once gReplaceColor
    // exists, later presses apply it without opening the dialog.
    if (OptionKeyDown()) {
      if (!gReplaceColor) gReplaceColor = new RGBColorF(RGBred);
      *gReplaceColor = source.atom.color;
    }
    RGBColorF colour = gReplaceColor ? *gReplaceColor : source.atom.color;
    bool chosen = gReplaceColor != nullptr;
    if (!chosen) {
      QColor start = ToQColor(source.atom.color);
      chosen = ChooseColor(&start);
      if (chosen) ConvertQColorToRGBColor(&start, &colour);
    }
    if (chosen) {
      if (event->modifiers() & Qt::ShiftModifier) {
        const int16_t element = source.atom.atomicNumber;
        const DrawingState state = source.atom.drawingState;
        for (int i = 0; i < screenAtomCount; ++i) {
          SAtom& s = screenAtoms[i];
          // Shift spreads the colour to atoms of the same element and drawing state, leaving out
          // those whose visibility is not exactly 1.
          if (s.atom.visibility == 1.0f && s.atom.atomicNumber == element && s.atom.drawingState == state)
            Recolour(*this, s, colour);
        }
      } else {
        Recolour(*this, source, colour);
      }
    }
    // Carries the basis colours to the other copies of each basis atom. It can also re-sort
    // screenAtoms, so source must not be used after this call.
    UpdateAtomStyles();
    if (siteBrowser) siteBrowser->update();
    // A cancelled dialog changed nothing: the crystal stays as saved.
    if (chosen) modified = true;
    return true;
  }

  if (tool == kLineTool) {
    // Nothing is deselected here, so successive presses with this tool add to the selection.
    if (objectList)
      if (TObject* hit = OverlayAt(*objectList, p)) hit->Select(true);
    return false;
  }
  return false;
}

bool TCrystal::mouseDoubleClickEvent(QMouseEvent* event, int tool) {
  // An installed hook replaces the handling below entirely; its result is returned as it is.
  if (mouseDoubleClickHook) return mouseDoubleClickHook(this, event, tool);
  if (tool == kRotateTool) {
    RotateToNearestMajorZone();
    return true;
  }
  // A zoom double click is left to the drawing area, which fits the crystal
  // to the area again.
  return false;
}

// ---- keys

bool TCrystal::keyPressEvent(QKeyEvent* event) {
  if (keyPressHook) return keyPressHook(this, event);
  if (!event) return false;
  const int key = event->key();
  const Qt::KeyboardModifiers mods = event->modifiers();
  const bool alt = mods & Qt::AltModifier, shift = mods & Qt::ShiftModifier;

  if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
    bool anySelected = false;
    if (objectList)
      for (TObjectEntry* e = objectList->head; e && !anySelected; e = e->next)
        anySelected = e->object && e->object->IsSelected();
    // Selected objects take precedence: the Alt resets below are reached only when nothing is
    // selected.
    if (anySelected) {
      DeleteSelectedObjects();
      return false;
    }
    if (!alt) return false;
    if (!shift) {
      atomSizeFactor = 0.5f;
      return true;
    }
    lightSource[0] = 1;
    lightSource[1] = 1;
    lightSource[2] = 3;
    return !useOpenGL;
  }

  if (key == Qt::Key_Z && (mods & Qt::ControlModifier)) {
    if (!objectList || objectList->count < 1 || !objectList->head) return false;
    // Undo of the newest overlay object: it goes for good.
    TObject* newest = objectList->head->object;
    // Unlinked before the delete, so the list never holds a dangling pointer. An object that is
    // not deleted with the list is only taken out of it.
    objectList->UnlinkObject(newest);
    if (newest && newest->IsDeletedWithList()) delete newest;
    clearSelectedAtomList();
    return true;
  }

  const bool horizontal = key == Qt::Key_Left || key == Qt::Key_Right;
  const bool vertical = key == Qt::Key_Up || key == Qt::Key_Down;
  if (!horizontal && !vertical) return false;
  const bool increase = key == Qt::Key_Right || key == Qt::Key_Up;

  if (alt && !shift) {
    // The two factors are reciprocal, so opposite keys cancel up to rounding: 0.5 goes to 0.55 and
    // back to 0.5.
    Scale(atomSizeFactor, increase ? 1.1 : 1.0 / 1.1);
    UpdateAtomSize();
    return true;
  }
  // Left and right move the light along x, up and down along y.
  if (alt && shift) Step(lightSource[horizontal ? 0 : 1], increase ? 0.1 : -0.1);
  if (!showPlane) return false;
  if (horizontal) {
    // The clamp after the step keeps the opacity within 0 to 1: 0.995 steps to 1.005 and is stored
    // as 1.
    Step(planeOpacity, increase ? 0.01 : -0.01);
    planeOpacity = std::clamp(planeOpacity, 0.0f, 1.0f);
  } else if (increase) {
    IncreasePlaneDistance();
  } else {
    DecreasePlaneDistance();
  }
  return true;
}

// ---- context menus

bool TCrystal::contextMenuEvent(QContextMenuEvent* event) {
  if (contextMenuHook) return contextMenuHook(this, event);
  if (!event || !objectList) return false;
  QPoint p = event->pos();
  // The colour taken here is the one a later press with the picker tool applies.
  if (CrystalCurrentTool() == kPickerTool) {
    SAtom picked;
    if (findAtom(p, &picked)) {
      if (!gReplaceColor) gReplaceColor = new RGBColorF(RGBred);
      *gReplaceColor = picked.atom.color;
      return true;
    }
    // Starts again from the event's position, in case findAtom moved p.
    p = event->pos();
  }
  for (TObjectEntry* e = objectList->head; e; e = e->next) {
    TObject* object = e->object;
    if (!object || !object->IsSelected()) continue;
    // The test gets its own copy, so p stays the same for the next object.
    QPoint q = p;
    if (!object->InObject(q)) return false;
    if (object->contextMenuEvent(event)) return true;
  }
  return false;
}
