#pragma once
// TImageWindow ('iwnd'): the document window that owns one TImage and draws it
// scaled into its client area with the overlays (line traces, rulers, lines,
// selections) above it. It keeps the magnification and pan offset of its
// TWindow part, maps points and rectangles between window and image pixels,
// sizes itself against the screen, carries a window tag (A0 ... A499), paints,
// captures its content, records a stack's slices as a movie, and closes.
//
// Window point = image point x magnification + pan offset, per axis.

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <memory>

#include "app/TWindow.h"
#include "core/Geometry.h"
#include "core/TCommander.h"
#include "core/TObjectWindow.h"
#include "image/ImageScreen.h"

class QTimer;
class QPixmap;
class QMouseEvent;
class QWheelEvent;
class QKeyEvent;
class QPaintEvent;
class QResizeEvent;
class QCloseEvent;
class QContextMenuEvent;
class TImage;
class TObject;
class TMovieFrameSink;

// Message codes between image windows.
inline constexpr uint64_t kPowerSpectrumMessage = FourCC("Lfft");  // payload TImage* or null
inline constexpr uint64_t kChangeImageMessage = FourCC("chFc");    // payload TImage* or null
inline constexpr uint64_t kSelectionChangedMessage = FourCC("chsl");  // payload the sending TImageWindow*
inline constexpr uint64_t kWindowClosesMessage = FourCC("clos");   // payload the closing TWindow*

class TImageWindow : public TWindow, public TCommander, public TImageWindowLink {
  Q_OBJECT

 public:
  // ---- own state ----
  QTimer* recordTimer = nullptr;  // child of the window once made
  bool isRecording = false;
  int32_t framesRecorded = 0;
  int32_t framesToRecord = 0;
  std::unique_ptr<TMovieFrameSink> movieRecorder;  // only while recording
  TImage* image = nullptr;                         // owned
  int32_t contentSize[2] = {0, 0};                 // client size of the last resize
  // Where the image is drawn, window pixels: (L, T, L + w, T + h).
  QRect imageRect{QPoint(0, 0), QPoint(-1, -1)};
  TObject* currentObject = nullptr;  // not owned
  char windowTag[16] = {0};          // "A7"; empty without a tag
  // The client area: the window less the menu bar the application gives it.
  // It paints the image and hands its mouse events to the window in its own
  // coordinates.
  QWidget* view = nullptr;

  // The size of the client area, and a window size that gives the client w x h.
  QSize ClientSize() const;
  void ResizeClient(int w, int h);

  TImageWindow(TRect& rect, QString& title, TImage* image, TCommander* commander = nullptr);
  explicit TImageWindow(TImage* image, TCommander* commander = nullptr);
  ~TImageWindow() override;

  void AssignWindowTag(short tag);

  // The window size that shows the image at the current magnification from
  // a top-left screen position; sets the pan to 0 and imageRect to the size.
  QSizeF GetIdealSize(TPoint& topLeft);

  virtual void SetWindowRect(TRect* rect);
  void SizeAndPosition(short left, short top, float magnification);
  // Sizes the window for its image at the current magnification, within the screen.
  void RefitToImage() override;
  void SetMagnification(float magnification);
  void ResetPanAndZoom() override;
  void DoZoomOut();
  void DoZoomIn();

  // Zoom about a window point: the image pixel under the anchor stays there.
  void ZoomAboutPoint(QPoint anchor, double factor);
  // Zoom a window rectangle (more than 16 pixels each way) to fill the client
  // area, its centre kept; false (nothing done) for a smaller one.
  bool ZoomToRectangle(const FRect& windowRect);
  // Pans by a movement in whole window pixels.
  void PanBy(int dx, int dy);

  // In-place conversions between window and image pixels.
  void WindowToImagePoint(TPoint& p);
  void WindowToImagePoint(FPoint& p);
  void WindowToImagePoint(QPoint& p);
  void WindowToImagePoint(QPointF& p);
  void ImageToWindowPoint(TPoint& p);
  void ImageToWindowPoint(FPoint& p);
  void ImageToWindowPoint(QPoint& p);
  void ImageToWindowPoint(QPointF& p);
  void WindowToImageRect(TRect& r);
  void WindowToImageRect(FRect& r);
  void WindowToImageRect(QRect& r);
  void WindowToImageRect(QRectF& r);
  void ImageToWindowRect(TRect& r);
  void ImageToWindowRect(FRect& r);
  void ImageToWindowRect(QRect& r);
  void ImageToWindowRect(QRectF& r);

  // TWindow / TCoordinateMapper overrides.
  QPointF MapperOrigin() override { return QPointF(panX, panY); }
  double MapperMagnification() override { return magnification; }
  void ScreenToObject(QPoint& p) override { WindowToImagePoint(p); }
  void ObjectToScreen(QPoint& p) override { ImageToWindowPoint(p); }
  void ScreenToObject(QPointF& p) override { WindowToImagePoint(p); }
  void ObjectToScreen(QPointF& p) override { ImageToWindowPoint(p); }
  void ScreenToObject(TRect& r) override { WindowToImageRect(r); }
  void ObjectToScreen(TRect& r) override { ImageToWindowRect(r); }
  void ScreenToObject(QRect& r) override { WindowToImageRect(r); }
  void ObjectToScreen(QRect& r) override { ImageToWindowRect(r); }
  void ScreenToObject(QRectF& r) override { WindowToImageRect(r); }
  void ObjectToScreen(QRectF& r) override { ImageToWindowRect(r); }
  void ScreenToObject(FPoint& p) override { WindowToImagePoint(p); }
  void ObjectToScreen(FPoint& p) override { ImageToWindowPoint(p); }
  void ScreenToObject(TPoint& p) override { WindowToImagePoint(p); }
  void ObjectToScreen(TPoint& p) override { ImageToWindowPoint(p); }
  void ScreenToObject(FRect& r) override { WindowToImageRect(r); }
  void ObjectToScreen(FRect& r) override { ImageToWindowRect(r); }
  using TCoordinateMapper::ObjectToScreen;
  double ScreenToObjectX(double x) override;
  double ScreenToObjectY(double y) override;
  double ObjectToScreenX(double x) override;
  double ObjectToScreenY(double y) override;
  int ScreenToObjectX(int x) override;
  int ScreenToObjectY(int y) override;
  int ObjectToScreenX(int x) override;
  int ObjectToScreenY(int y) override;

  QRect GetImageWindowRect() override { return imageRect; }
  float GetMagnification() override { return static_cast<float>(magnification); }
  bool GetImageCalibration(float& scaleX, int32_t& unitKind) override;

  // Capture of the client area at even width and height.
  QImage qImage();
  QPixmap* getPixmap() override;
  QByteArray getPixels();

  void AddObject(TObject* object) override;
  void DoUpdate() override;
  void UpdateImage(bool recompute);
  // Asks Save / Discard / Cancel for a modified image; true when it may close.
  bool AttemptClose() override;
  bool ListenToMessage(TMessage& message) override;
  using TListener::ListenToMessage;
  void SetupMenuCallBacks() override;
  // Every tool, the image window's own selections and line trace included.
  void SetToolButtons() override;

  // TImageWindowLink.
  QString WindowTagText() const override { return QString::fromLatin1(windowTag); }
  void SetWindowImage(TImage* newImage) override;
  void StartMovieRecording(const QString& path) override { startRecording(path); }

  // Power spectrum of the image, or of its part inside an image rectangle
  // (clipped to the image); a new image owned by the caller, null when the
  // rectangle holds no pixel.
  static TImage* PowerSpectrumOf(TImage* source, const TRect* rect);
  // The selection's rectangle in image pixels, clipped to the image; false
  // without a selection or when nothing of it lies on the image.
  bool SelectionImageRect(TRect& rect);
  // Broadcasts 'Lfft' with the power spectrum of the selection (or of the
  // whole image) when a listener accepts it; deletes it afterwards.
  void SendPowerSpectrum();
  // Broadcasts 'chsl' with this window as payload.
  void BroadcastSelectionChanged();
  // After the selection was deleted: 'chsl', then 'Lfft' with no payload when
  // a listener accepts it.
  void BroadcastSelectionDeleted();
  // Saves the image to a path chosen in a dialog by its suffix; true when a
  // file was written.
  bool SaveImageToPath(const QString& path);

  // Mouse helpers (pointer tool, magnifying glass, hand).
  void DoMouseDownPointerTool(QMouseEvent* event);
  void DoMouseMovedPointerTool(QMouseEvent* event);
  void DoMagnifyingGlass(QPoint& point);
  void DoHandTool(QPoint& point);

  // Movie of a stack's slices.
  void startRecording(QString path);
  void stopRecording();
  // The frame size fixed when the recording started.
  QSize recordFrameSize;

 signals:
  void selectionChanged(TImageWindow* window);
  void maskChanged(TImageWindow* window);

 public slots:
  void on_actionSelectionChanged(TImageWindow* source);
  void on_actionMaskChanged(TImageWindow* source);
  void on_actionEditMenuAboutToShow() override;
  void on_actionFileMenuAboutToShow() override;
  void doCommandClose() override;
  void doCommandClear() override;
  void doCommandCut() override;
  void doCommandPaste() override;
  void doCommandSelectAll() override;
  void doCommandPrint() override;
  void doCommandCopy() override;
  void doCommandSave() override;
  void doCommandSaveAs() override;
  void doCommandDuplicate() override;
  void doEditImage();
  void doCommandThresholdVolume();
  void doSetGrayScalePalette();
  void doSetBlackBodyPalette();
  void doSetRainbowPalette();
  void doResetIndexedPalette();
  void doSetRGB();
  void displayImageModulus();
  void displayImagePhase();
  void displayImageModulusSquare();
  void displayImageRealPart();
  void displayImageImaginaryPart();
  void extractImageModulus();
  void extractImagePhase();
  void extractImageModulusSquare();
  void extractImageRealPart();
  void extractImageImaginaryPart();
  void recordNextVideoFrame();
  // The Image menu (ImageMenuCommands.cpp): its refresh, and the transforms of
  // the selection (or the whole image), each opening a new window.
  void on_actionImageMenuAboutToShow();
  void doFFT();
  void doInverseFFT();
  void doInvert();
  void doPowerSpectrum();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void Construct(int contentWidth, int contentHeight, const QString& title, bool bindImage);
  // Draws the image, the display list and the selection with one painter.
  void DrawContent(QPainter& painter);
  // Opens the extracted real copy of the image under a name prefix.
  void ExtractImage(int operation, const char* prefix);
  void SetComplexDisplayMode(int mode);
  // Save or Save As of the commands; true when a file was written.
  bool SaveImage(bool askPath, bool saveAs);
  // Replaces the image by a received one (or takes its pixels when the widths agree).
  void TakeReceivedImage(TImage* received);
  void DeleteOwnedImage();
  // The resize fitting for a new client size.
  void FitToClient(QSize size);
  // Widens the window to its menu bar's full width (the image keeps its zoom).
  void WidenForMenuBar();
  // Keeps the whole window, frame, menu bar and status line included, on the
  // screen it opens on: a smaller magnification where it is too big, then a
  // move where it runs over an edge.
  void KeepWholeOnScreen();
  // Moves the window, framed by `frame`, inside `area` (its size as it is).
  void MoveFrameInside(const QRect& area, const QMargins& frame);

 public:
  // The status line: the slice or section shown of a stack or volume, and the
  // length of a ruler or line being drawn or moved.
  void ShowPositionStatus();
  void ShowLineStatus(TObject* object);
  void ShowStatus(const QString& text);
  QString StatusText() const;

 private:
  bool closeAtOnce = false;  // Option-close: no question
  QString statusLine;        // what the status line shows when no tip covers it
  friend class TImageWindowView;
};

// The image of the window (image, table or graph) tagged so ("a3" finds A3); null when none.
TImage* FindImageWithWindowTag(const char* tag);
// The image of the window whose image is so named, case ignored; null when none.
TImage* FindImageWithWindowName(const char* name);
// Hooks the image stack's display calls; they show nothing.
void DrawImageDisplaySettings(TImage* image, bool show);
// The screen area new windows fit into: the available geometry of the screen
// at the point (the primary screen's when none is there), or the area given
// here (an empty one restores the screens').
void SetImageWindowScreenArea(const QRect& area);
QRect ImageWindowScreenArea(QPoint at = QPoint(-1, -1));
// Side below which a new window shows its image magnified by a whole factor.
constexpr int kSmallestShownSide = 256;

// WriteObjectInfo(TObject*) is core's (core/TObjectWindow.h).
// A 512 x 512 histogram of 10^6 Gaussian displacements of rms 30, shown.
void TestGaussianRandomNumbers();
