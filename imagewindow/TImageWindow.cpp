/*
 * Shows an image with its overlays and keeps the mapping between client pixels and image pixels.
 * That mapping is the shared state of magnification, panX, panY and imageRect: zooming and sizing
 * set it, and painting and the coordinate conversions read it. A child widget covers the client
 * area, passes its mouse events and painting to the window and reports its resizes to FitToClient,
 * which works the magnification out from the size obtained. The rest finds images by window tag or
 * name, and handles closing, where the image is deleted along with the window.
 */
#include "imagewindow/TImageWindow.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QResizeEvent>
#include <QContextMenuEvent>
#include <QLayout>
#include <QMenuBar>
#include <QStatusBar>
#include <QStringList>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/ImageWindowTools.h"
#include "app/ScreenFit.h"
#include "app/ShellUtilities.h"
#include "app/TDisplayObjectList.h"
#include "app/TLogWindow.h"
#include "app/TTable.h"
#include "app/TToolWindow.h"
#include "app/TWindowList.h"
#include "core/KeyState.h"
#include "core/MovieRecorder.h"
#include "core/Numerics.h"
#include "core/Random.h"
#include "core/TObject.h"
#include "image/TImage.h"
#include "image/TImageVolumeOwner.h"
#include "imagewindow/ImageWindowTags.h"
#include "imagewindow/TGraphWindow.h"
#include "imagewindow/TLineTrace.h"

namespace {

// An empty rectangle means no override, and the real screen is asked.
QRect gScreenAreaOverride;

// The 16-bit sides the geometry works with.
int ImageW(const TImage* image) { return image && image->pixelArray ? int16_t(image->pixelArray->width) : 0; }
// A missing image or pixel array gives 0, which the sizing methods test for before they divide by
// a side.
int ImageH(const TImage* image) { return image && image->pixelArray ? int16_t(image->pixelArray->height) : 0; }

// (left, top, left + w, top + h): the window keeps right and bottom one past the drawn size.
QRect ImageRectAt(int left, int top, int w, int h) { return QRect(QPoint(left, top), QPoint(left + w, top + h)); }

}  // namespace

// The client area of an image window.
class TImageWindowView : public QWidget {
 public:
  explicit TImageWindowView(TImageWindow* owner) : QWidget(owner), window(owner) {
    // Not opaque: the window's own update() must reach this area, and an
    // opaque child is skipped when its parent repaints.
    setFocusPolicy(Qt::NoFocus);
    setObjectName(QStringLiteral("imageView"));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // The background comes first because a panned or reduced image may leave part of the area
    // uncovered.
    painter.fillRect(rect(), palette().window());
    window->DrawContent(painter);
  }
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    // The child's size is passed on, not the window's, so menu bar and status line do not count as
    // room for the image.
    window->FitToClient(event->size());
  }
  // The window's tools work in client coordinates.
  void mousePressEvent(QMouseEvent* e) override { window->mousePressEvent(e); }
  void mouseReleaseEvent(QMouseEvent* e) override { window->mouseReleaseEvent(e); }
  void mouseDoubleClickEvent(QMouseEvent* e) override { window->mouseDoubleClickEvent(e); }
  void mouseMoveEvent(QMouseEvent* e) override { window->mouseMoveEvent(e); }
  void wheelEvent(QWheelEvent* e) override { window->wheelEvent(e); }
  void contextMenuEvent(QContextMenuEvent* e) override { window->contextMenuEvent(e); }

 private:
  // Not owned: the window is this widget's parent and deletes it.
  TImageWindow* window;
};

void SetImageWindowScreenArea(const QRect& area) { gScreenAreaOverride = area; }

// Tries the override, then the screen under the point, then the primary screen, and last a fixed
// 1024 x 768 when there is no screen at all. A point with a negative coordinate skips the lookup.
QRect ImageWindowScreenArea(QPoint at) {
  if (!gScreenAreaOverride.isEmpty()) return gScreenAreaOverride;
  QScreen* screen = at.x() >= 0 && at.y() >= 0 ? QGuiApplication::screenAt(at) : nullptr;
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (screen) return screen->availableGeometry();
  return QRect(0, 0, 1024, 768);
}

namespace {
// Points a line trace at the window's image and lets it read its profile again.
void RefreshLineTrace(TObject* trace, TImage* image) {
  // Objects that are no line trace are passed over. The profile is read again even when the image
  // is the same one, since its pixels may have changed.
  if (auto* lineTrace = dynamic_cast<TLineTrace*>(trace)) {
    if (lineTrace->image != image) lineTrace->SetImage(image);
    if (image) lineTrace->SetTraceData();
  }
}
}  // namespace

// ---- construction and destruction

TImageWindow::TImageWindow(TRect& rect, QString& title, TImage* img, TCommander* commander)
    : TWindow(commander), TCommander(), image(img) {
  // Size and title are the caller's, and the false leaves out the SetWindow call that would bind
  // the image to this window. The other constructor takes both from the image and does bind it.
  Construct(rect.right - rect.left, rect.bottom - rect.top, title, false);
}

TImageWindow::TImageWindow(TImage* img, TCommander* commander) : TWindow(commander), TCommander(), image(img) {
  Construct(ImageW(img), ImageH(img), img ? img->name : QString(), true);
}

void TImageWindow::Construct(int contentWidth, int contentHeight, const QString& title, bool bindImage) {
  // The corners make an empty rectangle, so nothing counts as the image's place until GetIdealSize
  // has set it.
  imageRect = QRect(QPoint(0, 0), QPoint(-1, -1));
  kind = FourCC("iwnd");
  setWindowPosition();
  SetupMenuCallBacks();
  SetToolButtons();
  contentSize[0] = contentWidth;
  contentSize[1] = contentHeight;
  if (!displayList) displayList = new TDisplayObjectList;
  currentObject = nullptr;
  view = new TImageWindowView(this);
  setCentralWidget(view);
  // A few pixels would open as a window of menu bar alone: magnify by a whole
  // factor to a visible size (the screen limits it below).
  const int longSide = std::max(ImageW(image), ImageH(image));
  // The factor is rounded up to a whole number: were the limit 64, a long side of 10 would be
  // shown 7 times as large.
  if (longSide > 0 && longSide < kSmallestShownSide) magnification = std::ceil(double(kSmallestShownSide) / longSide);
  TPoint topLeft(gWindowPosition.x(), gWindowPosition.y());
  const QSizeF size = GetIdealSize(topLeft);
  const int x = int(topLeft.x), y = int(topLeft.y);
  // QRect counts its right and bottom pixels as inside, hence the minus one.
  setGeometry(QRect(QPoint(x, y), QPoint(x + int(size.width()) - 1, y + int(size.height()) - 1)));
  if (bindImage && image) image->SetWindow(this);
  AssignWindowTag(image ? image->windowTag : -1);
  // Set after the tag has been assigned, because the title contains it.
  setWindowTitle(ImageWindowTitle(QByteArray(windowTag), title));
  show();
  // A menu bar given on showing takes its height from the client: give it back.
  // The layout is settled first, or the client size read here is stale.
  if (layout()) layout()->activate();
  if (ClientSize() != QSize(int(size.width()), int(size.height()))) ResizeClient(int(size.width()), int(size.height()));
  WidenForMenuBar();
  // The wider menu bar may take another height: the client keeps the image's.
  if (layout()) layout()->activate();
  if (ClientSize().height() != int(size.height())) ResizeClient(ClientSize().width(), int(size.height()));
  ShowPositionStatus();
  // Last, since the menu bar and the status line may have made the window larger than the size
  // chosen above.
  KeepWholeOnScreen();
}

void TImageWindow::KeepWholeOnScreen() {
  if (layout()) layout()->activate();
  const QRect area = ImageWindowScreenArea(geometry().center());
  if (area.isEmpty()) return;
  const QRect inner = geometry();
  // Before the window manager has framed the window its frame is a guess.
  const QMargins frame = WindowFrame(this);
  const QSize client = ClientSize();
  // Room for the client once frame, menu bar and status line have theirs.
  const int roomW = area.width() - frame.left() - frame.right() - (inner.width() - client.width());
  const int roomH = area.height() - frame.top() - frame.bottom() - (inner.height() - client.height());
  const int W = ImageW(image), H = ImageH(image);
  // Shrinks a client that is too large and leaves a smaller one as it is. The smaller ratio makes
  // both sides fit: a 2000 x 1000 image with room for 1000 x 700 gets 0.5 and a client of 1000 x
  // 500.
  if (W > 0 && H > 0 && roomW > 0 && roomH > 0 && (client.width() > roomW || client.height() > roomH)) {
    const double m = std::min(double(roomW) / W, double(roomH) / H);
    ResizeClient(std::clamp(int(W * m), 1, roomW), std::clamp(int(H * m), 1, roomH));
    if (layout()) layout()->activate();
  }
  // Done even when nothing was shrunk, as a window of fitting size can still stand partly off the
  // screen.
  MoveFrameInside(area, frame);
}

void TImageWindow::MoveFrameInside(const QRect& area, const QMargins& frame) {
  // Of the fitted rectangle just the corner is used: this moves the window and leaves its size
  // alone.
  const QRect placed = FitFrameInside(geometry(), frame, area, minimumSize());
  if (placed.topLeft() != geometry().topLeft()) setGeometry(QRect(placed.topLeft(), geometry().size()));
}

void TImageWindow::WidenForMenuBar() {
  // A small image would give a window narrower than its menu bar, which then
  // folds its menus away. Only the width grows: the fitting keeps the zoom,
  // which the height limits. As a minimum it holds for every later resize too
  // (a magnification, a zoom, the user's drag).
  auto* bar = qobject_cast<QMenuBar*>(menuWidget());
  if (!bar || bar->isHidden()) return;
  const int screenWidth = ImageWindowScreenArea(geometry().center()).width();
  // A menu bar wider than the screen is held to the screen's width; if that is unknown, the bar's
  // own width is taken.
  const int wanted = std::min(bar->sizeHint().width(), screenWidth > 0 ? screenWidth : bar->sizeHint().width());
  if (minimumWidth() != wanted) setMinimumWidth(wanted);
  if (width() < wanted) resize(wanted, height());
}

// Until the view has been made, the window's own size stands in for it.
QSize TImageWindow::ClientSize() const { return view ? view->size() : size(); }

void TImageWindow::ResizeClient(int w, int h) {
  const QSize client = ClientSize();
  // The window is larger than its client by the bars, and that difference is added back. For a 600
  // x 450 window with a 600 x 400 client, asking for 500 x 300 resizes the window to 500 x 350.
  resize(w + (width() - client.width()), h + (height() - client.height()));
  // The menus attached since the last fitting may need more room.
  WidenForMenuBar();
}

TImageWindow::~TImageWindow() {
  // The status line goes with the window's children, after this part is gone.
  if (auto* bar = findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly)) bar->disconnect(this);
  // Sent while the image, the overlays and the tag still exist, so a commander can still look at
  // them.
  NotifyCommandersOfRemoval();
  if (TListener* listener = GetListenerToMessage(kPowerSpectrumMessage))
    if (listener->messages) listener->messages->RemoveMessage(kPowerSpectrumMessage);
  ReleaseImageWindowTag(windowTag);
  windowTag[0] = 0;
  // Overlays may point at the image: they go first.
  delete displayList;
  displayList = nullptr;
  // These pointed into the list just deleted.
  selectedObject = nullptr;
  currentObject = nullptr;
  delete currentSelection;
  currentSelection = nullptr;
  DeleteOwnedImage();
}

void TImageWindow::DeleteOwnedImage() {
  TImage* doomed = image;
  // The member is cleared first and the image's link to this window next, so nothing run during
  // the deletion can reach the image through the window or the window through the image.
  image = nullptr;
  if (!doomed) return;
  if (doomed->window == this) doomed->window = nullptr;
  // A slice or section belongs to its stack or volume: that goes as a whole, once.
  if (TImageVolumeOwner* owner = VolumeOwnerOf(doomed))
    owner->DeleteAll();
  else
    delete doomed;
}

// Replaces the shown image without deleting the former one, which stays its owner's business.
// Magnification and pan are kept, while line traces are pointed at the new image and read their
// profiles again.
void TImageWindow::SetWindowImage(TImage* newImage) {
  image = newImage;
  for (TDisplayObjectEntry* e = displayList ? displayList->displayHead : nullptr; e; e = e->next)
    if (e->object && e->object->GetObjectType() == FourCC("trac")) RefreshLineTrace(e->object, image);
  ShowPositionStatus();
  update();
}

void TImageWindow::SetToolButtons() {
  EnableAllTools();
  for (int tool : {kRectangleSelectionTool, kPolygonSelectionTool, kOvalSelectionTool, kLineTraceTool}) EnableTool(tool);
}

// ---- status line

void TImageWindow::ShowPositionStatus() {
  const TImageVolumeOwner* owner = VolumeOwnerOf(image);
  // An image that belongs to no stack or volume returns here, so it gets no status line. Positions
  // count from 0 and are shown from 1: the first of 20 reads "Slice 1 of 20".
  if (!owner || owner->Depth() < 1) return;
  const char* what = owner->ImageKind() == FourCC("sect") ? "Section" : "Slice";
  ShowStatus(QStringLiteral("%1 %2 of %3").arg(QLatin1String(what)).arg(owner->CurrentPosition() + 1).arg(owner->Depth()));
}

void TImageWindow::ShowStatus(const QString& text) {
  // Looked up as a child because statusBar() of QMainWindow creates a bar when there is none, and
  // this code has to know which case it is.
  auto* bar = findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly);
  if (!bar) {
    // Made when first needed; the window grows by it, so the image keeps its size.
    bar = statusBar();
    bar->setSizeGripEnabled(false);
    // A menu's status tip, once the mouse leaves it, clears the line: the
    // slice or measure comes back.
    connect(bar, &QStatusBar::messageChanged, this, [this, bar](const QString& message) {
      // Showing the line again emits the signal once more, but with text in it, so this does not
      // go round in circles.
      if (message.isEmpty() && !statusLine.isEmpty()) bar->showMessage(statusLine);
    });
    resize(width(), height() + bar->sizeHint().height());
    if (isVisible()) KeepWholeOnScreen();
  }
  // Stored before it is shown: an empty text emits messageChanged with an empty message, and the
  // handler above would otherwise bring the old line back.
  statusLine = text;
  bar->showMessage(text);
}

void TImageWindow::ShowLineStatus(TObject* object) {
  if (!object) return;
  const uint32_t objectKind = object->GetObjectType();
  if (objectKind != FourCC("rulr") && objectKind != FourCC("line")) return;
  char text[TObjectInfo::kTextSize] = {0};
  object->GetObjectInfoText(text);
  // The object's info text has one value per line; blank lines are dropped, and the rest are
  // trimmed and joined by three spaces to fit a single line.
  const QStringList lines = QString::fromLatin1(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  QStringList parts;
  for (const QString& line : lines) parts << line.trimmed();
  ShowStatus(parts.join(QStringLiteral("   ")));
}

QString TImageWindow::StatusText() const {
  const auto* bar = findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly);
  return bar ? bar->currentMessage() : QString();
}

// ---- tags

void TImageWindow::AssignWindowTag(short tag) {
  // The number granted may differ from the one asked for, so it is written back to the image. A
  // negative result leaves the window without a tag and the image's own number unchanged.
  const int number = TakeImageWindowTag(tag);
  if (number < 0) {
    windowTag[0] = 0;
    return;
  }
  std::snprintf(windowTag, sizeof windowTag, "A%d", number);
  if (image) image->windowTag = int16_t(number);
}

namespace {

// The image and tag text of an image, table or graph window; false for other windows.
bool WindowImageAndTag(TWindow* w, TImage*& shown, QByteArray& tag) {
  // Cleared at the start, so a false result does not leave the values of the window tried before.
  shown = nullptr;
  tag.clear();
  if (!w) return false;
  if (w->kind == FourCC("iwnd")) {
    auto* iw = qobject_cast<TImageWindow*>(w);
    if (!iw) return false;
    shown = iw->image;
    tag = QByteArray(iw->windowTag);
    return true;
  }
  if (w->kind == FourCC("iTbl")) {
    auto* table = qobject_cast<TTable*>(w);
    if (!table) return false;
    shown = dynamic_cast<TImage*>(table->image);
    tag = table->windowTag.toLatin1();
    return true;
  }
  if (w->kind == FourCC("igrf")) {
    auto* graph = qobject_cast<TGraphWindow*>(w);
    if (!graph) return false;
    shown = graph->image;
    tag = QByteArray(graph->windowTag);
    return true;
  }
  return false;
}
}  // namespace

// The wanted tag is cut to 7 characters and put in capitals, so "a12" finds "A12". The first match
// in the document list ends the search, even if its window shows no image, and the result is then
// null.
TImage* FindImageWithWindowTag(const char* tag) {
  if (!tag) return nullptr;
  const QByteArray wanted = QByteArray(tag).left(7).toUpper();
  const int count = gQuarvelDocuments.count;
  for (int i = 0; i < count; ++i) {
    TImage* shown = nullptr;
    QByteArray windowTag;
    if (WindowImageAndTag(qobject_cast<TWindow*>(gQuarvelDocuments.GetListObject(i)), shown, windowTag) && windowTag == wanted) return shown;
  }
  return nullptr;
}

// Compares without regard to case, with both names cut to the same 255 bytes so that a longer name
// can still match. Windows without an image are passed over and the search goes on.
TImage* FindImageWithWindowName(const char* name) {
  if (!name) return nullptr;
  const QByteArray wanted = TruncateUtf8(QByteArray(name), 255).toLower();
  const int count = gQuarvelDocuments.count;
  for (int i = 0; i < count; ++i) {
    TImage* shown = nullptr;
    QByteArray windowTag;
    if (!WindowImageAndTag(qobject_cast<TWindow*>(gQuarvelDocuments.GetListObject(i)), shown, windowTag) || !shown) continue;
    if (TruncateUtf8(shown->name.toUtf8(), 255).toLower() == wanted) return shown;
  }
  return nullptr;
}

// ---- geometry

QSizeF TImageWindow::GetIdealSize(TPoint& topLeft) {
  const QRect s = ImageWindowScreenArea();
  const int sw = s.width(), sh = s.height();
  const int W = ImageW(image), H = ImageH(image);
  // The size wanted before any limits. Later steps scale from these two, so a side already
  // adjusted does not spoil the proportions.
  const int w0 = int(W * magnification), h0 = int(H * magnification);
  const int x = int(topLeft.x), y = int(topLeft.y);
  int w = w0, h = h0;
  // A very narrow image is widened to 16 pixels and its height scaled along: 8 x 40 becomes 16 x
  // 80, as long as the screen has that much room below the corner.
  if (w <= 15 && w > 0) {
    h = std::min(inear(float(h) * 16.0f / float(w)), sh - y);
    w = 16;
  } else if (w <= 0) {
    w = 16;
  }
  if (h <= 15) {
    w = h0 > 0 ? std::min(inear(float(w0) * 16.0f / float(h0)), sw - x) : std::max(w, 16);
    h = 16;
  } else if (w > sw - x) {
    // Too wide for the space right of the corner: 1000 x 500 with 800 pixels left becomes 800 x
    // 400. The height is tested again afterwards and may shrink both once more.
    h = std::max(inear(float(h0) * float(sw - x) / float(w0)), 16);
    w = sw - x;
  }
  if (h > sh - y) {
    w = h0 > 0 ? std::max(inear(float(w0) * float(sh - y) / float(h0)), 16) : w;
    h = sh - y;
  }
  // More than a query: pan and imageRect are set for the size returned. The magnification is left
  // as it was, and FitToClient corrects it when the view takes its size.
  panX = panY = 0.0;
  imageRect = ImageRectAt(0, 0, w, h);
  return QSizeF(w, h);
}

void TImageWindow::resizeEvent(QResizeEvent* event) { TWindow::resizeEvent(event); }

void TImageWindow::FitToClient(QSize clientSize) {
  const int wn = clientSize.width(), hn = clientSize.height();
  const int W = ImageW(image), H = ImageH(image);
  if (W > 0 && H > 0 && wn > 0 && hn > 0) {
    float a = image->axisAngle;
    // Pixel axes may meet at an angle other than 90 degrees, and 120 spans the same box as 60. At
    // 60 degrees a 100 x 100 image needs 150 by about 86.6, while at 90 it keeps W x H.
    if (a > 90.0f) a = 180.0f - a;
    a = a * float(M_PI) / 180.0f;
    const float dw = float(W) + float(H) * std::cos(a);
    const float dh = float(H) * std::sin(a);
    if (dw > 0.0f && dh > 0.0f) {
      const float r = dw / dh;
      const float sx = float(wn) / dw, sy = float(hn) / dh;
      float m;
      int w, h;
      // The direction with less room sets the scale and the other side follows from the aspect
      // ratio. A 1000 x 500 image in an 800 x 600 client gets 0.8 and is drawn 800 x 400.
      if (sy > sx) {
        m = sx;
        w = inear(dw * m);
        h = inear(float(w) / r);
      } else {
        m = sy;
        h = inear(dh * m);
        w = inear(r * float(h));
      }
      magnification = m;
      // The pan is kept here, so resizing a panned window does not move the image's corner.
      imageRect = ImageRectAt(inear(panX), inear(panY), w, h);
    }
  }
  contentSize[0] = wn;
  contentSize[1] = hn;
}

void TImageWindow::ZoomAboutPoint(QPoint anchor, double factor) {
  const int W = ImageW(image), H = ImageH(image);
  // The image pixel under the anchor is found with the old magnification, and the new pan then
  // puts it back there. With the anchor at 100, no pan and a factor of 2 from 1, the pan becomes
  // -100, and pixel 100 is again drawn at 100. The window keeps its size.
  const int px = inear((anchor.x() - panX) / magnification);
  const int py = inear((anchor.y() - panY) / magnification);
  magnification *= factor;
  const int w = inear(W * magnification), h = inear(H * magnification);
  panX = anchor.x() - magnification * px;
  panY = anchor.y() - magnification * py;
  imageRect = ImageRectAt(inear(panX), inear(panY), w, h);
  update();
}

bool TImageWindow::ZoomToRectangle(const FRect& r) {
  const double rw0 = r.right - r.left, rh0 = r.bottom - r.top;
  // Too small a rectangle returns false with the view unchanged. Written as a negation, the test
  // also turns away sides that are not numbers.
  if (!(rw0 > 16.0 && rh0 > 16.0)) return false;
  // A copy is converted, because the centre below is still needed in window coordinates.
  FRect inImage = r;
  WindowToImageRect(inImage);
  const double rw = inImage.right - inImage.left, rh = inImage.bottom - inImage.top;
  if (rw <= 0.0 || rh <= 0.0) return false;
  const QSize client = ClientSize();
  // The smaller ratio lets the whole rectangle fit: 100 x 50 image pixels in an 800 x 600 client
  // give 8, not 12.
  const float m2 = std::min(float(client.width()) / float(rw), float(client.height()) / float(rh));
  const double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0;
  const int px = inear((cx - panX) / magnification);
  const int py = inear((cy - panY) / magnification);
  magnification = m2;
  // The image point at the middle of the rectangle keeps its place in the window while the rest
  // grows around it.
  panX = cx - m2 * px;
  panY = cy - m2 * py;
  const int W = ImageW(image), H = ImageH(image);
  imageRect = ImageRectAt(inear(panX), inear(panY), inear(W * double(m2)), inear(H * double(m2)));
  update();
  return true;
}

void TImageWindow::PanBy(int dx, int dy) {
  panX = float(panX + dx);
  panY = float(panY + dy);
  // Moved by the same whole pixels, so painting and the coordinate conversions stay in step. No
  // repaint is asked for here; that is left to the caller.
  imageRect.translate(dx, dy);
}

void TImageWindow::DoZoomOut() {
  const QRect s = ImageWindowScreenArea();
  const int sw = s.width(), sh = s.height();
  const int W = ImageW(image), H = ImageH(image);
  if (W <= 0 || H <= 0) return;
  const int w0 = imageRect.width(), h0 = imageRect.height();
  int w = w0, h = h0;
  double m = magnification;
  if (w <= 15) {
    h = std::min(inear(float(h) * 16.0f / float(std::max(w, 1))), sh - 100);
    w = 16;
    // Rounding lets the two sides' scales differ a little, so the magnification is the mean of
    // both. The other limits below do the same.
    m = (16.0 / W + double(h) / H) / 2.0;
  }
  if (h <= 15) {
    w = std::min(inear(float(w0) * 16.0f / float(std::max(h0, 1))), sw - 100);
    h = 16;
    m = (double(w) / W + 16.0 / H) / 2.0;
  } else if (w > sw - 100) {
    // Keeps 100 pixels of the screen free and scales the height along, though not below 16.
    h = std::max(inear(float(h0) * float(sw - 100) / float(std::max(w0, 1))), 16);
    w = sw - 100;
    m = (double(sw - 100) / W + double(h) / H) / 2.0;
  }
  if (h > sh - 100) {
    w = std::max(inear(float(w0) * float(sh - 100) / float(std::max(h0, 1))), 16);
    h = sh - 100;
    m = (double(w) / W + double(sh - 100) / H) / 2.0;
  }
  // A scale within a thousandth of 1 is taken as exactly 1, so rounding does not leave an image at
  // almost its true size.
  if (std::fabs(m - 1.0) < 0.001) m = 1.0;
  magnification = m;
  panX = panY = 0.0;
  imageRect = ImageRectAt(0, 0, w, h);
  ResizeClient(w, h);
  // Has to be cleared before DoUpdate, which would otherwise call this method again without end.
  if (image) image->sizeChanged = false;
  DoUpdate();
}

void TImageWindow::DoZoomIn() {
  const QRect s = ImageWindowScreenArea();
  const int H = ImageH(image);
  if (H <= 0) return;
  // The plain differences give the drawn size, because imageRect keeps its right and bottom one
  // past it; width() would count one more.
  int w = imageRect.right() - imageRect.left(), h = imageRect.bottom() - imageRect.top();
  if (w <= 0 || h <= 0) return;
  const QSize client = ClientSize();
  // If the client has room to spare both ways, the window shrinks around the image as it is.
  // Otherwise the image is held to the screen less 120 pixels, first by width and then by height,
  // keeping its proportions.
  if (!(client.width() > w && client.height() > h)) {
    const int maxW = s.width() - 120, maxH = s.height() - 120;
    const double aspect = double(w) / h;
    if (w > maxW) {
      w = maxW;
      h = inear(w / aspect);
    }
    if (h > maxH) {
      h = maxH;
      w = inear(h * aspect);
    }
  }
  ResizeClient(w, h);
  // Set after the resize, which may have made FitToClient choose another value. The height
  // decides: 400 pixels shown for 200 rows give 2.
  double m = double(h) / H;
  if (std::fabs(m - 1.0) < 0.001) m = 1.0;
  magnification = m;
  panX = panY = 0.0;
  imageRect = ImageRectAt(0, 0, w, h);
  DoUpdate();
}

void TImageWindow::SetMagnification(float m) {
  const int W = ImageW(image), H = ImageH(image);
  magnification = m;
  panX = panY = 0.0;
  imageRect = ImageRectAt(0, 0, inear(W * double(m)), inear(H * double(m)));
  // At least one pixel each way, so a tiny scale does not ask for an empty client. If the view
  // takes another size than the one asked for, FitToClient works the magnification out again from
  // it.
  ResizeClient(std::max(inear(W * double(m)), 1), std::max(inear(H * double(m)), 1));
}

void TImageWindow::SizeAndPosition(short left, short top, float m) {
  SetMagnification(m);
  // size() is read after the new magnification has resized the window, so this call sets the place
  // and keeps that size.
  setGeometry(QRect(QPoint(left, top), size()));
}

void TImageWindow::RefitToImage() {
  if (ImageW(image) <= 0 || ImageH(image) <= 0) return;
  // The magnification and the corner stay; the screen bounds the size as when
  // the window was opened.
  TPoint topLeft(geometry().x(), geometry().y());
  const QSizeF size = GetIdealSize(topLeft);
  ResizeClient(int(size.width()), int(size.height()));
  if (layout()) layout()->activate();
  // A client held at its old size (the menu bar's width) sends no resize: the
  // magnification and the image's place follow the client as it is.
  FitToClient(ClientSize());
  // The frame (a width kept for the menu bar, the title) may still reach past
  // the screen: the window moves back onto it.
  MoveFrameInside(ImageWindowScreenArea(geometry().center()), WindowFrame(this));
  update();
}

void TImageWindow::SetWindowRect(TRect* rect) {
  if (!rect) return;
  // The rectangle's right and bottom lie one past the window, unlike those of QRect: 10 to 110 is
  // 100 pixels wide.
  setGeometry(QRect(QPoint(rect->left, rect->top), QPoint(rect->right - 1, rect->bottom - 1)));
}

void TImageWindow::ResetPanAndZoom() {
  const int W = ImageW(image), H = ImageH(image);
  imageRect = ImageRectAt(0, 0, W, H);
  magnification = 1.0;
  panX = panY = 0.0;
  // One more each way, which is what width() and height() of the imageRect set above come to.
  ResizeClient(W + 1, H + 1);
  update();
}

// ---- coordinate mapping

void TImageWindow::WindowToImagePoint(TPoint& p) {
  // Takes off the pan and divides by the magnification: with a pan of 10 and a magnification of 2,
  // window position 50 is image pixel 20. The FPoint and QPointF versions keep the fraction, which
  // inear removes here.
  p.x = inear((p.x - panX) / magnification);
  p.y = inear((p.y - panY) / magnification);
}
void TImageWindow::WindowToImagePoint(FPoint& p) {
  p.x = (p.x - panX) / magnification;
  p.y = (p.y - panY) / magnification;
}
void TImageWindow::WindowToImagePoint(QPoint& p) {
  // The casts drop the fraction instead of using inear, so 22.7 becomes 22; the TPoint version may
  // give a different pixel for the same position.
  p = QPoint(int((p.x() - panX) / magnification), int((p.y() - panY) / magnification));
}
void TImageWindow::WindowToImagePoint(QPointF& p) {
  p = QPointF((p.x() - panX) / magnification, (p.y() - panY) / magnification);
}
void TImageWindow::ImageToWindowPoint(TPoint& p) {
  // The reverse order: multiply first, then add the pan, so that 20 goes back to 50 in the example
  // above.
  p.x = inear(p.x * magnification + panX);
  p.y = inear(p.y * magnification + panY);
}
void TImageWindow::ImageToWindowPoint(FPoint& p) {
  p.x = p.x * magnification + panX;
  p.y = p.y * magnification + panY;
}
void TImageWindow::ImageToWindowPoint(QPoint& p) {
  p = QPoint(int(p.x() * magnification + panX), int(p.y() * magnification + panY));
}
void TImageWindow::ImageToWindowPoint(QPointF& p) {
  p = QPointF(p.x() * magnification + panX, p.y() * magnification + panY);
}

void TImageWindow::WindowToImageRect(TRect& r) {
  r = TRect(inear((r.left - panX) / magnification), inear((r.top - panY) / magnification),
            inear((r.right - panX) / magnification), inear((r.bottom - panY) / magnification));
}
void TImageWindow::WindowToImageRect(FRect& r) {
  r.top = (r.top - panY) / magnification;
  r.left = (r.left - panX) / magnification;
  r.bottom = (r.bottom - panY) / magnification;
  r.right = (r.right - panX) / magnification;
}
void TImageWindow::WindowToImageRect(QRect& r) {
  // Both corners are converted as points, and the bottom right of a QRect is the last pixel inside
  // it, not one past.
  QPoint a = r.topLeft(), b = r.bottomRight();
  WindowToImagePoint(a);
  WindowToImagePoint(b);
  r = QRect(a, b);
}
void TImageWindow::WindowToImageRect(QRectF& r) {
  QPointF a = r.topLeft(), b = r.bottomRight();
  WindowToImagePoint(a);
  WindowToImagePoint(b);
  r = QRectF(a.x(), a.y(), b.x() - a.x(), b.y() - a.y());
}
void TImageWindow::ImageToWindowRect(TRect& r) {
  r = TRect(inear(r.left * magnification + panX), inear(r.top * magnification + panY),
            inear(r.right * magnification + panX), inear(r.bottom * magnification + panY));
}
void TImageWindow::ImageToWindowRect(FRect& r) {
  r.top = r.top * magnification + panY;
  r.left = r.left * magnification + panX;
  r.bottom = r.bottom * magnification + panY;
  r.right = r.right * magnification + panX;
}
void TImageWindow::ImageToWindowRect(QRect& r) {
  QPoint a = r.topLeft(), b = r.bottomRight();
  ImageToWindowPoint(a);
  ImageToWindowPoint(b);
  r = QRect(a, b);
}
void TImageWindow::ImageToWindowRect(QRectF& r) {
  QPointF a = r.topLeft(), b = r.bottomRight();
  ImageToWindowPoint(a);
  ImageToWindowPoint(b);
  r = QRectF(a.x(), a.y(), b.x() - a.x(), b.y() - a.y());
}

double TImageWindow::ScreenToObjectX(double x) { return (x - panX) / magnification; }
double TImageWindow::ScreenToObjectY(double y) { return (y - panY) / magnification; }
double TImageWindow::ObjectToScreenX(double x) { return x * magnification + panX; }
double TImageWindow::ObjectToScreenY(double y) { return y * magnification + panY; }
// The cast to double picks the overload above; without it the method would call itself forever.
int TImageWindow::ScreenToObjectX(int x) { return inear(ScreenToObjectX(double(x))); }
int TImageWindow::ScreenToObjectY(int y) { return inear(ScreenToObjectY(double(y))); }
int TImageWindow::ObjectToScreenX(int x) { return inear(ObjectToScreenX(double(x))); }
int TImageWindow::ObjectToScreenY(int y) { return inear(ObjectToScreenY(double(y))); }

bool TImageWindow::GetImageCalibration(float& scaleX, int32_t& unitKind) {
  // Without an image both arguments keep the caller's values, so the result has to be tested
  // before they are used.
  if (!image) return false;
  scaleX = image->scaleX;
  unitKind = image->unitKind;
  return true;
}

// ---- painting and capture

void TImageWindow::DrawContent(QPainter& painter) {
  if (image) {
    TRect source(0, 0, ImageW(image), ImageH(image));
    TRect destination(imageRect);
    image->bounds = TRect(imageRect);
    image->Draw(painter, source, destination, false);
  }
  // Overlays go over the image and the selection over both; they are drawn even when there is no
  // image.
  DrawObjects(painter);
  if (currentSelection) currentSelection->Draw(painter);
}

// The client area paints; the frame around it has nothing of its own.
void TImageWindow::paintEvent(QPaintEvent*) {}

QImage TImageWindow::qImage() {
  // Clearing the lowest bit makes both sides even, as 641 becomes 640. A client under two pixels
  // in either direction leaves nothing to capture.
  const int ew = ClientSize().width() & ~1, eh = ClientSize().height() & ~1;
  if (ew <= 0 || eh <= 0) return QImage();
  QImage capture(ew, eh, QImage::Format_RGB32);
  capture.fill(Qt::black);
  imageRect = ImageRectAt(0, 0, ew, eh);
  QPainter painter(&capture);
  DrawContent(painter);
  // The painter is ended before the image is handed back, since an image should not leave while it
  // is still being painted on.
  painter.end();
  return capture;
}

QPixmap* TImageWindow::getPixmap() {
  const QImage capture = qImage();
  // Null means an empty client. Otherwise the pixmap is new and belongs to the caller.
  if (capture.isNull()) return nullptr;
  auto* pixmap = new QPixmap(capture.size());
  QPainter painter(pixmap);
  painter.drawImage(QRect(0, 0, capture.width(), capture.height()), capture);
  return pixmap;
}

QByteArray TImageWindow::getPixels() {
  const QImage capture = qImage();
  if (capture.isNull()) return QByteArray();
  // The bytes are copied, so they outlive the local capture. At four bytes a pixel 640 x 480 gives
  // 1228800 of them, row after row without gaps.
  return QByteArray(reinterpret_cast<const char*>(capture.constBits()), int(capture.sizeInBytes()));
}

// ---- objects and refresh

void TImageWindow::AddObject(TObject* object) {
  if (!object) return;
  object->drawingArea = nullptr;
  TWindow::AddObject(object);
  currentObject = object;
}

void TImageWindow::DoUpdate() {
  if (image && image->sizeChanged) {
    // Cleared before the call because DoZoomOut comes back here, and the second pass must take the
    // ordinary path below.
    image->sizeChanged = false;
    DoZoomOut();
    return;  // DoZoomOut ends with DoUpdate
  }
  update();
  if (!displayList) return;
  // Line traces show a profile of the image, so a refresh lets them read it again along with the
  // repaint.
  for (TDisplayObjectEntry* e = displayList->GetLastEntry(); e; e = e->previous)
    if (e->object && e->object->GetObjectType() == FourCC("trac")) RefreshLineTrace(e->object, image);
}

void TImageWindow::UpdateImage(bool recompute) {
  if (!image) return;
  image->Update(recompute);
  image->modified = true;
}

void TImageWindow::SetupMenuCallBacks() { TWindow::SetupMenuCallBacks(); }

// ---- closing

void TImageWindow::closeEvent(QCloseEvent* event) {
  // Tested in this order, so a close already decided skips the questions, and AttemptClose runs
  // only when neither flag nor approval has settled the matter.
  if (closeAtOnce || CloseApproved() || AttemptClose())
    event->accept();
  else
    event->ignore();
}

void TImageWindow::doCommandClose() {
  // The command may reach windows behind the front one, and those must not close.
  if (gFrontWindow != this) return;
  // The keys held as the command runs decide, not flags from earlier keys.
  const Qt::KeyboardModifiers m = CloseModifiers();
  if (!(m & Qt::AltModifier)) {
    TWindow::doCommandClose();
    return;
  }
  if (m & Qt::ShiftModifier) {
    // The others close as they would one by one: a modified image still asks.
    QList<QPointer<TImageWindow>> others;
    // The windows are gathered before any is closed, because closing changes the document list
    // being walked. A QPointer turns null if closing one window deletes another.
    const int count = gQuarvelDocuments.count;
    for (int i = 0; i < count; ++i)
      if (auto* w = qobject_cast<TImageWindow*>(gQuarvelDocuments.GetListObject(i)))
        if (w != this) others.append(w);
    for (const QPointer<TImageWindow>& w : others)
      if (w) w->close();
  }
  // Raised around this window's own close and nothing else, so the others above still ask. It is
  // lowered again in case the window lives on.
  closeAtOnce = true;
  close();
  closeAtOnce = false;
}

// ---- diagnostics

void DrawImageDisplaySettings(TImage*, bool) {}

void TestGaussianRandomNumbers() {
  InitializeRandomNumberGenerator();
  auto* image = new TImage(512, 512, nullptr, 90.0f, kFloatData);
  double sum = 0.0;
  const int draws = 1000000;
  for (int i = 0; i < draws; ++i) {
    float dx = 0.0f, dy = 0.0f;
    Create2DGaussianDisplacement(30.0f, &dx, &dy);
    sum += double(dx) * dx + double(dy) * dy;
    // Moves the origin to the middle of the picture, so a displacement of -30 falls in column 226.
    const int x = inear(dx) + 256, y = inear(dy) + 256;
    // A draw outside the picture is left out of it but has already gone into the sum, so the rms
    // in the name covers every draw.
    if (x >= 0 && x <= 511 && y >= 0 && y <= 511) image->pixels[size_t(y) * 512 + size_t(x)] += 1.0f;
  }
  image->SetName(QString::asprintf("Distribution rms = %.4f", std::sqrt(sum / draws)));
  // If the image cannot be displayed, no window takes it over and it is deleted here.
  if (!image->Display(nullptr, nullptr)) delete image;
}
