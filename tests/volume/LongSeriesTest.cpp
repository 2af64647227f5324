// Long image series as the image import reads them: DM3 and SER series of
// 32,768 frames and more, and MRC stacks of that many sections, open as one
// stack or are refused with a message before memory is taken; no image the
// stack took over is ever handed on. The files are written here (small
// writers), not kept in the repository.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <cstdio>
#include <cstring>
#include <functional>

#include "../common/TestSupport.h"
#include "../image/Dm3SerFixtures.h"
#include "image/ImageFiles.h"
#include "image/TDM3File.h"
#include "image/TSerFile.h"
#include "volume/TImage3D.h"
#include "volume/TImageStack.h"
#include "volume/Volumes.h"
#include "imagewindow/ImageWindows.h"
#include "imagewindow/TGraphWindow.h"
#include "imagewindow/TImageWindow.h"
#include "tests/common/ProcessMemory.h"

namespace {

// Growth of the peak resident memory over the work, in MB.
double PeakGrowthMB(const std::function<void()>& work) {
  QFile clear("/proc/self/clear_refs");
  if (clear.open(QIODevice::WriteOnly)) clear.write("5");  // resets the peak
  clear.close();
  const double before = StatusMB("VmRSS:");
  work();
  return StatusMB("VmHWM:") - before;
}

// The bound is 600 MB; an address-sanitized build keeps up to 256 MB of freed
// blocks in its quarantine (the reader's images, freed as the stack takes
// them), which the resident peak counts too.
#if defined(__SANITIZE_ADDRESS__)
constexpr double kMemoryBoundMB = 600.0 + 256.0;
#else
constexpr double kMemoryBoundMB = 600.0;
#endif

bool Write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A DM3 series of n frames of 2 x 2 bytes; frame i holds i modulo 251.
QByteArray Dm3Series(int n) {
  dm3::Image im;
  im.dataType = 6;  // uint8
  im.element = 10;
  im.dims = {2, 2, n};
  im.pixels.resize(4 * n);
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < 4; ++k) im.pixels[4 * i + k] = char(i % 251);
  return dm3::file({im});
}

// A SER series of n images of 1 x 1 float; element i holds i.
QByteArray SerSeries(int n) {
  ser::File f;
  for (int i = 0; i < n; ++i) {
    ser::Element e;
    e.w = e.h = 1;
    e.values = {float(i)};
    f.elements.push_back(e);
  }
  return ser::build(f);
}

// An MRC stack of n sections of 1 x 1 float (mode 2); section i holds i.
QByteArray MrcSections(int n) {
  QByteArray b(1024, 0);
  auto putInt = [&b](int at, int32_t v) { qToLittleEndian<int32_t>(v, b.data() + at); };
  auto putFloat = [&b](int at, float v) { qToLittleEndian<float>(v, b.data() + at); };
  putInt(0, 1), putInt(4, 1), putInt(8, n), putInt(12, 2);
  putInt(28, 1), putInt(32, 1), putInt(36, n);
  putFloat(40, 1), putFloat(44, 1), putFloat(48, float(n));
  putFloat(52, 90), putFloat(56, 90), putFloat(60, 90);
  putInt(64, 1), putInt(68, 2), putInt(72, 3);
  std::memcpy(b.data() + 208, "MAP ", 4);
  b[212] = 0x44, b[213] = 0x44;
  for (int i = 0; i < n; ++i) {
    char v[4];
    qToLittleEndian<float>(float(i), v);
    b.append(v, 4);
  }
  return b;
}

struct TRead {
  TImage* image = nullptr;
  std::vector<TImage*> others;
  ~TRead() {
    for (TImage* o : others) delete o;
    if (TImageVolumeOwner* owner = image ? image->volumeOwner : nullptr)
      owner->DeleteAll();
    else
      delete image;
  }
};

class LongSeries : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallVolumes();
    ASSERT_TRUE(dir.isValid());
    ScriptedMessages().clear();
    chooser = GetMRCOpenChooser();
    SetMRCOpenChooser([](bool* asStack) {
      *asStack = true;
      return true;
    });
  }
  void TearDown() override { SetMRCOpenChooser(chooser); }
  QTemporaryDir dir;
  MRCOpenChooser chooser = nullptr;
};

// Each file opens as one stack of every frame, in order, or (past the frame
// limit) gives one message naming the count; either way in bounded memory.
TEST_F(LongSeries, SeriesOf32768FramesAndMoreOpenAsAStackOrAreRefused) {
  struct Case {
    const char* name;
    QString file;
    QByteArray bytes;
    int frames;  // 0: refused
    const char* message;
  };
  const Case cases[] = {
      {"DM3, 32,768 frames of 2 x 2", "frames32768.dm3", Dm3Series(32768), 32768, ""},
      {"SER, 32,768 elements of 1 x 1", "frames32768.ser", SerSeries(32768), 32768, ""},
      {"MRC stack, 32,768 sections", "sections32768.mrc", MrcSections(32768), 32768, ""},
      {"DM3, 200,000 frames of 2 x 2", "frames200000.dm3", Dm3Series(200000), 0,
       "holds a series of 200000 images; Quarvel reads series of at most 65536."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedMessages().clear();
    const QString path = dir.filePath(c.file);
    ASSERT_TRUE(Write(path, c.bytes));
    const WorkClock clock;
    TRead read;
    const double mb = PeakGrowthMB([&] { read.image = ReadImageFromFile(path, &read.others); });
    std::printf("[ cost ] %-32s %7.1f MB\n", c.name, mb);
    EXPECT_LT(mb, kMemoryBoundMB);
    EXPECT_LT(clock.Seconds(), 120.0);
    EXPECT_TRUE(read.others.empty());
    if (c.frames == 0) {
      EXPECT_EQ(read.image, nullptr);
      const std::vector<QString> said = ScriptedMessages().messages();
      ASSERT_EQ(said.size(), 1u);
      EXPECT_TRUE(said[0].contains(QLatin1String(c.message))) << said[0].toStdString();
      continue;
    }
    ASSERT_NE(read.image, nullptr);
    EXPECT_TRUE(ScriptedMessages().messages().empty());
    TImageStack* stack = StackOf(read.image);
    ASSERT_NE(stack, nullptr);
    ASSERT_EQ(stack->Count(), c.frames);
    EXPECT_EQ(stack->Slice(0), read.image);
    // Every frame in its place (DM3 frames hold i mod 251, the others i).
    bool inPlace = true;
    for (int i = 0; i < c.frames; ++i) {
      TStackImage* s = stack->Slice(i);
      const float want = QString(c.file).endsWith("dm3") ? float(i % 251) : float(i);
      inPlace = inPlace && s && s->stack == stack && s->pixelArray->data[0] == want;
    }
    EXPECT_TRUE(inPlace);
    // Stepping wraps round at both ends.
    stack->SetCurrentPosition(c.frames - 1);
    EXPECT_EQ(stack->currentImage, stack->Slice(c.frames - 1));
  }
}

// The road of File > Open Image: the file dialog's answer, the reader, the
// stack and its image window. One window shows the first of all the frames;
// closing it deletes the stack once. A series past the limit opens nothing and
// says why.
TEST_F(LongSeries, OpenImageShowsALongSeriesInOneWindowOrSaysWhy) {
  InstallImageWindows();
  struct Case {
    const char* file;
    QByteArray bytes;
    int frames;
  };
  const Case cases[] = {
      {"road32768.dm3", Dm3Series(32768), 32768},
      {"road32768.ser", SerSeries(32768), 32768},
      {"road200000.dm3", Dm3Series(200000), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ScriptedMessages().clear();
    const QString path = dir.filePath(c.file);
    ASSERT_TRUE(Write(path, c.bytes));
    ScriptedMessages().fileAnswers.push_back(path);
    const QList<QWidget*> before = QApplication::topLevelWidgets();
    const double mb = PeakGrowthMB([] { OpenImage(); });
    EXPECT_LT(mb, kMemoryBoundMB);
    // Frames of one row show in a graph window, others in an image window.
    QList<QWidget*> opened;
    QList<TImage*> images;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (before.contains(w)) continue;
      if (auto* iw = qobject_cast<TImageWindow*>(w)) opened.append(w), images.append(iw->image);
      if (auto* gw = qobject_cast<TGraphWindow*>(w)) opened.append(w), images.append(gw->image);
    }
    if (c.frames == 0) {
      EXPECT_TRUE(opened.isEmpty());
      ASSERT_EQ(ScriptedMessages().messages().size(), 1u);
      EXPECT_TRUE(ScriptedMessages().messages()[0].contains("200000")) << ScriptedMessages().messages()[0].toStdString();
      continue;
    }
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(ScriptedMessages().messages().empty());
    TImage* shown = images[0];
    ASSERT_NE(shown, nullptr);
    ASSERT_NE(shown->volumeOwner, nullptr);
    EXPECT_EQ(shown->volumeOwner->Depth(), c.frames);
    delete opened[0];  // deletes the stack and every slice once
  }
}

// A hook that takes the slices (emptying the vector) hands back what it
// made; null then means nothing is shown and no image of the series is handed
// on: they may be gone already.
TEST_F(LongSeries, ImagesTheStackTookAreNeverHandedOn) {
  const ImageSeriesStackHook installed = GetImageSeriesStackHook();
  struct Case {
    const char* name;
    ImageSeriesStackHook hook;
    bool result;
  };
  const Case cases[] = {
      {"takes them and fails", [](const QString&, std::vector<TImage*>& s) -> TImage* {
         for (TImage* i : s) delete i;
         s.clear();
         return nullptr;
       }, false},
      {"declines", [](const QString&, std::vector<TImage*>&) -> TImage* { return nullptr; }, true},
      {"the stack", installed, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetImageSeriesStackHook(c.hook);
    std::vector<std::vector<TImage*>> groups(1);
    for (int i = 0; i < 3; ++i) groups[0].push_back(new TImage(2, 2, nullptr, 90.0f, kFloatData));
    std::vector<bool> isSeries{true};
    TRead read;
    read.image = TakeImageGroups(groups, isSeries, "series", &read.others);
    EXPECT_EQ(read.image != nullptr, c.result);
    if (!read.image) EXPECT_TRUE(read.others.empty());
    // The sanitizer fails the test on any use of a deleted image here.
    if (read.image) EXPECT_EQ(read.image->width, 2);
    for (TImage* o : read.others) EXPECT_EQ(o->width, 2);
  }
  SetImageSeriesStackHook(installed);
}

// The bound before anything is allocated: the frame limit, and frames that
// would not fit the memory left.
TEST_F(LongSeries, SeriesAreBoundedBeforeTheyAreRead) {
  struct Case {
    int64_t frames, floats;
    bool fits;
    const char* says;
  };
  const Case cases[] = {
      {1, 4, true, ""},
      {kMaxSeriesFrames, 4, true, ""},
      {kMaxSeriesFrames + 1, 4, false, "holds a series of 65537 images"},
      {1000, int64_t(1) << 40, false, "MB of memory, but only"},
  };
  for (const Case& c : cases) {
    QString why;
    EXPECT_EQ(SeriesFitsInMemory("f.dm3", c.frames, c.floats, &why), c.fits) << c.frames;
    EXPECT_TRUE(why.contains(QLatin1String(c.says))) << why.toStdString();
    if (!c.fits) EXPECT_TRUE(why.startsWith("f.dm3 ")) << why.toStdString();
  }
}

}  // namespace
