// Image stacks: reading through the image import, stepping with the arrow
// keys in a window, saving as one MRC file or a series, the slice invariant,
// the series hook of the DM3 and SER readers, and the per-slice operations.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QWidget>
#include <cmath>

#include "../common/TestSupport.h"
#include "VolumeTestSupport.h"
#include "core/TObjectWindow.h"
#include "image/ImageFiles.h"
#include "image/ImageScreen.h"
#include "image/TSerFile.h"
#include "volume/TImage3D.h"
#include "volume/Volumes.h"

namespace {

// An image window as far as a stack sees one.
class FakeImageWindow : public QWidget, public TObjectWindow, public TImageWindowLink {
 public:
  TImage* image = nullptr;
  int handed = 0;
  uint32_t GetWindowKind() const override { return FourCC("iwnd"); }
  void DoUpdate() override {}
  void WriteInfo(const char*) override {}
  QString WindowTagText() const override { return "A7"; }
  void SetWindowImage(TImage* i) override {
    image = i;
    ++handed;
  }
};

// The display hook only returns a bool, so the window it made reaches ShownStack through this
// global.
FakeImageWindow* gOpened = nullptr;

// Links window and image in both directions and returns true for shown. The window belongs to
// whoever picks up gOpened.
bool OpenFakeWindow(TImage* image, QWidget*, TRect*) {
  gOpened = new FakeImageWindow;
  gOpened->image = image;
  image->window = gOpened;
  return true;
}

// Shows the stack in a fake window that the test deletes after the stack.
struct ShownStack {
  StackPtr stack;
  std::unique_ptr<FakeImageWindow> window;
  explicit ShownStack(StackPtr s) : stack(std::move(s)) {
    // The hook is global, so the former one is kept and put back after Display; other tests would
    // get fake windows otherwise.
    ImageDisplayHook before = GetImageDisplayHook();
    SetImageDisplayHook(OpenFakeWindow);
    // Cleared first, so that a Display which opens nothing leaves window null and not pointing at
    // an earlier test's window.
    gOpened = nullptr;
    stack->Display();
    SetImageDisplayHook(before);
    window.reset(gOpened);
  }
  // Members are destroyed in reverse order, which would delete the window before the stack whose
  // slices still point to it. Resetting the stack here turns that round.
  ~ShownStack() { stack.reset(); }
};

bool Press(TImage* image, int key) {
  QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
  return image->keyPressEvent(&e);
}

// Returns a copy, so it stays valid when the stack changes or goes. FloatCount covers both parts
// of complex pixels.
std::vector<float> Values(const TImage* image) {
  const TArray& a = *image->pixelArray;
  return std::vector<float>(a.data, a.data + a.FloatCount());
}

}  // namespace

TEST(ImageStack, AFiveSectionMrcFileOpensThroughTheImageImportAsAStack) {
  InstallVolumes();
  QTemporaryDir dir;
  StackPtr made = PatternStack(5, 6, 4);
  QString path = dir.filePath("five.mrc");
  ASSERT_TRUE(made->Save(path));
  // Volumes open such files too: the user's answer picks the stack.
  MRCOpenChooser chooserBefore = GetMRCOpenChooser();
  // The answer comes from this lambda instead of a dialog. The chooser is global, so the former
  // one is put back straight after the read.
  SetMRCOpenChooser([](bool* asStack) {
    *asStack = true;
    return true;
  });
  TImage* first = ReadImageFromFile(path);
  SetMRCOpenChooser(chooserBefore);
  ASSERT_NE(first, nullptr);
  TImageStack* stack = StackOf(first);
  ASSERT_NE(stack, nullptr);
  EXPECT_EQ(VolumeOwnerOf(first), stack);
  EXPECT_EQ(stack->Count(), 5);
  EXPECT_EQ(stack->Depth(), 5);
  EXPECT_EQ(stack->ImageKind(), FourCC("stkI"));
  EXPECT_EQ(stack->name, "five.mrc");
  EXPECT_EQ(first, stack->Slice(0));
  for (int z = 0; z < 5; ++z) {
    TStackImage* s = stack->Slice(z);
    EXPECT_EQ(s->GetObjectType(), FourCC("stkI"));
    EXPECT_STREQ(s->unitString, "A");
    EXPECT_EQ(s->unitKind, kImageAngstrom);
    EXPECT_STREQ(s->info->text, "ImageStack Position 1");
    EXPECT_EQ(s->volumeOwner, stack);
    // The pattern follows 100 * z + 10 * y + x: the last pixel of a 6 x 4 slice is (5, 3), so it
    // is 35 in slice 0 and 435 in slice 4.
    EXPECT_EQ(s->pixelArray->data[6 * 4 - 1], float(100 * z + 35));
  }
  char text[TObjectInfo::kTextSize];
  first->GetObjectInfoText(text);
  EXPECT_STREQ(text, "ImageStack Position 1: \nfive.mrc\nWidth=6\nHeight=4\nDepth=5");
  // The test holds the stack only by plain pointers; DeleteAll frees it with its slices, so first
  // must not be used afterwards.
  stack->DeleteAll();
}

TEST(ImageStack, ArrowKeysStepThroughTheSlicesAndWrapAround) {
  ShownStack shown(PatternStack(5, 4, 3));
  TImageStack& stack = *shown.stack;
  ASSERT_TRUE(shown.window);
  EXPECT_EQ(stack.window, shown.window.get());
  EXPECT_EQ(shown.window->image, stack.Slice(0));
  struct Step {
    int key;
    int from, to;
  };
  // Each step sets its own start, so the cases do not depend on each other. Both wraps are among
  // them: 4 to 0 and 0 to 4.
  const Step steps[] = {{Qt::Key_Right, 0, 1}, {Qt::Key_Up, 1, 2},   {Qt::Key_Right, 4, 0},
                        {Qt::Key_Left, 0, 4},  {Qt::Key_Down, 3, 2}, {Qt::Key_Left, 1, 0}};
  for (const Step& s : steps) {
    stack.SetCurrentPosition(s.from);
    TStackImage* shownSlice = stack.Slice(s.from);
    EXPECT_TRUE(Press(shownSlice, s.key));
    EXPECT_EQ(stack.currentPosition, s.to) << s.key << " from " << s.from;
    EXPECT_EQ(stack.currentImage, stack.Slice(s.to));
    EXPECT_EQ(shown.window->image, stack.Slice(s.to));
    EXPECT_EQ(stack.Slice(s.to)->window, shown.window.get());
    EXPECT_EQ(stack.window, shown.window.get());
  }
  stack.SetCurrentPosition(2);
  // A key that is no arrow must come back as not handled and leave the position alone.
  EXPECT_FALSE(Press(stack.Slice(2), Qt::Key_A));
  EXPECT_EQ(stack.currentPosition, 2);
  // Out of range positions are clamped, never read past the list.
  stack.ShowPosition(99);
  EXPECT_EQ(stack.CurrentPosition(), 4);
  stack.ShowPosition(-3);
  EXPECT_EQ(stack.CurrentPosition(), 0);
}

TEST(ImageStack, OneSliceStaysAtPositionZero) {
  ShownStack shown(PatternStack(1, 4, 3));
  // The only slice is its own neighbour on both sides, so the position wraps from 0 to 0; the key
  // still counts as handled.
  EXPECT_TRUE(Press(shown.stack->Slice(0), Qt::Key_Right));
  EXPECT_EQ(shown.stack->currentPosition, 0);
  EXPECT_TRUE(Press(shown.stack->Slice(0), Qt::Key_Left));
  EXPECT_EQ(shown.stack->currentPosition, 0);
}

TEST(ImageStack, SaveNamesTheFileWithTheMrcSuffix) {
  QTemporaryDir dir;
  // The dot is in a folder name: a suffix search over the whole path would cut a/b.c/stack to a/b
  // and write a/b.mrc, which is checked not to exist below.
  ASSERT_TRUE(QDir(dir.path()).mkpath("a/b.c"));
  struct Case {
    const char* given;
    const char* written;
  };
  // A foreign suffix is replaced and an absent one added, while .MRC and .mrcs stay as given.
  const Case cases[] = {{"series.tif", "series.mrc"},
                        {"stack.MRC", "stack.MRC"},
                        {"stack", "stack.mrc"},
                        {"a/b.c/stack", "a/b.c/stack.mrc"},
                        {"map.mrcs", "map.mrcs"}};
  StackPtr stack = PatternStack(2, 3, 2);
  for (const Case& c : cases) {
    // Save changes the path it is given to the name it wrote, so each case needs its own QString.
    QString path = dir.filePath(c.given);
    ASSERT_TRUE(stack->Save(path)) << c.given;
    EXPECT_EQ(path, dir.filePath(c.written));
    // A header of 1024 bytes and 2 slices of 3 x 2 floats of 4 bytes: 1072.
    EXPECT_EQ(FileBytes(dir.filePath(c.written)).size(), 1024 + 2 * 6 * 4) << c.written;
  }
  EXPECT_FALSE(QFile::exists(dir.filePath("a/b.mrc")));
  QString unwritable = dir.filePath("no/such/folder/x.mrc");
  EXPECT_FALSE(stack->Save(unwritable));
}

TEST(ImageStack, AnImageSeriesNumbersItsFilesWithThreeDigits) {
  QTemporaryDir dir;
  // Twelve slices take the numbers past 9, where putting a fixed "00" in front would give 0010
  // instead of 010.
  StackPtr stack = PatternStack(12, 3, 2);
  QString path = dir.filePath("run.raw");
  ASSERT_TRUE(stack->SaveAsImageSeries(path));
  for (int n = 1; n <= 12; ++n) {
    const QString file = dir.filePath(QStringLiteral("run_%1.raw").arg(n, 3, 10, QLatin1Char('0')));
    const std::vector<float> values = ReadFloats(file);
    ASSERT_EQ(values.size(), 6u) << file.toStdString();
    EXPECT_EQ(values, Values(stack->Slice(n - 1))) << file.toStdString();
  }
  EXPECT_FALSE(QFile::exists(dir.filePath("run_0010.raw")));
  QString tiff = dir.filePath("t.tif");
  ASSERT_TRUE(stack->SaveAsTIFFImageSeries(tiff));
  EXPECT_TRUE(QFile::exists(dir.filePath("t_012.tif")));
  TImageStack empty;
  EXPECT_FALSE(empty.SaveAsImageSeries(path));
}

TEST(ImageStack, AFailedSeriesWriteGivesFalseAndNamesTheFile) {
  QTemporaryDir dir;
  StackPtr stack = PatternStack(3, 3, 2);
  QString path = dir.filePath("missing/run.raw");
  ScriptedMessages().clear();
  EXPECT_FALSE(stack->SaveAsImageSeries(path));
  const std::vector<QString> said = ScriptedMessages().messages();
  // One message for three slices: the failure is reported once, for the first file.
  ASSERT_EQ(said.size(), 1u);
  EXPECT_TRUE(said[0].contains("run_001.raw")) << said[0].toStdString();
}

TEST(ImageStack, AddImageRefusesASliceOfAnotherSizeOrKind) {
  StackPtr stack = PatternStack(2, 4, 3);
  struct Case {
    const char* name;
    int w, h;
    ImageDataType type;
    bool joins;
  };
  // The transposed slice has the same 12 pixels as those in the stack, so comparing pixel counts
  // alone would let it in.
  const Case cases[] = {{"same", 4, 3, kFloatData, true},
                        {"wider", 5, 3, kFloatData, false},
                        {"taller", 4, 4, kFloatData, false},
                        {"transposed", 3, 4, kFloatData, false},
                        {"complex", 4, 3, kComplexFloatData, false}};
  for (const Case& c : cases) {
    const int before = stack->Count();
    // Made without a stack: joining has to set slice->stack. On success the stack owns the slice;
    // on refusal it stays with the caller, hence the delete below.
    auto* slice = new TStackImage(nullptr, c.w, c.h, c.type);
    ScriptedMessages().clear();
    const bool joined = stack->AddImage(slice);
    EXPECT_EQ(joined, c.joins) << c.name;
    EXPECT_EQ(stack->Count(), before + (c.joins ? 1 : 0)) << c.name;
    EXPECT_EQ(ScriptedMessages().messages().size(), c.joins ? 0u : 1u) << c.name;
    if (joined) {
      EXPECT_EQ(slice->stack, stack.get());
      EXPECT_EQ(stack->Slice(stack->Count() - 1), slice);
    } else {
      EXPECT_EQ(slice->stack, nullptr);
      delete slice;
    }
  }
  // A local variable and no TStackImage. Were it taken in, the image stack would later delete an
  // object that was not made with new.
  TImage plain(4, 3, nullptr, 90.0f, kFloatData);
  EXPECT_FALSE(stack->AddImage(&plain));
  EXPECT_FALSE(stack->AddImage(nullptr));
  // A slice listed already, here or in another stack, would be deleted twice.
  const int before = stack->Count();
  EXPECT_FALSE(stack->AddImage(stack->Slice(0)));
  StackPtr other = PatternStack(1, 4, 3);
  EXPECT_FALSE(stack->AddImage(other->Slice(0)));
  EXPECT_EQ(stack->Count(), before);
  EXPECT_EQ(other->Slice(0)->stack, other.get());
}

TEST(ImageStack, SeriesOfTheDm3AndSerReadersBecomeOneStack) {
  InstallVolumes();
  ImageSeriesStackHook hook = GetImageSeriesStackHook();
  ASSERT_NE(hook, nullptr);
  std::vector<TImage*> slices;
  for (int i = 0; i < 3; ++i) {
    auto* image = new TImage(5, 2, nullptr, 90.0f, kFloatData);
    image->pixelArray->data[3] = float(i + 1);
    image->unitKind = kImageNanometre;
    image->UpdateCalibrationUnitString();
    slices.push_back(image);
  }
  // On success the hook takes the images over and empties the vector; from then on they are
  // reached through the stack. For the mixed sizes further down it returns null and leaves the
  // vector as it is, so the test deletes those images itself.
  TImage* first = hook("series", slices);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(slices.empty());
  TImageStack* stack = StackOf(first);
  ASSERT_NE(stack, nullptr);
  EXPECT_EQ(stack->name, "series");
  ASSERT_EQ(stack->Count(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(stack->Slice(i)->pixelArray->data[3], float(i + 1));
    EXPECT_STREQ(stack->Slice(i)->unitString, "nm");
  }
  stack->DeleteAll();

  std::vector<TImage*> mixed = {new TImage(5, 2, nullptr, 90.0f, kFloatData), new TImage(4, 2, nullptr, 90.0f, kFloatData)};
  EXPECT_EQ(hook("mixed", mixed), nullptr);
  ASSERT_EQ(mixed.size(), 2u);  // still the reader's
  for (TImage* i : mixed) delete i;
}

TEST(ImageStack, SavingASliceAsMrcWritesTheWholeStack) {
  QTemporaryDir dir;
  StackPtr stack = PatternStack(3, 4, 2);
  QString mrc = dir.filePath("slice.mrc");
  // Saved as kind 7, an MRC file, the slice brings all three sections along: 1024 + 3 * 8 * 4 =
  // 1120 bytes. Kind 2 below writes only the slice that was asked.
  ASSERT_TRUE(stack->Slice(1)->DoSaveAs(mrc, 7, false));
  EXPECT_EQ(FileBytes(mrc).size(), 1024 + 3 * 8 * 4);
  QString raw = dir.filePath("slice.raw");
  ASSERT_TRUE(stack->Slice(1)->DoSaveAs(raw, 2, false));
  EXPECT_EQ(ReadFloats(raw), Values(stack->Slice(1)));
}

TEST(ImageStack, SavingASliceReadFromAnMrcStackKeepsEverySection) {
  QTemporaryDir dir;
  StackPtr made = PatternStack(4, 5, 3);
  QString path = dir.filePath("keep.mrc");
  ASSERT_TRUE(made->Save(path));
  TImageStack stack(path);
  ASSERT_EQ(stack.Count(), 4);
  stack.Slice(2)->pixelArray->data[0] = -7.0f;
  // Save without a path writes back to the file the slice was read from. Writing slice 2 alone
  // would lose the other three sections, so the file is read again and counted.
  ASSERT_TRUE(stack.Slice(2)->Save());
  TImageStack back(path);
  ASSERT_EQ(back.Count(), 4);
  EXPECT_EQ(back.Slice(2)->pixelArray->data[0], -7.0f);
  // Element 14 of a 5 x 3 slice is (4, 2), so slice 3 holds 300 + 20 + 4.
  EXPECT_EQ(back.Slice(3)->pixelArray->data[14], 324.0f);
}

TEST(ImageStack, CopiesCutEverySliceAndKeepThePosition) {
  StackPtr stack = PatternStack(3, 6, 5);
  stack->currentPosition = 2;
  const TRect part(1, 2, 4, 5);  // left, top, right, bottom (exclusive)
  TImageStack cut(stack.get(), &part);
  ASSERT_EQ(cut.Count(), 3);
  EXPECT_EQ(cut.currentPosition, 2);
  for (int z = 0; z < 3; ++z) {
    TStackImage* s = cut.Slice(z);
    ASSERT_EQ(s->width, 3);
    ASSERT_EQ(s->height, 3);
    EXPECT_EQ(s->stack, &cut);
    // Pixel (0, 0) of the cut is (1, 2) of the source, hence 100 * z + 20 + 1.
    EXPECT_EQ(s->pixelArray->data[0], float(100 * z + 21));
  }
  TImageStack whole(stack.get(), static_cast<const TRect*>(nullptr));
  EXPECT_EQ(Values(whole.Slice(2)), Values(stack->Slice(2)));
  StackPtr assigned = PatternStack(1, 2, 2);
  // Set beforehand: the assignment replaces the slices but keeps the target's own step and ends at
  // position 0, whereas the copy constructor above keeps position 2.
  assigned->sliceStep = 2.5f;
  *assigned = *stack;
  EXPECT_EQ(assigned->Count(), 3);
  EXPECT_EQ(assigned->currentPosition, 0);
  EXPECT_FLOAT_EQ(assigned->sliceStep, 2.5f);
  EXPECT_EQ(assigned->Slice(1)->stack, assigned.get());
  EXPECT_EQ(Values(assigned->Slice(1)), Values(stack->Slice(1)));
}

TEST(ImageStack, DeletingTheStackThroughItsOwnerFreesEverySlice) {
  // Under ASan a slice left behind or freed twice fails here.
  TImageStack* stack = PatternStack(4, 8, 8).release();
  TImage* slice = stack->Slice(3);
  // Reached from the last slice: its owner deletes the whole stack, including that slice. The
  // pointer was released from its StackPtr above, so nothing deletes it again.
  VolumeOwnerOf(slice)->DeleteAll();
  SUCCEED();
}

// Every slice of a DM3 or SER series keeps the reader's name, file and source
// format, not only the first.
TEST(ImageStack, EverySliceOfARealSeriesKeepsItsNameAndSourceFormat) {
  InstallVolumes();
  const QString real = TestDataDir("image") + "/real/";
  for (const char* name : {"ser-v210-stack.ser", "dm3-3d-u8.dm3"}) {
    SCOPED_TRACE(name);
    std::vector<TImage*> others;
    // others would receive the further images of a series. The stack has taken them, so the vector
    // must come back empty.
    TImage* first = ReadImageFromFile(real + name, &others);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(others.empty());
    TImageStack* stack = StackOf(first);
    ASSERT_NE(stack, nullptr);
    ASSERT_GT(stack->Count(), 1);
    for (int i = 0; i < stack->Count(); ++i) {
      SCOPED_TRACE(i);
      const TStackImage* slice = stack->Slice(i);
      EXPECT_EQ(slice->name, QFileInfo(real + name).completeBaseName());
      EXPECT_EQ(slice->filePath, real + name);
      EXPECT_EQ(slice->fileType, 2);
      EXPECT_EQ(slice->sourceFormat, 2);
      EXPECT_FALSE(slice->modified);
    }
    stack->DeleteAll();
  }
}

// An MRC cell that is no finite number: stacks and volumes in pixels, said once.
TEST(ImageStack, MrcCellsThatAreNotFiniteGivePixels) {
  QTemporaryDir dir;
  StackPtr made = PatternStack(3, 4, 2);
  QString path = dir.filePath("nan.mrc");
  ASSERT_TRUE(made->Save(path));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  const float nan = std::nanf("");
  ASSERT_TRUE(f.seek(44));  // cell y
  f.write(reinterpret_cast<const char*>(&nan), 4);
  // Closed before the file is read again, so that the four changed bytes are written out.
  f.close();
  ScriptedMessages().clear();
  TImageStack stack(path);
  ASSERT_EQ(stack.Count(), 3);
  for (int i = 0; i < 3; ++i) {
    // Only the y cell is spoiled, yet the unit of the whole slice falls back to pixels; sizeY is
    // then 2 rows x 1.
    EXPECT_EQ(stack.Slice(i)->unitKind, kImagePixels);
    EXPECT_EQ(stack.Slice(i)->scaleY, 1.0f);
    EXPECT_EQ(stack.Slice(i)->sizeY, 2.0f);
  }
  ASSERT_EQ(ScriptedMessages().messages().size(), 1u);
  EXPECT_TRUE(ScriptedMessages().messages()[0].contains("not a finite number"));
  ScriptedMessages().clear();
  TImage3D volume(path);
  ASSERT_NE(volume.array, nullptr);
  EXPECT_EQ(volume.unitKind, kImagePixels);
  // Only y was changed in the file, but x and z also go to 1, since one unit covers all the axes.
  EXPECT_EQ(volume.scaleX, 1.0f);
  EXPECT_EQ(volume.scaleZ, 1.0f);
  ASSERT_NE(volume.sectionImage, nullptr);
  EXPECT_TRUE(std::isfinite(volume.sectionImage->sizeY));
  EXPECT_EQ(ScriptedMessages().messages().size(), 1u);
}
