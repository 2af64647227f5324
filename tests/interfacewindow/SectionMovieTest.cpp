// Rotation movies through a fake recorder, the animation timer, and Save Window
// As Image with the chosen filter and an odd-sized area.

#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTimer>
#include <cmath>
#include <stdexcept>

#include "core/MovieRecorder.h"
#include "core/TMatrix.h"
#include "crystalwindow/TMovieFrameSink.h"
#include "tests/interfacewindow/SectionWindowTestSupport.h"

namespace sectionwindowtest {
namespace {

struct MovieLog {
  TSectionModel* model = nullptr;
  int made = 0;
  int started = 0;
  int stopped = 0;
  bool closed = false;
  QSize size;
  std::vector<TMatrix> rotations;  // the model's display rotation at each frame
};

class FakeRecorder : public TMovieFrameSink {
 public:
  explicit FakeRecorder(MovieLog& l, bool start = true) : log(l), starts(start) {}
  ~FakeRecorder() override { log.closed = true; }
  bool startVideoEncoding(int, int w, int h, int, unsigned) override {
    ++log.started;
    log.size = QSize(w, h);
    return starts;
  }
  void nextFrame(void*) override { log.rotations.push_back(log.model->disRotMatrix); }
  void stopVideoEncoding() override { ++log.stopped; }

 private:
  MovieLog& log;
  bool starts;
};

class MovieTest : public SectionWindowTest {
 protected:
  MovieLog log;
  TSectionWindow* w = nullptr;
  void SetUp() override {
    SectionWindowTest::SetUp();
    w = OpenInterface(silicon.get(), germanium.get(), 20, 20);
    w->resize(360, 300);
    QCoreApplication::processEvents();
    log.model = w->Model();
    SetMovieRecorderMaker([this](const QString&, int) {
      ++log.made;
      return std::make_unique<FakeRecorder>(log);
    });
  }
  void TearDown() override {
    SetMovieRecorderMaker(nullptr);
    SetCreateMovieDialogRunner(nullptr);
    SectionWindowTest::TearDown();
  }
  // Create Movie answered with a file and one checked button ("" cancels).
  void CreateMovie(const QString& button) {
    ScriptedMessages().fileAnswers.push_back("/tmp/quarvel-section-movie.mpg");
    SetCreateMovieDialogRunner([button](QWidget*, QStringList& checked) {
      if (button.isEmpty()) return false;
      checked << button;
      return true;
    });
    Dispatch("crMv");
    // The frame timer's ticks, without waiting for them.
    for (int guard = 0; w->recording && guard < 1000; ++guard) w->recordNextVideoFrame();
  }
};

// The turn between two frames about a screen axis, R_after R_before^T, as an
// axis (0 x, 1 y, 2 z, -1 none, -2 not about one axis) and an angle in degrees.
std::pair<int, double> Turn(const TMatrix& before, const TMatrix& after) {
  TMatrix t;
  TransposeMatrix(before, t);
  const TMatrix d = after * t;
  // Single-precision rotations drift a little from frame to frame.
  double offIdentity = 0;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) offIdentity = std::max(offIdentity, std::fabs(d(r, c) - (r == c ? 1 : 0)));
  if (offIdentity < 2e-3) return {-1, 0};
  // The axis keeps its diagonal element at 1; the other two hold the cosine.
  int axis = 0;
  for (int a = 1; a < 3; ++a)
    if (std::fabs(d(a, a) - 1) < std::fabs(d(axis, axis) - 1)) axis = a;
  const int i = (axis + 1) % 3, j = (axis + 2) % 3;
  if (std::fabs(d(i, i) - d(j, j)) > 1e-4 || std::fabs(d(axis, axis) - 1) > 0.1 * std::fabs(d(i, i) - 1))
    return {-2, 0};
  return {axis, std::acos(std::clamp(d(i, i), -1.0, 1.0)) * 180 / M_PI};
}

TEST_F(MovieTest, AxesInTurnRecord361FramesYThenXThenZ) {
  CreateMovie("rotateXYZ");
  ASSERT_EQ(log.rotations.size(), 361u);
  EXPECT_EQ(log.stopped, 1);
  EXPECT_TRUE(log.closed);
  EXPECT_FALSE(w->recording);
  EXPECT_EQ(w->animationAxis, kRotYAxis);
  // Frame 0 is already turned once from the view before the movie.
  for (size_t k = 1; k < log.rotations.size(); ++k) {
    const auto [axis, angle] = Turn(log.rotations[k - 1], log.rotations[k]);
    const int expected = k < 120 ? 1 : k < 240 ? 0 : k < 360 ? 2 : -1;
    ASSERT_EQ(axis, expected) << k;
    // The display rotation is kept in single precision: a little drift per turn.
    if (expected >= 0) EXPECT_NEAR(angle, 3.0, 0.02) << k;
  }
}

TEST_F(MovieTest, OneAxisRecords121Frames) {
  const struct {
    const char* button;
    int axis;
  } cases[] = {{"rotateX", 0}, {"rotateY", 1}, {"rotateZ", 2}};
  for (const auto& c : cases) {
    log.rotations.clear();
    CreateMovie(c.button);
    ASSERT_EQ(log.rotations.size(), 121u) << c.button;
    EXPECT_EQ(Turn(log.rotations[0], log.rotations[1]).first, c.axis) << c.button;
    // A full turn: the last frame shows the first view again, turned once more.
    EXPECT_EQ(Turn(log.rotations[0], log.rotations[120]).first, -1) << c.button;
  }
  log.rotations.clear();
  CreateMovie("rotate111");
  EXPECT_EQ(log.rotations.size(), 121u);
}

TEST_F(MovieTest, FramesKeepTheStartSize) {
  CreateMovie("rotateZ");
  const QSize area = w->Area()->size();
  EXPECT_EQ(log.size, QSize(area.width() / 2 * 2, area.height() / 2 * 2));
}

TEST_F(MovieTest, CancelWritesNothing) {
  CreateMovie("");
  EXPECT_EQ(log.made, 0);
  ScriptedMessages().fileAnswers.clear();
  Dispatch("crMv");  // no file chosen
  EXPECT_EQ(log.made, 0);
  EXPECT_FALSE(w->recording);
}

TEST_F(MovieTest, FailedStartsAreSaid) {
  SetMovieRecorderMaker([](const QString&, int) -> std::unique_ptr<TMovieFrameSink> {
    throw std::runtime_error("no encoder here");
  });
  CreateMovie("rotateY");
  ASSERT_EQ(ScriptedMessages().messages().size(), 1u);
  EXPECT_EQ(ScriptedMessages().messages()[0], "Failed to initialize video export:\nno encoder here");
  ScriptedMessages().clear();
  SetMovieRecorderMaker([this](const QString&, int) { return std::make_unique<FakeRecorder>(log, false); });
  CreateMovie("rotateY");
  EXPECT_FALSE(w->recording);
  EXPECT_EQ(ScriptedMessages().messages().size(), 1u);
  EXPECT_TRUE(log.closed);
}

// Records the folder and name a save dialog proposes; cancels.
class ProposalRecorder : public TScriptedMessages {
 public:
  QString proposed;
  QString saveFileName(const TFileDialogRequest& r) override {
    proposed = r.directory;
    return QString();
  }
};

TEST_F(MovieTest, MovieFileProposesTheTitleWithoutFolders) {
  w->setWindowTitle("../../Interface Si/Ge");
  ProposalRecorder recorder;
  SetUserMessageHandler(&recorder);
  Dispatch("crMv");
  SetUserMessageHandler(&ScriptedMessages());
  const QString name = recorder.proposed.section('/', -1);
  EXPECT_FALSE(name.isEmpty());
  EXPECT_FALSE(recorder.proposed.contains(".."));
  EXPECT_TRUE(name.contains("Interface Si_Ge")) << name.toStdString();
  EXPECT_EQ(log.made, 0);
}

TEST_F(MovieTest, AnimationTurnsAndStopsBackOnY) {
  const TMatrix start = w->Model()->disRotMatrix;
  w->StartAnimating(kRotZAxis);
  ASSERT_TRUE(w->animating);
  QWidget* active = QApplication::activeWindow();
  w->animate();
  EXPECT_EQ(Turn(start, w->Model()->disRotMatrix).first, 2);
  // A turning window repaints only; it does not take the activation.
  EXPECT_EQ(QApplication::activeWindow(), active);
  w->StopAnimating();
  EXPECT_FALSE(w->animating);
  EXPECT_EQ(w->animationTimer, nullptr);
  EXPECT_EQ(w->animationAxis, kRotYAxis);
}

// ---- Save Window As Image

// Answers the save dialog with a file and a chosen filter.
class FilterAnswer : public TScriptedMessages {
 public:
  QString file, filter;
  QString saveFileName(const TFileDialogRequest& r) override {
    captured.push_back({TUserMessageKind::SaveFile, r.caption});
    if (r.selectedFilter) *r.selectedFilter = filter;
    return file;
  }
};

TEST_F(SectionWindowTest, SaveScreenWritesTheFiltersFormatAtEvenSize) {
  QTemporaryDir dir;
  TCrossSectionWindow* w = OpenSection(silicon.get());
  w->drawingArea->resize(801, 601);
  struct Case {
    const char* name;
    const char* filter;
    const char* written;
    QByteArray format;
  } cases[] = {{"a.png", "TIFF Image (*.tif)", "a.png", "tiff"},
               {"b", "PNG Image (*.png)", "b.png", "png"},
               {"c", "JPEG Image (*.jpg)", "c.jpg", "jpeg"}};
  for (const Case& c : cases) {
    FilterAnswer answer;
    answer.file = dir.filePath(c.name);
    answer.filter = c.filter;
    SetUserMessageHandler(&answer);
    Dispatch("sScr");
    SetUserMessageHandler(&ScriptedMessages());
    QImageReader reader(dir.filePath(c.written));
    EXPECT_EQ(reader.format(), c.format) << c.name;
    EXPECT_EQ(reader.size(), QSize(800, 600)) << c.name;
    EXPECT_TRUE(answer.messages().empty()) << c.name;
  }
}

TEST_F(SectionWindowTest, SaveScreenThatCannotWriteSaysSo) {
  OpenSection(silicon.get());
  FilterAnswer answer;
  answer.file = "/nonexistent-folder/x.png";
  answer.filter = "PNG Image (*.png)";
  SetUserMessageHandler(&answer);
  Dispatch("sScr");
  SetUserMessageHandler(&ScriptedMessages());
  EXPECT_EQ(answer.messages().size(), 1u);
}

}  // namespace
}  // namespace sectionwindowtest
