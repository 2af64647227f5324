#pragma once
// The small controls of the volume display window: the look-up curve, colour
// strips (one of them rotatable by dragging), the control dock and a colour
// button.

#include <QColor>
#include <QDockWidget>
#include <QFrame>
#include <QList>
#include <QPoint>
#include <QToolButton>
#include <QWidget>

class QPainter;

// The grey-level mapping of a contrast and a brightness drawn over a fixed
// 32-bar histogram.
class TLUTDisplay : public QWidget {
  Q_OBJECT

 public:
  int histogram[32] = {};
  float contrast = 1.0f;
  float brightness = 0.5f;
  QPoint lastMouse;
  QPoint pressMouse;

  explicit TLUTDisplay(QWidget* parent = nullptr);

  // The curve's end points in widget coordinates for the current size.
  QLine curveLine() const;

 public slots:
  void setContrastValue(int v);
  void setBrightnessValue(int v);
  void invertContrast();
  void resetLUT();

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void paintEvent(QPaintEvent*) override;
};

// An older twin of TLUTDisplay whose setters do nothing; drawn with the
// painter's own pen over the whole widget.
class TLookupDisplayWidget : public QWidget {
  Q_OBJECT

 public:
  int histogram[32] = {};
  float contrast = 1.0f;
  float brightness = 0.5f;
  QPoint lastMouse;
  QPoint pressMouse;

  explicit TLookupDisplayWidget(QWidget* parent = nullptr) : QWidget(parent) {}
  void draw(QPainter& p);
  void drawHistogram(QPainter& p);

 public slots:
  void setContrastValue(int) {}
  void setBrightnessValue(int) {}

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void paintEvent(QPaintEvent*) override;
};

// Draws a colour table as bands: vertical strips with the last entry on top,
// horizontal ones with the first on the left. A rotatable strip turns its
// colours when dragged; the source table itself never changes.
class TColorTableFrame : public QFrame {
  Q_OBJECT

 public:
  const QList<unsigned int>* sourceTable = nullptr;  // the caller's, kept alive by it
  QList<unsigned int> shown;
  QList<int> indexMap;
  bool rotatable = false;
  QPoint lastMouse;

  explicit TColorTableFrame(QWidget* parent = nullptr) : QFrame(parent) {}
  // Shows the table from its start (undoes any rotation); the caller repaints.
  void setColorTable(const QList<unsigned int>* table);
  const QList<unsigned int>& shownColors() const { return shown; }
  // Band rectangles as painted (inclusive corners), in band order.
  QList<QRect> bandRects() const;

 signals:
  void colorTableEntriesChanged();

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void paintEvent(QPaintEvent*) override;
};

class TImageControlDockWidget : public QDockWidget {
  Q_OBJECT

 public:
  explicit TImageControlDockWidget(QWidget* parent = nullptr) : QDockWidget(parent) {}

 protected:
  void paintEvent(QPaintEvent* e) override;
};

// A button showing a colour that can pick another through the colour dialog.
class TColorPushButton : public QToolButton {
  Q_OBJECT

 public:
  QColor color;

  explicit TColorPushButton(QWidget* parent = nullptr) : QToolButton(parent) {}
  void setColor(QColor c) { color = c; }

 public slots:
  void doClicked();

 protected:
  void paintEvent(QPaintEvent* e) override;
};
