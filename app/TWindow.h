#pragma once
// TWindow: the document-window base (a QMainWindow and a TListener) with its
// four-character kind code, display list, pan/zoom coordinate mapping, default
// mouse, wheel and key handling, close rules, cascade placement and the virtual
// command and menu refresh operations that every window kind overrides. Objects
// and crystals reach it through the interfaces core declares (TCoordinateMapper,
// TObjectWindow).

#include <QList>
#include <QMainWindow>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QTransform>
#include <cstdint>

#include "core/FourCC.h"
#include "core/TCommander.h"
#include "core/TCoordinateMapper.h"
#include "core/TObjectWindow.h"

class QAction;
class QDockWidget;
class QPainter;
class QPrinter;
class TDisplayObjectList;
class TDrawingArea;
class TObject;
class TWindow;
class TWindowList;

// Brightness of a window's background as the last paint found it.
enum BackgroundMode : int { kLightBackground = 0, kDarkBackground = 1 };

// The window that receives menu commands; null when no document window is in front.
extern TWindow* gFrontWindow;
// Every document window, newest at the head.
extern TWindowList gQuarvelDocuments;
// Every document window in creation order (quitting walks it).
extern QList<TWindow*> qWindowList;

// The modifier keys held at this moment, asked of the platform: a flag
// remembered from an earlier key (a capital typed into a form, a key released
// in another window) must not decide what a close does.
Qt::KeyboardModifiers ModifiersNow();
// Replaces where ModifiersNow reads the keys (null: the platform). Tests under
// a display server hold keys with synthetic events the server never sees.
void SetModifiersNowSource(Qt::KeyboardModifiers (*source)());

// Cascade placement of document windows: each window is 750 x 620 at the
// current position; the next one is 20 pixels further right and down, starting
// again at x 150 after one placed at x >= 941 and at y 90 after one at y >= 681.
inline constexpr int kWindowWidth = 750;
inline constexpr int kWindowHeight = 620;
inline constexpr int kCascadeStep = 20;
inline constexpr int kCascadeWrapX = 941;
inline constexpr int kCascadeWrapY = 681;
inline constexpr int kCascadeRestartX = 150;
inline constexpr int kCascadeRestartY = 90;
// The position that follows one window placed at p.
QPoint NextCascadePosition(QPoint p);


// The page transform that prints a window of the given size centred on the
// page, filling it with the window's aspect kept (page and paper in device pixels).
QTransform WindowPrintTransform(const QRectF& page, const QRectF& paper, QSize window);

// File > Save Window As Image: asks "Save Screen As" for a TIFF, PNG or JPEG
// file, proposing `proposed`, and writes the picture `render` makes; a name
// without suffix gets the chosen format's. False when cancelled or not written.
bool SaveScreenPicture(const QString& proposed, const std::function<QPixmap()>& render);

// Zoom tool factors by the press's modifiers and the wheel's factor for an
// angle delta (one notch = 120 -> 1.2^0.5).
double ZoomToolFactor(bool option, bool shift);
double WheelZoomFactor(int angleDelta);

class TWindow : public QMainWindow, public TListener, public TCoordinateMapper, public TObjectWindow {
  Q_OBJECT

 public:
  bool shiftDown = false;
  bool optionDown = false;
  bool controlDown = false;
  uint32_t kind = FourCC("wind");
  bool modified = false;  // kept by window kinds with a document; the base never reads it
  BackgroundMode backgroundMode = kLightBackground;
  double magnification = 1.0;
  double panX = 0.0, panY = 0.0;
  bool leftButtonDown = false;
  bool rightButtonDown = false;
  bool doubleClicked = false;
  QPoint lastMousePoint;
  QPoint currentMousePoint;
  QDockWidget* leftDock = nullptr;
  QDockWidget* rightDock = nullptr;
  QDockWidget* topDock = nullptr;
  QDockWidget* bottomDock = nullptr;
  TObject* selectedObject = nullptr;         // not owned
  TDisplayObjectList* displayList = nullptr;  // owned; made by the first AddObject
  // The 2D selection shape shown in the window, made by window kinds; deleted
  // by the base only when a key cuts it.
  TObject* currentSelection = nullptr;
  TDrawingArea* drawingArea = nullptr;
  QAction* windowsMenuAction = nullptr;  // owned by the application object

  explicit TWindow(TCommander* commander = nullptr);
  ~TWindow() override;

  // The title as menus, dialogs and file names use it: without the "[*]" that
  // lets a document window mark its unsaved changes in the title bar.
  QString windowTitle() const;

  uint32_t GetWindowKind() const override { return kind; }
  // Appends the text and a line feed to the log; a null text only the line feed.
  void WriteInfo(const char* text) override;
  void DoUpdate() override { update(); }
  // Crystal windows shade with their starting light until they give their own.
  bool GetShadingLight(float light[3]) override;
  int GetWindowMode() override { return backgroundMode; }

  virtual void CloseWindow();
  // Whether the window may close; window kinds with a document ask here.
  virtual bool AttemptClose() { return true; }
  virtual void SetToolButtons();
  using TListener::ListenToMessage;
  bool ListenToMessage(TMessage&) override { return false; }
  // A new picture of the window owned by the caller; the base has none.
  virtual QPixmap* getPixmap() { return nullptr; }
  virtual float GetMagnification() { return static_cast<float>(magnification); }
  virtual QRect GetImageWindowRect() { return QRect(0, 0, width(), height()); }
  virtual void GetObjectSize(float* w, float* h);
  virtual void ResetPanAndZoom();

  // TCoordinateMapper: screen = object x magnification + (panX, panY).
  QPointF MapperOrigin() override { return QPointF(panX, panY); }
  double MapperMagnification() override { return GetMagnification(); }

  virtual bool ShiftKeyDown() { return shiftDown; }
  virtual bool OptionKeyDown() { return optionDown; }
  virtual bool ControlKeyDown() { return controlDown; }
  // Adds the object at the front of the display list and selects it.
  virtual void AddObject(TObject* obj);
  virtual void SetupMenuCallBacks();
  // Opens a structure file in a new crystal window and records it among the
  // recent files; false when nothing opened.
  virtual bool loadFile(QString path);
  // Records the path among the recent files and lets the front window refresh the menu.
  virtual void setCurrentFile(const QString& path);
  // Refills the Open Recent entries; only the front window does it.
  void updateRecentFileActions();
  static QString strippedName(const QString& path);

  void SelectAllObjects();
  void DeselectAllObjects();
  void DeleteSelectedObjects();
  void ShiftSelectedObjects(short dx, short dy);
  void SelectObjectsInRect(TRect& r);
  bool IsAnyObjectSelected();
  void DrawObjects(QPainter& p);
  // Makes this window the front window when it is not.
  void ClickSelect();
  // Runs the ten menu refresh operations when this window is in front.
  void SetMenuItems();
  // Prints the window onto the printer: centred, filling the page, its aspect kept.
  void RenderToPrinter(QPrinter* printer);
  // The selection shape's own inside test (flag true); window kinds with
  // selection shapes answer it, the base has none.
  virtual bool SelectionContainsPoint(QPoint&) { return false; }
  // True while a close that was already approved runs (the close rule skips the question).
  bool CloseApproved() const { return closeApproved; }
  // The modifier keys that decide a close of this window: those held now;
  // none while another window asks it to close, or when Command-W chose it.
  Qt::KeyboardModifiers CloseModifiers() const;
  // Closes each window still open by its own rule (the keys held now are not
  // theirs); false at the first that refuses.
  static bool CloseEachByItsOwnRule(const QList<QPointer<QWidget>>& windows);

 // The other update overloads stay those of QWidget.
  using QMainWindow::update;

 signals:
  void backgroundModeChanged(BackgroundMode mode);

 public slots:
  void bringToFront();
  virtual void activateWindow();
  // Opens the path of the recent-file action that sent the signal.
  virtual void openRecentFile();
  virtual void exit();
  virtual void handleBackgroundChanged(BackgroundMode mode) { backgroundMode = mode; }
  // Activates the window when it is not active, then repaints it.
  virtual void update();

  // Command operations, first run.
  virtual void doCommandSelectAll();
  virtual void doCommandClose();
  virtual void doCommandClear() {}
  virtual void doCommandCut() {}
  virtual void doCommandPaste();
  virtual void doCommandPrintSetup() {}
  virtual void doCommandPrint();
  virtual void doCommandCopy() {}
  virtual void doCommandSave() {}
  virtual void doCommandSaveAs() {}
  virtual void doCommandExportAs() {}
  virtual void doCommandSaveScreen();

  // Menu refresh operations; the base ones disable the document commands and
  // put back the neutral labels.
  virtual void on_actionFileMenuAboutToShow();
  virtual void on_actionEditMenuAboutToShow();
  virtual void on_actionViewMenuAboutToShow();
  virtual void on_actionCommandsMenuAboutToShow();
  virtual void on_actionDisplayOptionMenuAboutToShow();
  virtual void on_actionDisplayStyleMenuAboutToShow();
  virtual void on_actionWindowColorMenuAboutToShow();
  virtual void on_actionInterfaceOptionsMenuAboutToShow();
  virtual void on_actionWindowsMenuAboutToShow();
  virtual void on_actionCreateDiffractionPatternMenuAboutToShow();

  // Command operations, second run: window kinds override what they support.
  virtual void doCommandSaveAsXYZFile() {}
  virtual void doCommandSaveViewAsXYZFile() {}
  virtual void doCommandSaveAsCIFFile() {}
  virtual void doCommandCutAtoms() {}
  virtual void doCommandCutAtomsOutside() {}
  virtual void doCommandCopyAtoms() {}
  virtual void doCommandPasteAtoms() {}
  virtual void doCommandMergeAtoms() {}
  virtual void doCommandToggleShowGrid() {}
  virtual void doCommandEditGrid() {}
  virtual void doCommandShowGuides() {}
  virtual void doCommandNewInterface();
  virtual void doCommandNewCrossSection() {}
  virtual void doCommandMatrixPrecipitateDiffraction() {}
  virtual void doCommandCreateSurface() {}
  virtual void doCommandCreateMovie() {}
  virtual void doCommandOpenRecent() {}
  virtual void doCommandRevertToSaved() {}
  virtual void doCommandUndo() {}
  virtual void doCommandRedo() {}
  virtual void doCommandDuplicate() {}
  virtual void doCommandShowCrystalData() {}
  virtual void doCommandToggleShadeAtoms() {}
  virtual void doCommandToggleDrawAntiAliased() {}
  virtual void doCommandToggleUseOpenGL() {}
  virtual void doCommandToggleDrawZoneAxis() {}
  virtual void doCommandExtendCrystal() {}
  virtual void doCommandDrawCrystal() {}
  virtual void doCommandCreateKinematicalSADPattern() {}
  virtual void doCommandCreatePowderDiffractionPattern() {}
  virtual void doCommandCreateKinematicalCBEDPattern() {}
  virtual void doCommandScaleUnitCellVolume() {}
  virtual void doCommandToggleConstrainClicks() {}
  virtual void doCommandDrawBondsNotInVisibleLayer() {}
  virtual void doCommandOutlineAtomsNotInLayer() {}
  virtual void doCommandLoadBackgroundImage() {}
  virtual void doCommandRemoveBackgroundImage() {}
  virtual void doCommandScaleBackgroundImage() {}
  virtual void doCommandCreateOctahedralParticle() {}
  virtual void doCommandViewRealLattice() {}
  virtual void doCommandViewReciprocalLattice() {}
  virtual void doCommandViewRealAndReciprocalLattice() {}
  virtual void doSetReciprocalLatticeOptions() {}
  virtual void doCommandDeselectAllAtoms() {}
  virtual void doCommandRemoveAnnotations() {}
  virtual void doCommandRandomizeAtoms() {}
  virtual void doCommandCutAtomsInsideSelection() {}
  virtual void doCommandCutAtomsOutsideSelection() {}
  virtual void doCommandDimAtomsInSelection() {}
  virtual void doCommandDimAtomsNotInSelection() {}
  virtual void doCommandDrawAtomsInSelection() {}
  virtual void doCommandDrawAtomsNotInSelection() {}
  virtual void doCommandSelectAtomsInSelection() {}
  virtual void doCommandCreateAPrecipitate() {}
  virtual void doCommandCreateBPrecipitate() {}
  virtual void doCommandCreateTagGroup() {}
  virtual void doCommandDrawBallAndSticks() {}
  virtual void doCommandDrawWireFrame() {}
  virtual void doCommandDrawSpaceFilling() {}
  virtual void doCommandDrawNumberOfUnitCells() {}
  virtual void doCommandToggleDrawUnitCellOutline() {}
  virtual void doCommandToggleDrawOrigin() {}
  virtual void doCommandToggleDrawLabels() {}
  virtual void doCommandToggleShowBonds() {}
  virtual void doCommandEditBonds() {}
  virtual void doCommandShowPolyhedra() {}
  virtual void doCommandEditPolyhedra() {}
  virtual void doCommandEditPlane() {}
  virtual void doCommandNoBackground() {}
  virtual void doCommandBlackBackground() {}
  virtual void doCommandWhiteBackground() {}
  virtual void doCommandRedBackground() {}
  virtual void doCommandGreenBackground() {}
  virtual void doCommandBlueBackground() {}
  virtual void doCommandCustomBackground() {}
  virtual void doCommandEditSiteProperties() {}
  virtual void doCommandViewSiteProperties() {}
  virtual void doCommandViewPolyhedraProperties() {}
  virtual void doCommandFindCrystalSurface() {}
  virtual void toggleShowCrystalSurface() {}
  virtual void doCommandCreateBrillouinZone() {}
  virtual void doCommandSliceUnitCell() {}

  void toggleLeftDockVisibillity();
  void toggleBottomDockVisibillity();
  void toggleTopDockVisibillity();
  void toggleRightDockVisibillity();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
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
  void changeEvent(QEvent* event) override;

 private:
  void ToggleDock(QDockWidget* dock);
  // Rounds a mouse position to whole pixels; false when it lies outside the window.
  bool MousePoint(const QPointF& position, QPoint& p) const;
  bool closeApproved = false;
  // One copy per Option-drag: set when the drag's copy was made, cleared on release.
  bool copiedDuringDrag = false;
};

// Makes the window the front window and refreshes the menus for it.
void MakeFrontWindow(TWindow* w);
