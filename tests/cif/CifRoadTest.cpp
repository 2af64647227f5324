// The road a caller takes: the DDL2 dictionary, the mmCIF dictionary against
// it, then an mmCIF file against the mmCIF dictionary; typed values for every
// category, and the exact messages of a file with planted faults.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cif/CifFile.h"
#include "tests/cif/CifDictTestSupport.h"

using namespace cifdict;
using Strings = std::vector<std::string>;

namespace {
// The two dictionaries of the build, read from fresh copies (no parse cache).
struct Dictionaries {
  Scratch scratch;
  CifFile file;
  int ddl, mmcif;
  Dictionaries() {
    ddl = file.ReadFile(scratch.Copy(DictionaryFolder() + "/ddl_core", "ddl_core").c_str(), nullptr, 1);
    mmcif = file.ReadFile(scratch.Copy(DictionaryFolder() + "/cif_mm.dic", "cif_mm.dic").c_str(),
                          file._datablocks._data[0]._datablockName._text, 1);
  }
  int Read(const std::string& fixture, int check) {
    std::string path = scratch.Copy(Fixture(fixture), fixture);
    return file.ReadFile(path.c_str(), file._datablocks._data[1]._datablockName._text, check);
  }
};

double Real(CifDataBlock& b, const char* category, const char* item, unsigned int row) {
  const CifItemValue& v = ItemOf(b, category, item)->_itemValues._data[row];
  EXPECT_EQ(v._dataType, kCifReal) << category << "." << item;
  return v._value.realVal;
}

int64_t Integer(CifDataBlock& b, const char* category, const char* item, unsigned int row) {
  const CifItemValue& v = ItemOf(b, category, item)->_itemValues._data[row];
  EXPECT_EQ(v._dataType, kCifInteger) << category << "." << item;
  return v._value.intVal;
}
}  // namespace

TEST(CifRoad, DictionariesThenAnMmCifFile) {
  Dictionaries d;
  ASSERT_EQ(d.ddl, 1);
  ASSERT_EQ(d.mmcif, 1);
  CifFile& f = d.file;
  CifDataBlock& ddl = f._datablocks._data[0];
  CifDataBlock& mmcif = f._datablocks._data[1];
  EXPECT_EQ(Text(ddl._datablockName), "mmcif_ddl.dic");
  EXPECT_EQ(ddl._errors._count, 0u) << Lines(ddl._errors)[0];
  EXPECT_GT(ddl._nameAttributes._count, 100u);
  EXPECT_EQ(Text(mmcif._datablockName), "mmcif_pdbx.dic");
  EXPECT_EQ(mmcif._dictionaryIndex, 0);
  EXPECT_EQ(Text(mmcif._dictionaryName), "mmcif_ddl.dic");
  EXPECT_GT(mmcif._nameAttributes._count, 6000u);
  EXPECT_EQ(mmcif._constructs._count, CategoryOf(mmcif, "item_type_list")->CountRows());
  for (const char* name : {"_atom_site.cartn_x", "_cell.length_a", "_entity.type", "_symmetry.int_tables_number"})
    EXPECT_GE(mmcif._nameAttributes.GetIndex(name), 0) << name;

  ASSERT_EQ(d.Read("road_small.cif", 1), 1);
  ASSERT_EQ(f._datablocks._count, 3u);
  CifDataBlock& b = f._datablocks._data[2];
  EXPECT_EQ(Text(b._datablockName), "1QRV");
  EXPECT_EQ(b._dictionaryIndex, 1);
  EXPECT_EQ(Text(b._dictionaryName), "mmcif_pdbx.dic");
  EXPECT_EQ(Lines(b._errors), Strings{});
  EXPECT_EQ(Lines(b._warnings), Strings{});

  // Every category of the file, with its rows.
  struct Category {
    const char* name;
    int rows;
  } categories[] = {{"atom_site", 24}, {"atom_type", 4}, {"cell", 1},     {"entity", 3},
                    {"entry", 1},      {"struct_asym", 3}, {"symmetry", 1}};
  ASSERT_EQ(b._categories._count, sizeof categories / sizeof categories[0]);
  for (const Category& c : categories) {
    ASSERT_NE(CategoryOf(b, c.name), nullptr) << c.name;
    EXPECT_EQ(CategoryOf(b, c.name)->CountRows(), c.rows) << c.name;
  }

  // Values typed by the dictionary: reals, integers and texts.
  EXPECT_DOUBLE_EQ(Real(b, "atom_site", "Cartn_x", 0), 13.201);
  EXPECT_DOUBLE_EQ(Real(b, "atom_site", "Cartn_z", 23), 10.128);
  EXPECT_DOUBLE_EQ(Real(b, "atom_site", "occupancy", 9), 0.55);
  EXPECT_DOUBLE_EQ(Real(b, "atom_site", "B_iso_or_equiv", 16), 35.10);
  EXPECT_EQ(Integer(b, "atom_site", "label_seq_id", 12), 3);
  EXPECT_EQ(Integer(b, "atom_site", "pdbx_PDB_model_num", 0), 1);
  EXPECT_EQ(Integer(b, "cell", "Z_PDB", 0), 4);
  EXPECT_EQ(Integer(b, "symmetry", "Int_Tables_number", 0), 4);
  EXPECT_DOUBLE_EQ(Real(b, "cell", "length_a", 0), 52.34);
  EXPECT_DOUBLE_EQ(Real(b, "entity", "formula_weight", 1), 96.063);
  EXPECT_EQ(Column(b, "atom_site", "label_alt_id")[9], "A");
  EXPECT_EQ(Column(b, "symmetry", "space_group_name_H-M"), Strings{"P 1 21 1"});
  EXPECT_EQ(ItemOf(b, "entity", "type")->_case, 0u);  // ucode: compared without case

  // Standard uncertainties in the units of their numbers.
  EXPECT_EQ(Column(b, "cell", "length_a_esd"), Strings{"0.003"});
  EXPECT_DOUBLE_EQ(Real(b, "cell", "length_a_esd", 0), 0.003);
  EXPECT_DOUBLE_EQ(Real(b, "cell", "length_b_esd", 0), 0.005);
  EXPECT_DOUBLE_EQ(Real(b, "cell", "angle_beta_esd", 0), 0.02);
  EXPECT_EQ(ItemOf(b, "cell", "length_c_esd"), nullptr);  // no value carried one

  // The walk of a caller: types through the file, values through the block.
  int blockIndex = 2;
  for (unsigned int c = 0; c < b._categories._count; ++c)
    for (unsigned int k = 0; k < b._categories._data[c]._items._count; ++k) {
      int type = f.GetItemDataType(blockIndex, static_cast<int>(c), static_cast<int>(k));
      EXPECT_TRUE(type == kCifText || type == kCifInteger || type == kCifReal);
      ReVarCifArray<CifItemValue>* column = b.GetColumnItemValues(static_cast<int>(c), static_cast<int>(k));
      ASSERT_NE(column, nullptr);
      EXPECT_EQ(static_cast<int>(column->_count), b._categories._data[c].CountRows());
      for (unsigned int r = 0; r < column->_count; ++r)
        if (column->_data[r]._status == kCifPresent) EXPECT_EQ(column->_data[r]._dataType, type);
    }
  EXPECT_EQ(f.GetItemDataType(blockIndex, CifString("atom_site"), CifString("Cartn_y")), kCifReal);
  EXPECT_EQ(f.GetItemDataType(blockIndex, CifString("atom_site"), CifString("id")), kCifText);
}

// The mmCIF dictionary holds categories that ddl_core gives no keys: read
// against ddl_core they keep every row that a read of the text alone keeps,
// and none of their items is named in a duplicate-key warning.
TEST(CifRoad, CategoriesUnknownToDdlCoreKeepTheirRows) {
  Dictionaries d;
  ASSERT_EQ(d.mmcif, 1);
  CifDataBlock& ddl = d.file._datablocks._data[0];
  CifDataBlock& mmcif = d.file._datablocks._data[1];
  CifFile alone;
  ASSERT_EQ(alone.ReadFile(d.scratch.Copy(DictionaryFolder() + "/cif_mm.dic", "alone.dic").c_str(), nullptr, 0), 1);
  CifDataBlock& text = alone._datablocks._data[0];

  Strings warnings = Messages(mmcif._warnings);
  int unkeyed = 0;
  for (unsigned int c = 0; c < mmcif._categories._count; ++c) {
    const CifCategory& category = mmcif._categories._data[c];
    std::unique_ptr<ReVarCifArray<CifString>> keys(ddl.BuildCategoryKeys(category._categoryName));
    std::unique_ptr<ReVarCifArray<CifString>> ownKeys(text.BuildCategoryKeys(category._categoryName));
    if (!OnlyBlockNameKey(keys.get()) || !OnlyBlockNameKey(ownKeys.get())) continue;
    const std::string name = Text(category._categoryName);
    CifCategory* read = CategoryOf(text, name.c_str());
    ASSERT_NE(read, nullptr) << name;
    EXPECT_EQ(category.CountRows(), read->CountRows()) << name;
    if (category.CountRows() > 1) ++unkeyed;
    for (const std::string& w : warnings)
      EXPECT_EQ(w.find("Duplicate key values") != std::string::npos && w.find("of item '_" + name + ".") != std::string::npos,
                false)
          << w;
  }
  EXPECT_GT(unkeyed, 0);  // the dictionary does have such categories with several rows
}

// Each message names the line of the value (or of the repeated row) it is about.
TEST(CifRoad, PlantedFaultsWithTheirLinesAndTexts) {
  Dictionaries d;
  ASSERT_EQ(d.Read("road_faults.cif", 1), 1);
  CifDataBlock& b = d.file._datablocks._data[2];
  std::string file = "File[" + d.scratch.Path("road_faults.cif");
  std::string noLine = "File(" + d.scratch.Path("road_faults.cif") + ") ";
  auto at = [&](int line) { return file + "(line " + std::to_string(line) + ")] Datablock(1BAD) "; };
  EXPECT_EQ(Lines(b._errors),
            (Strings{
                "ERROR: " + at(6) + "\"Value '-52.340000' of item '_cell.length_a' is out of item range\"",
                "ERROR: " + at(16) + "\"Value 'monoclinc' of item '_symmetry.cell_setting' is not in enumeration list\"",
                "ERROR: " + at(17) +
                    "\"Value '4x' of item '_symmetry.int_tables_number' does not match regular expression [+-]?[0-9]+ 1 'x'\"",
                "ERROR: " + at(32) + "\"Category key '_struct_asym.id' is missing\"",
            }));
  EXPECT_EQ(Lines(b._warnings),
            (Strings{
                "Warning: " + at(66) + "\"Duplicate key values '4' of item 'id' are detected\"",
                "Warning: " + at(66) + "\"Duplicate key values '1BAD' of item 'datablock_id' are detected\"",
                "Warning: " + at(72) + "\"Duplicate key values 'OXT' of item '_atom_site.label_atom_id' are detected\"",
                "Warning: " + noLine +
                    "Datablock(1BAD) \"Missing the parent item '_entity.id' of item '_atom_site.label_entity_id' with value '7'\"",
            }));
  // The values keep their texts and carry the statuses of their faults.
  EXPECT_EQ(Statuses(b, "cell", "length_a"), std::vector<int>{kCifOutOfRange});
  EXPECT_EQ(Statuses(b, "symmetry", "cell_setting"), std::vector<int>{kCifNotInEnumeration});
  EXPECT_EQ(Statuses(b, "symmetry", "Int_Tables_number"), std::vector<int>{kCifBadConstruct});
  EXPECT_EQ(Column(b, "symmetry", "Int_Tables_number"), Strings{"4x"});
  EXPECT_EQ(CategoryOf(b, "atom_site")->CountRows(), 24);  // two repeated rows merged away
  EXPECT_EQ(Statuses(b, "atom_site", "label_entity_id")[22], kCifParentMissing);
  EXPECT_EQ(Column(b, "atom_site", "label_entity_id")[22], "7");

  // Without the check flag nothing speaks, and the repeated rows stay.
  Dictionaries unchecked;
  ASSERT_EQ(unchecked.Read("road_faults.cif", 0), 1);
  CifDataBlock& u = unchecked.file._datablocks._data[2];
  EXPECT_EQ(Messages(u._errors), Strings{});
  EXPECT_EQ(u._warnings._count, 0u);
  EXPECT_EQ(CategoryOf(u, "atom_site")->CountRows(), 26);
  EXPECT_EQ(Statuses(u, "cell", "length_a"), std::vector<int>{kCifPresent});
}
