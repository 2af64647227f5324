#pragma once
// TUnitCell: the box with which the user defines a new unit cell inside a
// crystal, interface or cross-section view (kind "UCel"). Three clicks give the
// origin and the ends of the first two edges; the third edge is the normal of
// that face, as long as the depth of the object's field of view. The box keeps an
// eight-corner volume in the crystal object's coordinates and a copy in screen
// coordinates, shows a square and an arrow at the centre of the two faces spanned
// by the first two edges, and lets the user drag those faces along its axis.
//
// Corner numbering of both volumes: 0 P2+E, 1 P1+P2-P0+E, 2 P1+E, 3 P0+E, 4 P2,
// 5 P1+P2-P0, 6 P1, 7 P0 (P0 origin, P1 and P2 the edge ends, E the third edge):
// face A is corners 0 to 3, face B corners 4 to 7.

#include <QPoint>
#include <cstdint>
#include <memory>

#include "core/Geometry.h"
#include "core/TAtom.h"
#include "core/TLine.h"
#include "core/TObject.h"
#include "core/TVolume.h"

class QMouseEvent;
class QPainter;
class TCrystalObject;

class TUnitCell : public TObject {
 public:
  // partCode after a hit test.
  enum : int32_t { kPartNothing = 0, kPartEdge = 1, kPartArrowA = 3, kPartArrowB = 7 };

  FPoint3D origin;
  FPoint3D edgeAEnd;
  FPoint3D edgeBEnd;
  FPoint3D edgeC;  // the third edge as a vector until DefineVolume, its end point afterwards
  float a = 0, b = 0, c = 0;
  float alpha = 0, beta = 0, gamma = 0;  // degrees
  bool originSet = false, edgeASet = false, cellDefined = false;
  int64_t atomCount = 0;
  TAtom* atoms = nullptr;  // owned; the atoms inside, filled by the crystal object
  TRect handleRectA, handleRectB;  // 12 x 12 pixels round the face centres
  std::unique_ptr<TArrow> arrowA, arrowB;  // red, width 2, outward from the face centres
  double lastPoint[2] = {0, 0};
  FPoint3D faceCentreA, faceCentreB;  // screen positions
  std::unique_ptr<TVolume> selectionVolume;  // crystal object's coordinates
  std::unique_ptr<TVolume> screenVolume;
  TCrystalObject* crystal = nullptr;  // not owned
  int16_t activeHandle = -1;          // 0 face A, 1 face B, -1 none
  FPoint3D dragStart;

  explicit TUnitCell(TCrystalObject* crystal);
  TUnitCell(const TUnitCell&) = delete;
  TUnitCell& operator=(const TUnitCell&) = delete;
  ~TUnitCell() override;

  // The three clicks done (origin, edgeAEnd, edgeBEnd in the crystal object's
  // coordinates): the third edge along the face normal with the length of the
  // view depth, alpha = beta = 90, gamma between the first two edges. Refuses
  // with "Unit Cell Angle is too small" below 10 degrees (and for a degenerate
  // edge); otherwise sets cellDefined and builds the volume.
  bool DefineCell();
  // Builds both volumes from the defining points, reads the points and edge
  // lengths back from the corners, sets the handles; complete and selected.
  void DefineVolume();
  void SetActiveHandles();
  void DrawHandles(QPainter& painter);
  // The box edges in the screen volume and the handles.
  void Draw(QPainter& painter) override;
  using TObject::Draw;

  bool IsInSelection(QPoint& p);
  bool InObject(QPoint& p) override { return IsInSelection(p); }
  bool mouseMoveEvent(QMouseEvent* event, int tool) override;
  // Drags the active face along the box axis; the modifiers are not used.
  void DragMidPoint(TPoint& point, int modifiers = 0);

  void SelectionToScreen(TVolume* v);
  void ScreenToSelection(TVolume* v);
  FPoint3D SelectionToScreen(FPoint3D p);
  FPoint3D ScreenToSelection(FPoint3D p);
  void GetSelectionVolume(TVolume* v);
  void SetSelectionVolume(TVolume* v);
  void SetScreenSelectionVolume(TVolume* v);
  void GetScreenSelectionVolume(TVolume* v);
  void SetScreenSelectionVolume();
  void SetSelectionVolume();

 private:
  // origin, edge ends and a, b, c from the corners of the selection volume.
  void ReadBackCorners();
  void FreeAtoms();
};
