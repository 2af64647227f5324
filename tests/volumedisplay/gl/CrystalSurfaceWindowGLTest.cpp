// The crystal potential iso-surface window under a real OpenGL context: the
// potential it is given, the surface and atoms it draws, keys, menus and
// rotation movies recorded through a fake encoder.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QSlider>
#include <QTest>
#include <memory>

#include "app/TWindow.h"
#include "crystal/TCrystal.h"
#include "crystalwindow/CrystalWindowCommands.h"
#include "tests/common/TestSupport.h"
#include "tests/crystal/CrystalTestSupport.h"
#include "tests/crystal/FakeMovieRecorder.h"
#include "volume/TImage3D.h"
#include "volumedisplay/TCrystal3DSurfaceDisplayWindow.h"
#include "volumedisplay/TCrystal3DSurfaceWidget.h"
#include "tests/volumedisplay/gl/SurfaceWindowSupport.h"

namespace {

// Drives the iso-surface window as a user would and judges it by its state, by the pixels it draws
// and by what a fake recorder logs. Each test calls Open first, which builds a crystal and a
// window and waits for the potential; Generate then makes the surface, and RecordMovie starts a
// recording that goes on in the event loop. Drawn content is measured by counting the pixels that
// differ from one near the corner. The recorder maker, the dialog runner, the front window and the
// scripted answers are shared beyond one test.
int Foreground(const QImage& frame) {
  // Pixel (1, 1) stands for the background, so the count holds only while nothing is drawn in that
  // corner.
  const QRgb background = frame.pixel(1, 1);
  int count = 0;
  for (int y = 0; y < frame.height(); ++y)
    for (int x = 0; x < frame.width(); ++x) count += frame.pixel(x, y) != background;
  return count;
}

class CrystalSurfaceWindow : public ::testing::Test {
 protected:
  void Open(std::vector<crystaltest::Site> sites = {{29, 0.5, 0.5, 0.5}}) {
    crystal = crystaltest::MakeCrystal({4, 4, 4, 90, 90, 90}, 1, sites);
    crystal->SetName(QStringLiteral("block"));
    // The fixture keeps ownership of the crystal and hands over a plain pointer, so the crystal
    // has to outlive the window.
    window = new TCrystal3DSurfaceDisplayWindow(crystal.get(), &Potential);
    window->waitForPotential();
    // A failed ASSERT leaves only this helper; the calling test carries on after Open.
    ASSERT_TRUE(WaitValid(window->surfaceWidget()));
  }
  void TearDown() override {
    // The maker captures this fixture, so it must not stay installed once the test is over.
    SetMovieRecorderMaker(nullptr);
    SetCreateMovieDialogRunner(nullptr);
    gFrontWindow = nullptr;
    // The window goes before the fixture's members, because an active recorder still writes to
    // log. Deleting a null pointer does nothing, which covers a test that has already closed the
    // window.
    delete window;
  }
  TCrystal3DSurfaceWidget& view() { return *window->surfaceWidget(); }
  QImage Frame() {
    view().grabFramebuffer();
    return view().grabFramebuffer().convertToFormat(QImage::Format_ARGB32);
  }
  void Generate() {
    window->generateIsoSurface();
    // Waiting here lets the triangle counts and frames that follow see the finished mesh.
    view().waitForMeshing();
  }
  void RecordMovie(const QString& button) {
    window->resize(480, 420);  // small frames keep the recording quick
    QApplication::processEvents();
    gFrontWindow = window;
    SetMovieRecorderMaker([this](const QString& path, int codec) {
      log.path = path;
      log.codec = codec;
      return std::make_unique<FakeRecorder>(log);
    });
    // Stands in for the dialog: the named button counts as ticked, and true means it was accepted.
    SetCreateMovieDialogRunner([button](QWidget*, QStringList& checked) {
      checked << button;
      return true;
    });
    // Queued before the command runs, since the command asks for the file name itself.
    ScriptedMessages().fileAnswers.push_back(QStringLiteral("/tmp/quarvel-surface.mpg"));
    window->doCommandCreateMovie();
  }
  void WaitForMovieEnd() {
    QElapsedTimer clock;
    // Frames advance only while events are processed. The limit of two minutes turns a stuck
    // recording into failed frame counts instead of an endless loop.
    clock.start();
    while (window->recording && clock.elapsed() < 120000) QApplication::processEvents();
  }

  std::unique_ptr<TCrystal> crystal;
  TCrystal3DSurfaceDisplayWindow* window = nullptr;
  RecorderLog log;
};

}  // namespace

TEST_F(CrystalSurfaceWindow, PotentialOfAFourAngstromBlock) {
  Open();
  TImage3D* volume = window->potential();
  ASSERT_NE(volume, nullptr);
  EXPECT_EQ(volume->nx, 28);
  EXPECT_EQ(volume->ny, 28);
  EXPECT_EQ(volume->nz, 28);
  // The lone atom sits on the centre voxel, where its Gaussian is 1.
  EXPECT_FLOAT_EQ(volume->array->data[(14 * 28 + 14) * 28 + 14], 1.0f);
  // The extent is half of the 28 voxels along a side.
  EXPECT_FLOAT_EQ(view().extent, 14.0f);
  EXPECT_EQ(window->windowTitle(), "block: 3D Surface Thresholding Display");
  EXPECT_EQ(window->findChild<QSlider*>("opacitySlider")->value(), 80);
  EXPECT_GT(window->crystalCopy()->surfaceAtomCount, 0);
  EXPECT_NE(window->crystalCopy(), crystal.get());
}

TEST_F(CrystalSurfaceWindow, DrawsTheSurfaceAndTheAtoms) {
  Open();
  EXPECT_EQ(Foreground(Frame()), 0);
  window->findChild<QLineEdit*>("samplingInterval")->setText("1");
  Generate();
  EXPECT_GT(view().cubeTriangles(), 100u);
  const int surface = Foreground(Frame());
  EXPECT_GT(surface, 500);
  // Hiding the surface empties the frame, which also shows that the atoms are off at first. The
  // last count is therefore of the atoms alone.
  window->findChild<QCheckBox*>("showSurface")->setChecked(false);
  EXPECT_EQ(Foreground(Frame()), 0);
  window->findChild<QCheckBox*>("showCrystal")->setChecked(true);
  EXPECT_GT(Foreground(Frame()), 50);
}

TEST_F(CrystalSurfaceWindow, KeysScaleTheAtomsAndTheBox) {
  Open();
  // The rows build on each other and cannot be reordered. Up and Down move the factor by 0.01
  // between 0.76 and 0.77, Left lowers the offset from 2.0 to 1.9, and the last row raises it
  // again. The Alt rows for Up and Down switch the atom colours off and on.
  struct Case { int key; Qt::KeyboardModifiers modifiers; float factor, offset; bool colours; } cases[] = {
      {Qt::Key_Up, Qt::NoModifier, 0.77f, 2.0f, true},
      {Qt::Key_Down, Qt::NoModifier, 0.76f, 2.0f, true},
      {Qt::Key_Up, Qt::AltModifier, 0.77f, 2.0f, false},
      {Qt::Key_Down, Qt::AltModifier, 0.77f, 2.0f, true},
      {Qt::Key_Left, Qt::NoModifier, 0.77f, 1.9f, true},
      {Qt::Key_Right, Qt::AltModifier, 0.77f, 2.0f, true},
  };
  for (const auto& c : cases) {
    QTest::keyClick(window, Qt::Key(c.key), c.modifiers);
    EXPECT_NEAR(view().atomicScaleFactor, c.factor, 1e-5) << c.key;
    EXPECT_NEAR(view().surfaceOffset, c.offset, 1e-5) << c.key;
    EXPECT_EQ(view().useAtomColors, c.colours) << c.key;
  }
  // 0.77 - 1 would be negative; the factor is held at 0.01.
  view().changeAtomicScaleFactorBy(-1);
  EXPECT_FLOAT_EQ(view().atomicScaleFactor, 0.01f);
  view().rotateScene(3, 5);
  // Turns about the same axis add up: 5 + 5 = 10.
  view().rotateScene(3, 5);
  EXPECT_FLOAT_EQ(view().sceneAngle, 10);
  EXPECT_EQ(view().sceneAxis[0] + view().sceneAxis[1] + view().sceneAxis[2], 3);
  view().Blending_Mode(7);
  view().toggleTransparancy();
  EXPECT_EQ(view().blendingMode, 7);
}

TEST_F(CrystalSurfaceWindow, ContextMenuFollowsTheChoices) {
  Open();
  // Drops answers left by earlier tests, so the colour dialog below finds none and counts as
  // cancelled.
  ScriptedMessages().clear();
  window->doCommandCustomBackground();  // cancelled: the choice is still "Custom..."
  std::unique_ptr<QMenu> menu(window->makeContextMenu());
  QStringList texts;
  for (QAction* a : menu->actions()) texts << a->text();
  // The empty texts are separators. They take up positions too, which is why the background menu
  // is at index 8.
  EXPECT_EQ(texts, QStringList({"Show Surface", "Show Crystal", "Show Axes", "", "Opaque Surface", "Meshed Surface", "",
                                "Surface Color", "Window Background Color"}));
  QMenu* background = menu->actions()[8]->menu();
  ASSERT_NE(background, nullptr);
  EXPECT_TRUE(background->actions()[5]->isChecked());
  EXPECT_FALSE(background->actions()[1]->isChecked());
  menu->actions()[0]->trigger();  // Show Surface off, and its box with it
  EXPECT_FALSE(view().showSurface);
  EXPECT_FALSE(window->findChild<QCheckBox*>("showSurface")->isChecked());
  window->doCommandBlueSurface();
  EXPECT_EQ(window->surfaceChoice, 4);
  EXPECT_EQ(view().surfaceColor, QColor(0, 0, 255));
}

TEST_F(CrystalSurfaceWindow, MovieAboutOneAxisHoldsOneHundredTwentyOneFrames) {
  Open();
  Generate();
  RecordMovie(QStringLiteral("rotateX"));
  ASSERT_TRUE(window->recording);
  WaitForMovieEnd();
  EXPECT_EQ(log.frames, 121);
  EXPECT_EQ(log.stops, 1);
  EXPECT_TRUE(log.deleted);
  EXPECT_EQ(log.codec, 2);
  // Each of the 121 frames turns the scene by -3 degrees, the last one included: 121 * -3 = -363.
  EXPECT_NEAR(view().sceneAngle, -363.0, 1e-3);
  EXPECT_EQ(window->movie.axis, 1);
}

TEST_F(CrystalSurfaceWindow, SequenceMovieEndsWithoutATurn) {
  Open();
  Generate();
  RecordMovie(QStringLiteral("rotateXYZ"));
  WaitForMovieEnd();
  // Three axes of 120 steps each, plus one closing frame. The angle runs on from axis to axis, so
  // it ends at three full turns.
  EXPECT_EQ(log.frames, 361);
  // 360 steps of -3 degrees; the closing frame does not turn.
  EXPECT_NEAR(view().sceneAngle, -1080.0, 1e-2);
}

TEST_F(CrystalSurfaceWindow, ClosingMidRecordingFinishesTheFile) {
  Open();
  RecordMovie(QStringLiteral("rotateY"));
  ASSERT_TRUE(window->recording);
  delete window;
  // Keeps TearDown from deleting the window a second time.
  window = nullptr;
  EXPECT_EQ(log.stops, 1);
  EXPECT_TRUE(log.deleted);
}

TEST_F(CrystalSurfaceWindow, RecorderFailureIsSaid) {
  Open();
  gFrontWindow = window;
  // The text of the exception has to reach the user as the second line of the message, and the
  // window must not be left in the recording state.
  SetMovieRecorderMaker([](const QString&, int) -> std::unique_ptr<TMovieFrameSink> {
    throw std::runtime_error("no encoder here");
  });
  SetCreateMovieDialogRunner([](QWidget*, QStringList& checked) { return true; });
  ScriptedMessages().clear();
  ScriptedMessages().fileAnswers.push_back(QStringLiteral("/tmp/x.mpg"));
  window->doCommandCreateMovie();
  EXPECT_FALSE(window->recording);
  ASSERT_EQ(ScriptedMessages().messages().size(), 1u);
  EXPECT_EQ(ScriptedMessages().messages()[0], "Failed to initialize video export:\nno encoder here");
}
