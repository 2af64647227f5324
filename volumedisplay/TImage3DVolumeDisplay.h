#pragma once
// TImage3DVolumeDisplay: renders a TImage3D through the data-visualisation
// module's volume item. It keeps 8-bit textures at three detail levels, fills
// Low at once and Medium and High plane by plane on a zero-interval timer,
// maps values to texels through the black and white levels and colours the
// texels through a colour table, a look-up table and the window's output strip.
//
// A level that would pass GL_MAX_3D_TEXTURE_SIZE or the texture memory bound is
// not built (its button stays off with a note in the window's status line); a
// volume whose Low level does not fit gets a message in the graph and no item.

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>

#include "volume/TArray3D.h"
#include "volumedisplay/VolumeTextures.h"

class QLabel;
class QRadioButton;
class QSlider;
class TImage3D;
class TImage3DVolumeDisplayWindow;

class Q3DScatter;
class QCustom3DVolume;

class TImage3DVolumeDisplay : public QObject {
  Q_OBJECT

 public:
  TImage3D* volume = nullptr;  // the window's copy; not owned
  TTextureSize lowSize, mediumSize, highSize;
  double dataMinimum = 0.0, dataMaximum = 0.0;
  double blackValue = 0.0, whiteValue = 0.0;
  ComplexVolumeExtrema complexExtrema;
  VolumeExtrema extrema;
  int blackLevel = 0, whiteLevel = 100;
  int complexDisplayMode = 0;
  bool logScale = false;
  TImage3DVolumeDisplayWindow* window = nullptr;
  Q3DScatter* graph = nullptr;
  QCustom3DVolume* volumeItem = nullptr;  // the graph's; null when unsupported
  int sliceIndexX = 0, sliceIndexY = 0, sliceIndexZ = 0;
  bool sliceXShown = false, sliceYShown = false, sliceZShown = false;
  QRadioButton* mediumDetailRB = nullptr;
  QRadioButton* highDetailRB = nullptr;
  QList<unsigned char>* lowTexture = nullptr;
  QList<unsigned char>* mediumTexture = nullptr;
  QList<unsigned char>* highTexture = nullptr;
  QTimer buildTimer;
  int mediumPlanesDone = 0, highPlanesDone = 0;
  QSlider* sliceSliderX = nullptr;
  QSlider* sliceSliderY = nullptr;
  QSlider* sliceSliderZ = nullptr;
  QLabel* sliceLabelX = nullptr;
  QLabel* sliceLabelY = nullptr;
  QLabel* sliceLabelZ = nullptr;
  QLabel* alphaMultiplierLabel = nullptr;

  // Colour tables, look-up table and output table.
  QList<unsigned int> colorTable1, colorTable2, colorTable3;
  QList<unsigned int> outputColorTable;
  int currentColorTable = 1;
  TLookupTable lookupTable = IdentityLookupTable();
  double brightness = 0.5;
  double contrast = 1.0;
  bool transparentBlackWhiteLevels = false;
  int opaqueFirst = 0, opaqueLast = 255;

  // Why the volume cannot be rendered (empty when it can).
  QString refusal;
  // Levels left out for their size.
  bool mediumTooLarge = false, highTooLarge = false;
  // Levels whose texture is complete.
  bool mediumReady = false, highReady = false;

  TImage3DVolumeDisplay(Q3DScatter* graph, TImage3D* volume, TImage3DVolumeDisplayWindow* window);
  ~TImage3DVolumeDisplay() override;

  // Limits every new renderer obeys; the side defaults to the GL's maximum.
  static void SetTextureLimits(const TVolumeTextureLimits& limits);
  static void ResetTextureLimits();
  static TVolumeTextureLimits TextureLimits();
  // Empty when the volume can be rendered, else the reason.
  static QString RefusalFor(const TImage3D* volume);

  // A level left out for its size gets its button captioned so.
  void setMediumDetailRB(QRadioButton* b);
  void setHighDetailRB(QRadioButton* b);
  void setSliceLabels(QLabel* x, QLabel* y, QLabel* z);
  void setAlphaMultiplierLabel(QLabel* label) { alphaMultiplierLabel = label; }

  int createVolume(int width, int height, int depth, int firstPlane, int planeCount, QList<unsigned char>* texture);
  void handleSlicingChanges();
  void adjustVolumeWithNewBlackWiteLevels();
  void setMaximumDisplayLimit(double) {}
  void setMinimumDisplayLimit(double) {}

  void setupColorTables();
  void setLookupTable();
  void adjustCurrentColorTable();
  void applyLookupTable();

  // The level now given to the volume item.
  TTextureLevel currentLevel() const;
  bool buildComplete() const { return !buildTimer.isActive(); }

 public slots:
  void sliceX(int state);
  void sliceY(int state);
  void sliceZ(int state);
  void adjustSliceX(int v);
  void adjustSliceY(int v);
  void adjustSliceZ(int v);
  void handleTimeout();
  void toggleLowDetail(bool on);
  void toggleMediumDetail(bool on);
  void toggleHighDetail(bool on);
  void setSliceSliders(QSlider* x, QSlider* y, QSlider* z);
  void setPreserveOpacity(bool on);
  void adjustAlphaMultiplier(int a);
  void setDrawSliceFrames(int state);
  void setLogScale(int state) { logScale = state != 0; }
  void setBlackLevel(int v);
  void setWhitelevel(int v);
  void setBrightnessValue(int v);
  void setContrastValue(int v);
  void toggleTransparentBlackWhiteLevels(bool on);
  void invertLUT();
  void resetLUT();
  void outputColorTableChanged();
  void setComplexDisplayMode(int mode);
  void toggleShowGrid(int state);
  void toggleColorTable1(bool on);
  void toggleColorTable2(bool on);
  void toggleColorTable3(bool on);

 private:
  QList<unsigned char>* textureOf(TTextureLevel level) const;
  TTextureSize sizeOf(TTextureLevel level) const;
  void giveTexture(TTextureLevel level, bool newDimensions);
  void switchLevel(TTextureLevel level);
  void rerenderSlices();
  void renderSlice(int axis, int v);
  void showUnsupported(const QString& text);
  void toggleColorTable(int number, bool on);
  void noteTooLarge(const char* level, const TTextureSize& size);
};
