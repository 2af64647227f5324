// Faults of the reading side, each read from memory: every token is consumed
// or reported, text fields lose no character, messages carry the value's line.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "cif/CifFile.h"
#include "tests/cif/CifDictTestSupport.h"

using namespace cifdict;
using Strings = std::vector<std::string>;

namespace {
int ReadText(CifFile& file, const std::string& text, const char* name = "mem.cif") {
  return file.ReadBuffer(text.data(), text.size(), name, nullptr, 0);
}
}  // namespace

TEST(CifReadFaults, AZeroByteInANonLoopedItemNameIsReportedAndPassed) {
  const std::string texts[] = {
      std::string("data_x\n_t\0 1\n_a.b 2\n", 20),
      std::string("data_x\n_\0 1\n_a.b 2\n", 19),
      std::string("data_x\n_t\0.c 1\n_a.b 2\n", 22),
  };
  for (const std::string& text : texts) {
    CifFile file;
    ReadText(file, text);  // returns: the reader moved on
    ASSERT_EQ(file._datablocks._count, 1u);
    CifDataBlock& b = file._datablocks._data[0];
    EXPECT_EQ(Column(b, "a", "b"), Strings{"2"});
  }
  CifFile file;
  ReadText(file, texts[0]);
  Strings errors = Lines(file._datablocks._data[0]._errors);
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors[0], "ERROR: File[mem.cif(line 2)] Datablock(x) \"Item name '_t?' is not valid\"");
}

TEST(CifReadFaults, AValueRightAfterAClosingSemicolonKeepsItsFirstCharacter) {
  CifFile file;
  ASSERT_EQ(ReadText(file, "data_x\nloop_\n_a.t\n_a.u\n;\nfirst\n;second\n;\nthird\n;'fourth one'\n"), 1);
  CifDataBlock& b = file._datablocks._data[0];
  EXPECT_EQ(Column(b, "a", "t"), (Strings{"first", "third"}));
  EXPECT_EQ(Column(b, "a", "u"), (Strings{"second", "fourth one"}));
  // Other readers stop there: the value reads, and each glued one is said once.
  EXPECT_EQ(Lines(b._errors),
            (Strings{"ERROR: File[mem.cif(line 7)] Datablock(x) \"Text field's closing ';' is followed by more text on its line\"",
                     "ERROR: File[mem.cif(line 10)] Datablock(x) \"Text field's closing ';' is followed by more text on its line\""}));
}

TEST(CifReadFaults, AnUnterminatedTextFieldIsReportedWithItsLineAndLosesNothing) {
  CifFile file;
  std::string text = "data_x\n_a.n 1\n_a.t\n;\nabc\n_b.c 1\n";
  ReadText(file, text);
  CifDataBlock& b = file._datablocks._data[0];
  EXPECT_EQ(Column(b, "a", "t"), Strings{"abc\n_b.c 1\n"});
  EXPECT_EQ(Lines(b._errors),
            Strings{"ERROR: File[mem.cif(line 4)] Datablock(x) \"Text field is not terminated: no closing ';' at the "
                    "beginning of a line\""});
}

TEST(CifReadFaults, AReadFromMemoryEqualsTheReadOfTheFileAndWritesNoCache) {
  std::string text = "data_m\n_cell.length_a 5.431(2)\nloop_\n_atom.id\n_atom.label\n1 Si\n2 'O 1'\n";
  Scratch scratch;
  std::string path = scratch.Write("m.cif", text);
  CifFile fromFile, fromMemory;
  ASSERT_EQ(fromFile.ReadFile(path.c_str(), nullptr, 0), 1);
  ASSERT_EQ(fromMemory.ReadBuffer(text.data(), text.size(), path.c_str(), nullptr, 0), 1);
  CifDataBlock& a = fromFile._datablocks._data[0];
  CifDataBlock& b = fromMemory._datablocks._data[0];
  EXPECT_EQ(Text(b._fileName), path);
  EXPECT_EQ(Column(b, "atom", "label"), Column(a, "atom", "label"));
  EXPECT_EQ(Column(b, "cell", "length_a"), Strings{"5.431(2)"});
  // An empty buffer reads as an empty text; a null one with a size is refused.
  CifFile empty;
  EXPECT_EQ(empty.ReadBuffer("", 0, "e.cif", nullptr, 0), 1);
  EXPECT_EQ(empty._datablocks._count, 0u);
  EXPECT_EQ(empty.ReadBuffer(nullptr, 5, "e.cif", nullptr, 0), 10003);
}

// The program's own dictionaries read cleanly: the DDL supplement defines what
// the PDBx dictionary uses; a first data file gets no false enumeration errors
// for values with blanks, and the dictionary's values stay as written.
TEST(CifReadFaults, TheDictionaryRoadIsCleanAndEnumerationsWithBlanksMatchAtOnce) {
  Scratch scratch;
  CifFile file;
  ReadProgramDictionaries(scratch, file);
  if (HasFatalFailure()) return;
  CifDataBlock& ddl = file._datablocks._data[0];
  CifDataBlock& mmcif = file._datablocks._data[1];
  EXPECT_EQ(Lines(ddl._errors), Strings{});
  EXPECT_EQ(Lines(mmcif._errors), Strings{});
  for (const std::string& w : Lines(mmcif._warnings)) EXPECT_EQ(w.find("not recognized"), std::string::npos) << w;
  // The supplement's definitions are known to the DDL.
  EXPECT_GE(ddl._nameAttributes.GetIndex("_pdbx_item_enumeration.value"), 0);
  EXPECT_GE(ddl._nameAttributes.GetIndex("_item_sub_category.pdbx_label"), 0);

  for (int round = 0; round < 2; ++round) {
    std::string id = "E" + std::to_string(round), name = id + ".cif";
    std::string data = "data_" + id + "\n_exptl.entry_id " + id + "\n_exptl.method 'X-RAY DIFFRACTION'\n";
    ASSERT_EQ(file.ReadBuffer(data.data(), data.size(), name.c_str(), mmcif._datablockName._text, 1), 1);
    CifDataBlock& b = file._datablocks._data[file._datablocks._count - 1];
    EXPECT_EQ(Lines(b._errors), Strings{}) << "read " << round;
    EXPECT_EQ(Column(b, "exptl", "method"), Strings{"X-RAY DIFFRACTION"});
  }
  std::vector<std::string> values = Column(file._datablocks._data[1], "item_enumeration", "value");
  EXPECT_NE(std::find(values.begin(), values.end(), "X-RAY DIFFRACTION"), values.end());
}
