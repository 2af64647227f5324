/*
 * Builds polyhedral shapes on request and shows them one at a time in a viewer that turns, shifts
 * and magnifies them. A create slot gets shapes from the generators, prepare scales them and
 * appends them to the list, and showShapeAt makes one current and hands it to the viewer. The list
 * index drives browsing, so the slots set the Prev and Next buttons after moving it. The viewer
 * only borrows the shape it draws; the dialog keeps the list and detaches the viewer before the
 * list goes. Mouse, wheel and keys act on the borrowed object directly, then ask for a repaint.
 */
#include "builders/SphericalShapeDialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QSizePolicy>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cmath>

#include "app/GeneralDialogs.h"
#include "app/TDisplayObjectList.h"
#include "app/TToolWindow.h"
#include "app/TWindow.h"
#include "builders/ConvexHull.h"
#include "builders/UnitShapes.h"
#include "core/Colors.h"
#include "core/Numerics.h"
#include "core/Painter.h"
#include "core/TShape.h"
#include "core/UserMessages.h"

namespace {

// Gives 0 for a null shape or one without vertices, so callers must test for a positive result
// before dividing by it.
double FirstVertexLength(TShape* shape) {
  return shape && shape->vertices.GetCount() > 0 ? shape->vertices.GetItem(0)->position.length() : 0;
}

QPoint Rounded(const QPointF& p) { return QPoint(inear(p.x()), inear(p.y())); }

// Round half away from zero to a whole number, kept as a double.
double Whole(double v) { return double(inear(v)); }

// A plain widget in `column` holding a layout of the given kind without margins.
template <class Layout>
Layout* LaidOut(QWidget* parent, const char* name, const char* layoutName, QBoxLayout* column) {
  // The box belongs to the parent and the layout to the box. Callers get the box back through
  // parentWidget() of the returned layout, to use as the owner of the widgets they add.
  auto* box = new QWidget(parent);
  box->setObjectName(name);
  column->addWidget(box);
  auto* layout = new Layout(box);
  layout->setObjectName(layoutName);
  layout->setContentsMargins(0, 0, 0, 0);
  return layout;
}

}  // namespace

// ---- the viewer

TSingleObjectDisplayWidget::TSingleObjectDisplayWidget(QWidget* parent, TObject* object)
    : QWidget(parent), object(object) {
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(false);
}

// Null is allowed and leaves just the background to paint. A shape is centred on the viewer's size
// at this moment, so the viewer must be laid out before the first call; a later resize does not
// recentre it here.
void TSingleObjectDisplayWidget::setObject(TObject* o) {
  object = o;
  auto* shape = dynamic_cast<TShape*>(o);
  if (!shape) return;
  shape->setCenter(float(width() / 2), float(height() / 2), 0);
  vertexLength = float(FirstVertexLength(shape));
}

QString TSingleObjectDisplayWidget::caption() const {
  return QString::asprintf("Length of Verticies = %.3f", double(vertexLength));
}

void TSingleObjectDisplayWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const RGBColorF* grounds[] = {&RGBblack, &RGBwhite, &RGBred, &RGBgreen, &RGBblue};
  // Colours count from 1, so 1 is black and 5 is blue. A value outside that range paints no ground
  // at all and keeps the index inside the table.
  if (backgroundColour >= 1 && backgroundColour <= 5) {
    const QColor ground = ToQColor(*grounds[backgroundColour - 1]);
    painter.setPen(ground);
    painter.fillRect(rect(), ground);
  }
  if (!object) return;
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setPen(Qt::black);
  object->Draw(painter);
  // Drawn after the object so that the caption stays on top. Its text is white except on the white
  // ground, number 2, where it is black.
  const QByteArray text = caption().toLatin1();
  drawText(painter, 10, 20, text.constData(), backgroundColour == 2 ? &RGBblack : &RGBwhite, 12, false);
}

void TSingleObjectDisplayWidget::takeModifiers(Qt::KeyboardModifiers m) {
  shiftDown = m & Qt::ShiftModifier;
  optionDown = m & Qt::AltModifier;
  controlDown = m & Qt::MetaModifier;
}

void TSingleObjectDisplayWidget::mousePressEvent(QMouseEvent* event) {
  const QPoint p = Rounded(event->position());
  if (!object || p.x() < 0 || p.y() < 0 || p.x() > width() || p.y() > height()) return;
  // Recorded for any button and before the left-button test, so the first move afterwards measures
  // its step from here and not from where an earlier drag ended.
  lastPoint = currentPoint = p;
  if (event->button() != Qt::LeftButton) return;
  mouseDown = true;
  if (object->mousePressEvent(event, GetCurrentTool())) update();
}

void TSingleObjectDisplayWidget::mouseReleaseEvent(QMouseEvent*) { mouseDown = doubleClicked = false; }

void TSingleObjectDisplayWidget::mouseDoubleClickEvent(QMouseEvent*) {
  doubleClicked = true;
  // The view goes back to zoom 1 without pan only while tool 1 is chosen; with another tool just
  // the flag is set.
  if (GetCurrentTool() != 1) return;
  zoom = 1.0;
  panX = panY = 0;
  update();
}

void TSingleObjectDisplayWidget::mouseMoveEvent(QMouseEvent* event) {
  takeModifiers(event->modifiers());
  currentPoint = Rounded(event->position());
  // The step since the last event, not since the press. With tool 8, a drag from (100, 100) to
  // (104, 97) gives dx 4 and dy -3, so the object gets 4 and 3. Alt shifts, otherwise it rotates,
  // with the Shift state passed along.
  const int dx = currentPoint.x() - lastPoint.x(), dy = currentPoint.y() - lastPoint.y();
  const int tool = GetCurrentTool();
  if (object && tool == 8) {
    if (optionDown) object->Shift(short(dx), short(-dy));
    else object->Rotate(short(dx), short(-dy), shiftDown);
    update();
  } else if (object && tool == 0) {
    object->mouseMoveEvent(event, 0);
    update();
  }
  // Must advance on every move, even when no tool used the step, or the next event would apply the
  // same distance again.
  lastPoint = currentPoint;
}

void TSingleObjectDisplayWidget::wheelEvent(QWheelEvent* event) {
  QWidget::wheelEvent(event);
  // The base handler ignores the event, so accepting has to come after it; the other way round the
  // wheel would also reach the parent widget.
  event->accept();
  const int d = event->angleDelta().y();
  if (std::abs(d) < 6) return;
  // A usual wheel notch of 120 units gives the square root of 1.2, about 1.095, and two notches
  // give 1.2. Turning back by the same amount gives the inverse factor. The 1 percent test below
  // drops steps smaller than 14 units: 13 gives about 1.0099.
  const double f = std::pow(1.2, d / 240.0);
  if (std::abs(1 - f) < 0.01) return;
  // The widget's zoom and the object's magnification take the same factor; zoom itself serves the
  // coordinate conversions below.
  zoom *= f;
  if (object) object->ChangeMagnification(f);
  update();
}

void TSingleObjectDisplayWidget::keyPressEvent(QKeyEvent* event) {
  takeModifiers(event->modifiers());
  const int key = event->key();
  // Swallowed here: without the call to the base class the event stays accepted and does not
  // travel on to the dialog.
  if (key == Qt::Key_Backspace || key == Qt::Key_Delete || key == Qt::Key_X) return;
  const struct {
    int key;
    short dx, dy;
  } arrows[] = {{Qt::Key_Left, -1, 0}, {Qt::Key_Up, 0, -1}, {Qt::Key_Right, 1, 0}, {Qt::Key_Down, 0, 1}};
  for (const auto& a : arrows)
    if (key == a.key) {
      // An arrow key is used up even when there is no object to shift.
      if (object) {
        object->Shift(a.dx, a.dy);
        update();
      }
      return;
    }
  // Option arrives as Alt on this platform.
  if (key == Qt::Key_Shift) shiftDown = true;
  else if (key == Qt::Key_Control) controlDown = true;
  else if (key == Qt::Key_Alt) optionDown = true;
  else QWidget::keyPressEvent(event);
}

void TSingleObjectDisplayWidget::keyReleaseEvent(QKeyEvent* event) {
  // Takes all three flags from the event first; the branches then clear the flag of the released
  // key itself, whatever the event's modifiers say about it.
  takeModifiers(event->modifiers());
  if (event->key() == Qt::Key_Shift) shiftDown = false;
  else if (event->key() == Qt::Key_Control) controlDown = false;
  else if (event->key() == Qt::Key_Alt) optionDown = false;
  QWidget::keyReleaseEvent(event);
}

// Screen is object times zoom plus pan, and this is the inverse. Rounding makes the pair inexact:
// with zoom 2 and pan 10, screen 31 gives 10.5, stored as 11, which maps back to 32. Zoom must not
// be zero.
void TSingleObjectDisplayWidget::ScreenToObject(QPoint& p) const {
  p = QPoint(inear((p.x() - panX) / zoom), inear((p.y() - panY) / zoom));
}
void TSingleObjectDisplayWidget::ObjectToScreen(QPoint& p) const {
  p = QPoint(inear(p.x() * zoom + panX), inear(p.y() * zoom + panY));
}
// Whole numbers here too, although the type could hold fractions.
void TSingleObjectDisplayWidget::ScreenToObject(QPointF& p) const {
  p = QPointF(Whole((p.x() - panX) / zoom), Whole((p.y() - panY) / zoom));
}
void TSingleObjectDisplayWidget::ObjectToScreen(QPointF& p) const {
  p = QPointF(Whole(p.x() * zoom + panX), Whole(p.y() * zoom + panY));
}
void TSingleObjectDisplayWidget::ScreenToObject(TRect& r) const {
  r = TRect(inear((r.left - panX) / zoom), inear((r.top - panY) / zoom), inear((r.right - panX) / zoom),
            inear((r.bottom - panY) / zoom));
}
void TSingleObjectDisplayWidget::ObjectToScreen(TRect& r) const {
  r = TRect(inear(r.left * zoom + panX), inear(r.top * zoom + panY), inear(r.right * zoom + panX),
            inear(r.bottom * zoom + panY));
}
// Integer rectangles of this type are cut toward zero, not rounded: with zoom 2 and no pan, an
// edge at 13 becomes 6, while the TRect overload gives 7.
void TSingleObjectDisplayWidget::ScreenToObject(QRect& r) const {
  r = QRect(QPoint(int((r.left() - panX) / zoom), int((r.top() - panY) / zoom)),
            QPoint(int((r.right() - panX) / zoom), int((r.bottom() - panY) / zoom)));
}
void TSingleObjectDisplayWidget::ObjectToScreen(QRect& r) const {
  r = QRect(QPoint(int(r.left() * zoom + panX), int(r.top() * zoom + panY)),
            QPoint(int(r.right() * zoom + panX), int(r.bottom() * zoom + panY)));
}
// Fractions are kept in both directions for this type.
void TSingleObjectDisplayWidget::ScreenToObject(QRectF& r) const {
  r = QRectF(QPointF((r.left() - panX) / zoom, (r.top() - panY) / zoom),
             QPointF((r.right() - panX) / zoom, (r.bottom() - panY) / zoom));
}
void TSingleObjectDisplayWidget::ObjectToScreen(QRectF& r) const {
  r = QRectF(QPointF(r.left() * zoom + panX, r.top() * zoom + panY),
             QPointF(r.right() * zoom + panX, r.bottom() * zoom + panY));
}
// Keeps the fraction on the way to object coordinates, while the way back to the screen gives
// whole numbers. The TPoint pair does the same.
void TSingleObjectDisplayWidget::ScreenToObject(FPoint& p) const {
  p = FPoint((p.x - panX) / zoom, (p.y - panY) / zoom);
}
void TSingleObjectDisplayWidget::ObjectToScreen(FPoint& p) const {
  p = FPoint(Whole(p.x * zoom + panX), Whole(p.y * zoom + panY));
}
void TSingleObjectDisplayWidget::ScreenToObject(TPoint& p) const {
  p = TPoint((p.x - panX) / zoom, (p.y - panY) / zoom);
}
void TSingleObjectDisplayWidget::ObjectToScreen(TPoint& p) const {
  p = TPoint(Whole(p.x * zoom + panX), Whole(p.y * zoom + panY));
}
// Each edge is converted in place from its own old value, without rounding, so the order of the
// four lines does not matter.
void TSingleObjectDisplayWidget::ScreenToObject(FRect& r) const {
  r.top = (r.top - panY) / zoom;
  r.bottom = (r.bottom - panY) / zoom;
  r.left = (r.left - panX) / zoom;
  r.right = (r.right - panX) / zoom;
}
void TSingleObjectDisplayWidget::ObjectToScreen(FRect& r) const {
  r.top = r.top * zoom + panY;
  r.bottom = r.bottom * zoom + panY;
  r.left = r.left * zoom + panX;
  r.right = r.right * zoom + panX;
}

// ---- the dialog

TSphericalSymmetryShapeDialog::TSphericalSymmetryShapeDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("TSphericalSymmetryShapeDialog");
  setWindowTitle("Create Icosahedral Spherical Shapes");
  // Closed windows go: each "SySh" makes a new one.
  setAttribute(Qt::WA_DeleteOnClose);

  viewer = new TSingleObjectDisplayWidget(this, nullptr);
  viewer->setObjectName("objectWidget");
  // The controls in a column as wide as their texts, the shape beside them
  // taking the rest: whatever the font or the scale of the desktop.
  viewer->setMinimumSize(300, 300);
  viewer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  auto* whole = new QHBoxLayout(this);
  whole->setContentsMargins(10, 10, 10, 10);
  auto* controls = new QVBoxLayout();
  whole->addLayout(controls);
  whole->addWidget(viewer, 1);

  QVBoxLayout* column = LaidOut<QVBoxLayout>(this, "layoutWidget", "verticalLayout", controls);
  QWidget* box = column->parentWidget();
  auto* shapeLabel = new QLabel("Shape:", box);
  shapeLabel->setObjectName("label_2");
  shape = new QComboBox(box);
  shape->setObjectName("shape");
  shape->addItems({"Icosahedral", "IcosaDodecahedral"});
  auto* row = new QHBoxLayout();
  row->setObjectName("horizontalLayout");
  auto* cardinalityLabel = new QLabel("Cardinality N:", box);
  cardinalityLabel->setObjectName("label");
  cardinality = new QLineEdit("1", box);
  cardinality->setObjectName("cardinality");
  row->addWidget(cardinalityLabel);
  row->addWidget(cardinality);
  column->addWidget(shapeLabel);
  column->addWidget(shape);
  column->addLayout(row);

  // Buttons without a place of their own go into the layout.
  auto button = [](const char* name, const QString& text, QWidget* owner, QBoxLayout* layout = nullptr) {
    auto* b = new QPushButton(text, owner);
    b->setObjectName(name);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in the
    // cardinality field would then press one of them.
    b->setAutoDefault(false);
    if (layout) layout->addWidget(b);
    return b;
  };
  auto* create = button("create", "Create", this, controls);
  QHBoxLayout* browse = LaidOut<QHBoxLayout>(this, "layoutWidget1", "horizontalLayout_2", controls);
  previous = button("previous", "Prev", browse->parentWidget(), browse);
  next = button("next", "Next", browse->parentWidget(), browse);
  controls->addSpacing(40);
  QVBoxLayout* duals = LaidOut<QVBoxLayout>(this, "layoutWidget2", "verticalLayout_2", controls);
  createDualButton = button("createDual", "Create Dual", duals->parentWidget(), duals);
  showDualButton = button("showDual", "Show Dual Shape", duals->parentWidget(), duals);

  QFont twelve = font();
  twelve.setPointSize(12);
  separateWindow = button("createSeparateWindow", "Create Separate Window", this, controls);
  separateWindow->setFont(twelve);
  auto* octahedral = button("createOctahedralparticle", "Create Octahedral Particle", this, controls);
  octahedral->setFont(twelve);
  controls->addStretch(1);
  // Large where the screen has room; the program fits it to a smaller one as it shows.
  resize(884, 644);
  whole->activate();  // the viewer has its size before the dialog shows

  connect(create, &QPushButton::clicked, this, &TSphericalSymmetryShapeDialog::createShape);
  connect(next, &QPushButton::clicked, this, &TSphericalSymmetryShapeDialog::nextShape);
  connect(previous, &QPushButton::clicked, this, &TSphericalSymmetryShapeDialog::previousShape);
  connect(createDualButton, &QPushButton::clicked, this, &TSphericalSymmetryShapeDialog::createDual);
  connect(separateWindow, &QPushButton::clicked, this, &TSphericalSymmetryShapeDialog::createSeparateWindow);
  connect(showDualButton, &QPushButton::clicked, this, &TSphericalSymmetryShapeDialog::showDual);
  connect(octahedral, &QPushButton::clicked, this, &TSphericalSymmetryShapeDialog::createOctahedralparticle);

  // These need a current shape, so they wait until createShape has listed one.
  for (QPushButton* b : {next, previous, createDualButton, showDualButton, separateWindow}) b->setEnabled(false);
}

// Members are destroyed after this body but before the child widgets, so the viewer outlives the
// shape list for a moment and must not keep a pointer into it.
TSphericalSymmetryShapeDialog::~TSphericalSymmetryShapeDialog() { viewer->setObject(nullptr); }

int TSphericalSymmetryShapeDialog::shapeCount() const { return shapeList ? int(shapeList->count) : 0; }

TShape* TSphericalSymmetryShapeDialog::shapeAt(int index) const {
  return shapeList ? dynamic_cast<TShape*>(shapeList->GetListObject(index)) : nullptr;
}

// Scales so that the first vertex length times the magnification is 250: a length of 2 gives 125.
// A zero length leaves the magnification alone. The shape goes to the end of the list, but
// currentIndex does not move, so callers must follow with showShapeAt.
void TSphericalSymmetryShapeDialog::prepare(TShape* s) {
  const double r = FirstVertexLength(s);
  if (r > 0) s->SetMagnification(250 / r);
  if (!shapeList) shapeList = std::make_unique<TDisplayObjectList>();
  shapeList->AddObject(s);
  s->SetWindow(viewer);
  currentShape = s;
}

// Keeps index, current shape and viewer in step. Buttons and repainting are left to the caller.
void TSphericalSymmetryShapeDialog::showShapeAt(int index) {
  currentIndex = index;
  currentShape = shapeAt(index);
  viewer->setObject(currentShape);
}

// Builds the dual at the first request and links it from the shape, so later calls return the same
// one. It is kept apart from the browsing list, leaving indices unchanged. A failed build stores
// nothing and is tried again next time.
TShape* TSphericalSymmetryShapeDialog::cachedDual(TShape* s) {
  if (!s->dualShape) {
    TShape* d = DualThroughHull(s);
    if (!d) return nullptr;
    unlistedDuals.emplace_back(d);
    s->dualShape = d;
  }
  return s->dualShape;
}

void TSphericalSymmetryShapeDialog::updateShowDual() {
  // Asking whether there is a dual builds it if the shape has none yet, so browsing to a shape can
  // cost a hull computation.
  showDualButton->setEnabled(currentShape && cachedDual(currentShape));
}

void TSphericalSymmetryShapeDialog::createShape() {
  bool ok = false;
  int n = cardinality->text().toInt(&ok, 10);
  // Text that is not a whole number counts as 0. The icosahedral choice does not use the number.
  if (!ok) n = 0;
  if (shape->currentIndex() == 0) {
    TShape* s = GenerateIcosahedralUnit();
    if (!s) return;
    prepare(s);
    showShapeAt(shapeCount() - 1);
    next->setEnabled(false);
    previous->setEnabled(currentIndex > 0);
  } else if (shape->currentIndex() == 1) {
    // Tested before generating, so a refused number leaves the list, the current shape and the
    // buttons as they were.
    if (n > kMaxCardinality) {
      PutMessage(QString("Cardinality %1 is too large: at most %2 shells are generated here.")
                     .arg(n)
                     .arg(kMaxCardinality));
      return;
    }
    int count = 0;
    TShape** made = GenerateIcosiDodecahedralUnit(n, &count);
    if (!made || count < 1) {
      delete[] made;
      return;
    }
    // Taken before the loop appends. With 2 shapes listed and 3 made, the new ones get indices 2
    // to 4 and index 2 is shown, with both Prev and Next enabled.
    const int first = shapeCount();
    for (int i = 0; i < count; ++i) prepare(made[i]);
    // Frees just the array; the shapes themselves are now in the list.
    delete[] made;
    showShapeAt(first);
    previous->setEnabled(currentIndex > 0);
    next->setEnabled(count >= 2);
  } else {
    return;
  }
  createDualButton->setEnabled(true);
  showDualButton->setEnabled(false);
  separateWindow->setEnabled(true);
  update();
}

void TSphericalSymmetryShapeDialog::nextShape() {
  if (!shapeList) return;
  if (currentIndex < shapeCount() - 1) {
    showShapeAt(currentIndex + 1);
    update();
  }
  // Tests the index after the step, so Next goes off on arriving at the last shape and not one
  // click later.
  if (currentIndex == shapeCount() - 1) next->setEnabled(false);
  previous->setEnabled(true);
  updateShowDual();
}

void TSphericalSymmetryShapeDialog::previousShape() {
  if (!shapeList) return;
  if (currentIndex > 0) {
    showShapeAt(currentIndex - 1);
    update();
  }
  if (currentIndex == 0) previous->setEnabled(false);
  next->setEnabled(true);
  updateShowDual();
}

void TSphericalSymmetryShapeDialog::createDual() {
  TShape* s = shapeAt(currentIndex);
  if (!s) return;
  // Always builds a new dual, even if cachedDual made one before, and the new one replaces it as
  // the shape's link. Unlike there, the dual is listed and linked both ways, so Show Dual can lead
  // back to the original.
  TShape* d = DualThroughHull(s);
  if (!d) return;
  prepare(d);
  s->dualShape = d;
  d->dualShape = s;
  showShapeAt(shapeCount() - 1);
  showDualButton->setEnabled(true);
  next->setEnabled(false);
  previous->setEnabled(currentIndex > 0);
  update();
}

void TSphericalSymmetryShapeDialog::showDual() {
  if (!shapeList) return;
  TShape* s = shapeAt(currentIndex);
  if (!s) return;
  TShape* d = cachedDual(s);
  // Showing goes by list index, so a dual that is missing or not in the list leaves the display
  // and buttons unchanged.
  const int i = d ? shapeList->IndexOfObject(d) : -1;
  if (i < 0) return;
  showShapeAt(i);
  next->setEnabled(i < shapeCount() - 1);
  previous->setEnabled(i > 0);
  update();
}

void TSphericalSymmetryShapeDialog::createSeparateWindow() {
  TShape* s = shapeAt(currentIndex);
  if (!s) return;
  auto* window = new TWindow(nullptr);
  // The window gets a TShape of its own, since prepare has tied the listed one to the viewer.
  // Scale and centre are then set afresh for the window's size.
  auto* copy = new TShape(s);
  window->AddObject(copy);
  window->setWindowTitle("Icosahedral");
  const double r = FirstVertexLength(copy);
  if (r > 0) copy->SetMagnification(250 / r);
  copy->setCenter(float(window->width() / 2), float(window->height() / 2), 0);
  window->show();
}

// Leaves the dialog's list, viewer and buttons as they are.
void TSphericalSymmetryShapeDialog::createOctahedralparticle() { DisplayOctahedralShape(GetFloat(10.0f)); }

void doCommandCreateSymmetryShapes() {
  // Has no parent and is not modal: show() returns at once, and the delete-on-close attribute set
  // in the constructor frees the dialog, so no pointer is kept.
  auto* dialog = new TSphericalSymmetryShapeDialog(nullptr);
  dialog->show();
}
