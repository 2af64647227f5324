#pragma once
// Overlay objects tied to atoms of a crystal object, kept in its object list and
// drawn over the atoms in the 2D view and in the OpenGL view:
//   TLineConnect       "LnCn"  a line or tube the user draws between two atoms
//   TLineMeasurement   "meas"  distance between two atoms
//   TPlaneMeasurement  "plne"  plane indices and spacing shown between two atoms
//   TAngleMeasurement  "angl"  angle at the second of three atoms
// Each keeps copies of the atoms it was made from, so the view may rebuild its
// screen atoms freely. A copy's cell position goes through its crystal object's
// current view on every drawing, so the overlays follow rotation, zoom and pan.
//
// Lengths are Angstrom and angles degrees, measured in the view frame: the 3D
// value does not depend on the view; the projected one ("Proj") is that of the
// current view plane and is brought up to date whenever the object draws.

#include <QByteArray>
#include <QColor>
#include <QPointF>
#include <QString>
#include <initializer_list>
#include <vector>

#include "core/Geometry.h"
#include "core/RGBColor.h"
#include "core/TAtom.h"
#include "core/TObject.h"
#include "core/TVector.h"
#include "crystal/AtomConnectorStyle.h"

class QAction;
class QMenu;
class TCrystalObject;

// A text to draw over the OpenGL picture, at a widget pixel position.
struct TOverlayLabel {
  QPointF position;
  QString text;
  QColor colour;
};

// What the overlays ask of a crystal window (kind "CryW") that shows its crystal
// with OpenGL; the crystal window implements it. OpenGL 1.x has no text, so the
// labels are handed to the window, which draws them with QPainter once the GL
// frame is done.
class TCrystalGLViewHost {
 public:
  virtual ~TCrystalGLViewHost() = default;
  // Widget position (x right, y down, pixels) and depth (0 near, 1 far) of a
  // model point (Cartesian Angstrom).
  virtual FPoint3D objectToWindowPosition(FPoint3D p) = 0;
  // Widget position of a model point's x and y.
  virtual FPoint convertAngstromToScreenPixelPosition(FPoint& a) = 0;
  // The window's background: 1 black, 2 white, 3 red, 4 green, 5 blue; other values none.
  virtual int backgroundMode() = 0;
  virtual void addOverlayLabel(const TOverlayLabel& label) = 0;
};

// What the OpenGL view does with the labels once its frame is drawn: each text
// with its baseline at its position, in its colour, antialiased.
void DrawOverlayLabels(QPainter& painter, const std::vector<TOverlayLabel>& labels);

// A cell position of the object rotated into its view frame (Angstrom, unscaled).
FPoint3D CellToViewFrame(const TCrystalObject& object, double x, double y, double z);

// The "Annotations:" section of a structure file for the object's overlay list
// (empty without objects): one "TLineConnect:" line per connector, giving its
// atoms' record indices, their Cartesian positions and its style, in the C
// locale. The connector's read-back constructor takes exactly these values.
QByteArray ConnectorAnnotations(TCrystalObject& object);

// The colour of measurement labels over a background mode: readable on it.
QColor OverlayLabelColour(int backgroundMode);

// The shared part of the four overlays: where an atom copy is on the screen, in
// the view frame and in the OpenGL model.
class TAtomOverlay : public TObject {
 public:
  RGBColorF color{0, 65535, 0};

 protected:
  struct Placement {
    FPoint3D view;    // Angstrom, rotated into the view (x right, y up, z depth)
    FPoint3D screen;  // pixels of the 2D view
  };
  // Through the copy's crystal object when it has one; otherwise the copy's
  // stored view position through the object's own conversions.
  Placement Place(const SAtom& atom);
  // The OpenGL model point: the copy's cell position in Cartesian Angstrom.
  static FPoint3D ModelPoint(const SAtom& atom);
  // The host of the object's window when that is a crystal window; null otherwise.
  TCrystalGLViewHost* GLHost();
  bool InCrystalWindow();
  // Copies the atom when one is given; false for null.
  static bool Take(SAtom& to, const SAtom* from);
  // Distance of the view positions in 3D and in x and y (single precision).
  static void ViewDistances(const SAtom& a, const SAtom& b, double* distance, double* projected);
  static void ViewDistances(const FPoint3D& a, const FPoint3D& b, double* distance, double* projected);
  struct Picked {
    bool present;
    const SAtom* atom;
  };
  // Red crosses on the present atoms and red lines between consecutive ones;
  // their placements go to `placed` (room for all), the count is returned.
  int DrawRedPath(QPainter& painter, std::initializer_list<Picked> atoms, Placement* placed, float lineWidth);
  // Red tubes between the model points of consecutive present atoms, which go
  // to `model` (room for all); the count is returned.
  static int DrawRedPathGL(std::initializer_list<Picked> atoms, FPoint3D* model);
  // Hands the label for a model point to the crystal window, in its colour.
  void PostGLLabel(const FPoint3D& at, const QString& text);
};

class TLineConnect : public TAtomOverlay {
 public:
  AtomConnectorStyle style;
  bool hasFirstAtom = false;
  bool hasSecondAtom = false;
  SAtom firstAtom, secondAtom;
  double distance = 0;
  double projectedDistance = 0;
  TCrystalObject* crystalObject = nullptr;  // not owned

  // From screen atoms (either may be null); the owner's connector style when an owner is given.
  TLineConnect(SAtom* a, SAtom* b, TCrystalObject* owner);
  // Between the owner's records i and j (an index out of range gives no atom there).
  TLineConnect(int i, int j, TCrystalObject* owner);
  // A connector read back from a structure file: p and q are the Cartesian end
  // points the writer stored (relative ones when less than 1 apart). A record
  // index whose atom no longer lies within 0.1 A of its end point is replaced by
  // the first record that does.
  TLineConnect(int i, int j, FPoint3D& p, FPoint3D& q, AtomConnectorStyle& connectorStyle, TCrystalObject* owner);

  void SetSecondAtom(SAtom* atom);

  using TObject::Draw;
  void Draw(QPainter& painter) override;
  void Draw(QWidget* widget) override;
  bool InObject(QPoint& p) override;
  bool contextMenuEvent(QContextMenuEvent* event) override;

  // "Connector Options", built apart from running it; the caller owns the menu.
  QMenu* CreateContextMenu();
  // What a chosen item of that menu does; true when it changed the style.
  bool ApplyMenuChoice(QAction* chosen);

 private:
  void SetFromRecords(int i, int j, const TVector& first, const TVector& second);
  // The larger radius of the two atoms, scaled to the drawn tube (Angstrom).
  float TubeRadius() const;
  // The atom's colour, inverted while selected.
  QColor EndColour(const SAtom& atom, float alpha) const;
};

class TLineMeasurement : public TAtomOverlay {
 public:
  bool hasFirstAtom = false;
  bool hasSecondAtom = false;
  SAtom firstAtom, secondAtom;
  double distance = 0;
  double projectedDistance = 0;

  TLineMeasurement(SAtom* a, SAtom* b);
  void SetSecondAtom(SAtom* atom);

  using TObject::Draw;
  void Draw(QPainter& painter) override;
  void Draw(QWidget* widget) override;
};

class TPlaneMeasurement : public TAtomOverlay {
 public:
  bool hasFirstAtom = false;
  bool hasSecondAtom = false;
  SAtom firstAtom, secondAtom;
  double planeSeparation = 0;
  double planeNormal[4] = {0, 0, 0, 0};  // h, k, l and the fourth index

  TPlaneMeasurement(SAtom* a, SAtom* b);
  void SetSecondAtom(SAtom* atom);
  void SetPlaneNormalAndPlaneSeparation(TVector& normal, float separation);

  using TObject::Draw;
  void Draw(QPainter& painter) override;
  void Draw(QWidget* widget) override;

 private:
  QString Label() const;
};

class TAngleMeasurement : public TAtomOverlay {
 public:
  bool hasFirstAtom = false;
  bool hasSecondAtom = false;
  bool hasThirdAtom = false;
  SAtom firstAtom, secondAtom, thirdAtom;  // the second is the vertex
  double angle = 0;                        // degrees
  double projectedAngle = 0;               // degrees

  // Each atom is taken only when the one before it was given.
  TAngleMeasurement(SAtom* a, SAtom* b, SAtom* c);
  void SetSecondAtom(SAtom* atom);
  void SetThirdAtom(SAtom* atom);

  using TObject::Draw;
  void Draw(QPainter& painter) override;
  void Draw(QWidget* widget) override;

  // The angle at v between the arms to a and b, in degrees; with xyOnly the
  // arms' z is dropped. 0 when an arm has no length.
  static double AngleAt(const FPoint3D& v, const FPoint3D& a, const FPoint3D& b, bool xyOnly);

 private:
  void ComputeAngles();
};
