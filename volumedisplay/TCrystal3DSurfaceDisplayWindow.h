#pragma once
// The iso-surface window of a crystal's potential: a copy of the crystal made
// one cell, its potential volume (computed on a worker by the maker the
// opener gives), the surface view with the atoms inside, a dock of controls,
// keys, a context menu, picture copy and save, and rotation movies.

#include <QColor>
#include <QFutureWatcher>
#include <QImage>
#include <functional>
#include <memory>

#include "app/TWindow.h"
#include "core/MovieTurns.h"

class QAbstractSlider;
class QLineEdit;
class QMenu;
class QTimer;
class TColorButton;
class TCrystal;
class TCrystal3DSurfaceWidget;
class TImage3D;

// The potential of a crystal (its own copy, which the maker may change); the
// caller owns the volume. Runs on a worker thread.
using TCrystalPotentialMaker = std::function<TImage3D*(TCrystal* crystal)>;

class TCrystal3DSurfaceDisplayWindow : public TWindow {
  Q_OBJECT

 public:
  TCrystal3DSurfaceDisplayWindow(TCrystal* crystal, TCrystalPotentialMaker maker, QWidget* parent = nullptr);
  // Over a volume of the caller's (copied) instead of the potential; the
  // atoms drawn are the copy's surface-detection atoms.
  TCrystal3DSurfaceDisplayWindow(TImage3D* volume, TCrystal* crystal, QWidget* parent = nullptr);
  ~TCrystal3DSurfaceDisplayWindow() override;

  // The potential volume (null until the worker is done).
  TImage3D* createCrystalPotential();
  bool potentialPending() const { return potentialWatcher.isRunning(); }
  void waitForPotential();
  int samplingInterval();
  void showMinvalue(float value);
  void showMaxvalue(float value);
  void showIsoSurfaceValue(float value);
  QPixmap* getPixmap() override;
  QImage qImage();
  unsigned char* getPixels();
  void setWindowColor(QColor colour);
  void setSurfaceColor(QColor colour);
  void updateSurfaceColorChoice(QColor& colour);
  void updateWindowColorChoice(QColor& colour);
  void startRecording(QString path);
  void stopRecording();
  // The context menu as the next right click shows it (the caller owns it).
  QMenu* makeContextMenu();

  TCrystal3DSurfaceWidget* surfaceWidget() const { return widget; }
  TImage3D* potential() const { return volume; }
  TCrystal* crystalCopy() const { return crystal; }

  int samplingStep = 4;
  int opacity = 80;
  int backgroundChoice = 5;
  int surfaceChoice = 2;
  TMovieRotation movie;
  QTimer* frameTimer = nullptr;
  bool recording = false;
  int frameCounter = 0;
  std::unique_ptr<TMovieFrameSink> recorder;

 public slots:
  void generateIsoSurface();
  void setOpacity(int value);
  void windowColorChanged(QColor color);
  void colorChanged(QColor color);
  void on_actionCommandsMenuAboutToShow() override;
  void on_actionDisplayOptionMenuAboutToShow() override;
  void doCommandCopy() override;
  void PR1();
  void PR2();
  void PG1();
  void PG2();
  void BL1();
  void BL2();
  void toggleDrawSurface();
  void toggleDrawCrystal();
  void toggleShowAxes();
  void setIsoSurfaceValue(int value);
  void doCommandSaveScreen() override;
  void doCommandBlackBackground() override;
  void doCommandWhiteBackground() override;
  void doCommandRedBackground() override;
  void doCommandGreenBackground() override;
  void doCommandBlueBackground() override;
  void doCommandCustomBackground() override;
  void doCommandRedSurface();
  void doCommandGreenSurfaced();
  void doCommandBlueSurface();
  void doCommandCustomSurface();
  void doCommandCreateMovie() override;
  void animate();
  void doMovieUpdate(int i);
  void recordNextVideoFrame();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void build(const QString& name);
  void setup();
  void setBackground(QColor colour, int choice);
  void setSurface(QColor colour, int choice);
  void potentialArrived();
  void finishRecording();

  TCrystal3DSurfaceWidget* widget = nullptr;
  QLineEdit* isoSurfaceValue = nullptr;
  QAbstractSlider* isoSurfaceSlider = nullptr;
  QAbstractSlider* opacitySlider = nullptr;
  TColorButton* colorButton = nullptr;
  TImage3D* volume = nullptr;    // owned
  TCrystal* crystal = nullptr;   // owned copy
  QFutureWatcher<TImage3D*> potentialWatcher;
  bool generateWhenReady = false;
  QImage pixelsPicture;
  QSize movieSize;
};
