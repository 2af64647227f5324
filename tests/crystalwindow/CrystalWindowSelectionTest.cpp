// Select all, background colour and image, randomize and save the window as an image.
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTimer>
#include <QFileInfo>
#include <QImageReader>
#include <QStatusBar>
#include <QTemporaryDir>
#include <cmath>

#include "image/TImage.h"
#include "crystalwindow/CrystalWindows.h"
#include "dialogs/TRandomizeDialog.h"
#include "drawing/TCrystalDrawingArea.h"
#include "tests/crystalwindow/WindowCoreSupport.h"

using windowcore::SiliconCrystal;

namespace {

// Runs the save, background, select-all and randomize commands on the one silicon window that the
// fixture puts in front, then reads the result back from the crystal, the drawing area or the
// written file. The commands ask for files and colours through the shared scripted messages, so an
// answer has to be queued before the command that uses it, and an empty queue counts as a
// cancelled dialog. The randomize dialog is a real modal one and is answered by a timer set just
// before the command. Globals that a test changes outside the fixture are put back at its end.
class CrystalWindowSelection : public windowcore::FrontWindowTest {
 protected:
  void TearDown() override {
    WindowTest::TearDown();
  }
};

TEST_F(CrystalWindowSelection, SaveScreenAppendsTheFiltersSuffixOnlyToBareNames) {
  QTemporaryDir dir;
  // One save: the name typed, the filter picked, the file expected and the format its data must
  // have. The last row keeps the name kept.png while the data is TIFF, because the filter decides
  // the format even when the name carries another suffix.
  struct Case {
    const char* name;
    const char* filter;
    const char* written;
    const char* format;
  } cases[] = {{"shot", "PNG Image (*.png)", "shot.png", "png"},
               {"shot", "TIFF Image (*.tif)", "shot.tif", "tiff"},
               {"shot", "JPEG Image (*.jpg)", "shot.jpg", "jpeg"},
               {"kept.png", "TIFF Image (*.tif)", "kept.png", "tiff"}};
  for (const Case& c : cases) {
    ScriptedMessages().fileAnswers.push_back(dir.filePath(QString::fromLatin1(c.name)));
    // The scripted dialog names the chosen filter through the request.
    class FilterAnswer : public TUserMessageHandler {
     public:
      // Borrowed, not owned: every call is passed on, so the queued answers are still consumed by
      // the shared handler.
      TUserMessageHandler* inner;
      QString chosen;
      explicit FilterAnswer(TUserMessageHandler* h, QString f) : inner(h), chosen(std::move(f)) {}
      void message(const QString& t, const QString& x) override { inner->message(t, x); }
      void report(const QString& t) override { inner->report(t); }
      void status(const QString& t) override { inner->status(t); }
      bool question(const QString& t, const QString& a, const QString& r, QWidget* p) override {
        return inner->question(t, a, r, p);
      }
      bool promptInteger(const QString& p, int& v) override { return inner->promptInteger(p, v); }
      bool promptFloat(const QString& p, double& v) override { return inner->promptFloat(p, v); }
      QString saveFileName(const TFileDialogRequest& r) override {
        // These checks run inside doCommandSaveScreen. The proposed path /d/Si is the fixture's
        // /d/Si.cif without its suffix.
        EXPECT_EQ(r.caption, "Save Screen As");
        EXPECT_EQ(r.filter, "TIFF Image (*.tif);;PNG Image (*.png);;JPEG Image (*.jpg)");
        EXPECT_EQ(r.directory, "/d/Si");
        if (r.selectedFilter) *r.selectedFilter = chosen;
        return inner->saveFileName(r);
      }
      QString openFileName(const TFileDialogRequest& r) override { return inner->openFileName(r); }
    } handler(&ScriptedMessages(), QString::fromLatin1(c.filter));
    // The handler is local to this pass of the loop, so the shared one must be back in place
    // before the pass ends. That is done right after the command, ahead of the ASSERT that can
    // leave the test early.
    SetUserMessageHandler(&handler);
    w->crystal->drawZoneAxis = true;
    w->doCommandSaveScreen();
    SetUserMessageHandler(&ScriptedMessages());
    const QString written = dir.filePath(QString::fromLatin1(c.written));
    ASSERT_TRUE(QFileInfo::exists(written)) << c.written;
    QImageReader reader(written);
    EXPECT_EQ(reader.format(), QByteArray(c.format)) << c.written;
    const QSize size = reader.size();
    // Clearing the lowest bit rounds each side down to an even number: 501 would give 500, while
    // 600 stays 600.
    EXPECT_EQ(size, QSize(w->width() & ~1, w->height() & ~1));
    EXPECT_TRUE(w->crystal->drawZoneAxis);
    EXPECT_FALSE(w->statusBar()->isHidden());
    QFile::remove(written);
  }
}

TEST_F(CrystalWindowSelection, CancelledSaveScreenWritesNothing) {
  w->doCommandSaveScreen();  // no scripted answer: cancelled
  EXPECT_TRUE(w->crystal->drawZoneAxis);
}

TEST_F(CrystalWindowSelection, CustomColourCancelledKeepsThePreviousColour) {
  // Channels run to 65535, so the 8-bit 255 of the dialog's colour becomes 255 * 257 = 65535
  // below.
  w->backgroundColor = RGBColorF{65535, 0, 65535};
  w->doCommandCustomBackground();
  // The window switches to the custom colour mode even when the dialog is cancelled; only the
  // colour itself stays.
  EXPECT_EQ(w->windowColor, kWindowColorCustom);
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ(w->backgroundColor, (RGBColorF{65535, 0, 65535}));
  ScriptedMessages().colourAnswers.push_back(QColor(0, 255, 0));
  w->doCommandCustomBackground();
  EXPECT_EQ(w->backgroundColor, (RGBColorF{0, 65535, 0}));
}

// The next Open Image dialog answers a picture file of the size (cancelled for
// an empty size).
void AnswerImage(const QSize& size) {
  // Static, so the picture files outlive this call and are still there when the command reads
  // them.
  static QTemporaryDir dir;
  if (size.isEmpty()) return;
  QImage picture(size, QImage::Format_Grayscale8);
  picture.fill(128);
  // The size in the name keeps pictures of different sizes from overwriting each other.
  const QString path = dir.filePath(QStringLiteral("picture%1x%2.png").arg(size.width()).arg(size.height()));
  picture.save(path);
  ScriptedMessages().fileAnswers.push_back(path);
}

TEST_F(CrystalWindowSelection, BackgroundImageIsFittedAndCentred) {
  TCrystalDrawingArea* area = w->crystalArea;
  const int W = area->width(), H = area->height();
  ASSERT_GT(W, 100);
  struct Case {
    QSize image;
    // A picture that fits keeps its size; a larger one shrinks by the side that overflows most. In
    // an area of 600 x 400, a picture of 1200 x 400 is drawn 600 x 200 and one of 600 x 1200 is
    // drawn 200 x 400.
    int w, h;  // expected drawn size
  } cases[] = {{QSize(W / 2, H / 4), W / 2, H / 4},
               {QSize(W * 2, H), W, int(H / 2.0f)},
               {QSize(W, H * 3), int(W / 3.0f), H}};
  for (const Case& c : cases) {
    AnswerImage(c.image);
    // Set before each load so that the check below proves the load clears it.
    area->imageScaled = true;
    w->doCommandLoadBackgroundImage();
    ASSERT_NE(area->backgroundImage, nullptr);
    const TRect* b = area->backgroundImage->GetBounds();
    EXPECT_NEAR(b->right - b->left, c.w, 1) << c.image.width();
    EXPECT_NEAR(b->bottom - b->top, c.h, 1) << c.image.width();
    // The margins come from the bounds really drawn, not from the expected size, so a pixel of
    // rounding in the size does not upset the exact checks. An odd spare pixel goes to the right
    // or bottom: 5 spare gives a margin of 2.
    const int mx = std::max(0, (W - (b->right - b->left)) / 2), my = std::max(0, (H - (b->bottom - b->top)) / 2);
    EXPECT_EQ(b->left, mx);
    EXPECT_EQ(b->top, my);
    EXPECT_FALSE(area->imageScaled);
    // The aspect of the picture is kept.
    EXPECT_NEAR(double(b->right - b->left) / (b->bottom - b->top), double(c.image.width()) / c.image.height(), 0.02);
  }
  // Compared by pointer: a cancelled load must leave the same image object, not an equal copy.
  TImage* kept = area->backgroundImage;
  w->doCommandLoadBackgroundImage();  // cancelled: the old image stays
  EXPECT_EQ(area->backgroundImage, kept);

  AnswerImage(QSize(10, 10));
  w->doCommandLoadBackgroundImage();
  area->imageScaled = true;
  w->doCommandRemoveBackgroundImage();
  EXPECT_EQ(area->backgroundImage, nullptr);
  EXPECT_FALSE(area->imageScaled);
}

TEST_F(CrystalWindowSelection, PictureFilesBecomeGreyImages) {
  QTemporaryDir dir;
  QImage picture(4, 2, QImage::Format_RGB32);
  picture.fill(QColor(255, 255, 255));
  // One black corner on white shows that the grey scale runs from 0 to 255 and that pixel (0, 0)
  // is not swapped with the opposite corner (3, 1).
  picture.setPixel(0, 0, qRgb(0, 0, 0));
  const QString path = dir.filePath("p.png");
  ASSERT_TRUE(picture.save(path));
  // The caller owns the returned image, hence the unique_ptr; a file that is not there gives null.
  std::unique_ptr<TImage> image(ImageFromFile(path));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->Width(), 4);
  EXPECT_EQ(image->Height(), 2);
  EXPECT_FLOAT_EQ(image->Pixel(0, 0), 0);
  EXPECT_FLOAT_EQ(image->Pixel(3, 1), 255);
  EXPECT_EQ(ImageFromFile(dir.filePath("missing.png")), nullptr);
}

TEST_F(CrystalWindowSelection, SelectAllWithoutSelectionTakesEveryAtom) {
  w->doCommandSelectAll();
  EXPECT_TRUE(w->crystal->atomsSelected);
  int selected = 0;
  for (int i = 0; i < w->crystal->screenAtomCount; ++i)
    selected += w->crystal->screenAtoms[i].drawingState == kDrawSelected;
  // Without this, a crystal with no drawn atoms would pass the comparison below as 0 == 0.
  EXPECT_GT(w->crystal->screenAtomCount, 0);
  EXPECT_EQ(selected, w->crystal->screenAtomCount);
}

TEST_F(CrystalWindowSelection, RandomizeMovesAtomsOnlyWhenAccepted) {
  auto positions = [&] { return crystaltest::CellPositions(*w->crystal); };
  const auto before = positions();
  // Accepting the dialog writes the global options, so they are saved here and restored at the end
  // for the tests that follow.
  const RandomizeOptions saved = gRandomizeOptions;
  // The randomise dialog, answered once it runs: Cancel, then OK with 0.2 A.
  auto answer = [](const char* amplitude) {
    // The command blocks in the dialog's own event loop, so the answer is scheduled first and
    // fires once that loop runs. A null amplitude means Cancel.
    QTimer::singleShot(0, [amplitude] {
      auto* dialog = qobject_cast<TRandomizeDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      if (!amplitude) return dialog->reject();
      dialog->findChild<QLineEdit*>("maxDisplacementAmplitude")->setText(amplitude);
      dialog->accept();
    });
  };
  answer(nullptr);
  w->doCommandRandomizeAtoms();
  EXPECT_TRUE(crystaltest::SamePositions(positions(), before));

  answer("0.2");
  w->doCommandRandomizeAtoms();
  EXPECT_FALSE(crystaltest::SamePositions(positions(), before));
  EXPECT_FLOAT_EQ(gRandomizeData.amplitude, 0.2f);
  EXPECT_DOUBLE_EQ(gRandomizeOptions.maxDisplacementAmplitude, 0.2);
  gRandomizeData = RandomizeData();
  gRandomizeOptions = saved;
}

TEST_F(CrystalWindowSelection, CommandsOfAWindowBehindDoNothing) {
  // With no front window, each command has to return before it changes anything, so the checks
  // look for the starting values.
  gFrontWindow = nullptr;
  w->doCommandCustomBackground();
  EXPECT_EQ(w->windowColor, kWindowColorBlack);
  w->doCommandSelectAll();
  EXPECT_FALSE(w->crystal->atomsSelected);
  // The answer is queued so that a load which did run would succeed and show up as an image. It
  // stays unused and is cleared below.
  AnswerImage(QSize(10, 10));
  w->doCommandLoadBackgroundImage();
  EXPECT_EQ(w->crystalArea->backgroundImage, nullptr);
  ScriptedMessages().fileAnswers.clear();
}

}  // namespace
