#pragma once
// The window for exploring polyhedra of icosahedral symmetry: it generates the
// icosahedron or the icosidodecahedral shells of a cardinality, keeps every
// shape made in a list browsed with Prev and Next, makes and shows duals,
// copies the shown shape into a window of its own and starts the octahedral
// shape. TSingleObjectDisplayWidget shows one drawable object on a coloured
// ground with its own pan and zoom and passes the mouse, wheel and keys on.

#include <QDialog>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <memory>
#include <vector>

#include "core/Geometry.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class TDisplayObjectList;
class TObject;
class TShape;

class TSingleObjectDisplayWidget : public QWidget {
  Q_OBJECT
 public:
  TSingleObjectDisplayWidget(QWidget* parent = nullptr, TObject* object = nullptr);

  // Shows the object (not owned; a shape with at least one vertex), centred.
  void setObject(TObject* object);
  TObject* shownObject() const { return object; }
  // The caption under which the shape is shown.
  QString caption() const;

  // Screen (widget pixels) to object coordinates and back: (p - pan) / zoom.
  void ScreenToObject(QPoint& p) const;
  void ObjectToScreen(QPoint& p) const;
  void ScreenToObject(QPointF& p) const;
  void ObjectToScreen(QPointF& p) const;
  void ScreenToObject(TRect& r) const;
  void ObjectToScreen(TRect& r) const;
  void ScreenToObject(QRect& r) const;
  void ObjectToScreen(QRect& r) const;
  void ScreenToObject(QRectF& r) const;
  void ObjectToScreen(QRectF& r) const;
  void ScreenToObject(FPoint& p) const;
  void ObjectToScreen(FPoint& p) const;
  void ScreenToObject(TPoint& p) const;
  void ObjectToScreen(TPoint& p) const;
  void ScreenToObject(FRect& r) const;
  void ObjectToScreen(FRect& r) const;

  int backgroundColour = 1;  // 1 black, 2 white, 3 red, 4 green, 5 blue; else none
  double zoom = 1.0;
  double panX = 0, panY = 0;
  float vertexLength = 0;
  bool mouseDown = false;
  bool doubleClicked = false;
  QPoint lastPoint, currentPoint;
  bool shiftDown = false, optionDown = false, controlDown = false;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent*) override {}

 private:
  void takeModifiers(Qt::KeyboardModifiers modifiers);
  TObject* object = nullptr;
};

class TSphericalSymmetryShapeDialog : public QDialog {
  Q_OBJECT
 public:
  // Cardinalities above this make shells by the hundred and take long: refused.
  static constexpr int kMaxCardinality = 6;

  explicit TSphericalSymmetryShapeDialog(QWidget* parent = nullptr);
  ~TSphericalSymmetryShapeDialog() override;

  int shapeCount() const;
  TShape* shapeAt(int index) const;
  TShape* currentShape = nullptr;
  int currentIndex = -1;

 public slots:
  void createShape();
  void nextShape();
  void previousShape();
  void createDual();
  void showDual();
  void createSeparateWindow();
  void createOctahedralparticle();

 private:
  void prepare(TShape* shape);
  void showShapeAt(int index);
  // The shape's cached dual, made when missing (kept here when not listed).
  TShape* cachedDual(TShape* shape);
  void updateShowDual();

  std::unique_ptr<TDisplayObjectList> shapeList;
  std::vector<std::unique_ptr<TShape>> unlistedDuals;
  TSingleObjectDisplayWidget* viewer;
  QComboBox* shape;
  QLineEdit* cardinality;
  QPushButton *next, *previous, *createDualButton, *showDualButton, *separateWindow;
};

// The application command "SySh": a new shape window, shown without waiting.
void doCommandCreateSymmetryShapes();
