// Texts built to cost much: files that include each other many times over,
// loop headers and blocks of tens of thousands of names; and the parse cache
// of a file whose included files change.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cif/CifFile.h"
#include "tests/cif/CifTestSupport.h"

namespace {

using Strings = std::vector<std::string>;

std::string ValueOf(CifFile& file, unsigned int block, const char* category, const char* item) {
  if (block >= file._datablocks._count) return "<no block>";
  CifDataBlock& b = file._datablocks._data[block];
  int c = b.GetIndex(category);
  if (c < 0) return "<no category>";
  ReVarCifArray<CifItemValue>* values = b.GetColumnItemValues(CifString(category), CifString(item));
  if (!values || values->_count == 0) return "<no value>";
  return Text(values->_data[0]._valueText);
}

Strings Containing(const ReVarCifArray<CifString>& list, const std::string& part) {
  Strings out;
  for (const std::string& line : Lines(list))
    if (line.find(part) != std::string::npos) out.push_back(line);
  return out;
}

// Moves a file's modification time back by a second, so that a rewrite within
// the same clock tick still changes its stamp.
void Backdate(const std::string& path) {
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  struct timespec times[2] = {st.st_atim, st.st_mtim};
  times[1].tv_sec -= 1;
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

}  // namespace

// Eight small files, each including the next eight times: 8^7 inclusions if
// followed in full. The read stops including at its total and says so once.
TEST(CifIncludeLimits, AnIncludeBombIsRefusedWithOneMessage) {
  CifScratchFolder dir;
  for (int k = 0; k < 8; ++k) {
    std::string text = "_bomb_" + std::to_string(k) + ".level " + std::to_string(k) + "\n";
    if (k < 7)
      for (int i = 0; i < 8; ++i) text += "include_ f" + std::to_string(k + 1) + ".cif\n";
    dir.Write("f" + std::to_string(k) + ".cif", text);
  }
  std::string top = dir.Write("top.cif", "data_bomb\ninclude_ f0.cif\n");
  CifFile file;
  ASSERT_EQ(file.ReadFile(top.c_str(), nullptr, 0), 1);
  ASSERT_EQ(file._datablocks._count, 1u);
  CifDataBlock& b = file._datablocks._data[0];
  Strings refused = Containing(b._errors, "is not read: one file may include at most 256 files");
  EXPECT_EQ(refused.size(), 1u);
  // What was read before the total stays: the first file of every level.
  for (int k = 0; k < 8; ++k)
    EXPECT_EQ(ValueOf(file, 0, ("bomb_" + std::to_string(k)).c_str(), "level"), std::to_string(k)) << k;
  // No other include message: the refused ones after the total are passed over.
  EXPECT_EQ(Containing(b._errors, "Include file").size(), 1u);
}

// An ordinary include is not touched by the total, and a bytes total holds too.
TEST(CifIncludeLimits, IncludesWithinTheTotalsAreRead) {
  CifScratchFolder dir;
  std::string text;
  for (int i = 0; i < 20; ++i) {
    dir.Write("p" + std::to_string(i) + ".cif", "_part_" + std::to_string(i) + ".v " + std::to_string(i) + "\n");
    text += "include_ p" + std::to_string(i) + ".cif\n";
  }
  std::string top = dir.Write("top.cif", "data_parts\n" + text);
  CifFile file;
  ASSERT_EQ(file.ReadFile(top.c_str(), nullptr, 0), 1);
  EXPECT_EQ(Lines(file._datablocks._data[0]._errors), Strings{});
  EXPECT_EQ(ValueOf(file, 0, "part_19", "v"), "19");

  // One included file larger than the bytes total is refused with the same message.
  std::string big = "_big.v 1\n" + std::string((64u << 20) + 16, '#') + "\n";
  dir.Write("big.cif", big);
  std::string top2 = dir.Write("top2.cif", "data_big\n_small.v 2\ninclude_ big.cif\ninclude_ p0.cif\n");
  CifFile second;
  ASSERT_EQ(second.ReadFile(top2.c_str(), nullptr, 0), 1);
  EXPECT_EQ(Containing(second._datablocks._data[0]._errors, "is not read: one file may include at most").size(), 1u);
  EXPECT_EQ(ValueOf(second, 0, "small", "v"), "2");
  EXPECT_EQ(ValueOf(second, 0, "big", "v"), "<no category>");
}

// The cache of a file records the files it included: changing one, or making
// one appear that was missing, means the text is read again.
TEST(CifIncludeLimits, EditingAnIncludedFileIsSeenByTheNextRead) {
  CifScratchFolder dir;
  std::string part = dir.Write("cell.cif", "_cell.length_a 4.5870\n");
  std::string top = dir.Write("top.cif", "data_c\n_entry.id c\ninclude_ cell.cif\ninclude_ later.cif\n");
  {
    CifFile file;
    ASSERT_EQ(file.ReadFile(top.c_str(), nullptr, 0), 1);
    EXPECT_EQ(ValueOf(file, 0, "cell", "length_a"), "4.5870");
    CifWaitForCacheWrites();
  }
  {
    CifFile cached;  // unchanged: the same value (from the cache)
    ASSERT_EQ(cached.ReadFile(top.c_str(), nullptr, 0), 1);
    EXPECT_EQ(ValueOf(cached, 0, "cell", "length_a"), "4.5870");
  }
  struct Edit {
    const char* name;
    const char* file;
    const char* text;
    const char* category;
    const char* expected;
  } edits[] = {
      {"same size, new time", "cell.cif", "_cell.length_a 5.1234\n", "cell", "5.1234"},
      {"new size", "cell.cif", "_cell.length_a 6.25\n", "cell", "6.25"},
      {"a missing file appears", "later.cif", "_later.v 7\n", "later", "7"},
  };
  for (const Edit& e : edits) {
    std::string path = dir.Write(e.file, e.text);
    Backdate(path);
    CifFile file;
    ASSERT_EQ(file.ReadFile(top.c_str(), nullptr, 0), 1) << e.name;
    std::string item = std::string(e.category) == "cell" ? "length_a" : "v";
    EXPECT_EQ(ValueOf(file, 0, e.category, item.c_str()), e.expected) << e.name;
    CifWaitForCacheWrites();
  }
  // The included file removed again: read again, the category is gone.
  std::remove(dir.Path("later.cif").c_str());
  CifFile file;
  ASSERT_EQ(file.ReadFile(top.c_str(), nullptr, 0), 1);
  EXPECT_EQ(ValueOf(file, 0, "later", "v"), "<no category>");
}

// A loop header of 40,000 names, and a block of 40,000 one-item categories in
// no order: every name and value lands in its place (the time is the benchmark's).
TEST(CifIncludeLimits, LargeHeadersReadWhole) {
  const int n = 40000;
  char line[64];
  std::string loop = "data_wide\nloop_\n";
  for (int i = 0; i < n; ++i) {
    std::snprintf(line, sizeof line, "_w.i%05d\n", i);
    loop += line;
  }
  loop += "_W.I00007\n";  // a repeated name, in other letter case
  for (int i = 0; i < n; ++i) loop += std::to_string(i) + "\n";
  CifFile wide;
  ASSERT_EQ(wide.ReadBuffer(loop.data(), loop.size(), "wide.cif", nullptr, 0), 1);
  CifDataBlock& w = wide._datablocks._data[0];
  ASSERT_EQ(w._categories._count, 1u);
  const CifCategory& c = w._categories._data[0];
  ASSERT_EQ(c._items._count, static_cast<unsigned int>(n) + 1);  // with datablock_id
  EXPECT_EQ(Text(c._items._data[n - 1]._keyword), "i39999");
  EXPECT_EQ(ValueOf(wide, 0, "w", "i39999"), "39999");
  EXPECT_EQ(ValueOf(wide, 0, "w", "i00007"), "7");
  EXPECT_EQ(Containing(w._errors, "Duplicate item names").size(), 1u);

  std::string many = "data_many\n";
  for (int i = 0; i < n; ++i) {
    std::snprintf(line, sizeof line, "_c%05d.v %d\n", (i * 7919) % n, (i * 7919) % n);
    many += line;
  }
  many += "_c00005.w x\n";  // a category met again later
  CifFile file;
  ASSERT_EQ(file.ReadBuffer(many.data(), many.size(), "many.cif", nullptr, 0), 1);
  CifDataBlock& b = file._datablocks._data[0];
  ASSERT_EQ(b._categories._count, static_cast<unsigned int>(n));
  for (unsigned int i = 1; i < b._categories._count; ++i)
    ASSERT_LT(CompareNoCase(b._categories._data[i - 1]._categoryName, b._categories._data[i]._categoryName), 0) << i;
  for (int i : {0, 5, 12345, n - 1}) {
    std::snprintf(line, sizeof line, "c%05d", i);
    EXPECT_EQ(ValueOf(file, 0, line, "v"), std::to_string(i)) << i;
  }
  // Met again: a second row, its new item null in the first.
  ReVarCifArray<CifItemValue>* w5 = b.GetColumnItemValues(CifString("c00005"), CifString("w"));
  ASSERT_NE(w5, nullptr);
  ASSERT_EQ(w5->_count, 2u);
  EXPECT_EQ(Text(w5->_data[1]._valueText), "x");
  // Each category keeps the place in which the text introduced it.
  EXPECT_EQ(b._categories._data[b.GetIndex("c00000")]._order, 0);
  EXPECT_EQ(b._categories._data[b.GetIndex("c07919")]._order, 1);
}
