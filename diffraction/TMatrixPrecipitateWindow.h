#pragma once
// TMatrixPrecipitateWindow ("MPWn"): the document window of one matrix and
// precipitate pattern, which it owns. White background; the pointer, rotate
// and zoom tools and the wheel act on the pattern; the context menu opens the
// common dialog or the lattice options of one crystal.

#include <QImage>

#include "app/TWindow.h"

class QMenu;
class TMatrixPrecipitateDiffractionPattern;

class TMatrixPrecipitateWindow : public TWindow {
  Q_OBJECT

 public:
  TMatrixPrecipitateDiffractionPattern* mPattern = nullptr;  // owned

  explicit TMatrixPrecipitateWindow(TMatrixPrecipitateDiffractionPattern* pattern);
  ~TMatrixPrecipitateWindow() override;

  // The window's picture on white.
  QImage qImage();
  // The context menu's entries ("Edit Common Diffraction Parameters...", then one
  // per shown crystal); each action's data is -1 for the common dialog or the
  // crystal's index. Owned by the caller.
  QMenu* ContextMenu();
  // Runs what a context-menu entry stands for.
  void RunContextAction(int choice);

  void SetToolButtons() override;
  void doCommandCopy() override;
  // The shared refresh disables Copy; this window copies its picture.
  void on_actionEditMenuAboutToShow() override;
  void on_actionViewMenuAboutToShow() override;
  void doSetReciprocalLatticeOptions() override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
};
