// The OpenGL view's pictures of silicon at ordinary sizes stay what they were
// before the view learned to leave out hidden balls and to draw small ones with
// coarser meshes: frames compared with reference pictures drawn by the full-mesh
// drawing (regenerate with QUARVEL_WRITE_GL_REFERENCES=1 only on purpose).

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "crystalwindow/TOpenGLWidget.h"
#include "tests/common/TestSupport.h"
#include "tests/crystal/CrystalTestSupport.h"
#include "tests/crystalwindow/gl/GLHostWindow.h"

namespace {

constexpr int kWidth = 400, kHeight = 300;

class PictureWindow : public GLHostWindow<TOpenGLWidget> {
 public:
  PictureWindow() : GLHostWindow<TOpenGLWidget>(kWidth, kHeight) {}
};

// A block of cells x cells x cells of silicon, bonds shown, in the given style, seen down
// [001] or turned off it.
std::unique_ptr<TCrystal> SiliconBlock(int cells, int style, bool turned, QWidget* window) {
  constexpr double a = 5.4307;
  auto crystal = crystaltest::MakeCrystal({a, a, a, 90, 90, 90}, 227, {{14, 0, 0, 0}});
  crystal->CreateView(cells, cells, cells);
  crystal->SetWindow(window);
  crystal->modelView = style;
  crystal->atomSizeFactor = style == 2 ? 2.0f : 0.5f;
  crystal->showBonds = true;
  crystal->drawUnitCellOutline = true;
  crystal->setUseOpenGL(true);
  crystal->UpdateViewAtoms();
  if (turned) {
    crystal->Rotate(17.0, kRotXAxis);
    crystal->Rotate(29.0, kRotYAxis);
  }
  crystal->CreateBonds();
  return crystal;
}

QImage Picture(int cells, int style, bool turned) {
  PictureWindow window;
  auto crystal = SiliconBlock(cells, style, turned, &window);
  window.view->crystal = crystal.get();
  window.show();
  EXPECT_TRUE(WaitValid(window.view));
  QImage frame = window.view->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
  window.view->crystal = nullptr;
  return frame;
}

QString ReferencePath(const char* name) {
  return QDir(TestDataDir("crystalwindow")).filePath(QStringLiteral("gl/") + QString::fromLatin1(name));
}

struct Case {
  const char* file;
  int cells;
  int style;
  bool turned;
};

class GLPicture : public ::testing::TestWithParam<Case> {};

TEST_P(GLPicture, SameAsTheFullMeshPicture) {
  const Case c = GetParam();
  const QImage frame = Picture(c.cells, c.style, c.turned);
  ASSERT_FALSE(frame.isNull());
  const QString path = ReferencePath(c.file);
  // A copy of each frame to look at, in a folder of one's choice.
  if (const char* folder = std::getenv("QUARVEL_GL_FRAME_FOLDER"))
    EXPECT_TRUE(frame.save(QDir(QString::fromLocal8Bit(folder)).filePath(QString::fromLatin1(c.file))));
  if (std::getenv("QUARVEL_WRITE_GL_REFERENCES")) {
    ASSERT_TRUE(frame.save(path));
    GTEST_SKIP() << "reference written";
  }
  const QImage reference = QImage(path).convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(reference.size(), frame.size()) << path.toStdString();
  // The same to the eye: a channel may differ by its last bits where two
  // surfaces meet at equal depth; nothing else may change.
  int differ = 0, lit = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const QRgb p = frame.pixel(x, y), q = reference.pixel(x, y);
      const int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
      differ += d > 2;
      lit += qGray(p) > 20;
    }
  EXPECT_LE(differ, kWidth * kHeight / 2000) << c.file;
  EXPECT_GT(lit, kWidth * kHeight / 20) << c.file;
}

INSTANTIATE_TEST_SUITE_P(Silicon, GLPicture,
                         ::testing::Values(Case{"si-ball-and-stick-001.png", 1, 0, false},
                                           Case{"si-ball-and-stick-turned.png", 1, 0, true},
                                           Case{"si-space-filling-turned.png", 1, 2, true},
                                           Case{"si-2x2x2-ball-and-stick-turned.png", 2, 0, true},
                                           Case{"si-2x2x2-space-filling-turned.png", 2, 2, true}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.cells == 2 ? "Block" : "Cell") +
                                  (info.param.style == 2 ? "SpaceFilling" : "BallAndStick") +
                                  (info.param.turned ? "Turned" : "Down001");
                         });

}  // namespace
