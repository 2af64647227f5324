// The user's handles on a shown section (keys, context menu, saving, info),
// the operations between volumes, the reductions of complex volumes, the 3D
// view makers and a stack's movie.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QSettings>
#include <QTemporaryDir>
#include <cmath>
#include <memory>
#include <vector>

#include "../common/TestSupport.h"
#include "VolumeTestSupport.h"
#include "core/MovieRecorder.h"
#include "image/ImageScreen.h"
#include "imagewindow/ImageWindows.h"
#include "volume/TImage3D.h"
#include "volume/VolumeProgress.h"
#include "volume/VolumeViews.h"

namespace {

using VolumePtr = std::unique_ptr<TImage3D>;

// Voxel i holds the value i, so a value tells its own position: section z starts at nx * ny * z.
// Float represents these integers exactly at the sizes used here.
VolumePtr Pattern(int nx, int ny, int nz) {
  std::vector<float> v(size_t(nx) * ny * nz);
  for (size_t i = 0; i < v.size(); ++i) v[i] = float(i);
  return VolumePtr(new TImage3D(nx, ny, nz, v.data(), kFloatData, 90.0f, false));
}

// Calls the handler directly, without a window or event loop. The result tells whether the image
// used the key or leaves it to others.
bool Press(TImage* image, int key) {
  QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
  return image->keyPressEvent(&e);
}

// Makers that record what they were asked for and build plain widgets.
struct ViewMakers {
  int volumes = 0, stacks = 0;
  TImage3D* lastVolume = nullptr;
  std::vector<std::unique_ptr<QWidget>> made;
  ViewMakers() {
    // The lambda keeps a pointer to this object, so an instance must stay where it was built while
    // the makers are registered. Each call passes either a volume or a stack, and the comparisons
    // add 0 or 1 to the matching counter.
    auto make = [this](TImage3D* v, TImageStack* s) -> QWidget* {
      volumes += v != nullptr;
      stacks += s != nullptr;
      lastVolume = v;
      made.push_back(std::make_unique<QWidget>());
      // The widget stays owned by the list; whoever receives the pointer must not delete it.
      return made.back().get();
    };
    SetVolumeRenderingMaker(make);
    SetIsoSurfaceWindowMaker(make);
  }
  ~ViewMakers() {
    // Empty makers unregister the lambda before the members it uses are destroyed, and later tests
    // again start without views.
    SetVolumeRenderingMaker({});
    SetIsoSurfaceWindowMaker({});
  }
};

QAction* ActionNamed(QMenu& menu, const QString& text) {
  for (QAction* a : menu.actions())
    if (a->text() == text) return a;
  // No match gives null. The text has to match in full, including the trailing dots of entries
  // that open a dialog.
  return nullptr;
}

// Remembers the default path each save dialog starts at and answers with a file.
class SaveDialogProbe : public TScriptedMessages {
 public:
  QString started;
  QString answer;
  // Stands in for the file dialog. An empty answer acts as a cancelled one.
  QString saveFileName(const TFileDialogRequest& r) override {
    started = r.directory;
    return answer;
  }
};

struct HandlerScope {
  // Installs a handler for one block and puts the shared scripted one back at its end. The handler
  // passed in must outlive the scope.
  explicit HandlerScope(TUserMessageHandler* h) { SetUserMessageHandler(h); }
  ~HandlerScope() { SetUserMessageHandler(&ScriptedMessages()); }
};

}  // namespace

TEST(SectionImage, ArrowKeysWrapAroundTheVolume) {
  VolumePtr vol = Pattern(3, 2, 4);
  struct Step {
    int key, expect;
  } steps[] = {{Qt::Key_Left, 3}, {Qt::Key_Right, 0}, {Qt::Key_Up, 1},   {Qt::Key_Down, 0},
               {Qt::Key_Down, 3}, {Qt::Key_Up, 0},    {Qt::Key_Right, 1}, {Qt::Key_Left, 0}};
  // Right and Up go forward, Left and Down go back. From section 0, Left wraps to 3 and Right then
  // wraps back to 0.
  for (const Step& st : steps) {
    EXPECT_TRUE(Press(vol->sectionImage, st.key));
    EXPECT_EQ(vol->currentSection, st.expect);
    // The section does not copy voxels: its data pointer moves within the volume's buffer. With 3
    // * 2 = 6 voxels a section, section 3 starts at element 18.
    EXPECT_EQ(vol->sectionImage->pixelArray->data, vol->array->data + st.expect * 6);
  }
  // Other keys are the window's.
  EXPECT_FALSE(Press(vol->sectionImage, Qt::Key_PageDown));
  EXPECT_FALSE(Press(vol->sectionImage, Qt::Key_A));
  // One section: every arrow keeps section 0.
  VolumePtr one = Pattern(3, 2, 1);
  for (int key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down}) {
    EXPECT_TRUE(Press(one->sectionImage, key));
    EXPECT_EQ(one->currentSection, 0);
  }
}

TEST(SectionImage, InfoText) {
  VolumePtr vol(new TImage3D(256, 256, 64, kRealArray, 90.0f));
  // Positions count from 0 but the text counts from 1, so position 2 is shown as Section 3.
  vol->SetCurrentPosition(2);
  vol->sectionImage->SetName("x");
  // The method is given no buffer size, so callers must provide 256 characters. The cut text below
  // is 255 long plus the terminating zero.
  char text[256];
  vol->sectionImage->GetObjectInfoText(text);
  EXPECT_STREQ(text, "Image3D Section 3: \nx\nWidth=256\nHeight=256\nDepth=64");
  // A long name is cut to the buffer.
  vol->sectionImage->SetName(QString(400, QLatin1Char('n')));
  vol->sectionImage->GetObjectInfoText(text);
  EXPECT_EQ(std::strlen(text), 255u);
}

TEST(SectionImage, ContextMenuEntriesAndTheirStateWithoutAndWithViews) {
  VolumePtr vol = Pattern(4, 4, 2);
  {
    std::unique_ptr<QMenu> menu(vol->sectionImage->MakeContextMenu());
    const QList<QAction*> actions = menu->actions();
    // An ASSERT, because the lines below index the list directly.
    ASSERT_EQ(actions.size(), 8);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("Save Image As MRC File..."));
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_EQ(actions[2]->text(), QStringLiteral("Show 3D Volume representation of Image"));
    EXPECT_EQ(actions[3]->text(), QStringLiteral("Create Iso-Surface of Image Volume..."));
    EXPECT_TRUE(actions[4]->isSeparator());
    EXPECT_EQ(actions[5]->text(), QStringLiteral("Rotate Volume About X Axis..."));
    EXPECT_EQ(actions[6]->text(), QStringLiteral("Rotate Volume About Y Axis..."));
    EXPECT_EQ(actions[7]->text(), QStringLiteral("Rotate Volume About Z Axis..."));
    for (int i : {5, 6, 7}) EXPECT_TRUE(actions[i]->isEnabled());
    EXPECT_TRUE(actions[0]->isEnabled());
    // Without registered makers the two view entries stay in the menu but are disabled, so the
    // positions of the other entries do not change.
    for (int i : {2, 3}) {
      EXPECT_FALSE(actions[i]->isEnabled());
      EXPECT_FALSE(actions[i]->toolTip().isEmpty());
    }
  }
  ViewMakers makers;
  // A second menu is built after the makers are registered, and here the same two entries must be
  // enabled.
  std::unique_ptr<QMenu> menu(vol->sectionImage->MakeContextMenu());
  QAction* render = ActionNamed(*menu, QStringLiteral("Show 3D Volume representation of Image"));
  QAction* surface = ActionNamed(*menu, QStringLiteral("Create Iso-Surface of Image Volume..."));
  ASSERT_TRUE(render && surface);
  EXPECT_TRUE(render->isEnabled());
  EXPECT_TRUE(surface->isEnabled());
  vol->sectionImage->ActOnContextMenu(render);
  vol->sectionImage->ActOnContextMenu(surface);
  // The same maker serves both entries, so the counter reaches 2. It is handed the whole volume
  // and not the section that was clicked.
  EXPECT_EQ(makers.volumes, 2);
  EXPECT_EQ(makers.lastVolume, vol.get());
  ASSERT_EQ(makers.made.size(), 2u);
  // The menu shows the windows it makes, whereas volumeRenderImage on its own returns its window
  // unshown.
  EXPECT_TRUE(makers.made[0]->isVisible());
  EXPECT_TRUE(makers.made[1]->isVisible());
}

TEST(SectionImage, ContextMenuWithoutWindowIsNotHandled) {
  VolumePtr vol = Pattern(4, 4, 2);
  QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(1, 1));
  EXPECT_FALSE(vol->sectionImage->contextMenuEvent(&e));
}

TEST(SectionImage, ContextMenuSavesTheWholeVolume) {
  QTemporaryDir dir;
  QSettings settings;
  // The settings outlast this test, so the old value is kept and put back once the dialog has been
  // answered.
  const QVariant before = settings.value("structurefile/opendirectory");
  settings.setValue("structurefile/opendirectory", dir.path());
  VolumePtr vol = Pattern(4, 3, 5);
  vol->name = QStringLiteral("brain.mrc");
  SaveDialogProbe probe;
  probe.answer = dir.filePath("saved.mrc");
  {
    HandlerScope scope(&probe);
    std::unique_ptr<QMenu> menu(vol->sectionImage->MakeContextMenu());
    vol->sectionImage->ActOnContextMenu(ActionNamed(*menu, QStringLiteral("Save Image As MRC File...")));
  }
  if (before.isValid()) settings.setValue("structurefile/opendirectory", before);
  else settings.remove("structurefile/opendirectory");
  // The dialog starts at the stored directory joined with the volume's name, not with a name of
  // the section.
  EXPECT_EQ(probe.started, dir.path() + "/brain.mrc");
  TImage3D back(probe.answer);
  ASSERT_NE(back.array, nullptr);
  EXPECT_EQ(back.nz, 5);
  EXPECT_EQ(Floats(*back.array), Floats(*vol->array));
  // A cancelled dialog writes nothing.
  probe.answer.clear();
  {
    HandlerScope scope(&probe);
    std::unique_ptr<QMenu> menu(vol->sectionImage->MakeContextMenu());
    vol->sectionImage->ActOnContextMenu(menu->actions().first());
  }
  // Still the single file from the first save.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}

TEST(SectionImage, SavingAsMRCWritesTheVolumeOtherKindsTheSection) {
  QTemporaryDir dir;
  VolumePtr vol = Pattern(4, 3, 5);
  vol->SetCurrentPosition(2);
  QString mrc = dir.filePath("v.mrc");
  // Kind 7 writes all five sections although section 2 is current: 1024 + 60 * 4 = 1264 bytes.
  EXPECT_TRUE(vol->sectionImage->DoSaveAs(mrc, 7, false));
  EXPECT_EQ(QFileInfo(mrc).size(), 1024 + 4 * 3 * 5 * 4);
  QString raw = dir.filePath("s.raw");
  EXPECT_TRUE(vol->sectionImage->DoSaveAs(raw, 2, false));
  const std::vector<float> section = ReadFloats(raw);
  // Any other kind saves the current section, here 4 * 3 = 12 floats. Section 2 starts at voxel
  // 24, which is also its first value.
  ASSERT_EQ(section.size(), 12u);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(section[size_t(i)], float(24 + i));
}

TEST(Image3DOperations, AssignmentTakesTheOtherVolumeAndKeepsItsOwnNameAndAngle) {
  VolumePtr a = Pattern(4, 4, 4);
  a->name = QStringLiteral("mine");
  a->angle = 70.0f;
  // Section 3 would exist in the other volume too, so the return to section 0 below comes from the
  // assignment and not from a range limit.
  a->SetCurrentPosition(3);
  VolumePtr b = Pattern(2, 3, 5);
  b->scaleX = 0.5f, b->sizeX = 1.0f, b->unitKind = kImageNanometre;
  *a = *b;
  EXPECT_EQ(a->nx, 2);
  EXPECT_EQ(a->nz, 5);
  EXPECT_FLOAT_EQ(a->scaleX, 0.5f);
  EXPECT_EQ(a->unitKind, kImageNanometre);
  EXPECT_EQ(a->name, QStringLiteral("mine"));
  EXPECT_FLOAT_EQ(a->angle, 70.0f);
  EXPECT_EQ(a->currentSection, 0);
  ASSERT_NE(a->sectionImage, nullptr);
  // The volume keeps its own angle of 70, while its section has 90, the value Pattern passes to
  // both volumes.
  EXPECT_FLOAT_EQ(a->sectionImage->axisAngle, 90.0f);
  // After the assignment the section must point into the new buffer of its own volume; the old one
  // had another size.
  EXPECT_EQ(a->sectionImage->pixelArray->data, a->array->data);
  EXPECT_EQ(Floats(*a->array), Floats(*b->array));
  // The voxels are copied, so neither volume depends on the other's lifetime.
  EXPECT_NE(a->array->data, b->array->data);
}

TEST(Image3DOperations, ArithmeticBetweenVolumes) {
  VolumePtr a = Pattern(4, 4, 2);
  VolumePtr b = Pattern(4, 4, 2);
  *a += *b;
  // Voxel 5 starts as 5 in both volumes and runs through 5 + 5 = 10, 10 - 5 = 5, 5 * 5 = 25 and 25
  // / 5 = 5. It is nonzero, as the division needs.
  EXPECT_EQ(a->array->data[5], 10.0f);
  *a -= *b;
  EXPECT_EQ(a->array->data[5], 5.0f);
  *a *= *b;
  EXPECT_EQ(a->array->data[5], 25.0f);
  *a /= *b;
  EXPECT_EQ(a->array->data[5], 5.0f);
  EXPECT_EQ(a->sectionImage->pixelArray->data, a->array->data);

  // A reciprocal-space volume added to a real-space one: this one is put in
  // reciprocal order and becomes complex; the other is not changed.
  VolumePtr real = Pattern(4, 4, 2);
  VolumePtr spectrum = Pattern(4, 4, 2);
  spectrum->FFT();
  const std::vector<float> spectrumBefore = Floats(*spectrum->array);
  // The copy has to be made before the addition, which changes the order of the left volume
  // itself. It supplies the expected real parts.
  TArray3D reordered(*real->array);
  reordered.ConvertToReciprocalSpaceStorage();
  *real += *spectrum;
  EXPECT_FALSE(real->isRealSpace);
  EXPECT_TRUE(real->isComplex);
  EXPECT_EQ(real->array->storageMode, kReciprocalSpaceStorage);
  ASSERT_NE(real->SectionImage(), nullptr);
  EXPECT_FALSE(real->sectionImage->realSpace);
  for (int64_t i = 0; i < 32; ++i)
    ASSERT_FLOAT_EQ(real->array->data[2 * i], reordered.data[i] + spectrumBefore[size_t(2 * i)]) << i;
  EXPECT_EQ(Floats(*spectrum->array), spectrumBefore);
  EXPECT_FALSE(spectrum->isRealSpace);

  // Other voxel counts: the message, voxels unchanged.
  VolumePtr big = Pattern(32, 32, 32);
  VolumePtr small = Pattern(32, 32, 16);
  // The volumes have 32768 and 16384 voxels. The values are kept to show that the addition is
  // refused as a whole and does not stop halfway.
  const std::vector<float> before = Floats(*big->array);
  ScriptedMessages().clear();
  *big += *small;
  ASSERT_EQ(ScriptedMessages().messages().size(), 1u);
  EXPECT_EQ(ScriptedMessages().messages()[0], QStringLiteral("Trying to add two different size 3D Arrays"));
  EXPECT_EQ(Floats(*big->array), before);
  EXPECT_NE(big->sectionImage, nullptr);
}

TEST(Image3DOperations, SetImageWritesOneSectionOfTheRightSizeAndKind) {
  VolumePtr vol(new TImage3D(256, 256, 8, kRealArray, 90.0f));
  TImage wrongSize(256, 255, nullptr, 90.0f, kFloatData);
  // SetImage returns 1 for a refusal and 0 for success. This image is one row short.
  EXPECT_EQ(vol->SetImage(&wrongSize, 1), 1);
  TImage wrongKind(256, 256, nullptr, 90.0f, kComplexFloatData);
  EXPECT_EQ(vol->SetImage(&wrongKind, 1), 1);
  TImage fits(256, 256, nullptr, 90.0f, kFloatData);
  for (int i = 0; i < 256 * 256; ++i) fits.pixelArray->data[i] = float(i % 97);
  // With 8 sections the last index is 7, so 8 is the first one past the end.
  EXPECT_EQ(vol->SetImage(&fits, 8), 1);
  EXPECT_EQ(vol->SetImage(&fits, -1), 1);
  // None of the four refused calls may have written a voxel.
  for (int64_t i = 0; i < vol->array->voxelCount; ++i) ASSERT_EQ(vol->array->data[i], 0.0f);
  EXPECT_EQ(vol->SetImage(&fits, 7), 0);
  // Voxel 100 of section 7 holds 100 % 97 = 3. A section takes 256 * 256 = 65536 voxels.
  EXPECT_EQ(vol->array->data[7 * 65536 + 100], 3.0f);
  EXPECT_EQ(vol->SetImage(fits.pixelArray, 0), 0);
  EXPECT_EQ(vol->array->data[100], 3.0f);
}

TEST(Image3DOperations, ReductionsOfComplexAndRealVolumes) {
  // Six complex voxels: 3 + 4i, -i, 0, -1, 2i and 1 + i. They reach both ends of the phase range
  // and the zero, whose phase is defined as 0.
  const std::vector<float> c = {3, 4, 0, -1, 0, 0, -1, 0, 0, 2, 1, 1};
  VolumePtr vol(new TImage3D(6, 1, 1, c.data(), kComplexFloatData, 90.0f, false));
  vol->name = QStringLiteral("src");
  struct Case {
    TImage3D* (*f)(const TImage3D*);
    std::vector<float> expect;
  } cases[] = {
      {Modulus, {5, 1, 0, 1, 2, float(M_SQRT2)}},
      {Intensity, {25, 1, 0, 1, 4, 2}},
      {Phase, {float(std::atan2(4.0, 3.0)), float(-M_PI / 2), 0, float(M_PI), float(M_PI / 2), float(M_PI / 4)}},
      {Real, {3, 0, 0, -1, 0, 1}},
      {Imaginary, {4, -1, 0, 0, 2, 1}},
  };
  for (const Case& k : cases) {
    // Each reduction returns a new volume that the caller owns and leaves its source alone.
    std::unique_ptr<TImage3D> r(k.f(vol.get()));
    ASSERT_NE(r, nullptr);
    EXPECT_FALSE(r->isComplex);
    EXPECT_EQ(r->name, QStringLiteral("untitled"));
    ASSERT_EQ(r->array->voxelCount, 6);
    for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(r->array->data[i], k.expect[size_t(i)]) << i;
  }
  // A real volume has zero imaginary parts (and is read within its voxels).
  const std::vector<float> v = {-2, 0, 3};
  VolumePtr real(new TImage3D(3, 1, 1, v.data(), kFloatData, 90.0f, false));
  std::unique_ptr<TImage3D> phase(Phase(real.get())), imaginary(Imaginary(real.get())), modulus(Modulus(real.get()));
  // A negative real number has phase pi; zero and positive ones have phase 0.
  EXPECT_EQ(Floats(*phase->array), (std::vector<float>{float(M_PI), 0, 0}));
  EXPECT_EQ(Floats(*imaginary->array), (std::vector<float>{0, 0, 0}));
  EXPECT_EQ(Floats(*modulus->array), (std::vector<float>{2, 0, 3}));
  EXPECT_EQ(Modulus(nullptr), nullptr);
}

TEST(Image3DOperations, DrawFormsDrawTheCurrentSection) {
  VolumePtr vol(new TImage3D(16, 8, 3, nullptr, kFloatData, 90.0f, false));
  for (int64_t i = 0; i < vol->array->voxelCount; ++i) vol->array->data[i] = float((i * 37) % 11);
  // Setting the field directly makes no section image, so Draw has to create the one for section 1
  // itself.
  vol->currentSection = 1;
  ASSERT_EQ(vol->sectionImage, nullptr);
  auto paint = [](auto draw) {
    QImage picture(40, 30, QImage::Format_RGB32);
    // The red background marks pixels that were not painted.
    picture.fill(Qt::red);
    QPainter p(&picture);
    draw(p);
    return picture;
  };
  TRect target(2, 3, 34, 19);
  TRect source(4, 2, 12, 6);
  const QImage byVolume = paint([&](QPainter& p) { vol->Draw(p, target, false); });
  ASSERT_NE(vol->sectionImage, nullptr);
  std::unique_ptr<TImage> copy(vol->sectionImage->Copy());
  copy->Update(true);
  vol->sectionImage->Update(true);
  const QImage byCopy = paint([&](QPainter& p) { copy->Draw(p, target, false); });
  EXPECT_EQ(byVolume, byCopy);
  // Two pictures left blank would also compare equal. The pixel lies inside the target rectangle,
  // so a changed colour proves that something was drawn.
  EXPECT_NE(byVolume.pixel(10, 10), QColor(Qt::red).rgb());
  const QImage partByVolume = paint([&](QPainter& p) { vol->Draw(p, source, target, false); });
  const QImage partByCopy = paint([&](QPainter& p) { copy->Draw(p, source, target, false); });
  EXPECT_EQ(partByVolume, partByCopy);
}

TEST(VolumeViews, WithoutMakersTheViewsSaySo) {
  VolumePtr vol = Pattern(4, 4, 2);
  ScriptedMessages().clear();
  EXPECT_EQ(volumeRenderImage(vol.get()), nullptr);
  EXPECT_EQ(surfaceRenderImage(vol.get()), nullptr);
  // Each of the two calls returns null and posts one message.
  EXPECT_EQ(ScriptedMessages().messages().size(), 2u);
  ViewMakers makers;
  // The makers also accept a stack, through overloads that count it separately from volumes.
  StackPtr stack = PatternStack(3, 4, 4);
  EXPECT_NE(volumeRenderImage(stack.get()), nullptr);
  EXPECT_NE(surfaceRenderImage(stack.get()), nullptr);
  EXPECT_EQ(makers.stacks, 2);
  EXPECT_FALSE(makers.made[0]->isVisible()) << "the volume rendering window is returned unshown";
}

namespace {

struct FakeRecorder : TMovieFrameSink {
  // The counters live in the test, because the recorder is given away as a unique_ptr and may be
  // gone by the time they are read.
  int* frames;
  int* stops;
  FakeRecorder(int* f, int* s) : frames(f), stops(s) {}
  bool startVideoEncoding(int, int, int, int, unsigned) override { return true; }
  void nextFrame(void* pixels) override { *frames += pixels != nullptr; }
  void stopVideoEncoding() override { ++*stops; }
};

}  // namespace

TEST(ImageStackMovie, SaveAsMovieRecordsOneFramePerSliceThroughItsWindow) {
  InstallImageWindows();
  int frames = 0, stops = 0, made = 0;
  QString madePath;
  // The lambda refers to local variables of this test, so it must be unregistered before they go
  // out of scope.
  SetMovieRecorderMaker([&](const QString& path, int) -> std::unique_ptr<TMovieFrameSink> {
    ++made;
    madePath = path;
    return std::make_unique<FakeRecorder>(&frames, &stops);
  });
  QString path = QStringLiteral("/tmp/never-written.mpg");
  // Without a window: nothing.
  StackPtr alone = PatternStack(3, 8, 8);
  EXPECT_FALSE(alone->SaveAsMovie(path, 1.0f));
  EXPECT_EQ(made, 0);

  // Ownership is released here because the window takes the stack over once it is displayed.
  TImageStack* stack = PatternStack(4, 16, 16).release();
  stack->Display();
  QWidget* window = stack->window;
  ASSERT_NE(window, nullptr);
  // The result is false although a recorder is made, as it was false without a window. The count
  // of recorders made is what tells the two cases apart.
  EXPECT_FALSE(stack->SaveAsMovie(path, 0.0f));
  EXPECT_EQ(made, 1);
  EXPECT_EQ(madePath, path);
  // Recording advances while events are processed, so the loop runs them until the recorder is
  // stopped. The 20 second limit turns a hang into a failed check.
  QElapsedTimer clock;
  clock.start();
  while (stops == 0 && clock.elapsed() < 20000) QApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_EQ(frames, 4);
  EXPECT_EQ(stops, 1);
  SetMovieRecorderMaker({});
  delete window;  // the window owns the stack
}

TEST(Image3DRead, CancelledVolumeReadLeavesNoVoxels) {
  QTemporaryDir dir;
  VolumePtr vol = Pattern(8, 8, 6);
  const QString path = dir.filePath("v.mrc");
  ASSERT_TRUE(vol->Save(path));
  // Returning false cancels the work, which this handler does as soon as done reaches 3.
  SetVolumeProgressHandler([](const QString&, int64_t done, int64_t) { return done < 3; });
  TImage3D cancelled(path);
  SetVolumeProgressHandler(nullptr);
  // A constructor has no return value, so a null array is the sign that reading did not finish.
  // Sections read before the cancellation are not kept.
  EXPECT_EQ(cancelled.array, nullptr);
  EXPECT_EQ(cancelled.sectionImage, nullptr);
  // The handler is removed by now, and the same file reads in full, so the cancelled read did not
  // damage it.
  TImage3D read(path);
  ASSERT_NE(read.array, nullptr);
  EXPECT_EQ(Floats(*read.array), Floats(*vol->array));
}

TEST(Image3DRead, CancelledVolumeWriteLeavesNoFile) {
  QTemporaryDir dir;
  VolumePtr vol = Pattern(8, 8, 6);
  const QString path = dir.filePath("v.mrc");
  SetVolumeProgressHandler([](const QString&, int64_t done, int64_t) { return done < 2; });
  EXPECT_FALSE(vol->Save(path));
  SetVolumeProgressHandler(nullptr);
  // Cancelling must not leave a partly written file that could later be opened as a volume.
  EXPECT_FALSE(QFileInfo::exists(path));
}
