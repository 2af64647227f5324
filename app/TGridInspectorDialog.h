#pragma once
// TGridInspectorDialog: the one, non-modal inspector of a background grid (TGrid).
// Least form: it holds the inspected grid and follows the global pointer.

#include <QDialog>

#include "core/TGrid.h"

class TGridInspectorDialog;

// The inspector in existence, or null; there is at most one.
inline TGridInspectorDialog* gGridInspectorDialog = nullptr;

class TGridInspectorDialog : public QDialog, public TGridInspector {
 public:
  explicit TGridInspectorDialog(TGrid* g = nullptr, QWidget* parent = nullptr) : QDialog(parent), grid(g) {
    gGridInspectorDialog = this;
    TGridInspector::current = this;
  }
  ~TGridInspectorDialog() override {
    if (gGridInspectorDialog == this) gGridInspectorDialog = nullptr;
    if (TGridInspector::current == this) TGridInspector::current = nullptr;
  }
  // Binds the inspector to another grid; null unbinds it.
  virtual void setGrid(TGrid* g) { grid = g; }
  TGrid* inspectedGrid() const override { return grid; }
  void gridGone() override {
    setGrid(nullptr);
    hide();
  }

 protected:
  TGrid* grid = nullptr;  // not owned
};
