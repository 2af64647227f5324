#pragma once
// TGridInspectorDialog: the one, non-modal inspector of a background grid (TGrid).
// Least form: it holds the inspected grid and follows the global pointer. Kept
// header-only with inline members and a virtual setGrid so that core (~TGrid)
// can reach it without linking app.

#include <QDialog>

class TGrid;
class TGridInspectorDialog;

// The inspector in existence, or null; there is at most one.
inline TGridInspectorDialog* gGridInspectorDialog = nullptr;

class TGridInspectorDialog : public QDialog {
 public:
  explicit TGridInspectorDialog(TGrid* g = nullptr, QWidget* parent = nullptr) : QDialog(parent), grid(g) {
    gGridInspectorDialog = this;
  }
  ~TGridInspectorDialog() override {
    if (gGridInspectorDialog == this) gGridInspectorDialog = nullptr;
  }
  // Binds the inspector to another grid; null unbinds it.
  virtual void setGrid(TGrid* g) { grid = g; }
  TGrid* inspectedGrid() const { return grid; }

 protected:
  TGrid* grid = nullptr;  // not owned
};
