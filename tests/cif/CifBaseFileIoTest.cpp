// The in-memory file reader and writer, and the C-locale number helpers.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <clocale>
#include <cstdio>
#include <memory>
#include <string>

#include "cif/CifNumber.h"
#include "cif/FileIo.h"
#include "tests/cif/CifTestSupport.h"

namespace {
// Writes small byte strings to a scratch folder, reads them back through one reader by character,
// word, line or scan format, and compares what a writer leaves on disk. The helper that opens a
// text hands over a reader whose whole content is already in memory, and a second helper takes
// over returned strings. The last two tests need no file: they check number parsing and formatting
// under a foreign locale.
std::unique_ptr<FileIo> OpenText(const CifScratchFolder& folder, const std::string& bytes) {
  std::unique_ptr<FileIo> io(new FileIo);
  EXPECT_EQ(io->OpenFile(folder.Write("t.txt", bytes).c_str(), 'r'), 1);
  return io;
}
// Takes ownership of a returned string; null becomes "<null>", so the end of the text can be
// compared like a word.
std::string Take(CifString* s) {
  std::unique_ptr<CifString> owned(s);
  return s ? Text(*s) : std::string("<null>");
}
}  // namespace

TEST(CifBaseFileIo, LineEndingsAndLineCounts) {
  CifScratchFolder folder;
  auto io = OpenText(folder, "a\r\nb\r\nx\ry");
  // The return before a line feed becomes a blank, so the text keeps its nine bytes. The lone
  // return before y stays and ends no line, hence two lines.
  EXPECT_EQ(Text(*io->_content), "a \nb \nx\ry");
  EXPECT_EQ(io->_totalLineNo, 2);
  EXPECT_EQ(io->GetCurrLineNo(), 1);
  io->GetChar();
  io->GetChar();
  EXPECT_EQ(io->GetChar(), '\n');
  EXPECT_EQ(io->GetCurrLineNo(), 2);
  io->Seek(-1, 1);
  EXPECT_EQ(io->GetCurrLineNo(), 1);
}

TEST(CifBaseFileIo, ZeroAndHighBytesAreData) {
  CifScratchFolder folder;
  // The length 7 is explicit because a plain literal would stop at the zero byte. The literal is
  // split after \xff because c is a hex digit and would join the escape.
  auto io = OpenText(folder, std::string("a\0b\xff" "c d", 7));
  EXPECT_EQ(io->_content->_length, 7u);
  EXPECT_EQ(Take(io->GetWord()), std::string("a\0b\xff" "c ", 6));
  EXPECT_EQ(Take(io->GetWord()), "d");
  EXPECT_EQ(Take(io->GetWord()), "<null>");
  auto high = OpenText(folder, "\xff");
  EXPECT_EQ(high->GetChar(), 255);
  EXPECT_EQ(high->GetChar(), kCifEndOfText);
  EXPECT_EQ(high->GetChar(), kCifEndOfText);
}

TEST(CifBaseFileIo, WordsLinesAndColumns) {
  CifScratchFolder folder;
  auto lines = OpenText(folder, "ab\ncd");
  EXPECT_EQ(Take(lines->GetLine()), "ab\n");
  EXPECT_EQ(Take(lines->GetLine()), "cd");
  EXPECT_EQ(Take(lines->GetLine()), "<null>");
  auto words = OpenText(folder, "  ab cd");
  EXPECT_EQ(Take(words->GetWord()), "ab ");
  EXPECT_EQ(words->GetChar(), 'c');
  auto tab = OpenText(folder, "\tabc");
  tab->Seek(3, 0);
  // Position 3 lies after the tab, a and b: the tab counts as eight columns, giving 8 + 2 = 10.
  EXPECT_EQ(tab->CountCurrLineChar(), 10);
}

TEST(CifBaseFileIo, ScanF) {
  CifScratchFolder folder;
  auto numbers = OpenText(folder, "-12 34");
  int a = 0, b = 0;
  EXPECT_EQ(numbers->ScanF("%d %d", &a, &b), 2);
  EXPECT_EQ(a, -12);
  EXPECT_EQ(b, 34);
  auto word = OpenText(folder, "\n\n abc def");
  char buffer[16];
  EXPECT_EQ(word->ScanF("%s", buffer), 1);
  EXPECT_STREQ(buffer, "abc");
  EXPECT_EQ(word->GetCurrLineNo(), 3);
  EXPECT_EQ(word->GetChar(), ' ');
}

TEST(CifBaseFileIo, OpenFailuresAndPermissions) {
  CifScratchFolder folder;
  FileIo io;
  EXPECT_EQ(io.OpenFile(folder.Path("missing").c_str(), 'r'), 10003);
  EXPECT_EQ(io.OpenFile(nullptr, 'r'), 10003);
  EXPECT_EQ(FilePermission(folder.Path("x").c_str(), 'x'), 10001);
  EXPECT_EQ(FilePermission(folder.Path("missing").c_str(), 'r'), 10003);
  EXPECT_EQ(FilePermission(folder.Write("there", "x").c_str(), 'R'), 1);
  // A FIFO is not read (it would block): it reads as an empty text.
  std::string fifo = folder.Path("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  FileIo pipe;
  EXPECT_EQ(pipe.OpenFile(fifo.c_str(), 'r'), 1);
  EXPECT_EQ(pipe._content->_length, 0u);
}

TEST(CifBaseFileIo, WritersFlushAtClose) {
  CifScratchFolder folder;
  std::string path = folder.Path("w.txt");
  {
    FileIo w;
    ASSERT_EQ(w.OpenFile(path.c_str(), 'w'), 1);
    w.PutLine("data_x");
    EXPECT_EQ(w.PrintF("%s%s\n", "loop_", ""), 0);
    EXPECT_EQ(w.PrintF("%d", 42), 2);
    // The result is not the written length as with printf: eleven characters go out, and 8 is the
    // length of "0.500000" alone.
    EXPECT_EQ(w.PrintF("|%f|%%", 0.5), 8);
    EXPECT_EQ(w.CloseFile(), 1);
  }
  {
    FileIo a;
    a.OpenFile(path.c_str(), 'a');
    a.PutWord("!");
    a.CloseFile();
  }
  FileIo r;
  r.OpenFile(path.c_str(), 'r');
  EXPECT_EQ(Text(*r._content), "data_x\nloop_\n42|0.500000|%!");
}

TEST(CifBaseNumber, CLocaleWhateverTheUserLocale) {
  std::string saved = std::setlocale(LC_ALL, nullptr);
  // With a decimal comma in force, plain atof would stop at the full stop and read 1.5 as 1.
  // Without this locale the checks would prove nothing.
  ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "the German locale is needed for this test";
  EXPECT_DOUBLE_EQ(CifAtof("1.5(3)"), 1.5);
  EXPECT_DOUBLE_EQ(CifAtof(" -2.25e1x"), -22.5);
  char buffer[64];
  CifFormatReal(buffer, sizeof buffer, 2.5);
  EXPECT_STREQ(buffer, "2.500000");
  CifString s(1u, 1);
  s += 0.25;
  EXPECT_EQ(Text(s), "0.250000");
  std::setlocale(LC_ALL, saved.c_str());
  std::setlocale(LC_NUMERIC, "C");
}

TEST(CifBaseNumber, IntegersAndUncertainties) {
  struct {
    const char* text;
    int value;
  } ints[] = {{"12abc", 12}, {"1.9", 1}, {" -7", -7}, {"x", 0}, {"99999999999", 1215752191}};
  // Overflow keeps the low 32 bits: 99999999999 - 23 * 4294967296 = 1215752191.
  for (auto& c : ints) EXPECT_EQ(CifAtoi(c.text), c.value) << c.text;
  struct {
    const char* text;
    bool found;
    double esd;
  } esds[] = {{"1.23(4)", true, 0.04},   {"1230(40)", true, 40},  {"-0.5432(12)", true, 0.0012},
              {"1.5e3(2)", true, 200},   {"1.23(a)", false, 0},   {"1.23", false, 0},
              {"(4)", false, 0},         {"1.2(3", false, 0}};
  // The uncertainty counts in units of the last digit shown: 1.23(4) is 4 * 0.01, and 1.5e3(2) is
  // 2 * 0.1 * 1000 = 200.
  for (auto& c : esds) {
    double esd = -1;
    EXPECT_EQ(CifEsdFromText(c.text, &esd), c.found ? 1 : 0) << c.text;
    if (c.found) EXPECT_NEAR(esd, c.esd, 1e-12) << c.text;
  }
}
