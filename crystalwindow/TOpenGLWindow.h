#pragma once
// A plain main window around one TOpenGLWidget showing a crystal: the view as
// central widget, an empty menu bar and a status bar.

#include <QMainWindow>

class QMenuBar;
class QStatusBar;
class TCrystal;
class TOpenGLWidget;

// The window's form: what setupUi builds and names.
struct TOpenGLWindowForm {
  TOpenGLWidget* centralwidget = nullptr;
  QMenuBar* menubar = nullptr;
  QStatusBar* statusbar = nullptr;
  void setupUi(QMainWindow* window);
};

class TOpenGLWindow : public QMainWindow {
  Q_OBJECT

 public:
  // Shows `crystal` (not owned) when given; the crystal's window becomes this one.
  explicit TOpenGLWindow(TCrystal* crystal, QWidget* parent = nullptr);
  ~TOpenGLWindow() override;

  TOpenGLWindowForm* ui = nullptr;  // owned
  TOpenGLWidget* glWidget = nullptr;  // the central widget
};
