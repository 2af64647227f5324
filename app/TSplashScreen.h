#pragma once
// The start-up picture with the running version, shown again by About, and a
// ready-made About form that nothing opens at present.

#include <QSplashScreen>
#include <QWidget>

class TSplashScreen : public QSplashScreen {
  Q_OBJECT
 public:
  explicit TSplashScreen(const QPixmap& pixmap = QPixmap(), Qt::WindowFlags flags = Qt::WindowFlags());
  TSplashScreen(QWidget* parent, const QPixmap& pixmap, Qt::WindowFlags flags = Qt::WindowFlags());

  // "Version 2.3.4 (Intel)", or empty while the version is unknown (major 0).
  static QString VersionLine();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void drawContents(QPainter* painter) override;
};

// Creates the splash from ":/Images/QuarvelScreen.png" with its top-left corner
// at (80, 40) of the screen; the caller shows it.
TSplashScreen* CreateSplashScreen();

class TAboutScreen : public QWidget {
  Q_OBJECT
 public:
  explicit TAboutScreen(QWidget* parent = nullptr);
  ~TAboutScreen() override;
};
