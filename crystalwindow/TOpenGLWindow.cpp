// The form of the OpenGL main window and its binding to a crystal.

#include "crystalwindow/TOpenGLWindow.h"

#include <QMenuBar>
#include <QStatusBar>

#include "crystal/TCrystal.h"
#include "crystalwindow/TOpenGLWidget.h"

// The view and both bars are made as children of the window, so Qt deletes them with it; the form
// only keeps plain pointers to them.
void TOpenGLWindowForm::setupUi(QMainWindow* window) {
  if (window->objectName().isEmpty()) window->setObjectName(QStringLiteral("TOpenGLWindow"));
  window->resize(800, 600);
  centralwidget = new TOpenGLWidget(window);
  centralwidget->setObjectName(QStringLiteral("centralwidget"));
  window->setCentralWidget(centralwidget);
  menubar = new QMenuBar(window);
  menubar->setObjectName(QStringLiteral("menubar"));
  menubar->setGeometry(QRect(0, 0, 800, 22));
  window->setMenuBar(menubar);
  statusbar = new QStatusBar(window);
  statusbar->setObjectName(QStringLiteral("statusbar"));
  window->setStatusBar(statusbar);
  window->setWindowTitle(QStringLiteral("MainWindow"));
  // This runs last because it looks up the window's children by object name, which must be set by
  // then.
  QMetaObject::connectSlotsByName(window);
}

TOpenGLWindow::TOpenGLWindow(TCrystal* crystal, QWidget* parent) : QMainWindow(parent), ui(new TOpenGLWindowForm) {
  ui->setupUi(this);
  glWidget = ui->centralwidget;
  if (crystal) {
    glWidget->crystal = crystal;
    crystal->SetWindow(this);
  }
}

// Only the form goes here; its widgets are the window's children and fall to the base destructor.
TOpenGLWindow::~TOpenGLWindow() { delete ui; }
