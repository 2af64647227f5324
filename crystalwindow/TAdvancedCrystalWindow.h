#pragma once
// The crystal window opened for structures: a crystal window with an Info panel
// at the bottom (collecting the window's info messages while shown) and a narrow
// Sites panel at the left, both hidden at first.

#include <QDockWidget>

#include "crystalwindow/TCrystalWindow.h"

class QPlainTextEdit;

// The content of the Sites panel: an empty placeholder 40 pixels wide.
class TAtomSitePaletteWindow : public QWidget {
  Q_OBJECT
 public:
  explicit TAtomSitePaletteWindow(QWidget* parent);
};

// The Sites panel's dock; no behaviour of its own.
class TAtomControlDockWidget : public QDockWidget {
  Q_OBJECT
 public:
  TAtomControlDockWidget(const QString& title, QWidget* parent) : QDockWidget(title, parent) {}
};

class TAdvancedCrystalWindow : public TCrystalWindow {
  Q_OBJECT

 public:
  QPlainTextEdit* infoPane = nullptr;
  TAtomSitePaletteWindow* sitePalette = nullptr;  // owned

  // Takes the crystal. With an empty path the creator names the window.
  TAdvancedCrystalWindow(TCrystal* crystal, QString path);
  ~TAdvancedCrystalWindow() override;

  // Into the Info panel while it is shown; else to the status bar and the log.
  void WriteInfo(const char* text) override;
  void setRenderer(RendererType type) override;

 public slots:
  // Front window only: the Info panel shown or hidden, the status bar the opposite.
  void toggleBottomDockVisibillity();
};
