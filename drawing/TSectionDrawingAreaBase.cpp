/*
 * Draws a section model with its background image, grid, guides and selections, and routes mouse,
 * wheel, pinch and key input to the model, the display objects or the selections. A press goes
 * through PressTool, each move through MoveTool and the release through ReleaseTool, all switching
 * on the current tool; in between, lastMousePosition, pressPosition, previousPointerVector and
 * dragState carry the drag. Menu commands are sent by slot name to the window through
 * TSectionWindowLink. Subclasses change single steps through virtual methods such as DimModel,
 * RotateDrag and MainMenu.
 */
#include "drawing/TSectionDrawingAreaBase.h"

#include <QBitmap>
#include <QContextMenuEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QMenu>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QPinchGesture>
#include <QPixmap>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "app/TToolWindow.h"
#include "core/Colors.h"
#include "core/TGrid.h"
#include "image/TImage.h"
#include "core/UserMessages.h"
#include "crystal/TUnitCell.h"
#include "drawing/TGuide.h"
#include "interface/TSectionModel.h"

namespace {
OvalSolidMaker gOvalSolidMaker = nullptr;
QAction* RunMenuModally(QMenu* menu, QPoint at) { return menu->exec(at); }
// Stays non-null, since SetPopupMenuRunner replaces a null runner with the modal one; RunPopupMenu
// calls it without a test.
PopupMenuRunner gPopupRunner = RunMenuModally;

// Tool numbers, with the 2D selection tools the palette's list leaves out.
enum Tool {
  kPointer = kPointerTool, kZoom = kZoomTool, kRect2D = 2, kPolygon2D = 3, kRuler = kRulerTool,
  kAddAtom = kAddAtomTool, kMoveAtom = kMoveAtomTool, kBoundary = kInterfaceTool, kRotate = kRotateTool,
  kQuestion = kQuestionMarkTool, kOval2D = 10, kUnitCell = kUnitCellTool, kAnimate = kAnimateTool,
  kAngle = kAngleTool, kDeleteAtom = kDeleteAtomTool, kPlane = kPlaneTool, kPicker = kPickerTool,
  kHand = kHandTool, kLine = kLineTool, kCuboid = kSelection3DRectTool, kOvalPrism = kSelection3DOvalTool,
  kEllipsoid = kSelection3DEllipsoidTool, kPolygonPrism = kSelection3DPolygonTool
};
const uint32_t kGuideKind = FourCC("guid");
}  // namespace

void SetOvalSolidMaker(OvalSolidMaker maker) { gOvalSolidMaker = maker; }
bool HasOvalSolidMaker() { return gOvalSolidMaker != nullptr; }
void SetPopupMenuRunner(PopupMenuRunner runner) { gPopupRunner = runner ? runner : RunMenuModally; }

// The link is not a QObject by itself, so the cast looks for one in the object that implements it.
// The method is found by name at run time: a misspelt slot name compiles, and the command then
// does nothing.
void TSectionWindowLink::RunCommand(const char* slot) {
  if (auto* object = dynamic_cast<QObject*>(this)) QMetaObject::invokeMethod(object, slot);
}

TSectionDrawingAreaBase::TSectionDrawingAreaBase(TSectionModel* m, QWidget* w)
    : TDrawingArea(w),
      grid(std::make_unique<TGrid>(this)),
      horizontalGuideStrip(std::make_unique<TCreateGuideControl>(kGuideHorizontal, this)),
      verticalGuideStrip(std::make_unique<TCreateGuideControl>(kGuideVertical, this)),
      window(w),
      model(m) {
  magnification = 1.0;
  grid->visible = false;
  setFocusPolicy(Qt::ClickFocus);
  // Moves must arrive without a pressed button too, so that the cursor can change over the guide
  // strips.
  setAttribute(Qt::WA_MouseTracking);
}

TSectionDrawingAreaBase::~TSectionDrawingAreaBase() {
  // The grid, the centre guide and the strips were built with a pointer to this area, so they go
  // while it is still a complete object, before the base destructors run.
  grid.reset();
  removeBackgroundImage();
  current3DSelection.reset();
  centreGuide.reset();
  horizontalGuideStrip.reset();
  verticalGuideStrip.reset();
}

// Null when the window does not implement the link, so each caller tests the result.
TSectionWindowLink* TSectionDrawingAreaBase::Link() const { return dynamic_cast<TSectionWindowLink*>(window); }

// ---- background image ----

void TSectionDrawingAreaBase::setBackgroundImage(TImage* image) {
  // The area owns the image and deletes the previous one. Setting the same image again must return
  // early, or the image would be deleted and then stored.
  if (image == backgroundImage) return;
  removeBackgroundImage();
  backgroundImage = image;
  if (image) image->SetParentWidget(this);
}

void TSectionDrawingAreaBase::removeBackgroundImage() {
  if (!backgroundImage) return;
  backgroundImage->SetParentWidget(nullptr);
  delete backgroundImage;
  backgroundImage = nullptr;
}

void TSectionDrawingAreaBase::scaleImageToModel() {
  if (!backgroundImage || !model) return;
  const int unit = backgroundImage->unitKind;
  if (unit != kImageAngstrom && unit != kImageNanometre) return;
  float k = backgroundImage->scaleX;
  if (unit == kImageNanometre) k *= 10.0f;
  const float s = model->scale;
  // Equals k x s, screen pixels per image pixel, with k brought to Angstrom first. With scaleX 0.5
  // Angstrom (or 0.05 nm) and a model scale of 16 this is 8, so an image 100 pixels wide covers
  // 800. Centred on x = 500 it runs from 100 to 899, because the right and bottom edges are the
  // last pixels covered. Images in other units return above and keep their rectangle.
  const float perPixel = k / (1.0f / s);
  const float w = perPixel * float(int16_t(backgroundImage->Width()));
  const float h = perPixel * float(int16_t(backgroundImage->Height()));
  const int left = int(float(imageCentre.x()) - 0.5f * w), top = int(float(imageCentre.y()) - 0.5f * h);
  TRect r(left, top, left + int(w) - 1, top + int(h) - 1);
  backgroundImage->SetRect(r);
}

float TSectionDrawingAreaBase::magnificationOfModel() const { return model ? model->scale : 1.0f; }

QPointF TSectionDrawingAreaBase::convertPointToAngstrom(QPoint& p) {
  FPoint f(p.x(), p.y());
  if (model) model->ScreenToModel(f);
  return QPointF(f.x, f.y);
}

void TSectionDrawingAreaBase::selectLayer(int index) {
  if (model) model->SetLayer(index - 1);
  update();
}

// ---- painting ----

void TSectionDrawingAreaBase::paintEvent(QPaintEvent*) {
  if (!model) return;
  QPainter painter(this);
  Draw(painter);
}

void TSectionDrawingAreaBase::PaintModel(QPainter& painter) {
  painter.setPen(Qt::black);
  model->Draw(painter);
}

// Needs a model; paintEvent checks for it. The size is handed to the model before anything is
// drawn, since the guides and objects convert their coordinates through it. Later layers cover
// earlier ones: background image, grid, model, guides, other display objects, selections. The
// selections are left out when latticeView is 1, the view of the reciprocal lattice alone.
void TSectionDrawingAreaBase::Draw(QPainter& painter) {
  const int W = width(), H = height();
  TRect whole(0, 0, W - 1, H - 1);
  model->SetRect(whole);
  model->displayRect = QRect(0, 0, W, H);
  model->displayWidth = short(W), model->displayHeight = short(H);
  QColor white;
  ConvertRGBColorToQColor(&RGBwhite, &white);
  painter.setPen(white);
  painter.fillRect(QRect(0, 0, W, H), white);
  painter.setRenderHint(QPainter::Antialiasing, antialias);
  if (backgroundImage) backgroundImage->Draw(painter);
  if (grid->visible) {
    QRect area(0, 0, W, H);
    grid->Draw(painter, area);
  }
  PaintModel(painter);
  if (guidesShown) {
    // Built at the first showing and not in the constructor, because it marks the object point
    // that lies under the centre at that moment.
    if (!centreGuide) centreGuide = std::make_unique<TCenterGuide>(this);
    centreGuide->Draw(painter);
    horizontalGuideStrip->Draw(painter);
    verticalGuideStrip->Draw(painter);
  }
  if (displayList) {
    if (guidesShown)
      for (TDisplayObjectEntry* e = displayList->GetLastEntry(); e; e = e->previous)
        if (e->object->GetObjectType() == kGuideKind) e->object->Draw(painter);
    for (TDisplayObjectEntry* e = displayList->GetLastEntry(); e; e = e->previous)
      if (e->object->GetObjectType() != kGuideKind) e->object->Draw(painter);
  }
  if (model->latticeView != 1) {
    if (current3DSelection) current3DSelection->Draw(painter);
    if (currentSelection) currentSelection->Draw(painter);
  }
}

// ---- conversions: every form goes through the model's mapping ----

namespace {
FPoint Through(TSectionModel* m, FPoint p, bool toObject) {
  if (m) toObject ? m->ScreenToModel(p) : m->ModelToScreen(p);
  return p;
}
}  // namespace

// Rounding depends on the type. QPoint, TPoint and QRect round with inear, TRect cuts the fraction
// off, and the floating types keep it: a corner mapped to 10.7 becomes 11 in a QRect but 10 in a
// TRect. Rectangles map two opposite corners, so a mapping that turned an axis round would give a
// QRectF a negative size. Without a model the numbers pass unmapped.
#define SECTION_POINT_CONVERSIONS(NAME, TO_OBJECT)                                                        \
  void TSectionDrawingAreaBase::NAME(QPoint& p) {                                                         \
    FPoint f = Through(model, FPoint(p.x(), p.y()), TO_OBJECT);                                           \
    p = QPoint(inear(f.x), inear(f.y));                                                                   \
  }                                                                                                       \
  void TSectionDrawingAreaBase::NAME(QPointF& p) { p = Through(model, FPoint(p), TO_OBJECT).toQPointF(); } \
  void TSectionDrawingAreaBase::NAME(TPoint& p) {                                                         \
    FPoint f = Through(model, FPoint(p.x, p.y), TO_OBJECT);                                               \
    p = TPoint(inear(f.x), inear(f.y));                                                                   \
  }                                                                                                       \
  void TSectionDrawingAreaBase::NAME(FPoint& p) { p = Through(model, p, TO_OBJECT); }                     \
  void TSectionDrawingAreaBase::NAME(TRect& r) {                                                          \
    FPoint a = Through(model, FPoint(r.left, r.top), TO_OBJECT);                                          \
    FPoint b = Through(model, FPoint(r.right, r.bottom), TO_OBJECT);                                      \
    r = TRect(int(a.x), int(a.y), int(b.x), int(b.y));                                                    \
  }                                                                                                       \
  void TSectionDrawingAreaBase::NAME(QRect& r) {                                                          \
    FPoint a = Through(model, FPoint(r.topLeft()), TO_OBJECT);                                            \
    FPoint b = Through(model, FPoint(r.bottomRight()), TO_OBJECT);                                        \
    r = QRect(QPoint(inear(a.x), inear(a.y)), QPoint(inear(b.x), inear(b.y)));                            \
  }                                                                                                       \
  void TSectionDrawingAreaBase::NAME(QRectF& r) {                                                         \
    FPoint a = Through(model, FPoint(r.x(), r.y()), TO_OBJECT);                                           \
    FPoint b = Through(model, FPoint(r.x() + r.width(), r.y() + r.height()), TO_OBJECT);                  \
    r = QRectF(a.x, a.y, b.x - a.x, b.y - a.y);                                                           \
  }                                                                                                       \
  void TSectionDrawingAreaBase::NAME(FRect& r) {                                                          \
    FPoint a = Through(model, FPoint(r.left, r.top), TO_OBJECT);                                          \
    FPoint b = Through(model, FPoint(r.right, r.bottom), TO_OBJECT);                                      \
    r.left = a.x, r.top = a.y, r.right = b.x, r.bottom = b.y;                                             \
  }
SECTION_POINT_CONVERSIONS(ScreenToObject, true)
SECTION_POINT_CONVERSIONS(ObjectToScreen, false)
#undef SECTION_POINT_CONVERSIONS

double TSectionDrawingAreaBase::ScreenToObjectX(double x) { return Through(model, FPoint(x, 0), true).x; }
// The other coordinate is passed as 0, so a single-axis conversion is right only while the model's
// mapping treats x and y independently.
double TSectionDrawingAreaBase::ScreenToObjectY(double y) { return Through(model, FPoint(0, y), true).y; }
double TSectionDrawingAreaBase::ObjectToScreenX(double x) { return Through(model, FPoint(x, 0), false).x; }
double TSectionDrawingAreaBase::ObjectToScreenY(double y) { return Through(model, FPoint(0, y), false).y; }
int TSectionDrawingAreaBase::ScreenToObjectX(int x) { return inear(ScreenToObjectX(double(x))); }
int TSectionDrawingAreaBase::ScreenToObjectY(int y) { return inear(ScreenToObjectY(double(y))); }
int TSectionDrawingAreaBase::ObjectToScreenX(int x) { return inear(ObjectToScreenX(double(x))); }
int TSectionDrawingAreaBase::ObjectToScreenY(int y) { return inear(ObjectToScreenY(double(y))); }

// The screen position; the model's ModelToScreen3D also gives the view point.
FPoint3D TSectionDrawingAreaBase::ObjectToScreen(const FPoint3D& p) {
  FPoint3D screen = p;
  if (model) model->ModelToScreen3D(screen);
  return screen;
}

// ---- resize, wheel, pinch ----

void TSectionDrawingAreaBase::resizeEvent(QResizeEvent* event) {
  TDrawingArea::resizeEvent(event);
  const int W = width(), H = height();
  // The strips follow the edges before the next paint does it.
  horizontalGuideStrip->bounds = TRect(0, 0, W - 1, 7);
  verticalGuideStrip->bounds = TRect(0, 8, 7, H - 1);
  if (!model) return;
  model->displayRect = QRect(0, 0, W, H);
  model->displayWidth = short(W), model->displayHeight = short(H);
  // The scale comes first because the screen positions depend on it, and so does the background
  // image's size, which scaleImageToModel takes from model->scale. The image also returns to the
  // middle of the widget.
  model->SetScale(float(W), float(H));
  model->SetScreenPositions();
  model->SetRect(short(0), short(0), short(W), short(H));
  if (backgroundImage && imageScaledToModel) {
    imageCentre = QPoint(W / 2, H / 2);
    scaleImageToModel();
    update();
  }
}

void TSectionDrawingAreaBase::ZoomLattices(double factor) {
  for (TCrystal* crystal : model->LatticeCrystals()) ZoomReciprocalLattice(crystal, factor);
}

// Callers must have checked the model. With only the reciprocal lattice in view, or with Option
// held, the factor goes to the lattices alone, and the model's scale and the background image stay
// as they are.
void TSectionDrawingAreaBase::ZoomModelBy(double factor) {
  if (model->latticeView == 1 || optionDown) {
    ZoomLattices(factor);
    return;
  }
  model->ChangeMagnification(factor);
  if (backgroundImage && imageScaledToModel) scaleImageToModel();
}

void TSectionDrawingAreaBase::wheelEvent(QWheelEvent* event) {
  event->accept();
  if (!model) return;
  const int d = event->angleDelta().y();
  if (std::abs(d) < 6) return;
  // One usual wheel notch of 120 gives 1.2^0.5, about 1.095, so two notches make 1.2. The
  // modifiers are read from the event itself because the area may not have had the key events,
  // having focus only after a click.
  const double f = std::pow(1.2, d / 240.0);
  shiftDown = event->modifiers() & Qt::ShiftModifier;
  optionDown = event->modifiers() & Qt::AltModifier;
  ZoomModelBy(f);
  update();
}

void TSectionDrawingAreaBase::pinchTriggered(QPinchGesture* gesture) {
  if (!(gesture->changeFlags() & QPinchGesture::ScaleFactorChanged)) return;
  const double f = gesture->scaleFactor();
  if (!model || f == 1.0) return;
  ZoomModelBy(f);
  update();
}

// ---- dimming ----

void TSectionDrawingAreaBase::DimModel(bool on) {
  // The flags choose which side of the selection is treated, and `on` whether the dimming is
  // applied or taken back.
  TArea3DSelection* s = current3DSelection.get();
  if (dimInside) model->dimAtomsInside(s, on);
  if (dimOutside) model->dimAtomsOutside(s, on);
}

void TSectionDrawingAreaBase::ClearDimFlags() { dimInside = dimOutside = false; }

// The flags are cleared after DimModel, not before: they tell it what to undo, and with cleared
// flags the atoms would stay dimmed.
void TSectionDrawingAreaBase::ApplyDimming(bool on) {
  if (!current3DSelection) return;
  DimModel(on);
  if (!on) ClearDimFlags();
}

// The dimming is undone while the selection still exists, since it defines which atoms were
// dimmed.
void TSectionDrawingAreaBase::Drop3DSelection() {
  ApplyDimming(false);
  current3DSelection.reset();
}

// ---- mouse press ----

void TSectionDrawingAreaBase::mousePressEvent(QMouseEvent* event) {
  if (TSectionWindowLink* link = Link()) link->ClickSelect();
  const QPoint p = RoundedPosition(event);
  if (p.x() < 0 || p.y() < 0 || p.x() > width() || p.y() > height()) return;
  lastMousePosition = currentMousePosition = pressPosition = p;
  if (model) {
    // Pointer direction as seen from the rotation centre; the next move measures its angle against
    // it.
    previousPointerVector.x = p.x() - model->rotationCentreX;
    previousPointerVector.y = p.y() - model->rotationCentreY;
  }
  dragState = 0;
  if (event->button() != Qt::LeftButton || !model) return;
  SetModifierFlags(event->modifiers());
  optionDown = OptionHeldForMouse(event->modifiers());
  mouseDown = true;

  if (displayList) {
    QPoint at = p;
    TObject* hit = displayList->GetListObject(at);
    TObject* selected = displayList->GetSelectedObject();
    if (hit && selected && hit != selected) {
      selected->Select(false);
      hit->Select(true);
      currentObject = hit;
    } else if (hit && hit == selected && optionDown) {
      TObject* copy = hit->Copy();
      hit->Select(false);
      if (copy) {
        copy->Select(true);
        AddObject(copy);
      }
    } else {
      // Without a hit this clears currentObject, so the moves that follow go to the tool and not
      // to an object.
      currentObject = hit;
    }
  } else {
    currentObject = nullptr;
  }

  if (guidesShown && PressInGuideStrip(p)) return;
  const bool repaint = PressTool(GetCurrentTool(), event, p);
  if (repaint) update();
  if (TSectionWindowLink* link = Link()) link->AreaMousePress(event);
}

// A press off a selected selection deselects it and still reaches the model. A press on the
// outline of an unselected 2D selection selects it and ends there, while one inside the outline
// goes on. On a selected 3D selection Option inserts an anchor point, and Shift with Option
// removes one. While a 2D selection exists the 3D one is not looked at. The background image is
// selected only if the model did not take the press.
void TSectionDrawingAreaBase::PointerPress(QMouseEvent* event, QPoint p) {
  QPoint at = p;
  bool goOn = true;
  if (currentSelection) {
    TAreaSelection* s = currentSelection.get();
    QPointF pf = p;
    if (s->IsSelected() && !s->InObject(at)) {
      s->Select(false);
    } else if (!s->IsSelected() && s->InObject(at) && !s->IsInside(pf, true)) {
      s->Select(true);
      return;
    }
  } else if (current3DSelection) {
    TArea3DSelection* s = current3DSelection.get();
    const bool on = s->InObject(at);
    if (s->IsSelected() && on) {
      if (optionDown) {
        shiftDown ? s->RemoveAnchorPoint(p) : s->InsertAnchorPoint(p);
        return;
      }
    } else if (s->IsSelected()) {
      s->Select(false);
    } else if (on) {
      s->Select(true);
      return;
    }
  }
  if (!goOn) return;
  const bool handled = model->mousePressEvent(event, kPointer);
  if (backgroundImage) backgroundImage->Select(handled ? false : backgroundImage->InObject(at));
}

// The first atom found decides for all of them. With Shift, the found atoms leave the selection if
// that one is selected and join it otherwise. Without Shift, pressing an unselected atom starts a
// new selection, but pressing a selected one changes nothing, so that the drag that follows can
// move the whole selection. A press on empty space clears it. The found atoms are deleted at the
// end, so no pointer to them may be kept.
void TSectionDrawingAreaBase::SelectAtomsAt(QPoint p) {
  FPoint f(p.x(), p.y());
  QList<SAtom*> found;
  model->findAtom(f, found, optionDown);
  if (found.isEmpty()) {
    model->clearSelectedAtomList();
    return;
  }
  const bool firstSelected = found.first()->drawingState == kDrawSelected;
  if (shiftDown) {
    for (SAtom* a : found) {
      if (firstSelected) {
        // viewIndex may lie outside viewAtoms, so it is checked before the entry there is reset.
        if (model->viewAtoms && a->viewIndex >= 0 && a->viewIndex < model->screenAtomCount)
          model->viewAtoms[a->viewIndex].drawingState = kDrawNormal;
        a->SetDrawingState(kDrawNormal);
      } else {
        model->addAtomToSelection(a);
      }
    }
  } else if (!firstSelected) {
    model->clearSelectedAtomList();
    for (SAtom* a : found) model->addAtomToSelection(a);
  }
  qDeleteAll(found);
}

// Returns whether the caller should repaint.
bool TSectionDrawingAreaBase::PressTool(int tool, QMouseEvent* event, QPoint p) {
  Qt::KeyboardModifiers modifiers = event->modifiers();
  TSelectionMaker* maker = GetSelectionMaker();
  switch (tool) {
    case kPointer:
      PointerPress(event, p);
      return true;
    case kZoom: {
      double factor = shiftDown ? 2.0 : 1.1;
      if (optionDown) factor = shiftDown ? 0.5 : 1.0 / 1.1;
      // ChangeMagnification takes a relative factor, so the old value is needed for the ratio.
      // From 1.1 a plain click leads to 1.21 and passes 1.1 on; Option with Shift halves. The
      // wheel and pinch zooms do not go through this counter.
      const float old = float(magnification);
      magnification = optionDown && !shiftDown ? magnification / 1.1 : magnification * factor;
      model->ChangeMagnification(float(magnification) / old);
      if (backgroundImage && imageScaledToModel) scaleImageToModel();
      return true;
    }
    case kRect2D:
    case kOval2D: {
      DeselectAllObjects();
      QPoint at = p;
      if (currentSelection && currentSelection->InObject(at)) return true;
      currentSelection.reset(maker ? maker->MakeAreaSelection(tool, p, modifiers, this) : nullptr);
      return true;
    }
    case kPolygon2D: {
      DeselectAllObjects();
      QPoint at = p;
      TAreaSelection* s = currentSelection.get();
      // An unfinished polygon receives each press as a further point until DoMouseDown returns
      // true, which ends the drawing and returns to the pointer. A press on a finished one keeps
      // it; a press elsewhere starts a new polygon.
      if (s && !s->IsDefined()) {
        if (s->DoMouseDown(at)) SetCurrentTool(kPointer);
      } else if (!(s && s->IsPolygon() && s->InObject(at))) {
        currentSelection.reset(maker ? maker->MakeAreaSelection(kPolygon2D, p, modifiers, this) : nullptr);
        if (currentSelection) currentSelection->Select(true);
      }
      return true;
    }
    case kRuler: model->MeasureDistance(p, optionDown); return true;
    case kAddAtom:
    case kDeleteAtom:
    case kPicker: model->mousePressEvent(event, tool); return true;
    case kMoveAtom: SelectAtomsAt(p); return true;
    case kBoundary: return PressInterfaceTool(p);
    case kRotate: model->mousePressEvent(event, kRotate); return false;
    case kQuestion: model->Inquire(p, optionDown); return true;
    case kUnitCell: {
      QPoint at = p;
      model->DefineUCell(at, optionDown, shiftDown);
      return false;
    }
    case kAnimate:
      if (TSectionWindowLink* link = Link()) {
        if (link->IsAnimating()) link->StopAnimating();
        else link->StartAnimating(optionDown ? kRotXAxis : shiftDown ? kRotZAxis : kRotYAxis);
      }
      return false;
    case kAngle: model->MeasureAngle(p, optionDown); return true;
    case kPlane: model->MeasurePlane(p, optionDown); return true;
    case kHand:
      if (optionDown) model->mousePressEvent(event, kPointer);
      return false;
    case kLine: model->connectAtoms(p, shiftDown); return true;
    case kCuboid:
    case kOvalPrism: {
      DeselectAllObjects();
      currentSelection.reset();
      QPoint at = p;
      if (current3DSelection && current3DSelection->InObject(at)) return true;
      Drop3DSelection();
      current3DSelection.reset(maker ? maker->Make3DSelection(tool, p, modifiers, model) : nullptr);
      return true;
    }
    case kEllipsoid: {
      update();
      DeselectAllObjects();
      QPoint at = p;
      if (current3DSelection && current3DSelection->InObject(at)) return true;
      Drop3DSelection();
      // The ellipsoid is first drawn as a flat oval in currentSelection; FinishOvalSolid turns it
      // into the 3D selection at the release.
      currentSelection.reset(maker ? maker->MakeAreaSelection(kOval2D, p, modifiers, this) : nullptr);
      return true;
    }
    case kPolygonPrism: {
      DeselectAllObjects();
      currentSelection.reset();
      QPoint at = p;
      TArea3DSelection* s = current3DSelection.get();
      // The unfinished prism has to be tested first, or its next point would be taken for the
      // start of another one. A replaced prism has its dimming undone before the atoms are reset,
      // and the new one starts with no dimming chosen.
      if (s && !s->IsDefined()) {
        if (s->DoMouseDown(at)) SetCurrentTool(kPointer);
        return true;
      }
      if (s && s->IsPolygon() && s->InObject(at)) return true;
      if (s) {
        Drop3DSelection();
        ResetAtomsAfterReplace();
      }
      current3DSelection.reset(maker ? maker->Make3DSelection(kPolygonPrism, p, modifiers, model) : nullptr);
      if (current3DSelection) current3DSelection->Select(true);
      ClearDimFlags();
      return true;
    }
    default:
      return false;
  }
}

bool TSectionDrawingAreaBase::PressInterfaceTool(QPoint) { return false; }
void TSectionDrawingAreaBase::ResetAtomsAfterReplace() { model->ResetAtomsInSelection(); }

// ---- mouse move ----

void TSectionDrawingAreaBase::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = RoundedPosition(event);
  if (p == lastMousePosition) return;
  currentMousePosition = p;
  // Without a drag only the cursor changes, showing the direction in which a guide can be pulled.
  if (!mouseDown || !model) {
    if (guidesShown) {
      QPoint at = p;
      setCursor(horizontalGuideStrip->inControl(at) ? Qt::SizeVerCursor
                : verticalGuideStrip->inControl(at) ? Qt::SizeHorCursor
                                                    : Qt::ArrowCursor);
    }
    return;
  }
  const float dx = float(p.x() - lastMousePosition.x());
  // Turned round so that up is positive: a move from y = 100 to y = 90 gives dy = 10.
  const float dy = -float(p.y() - lastMousePosition.y());
  if (currentObject) {
    if (currentObject->GetObjectType() == kGuideKind) {
      currentObject->mouseMoveEvent(event, 0);
    } else {
      currentObject->mouseMoveEvent(event, GetCurrentTool());
      lastMousePosition = p;
    }
    update();
    return;
  }
  TVector v(p.x() - model->rotationCentreX, p.y() - model->rotationCentreY, 0, 0);
  const TVector& q = previousPointerVector;
  // The sine of the turn is the cross product over the product of the lengths. From q = (100, 0)
  // to v = (100, 100) that is 10000 / 14142, about 0.707, so theta is 45 degrees, in radians;
  // positive means clockwise on the screen. The clamp catches rounding just above 1, which asin
  // would turn into NaN, and a pointer exactly on the rotation centre gives 0. The arcsine limits
  // one step to 90 degrees.
  const double cross = q.x * v.y - q.y * v.x;
  const double lengths = std::hypot(v.x, v.y) * std::hypot(q.x, q.y);
  double theta = lengths > 0 ? std::asin(std::clamp(std::fabs(cross) / lengths, 0.0, 1.0)) : 0.0;
  if (cross < 0) theta = -theta;
  model->rotationVector = v;
  // False means that the branch did its own bookkeeping, so the pointer position and vectors are
  // left as it set them.
  if (!MoveTool(GetCurrentTool(), event, dx, dy, theta)) return;
  lastMousePosition = p;
  previousPointerVector = v;
  model->previousRotationVector = model->rotationVector;
}

// (3, -5, 1) becomes (0, -5, 0). Components that tie for the largest all stay, so (2, -2, 1)
// becomes (2, -2, 0).
void TSectionDrawingAreaBase::ConstrainToLargest(FPoint3D& d) {
  const double ax = std::fabs(d.x), ay = std::fabs(d.y), az = std::fabs(d.z);
  const double big = std::max({ax, ay, az});
  if (ax < big) d.x = 0;
  if (ay < big) d.y = 0;
  if (az < big) d.z = 0;
}

// The drag since the last move, as a difference of two converted points in model axes. With Shift
// it is held to one axis, chosen at the first move after the press, while the last position still
// equals the press position: a first step of (0.2, -0.5, 0.1) sets dragState to 2, and later steps
// keep only y even if x grows larger. If Shift goes down later in the drag, dragState is still 0
// and the movement stays free.
FPoint3D TSectionDrawingAreaBase::DragInModel() {
  FPoint3D a = model->ConvertFromViewToModelPoint(FPoint3D(lastMousePosition.x(), lastMousePosition.y(), 0));
  FPoint3D b = model->ConvertFromViewToModelPoint(FPoint3D(currentMousePosition.x(), currentMousePosition.y(), 0));
  FPoint3D d(float(b.x - a.x), float(b.y - a.y), float(b.z - a.z));
  if (!shiftDown) return d;
  if (lastMousePosition == pressPosition) {
    const double ax = std::fabs(d.x), ay = std::fabs(d.y), az = std::fabs(d.z);
    dragState = (ax >= ay && ax >= az) ? 1 : (ay >= az ? 2 : 3);
  }
  if (dragState == 1) d.y = d.z = 0;
  if (dragState == 2) d.x = d.z = 0;
  if (dragState == 3) d.x = d.y = 0;
  return d;
}

bool TSectionDrawingAreaBase::MoveTool(int tool, QMouseEvent* event, float dx, float dy, double theta) {
  switch (tool) {
    // The first that applies takes the drag: selected background image, selected unit cell, 2D
    // selection, 3D selection, then the view or, with Option, the atoms. A moving 3D selection
    // needs its dimming applied again, since its contents change.
    case kPointer: {
      if (backgroundImage && backgroundImage->IsSelected()) {
        backgroundImage->mouseMoveEvent(event, 0);
        lastMousePosition = currentMousePosition;
        update();
        return false;
      }
      TObject* cell = model->definedUnitCell;
      if (cell && cell->complete && cell->IsSelected() && cell->mouseMoveEvent(event, 0)) {
        update();
        return false;
      }
      if (currentSelection && currentSelection->IsSelected()) {
        currentSelection->mouseMoveEvent(event, 0);
      } else if (current3DSelection && current3DSelection->IsSelected()) {
        current3DSelection->mouseMoveEvent(event, 0);
        DimModel(true);
      } else if (!optionDown) {
        PanDrag(dx, dy);
      } else {
        OptionDragAtoms(dx, dy);
      }
      update();
      return true;
    }
    case kRect2D:
    case kOval2D:
      if (currentSelection) currentSelection->mouseMoveEvent(event, 0);
      update();
      return true;
    case kMoveAtom: {
      FPoint3D d = DragInModel();
      model->MoveSelectedAtoms(float(d.x), float(d.y), float(d.z));
      update();
      return true;
    }
    case kRotate:
      RotateDrag(dx, dy, theta);
      update();
      return true;
    case kHand:
      if (backgroundImage && backgroundImage->IsSelected()) {
        backgroundImage->mouseMoveEvent(event, 0);  // the image moves as under the pointer
      } else if (!optionDown) {
        PanDrag(dx, dy);
      } else {
        HandOptionDrag(dx, dy);
      }
      update();
      return true;
    case kCuboid:
      if (current3DSelection && !current3DSelection->finished) current3DSelection->mouseMoveEvent(event, 0);
      update();
      return true;
    case kOvalPrism:
    case kEllipsoid: {
      // The ellipsoid tool is still drawing its flat oval, while the oval prism cleared
      // currentSelection at the press and drags the 3D selection itself.
      TObject* s = currentSelection ? static_cast<TObject*>(currentSelection.get()) : current3DSelection.get();
      if (s && !s->finished) s->mouseMoveEvent(event, 0);
      update();
      return true;
    }
    default:
      return true;
  }
}

bool TSectionDrawingAreaBase::PressInGuideStrip(QPoint p) {
  QPoint at = p;
  GuideOrientation orientation;
  // The strips cannot both match, because the vertical one begins at y = 8, below the horizontal
  // one. The new guide starts on the area's edge, at coordinate 0.
  if (horizontalGuideStrip->inControl(at)) orientation = kGuideHorizontal;
  else if (verticalGuideStrip->inControl(at)) orientation = kGuideVertical;
  else return false;
  auto* guide = new TGuide(this, 0, 0, orientation);
  SetGuideCursor(orientation == kGuideHorizontal ? Qt::SizeVerCursor : Qt::SizeHorCursor);
  guide->Select(true);
  AddObject(guide);
  return true;
}

// The pointer's and the hand's pan: the model's own, so that what it draws
// beside the atoms (a reciprocal lattice) goes along, and the interface pans
// only when the drag holds an atom.
void TSectionDrawingAreaBase::PanDrag(float dx, float dy) {
  // Shift needs the position before this step, so lastMousePosition is advanced only afterwards;
  // the screen positions follow the moved model.
  model->Shift(lastMousePosition, dx, dy);
  lastMousePosition = currentMousePosition;
  model->SetScreenPositions();
}

// ---- release and double click ----

void TSectionDrawingAreaBase::mouseReleaseEvent(QMouseEvent* event) {
  // This release belongs to a double click. mouseDown needs no reset here, since the first release
  // cleared it and the double click does not set it.
  if (ignoreNextRelease) {
    ignoreNextRelease = false;
    return;
  }
  mouseDown = false;
  if (currentObject && currentObject->GetObjectType() == kGuideKind) {
    currentObject->Select(false);
    currentObject = nullptr;
    SetCurrentTool(GetCurrentTool());
    setCursor(Qt::ArrowCursor);
    return;
  }
  if (model) ReleaseTool(GetCurrentTool(), event);
}

void TSectionDrawingAreaBase::ReleaseTool(int tool, QMouseEvent* event) {
  switch (tool) {
    case kPointer:
    case kHand:
      if (backgroundImage && backgroundImage->IsSelected()) {
        const TRect& b = backgroundImage->bounds;
        // The dragged image's new middle is remembered, so that a later scaling grows or shrinks
        // it around that place.
        imageCentre = QPoint(inear((b.left + b.right) * 0.5), inear((b.top + b.bottom) * 0.5));
      }
      return;
    case kRect2D:
    case kOval2D:
      if (TAreaSelection* s = currentSelection.get()) {
        FRect r = s->SelectionRect();
        // A press without a real drag leaves a selection with no width or height, which is dropped
        // instead of being defined.
        if (std::fabs(r.right - r.left) < 0.0001 || std::fabs(r.bottom - r.top) < 0.0001) currentSelection.reset();
        else if (!s->IsDefined()) s->SetDefined(true);
      }
      update();
      SetCurrentTool(kPointer);
      return;
    case kPolygon2D:
      if (currentSelection && currentSelection->IsDefined()) currentSelection->SetDefined(true);
      return;
    case kCuboid:
    case kOvalPrism:
      if (TArea3DSelection* s = current3DSelection.get(); s && !s->IsDefined()) {
        s->finished = true;
        s->SetDefined(true);
        s->Select(true);
        ClearDimFlags();
      }
      update();
      SetCurrentTool(kPointer);
      return;
    case kEllipsoid:
      FinishOvalSolid(kEllipsoid, true);
      update();
      SetCurrentTool(kPointer);
      return;
    case kPolygonPrism:
      if (current3DSelection && current3DSelection->IsDefined()) {
        ClearDimFlags();
        model->ResetAtomsInSelection();
      }
      return;
    default:
      return;
  }
}

// The oval drawn by the 3D oval or ellipsoid tools becomes the solid.
void TSectionDrawingAreaBase::FinishOvalSolid(int tool, bool markComplete) {
  // The order matters: the old 3D selection goes first, with its dimming undone, then the solid is
  // made from the oval, and only then is the oval deleted. An oval without width or height removes
  // both selections. If no maker is registered, the result is no 3D selection.
  TAreaSelection* oval = currentSelection.get();
  if (!oval) return;
  FRect r = oval->SelectionRect();
  if (std::fabs(r.right - r.left) < 0.0001 || std::fabs(r.bottom - r.top) < 0.0001) {
    currentSelection.reset();
    current3DSelection.reset();
    return;
  }
  if (oval->IsDefined()) return;
  if (markComplete) {
    oval->finished = true;
    oval->Select(true);
  }
  oval->SetDefined(true);
  Drop3DSelection();
  current3DSelection.reset(gOvalSolidMaker ? gOvalSolidMaker(tool, model, oval, shiftDown) : nullptr);
  if (current3DSelection) current3DSelection->SetDefined(true);
  ClearDimFlags();
  currentSelection.reset();
  if (markComplete) ResetAtomsAfterReplace();
}

void TSectionDrawingAreaBase::mouseDoubleClickEvent(QMouseEvent*) {
  ignoreNextRelease = true;
  if (!model) return;
  switch (GetCurrentTool()) {
    case kPointer:
      model->ResetView();
      update();
      return;
    case kZoom:
      model->SetScale(float(width()), float(height()));
      model->SetScreenPositions();
      // The counter returns to 1 together with the refitted scale, so later zoom clicks count from
      // the fitted view.
      magnification = pinchBase = 1.0;
      update();
      return;
    case kPolygon2D:
      if (currentSelection && !currentSelection->IsDefined()) currentSelection->SetDefined(true);
      update();
      SetCurrentTool(kPointer);
      return;
    case kRotate:
      model->ResetView();
      update();
      SetCurrentTool(kPointer);
      return;
    case kPolygonPrism:
      if (current3DSelection && !current3DSelection->IsDefined()) {
        current3DSelection->SetDefined(true);
        current3DSelection->Select(true);
        dimInside = dimOutside = false;
      }
      SetCurrentTool(kPointer);
      update();
      return;
    default:
      return;
  }
}

// ---- keys ----

void TSectionDrawingAreaBase::keyPressEvent(QKeyEvent* event) {
  SetModifierFlags(event->modifiers());
  if ((event->modifiers() & Qt::AltModifier) && GetCurrentTool() == kZoom)
    setCursor(QCursor(QBitmap(":/Images/zoomDownCursor.png"), QBitmap(":/Images/zoomCursorMask.png")));
  if (!model) return;
  // The model has the first chance at a key. Keys not listed below go to QWidget, which lets them
  // travel on to the parent.
  if (model->keyPressEvent(event)) {
    update();
    return;
  }
  bool handled = false;
  switch (event->key()) {
    case Qt::Key_X:
    case Qt::Key_Backspace:
    case Qt::Key_Delete: handled = DeleteKey(); break;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down: handled = ArrowKey(event->key()); break;
    default: QWidget::keyPressEvent(event); return;
  }
  if (handled) update();
}

bool TSectionDrawingAreaBase::DeleteKey() {
  // One press deletes one kind of thing, in this order: display objects, 2D selection, 3D
  // selection, background image. The 3D branch undoes the dimming before the selection is lost and
  // makes its atoms' visibility normal again. False tells the caller that there was nothing to
  // delete.
  if (IsAnyObjectSelected()) {
    DeleteSelectedObjects();
  } else if (currentSelection && currentSelection->IsSelected()) {
    currentSelection.reset();
  } else if (current3DSelection && current3DSelection->IsSelected()) {
    ApplyDimming(false);
    current3DSelection.reset();
    model->resetVisibility();
    ClearDimFlags();
  } else if (backgroundImage && backgroundImage->IsSelected()) {
    removeBackgroundImage();
    imageScaledToModel = false;
  } else {
    return false;
  }
  return true;
}

bool TSectionDrawingAreaBase::ArrowKey(int key) {
  const short dx = key == Qt::Key_Left ? -1 : key == Qt::Key_Right ? 1 : 0;
  const short dy = key == Qt::Key_Up ? -1 : key == Qt::Key_Down ? 1 : 0;
  if (IsAnyObjectSelected()) {
    ShiftSelectedObjects(dx, dy);
    return true;
  }
  if (backgroundImage && backgroundImage->IsSelected()) {
    backgroundImage->Shift(dx, dy);
    imageCentre += QPoint(dx, dy);
    return true;
  }
  // A layer step goes through the window's selector, so false is returned and no repaint is asked
  // for here.
  if (dy != 0) SelectLayerStep(key);
  return false;
}

// Up: all layers -> 0 -> 1 ... -> last -> all; Down the other way. Combo
// index 0 is all layers, n + 1 layer n.
void TSectionDrawingAreaBase::SelectLayerStep(int key) {
  const int count = model->layerCount;
  if (count <= 0) return;
  int layer = model->currentLayer;
  // With 3 layers, Up from layer 2 gives -1, sent as combo index 0, and Down from -1 gives layer
  // 2, sent as index 3. The model is not changed here; the window is told the new index.
  if (key == Qt::Key_Up) layer = layer < 0 ? 0 : (layer + 1 >= count ? -1 : layer + 1);
  else layer = layer < 0 ? count - 1 : layer - 1;
  if (TSectionWindowLink* link = Link()) link->UpdateLayerSelector(layer + 1);
}

void TSectionDrawingAreaBase::keyReleaseEvent(QKeyEvent* event) {
  // Compares with optionDown from before this event, so it must come ahead of SetModifierFlags.
  if (optionDown && !(event->modifiers() & Qt::AltModifier) && GetCurrentTool() == kZoom)
    setCursor(QCursor(QBitmap(":/Images/zoomUpCursor.png"), QBitmap(":/Images/zoomCursorMask.png")));
  SetModifierFlags(event->modifiers());
  // The modifiers of a release event can still contain the key being released, so its flag is
  // cleared explicitly.
  if (event->key() == Qt::Key_Shift) shiftDown = false;
  if (event->key() == Qt::Key_Meta) controlDown = false;
  if (event->key() == Qt::Key_Alt) optionDown = false;
}

// ---- context menus ----

QAction* TSectionDrawingAreaBase::AddCommand(QMenu* menu, const QString& text, const char* slot, bool checkable,
                                             bool checked, bool enabled) {
  QAction* action = menu->addAction(text);
  action->setCheckable(checkable);
  action->setChecked(checked);
  action->setEnabled(enabled);
  // The lambda keeps the bare slot pointer, so the name must outlive the menu; string literals do.
  // The link is looked up when the action is triggered, and a window without one ignores the
  // command. Entries without a slot are left for the caller to compare with the action that the
  // menu returns.
  if (slot) {
    QWidget* w = window;
    QObject::connect(action, &QAction::triggered, this, [w, slot] {
      if (auto* link = dynamic_cast<TSectionWindowLink*>(w)) link->RunCommand(slot);
    });
  }
  return action;
}

// QMenu::exec triggers the chosen action by itself, while another runner just returns it, so it is
// triggered here. Doing so for the modal runner too would run each command twice. Null means that
// the menu was dismissed.
QAction* RunPopupMenu(QMenu* menu, QPoint at) {
  QAction* chosen = gPopupRunner(menu, at);
  if (chosen && gPopupRunner != RunMenuModally) chosen->trigger();
  return chosen;
}

namespace {
QAction* RunPopup(QMenu* menu, QPoint at) { return RunPopupMenu(menu, at); }
}  // namespace

void TSectionDrawingAreaBase::contextMenuEvent(QContextMenuEvent* event) {
  event->accept();
  if (!model) return;
  QPoint p = event->pos();
  // The most specific target under the pointer wins: selected background image, selected 3D
  // selection, paste buffer, selected atom, and last the main menu. The main menu also opens after
  // the atom menu if its entry was not chosen.
  if (backgroundImage && backgroundImage->IsSelected() && backgroundImage->InObject(p)) {
    contextMenuEventInBackgroundImage(event);
    return;
  }
  if (current3DSelection && current3DSelection->IsSelected() && current3DSelection->InObject(p)) {
    contextMenuEventInBackgroundSelection(event);
    return;
  }
  if (model->pasteBuffer && model->InPasteBuffer(p)) {
    QMenu menu;
    AddCommand(&menu, "Merge Atoms", "doCommandMergeAtoms");
    RunPopup(&menu, event->globalPos());
    AfterPasteMenu();
    return;
  }
  FPoint f(p.x(), p.y());
  SAtom atom;
  if (model->findAtom(f, &atom) && atom.drawingState == kDrawSelected) {
    bool chosen = false;
    SelectedAtomsMenu(event, &chosen);
    if (chosen) return;
  }
  MainMenu(event);
}

void TSectionDrawingAreaBase::contextMenuEventInBackgroundImage(QContextMenuEvent* event) {
  QMenu menu("Image Options");
  // An image measured in pixels has no physical size to match with the model, so the entry is
  // disabled for it.
  AddCommand(&menu, "Scale to model", "doCommandScaleBackgroundImage", true, imageScaledToModel,
             backgroundImage && backgroundImage->unitKind != kImagePixels);
  RunPopup(&menu, event->globalPos());
}

void TSectionDrawingAreaBase::contextMenuEventInBackgroundSelection(QContextMenuEvent* event) {
  QMenu menu("Selection Options");
  AddCommand(&menu, "Select Atoms", "doCommandSelectAtomsInSelection");
  menu.addSeparator();
  AddCommand(&menu, "Dim Atoms Inside Selection", "doCommandDimAtomsInSelection", true, dimInside);
  AddCommand(&menu, "Dim Atoms Outside Selection", "doCommandDimAtomsNotInSelection", true, dimOutside);
  menu.addSeparator();
  // Subclasses put their own entries here; they come between separators.
  AddSelectionMenuMiddle(&menu);
  AddCommand(&menu, "Cut Atoms Inside Selection", "doCommandCutAtoms");
  AddCommand(&menu, "Cut Atoms Outside Selection", "doCommandCutAtomsOutside");
  menu.addSeparator();
  AddCommand(&menu, "Create Crystal From Selection", "doCommandCreateCrystalFromAtomsInSelection");
  RunPopup(&menu, event->globalPos());
}

void TSectionDrawingAreaBase::SelectedAtomsMenu(QContextMenuEvent* event, bool* chosen) {
  QMenu menu;
  QAction* deselect = menu.addAction("Deselect Atoms");
  *chosen = RunPopup(&menu, event->globalPos()) == deselect;
  if (*chosen) AfterDeselectAtoms();
}

void TSectionDrawingAreaBase::AfterDeselectAtoms() { model->clearSelectedAtomList(); }

void TSectionDrawingAreaBase::AddViewAndModelSubmenus(QMenu* menu) {
  QMenu* view = menu->addMenu("View Options");
  // The check marks are read from the model each time, because the menu is built anew for every
  // request.
  const int lv = model->latticeView;
  AddCommand(view, "View Real Lattice", "doCommandViewRealLattice", true, lv == 0);
  AddCommand(view, "View Reciprocal Lattice", "doCommandViewReciprocalLattice", true, lv == 1);
  AddCommand(view, "View Real and Reciprocal Lattice", "doCommandViewRealAndReciprocalLattice", true, lv == 2);
  view->addSeparator();
  AddCommand(view, "Show Unit Cell Boundary", "doCommandToggleDrawUnitCellOutline", true, model->drawUnitCellOutline);
  AddCommand(view, "Draw Labels", "doCommandToggleDrawLabels", true, model->drawLabels);
  view->addSeparator();
  AddCommand(view, "Show Bonds", "doCommandToggleShowBonds", true, model->showBonds);
  AddCommand(view, "Edit Bonds...", "doCommandEditBonds");
  view->addSeparator();
  AddCommand(view, "Show Site Properties Inspector", "doCommandEditSiteProperties");
  view->addSeparator();
  QMenu* look = menu->addMenu("Model View");
  AddCommand(look, "Ball && Stick", "doCommandDrawBallAndSticks", true, model->modelView == 0);
  AddCommand(look, "Wireframe", "doCommandDrawWireFrame", true, model->modelView == 1);
  AddCommand(look, "Space Filling", "doCommandDrawSpaceFilling", true, model->modelView == 2);
}

void TSectionDrawingAreaBase::AddLayerAndCreateItems(QMenu* menu) {
  AddCommand(menu, "Outline Atoms not in Current Layer", "doCommandOutlineAtomsNotInLayer", true,
             model->outlineAtomsNotInLayer);
  AddCommand(menu, "Draw Bonds not in visible Layer", "doCommandDrawBondsNotInVisibleLayer", true,
             model->drawBondsNotInVisibleLayer);
  menu->addSeparator();
  AddCommand(menu, "Constrain Clicks to Atoms", "doCommandToggleConstrainClicks", true, model->constrainClicksToAtoms);
  menu->addSeparator();
  AddCommand(menu, "Create Crystal From View", "doCommandCreateCrystal");
}

// Returns the chosen action so that a subclass can act on entries it added without a slot.
QAction* TSectionDrawingAreaBase::ExecMenu(QMenu* menu, QContextMenuEvent* event) {
  return RunPopup(menu, event->globalPos());
}
