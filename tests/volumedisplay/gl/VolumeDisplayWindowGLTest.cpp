// The volume display window on a real display: texture levels, slices,
// colour tables, extraction and the saved picture.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCustom3DVolume>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <memory>

#include "app/TWindow.h"
#include "image/TImage.h"
#include "imagewindow/ImageWindows.h"
#include "imagewindow/TImageWindow.h"
#include "tests/common/TestSupport.h"
#include "volume/TImage3D.h"
#include "volume/TImageStack.h"
#include "volumedisplay/TImage3DVolumeDisplay.h"
#include "volumedisplay/TImage3DVolumeDisplayWindow.h"
#include "volumedisplay/VolumeDisplayWidgets.h"
#include "volumedisplay/VolumeRendering.h"

namespace {

// A real volume whose voxel (x, y, z) holds f(x, y, z).
template <typename F>
std::unique_ptr<TImage3D> MakeVolume(int nx, int ny, int nz, F f) {
  auto volume = std::make_unique<TImage3D>(nx, ny, nz, kRealArray, 90.0f);
  float* d = volume->array->data;
  // x runs fastest, then y, then z. The index is computed in 64 bits so that large sides do not
  // overflow an int.
  for (int z = 0; z < nz; ++z)
    for (int y = 0; y < ny; ++y)
      for (int x = 0; x < nx; ++x) d[x + int64_t(nx) * (y + int64_t(ny) * z)] = f(x, y, z);
  return volume;
}

// The ball is two-valued: 1 within a third of the side from the centre, 0 elsewhere. For n = 100
// the centre is at 49.5 and the radius about 33.3 voxels.
std::unique_ptr<TImage3D> Ball(int n) {
  const float c = (n - 1) / 2.0f;
  return MakeVolume(n, n, n, [c, n](int x, int y, int z) {
    const float r = std::sqrt((x - c) * (x - c) + (y - c) * (y - c) + (z - c) * (z - c));
    return r < n / 3.0f ? 1.0f : 0.0f;
  });
}

// Closes the window at the end of a test; closing deletes it.
struct WindowCloser {
  TImage3DVolumeDisplayWindow* w;
  // Declared after the volume in each test, the closer is destroyed first, so the window is gone
  // before the voxels it shows. It also runs when an ASSERT leaves the test early. Sending the
  // deferred deletes by hand is needed because no event loop runs at that point.
  ~WindowCloser() {
    if (w) w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
};

// The caller keeps ownership of the volume and must let it outlive the window.
TImage3DVolumeDisplayWindow* Open(TImage3D* volume) {
  auto* w = new TImage3DVolumeDisplayWindow(volume);
  return w;
}

}  // namespace

TEST(VolumeDisplayWindowGL, CubeOf256BuildsMediumThenHighStepByStep) {
  // The values run from 0 to 6, which gives the range used for the texel check at the end.
  auto volume = MakeVolume(256, 256, 256, [](int x, int y, int z) { return float((x + y + z) % 7); });
  auto* w = Open(volume.get());
  WindowCloser closer{w};
  TImage3DVolumeDisplay* r = w->renderer;
  ASSERT_TRUE(r->volumeItem);
  EXPECT_EQ(r->lowSize, (TTextureSize{64, 64, 64}));
  EXPECT_EQ(r->mediumSize, (TTextureSize{128, 128, 128}));
  EXPECT_EQ(r->highSize, (TTextureSize{256, 256, 256}));
  EXPECT_EQ(r->volumeItem->textureWidth(), 64);
  QRadioButton* medium = w->form->textureDetailMedium;
  QRadioButton* high = w->form->textureDetailHigh;
  EXPECT_EQ(medium->text(), QStringLiteral("Generating..."));
  // Timer events driven by hand, no event loop in between.
  for (int event = 1; event <= 64; ++event) {
    // Each event adds two Medium planes, so 64 events make all 128. The button must stay disabled
    // even after the last plane, because only the next event finishes the level.
    r->handleTimeout();
    ASSERT_FALSE(medium->isEnabled()) << event;
  }
  EXPECT_EQ(r->mediumPlanesDone, 128);
  r->handleTimeout();  // 65
  EXPECT_TRUE(medium->isEnabled());
  EXPECT_EQ(medium->text(), QStringLiteral("Medium (128x128x128)"));
  EXPECT_EQ(r->highPlanesDone, 0);
  for (int event = 66; event <= 321; ++event) {
    // High goes one plane per event: events 66 to 321 make its 256 planes, and event 322 enables
    // the button and stops the timer.
    r->handleTimeout();
    ASSERT_FALSE(high->isEnabled()) << event;
  }
  EXPECT_EQ(r->highPlanesDone, 256);
  EXPECT_TRUE(r->buildTimer.isActive());
  r->handleTimeout();  // 322
  EXPECT_TRUE(high->isEnabled());
  EXPECT_EQ(high->text(), QStringLiteral("High (256x256x256)"));
  EXPECT_FALSE(r->buildTimer.isActive());
  // The High texture holds the volume itself: texel of voxel (5, 6, 7).
  const double v = (5 + 6 + 7) % 7;
  // 18 % 7 is 4, and 4 * 256 / 6 is 170.67, cut to 170. With x running fastest, the texel's index
  // is 460293.
  EXPECT_EQ((*r->highTexture)[5 + 256 * (6 + 256 * 7)], int(v * 256 / 6));
  high->setChecked(true);
  EXPECT_EQ(r->volumeItem->textureWidth(), 256);
  EXPECT_EQ(r->volumeItem->textureDepth(), 256);
}

TEST(VolumeDisplayWindowGL, HundredCubeCaptionsSlidersAndSliceCells) {
  auto volume = Ball(100);
  auto* w = Open(volume.get());
  WindowCloser closer{w};
  TImage3DVolumeDisplay* r = w->renderer;
  EXPECT_EQ(w->windowTitle(), QStringLiteral("untitled: 3D Volume Display"));
  EXPECT_EQ(w->form->textureDetailLow->text(), QStringLiteral("Low (25x25x25)"));
  // The caption gives a plain quarter of the side, 25, while the texture is 24 wide. Likewise
  // Medium is 48 rather than 50; the reduced sides expected here are multiples of 4.
  EXPECT_EQ(r->lowSize, (TTextureSize{24, 24, 24}));
  EXPECT_EQ(r->mediumSize, (TTextureSize{48, 48, 48}));
  EXPECT_EQ(r->highSize, (TTextureSize{100, 100, 100}));
  QSlider* x = w->form->sliceSlider[0];
  EXPECT_EQ(x->minimum(), 0);
  EXPECT_EQ(x->maximum(), 99);
  EXPECT_EQ(x->value(), 50);
  EXPECT_EQ(r->sliceIndexX, 12);  // 50 / 4 on Low
  while (!w->form->textureDetailMedium->isEnabled()) r->handleTimeout();
  // Checking the button switches the texture, and the slice indices then count in Medium's planes.
  // The loop before it drives the build by hand, since the button is enabled only once that level
  // is complete.
  w->form->textureDetailMedium->setChecked(true);
  EXPECT_EQ(r->currentLevel(), kMediumDetail);
  x->setValue(99);
  // 99 / 2 would be 49, past the last of the 48 planes, so the index is held at 47.
  EXPECT_EQ(r->sliceIndexX, 47);
  EXPECT_FALSE(w->form->sliceLabel[0]->pixmap().isNull());
  // With no slice shown the item's slice is not moved; shown, it is.
  w->form->sliceCheckBox[0]->setChecked(true);
  EXPECT_TRUE(r->volumeItem->drawSlices());
  EXPECT_EQ(r->volumeItem->sliceIndexX(), 47);
  // The Y slice was never switched on, so the item keeps -1 for it although the Y slider has a
  // position.
  EXPECT_EQ(r->volumeItem->sliceIndexY(), -1);
  x->setValue(20);
  // 20 / 2 is 10; scaling by 48 / 100 instead would give 9.
  EXPECT_EQ(r->volumeItem->sliceIndexX(), 10);
}

TEST(VolumeDisplayWindowGL, ThinAndOddVolumesOpen) {
  auto volume = MakeVolume(10, 200, 3, [](int x, int y, int z) { return float(x * y - z); });
  auto* w = Open(volume.get());
  WindowCloser closer{w};
  TImage3DVolumeDisplay* r = w->renderer;
  ASSERT_TRUE(r->volumeItem);
  // The depth of 3 is kept as it is, while the width is at least 4: a quarter of 10 would be only
  // 2. The height goes from 200 / 4 = 50 down to 48.
  EXPECT_EQ(r->lowSize, (TTextureSize{4, 48, 3}));
  EXPECT_EQ(r->highSize, (TTextureSize{8, 200, 3}));
  // The count is bounded so that a build that never ends fails the next check instead of hanging
  // the test.
  for (int i = 0; i < 200 && r->buildTimer.isActive(); ++i) r->handleTimeout();
  EXPECT_FALSE(r->buildTimer.isActive());
  EXPECT_TRUE(w->form->textureDetailHigh->isEnabled());
  w->form->textureDetailHigh->setChecked(true);
  w->form->sliceSlider[2]->setValue(2);
  // High keeps all three planes, so slider position 2 is plane 2 unchanged.
  EXPECT_EQ(r->sliceIndexZ, 2);
}

TEST(VolumeDisplayWindowGL, SliceLabelsKeepProportions) {
  auto volume = MakeVolume(64, 128, 32, [](int, int, int) { return 0.0f; });
  auto* w = Open(volume.get());
  WindowCloser closer{w};
  // Each slice is fitted into a square of 160 and centred. The X slice is nz by ny, 32 by 128,
  // scaled by 1.25 to 40 by 160, which leaves 60 on either side. The Y slice is nx by nz, 64 by
  // 32, scaled by 2.5 to 160 by 80.
  EXPECT_EQ(w->form->sliceLabel[0]->geometry(), QRect(60, 0, 40, 160));
  EXPECT_EQ(w->form->sliceLabel[1]->geometry(), QRect(0, 40, 160, 80));
  EXPECT_EQ(w->form->sliceLabel[2]->geometry(), QRect(40, 0, 80, 160));
  // All values equal: a texture of zeros.
  for (unsigned char t : *w->renderer->lowTexture) ASSERT_EQ(t, 0);
}

TEST(VolumeDisplayWindowGL, LevelsOutOfOrderAreIgnored) {
  auto volume = MakeVolume(32, 32, 32, [](int x, int, int) { return float(x); });
  auto* w = Open(volume.get());
  WindowCloser closer{w};
  TImage3DVolumeDisplay* r = w->renderer;
  EXPECT_EQ(w->form->minValueLabel->text(), QStringLiteral("0"));
  EXPECT_EQ(w->form->maxValueLabel->text(), QStringLiteral("31"));
  w->form->maxIntensitySlider->setValue(50);
  EXPECT_EQ(w->form->MaxDisplayIntensityValue->text(), QStringLiteral("15.5"));
  // The texels are copied so that the refused change can be shown to have left the texture alone,
  // not just the level.
  const QList<unsigned char> before = *r->lowTexture;
  // Black at 60 would lie above white at 50, so the change is ignored and black stays at 0. The
  // later value of 20 is below white and is taken: 20 % of 31 is 6.2.
  w->form->minIntensitySlider->setValue(60);
  EXPECT_EQ(r->blackLevel, 0);
  EXPECT_EQ(*r->lowTexture, before);
  w->form->minIntensitySlider->setValue(20);
  EXPECT_EQ(r->blackLevel, 20);
  EXPECT_EQ(w->form->MinDisplayIntensityValue->text(), QStringLiteral("6.2"));
  // Low samples x = 0, 4, ...: x = 4 is below black (6.2), x = 12 maps to (12 - 6.2) 256 / 9.3.
  EXPECT_EQ((*r->lowTexture)[1], 0);
  // White is 15.5 and black 6.2, a span of 9.3. The voxel 12 gives 5.8 * 256 / 9.3 = 159.66, cut
  // to 159.
  EXPECT_EQ((*r->lowTexture)[3], int((12 - 6.2) * 256 / 9.3));
}

TEST(VolumeDisplayWindowGL, ColourTablesLookupAndTransparency) {
  auto volume = Ball(32);
  auto* w = Open(volume.get());
  WindowCloser closer{w};
  TImage3DVolumeDisplay* r = w->renderer;
  EXPECT_EQ(r->volumeItem->colorTable(), QList<QRgb>(ColorTable(1)));
  w->form->selectColorTable2->setChecked(true);
  EXPECT_EQ(r->currentColorTable, 2);
  EXPECT_EQ(r->volumeItem->colorTable(), QList<QRgb>(ColorTable(2)));
  EXPECT_EQ(w->outputStripColors(), ColorTable(2));
  w->form->rescaleColorTable->setChecked(true);
  const QList<QRgb> transparent = r->volumeItem->colorTable();
  // With this box checked both ends of the table turn fully transparent while the middle stays
  // opaque.
  EXPECT_EQ(qAlpha(transparent[0]), 0);
  EXPECT_EQ(qAlpha(transparent[255]), 0);
  EXPECT_EQ(qAlpha(transparent[128]), 255);
  // Invert, then move the contrast slider: still inverted.
  w->form->invertColorTable->click();
  EXPECT_LT(r->contrast, 0);
  EXPECT_EQ(w->form->displayLUT->contrast < 0, true);
  // The slider sets only the strength of the contrast; the sign that marks the inversion must
  // survive the move, so entry 0 still maps to 255.
  w->form->contrastSlider->setValue(60);
  EXPECT_LT(r->contrast, 0);
  EXPECT_EQ(r->lookupTable[0], 255);
  // Reset restores the identity even where the sliders had not moved.
  w->form->contrastSlider->setValue(50);
  w->form->resetColorTable->click();
  EXPECT_EQ(r->lookupTable, IdentityLookupTable());
  EXPECT_FLOAT_EQ(w->form->displayLUT->contrast, 1.0f);
  // Contrast at 0: every texel takes the strip's last colour.
  w->form->contrastSlider->setValue(0);
  const QList<QRgb> flat = r->volumeItem->colorTable();
  // The mask leaves out the alpha byte, because the rescaled table changes transparency as well
  // and only the colour is compared.
  EXPECT_EQ(flat[10] & 0xffffffu, ColorTable(2)[255] & 0xffffffu);
}

TEST(VolumeDisplayWindowGL, ExtractedSlicesBecomeImages) {
  InstallImageWindows();  // extracted slices open in image windows
  // Each voxel spells out its own position: x stays below 10 and 10 * y below 1000, so a wrong
  // axis or a flipped row shows up in the value.
  auto volume = MakeVolume(6, 20, 5, [](int x, int y, int z) { return float(x + 10 * y + 1000 * z); });
  auto* w = Open(volume.get());
  WindowCloser closer{w};
  w->form->sliceSlider[1]->setValue(10);
  w->extractYSlice();
  TImage* y = FindImageWithWindowName("Image: Slice at Y = 10");
  ASSERT_TRUE(y);
  // A Y slice is nx wide and nz high.
  EXPECT_EQ(y->width, 6);
  EXPECT_EQ(y->height, 5);
  EXPECT_FLOAT_EQ(y->Pixel(2, 0), 2 + 100 + 4000);  // top row is z = nz - 1
  EXPECT_FLOAT_EQ(y->Pixel(2, 4), 2 + 100);
  w->form->sliceSlider[0]->setValue(3);
  w->extractXSlice();
  TImage* x = FindImageWithWindowName("Image: Slice at X = 3");
  ASSERT_TRUE(x);
  EXPECT_EQ(x->width, 5);
  EXPECT_EQ(x->height, 20);
  // An X slice has z across and y down, unflipped: pixel (4, 7) is the voxel x = 3, y = 7, z = 4,
  // which holds 4073.
  EXPECT_FLOAT_EQ(x->Pixel(4, 7), 3 + 70 + 4000);
  for (TWindow* other : qWindowList)
    if (other != w) other->close();
  // Finishes the deletion of the image windows closed just above; the volume window was passed
  // over and is left to the closer.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(VolumeDisplayWindowGL, ComplexPhaseSlice) {
  InstallImageWindows();
  auto volume = std::make_unique<TImage3D>(8, 8, 8, kComplexArray, 90.0f);
  float* d = volume->array->data;
  // Real and imaginary parts alternate. The real part is x - 3.5, which is never zero, and the
  // imaginary part is z - 3, since i / 64 is the plane.
  for (int i = 0; i < 512; ++i) d[2 * i] = float(i % 8) - 3.5f, d[2 * i + 1] = float(i / 64) - 3.0f;
  auto* w = Open(volume.get());
  WindowCloser closer{w};
  ASSERT_TRUE(w->form->complexDisplayMode->isEnabled());
  // Entry 1 is the phase; the display range must then follow the phase extrema, which the check on
  // the data minimum confirms.
  w->form->complexDisplayMode->setCurrentIndex(1);
  EXPECT_EQ(w->renderer->complexDisplayMode, 1);
  EXPECT_FLOAT_EQ(float(w->renderer->dataMinimum), w->renderer->complexExtrema.phaseMin);
  w->form->sliceSlider[2]->setValue(3);
  w->extractZSlice();
  TImage* z = FindImageWithWindowName("Image Phase: Slice at Z = 3");
  ASSERT_TRUE(z);
  // On plane 3 the imaginary part is 0, so the phase depends only on the sign of the real part:
  // -2.5 at x = 1 gives pi, and 2.5 at x = 6 gives 0.
  EXPECT_FLOAT_EQ(z->Pixel(1, 2), std::atan2(0.0f, 1.0f - 3.5f));
  EXPECT_FLOAT_EQ(z->Pixel(6, 2), std::atan2(0.0f, 6.0f - 3.5f));
  for (TWindow* other : qWindowList)
    if (other != w) other->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(VolumeDisplayWindowGL, RendersAndFinishesTheBuildOnItsOwn) {
  auto volume = Ball(64);
  auto* w = Open(volume.get());
  WindowCloser closer{w};
  w->resize(900, 800);
  // Here the event loop runs the build timer, unlike the tests that call handleTimeout themselves.
  // The wait ends as soon as High is enabled and gives up after 60 seconds.
  QTRY_VERIFY_WITH_TIMEOUT(w->form->textureDetailHigh->isEnabled(), 60000);
  EXPECT_TRUE(w->form->textureDetailMedium->isEnabled());
  EXPECT_EQ(w->form->textureDetailMedium->text(), QStringLiteral("Medium (32x32x32)"));
  QTest::qWait(200);
  const QImage picture = w->qImage();
  ASSERT_FALSE(picture.isNull());
  EXPECT_EQ(picture.size(), w->viewContainer->size());
  // The ball shows: the picture is not one colour.
  const QRgb corner = picture.pixel(0, 0);
  int differing = 0;
  for (int y = 0; y < picture.height(); y += 4)
    for (int x = 0; x < picture.width(); x += 4) differing += picture.pixel(x, y) != corner;
  EXPECT_GT(differing, 100);
}

TEST(VolumeDisplayWindowGL, SaveScreenOnlyInFrontAndSaysFailures) {
  auto volume = Ball(32);
  auto* w = Open(volume.get());
  WindowCloser closer{w};
  w->resize(900, 800);
  QTest::qWait(100);
  QTemporaryDir dir;
  // With another window or none in front, the command must return before it even asks for a file
  // name.
  gFrontWindow = nullptr;
  w->doCommandSaveScreen();
  EXPECT_TRUE(ScriptedMessages().texts(TUserMessageKind::SaveFile).empty());

  gFrontWindow = w;
  // A name without a suffix is saved as PNG, so the file to look for is shot.png.
  ScriptedMessages().fileAnswers.push_back(dir.filePath("shot"));
  w->doCommandSaveScreen();
  QImage saved(dir.filePath("shot.png"));
  EXPECT_EQ(saved.size(), w->viewContainer->size());
  EXPECT_TRUE(ScriptedMessages().messages().empty());

  ScriptedMessages().fileAnswers.push_back(dir.filePath("shot.tif"));
  w->doCommandSaveScreen();
  EXPECT_FALSE(QImage(dir.filePath("shot.tif")).isNull());

  // Qt reads GIF but does not write it, so the save must fail with a message naming the file and
  // leave no file behind.
  ScriptedMessages().fileAnswers.push_back(dir.filePath("shot.gif"));
  w->doCommandSaveScreen();
  ASSERT_EQ(ScriptedMessages().messages().size(), 1u);
  EXPECT_TRUE(ScriptedMessages().messages()[0].contains("shot.gif"));
  EXPECT_FALSE(QFile::exists(dir.filePath("shot.gif")));

  ScriptedMessages().fileAnswers.push_back(dir.filePath("missing/shot.png"));
  w->doCommandSaveScreen();
  // The messages add up over the test: the refused GIF was the first, the folder that does not
  // exist gives the second.
  ASSERT_EQ(ScriptedMessages().messages().size(), 2u);
  EXPECT_TRUE(ScriptedMessages().messages()[1].startsWith("Unable to save the picture to"));
}

TEST(VolumeDisplayWindowGL, LevelsPastTheLimitsAreCappedOrRefused) {
  TVolumeTextureLimits limits;
  limits.maxSide = 64;
  // The limits belong to the class, not to one renderer, so they must be set before the window is
  // opened and would otherwise carry over into later tests. Restore puts them back even when an
  // ASSERT ends the test early.
  TImage3DVolumeDisplay::SetTextureLimits(limits);
  struct Restore {
    ~Restore() { TImage3DVolumeDisplay::ResetTextureLimits(); }
  } restore;

  // High (100) passes the side: left out, the build stops after Medium.
  auto volume = Ball(100);
  auto* w = Open(volume.get());
  WindowCloser closer{w};
  TImage3DVolumeDisplay* r = w->renderer;
  ASSERT_TRUE(r->volumeItem);
  // With a limit of 64, Low at 24 and Medium at 48 still fit and only High is dropped. The window
  // stays usable and tells the user in its status bar.
  EXPECT_TRUE(r->highTooLarge);
  EXPECT_FALSE(r->highTexture);
  EXPECT_EQ(w->form->textureDetailHigh->text(), QStringLiteral("High (too large)"));
  EXPECT_TRUE(w->statusBar()->currentMessage().contains("High detail"));
  for (int i = 0; i < 100 && r->buildTimer.isActive(); ++i) r->handleTimeout();
  EXPECT_FALSE(r->buildTimer.isActive());
  EXPECT_TRUE(w->form->textureDetailMedium->isEnabled());
  EXPECT_FALSE(w->form->textureDetailHigh->isEnabled());

  // Even Low (80) passes it: refused with a message, no window.
  auto big = MakeVolume(320, 16, 16, [](int, int, int) { return 1.0f; });
  // A quarter of 320 is 80, above the limit of 64, so not even the smallest level can be made. The
  // single message counted below is this refusal; the missing High level of the first window
  // raised none.
  EXPECT_EQ(ShowVolumeRendering(big.get()), nullptr);
  ASSERT_EQ(ScriptedMessages().messages().size(), 1u);
  EXPECT_TRUE(ScriptedMessages().messages()[0].contains("too large to render"));
}

TEST(VolumeDisplayWindowGL, AVolumeWithoutVoxelsIsRefused) {
  TImage3D empty(4, 4, 4, nullptr, kFloatData, 90.0f, false);
  // The array is removed after construction to get a volume with sides but no voxels. The pointer
  // is set to null so that the check sees a missing array and not a freed one.
  delete empty.array;
  empty.array = nullptr;
  EXPECT_EQ(ShowVolumeRendering(&empty), nullptr);
  ASSERT_EQ(ScriptedMessages().messages().size(), 1u);
  EXPECT_EQ(ScriptedMessages().messages()[0], QStringLiteral("The volume holds no voxels to render."));
}

TEST(VolumeDisplayWindowGL, NaNVoxelsGiveZeroTexels) {
  // Only the plane x = 0 is NaN, and texel 0 samples it. Converting NaN to an integer is undefined
  // in C++, so the zero has to be chosen explicitly.
  auto volume = MakeVolume(16, 16, 16, [](int x, int, int) { return x == 0 ? NAN : float(x); });
  auto* w = Open(volume.get());
  WindowCloser closer{w};
  ASSERT_TRUE(w->renderer->volumeItem);
  EXPECT_EQ((*w->renderer->lowTexture)[0], 0);
}

TEST(VolumeDisplayWindowGL, StackOpensAsAVolumeTitledByItsFile) {
  TImageStack stack;
  for (int z = 0; z < 20; ++z) {
    auto* slice = new TStackImage(&stack, 24, 16, kFloatData);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 24; ++x) slice->SetPixel(x, y, float(x + y + z));
    ASSERT_TRUE(stack.AddImage(slice));
  }
  stack.filePath = QStringLiteral("/data/run/tomogram.mrc");
  auto* w = qobject_cast<TImage3DVolumeDisplayWindow*>(MakeVolumeRendering(nullptr, &stack));
  ASSERT_TRUE(w);
  WindowCloser closer{w};
  // The title uses only the last part of the path, without the folders.
  EXPECT_EQ(w->windowTitle(), QStringLiteral("tomogram.mrc: 3D Volume Display"));
  // A stack is not a volume itself, so the window holds one made from its slices, with a plane for
  // each of the 20.
  ASSERT_TRUE(w->volumeCopy);
  EXPECT_EQ(w->volumeCopy->nz, 20);
  ASSERT_TRUE(w->renderer->volumeItem);
  // Quarters of 24, 16 and 20 are 6, 4 and 5, and each comes down to 4.
  EXPECT_EQ(w->renderer->lowSize, (TTextureSize{4, 4, 4}));
  EXPECT_TRUE(ScriptedMessages().messages().empty());
}
