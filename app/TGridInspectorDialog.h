#pragma once
// TGridInspectorDialog: the one, non-modal inspector of a background grid (TGrid):
// a colour swatch and a spacing slider that act on the grid at once. Only
// dragging the slider's handle writes the spacing; loading a grid sets the
// slider without writing back. The grid is not owned and may be null.

#include <QColor>
#include <QDialog>

#include "core/TGrid.h"

class TGridInspectorDialog;
class TColorButton;
class QGroupBox;
class QLabel;
class QSlider;

// The inspector in existence, or null; there is at most one.
inline TGridInspectorDialog* gGridInspectorDialog = nullptr;

class TGridInspectorDialog : public QDialog, public TGridInspector {
  Q_OBJECT

 public:
  explicit TGridInspectorDialog(TGrid* g = nullptr, QWidget* parent = nullptr);
  ~TGridInspectorDialog() override;

  // Binds the inspector to another grid and shows its colour and spacing; null
  // unbinds it and leaves the controls as they are.
  virtual void setGrid(TGrid* g);
  TGrid* inspectedGrid() const override { return grid; }
  void gridGone() override {
    setGrid(nullptr);
    hide();
  }

 public slots:
  void colorChangeRequested(QColor color);
  void spacingChanged(int value);

 protected:
  TGrid* grid = nullptr;  // not owned

 private:
  struct Form {
    QGroupBox* groupBox;
    TColorButton* colorButton;
    QLabel* label;
    QGroupBox* groupBox_2;
    QSlider* slider;
    void setupUi(TGridInspectorDialog* d);
  };
  Form* ui;
  void LoadGrid();
};
