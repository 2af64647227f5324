#pragma once
// The iso-surface (thresholding) window of a volume or an image stack: the
// surface view with a dock of controls that it forwards to the view, and the
// value readouts the view sends back.

#include <QColor>
#include <QImage>

#include "app/TWindow.h"

class QAbstractSlider;
class QLineEdit;
class QTimer;
class TColorButton;
class TImage3D;
class TImage3DSurfaceWidget;
class TImageStack;

class TImage3DSurfaceDisplayWindow : public TWindow {
  Q_OBJECT

 public:
  // The window works on its own copy of the volume, or on a volume made of the
  // stack's slices; the caller keeps what it gave.
  TImage3DSurfaceDisplayWindow(TImage3D* volume, QWidget* parent = nullptr);
  TImage3DSurfaceDisplayWindow(TImageStack* stack, QWidget* parent = nullptr);
  ~TImage3DSurfaceDisplayWindow() override;

  int samplingInterval();
  void showMinvalue(float value);
  void showMaxvalue(float value);
  void showIsoSurfaceValue(float value);
  QImage qImage();
  TImage3DSurfaceWidget* surfaceWidget() const { return widget; }
  TImage3D* surfaceVolume() const { return volume; }

 public slots:
  void generateIsoSurface();
  void windowColorChanged(QColor color);
  void PR1();
  void PR2();
  void PG1();
  void PG2();
  void BL1();
  void BL2();
  void setLogScale(int enabled);
  void setComplexDisplayMode(int val);
  void setIsoSurfaceValue(int value);
  void setOpacity(int value);
  void doCommandSaveScreen() override;
  // The value typed into the iso-value field becomes the level (as the
  // nearest whole percent of the range, which the field then shows).
  void applyTypedIsoValue();

 private:
  void build(const QString& name);
  void setup();

  TImage3DSurfaceWidget* widget = nullptr;
  QLineEdit* isoSurfaceValue = nullptr;
  int samplingStep = 4;
  int complexDisplayMode = 0;
  bool logScale = false;
  int opacity = 50;
  QAbstractSlider* isoSurfaceSlider = nullptr;
  QAbstractSlider* opacitySlider = nullptr;
  TColorButton* colorButton = nullptr;
  TImage3D* volume = nullptr;  // owned
  // A surface was asked for: a new level remakes it, so the drawn surface is
  // always the one at the level shown.
  bool surfaceRequested = false;
  QTimer* regenerateTimer = nullptr;
};
