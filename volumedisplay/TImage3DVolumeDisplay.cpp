/*
 * Renders a volume as a semi-transparent 3D texture in a Qt data visualization graph, with slices,
 * black and white levels and colour tables. The constructor fills the low detail texture at once
 * and shows it; a zero-interval timer then fills the medium and high ones a few planes at a time.
 * Changes of level or complex mode refill the texture in use, while brightness, contrast and
 * colour changes replace only the colour table. When the volume cannot be rendered, volumeItem
 * stays null and the slots that work on it do nothing.
 */
#include "volumedisplay/TImage3DVolumeDisplay.h"

#include <GL/gl.h>

#include <Q3DCamera>
#include <Q3DInputHandler>
#include <Q3DScatter>
#include <Q3DScene>
#include <Q3DTheme>
#include <QCustom3DLabel>
#include <QCustom3DVolume>
#include <QLabel>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QPixmap>
#include <QRadioButton>
#include <QSlider>
#include <QValue3DAxis>
#include <algorithm>
#include <new>
#include <optional>

#include "volume/TImage3D.h"
#include "volumedisplay/TImage3DVolumeDisplayWindow.h"

#ifndef GL_MAX_3D_TEXTURE_SIZE
// Some platforms' gl.h stops at OpenGL 1.1, which does not have this constant.
#define GL_MAX_3D_TEXTURE_SIZE 0x8073
#endif

namespace {

std::optional<TVolumeTextureLimits>& LimitsOverride() {
  // Empty means that the driver's limit applies. The constructor reads the limits while choosing
  // its textures, so a later override has no effect on a renderer that already exists.
  static std::optional<TVolumeTextureLimits> limits;
  return limits;
}

// GL_MAX_3D_TEXTURE_SIZE of the desktop GL, asked once on a context of our own
// (the graph's context is not current outside its render thread); 2048 when
// none can be made.
int Max3DTextureSide() {
  // The first call fixes the answer for the rest of the process. That call belongs on the GUI
  // thread, as Qt may back an offscreen surface with a hidden window. The surface is declared
  // before the context so that it outlives it.
  static int side = [] {
    GLint value = 0;
    QOpenGLContext* current = QOpenGLContext::currentContext();
    if (current) {
      glGetIntegerv(GL_MAX_3D_TEXTURE_SIZE, &value);
    } else {
      QOffscreenSurface surface;
      surface.create();
      QOpenGLContext context;
      if (context.create() && context.makeCurrent(&surface)) {
        glGetIntegerv(GL_MAX_3D_TEXTURE_SIZE, &value);
        context.doneCurrent();
      }
    }
    return value > 0 ? int(value) : 2048;
  }();
  return side;
}

bool IsOpenGLES() { return QOpenGLContext::openGLModuleType() == QOpenGLContext::LibGLES; }

QList<unsigned char>* NewTexture(const TTextureSize& size) {
  // Running out of memory becomes a null result, which the constructor treats like a level that is
  // too large. The caller owns the list.
  try {
    return new QList<unsigned char>(qsizetype(size.texels()), 0);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace

void TImage3DVolumeDisplay::SetTextureLimits(const TVolumeTextureLimits& limits) { LimitsOverride() = limits; }
void TImage3DVolumeDisplay::ResetTextureLimits() { LimitsOverride().reset(); }

TVolumeTextureLimits TImage3DVolumeDisplay::TextureLimits() {
  if (LimitsOverride()) return *LimitsOverride();
  TVolumeTextureLimits limits;
  limits.maxSide = Max3DTextureSide();
  return limits;
}

QString TImage3DVolumeDisplay::RefusalFor(const TImage3D* volume) {
  // The texture sizes come from the volume's counts but the texels from the array, so the two must
  // agree. The pointer tests come first because the later ones read through them.
  if (!volume || !volume->array || !volume->array->data || volume->nx <= 0 || volume->ny <= 0 || volume->nz <= 0 ||
      volume->array->nx != volume->nx || volume->array->ny != volume->ny || volume->array->nz != volume->nz)
    return QStringLiteral("The volume holds no voxels to render.");
  // Only the coarsest level decides on refusal. The finer ones may fail one by one and are then
  // left out by the constructor.
  const TTextureSize low = TextureLevelSize(volume->nx, volume->ny, volume->nz, kLowDetail);
  if (!TextureFits(low, TextureLimits()))
    return QStringLiteral("A volume of %1 x %2 x %3 voxels is too large to render: even its coarsest texture "
                          "(%4 x %5 x %6) exceeds what the graphics system allows.")
        .arg(volume->nx).arg(volume->ny).arg(volume->nz)
        .arg(low.width).arg(low.height).arg(low.depth);
  return QString();
}

TImage3DVolumeDisplay::TImage3DVolumeDisplay(Q3DScatter* g, TImage3D* v, TImage3DVolumeDisplayWindow* w)
    : volume(v), window(w), graph(g) {
  if (volume) {
    // Starting positions only; handleSlicingChanges clamps them to the texture, and the sliders
    // replace them once attached.
    sliceIndexX = volume->nx / 4;
    sliceIndexY = volume->ny / 4;
    sliceIndexZ = volume->nz / 4;
  }

  if (graph) {
    graph->activeTheme()->setType(Q3DTheme::ThemeQt);
    graph->setShadowQuality(QAbstract3DGraph::ShadowQualityNone);
    graph->scene()->activeCamera()->setCameraPreset(Q3DCamera::CameraPresetFront);
    graph->setOrthoProjection(true);
    graph->activeTheme()->setBackgroundEnabled(false);
    graph->activeTheme()->setLabelBorderEnabled(false);
    if (auto* input = qobject_cast<Q3DInputHandler*>(graph->activeInputHandler()))
      input->setZoomAtTargetEnabled(false);
    graph->scene()->activeCamera()->setMaxZoomLevel(300.0f);
  }

  if (IsOpenGLES()) {
    // Here and in the refusal below no volume item is made and the build timer is not started, so
    // the label is what the graph shows.
    showUnsupported(QStringLiteral("QCustom3DVolume is not supported with OpenGL ES2"));
  } else if (!(refusal = RefusalFor(volume)).isEmpty()) {
    showUnsupported(refusal);
  } else {
    const TArray3D& array = *volume->array;
    if (array.isComplex) {
      array.ComplexExtrema(complexExtrema);
      dataMinimum = complexExtrema.modulusMin;
      dataMaximum = complexExtrema.modulusMax;
    } else {
      array.Extrema(extrema);
      dataMinimum = extrema.min;
      dataMaximum = extrema.max;
    }
    blackValue = LevelValue(dataMinimum, dataMaximum, blackLevel);
    whiteValue = LevelValue(dataMinimum, dataMaximum, whiteLevel);

    if (graph) {
      // The axes count voxels, so the scaling and position taken from them below make the item
      // fill the axis box exactly: 200 voxels along x give a scaling of 200 and a centre at 100.
      graph->axisX()->setRange(0.0f, float(volume->nx));
      graph->axisY()->setRange(0.0f, float(volume->ny));
      graph->axisZ()->setRange(0.0f, float(volume->nz));
      graph->axisX()->setSegmentCount(5);
      graph->axisY()->setSegmentCount(5);
      graph->axisZ()->setSegmentCount(5);
    }

    lowSize = TextureLevelSize(volume->nx, volume->ny, volume->nz, kLowDetail);
    mediumSize = TextureLevelSize(volume->nx, volume->ny, volume->nz, kMediumDetail);
    highSize = TextureLevelSize(volume->nx, volume->ny, volume->nz, kHighDetail);
    setLookupTable();

    const TVolumeTextureLimits limits = TextureLimits();
    // No size test is needed here, as RefusalFor has already checked the low level against the
    // limits.
    lowTexture = NewTexture(lowSize);
    if (TextureFits(mediumSize, limits)) mediumTexture = NewTexture(mediumSize);
    if (TextureFits(highSize, limits)) highTexture = NewTexture(highSize);
    // Set when the level exceeds the limits and also when its memory could not be had; either way
    // handleTimeout counts the level as settled and never fills it.
    mediumTooLarge = !mediumTexture;
    highTooLarge = !highTexture;
    if (!lowTexture) {
      refusal = QStringLiteral("There is not enough memory to render this volume.");
      showUnsupported(refusal);
    } else {
      // The low level is filled in one go, so there is something to show before the timer has run.
      createVolume(lowSize.width, lowSize.height, lowSize.depth, 0, lowSize.depth, lowTexture);

      volumeItem = new QCustom3DVolume;
      if (graph) {
        const QValue3DAxis *ax = graph->axisX(), *ay = graph->axisY(), *az = graph->axisZ();
        volumeItem->setScaling(QVector3D(ax->max() - ax->min(), ay->max() - ay->min(), az->max() - az->min()));
        volumeItem->setPosition(QVector3D((ax->max() + ax->min()) / 2, (ay->max() + ay->min()) / 2,
                                          (az->max() + az->min()) / 2));
      }
      // Makes the scaling count in axis units, which is what the values from the axis ranges are.
      volumeItem->setScalingAbsolute(false);
      volumeItem->setTextureWidth(lowSize.width);
      volumeItem->setTextureHeight(lowSize.height);
      volumeItem->setTextureDepth(lowSize.depth);
      // Each texel is one byte, an index into the 256 colours of the table. That is why a colour
      // change needs no new texels.
      volumeItem->setTextureFormat(QImage::Format_Indexed8);
      // The item takes ownership of the list it is given, so it gets a copy. Ours stays here to be
      // refilled later and is deleted by the destructor.
      volumeItem->setTextureData(new QList<uchar>(*lowTexture));

      setupColorTables();
      lookupTable = IdentityLookupTable();
      currentColorTable = 1;
      volumeItem->setColorTable(colorTable1);

      volumeItem->setSliceFrameGaps(QVector3D(0.01f, 0.01f, 0.01f));
      volumeItem->setSliceFrameThicknesses(QVector3D(0.0025f, 0.0025f, 0.0025f));
      volumeItem->setSliceFrameWidths(QVector3D(0.0025f, 0.0025f, 0.0025f));
      volumeItem->setDrawSliceFrames(false);

      // Must follow the texture width, height and depth, because the slice indices are clamped to
      // them.
      handleSlicingChanges();
      volumeItem->setUseHighDefShader(true);
      if (graph) graph->addCustomItem(volumeItem);
      if (mediumTooLarge) noteTooLarge("Medium", mediumSize);
      if (highTooLarge) noteTooLarge("High", highSize);
      // With an interval of 0 the timer fires on each pass of the event loop, so building goes on
      // between user events. Nothing fires before control returns to that loop, so connecting it
      // afterwards is in time.
      buildTimer.start(0);
    }
  }
  connect(&buildTimer, &QTimer::timeout, this, &TImage3DVolumeDisplay::handleTimeout);
}

TImage3DVolumeDisplay::~TImage3DVolumeDisplay() {
  buildTimer.stop();
  // The graph (and with it the volume item and the lists handed to it) belongs
  // to the window's view container, which deletes it after this renderer.
  delete lowTexture;
  delete mediumTexture;
  delete highTexture;
}

void TImage3DVolumeDisplay::showUnsupported(const QString& text) {
  if (!graph) return;
  auto* label = new QCustom3DLabel;
  label->setText(text);
  label->setPosition(QVector3D(0.0f, 0.5f, 0.0f));
  label->setScaling(QVector3D(1.5f, 1.5f, 0.0f));
  // An absolute position does not depend on the axis ranges, which are not set when the volume is
  // refused.
  label->setPositionAbsolute(true);
  label->setFacingCamera(true);
  graph->addCustomItem(label);
}

void TImage3DVolumeDisplay::noteTooLarge(const char* level, const TTextureSize& size) {
  if (window)
    window->showStatus(QStringLiteral("%1 detail (%2 x %3 x %4) is too large for the graphics system and is not built.")
                           .arg(QLatin1String(level)).arg(size.width).arg(size.height).arg(size.depth));
}

// ---- attachments ----

void TImage3DVolumeDisplay::setMediumDetailRB(QRadioButton* b) {
  // Attach the button before the event loop runs: handleTimeout enables and labels it once, at the
  // moment the level is finished, and skips a button that is still null.
  mediumDetailRB = b;
  if (b && mediumTooLarge && volumeItem) b->setText(QStringLiteral("Medium (too large)"));
}

void TImage3DVolumeDisplay::setHighDetailRB(QRadioButton* b) {
  highDetailRB = b;
  if (b && highTooLarge && volumeItem) b->setText(QStringLiteral("High (too large)"));
}

void TImage3DVolumeDisplay::setSliceSliders(QSlider* x, QSlider* y, QSlider* z) {
  sliceSliderX = x, sliceSliderY = y, sliceSliderZ = z;
  if (!volume) return;
  // QSlider clamps to its own range, so the range must be set before this call. A volume 200
  // voxels wide puts the slider at 100.
  if (x) x->setValue(volume->nx / 2);
  if (y) y->setValue(volume->ny / 2);
  if (z) z->setValue(volume->nz / 2);
}

void TImage3DVolumeDisplay::setSliceLabels(QLabel* x, QLabel* y, QLabel* z) {
  sliceLabelX = x, sliceLabelY = y, sliceLabelZ = z;
  // Fills the labels at once, but only for axes whose slider is already attached, so
  // setSliceSliders should come first.
  rerenderSlices();
}

// ---- textures ----

TTextureLevel TImage3DVolumeDisplay::currentLevel() const {
  // The level is read from the buttons and not stored. Without buttons, or with neither checked,
  // it is low.
  if (mediumDetailRB && mediumDetailRB->isChecked()) return kMediumDetail;
  if (highDetailRB && highDetailRB->isChecked()) return kHighDetail;
  return kLowDetail;
}

QList<unsigned char>* TImage3DVolumeDisplay::textureOf(TTextureLevel level) const {
  return level == kHighDetail ? highTexture : level == kMediumDetail ? mediumTexture : lowTexture;
}

TTextureSize TImage3DVolumeDisplay::sizeOf(TTextureLevel level) const {
  return level == kHighDetail ? highSize : level == kMediumDetail ? mediumSize : lowSize;
}

int TImage3DVolumeDisplay::createVolume(int width, int height, int depth, int firstPlane, int planeCount,
                                        QList<unsigned char>* texture) {
  // Returning firstPlane reports that no plane was filled; otherwise the result is where the next
  // partial fill starts. A whole refill passes 0 and the full depth.
  if (!volume || !volume->array || !texture) return firstPlane;
  const TTextureSize size{width, height, depth};
  if (texture->size() < size.texels()) return firstPlane;
  // The range depends on the complex mode, so it is renewed before the levels are turned into
  // values. A real volume keeps the range found by the constructor.
  if (volume->array->isComplex) ComplexModeRange(complexExtrema, complexDisplayMode, dataMinimum, dataMaximum);
  blackValue = LevelValue(dataMinimum, dataMaximum, blackLevel);
  whiteValue = LevelValue(dataMinimum, dataMaximum, whiteLevel);
  return FillTexturePlanes(*volume->array, size, firstPlane, planeCount, blackValue, whiteValue, complexDisplayMode,
                           texture->data());
}

void TImage3DVolumeDisplay::giveTexture(TTextureLevel level, bool newDimensions) {
  QList<unsigned char>* texture = textureOf(level);
  if (!volumeItem || !texture) return;
  // The dimensions change only on a switch of level. They must describe the data set below, since
  // the item reads the bytes by width, height and depth.
  if (newDimensions) {
    const TTextureSize s = sizeOf(level);
    volumeItem->setTextureDimensions(s.width, s.height, s.depth);
  }
  volumeItem->setTextureData(new QList<uchar>(*texture));
}

void TImage3DVolumeDisplay::handleTimeout() {
  if (!volumeItem) {
    buildTimer.stop();
    return;
  }
  // A level that was left out counts as settled, so the build can pass over it and still come to
  // an end.
  const bool mediumSettled = mediumTooLarge || mediumReady;
  const bool highSettled = highTooLarge || highReady;
  switch (NextBuildStep(mediumSettled, mediumPlanesDone, mediumSize.depth, highSettled, highPlanesDone,
                        highSize.depth)) {
    case TBuildStep::FillMedium:
      // Two planes a tick keep the window responsive: a depth of 128 takes 64 ticks. The high
      // level has larger planes and does one at a time.
      mediumPlanesDone = createVolume(mediumSize.width, mediumSize.height, mediumSize.depth, mediumPlanesDone, 2,
                                      mediumTexture);
      return;
    case TBuildStep::EnableMedium:
      mediumReady = true;
      if (mediumDetailRB) {
        mediumDetailRB->setEnabled(true);
        mediumDetailRB->setText(QStringLiteral("Medium (%1x%2x%3)")
                                    .arg(mediumSize.width).arg(mediumSize.height).arg(mediumSize.depth));
      }
      return;
    case TBuildStep::FillHigh:
      highPlanesDone = createVolume(highSize.width, highSize.height, highSize.depth, highPlanesDone, 1, highTexture);
      return;
    case TBuildStep::EnableHigh:
      highReady = true;
      if (highDetailRB) {
        highDetailRB->setEnabled(true);
        highDetailRB->setText(
            QStringLiteral("High (%1x%2x%3)").arg(highSize.width).arg(highSize.height).arg(highSize.depth));
      }
      // Nothing restarts the timer, so this has to be the last step of the build.
      buildTimer.stop();
      return;
    case TBuildStep::Nothing:
      buildTimer.stop();
      return;
  }
}

void TImage3DVolumeDisplay::switchLevel(TTextureLevel level) {
  if (!volumeItem || !textureOf(level)) return;
  giveTexture(level, true);
  // Refills the whole texture even if it was just built, because levels or mode may have changed
  // since some of its planes were filled. It works on currentLevel(), so the button for this level
  // must already be checked.
  adjustVolumeWithNewBlackWiteLevels();
  adjustCurrentColorTable();
  // The sliders count voxels but the slices count texels, so the indices must be worked out again
  // for the new texture size.
  rerenderSlices();
}

void TImage3DVolumeDisplay::toggleLowDetail(bool on) {
  // A radio button also signals when it is switched off; only the one switched on may change the
  // texture.
  if (on) switchLevel(kLowDetail);
}
void TImage3DVolumeDisplay::toggleMediumDetail(bool on) {
  if (on) switchLevel(kMediumDetail);
}
void TImage3DVolumeDisplay::toggleHighDetail(bool on) {
  if (on) switchLevel(kHighDetail);
}

void TImage3DVolumeDisplay::adjustVolumeWithNewBlackWiteLevels() {
  if (!volumeItem) return;
  const TTextureLevel level = currentLevel();
  const TTextureSize s = sizeOf(level);
  QList<unsigned char>* texture = textureOf(level);
  if (!texture) return;
  // Only the level in use is refilled. The other textures keep their old values until switchLevel
  // refills them.
  createVolume(s.width, s.height, s.depth, 0, s.depth, texture);
  giveTexture(level, false);
}

void TImage3DVolumeDisplay::setBlackLevel(int v) {
  // Black must stay strictly below white, so that the span between them is never empty: with white
  // at 60, a black level of 60 or more is ignored. setWhitelevel keeps the same rule from the
  // other side.
  if (!volumeItem || v >= whiteLevel) return;
  blackLevel = v;
  blackValue = LevelValue(dataMinimum, dataMaximum, v);
  if (window) window->displayBlackLevel(blackValue);
  adjustVolumeWithNewBlackWiteLevels();
  rerenderSlices();
}

void TImage3DVolumeDisplay::setWhitelevel(int v) {
  if (!volumeItem || v <= blackLevel) return;
  whiteLevel = v;
  whiteValue = LevelValue(dataMinimum, dataMaximum, v);
  if (window) window->displayWhiteLevel(whiteValue);
  adjustVolumeWithNewBlackWiteLevels();
  rerenderSlices();
}

void TImage3DVolumeDisplay::setComplexDisplayMode(int mode) {
  // Valid modes are 0 to 4. Repeating the current one is dropped, as it would refill the whole
  // texture for nothing.
  if (!volumeItem || mode == complexDisplayMode || mode < 0 || mode > 4) return;
  complexDisplayMode = mode;
  adjustVolumeWithNewBlackWiteLevels();
  adjustCurrentColorTable();
  rerenderSlices();
}

// ---- slices ----

void TImage3DVolumeDisplay::handleSlicingChanges() {
  if (!volumeItem) return;
  // An index of -1 means no slice on that axis. In a texture 64 wide, 80 becomes 63 and -5 becomes
  // -1.
  auto clampTo = [](int index, int side) { return std::max(-1, std::min(index, side - 1)); };
  const int w = volumeItem->textureWidth(), h = volumeItem->textureHeight(), d = volumeItem->textureDepth();
  if (sliceXShown || sliceYShown || sliceZShown) {
    volumeItem->setDrawSlices(true);
    volumeItem->setSliceIndices(sliceXShown ? clampTo(sliceIndexX, w) : -1, sliceYShown ? clampTo(sliceIndexY, h) : -1,
                                sliceZShown ? clampTo(sliceIndexZ, d) : -1);
  } else {
    volumeItem->setDrawSlices(false);
    // The whole volume is drawn here, yet the indices stay set, so renderSlice can go on moving
    // them.
    volumeItem->setSliceIndices(clampTo(sliceIndexX, w), clampTo(sliceIndexY, h), clampTo(sliceIndexZ, d));
  }
}

void TImage3DVolumeDisplay::sliceX(int state) {
  sliceXShown = state != 0;
  handleSlicingChanges();
}
void TImage3DVolumeDisplay::sliceY(int state) {
  sliceYShown = state != 0;
  handleSlicingChanges();
}
void TImage3DVolumeDisplay::sliceZ(int state) {
  sliceZShown = state != 0;
  handleSlicingChanges();
}

void TImage3DVolumeDisplay::renderSlice(int axis, int v) {
  if (!volumeItem || !volume) return;
  QLabel* label = nullptr;
  int index = 0;
  Qt::Axis qtAxis = Qt::XAxis;
  if (axis == 0) {
    // The position is remembered even while the slice is hidden, so turning it on shows it where
    // the slider stands. An item index of -1 is left alone below, or moving the slider would bring
    // a hidden slice back.
    index = sliceIndexX = SliceTextureIndex(v, volume->nx, volumeItem->textureWidth());
    if (volumeItem->sliceIndexX() != -1) volumeItem->setSliceIndexX(index);
    label = sliceLabelX;
  } else if (axis == 1) {
    index = sliceIndexY = SliceTextureIndex(v, volume->ny, volumeItem->textureHeight());
    if (volumeItem->sliceIndexY() != -1) volumeItem->setSliceIndexY(index);
    label = sliceLabelY;
    qtAxis = Qt::YAxis;
  } else {
    index = sliceIndexZ = SliceTextureIndex(v, volume->nz, volumeItem->textureDepth());
    if (volumeItem->sliceIndexZ() != -1) volumeItem->setSliceIndexZ(index);
    label = sliceLabelZ;
    qtAxis = Qt::ZAxis;
  }
  // The label gets its picture whether or not the slice is drawn in the volume.
  if (label) label->setPixmap(QPixmap::fromImage(volumeItem->renderSlice(qtAxis, index)));
}

void TImage3DVolumeDisplay::adjustSliceX(int v) { renderSlice(0, v); }
void TImage3DVolumeDisplay::adjustSliceY(int v) { renderSlice(1, v); }
void TImage3DVolumeDisplay::adjustSliceZ(int v) { renderSlice(2, v); }

void TImage3DVolumeDisplay::rerenderSlices() {
  // The labels hold still pictures that do not follow the volume item, so they are drawn again
  // after its texture, colours or opacity change.
  if (sliceSliderX) adjustSliceX(sliceSliderX->value());
  if (sliceSliderY) adjustSliceY(sliceSliderY->value());
  if (sliceSliderZ) adjustSliceZ(sliceSliderZ->value());
}

void TImage3DVolumeDisplay::setDrawSliceFrames(int state) {
  if (volumeItem) volumeItem->setDrawSliceFrames(state != 0);
}

void TImage3DVolumeDisplay::setPreserveOpacity(bool on) {
  if (!volumeItem) return;
  volumeItem->setPreserveOpacity(on);
  rerenderSlices();
}

void TImage3DVolumeDisplay::adjustAlphaMultiplier(int a) {
  if (!volumeItem) return;
  volumeItem->setAlphaMultiplier(float(AlphaMultiplier(a)));
  // Shows the multiplier read back from the item, not the slider position, which AlphaMultiplier
  // converts first.
  if (alphaMultiplierLabel)
    alphaMultiplierLabel->setText(
        QStringLiteral("Alpha multiplier: %1").arg(double(volumeItem->alphaMultiplier()), 0, 'f', 3));
  rerenderSlices();
}

void TImage3DVolumeDisplay::toggleShowGrid(int state) {
  if (!graph) return;
  Q3DTheme* theme = graph->activeTheme();
  theme->setGridEnabled(state != 0);
  QColor colour = theme->labelTextColor();
  // The axis labels are hidden by making their text fully transparent; the colour itself is kept
  // for when the grid returns.
  colour.setAlpha(state != 0 ? 255 : 0);
  theme->setLabelTextColor(colour);
}

// ---- colour tables and look-up table ----

void TImage3DVolumeDisplay::setupColorTables() {
  colorTable1 = ColorTable(1);
  colorTable2 = ColorTable(2);
  colorTable3 = ColorTable(3);
  outputColorTable = colorTable1;
}

void TImage3DVolumeDisplay::setLookupTable() { lookupTable = LookupTable(brightness, contrast); }

void TImage3DVolumeDisplay::adjustCurrentColorTable() {
  if (!volumeItem) return;
  // With the option on, the opaque range is 1 to 254, which leaves out the end entries 0 and 255.
  // Only the selected table is rebuilt; another one gets the current range when toggleColorTable
  // selects it.
  opaqueFirst = transparentBlackWhiteLevels ? 1 : 0;
  opaqueLast = transparentBlackWhiteLevels ? 254 : 255;
  QList<unsigned int>& table =
      currentColorTable == 3 ? colorTable3 : currentColorTable == 2 ? colorTable2 : colorTable1;
  table = ColorTable(currentColorTable, opaqueFirst, opaqueLast);
  applyLookupTable();
}

void TImage3DVolumeDisplay::applyLookupTable() {
  if (!volumeItem) return;
  const QList<unsigned int>& current =
      currentColorTable == 3 ? colorTable3 : currentColorTable == 2 ? colorTable2 : colorTable1;
  // Without a window the strip falls back to colour table 1.
  const QList<unsigned int> strip = window ? window->outputStripColors() : ColorTable(1);
  outputColorTable = ApplyLookupTable(strip, lookupTable, current);
  volumeItem->setColorTable(outputColorTable);
}

void TImage3DVolumeDisplay::setBrightnessValue(int v) {
  if (!volumeItem) return;
  // The slider's 50 becomes 0.5, the value that resetLUT restores. The lookup table must be
  // rebuilt before the colour table, which is made from it.
  brightness = v / 100.0;
  setLookupTable();
  adjustCurrentColorTable();
  rerenderSlices();
}

void TImage3DVolumeDisplay::setContrastValue(int v) {
  if (!volumeItem) return;
  // The present contrast goes in too, since its sign is where invertLUT keeps the inversion.
  contrast = ContrastFromSlider(v, contrast);
  setLookupTable();
  adjustCurrentColorTable();
  rerenderSlices();
}

void TImage3DVolumeDisplay::invertLUT() {
  if (!volumeItem) return;
  // Inverting twice brings back the earlier table.
  contrast = -contrast;
  setLookupTable();
  adjustCurrentColorTable();
  rerenderSlices();
}

// The table is rebuilt here too: with both sliders already at 50 their value
// does not change, and an inverted table would otherwise stay after Reset.
void TImage3DVolumeDisplay::resetLUT() {
  if (!volumeItem) return;
  brightness = 0.5;
  // A positive contrast also undoes an inversion.
  contrast = 1.0;
  setLookupTable();
  adjustCurrentColorTable();
  rerenderSlices();
}

void TImage3DVolumeDisplay::outputColorTableChanged() {
  if (!volumeItem) return;
  // Brightness and contrast have not changed, so the lookup table is kept and only applied again
  // to the window's new strip colours.
  applyLookupTable();
  rerenderSlices();
}

void TImage3DVolumeDisplay::toggleColorTable(int number, bool on) {
  // The signal of the button being switched off is ignored, so a change of table does the work
  // once.
  if (!on || !volumeItem) return;
  currentColorTable = number;
  adjustCurrentColorTable();
  rerenderSlices();
}

void TImage3DVolumeDisplay::toggleColorTable1(bool on) { toggleColorTable(1, on); }
void TImage3DVolumeDisplay::toggleColorTable2(bool on) { toggleColorTable(2, on); }
void TImage3DVolumeDisplay::toggleColorTable3(bool on) { toggleColorTable(3, on); }

void TImage3DVolumeDisplay::toggleTransparentBlackWhiteLevels(bool on) {
  if (!volumeItem) return;
  transparentBlackWhiteLevels = on;
  adjustCurrentColorTable();
}
