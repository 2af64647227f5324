#pragma once
// TDiffractionWindow: the document window of one simulated diffraction
// pattern, kind "DfrW". It owns its lattice, paints it, passes the mouse to
// the lattice's picking and measuring, zooms by tool and wheel and can hold
// one background image (a recorded pattern, say) drawn behind the simulation;
// an image calibrated in 1/A or 1/nm can follow the pattern's scale.

#include <QImage>
#include <QPoint>

#include "app/TWindow.h"

class TImage;
class TRecipLattice;

class TDiffractionWindow : public TWindow {
  Q_OBJECT

 public:
  TDiffractionWindow(TRecipLattice* lattice, TCommander* commander);
  ~TDiffractionWindow() override;

  TRecipLattice* mLattice;          // owned
  TImage* mBackgroundImage = nullptr;  // owned, may be null
  QPoint mBackgroundCenter;
  bool mScaleToModel = false;

  // "Info: " and the text in the status bar, until replaced.
  void WriteInfo(char const* text) override;
  void SetToolButtons() override;
  void SetupMenuCallBacks() override;
  // The window as a picture on white, without the double-diffraction overlay.
  QImage qImage();
  // Sizes a reciprocally calibrated background image to the pattern's scale,
  // centred on mBackgroundCenter; other images stay as they are.
  void scaleImageToModel();
  // Takes a new background image (replacing the old one) and places it.
  void SetBackgroundImage(TImage* image);

 public slots:
  void on_actionEditMenuAboutToShow() override;
  void doCommandEditPattern();
  void doCommandCopy() override;
  void doCommandPaste() override;
  void doCommandDuplicate() override;
  void doCommandLoadBackgroundImage() override;
  void doCommandRemoveBackgroundImage() override;
  void doCommandScaleBackgroundImage() override;
  void doCommandSaveScreen() override;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  bool RoundedPoint(const QPointF& position, QPoint& p) const;
  void Zoom(double factor);
};

// True when w is a diffraction window that holds a background image (the
// pattern then leaves its window colour out).
bool DiffractionWindowShowsBackgroundImage(const QWidget* w);
