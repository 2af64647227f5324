// Reading CIF files: blocks, categories, the reader's messages with their
// lines, and hostile inputs.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "cif/CifFile.h"
#include "cif/CifFileIo.h"
#include "tests/cif/CifTestSupport.h"

namespace {
// Texts of one column, "?" for null and "." for not appropriate.
std::vector<std::string> Column(CifDataBlock& b, const char* category, const char* item) {
  std::vector<std::string> out;
  ReVarCifArray<CifItemValue>* values = b.GetColumnItemValues(CifString(category, 1), CifString(item, 1));
  if (!values) return {"<none>"};
  for (unsigned int i = 0; i < values->_count; ++i) {
    const CifItemValue& v = (*values)[i];
    // Null is tested first, then not appropriate; a value of another status shows its own text. A
    // value whose text really is "?" would therefore look like a null here.
    out.push_back(v._status == kCifNull ? "?" : v._status == kCifNotAppropriate ? "." : Text(v._valueText));
  }
  return out;
}

using Strings = std::vector<std::string>;
}  // namespace

// A string of every byte of a literal, zero bytes included.
#define CIF_BYTES(literal) std::string(literal, sizeof(literal) - 1)

TEST(CifRead, ReaderMessagesWithTheirLines) {
  struct Case {
    const char* name;
    const char* text;
    Strings errors;  // texts after the "] Datablock(b) " prefix, with their lines
  } cases[] = {
      {"short last row", "data_b\nloop_\n_a.x\n_a.y\n_a.z\n1 2 3\n4 5 6\n7\n_b.q 1\n",
       {"(line 9)] Datablock(b) \"Number of item values does not match number of item names\""}},
      {"item without value", "data_b\n_a.x\n_a.y 2\n", {"(line 3)] Datablock(b) \"Item value expected\""}},
      {"repeated category", "data_b\nloop_\n_a.x\n1\nloop_\n_a.y\n2\n",
       {"(line 6)] Datablock(b) \"Repeated category 'a' at item name '_a.y'\""}},
      {"same category in two frames", "data_b\nsave_f1\n_a.x 1\nsave_\nsave_f2\n_a.x 2\nsave_\n", {}},
      {"loop without names", "data_b\nloop_\n1\n", {"(line 3)] Datablock(b) \"Item name expected\""}},
      {"loop names of two categories", "data_b\nloop_\n_a.x\n_b.c\n1 2\n",
       {"(line 4)] Datablock(b) \"Item name '_b.c' is not in the same category group 'a'\""}},
      {"duplicate names in a loop", "data_b\nloop_\n_a.x\n_a.x\n1 2\n", {"(line 4)] Datablock(b) \"Duplicate item names\""}},
      {"duplicate non-looped names", "data_b\n_a.x 1\n_a.x 2\n", {"(line 3)] Datablock(b) \"Duplicate item names\""}},
      {"loop that ends the text", "data_b\nloop_\n_a.x\n_a.y\n", {"(line 5)] Datablock(b) \"Item value expected\""}},
      {"save frame without category", "data_b\nsave_x\n1\n",
       {"(line 3)] Datablock(b) \"Item name or reserved word 'loop_' is expected\""}},
  };
  for (const Case& c : cases) {
    CifScratchFolder folder;
    std::string path = folder.Write("r.cif", c.text);
    // Each case needs its own CifFile: they all name their block "b", and a name already read from
    // another file into the same CifFile adds an error of its own.
    CifFile file;
    file.ReadFile(path.c_str(), nullptr, 0);
    // The loop below indexes block 0, so a case without a block has to stop the test here.
    ASSERT_GE(file._datablocks._count, 1u) << c.name;
    Strings got;
    for (const std::string& line : Lines(file._datablocks[0]._errors)) {
      std::string prefix = "ERROR: File[" + path;
      EXPECT_EQ(line.compare(0, prefix.size(), prefix), 0) << c.name << ": " << line;
      // std::string::substr throws when its start lies past the end, so the start is capped at the
      // length of the line. A message shorter than the prefix then fails the comparison instead of
      // ending the test with an exception.
      got.push_back(line.substr(std::min(prefix.size(), line.size())));
    }
    EXPECT_EQ(got, c.errors) << c.name;
  }
}

// Seven values over three columns make two full rows and a third with only its x; the other two
// cells are filled with null so that the columns stay equally long. The read still returns 1.
TEST(CifRead, LoopRowsAndNullFill) {
  CifScratchFolder folder;
  CifFile file;
  std::string path = folder.Write("r.cif", "data_b\nloop_\n_a.x\n_a.y\n_a.z\n1 2 3\n4 5 6\n7\n");
  EXPECT_EQ(file.ReadFile(path.c_str(), nullptr, 0), 1);
  CifDataBlock& b = file._datablocks[0];
  EXPECT_EQ(Column(b, "a", "x"), (Strings{"1", "4", "7"}));
  EXPECT_EQ(Column(b, "a", "y"), (Strings{"2", "5", "?"}));
  EXPECT_EQ(Column(b, "a", "z"), (Strings{"3", "6", "?"}));
  // The text never names datablock_id: the reader adds that column itself, with the block's name
  // in each row.
  EXPECT_EQ(Column(b, "a", "datablock_id"), (Strings{"b", "b", "b"}));
}

// After _a.x the reader meets another name where a value should be. It stores null for x and still
// uses _a.y as the next item's name, so y and z keep their own values.
TEST(CifRead, NonLoopedValueMissingKeepsReading) {
  CifScratchFolder folder;
  CifFile file;
  file.ReadFile(folder.Write("r.cif", "data_b\n_a.x\n_a.y 'two words'\n_a.z ;\nline\n;\n").c_str(), nullptr, 0);
  CifDataBlock& b = file._datablocks[0];
  EXPECT_EQ(Column(b, "a", "x"), (Strings{"?"}));
  EXPECT_EQ(Column(b, "a", "y"), (Strings{"two words"}));
  // The opening semicolon stands on the same line as the name, not at the start of a line, and
  // still opens a text field. The line break before the closing semicolon is not part of the
  // value.
  EXPECT_EQ(Column(b, "a", "z"), (Strings{"line"}));
}

// Data ahead of the first header goes into a block with an empty name at offset 0. Offsets count
// bytes: "_pre.x 1" and its line break take 9, so the header of "first" starts at 9. The header is
// in capitals here, so its keyword is matched without regard to case.
TEST(CifRead, BlocksNamesAndOffsets) {
  CifScratchFolder folder;
  CifFile file;
  std::string path = folder.Write("r.cif", "_pre.x 1\nDATA_first\n_a.x 1\ndata_\ndata_third\n_a.x 3\n");
  EXPECT_EQ(file.ReadFile(path.c_str(), nullptr, 0), 1);
  ASSERT_EQ(file._datablocks._count, 4u);
  EXPECT_EQ(Text(file._datablocks[0]._datablockName), "");
  EXPECT_EQ(file._datablocks[0]._fileOffset, 0);
  EXPECT_EQ(Text(file._datablocks[1]._datablockName), "first");
  EXPECT_EQ(file._datablocks[1]._fileOffset, 9);
  // A bare "data_" still takes a place in the list, with no categories, which is why "third" is at
  // index 3.
  EXPECT_EQ(file._datablocks[2]._categories._count, 0u);
  EXPECT_EQ(Text(file._datablocks[3]._datablockName), "third");
  for (unsigned int i = 0; i < 4; ++i) {
    // A block read without a dictionary holds its own index as its dictionary index; one read
    // against a dictionary holds the index of that block instead.
    EXPECT_EQ(file._datablocks[i]._dictionaryIndex, static_cast<int>(i));
    EXPECT_EQ(Text(file._datablocks[i]._fileName), path);
  }
  EXPECT_EQ(file.GetIndex("FIRST"), 1);
  EXPECT_EQ(file.GetIndex("third"), 3);
}

TEST(CifRead, RepeatedBlockNameAcrossFiles) {
  CifScratchFolder folder;
  CifFile file;
  std::string first = folder.Write("one.cif", "data_same\n_a.x 1\n");
  std::string second = folder.Write("two.cif", "data_same\n_a.x 2\ndata_same\n_a.x 3\n");
  file.ReadFile(first.c_str(), nullptr, 0);
  // Reading into the same CifFile again appends: the block of the first file stays at index 0 and
  // the two of the second file follow. Only the first of those two gets the message; the next one
  // repeats the name as well and has no error.
  file.ReadFile(second.c_str(), nullptr, 0);
  ASSERT_EQ(file._datablocks._count, 3u);
  EXPECT_EQ(Lines(file._datablocks[1]._errors),
            (Strings{"ERROR: File[" + second + "(line 1)] Datablock() \"Repeated datablock name at index 0 in file '" +
                     first + "'\""}));
  EXPECT_EQ(file._datablocks[2]._errors._count, 0u);
}

TEST(CifRead, EmptyRowsAndBlockColumns) {
  CifScratchFolder folder;
  CifFile file;
  file.ReadFile(folder.Write("r.cif",
                             "data_b\n_empty.x ?\n_empty.y .\nloop_\n_l.x\n_l.y\n? .\n1 2\n? ?\n"
                             "_datablock.id b\n_datablock.note n\n")
                    .c_str(),
                nullptr, 0);
  CifDataBlock& b = file._datablocks[0];
  EXPECT_EQ(b.GetIndex("empty"), -1);
  // Two of the three rows hold no value, yet only the leading one is gone: the expected order is
  // 1, then null. A row of nulls is thus not dropped wherever it stands, while the category
  // "empty", with nothing but such values, disappears whole.
  EXPECT_EQ(Column(b, "l", "x"), (Strings{"1", "?"}));
  EXPECT_EQ(Column(b, "datablock", "id"), (Strings{"b"}));
  // The datablock category does not get the added datablock_id column that other categories have.
  EXPECT_EQ(Column(b, "datablock", "datablock_id"), (Strings{"<none>"}));
}

TEST(CifRead, StopsEarlyAndOpenFailure) {
  CifScratchFolder folder;
  CifFile file;
  // A word where a name or reserved word belongs ends the read with 0, but the rows read before it
  // stay in the block. The codes in this test are 1 for a read to the end, 0 for an early stop and
  // 10003 for a file that can not be opened.
  EXPECT_EQ(file.ReadFile(folder.Write("r.cif", "data_b\n_a.x 1\nstray\n_a.y 2\n").c_str(), nullptr, 0), 0);
  ASSERT_EQ(file._datablocks._count, 1u);
  EXPECT_EQ(Column(file._datablocks[0], "a", "x"), (Strings{"1"}));
  std::string missing = folder.Path("missing.cif");
  // Capturing has to start before the failing read, because the message is reported during that
  // call and not stored in a block.
  CaptureCif();
  EXPECT_EQ(file.ReadFile(missing.c_str(), nullptr, 0), 10003);
  EXPECT_EQ(CapturedCif(), missing + " can not be opened\n");
  CifFile empty;
  EXPECT_EQ(empty.ReadFile(folder.Write("e.cif", "").c_str(), nullptr, 0), 1);
  EXPECT_EQ(empty._datablocks._count, 0u);
}

TEST(CifRead, GlobalRowsReachEveryBlock) {
  CifScratchFolder folder;
  CifFile file;
  file.ReadFile(folder.Write("r.cif", "global_\n_g.x 5\ndata_a\n_a.x 1\ndata_b\n_b.x 2\n").c_str(), nullptr, 0);
  // The global_ section does not count as a data block; its rows are added to each of the two
  // blocks that follow it.
  ASSERT_EQ(file._datablocks._count, 2u);
  EXPECT_EQ(Column(file._datablocks[0], "g", "x"), (Strings{"5"}));
  EXPECT_EQ(Column(file._datablocks[1], "g", "x"), (Strings{"5"}));
}

// An included file is read into the block that is open at that point, so _inc.x lands in "b". A
// refused include adds an error to the block and reading goes on: _a.x, which comes after all of
// them, is still read and the result is 1.
TEST(CifRead, IncludeStaysInTheFolderAndBreaksCycles) {
  CifScratchFolder folder;
  folder.Write("part.cif", "_inc.x 1\ninclude_ top.cif\n");
  std::string top = folder.Write("top.cif", "data_b\ninclude_ part.cif\ninclude_ /etc/passwd\ninclude_ ../x.cif\n_a.x 2\n");
  CifFile file;
  EXPECT_EQ(file.ReadFile(top.c_str(), nullptr, 0), 1);
  CifDataBlock& b = file._datablocks[0];
  EXPECT_EQ(Column(b, "inc", "x"), (Strings{"1"}));
  EXPECT_EQ(Column(b, "a", "x"), (Strings{"2"}));
  EXPECT_TRUE(AnyContains(b._errors, "Include file 'top.cif' is already being read"));
  EXPECT_TRUE(AnyContains(b._errors, "Include file '/etc/passwd' is outside the folder of the file"));
  EXPECT_TRUE(AnyContains(b._errors, "Include file '../x.cif' can not be opened"));
}

TEST(CifRead, HostileInputsGiveErrorsNotCrashes) {
  std::string garbage;
  // The i / 13 term shifts the sequence, which would otherwise repeat every 256 bytes. The largest
  // product, 199999 * 7919, is about 1.58 billion and fits an int; a count past about 271,000
  // would overflow it.
  for (int i = 0; i < 200000; ++i) garbage += static_cast<char>((i * 7919 + i / 13) & 0xFF);
  struct Case {
    const char* name;
    std::string text;
    // False means that errors are not looked at, not that there must be none.
    bool expectErrors;
  } cases[] = {
      {"unterminated quote", "data_b\n_a.x 'never closed", true},
      {"unterminated text field", "data_b\n_a.x\n;\nnever closed\n", false},
      {"loop with no values", "data_b\nloop_\n_a.x\n_a.y", true},
      {"loop of many names, no values", "data_b\nloop_\n" + [] {
         std::string s;
         for (int i = 0; i < 3000; ++i) s += "_a.n" + std::to_string(i) + "\n";
         return s;
       }(), true},
      {"binary garbage", garbage, false},
      {"zero and high bytes", CIF_BYTES("data_b\n_a.x a\0b\n_a.y \xff\xfe\n_a.z 'q\0'\n"), false},
      {"only reserved words", "loop_ loop_ save_ save_x save_y.z global_ include_", true},
  };
  for (const Case& c : cases) {
    CifScratchFolder folder;
    CifFile file;
    int r = file.ReadFile(folder.Write("h.cif", c.text).c_str(), nullptr, 0);
    EXPECT_TRUE(r == 0 || r == 1) << c.name;
    // Errors met inside a global_ section may be kept with the globals and not with a block, so
    // both places are added up.
    unsigned int errors = file._globals._errors._count;
    for (unsigned int i = 0; i < file._datablocks._count; ++i) errors += file._datablocks[i]._errors._count;
    if (c.expectErrors) EXPECT_GT(errors, 0u) << c.name;
  }
}

TEST(CifRead, ZeroBytesDoNotEndTheFile) {
  CifScratchFolder folder;
  CifFile file;
  // Built from a plain literal, the string would end at the zero byte after "_a.x a", and the _a.y
  // line would never reach the file.
  file.ReadFile(folder.Write("z.cif", CIF_BYTES("data_b\n_a.x a\0b\n_a.y 2\n")).c_str(), nullptr, 0);
  ASSERT_EQ(file._datablocks._count, 1u);
  EXPECT_EQ(Column(file._datablocks[0], "a", "y"), (Strings{"2"}));
}

TEST(CifRead, MillionTinyBlocks) {
  std::string text;
  // The text takes 7 bytes a block, 7,000,000 in all, so this one reservation covers it.
  text.reserve(8000000);
  for (int i = 0; i < 1000000; ++i) text += "data_a\n";
  CifScratchFolder folder;
  CifFile file;
  EXPECT_EQ(file.ReadFile(folder.Write("m.cif", text).c_str(), nullptr, 0), 1);
  EXPECT_EQ(file._datablocks._count, 1000000u);
}

// The same file is first only split into tokens, then read in full, and the first time sets the
// limit for the second. Measuring against the machine itself keeps the test usable on slow and
// fast ones.
TEST(CifRead, LargeLoopCostsAboutItsTokenizing) {
  std::string text = "data_big\nloop_\n_atom.id\n_atom.type\n_atom.x\n_atom.y\n_atom.z\n";
  const int rows = 100000;
  for (int i = 0; i < rows; ++i)
    text += std::to_string(i) + " C " + std::to_string(i * 0.25) + " 1.5(2) 'q r'\n";
  CifScratchFolder folder;
  std::string path = folder.Write("big.cif", text);
  auto now = [] { return std::chrono::steady_clock::now(); };
  auto t0 = now();
  {
    // The inner scope destroys the reader before the clock is read, so closing the file counts as
    // tokenizing and is over before ReadFile opens the same path.
    CifFileIo io(CifString(path.c_str(), 1), 'r');
    CifDataBlock block;
    while (io.GetNextCifToken(&block, nullptr) != kCifTokenEnd) {
    }
  }
  double tokenizing = std::chrono::duration<double>(now() - t0).count();
  auto t1 = now();
  CifFile file;
  EXPECT_EQ(file.ReadFile(path.c_str(), nullptr, 0), 1);
  // The limit below has a fixed half second besides the factor, so that noise does not decide when
  // tokenizing is very quick: 0.02 s of tokenizing allows 25 * 0.02 + 0.5 = 1 s.
  double reading = std::chrono::duration<double>(now() - t1).count();
  ReVarCifArray<CifItemValue>* z = file._datablocks[0].GetColumnItemValues(CifString("atom", 1), CifString("z", 1));
  ASSERT_NE(z, nullptr);
  // The count also shows that 'q r' is one value: split at its space, each row would give six
  // values for five columns and the rows would no longer come out at 100,000.
  EXPECT_EQ(z->_count, static_cast<unsigned int>(rows));
  // Reading builds the model and writes the cache too; a quadratic step would be
  // hundreds of times slower than the tokenizing.
  EXPECT_LT(reading, 25 * tokenizing + 0.5) << "tokenizing " << tokenizing << " s, reading " << reading << " s";
}

// A loop of CIF 1 names (no full stop) read without a dictionary becomes the
// category of the words its names share; each item keeps its whole name.
TEST(CifRead, Cif1LoopsReadWithoutADictionary) {
  // When no word is shared, the first name without its underscore becomes the category and the
  // later name is refused. The values under a refused name are still consumed, so the columns do
  // not shift: in "C1 1 2" the item _atom_site_y gets 2, not 1. Of two equal names the first keeps
  // its values.
  struct Case {
    const char* name;
    const char* text;
    const char* category;
    const char* item;
    Strings values;
    Strings errors;
  } cases[] = {
      {"atom sites", "data_b\nloop_\n_atom_site_label\n_atom_site_fract_x\nC1 0.25(3)\nO1 -0.5\n", "atom_site",
       "_atom_site_fract_x", {"0.25(3)", "-0.5"}, {}},
      {"names sharing two words", "data_b\nloop_\n_atom_site_aniso_label\n_atom_site_aniso_U_11\nC1 0.01\n",
       "atom_site_aniso", "_atom_site_aniso_U_11", {"0.01"}, {}},
      {"case of the names ignored", "data_b\nloop_\n_Geom_bond_distance\n_geom_BOND_publ_flag\n1.5 yes\n2.5 no\n",
       "Geom_bond", "_geom_BOND_publ_flag", {"yes", "no"}, {}},
      {"a single name", "data_b\nloop_\n_symmetry_equiv_pos_as_xyz\n'x, y, z'\n'-x, -y, -z'\n",
       "symmetry_equiv_pos_as_xyz", "_symmetry_equiv_pos_as_xyz", {"x, y, z", "-x, -y, -z"}, {}},
      {"names that share no word", "data_b\nloop_\n_alpha_x\n_beta_y\n1 2\n", "alpha_x", "_alpha_x", {"1"},
       {"Item name '_beta_y' is not in the same category group 'alpha_x'"}},
      {"a dotted name among them", "data_b\nloop_\n_atom_site_label\n_atom_site.x\n_atom_site_y\nC1 1 2\n",
       "atom_site", "_atom_site_y", {"2"}, {"Item name '_atom_site.x' is not in the same category group 'atom_site'"}},
      {"a repeated name", "data_b\nloop_\n_atom_site_label\n_atom_site_label\nC1 C2\n", "atom_site",
       "_atom_site_label", {"C1"}, {"Duplicate item names"}},
  };
  for (const Case& c : cases) {
    CifFile file;
    // The result is 1 for the cases with errors too: a refused name does not stop the read.
    ASSERT_EQ(file.ReadBuffer(c.text, std::strlen(c.text), "c.cif", nullptr, 0), 1) << c.name;
    CifDataBlock& b = file._datablocks[0];
    EXPECT_EQ(Column(b, c.category, c.item), c.values) << c.name;
    Strings errors;
    for (const std::string& line : Lines(b._errors)) {
      std::size_t quote = line.find('"');
      // Keeps what stands between the first double quote and the closing one at the end of the
      // line. With the quote at 4 in a line of 10 characters, it takes 4 characters from position
      // 5 and leaves out the last.
      errors.push_back(quote == std::string::npos ? line : line.substr(quote + 1, line.size() - quote - 2));
    }
    EXPECT_EQ(errors, c.errors) << c.name;
  }
}


// A long loop takes room for the rows the rest of the text would hold; the
// guess may be short (later rows shorter), long (other data after the loop),
// and the text pool spreads the values over many chunks. Every row reads
// back in order either way, and no column keeps the room it did not use.
TEST(CifRead, LongLoopsReadWholeWhateverFollows) {
  struct Case {
    const char* name;
    int rows;
    // A plain function pointer takes these lambdas only because they capture nothing.
    const char* (*row)(int i);  // the text of the second column in row i
    std::string after;
  } cases[] = {
      {"later rows shorter than the first", 20000,
       [](int i) { return i < 3000 ? "a-rather-long-text-of-the-first-rows" : "s"; }, ""},
      {"more data after the loop", 5000, [](int) { return "v"; },
       "loop_\n_other.id\n" + std::string(300000, 'x') + "\n"},
      {"texts up to a chunk long", 3000, [](int i) { return i % 1000 == 999 ? "" : "mid"; }, ""},
  };
  for (const Case& c : cases) {
    std::string text = "data_long\nloop_\n_row.id\n_row.text\n";
    std::vector<std::string> expected;
    for (int i = 0; i < c.rows; ++i) {
      // An empty text from row() is a sign for the large text field, not a value. In the last case
      // it comes at rows 999, 1999 and 2999, filled with l, x and j, so a mix-up between them
      // would show.
      std::string value = c.row(i);
      // Every thousandth value of the last case is a 70 000-character text field.
      if (value.empty()) value = std::string(70000, static_cast<char>('a' + i % 26));
      expected.push_back(value);
      // Both semicolons of a text field must begin a line, hence the line breaks around the value.
      // The bound of 1000 picks out just the 70,000-character values.
      text += std::to_string(i) + (value.size() > 1000 ? "\n;" + value + "\n;\n" : " " + value + "\n");
    }
    // In the second case the rows take about 34,000 bytes and 300,000 more follow in a single
    // value, so a guess from the remaining text comes out far too high.
    text += c.after;
    CifFile file;
    ASSERT_EQ(file.ReadBuffer(text.data(), text.size(), "long.cif", nullptr, 0), 1) << c.name;
    CifDataBlock& b = file._datablocks[0];
    ReVarCifArray<CifItemValue>* ids = b.GetColumnItemValues(CifString("row", 1), CifString("id", 1));
    ReVarCifArray<CifItemValue>* texts = b.GetColumnItemValues(CifString("row", 1), CifString("text", 1));
    ASSERT_TRUE(ids && texts) << c.name;
    ASSERT_EQ(ids->_count, static_cast<unsigned int>(c.rows)) << c.name;
    ASSERT_EQ(texts->_count, static_cast<unsigned int>(c.rows)) << c.name;
    // FreeExtra may leave a modest spare in place, as CifStorageTest shows for 10,000 values in
    // room for 12,000, so this equality depends on the row counts chosen above.
    EXPECT_EQ(ids->Capacity(), ids->_count) << c.name;
    for (int i = 0; i < c.rows; ++i) {
      ASSERT_EQ(std::string((*ids)[i]._valueText._text), std::to_string(i)) << c.name;
      // The text is compared by its stored length, so a wrong length fails as well; the ids above
      // are read up to their ending zero. ASSERT stops at the first wrong row instead of printing
      // thousands.
      ASSERT_EQ(std::string((*texts)[i]._valueText._text, (*texts)[i]._valueText._length), expected[i])
          << c.name << " row " << i;
    }
  }
}
