#pragma once
// TInterfaceWindow ("IntW"): the document window of one interface, a bicrystal
// of crystals A and B. The twin of the cross-section window with the commands
// of the two grains: Edit, More Options, the precipitates, the previews and
// the lattices of A and B.

#include <QDockWidget>

#include "interfacewindow/TSectionWindow.h"

class TInterface;
class TInterfaceDrawingArea;

// The control strip and its dock: classes of their own and nothing more.
class TInterfaceControlPane : public QWidget {
  Q_OBJECT
 public:
  explicit TInterfaceControlPane(QWidget* parent = nullptr) : QWidget(parent) {}
};

class TInterfaceControlDockWidget : public QDockWidget {
  Q_OBJECT
 public:
  TInterfaceControlDockWidget(const QString& title, QWidget* parent) : QDockWidget(title, parent) {}
};

class TInterfaceWindow : public TSectionWindow {
  Q_OBJECT

 public:
  TInterfaceDrawingArea* drawingArea = nullptr;
  TInterface* interfaceObject = nullptr;  // owned (as the model)

  TInterfaceWindow(TInterface* interface, TCommander* commander = nullptr);
  bool IsInterfaceWindow() const override { return true; }
  void GetObjectSize(float* w, float* h) override;
  QRect GetImageWindowRect() override;
  // "Interface between A : B" and W, H, D; the window's first text has a
  // blank before W, the commands' texts a line feed.
  QString InfoText(bool lineFeed) const;
  void Repaint() override;

 public slots:
  void doCommandCreateAPrecipitate() override;
  void doCommandCreateBPrecipitate() override;
  void doCommandDimCrystalAInSelection();
  void doCommandDimCrystalBInSelection();
  void doCommandInterfaceOptions();
  void doCommandInterfaceEdit();
  void doCommandCreateCrystal() override;
  void doSetReciprocalLatticeOptionsCrystalA();
  void doSetReciprocalLatticeOptionsCrystalB();

 protected:
  // The window's own display objects: the press goes to the current one
  // first; drags move, copy (Option), turn or pan (rotate tool) it, or drag
  // the selection shapes. Repaints never activate the window.
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void MakeLattices() override;
  QSize ScreenPictureSize() const override;

 private:
  // One copy per Option-drag, not one per move: set when made, cleared on press and release.
  bool copiedDuringDrag = false;
  void Precipitate(bool crystalA);
  void DimCrystal(bool crystalA);
  void LatticeOptions(TCrystal* crystal);
  // After the interface was rebuilt: refit, drop the selection, tell.
  void Rebuilt();
};

// Opens an interface in a new window titled "Interface A-B"; the window owns
// it. Returns the window.
TInterfaceWindow* ShowInterface(TInterface* interface);
