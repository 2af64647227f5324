#pragma once
// TSectionWindow: what the cross-section and the interface windows share. A
// document window around a section drawing area with an info dock on the left,
// a control strip at the bottom (layer selector and a one-line info display),
// a private atom clipboard, the rotation animation, movies and screen captures,
// the commands both windows answer and their menu refresh. The window owns its
// model; the two kinds differ in the hooks below.

#include <QList>
#include <QSize>
#include <QString>
#include <memory>

#include "app/TWindow.h"
#include "crystal/TCrystal.h"
#include "crystal/TCrystalObject.h"
#include "drawing/TSectionDrawingAreaBase.h"

class QComboBox;
class QDockWidget;
class QLabel;
class QPlainTextEdit;
class QTimer;
class TMovieFrameSink;
class TSectionModel;
struct TAtom;

class TSectionWindow : public TWindow,
                       public TSectionWindowLink,
                       public TCrystalDialogMaker,
                       public TAtomClipboardHolder {
  Q_OBJECT

 public:
  // Animation and movie state.
  bool animating = false;
  int animationAxis = kRotYAxis;
  QTimer* animationTimer = nullptr;  // child of the window
  QTimer* recordingTimer = nullptr;  // child of the window
  bool recording = false;
  int frameCounter = 0;
  int frameCount = 120;
  std::unique_ptr<TMovieFrameSink> movieRecorder;
  QSize movieFrameSize;

  QPlainTextEdit* infoText = nullptr;
  QDockWidget* infoDock = nullptr;
  QDockWidget* controlDock = nullptr;
  QWidget* controlStrip = nullptr;
  QComboBox* layerSelector = nullptr;
  QLabel* infoCaption = nullptr;
  QLabel* infoLine = nullptr;
  QList<TAtom*> atomClipboard;  // owned copies

  ~TSectionWindow() override;

  TSectionModel* Model() const { return model; }
  TSectionDrawingAreaBase* Area() const { return area; }
  virtual bool IsInterfaceWindow() const = 0;
  bool IsFront() const { return gFrontWindow == this; }

  // The layer selector from the model's layer names (entry 0 all layers).
  void SetLayers();
  void updateLayerSelector(int layer);  // -1 all layers
  // Info output: the dock when shown, else the strip (tabs four blanks, line
  // feeds blanks, at most 255 characters).
  void WriteInfo(const char* text) override;
  virtual void WriteInfo(const QString& text);
  // The text shown in the strip, for a text written while the dock is hidden.
  static QString StripText(const QString& text);

  // TAtomClipboardHolder: the window's clipboard of the delete-atom tool.
  void addAtomToClipboard(TAtom* atom) override;
  void clearAtomClipboard() override;
  QList<TAtom*>* getAtomsFromClipboard() override;
  void printAtomClipboard() override;
  bool isAtomClipboardEmpty() override { return atomClipboard.isEmpty(); }

  // TCrystalDialogMaker
  QWidget* createBondsDialog(TCrystalObject* object) override;
  QWidget* createSiteBrowser(TCrystalObject* object) override;

  // TSectionWindowLink
  void ClickSelect() override { TWindow::ClickSelect(); }
  void AreaMousePress(QMouseEvent* event) override;
  bool IsAnimating() override { return animating; }
  void StartAnimating(TypeRotAxis axis) override { startAnimating(axis); }
  void StopAnimating() override { stopAnimating(); }
  void UpdateLayerSelector(int comboIndex) override;
  void RefreshSectionMenu() override { on_actionInterfaceOptionsMenuAboutToShow(); }

  float GetMagnification() override;
  void SetToolButtons() override;
  bool guidesAreShown() const;
  void showGuides(bool shown);

  // The model drawn into an image of the drawing area's size (each side
  // rounded down to an even number), four bytes per pixel.
  QImage qImage();

  // Animation and movies.
  void startAnimating(TypeRotAxis axis);
  void stopAnimating();
  void startRecording(const QString& path);
  void stopRecording();
  // The suggested folder of the file dialogs.
  static QString OpenDirectory();

  // Repaints the drawing area (an interface window also its frame).
  virtual void Repaint();

 public slots:
  void on_actionFileMenuAboutToShow() override;
  void on_actionEditMenuAboutToShow() override;
  void on_actionViewMenuAboutToShow() override;
  void on_actionCommandsMenuAboutToShow() override;
  void on_actionDisplayOptionMenuAboutToShow() override;
  void on_actionDisplayStyleMenuAboutToShow() override;
  void on_actionInterfaceOptionsMenuAboutToShow() override;
  void on_actionWindowsMenuAboutToShow() override;

  void doCommandRandomizeAtoms() override;
  void doCommandToggleShadeAtoms() override;
  void doCommandToggleDrawAntiAliased() override;
  void doCommandToggleConstrainClicks() override;
  void doCommandSaveAsXYZFile() override;
  void doCommandSaveViewAsXYZFile() override;
  void doCommandCutAtoms() override;
  void doCommandCutAtomsOutside() override;
  void doCommandCopyAtoms() override;
  void doCommandPasteAtoms() override;
  void doCommandMergeAtoms() override;
  void doCommandDrawBallAndSticks() override;
  void doCommandDrawWireFrame() override;
  void doCommandDrawSpaceFilling() override;
  void doCommandToggleDrawUnitCellOutline() override;
  void doCommandToggleDrawLabels() override;
  void doCommandToggleShowBonds() override;
  void doCommandEditBonds() override;
  void doCommandLoadBackgroundImage() override;
  void doCommandRemoveBackgroundImage() override;
  void doCommandSaveUnitCell();
  void doCommandSliceUnitCellToFiles();
  void doCommandDrawBondsNotInVisibleLayer() override;
  void doCommandOutlineAtomsNotInLayer() override;
  void doCommandScaleBackgroundImage() override;
  void doCommandSelectAtomsInSelection() override;
  void doCommandSelectAll() override;
  void doCommandDimAtomsInSelection() override;
  void doCommandDimAtomsNotInSelection() override;
  void doCommandViewRealLattice() override;
  void doCommandViewReciprocalLattice() override;
  void doCommandViewRealAndReciprocalLattice() override;
  void doCommandToggleShowGrid() override;
  void doCommandEditGrid() override;
  void doCommandShowGuides() override;
  void doCommandDeselectAllAtoms() override;
  void doCommandRemoveAnnotations() override;
  void doCommandNewInterface() override;
  void doCommandViewSiteProperties() override;
  void doCommandEditSiteProperties() override;
  virtual void doCommandCreateCrystal() = 0;
  void doCommandShowDefinedUnitCell();
  void doCommandCreateMovie() override;
  void doCommandSaveScreen() override;
  void doCommandCopy() override;
  void doCommandPaste() override;
  void doCommandDuplicate() override;
  void doCommandUndo() override;
  void dockWidgetAreaChanged(Qt::DockWidgetArea area);
  void animate();
  void recordNextVideoFrame();
  void doCommandCreateCrystalFromAtomsInSelection();

 protected:
  TSectionWindow(TSectionModel* model, TSectionDrawingAreaBase* area, uint32_t kind, TCommander* commander);
  // Builds the docks, the strip and binds the model (after the area exists).
  void BuildWindow(int stripHeight, bool textMaxWidth);
  void resizeEvent(QResizeEvent* event) override;
  // Keeps the drawing area's sides even whenever the layout resizes it.
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent*) override {}
  // Places the info line in the strip.
  void PlaceInfoLine();
  // The picture of Save Window As Image.
  virtual QSize ScreenPictureSize() const;
  // The reciprocal lattices the View menu's lattice modes make.
  virtual void MakeLattices() = 0;
  // Copies the model (Duplicate, Copy).
  TSectionModel* CopyModel() const;
  // Undims and drops the area's 3D selection.
  void DropSelection();

  TSectionModel* model = nullptr;          // owned
  TSectionDrawingAreaBase* area = nullptr;  // child widget

 private:
  void ViewLattice(int mode);
  void CutOrCopy(bool cut, bool inside, bool useSelectedAtoms);
  void RepaintFrameOnly();
};
