// Save and Save As by the chosen suffix, and closing a window whose image has
// unsaved changes, or whose image is the slice of a stack.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <cstring>

#include "image/TImageVolumeOwner.h"
#include "tests/imagewindow/ImageWindowTestSupport.h"

using namespace imagewindowtest;

namespace {

// BitsPerSample (258) and SampleFormat (339) of the first directory of a TIFF
// file, read from its bytes; -1 when missing.
struct TiffPixelKind {
  // -1 stays in place when the bytes are not a readable TIFF or the tag is absent, so a caller can
  // tell a missing tag from any value a SHORT can hold.
  int bits = -1;
  int format = -1;
};

// Checks the byte-order mark and the number 42, follows the offset at byte 4 to the first
// directory, then scans its 12-byte entries. A file shorter than the 8-byte header, or one whose
// directory starts past its end, returns both fields as -1.
TiffPixelKind ReadTiffPixelKind(const QByteArray& b) {
  TiffPixelKind kind;
  if (b.size() < 8) return kind;
  const bool little = b.startsWith("II");
  auto u16 = [&](int at) -> int {
    const auto* p = reinterpret_cast<const uchar*>(b.constData() + at);
    return little ? qFromLittleEndian<quint16>(p) : qFromBigEndian<quint16>(p);
  };
  auto u32 = [&](int at) -> qint64 {
    const auto* p = reinterpret_cast<const uchar*>(b.constData() + at);
    return little ? qFromLittleEndian<quint32>(p) : qFromBigEndian<quint32>(p);
  };
  if (u16(2) != 42) return kind;
  // The offset is kept in 64 bits, so adding 2 to a value near the 32-bit limit cannot wrap and
  // slip past the size check. Only after that check is it narrowed to int.
  const qint64 ifd = u32(4);
  if (ifd + 2 > b.size()) return kind;
  const int n = u16(int(ifd));
  for (int i = 0; i < n; ++i) {
    // The entries follow the 2-byte count: with the directory at 8, entry 0 starts at 10 and entry
    // 1 at 22.
    const int e = int(ifd) + 2 + 12 * i;
    if (e + 12 > b.size()) break;
    const int tag = u16(e), type = u16(e + 2);
    const qint64 count = u32(e + 4);
    // A SHORT value of count 1 sits in the first two bytes of the value field.
    int value = type == 3 ? u16(e + 8) : int(u32(e + 8));
    // The value field has four bytes, room for two SHORTs. Three samples need six, so the field
    // then holds a file offset, and the first sample's value there stands for all of them.
    if (type == 3 && count > 2) value = u16(int(u32(e + 8)));  // one per sample, stored elsewhere
    if (tag == 258) kind.bits = value;
    if (tag == 339) kind.format = value;
  }
  return kind;
}

// A stack that owns one slice and counts how often it is deleted as a whole.
class FakeStack : public TImageVolumeOwner {
 public:
  TImage* slice = nullptr;
  int* deletions;
  unsigned kind = FourCC("stkI");
  // The counter belongs to the test and must outlive the stack, because the stack is already gone
  // when the test reads it.
  explicit FakeStack(int* counter, unsigned k = FourCC("stkI")) : deletions(counter), kind(k) {}
  unsigned ImageKind() const override { return kind; }
  int Depth() const override { return 1; }
  float ZStep() const override { return 1.0f; }
  int CurrentPosition() const override { return 0; }
  void ShowPosition(int) override {}
  // Takes the slice and then the stack itself, so the stack must come from new and nobody may use
  // either pointer afterwards. The count rises first, while the members still exist.
  void DeleteAll() override {
    ++*deletions;
    delete slice;
    slice = nullptr;
    delete this;
  }
};

class ImageWindowSaveTest : public ImageWindowTest {
 protected:
  QTemporaryDir dir;
  QString PathOf(const char* name) { return dir.filePath(QString::fromLatin1(name)); }
  // Makes the window the front one, since the save commands do nothing elsewhere, and sets the
  // flag last so that each test starts with unsaved changes. The caller closes or deletes the
  // window.
  TImageWindow* FrontWindowWithModifiedImage(int w = 16, int h = 8) {
    TImage* image = MakeImage(w, h, "picture");
    TImageWindow* window = Show(image);
    image->modified = true;
    gFrontWindow = window;
    return window;
  }
};

}  // namespace

TEST_F(ImageWindowSaveTest, SaveAsPicksTheWriterFromTheSuffix) {
  ASSERT_TRUE(dir.isValid());
  TImageWindow* w = FrontWindowWithModifiedImage(16, 8);
  // The answer is queued before the command, which asks for the file and saves before it returns.
  // The upper-case suffix shows that case does not matter in choosing the TIFF writer.
  messages.fileAnswers.push_back(PathOf("picture.TIF"));
  w->doCommandSaveAs();
  ASSERT_EQ(messages.fileRequests.size(), 1u);
  EXPECT_EQ(messages.fileRequests[0].caption, QStringLiteral("Save Image As"));
  EXPECT_EQ(messages.fileRequests[0].defaultSuffix, QStringLiteral("tif"));
  EXPECT_EQ(messages.fileRequests[0].filter,
            QStringLiteral("Image Files (*.dat *.ebn *.tif *.tiff *.mrc *.raw *.wav *.emd *.hdf *.h5)"));
  const QByteArray bytes = FileBytes(PathOf("picture.TIF"));
  ASSERT_FALSE(bytes.isEmpty());
  const TiffPixelKind kind = ReadTiffPixelKind(bytes);
  EXPECT_EQ(kind.bits, 32);
  EXPECT_EQ(kind.format, 3);  // IEEE floating point
  EXPECT_EQ(w->image->fileType, 5);
  EXPECT_FALSE(w->image->modified);
  EXPECT_TRUE(messages.messages().empty());
}

TEST_F(ImageWindowSaveTest, RawSuffixesWriteFloatsAndSetTheSavedType) {
  ASSERT_TRUE(dir.isValid());
  // The last name has a suffix that the dialog's filter does not list, yet it is expected to be
  // written as raw floats too.
  for (const char* name : {"cells.dat", "cells.raw", "cells.wav", "cells.datx"}) {
    TImageWindow* w = FrontWindowWithModifiedImage(5, 3);
    // Starts from another type, so the 2 checked below can only come from the save.
    w->image->fileType = 5;
    messages.fileAnswers.push_back(PathOf(name));
    w->doCommandSaveAs();
    const QByteArray bytes = FileBytes(PathOf(name));
    // 15 pixels of 4 bytes make 60 bytes, which leaves no room for a header.
    ASSERT_EQ(bytes.size(), 5 * 3 * 4) << name;
    // Pixel (x, y) is x + 1000 y, written row by row as 32-bit floats.
    float values[15];
    std::memcpy(values, bytes.constData(), sizeof values);
    EXPECT_EQ(values[0], 0.0f) << name;
    EXPECT_EQ(values[4], 4.0f) << name;
    EXPECT_EQ(values[5], 1000.0f) << name;
    // Index 14 is x = 4, y = 2 in rows of five: 4 + 2 * 1000 = 2004.
    EXPECT_EQ(values[14], 2004.0f) << name;
    EXPECT_EQ(w->image->fileType, 2) << name;
    EXPECT_FALSE(w->image->modified) << name;
    delete w;
  }
}

TEST_F(ImageWindowSaveTest, UnwritableKindsWriteNothingSaySoAndKeepTheFlag) {
  ASSERT_TRUE(dir.isValid());
  struct Case {
    const char* name;
    int fileType;  // after the attempt
  } cases[] = {{"scan.ebn", 2}, {"data.h5", 5}, {"data.hdf", 5}, {"notes.png", 5}};
  // Every case starts at type 5. The .ebn attempt moves it to 2 even though nothing is written,
  // while the other three leave it alone.
  for (const Case& c : cases) {
    TImageWindow* w = FrontWindowWithModifiedImage();
    w->image->fileType = 5;
    // Drops the previous case's message, so the count of one below belongs to this attempt.
    messages.captured.clear();
    messages.fileAnswers.push_back(PathOf(c.name));
    w->doCommandSaveAs();
    EXPECT_FALSE(QFileInfo::exists(PathOf(c.name))) << c.name;
    // The folder is shared by all the cases and must stay empty, which also rules out a partial
    // file left under a different name.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty()) << c.name;
    const std::vector<QString> said = messages.messages();
    ASSERT_EQ(said.size(), 1u) << c.name;
    EXPECT_TRUE(said[0].contains(QString::fromLatin1(c.name))) << said[0].toStdString();
    EXPECT_TRUE(w->image->modified) << c.name;
    EXPECT_FALSE(w->image->hasFile) << c.name;
    EXPECT_EQ(w->image->fileType, c.fileType) << c.name;
    // Deleting the window directly sends no close event, so the modified image raises no save
    // question here.
    delete w;
  }
}

TEST_F(ImageWindowSaveTest, ACancelledSaveKeepsTheFlagAndASaveToTheFileClearsIt) {
  ASSERT_TRUE(dir.isValid());
  TImageWindow* w = FrontWindowWithModifiedImage();
  w->doCommandSave();  // no answer: cancelled
  ASSERT_EQ(messages.fileRequests.size(), 1u);
  EXPECT_EQ(messages.fileRequests[0].caption, QStringLiteral("Save Image"));
  EXPECT_TRUE(messages.fileRequests[0].directory.endsWith(QStringLiteral("/picture.tif")));
  EXPECT_TRUE(w->image->modified);
  messages.fileAnswers.push_back(PathOf("first.tif"));
  w->doCommandSave();
  EXPECT_FALSE(w->image->modified);
  EXPECT_TRUE(QFileInfo::exists(PathOf("first.tif")));
  // Now it has a file: Save writes there without asking.
  w->image->pixels[0] = 42.0f;
  w->image->modified = true;
  w->doCommandSave();
  // Still two requests, the cancelled one and the answered one: the third save used the file the
  // image already had.
  EXPECT_EQ(messages.fileRequests.size(), 2u);
  EXPECT_FALSE(w->image->modified);
}

TEST_F(ImageWindowSaveTest, CommandsActOnlyInTheFrontWindow) {
  ASSERT_TRUE(dir.isValid());
  TImageWindow* w = FrontWindowWithModifiedImage();
  gFrontWindow = nullptr;
  // An answer is waiting, so a command that wrongly went ahead would save the image and clear its
  // flag.
  messages.fileAnswers.push_back(PathOf("never.tif"));
  w->doCommandSaveAs();
  EXPECT_TRUE(messages.fileRequests.empty());
  EXPECT_TRUE(w->image->modified);
}

TEST_F(ImageWindowSaveTest, ClosingAModifiedImageAsksFirst) {
  ASSERT_TRUE(dir.isValid());
  struct Case {
    TSaveAnswer answer;
    const char* file;  // the save dialog's answer; null: cancelled
    bool closes;
    bool written;
  } cases[] = {{TSaveAnswer::Cancel, nullptr, false, false},
               {TSaveAnswer::Discard, nullptr, true, false},
               {TSaveAnswer::Save, "kept.tif", true, true},
               {TSaveAnswer::Save, nullptr, false, false},
               {TSaveAnswer::Save, "kept.ebn", false, false}};
  int i = 0;
  // The window closes only after Discard or a save that succeeded. Cancelling the question,
  // cancelling the file dialog and choosing a kind that cannot be written all keep it open with
  // its changes.
  for (const Case& c : cases) {
    messages.saveQuestions.clear();
    messages.saveAnswers.push_back(c.answer);
    if (c.file) messages.fileAnswers.push_back(PathOf(c.file));
    // The pointer turns null when the window is destroyed, so it can be tested after the close
    // without touching freed memory.
    QPointer<TImageWindow> w = FrontWindowWithModifiedImage();
    const bool closed = w->close();
    // A closed window is deleted later through the event queue, so pending deletions must run
    // before the pointer is checked.
    FlushDeletes();
    EXPECT_EQ(closed, c.closes) << i;
    EXPECT_EQ(w.isNull(), c.closes) << i;
    ASSERT_EQ(messages.saveQuestions.size(), 1u) << i;
    EXPECT_TRUE(messages.saveQuestions[0].contains(QStringLiteral("picture"))) << i;
    if (c.file) EXPECT_EQ(QFileInfo::exists(PathOf(c.file)), c.written) << i;
    if (w) {
      EXPECT_TRUE(w->image->modified) << i;
      delete w;
    }
    ++i;
  }
}

TEST_F(ImageWindowSaveTest, AnUnmodifiedImageClosesWithoutAQuestion) {
  QPointer<TImageWindow> w = Show(MakeImage(8, 8));
  EXPECT_TRUE(w->close());
  FlushDeletes();
  EXPECT_TRUE(w.isNull());
  EXPECT_TRUE(messages.saveQuestions.empty());
}

TEST_F(ImageWindowSaveTest, OptionShiftCloseLetsTheOthersAsk) {
  TImageWindow* modified = FrontWindowWithModifiedImage();
  QPointer<TImageWindow> plain = Show(MakeImage(8, 8, "plain"));
  QPointer<TImageWindow> keeper = modified;
  TImageWindow* front = Show(MakeImage(8, 8, "front"));
  front->image->modified = true;
  gFrontWindow = front;
  // Option and Shift held as the command runs.
  QTest::keyPress(front, Qt::Key_Alt, Qt::AltModifier);
  // The second press carries both modifiers, because Alt is still down when Shift goes down.
  QTest::keyPress(front, Qt::Key_Shift, Qt::AltModifier | Qt::ShiftModifier);
  // Stops here if the held keys did not register, since the command would then run as a different
  // kind of close.
  ASSERT_EQ(ModifiersNow(), Qt::AltModifier | Qt::ShiftModifier);
  // One answer is enough: of the two modified windows only the one behind asks, as the front one
  // closes without a question.
  messages.saveAnswers.push_back(TSaveAnswer::Cancel);
  QPointer<TImageWindow> f = front;
  front->doCommandClose();
  // The keys are released through the window that survives, since the front one may already be
  // gone. Releasing them keeps the modifiers from leaking into later tests.
  QTest::keyRelease(keeper, Qt::Key_Shift, Qt::AltModifier);
  QTest::keyRelease(keeper, Qt::Key_Alt, Qt::NoModifier);
  FlushDeletes();
  EXPECT_TRUE(f.isNull());          // Option closes this one at once
  EXPECT_TRUE(plain.isNull());      // an unmodified one closes
  ASSERT_FALSE(keeper.isNull());    // the modified one asked and was kept
  EXPECT_TRUE(keeper->image->modified);
  EXPECT_EQ(messages.saveQuestions.size(), 1u);
}

TEST_F(ImageWindowSaveTest, TheCloseQuestionNamesWhatSaveWrites) {
  const struct {
    unsigned owner;  // 0: a plain image
    const char* what;
  } cases[] = {{0, "image"}, {FourCC("stkI"), "image stack"}, {FourCC("sect"), "volume"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int deletions = 0;
    TImage* image = MakeImage(8, 8, "Crystal Surface");
    if (c.owner) {
      // The owner's kind alone changes the wording; the image and its name are the same in each
      // case.
      auto* owner = new FakeStack(&deletions, c.owner);
      image->volumeOwner = owner;
      owner->slice = image;
    }
    QPointer<TImageWindow> w = Show(image);
    image->modified = true;
    messages.saveQuestions.clear();
    // Discard lets the close finish without a file dialog, so only the question's text is under
    // test.
    messages.saveAnswers.push_back(TSaveAnswer::Discard);
    EXPECT_TRUE(w->close());
    FlushDeletes();
    EXPECT_TRUE(w.isNull());
    ASSERT_EQ(messages.saveQuestions.size(), 1u);
    EXPECT_EQ(messages.saveQuestions[0], QStringLiteral("The %1 'Crystal Surface'\nhas been modified.\nDo you want "
                                                        "to save your changes?").arg(QLatin1String(c.what)));
  }
}

TEST_F(ImageWindowSaveTest, ClosingASlicesWindowDeletesItsStackOnce) {
  int deletions = 0;
  auto* stack = new FakeStack(&deletions);
  TImage* slice = MakeImage(8, 8, "slice");
  // Both links are needed: the window finds the stack through its image, and the stack deletes the
  // slice through its own pointer.
  slice->volumeOwner = stack;
  stack->slice = slice;
  QPointer<TImageWindow> w = Show(slice);
  EXPECT_TRUE(w->close());
  FlushDeletes();
  EXPECT_TRUE(w.isNull());
  EXPECT_EQ(deletions, 1);
  // A plain image goes with its window; ASan reports a second delete or a leak.
  QPointer<TImageWindow> plain = Show(MakeImage(8, 8));
  // Deleted directly instead of closed, to cover the other way a window ends. The count stays at 1
  // because this image has no stack.
  delete plain;
  EXPECT_EQ(deletions, 1);
}

TEST_F(ImageWindowSaveTest, SaveAsOfAStackSliceProposesMRC) {
  int deletions = 0;
  auto* stack = new FakeStack(&deletions);
  TImage* slice = MakeImage(8, 8, "series");
  slice->volumeOwner = stack;
  stack->slice = slice;
  TImageWindow* w = Show(slice);
  gFrontWindow = w;
  // No answer is queued, so the dialog is cancelled and only what it proposed is checked.
  w->doCommandSaveAs();
  ASSERT_EQ(messages.fileRequests.size(), 1u);
  EXPECT_EQ(messages.fileRequests[0].defaultSuffix, QStringLiteral("mrc"));
  EXPECT_TRUE(messages.fileRequests[0].directory.endsWith(QStringLiteral("/series.mrc")));
  delete w;
  // Deleting the window without closing it also takes the stack with it, exactly once.
  EXPECT_EQ(deletions, 1);
}
