#pragma once
// Small clickable widgets of the pickers. TClickableMap shows a picture laid
// out as a grid of equal cells, turns a mouse press into the index of the cell
// under it and outlines the selected cell. TClickableLabel is the same map as a
// separate class (both are TGridLabels); TClickableFrame (app/GeneralDialogs.h, shared with the
// general dialogs) reports presses and draws a blue outline; TSelectableFrame
// draws nothing at all.

#include <QFrame>
#include <QLabel>

#include "app/GeneralDialogs.h"

class QMouseEvent;
class QPaintEvent;

// What the map and its sibling label share: a picture's grid geometry, the cell
// under a press and the outline of the selected cell.
class TGridLabel : public QLabel {
  Q_OBJECT

 public:
  explicit TGridLabel(QWidget* parent = nullptr);

  // The cell index under p (label pixels), -1 outside the grid.
  virtual int mapIndex(QPoint p);

  int cellWidth = 57;
  int cellHeight = 23;
  int gridLeft = 6;
  int gridTop = 14;
  int cellCount = 27;
  int selectedCell = 0;  // outside 0..cellCount-1: nothing outlined
  int gridRows = 6;
  int gridColumns = 5;

 signals:
  void clicked(int index);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
};

class TClickableMap : public TGridLabel {
  Q_OBJECT

 public:
  explicit TClickableMap(QWidget* parent = nullptr);
};

class TClickableLabel : public TGridLabel {
  Q_OBJECT

 public:
  explicit TClickableLabel(QWidget* parent = nullptr);
};

class TSelectableFrame : public QFrame {
  Q_OBJECT

 public:
  explicit TSelectableFrame(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};
