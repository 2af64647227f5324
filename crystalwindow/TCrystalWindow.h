#pragma once
// TCrystalWindow: the document window of one crystal. It owns the crystal and
// shows it through one renderer, the QPainter drawing area (0) or the OpenGL
// view (1), switchable at any time; it keeps the light values across switches,
// the background colour, a per-window atom clipboard, the Draw Crystal record
// and the two modeless crystal dialogs it opens.
//
// The class is split over several sources by topic:
//   TCrystalWindow.cpp             construction, naming, renderer, captures,
//                                  conversions, atom clipboard, lights
//   TCrystalWindowInput.cpp        mouse, keys, wheel, resize
//   TCrystalWindowSelection.cpp    select all, background colour and image,
//                                  randomize, save window as image
//   TCrystalWindowMenus.cpp        menu refresh and display commands
//   TCrystalWindowContextMenu.cpp  the window's pop-up menu
//   TCrystalWindowCommands.cpp     crystal commands (patterns, builders, cuts)
//   TCrystalWindowFiles.cpp        save, revert, print, close rules
//   TCrystalWindowMovie.cpp        rotation animation and movie recording

#include <QImage>
#include <QList>
#include <QPointer>
#include <QString>

#include "app/TWindow.h"
#include "core/Geometry.h"
#include "core/RGBColor.h"
#include "core/TObject.h"
#include "crystal/TCrystal.h"
#include "crystal/TCrystalView.h"
#include "crystal/TLineConnect.h"
#include "dialogs/CrystalViewRecord.h"
#include "drawing/TCrystalAreaWindow.h"

class QTimer;
class TRecipLattice;
class TAtomClipboardHolder;
class TCrystalDrawingArea;
class TCrystalSurfacePlane;
class TMovieFrameSink;
class TOpenGLWidget;
struct SurfaceCreateParameters;

// Background of a crystal window; 1 to 5 take RGBblack ... RGBblue, 6 the
// window's own background colour.
enum CrystalWindowColor : int {
  kWindowColorNone = 0,
  kWindowColorBlack = 1,
  kWindowColorWhite = 2,
  kWindowColorRed = 3,
  kWindowColorGreen = 4,
  kWindowColorBlue = 5,
  kWindowColorCustom = 6
};

class TCrystalWindow;
// Every existing crystal window in order of construction.
extern QList<TCrystalWindow*> gCrystalWindowList;

// The drawing area's view of its window. Its renderer query is answered through
// CurrentRenderer, since the window uses the name RendererType for the type.
class TCrystalAreaWindowAdapter : public TCrystalAreaWindow {
 public:
  int RendererType() final { return CurrentRenderer(); }
  virtual int CurrentRenderer() = 0;
};

class TCrystalWindow : public TWindow,
                       public TCrystalAreaWindowAdapter,
                       public TCrystalGLViewHost,
                       public TCrystalGLPointMapper,
                       public TAtomClipboardHolder,
                       public TCrystalDialogMaker {
  Q_OBJECT

 public:
  enum RendererType : int { kQPainterRenderer = 0, kOpenGLRenderer = 1 };

  static int numberOfCrystalWindows;

  // ---- fields
  QString filePath;      // the path the window was built with
  QString fileBaseName;  // its complete base name; empty without a path
  QString savedAsPath;   // the file this window's Save As wrote last (absolute); Save may rewrite it
  RendererType renderer = kQPainterRenderer;
  // animation and movie state (TCrystalWindowMovie.cpp)
  bool animating = false;
  int rotationAxis = 1;      // TypeRotAxis, or 4: y, then x, then z
  QTimer* timer = nullptr;   // the one timer: animation or recording; child of the window
  bool recording = false;
  bool savedZoneAxisFlag = false;
  int frameCounter = 0;
  int frameCount = 120;
  TMovieFrameSink* recorder = nullptr;  // owned while recording
  QSize movieFrameSize;                 // the picture size the recording started with
  bool drawAntiAliased = true;
  CrystalViewRecord viewRecord;
  TOpenGLWidget* openGLWidget = nullptr;         // owned; only while the renderer is 1
  TCrystalDrawingArea* crystalArea = nullptr;    // owned; only while the renderer is 0
  QPointer<QWidget> polyhedraDialog;  // owned, modeless, made on first use
  QPointer<QWidget> planeDialog;      // owned, modeless, made on first use
  float lightPosition[4] = {-1.3f, 0.7f, 4.0f, 0.0f};
  float ambientLight[4] = {0.6f, 0.6f, 0.6f, 1.0f};
  float specularLight[4] = {0.6f, 0.6f, 0.6f, 1.0f};
  CrystalWindowColor windowColor = kWindowColorBlack;
  RGBColorF backgroundColor{0, 0, 0};
  TCrystal* crystal = nullptr;  // owned; null only in a window built from a commander
  TCrystalSurfacePlane* planeUnderConstruction = nullptr;  // owned by the crystal's object list
  QList<TAtom*> atomClipboard;  // owned copies, oldest first

  // ---- construction and naming
  TCrystalWindow(TCrystal* crystal, QString path);
  explicit TCrystalWindow(TCommander* commander);
  ~TCrystalWindow() override;
  // A title from `name` that no other crystal window has ("Si", "Si-1", ...).
  void assignWindowName(QString name);

  // ---- renderer and appearance
  virtual void setRenderer(RendererType type);
  void setWindowColor(CrystalWindowColor color);
  void WriteInfo(const char* text) override;
  void SetToolButtons() override;
  void SetupMenuCallBacks() override;
  void DoUpdate() override;
  bool IsFront() const { return gFrontWindow == this; }
  using TWindow::update;

  // ---- captures
  // The view without the zone axis.
  QImage qImage();
  QPixmap* getPixmap() override;
  // The pixel bytes of a capture taken now (32 bits per pixel, ARGB).
  QByteArray getPixels();

  // ---- conversions
  FPoint3D objectToWindowPosition(FPoint3D p) override;
  FPoint convertAngstromToScreenPixelPosition(FPoint& a) override;
  FPoint convertPointToAngstrom(QPoint& p);
  // Through the OpenGL view: a widget point relative to the picture's centre.
  FPoint convertPointToAngstrom(const QPoint& p) override;
  virtual FPoint3D ObjectToScreen(FPoint3D& p);

  // ---- TCrystalGLViewHost
  int backgroundMode() override { return windowColor; }
  void addOverlayLabel(const TOverlayLabel& label) override;

  // ---- atom clipboard (TAtomClipboardHolder)
  void addAtomToClipboard(TAtom* atom) override;
  void clearAtomClipboard() override;
  QList<TAtom*>* getAtomsFromClipboard() override;
  void printAtomClipboard() override;
  bool isAtomClipboardEmpty() override { return atomClipboard.isEmpty(); }

  // ---- TCrystalDialogMaker (TCrystalWindowMenus.cpp)
  QWidget* createBondsDialog(TCrystalObject* object) override;
  QWidget* createSiteBrowser(TCrystalObject* object) override;

  // ---- lights of the window: the window's copy, then the OpenGL view's
  void MoveLightSourceRight() override;
  void MoveLightSourceLeft() override;
  void MoveLightSourceUp() override;
  void MoveLightSourceDown() override;
  void IncreaseAmbientLight();
  void DecreaseAmbientLight();
  void IncreaseSpecularLight();
  void DecreaseSpecularLight();
  void ResetAmbientAndSpecularLight() override;
  void ResetLightSource() override;

  // ---- TCrystalAreaWindow
  bool IsRecordingMovie() override { return recording; }
  int WindowColor() override { return windowColor; }
  RGBColorF CustomWindowColor() override { return backgroundColor; }
  // TObjectWindow: the same colour for the crystal's own drawing (its texts,
  // a second OpenGL view).
  int GetWindowColor(RGBColorF* custom) override {
    if (custom && windowColor == kWindowColorCustom) *custom = backgroundColor;
    return windowColor;
  }
  int CurrentRenderer() override { return renderer; }
  bool IsAnimating() override { return animating; }
  void StartAnimating(TypeRotAxis axis) override { startAnimating(axis); }
  void StopAnimating() override { stopAnimating(); }
  void ToggleUseOpenGL() override { doCommandToggleUseOpenGL(); }

  // ---- modifier queries: the window's flags with OpenGL, else the area's
  bool ShiftKeyDown() override;
  bool OptionKeyDown() override;
  bool ControlKeyDown() override;

  // ---- animation and movie (TCrystalWindowMovie.cpp)
  void startAnimating(TypeRotAxis axis);
  void stopAnimating();
  void startRecording(QString path);
  void stopRecording();

  // ---- files (TCrystalWindowFiles.cpp)
  bool AttemptClose() override;
  // The title bar follows the crystal's modified flag (Qt's "[*]" mark).
  void ShowModifiedState();

  // ---- crystal commands (TCrystalWindowCommands.cpp); no command code
  void displayCrystalSurface(SurfaceCreateParameters* parameters);

  // ---- events (public so that tests and the OpenGL view can hand them on)
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void changeEvent(QEvent* event) override;

 public slots:
  void fileSaveTypeChanged(const QString& filter);
  void update() override;
  void doMovieUpdate(int frame) override;
  void dismissEditPolyhedra();

  // menu refresh (TCrystalWindowMenus.cpp)
  void on_actionFileMenuAboutToShow() override;
  void on_actionEditMenuAboutToShow() override;
  void on_actionViewMenuAboutToShow() override;
  void on_actionCommandsMenuAboutToShow() override;
  void on_actionDisplayOptionMenuAboutToShow() override;
  void on_actionDisplayStyleMenuAboutToShow() override;
  void on_actionWindowColorMenuAboutToShow() override;
  void on_actionInterfaceOptionsMenuAboutToShow() override;
  void on_actionCreateDiffractionPatternMenuAboutToShow() override;
  void on_actionWindowsMenuAboutToShow() override;

  // clipboard and edit (Menus), files (Files)
  void doCommandCopy() override;
  void doCommandCut() override;
  void doCommandClear() override;
  void doCommandPaste() override;
  void doCommandClose() override;
  void doCommandUndo() override;
  void doCommandSave() override;
  void doCommandSaveAs() override;
  void doCommandDuplicate() override;
  void doCommandSaveAsCIFFile() override;
  void doCommandSaveAsXYZFile() override;
  void doCommandSaveViewAsXYZFile() override;
  void doCommandRevertToSaved() override;
  void doCommandSliceUnitCell() override;
  void doCommandPrint() override;
  void doCommandSaveScreen() override;
  void doCommandExportAs() override;
  void doCommandShowCrystalData() override;
  // display toggles (Menus)
  void doCommandToggleShadeAtoms() override;
  void doCommandToggleDrawAntiAliased() override;
  void doCommandToggleUseOpenGL() override;
  void doCommandToggleDrawZoneAxis() override;
  // crystal commands (Commands)
  void doCommandExtendCrystal() override;
  void doCommandDrawCrystal() override;
  void doCommandCreateKinematicalSADPattern() override;
  void doCommandCreatePowderDiffractionPattern() override;
  void doCommandCreateKinematicalCBEDPattern() override;
  void doCommandScaleUnitCellVolume() override;
  void doCommandCreateOctahedralParticle() override;
  // background image (Selection), its scaling (Input)
  void doCommandLoadBackgroundImage() override;
  void doCommandRemoveBackgroundImage() override;
  void doCommandScaleBackgroundImage() override;
  // lattice views (Menus)
  void doCommandViewRealLattice() override;
  void doCommandViewReciprocalLattice() override;
  void doCommandViewRealAndReciprocalLattice() override;
  void doSetReciprocalLatticeOptions() override;
  // selection (Selection, Menus, Commands, Input)
  void doCommandSelectAll() override;
  void doCommandDeselectAllAtoms() override;
  void doCommandRemoveAnnotations() override;
  void doCommandCutAtoms() override;
  void doCommandCopyAtoms() override;
  // Cut Atoms and Copy Atoms follow the selection at once, so that their
  // shortcuts work before the Edit menu is opened again.
  void refreshAtomCommands();
  void doCommandCutAtomsInsideSelection() override;
  void doCommandCutAtomsOutsideSelection() override;
  void doCommandDimAtomsInSelection() override;
  void doCommandDimAtomsNotInSelection() override;
  void doCommandDrawAtomsInSelection() override;
  void doCommandDrawAtomsNotInSelection() override;
  void doCommandCreateTagGroup() override;
  // display style and switches (Menus)
  void doCommandDrawBallAndSticks() override;
  void doCommandDrawWireFrame() override;
  void doCommandDrawSpaceFilling() override;
  void doCommandDrawNumberOfUnitCells() override;
  void doCommandToggleDrawUnitCellOutline() override;
  void doCommandToggleDrawOrigin() override;
  void doCommandToggleDrawLabels() override;
  void doCommandToggleShowBonds() override;
  void doCommandEditBonds() override;
  void doCommandShowPolyhedra() override;
  void doCommandEditPolyhedra() override;
  void doCommandEditPlane() override;
  // background colours (Menus; the custom one in Selection)
  void doCommandNoBackground() override;
  void doCommandBlackBackground() override;
  void doCommandWhiteBackground() override;
  void doCommandRedBackground() override;
  void doCommandGreenBackground() override;
  void doCommandBlueBackground() override;
  void doCommandCustomBackground() override;
  // new documents from the crystal (Menus)
  void doCommandNewDocument();
  void doCommandNewInterface() override;
  void doCommandNewCrossSection() override;
  // more crystal commands (Commands), movie (Movie), sites (Menus)
  void doCommandMatrixPrecipitateDiffraction() override;
  void doCommandCreateSurface() override;
  void doCommandCreateMovie() override;
  void doCommandEditSiteProperties() override;
  void doCommandViewSiteProperties() override;
  void doCommandViewPolyhedraProperties() override;
  void doCommandFindCrystalSurface() override;
  void toggleShowCrystalSurface() override;
  void doCommandCreateBrillouinZone() override;
  void doCommandRandomizeAtoms() override;
  void activateWindow() override;
  void animate();
  void recordNextVideoFrame();
  void doCommandCreateCrystalFromAtomsInSelection();

  // What the crystal commands do once their dialog has answered; the dialogs
  // come with the crystal editing dialogs and the pattern windows.
  // Extend: the counts along a, b, c; the view is rebuilt for one cell either way.
  void extendCrystal(const short counts[3], bool accepted);
  // Draw Crystal: the view record takes the crystal's cells and plane (its
  // direction and notation stay as the dialog left them) ...
  void refreshViewRecord();
  // ... and the accepted record is applied to the crystal.
  void applyViewRecord();
  void scaleBoundingVolume(const float factors[3]);
  // The crystal takes over the edited crystal's data (the caller keeps it).
  void takeCrystalData(TCrystal* edited);
  // Cells to view along a, b, c, kept within 1 .. 32767.
  void drawNumberOfUnitCells(const int counts[3]);
  // The copy a pattern is made of, the window's crystal converted first (owned
  // by the caller), and the pattern window's title (kind 0 SAD, 1 powder, 2 CBED).
  TCrystal* patternCrystal();
  QString patternTitle(int kind) const;
  // The lattice of that pattern, with the crystal's own microscope (owned by
  // the caller).
  TRecipLattice* patternLattice(int kind);
  // The pattern command of that kind: options dialog, then the pattern's
  // window and the pointer tool; Cancel opens nothing.
  void openPatternWindow(int kind);

 protected:
  // What both constructors share before the renderer exists.
  void InitWindowState();
  // Binds the crystal to a file path: file record, window path, base name, names.
  void BindToPath(const QString& path);
  // Fills the view record from the crystal.
  void InitViewRecord();
  // The icosahedral particle builder's element becomes the crystal's first one.
  void OfferElementToBuilders();
  // Counts and lists the window, enables "New Interface...".
  void RegisterWindow();
  // Keeps the renderer widget's sides even whoever resizes it (the layout too).
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Input helpers (TCrystalWindowInput.cpp).
  void PointerPress(QMouseEvent* event, QPoint& p);
  bool PickDnaGroup(QPoint& p, bool shift);
  void PlanePress(QPoint& p, bool option);
  void FinishPlane();
  void SetZoomCursor(bool down);
  // Lights: window copy changed, then the OpenGL view's own operation.
  void StepWindowLight(float* values, int first, int count, double step);
};
