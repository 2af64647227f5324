// Files of CIF 1 names as journals publish them: each loop is a category of
// its own, even where the loops' names share their first word; and a text
// field's closing ";" ends its token.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cif/CifFile.h"
#include "tests/cif/CifDictTestSupport.h"

using namespace cifdict;

namespace {

using Strings = std::vector<std::string>;

// Messages of a list that contain the text.
Strings Containing(const ReVarCifArray<CifString>& list, const std::string& text) {
  Strings out;
  for (const std::string& m : Messages(list))
    if (m.find(text) != std::string::npos) out.push_back(m);
  return out;
}

}  // namespace

// The bond, angle, torsion and hydrogen-bond loops of one block, where the angle
// and torsion loops each hold an item named by the category alone
// ("_geom_angle", "_geom_torsion"). They used to read as the category "geom",
// repeated.
TEST(CifDdl1Loops, GeometryLoopsOfAJournalFileAreCategoriesOfTheirOwn) {
  Scratch scratch;
  CifFile file;
  ASSERT_EQ(file.ReadFile(scratch.Copy(Fixture("iucr_geom.cif"), "iucr_geom.cif").c_str(), nullptr, 0), 1);
  ASSERT_EQ(file._datablocks._count, 1u);
  CifDataBlock& b = file._datablocks._data[0];
  EXPECT_EQ(Messages(b._errors), Strings{});
  EXPECT_EQ(Column(b, "geom_bond", "_geom_bond_distance"), (Strings{"1.312(2)", "1.221(2)", "1.498(3)"}));
  EXPECT_EQ(Column(b, "geom_angle", "_geom_angle"), (Strings{"123.4(2)", "121.0(2)"}));
  EXPECT_EQ(Column(b, "geom_torsion", "_geom_torsion"), (Strings{"-0.6(3)", "179.4(2)"}));
  EXPECT_EQ(Column(b, "geom_torsion", "_geom_torsion_atom_site_label_4"), (Strings{"O2", "O1"}));
  EXPECT_EQ(Column(b, "geom_hbond", "_geom_hbond_site_symmetry_A"), Strings{"2_656"});
  EXPECT_EQ(Column(b, "atom_site", "_atom_site_fract_x"), (Strings{"0.1234(2)", "0.3210(2)", "0.2345(3)", "0.4567(3)"}));
}

// Loops of names whose shared words differ only after the first are told
// apart; one category looped twice is still a repeat.
TEST(CifDdl1Loops, RepeatsAreLoopsOfTheSameWords) {
  const struct {
    const char* name;
    const char* text;
    Strings repeats;
  } cases[] = {
      {"torsion loop after bond loop",
       "data_b\nloop_\n_geom_bond_atom_site_label_1\n_geom_bond_distance\nC1 1.5\n"
       "loop_\n_geom_torsion_atom_site_label_1\n_geom_torsion\nC1 60\n",
       {}},
      {"angle loop then torsion loop",
       "data_b\nloop_\n_geom_angle\n_geom_angle_publ_flag\n120 yes\nloop_\n_geom_torsion\n_geom_torsion_publ_flag\n60 no\n",
       {}},
      {"atom sites looped twice",
       "data_b\nloop_\n_atom_site_label\n_atom_site_fract_x\nC1 0.1\nloop_\n_atom_site_type_symbol\n_atom_site_fract_y\nC 0.2\n",
       {"Repeated category 'atom_site' at item name '_atom_site_type_symbol'"}},
  };
  for (const auto& c : cases) {
    CifFile file;
    ASSERT_EQ(file.ReadBuffer(c.text, std::strlen(c.text), "c.cif", nullptr, 0), 1) << c.name;
    EXPECT_EQ(Containing(file._datablocks._data[0]._errors, "Repeated category"), c.repeats) << c.name;
  }
}

// Against the program's dictionaries (the road of File > Open's structure
// import) the journal file's loops raise no category message either.
TEST(CifDdl1Loops, GeometryLoopsReadAgainstTheProgramDictionaries) {
  Scratch scratch;
  CifFile file;
  ReadProgramDictionaries(scratch, file);
  if (HasFatalFailure()) return;
  const std::string in = scratch.Copy(Fixture("iucr_geom.cif"), "iucr_geom.cif");
  ASSERT_EQ(file.ReadFile(in.c_str(), file._datablocks._data[1]._datablockName._text, 0), 1);
  CifDataBlock& b = file._datablocks._data[file._datablocks._count - 1];
  EXPECT_EQ(Containing(b._errors, "category"), Strings{});
}

// A value glued to the closing ";" of a text field reads as the next value
// without a word of its own: the reader says so, naming the line.
TEST(CifDdl1Loops, AValueRightAfterATextFieldIsAParseError) {
  Scratch scratch;
  CifFile file;
  ASSERT_EQ(file.ReadFile(scratch.Copy(Fixture("text_field_glued_value.cif"), "t.cif").c_str(), nullptr, 0), 1);
  const Strings errors = Lines(file._datablocks._data[0]._errors);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("(line 8)] Datablock(t) \"Text field's closing ';' is followed by more text on its line\""),
            std::string::npos)
      << errors[0];

  // White space, a line end or the end of the text after the ";" are fine.
  for (const char* text : {"data_t\n_a_x\n;\nx\n; \n_a_y 1\n", "data_t\n_a_x\n;\nx\n;\n_a_y 1\n", "data_t\n_a_x\n;\nx\n;",
                           "data_t\r\n_a_x\r\n;\r\nx\r\n;\r\n_a_y 1\r\n"}) {
    CifFile ok;
    ASSERT_EQ(ok.ReadBuffer(text, std::strlen(text), "ok.cif", nullptr, 0), 1) << text;
    EXPECT_EQ(Messages(ok._datablocks._data[0]._errors), Strings{}) << text;
  }
}
