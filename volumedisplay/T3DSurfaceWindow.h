#pragma once
// The "iso-level surfaces" window: the sample-surface view alone, its model
// chosen from the context menu, its picture saved or copied.

#include <QImage>

#include "app/TWindow.h"

class GL_Widget;
class QMenu;

class T3DSurfaceWindow : public TWindow {
  Q_OBJECT

 public:
  explicit T3DSurfaceWindow(unsigned int n);
  QImage qImage();
  GL_Widget* surfaceWidget() const { return widget; }
  // The context menu: "Model" with the eight surfaces (the caller owns it).
  QMenu* makeContextMenu();

 public slots:
  void doCommandCopy() override;
  void doCommandSaveScreen() override;
  void PT1() { PT(1); }
  void PT2() { PT(2); }
  void PT3() { PT(3); }
  void PT4() { PT(4); }
  void PT5() { PT(5); }
  void PT6() { PT(6); }
  void PT7() { PT(7); }
  void PT8() { PT(8); }
  void PR1();
  void PR2();
  void PG1();
  void PG2();
  void PJ1();
  void PJ2();
  void BL1();
  void BL2();

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void PT(int k);
  GL_Widget* widget;
};
