// TFile: whole-file reads and C streams on files with non-ASCII names, the
// open-failure message, and the preset save dialog.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <memory>

#include "core/FourCC.h"
#include "core/TFile.h"
#include "tests/common/TestSupport.h"

namespace {

// Runs TFile on real files in temporary folders, through whole-buffer reads, C streams and plain
// open calls, and checks the size, the isOpen flag and the messages shown. WriteFixture supplies
// the input; its QFile closes on return, so the bytes are on disk before a TFile looks at them.
// Message counts rely on the scripted handler being cleared before each test. The save dialog test
// feeds that handler one answer per dialog.
QString WriteFixture(const QTemporaryDir& dir, const QString& name, const QByteArray& data) {
  QString path = dir.filePath(name);
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(data);
  return path;
}

TEST(CoreFile, ReadsAFileWithAUtf8Name) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QByteArray data("Cu 0.0 0.0 0.0\nFe 0.5 0.5 0.5\n");
  QString path = WriteFixture(dir, QString::fromUtf8("Kristall_\xc3\xa4.dat"), data);
  TFile file(path);
  EXPECT_EQ(file.baseName, QString::fromUtf8("Kristall_\xc3\xa4"));
  // The caller owns the buffer and must free it with delete[].
  std::unique_ptr<char[]> buffer(file.readFile());
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(file.size, data.size());
  EXPECT_EQ(std::memcmp(buffer.get(), data.constData(), data.size()), 0);
  // readFile leaves the file closed, whereas fp_open below keeps it open until close().
  EXPECT_FALSE(file.isOpen);

  FILE* fp = file.fp_open(kFileRead);
  ASSERT_NE(fp, nullptr);
  EXPECT_TRUE(file.isOpen);
  EXPECT_EQ(file.size, data.size());
  char line[32] = {};
  ASSERT_NE(std::fgets(line, sizeof line, fp), nullptr);
  EXPECT_STREQ(line, "Cu 0.0 0.0 0.0\n");
  file.close();
  EXPECT_EQ(file.stream, nullptr);

  char** handle = file.ReadDataFork();
  ASSERT_NE(handle, nullptr);
  // The buffer behind the handle passes to the caller, to be freed with delete[] like the one from
  // readFile.
  std::unique_ptr<char[]> fork(*handle);
  EXPECT_EQ(std::memcmp(fork.get(), data.constData(), data.size()), 0);
  EXPECT_TRUE(ScriptedMessages().messages().empty());
}

TEST(CoreFile, WritesThroughTheCStream) {
  QTemporaryDir dir;
  QString path = dir.filePath(QString::fromUtf8("\xce\xb1-Fe.at"));
  {
    TFile file(path);
    FILE* fp = file.fp_open(kFileWrite);
    ASSERT_NE(fp, nullptr);
    std::fputs("x,y,z\n", fp);
  }  // the destructor closes the stream
  // Read back only after the scope above has ended, because stdio may hold the text in its buffer
  // until the stream is closed.
  QFile check(path);
  ASSERT_TRUE(check.open(QIODevice::ReadOnly));
  EXPECT_EQ(check.readAll(), QByteArray("x,y,z\n"));
}

TEST(CoreFile, OpenFailureShowsTheSystemReason) {
  TFile missing(QDir::temp().filePath("quarvel-no-such-folder/none.dat"));
  EXPECT_FALSE(missing.open(kFileRead));
  EXPECT_EQ(missing.readFile(), nullptr);
  auto msgs = ScriptedMessages().messages();
  // One message from open and one from readFile, since each call reports its own failure.
  ASSERT_EQ(msgs.size(), 2u);
  EXPECT_FALSE(msgs[0].isEmpty());
  // The handler records Information only when the message box has a title.
  EXPECT_EQ(ScriptedMessages().captured[0].kind, TUserMessageKind::Information);
  EXPECT_EQ(missing.fp_open(kFileRead), nullptr);  // no message for the C stream
  EXPECT_EQ(ScriptedMessages().messages().size(), 2u);
}

TEST(CoreFile, CloseAndModeTwo) {
  QTemporaryDir dir;
  QString path = WriteFixture(dir, "five.txt", "12345");
  TFile file(path);
  file.close();  // never opened: only clears the flag
  EXPECT_FALSE(file.isOpen);
  EXPECT_TRUE(file.open(2));  // opens nothing, refreshes the size
  EXPECT_TRUE(file.isOpen);
  EXPECT_EQ(file.size, 5);
  // After open(2) isOpen is true although the QFile is closed, so the flag alone does not mean
  // that data can be read.
  EXPECT_FALSE(file.qfile->isOpen());
  TFile none;
  none.close();
  EXPECT_FALSE(none.isOpen);
}

TEST(CoreFile, ChooseSaveFilePresetsByType) {
  auto& s = ScriptedMessages();
  QString path = "/data/crystals/old.at";
  s.fileAnswers = {"/tmp/report"};
  EXPECT_TRUE(ChooseSaveFile("Save Log", "log", path, FourCC("TEXT"), 0));
  // The scripted handler adds the suffix, as the last path part has no dot. The check therefore
  // shows that ChooseSaveFile asked for "txt" for this type.
  EXPECT_EQ(path, "/tmp/report.txt");
  s.fileAnswers.clear();
  // With no answer queued the handler returns an empty name, which counts as cancelled and must
  // leave path untouched.
  EXPECT_FALSE(ChooseSaveFile("Save Log", "log", path, FourCC("TEXT"), 0));  // cancelled
  EXPECT_EQ(path, "/tmp/report.txt");
  s.fileAnswers = {"/tmp/volume"};
  EXPECT_TRUE(ChooseSaveFile("Save Volume", "v", path, FourCC("MRC "), 0));
  EXPECT_EQ(path, "/tmp/volume.mrc");
  s.fileAnswers = {"/tmp/raw"};
  EXPECT_TRUE(ChooseSaveFile("Save", "r", path, FourCC("BIN "), 0));
  EXPECT_EQ(path, "/tmp/raw");  // no default suffix
}

}  // namespace
