// Relation lists that the dictionary gives the items of a block (parents,
// children, dependents, related items) and the standard uncertainties copied
// from the parentheses of numbers into their esd items.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cif/CifFile.h"
#include "tests/cif/CifDictTestSupport.h"

using namespace cifdict;
using Strings = std::vector<std::string>;

namespace {
// "name category item" of each entry of a relation list.
template <class Entry>
Strings Entries(const ReVarCifArray<Entry>& list) {
  Strings out;
  for (unsigned int i = 0; i < list._count; ++i)
    out.push_back(Text(list._data[i].name) + " " + std::to_string(list._data[i].categoryIndex) + " " +
                  std::to_string(list._data[i].itemIndex));
  return out;
}
}  // namespace

TEST(CifDictRelations, ParentsChildrenDependentsAndRelatedItems) {
  Road road(Fixture("dict_mini.dic"),
            "data_r\n_entry.id r\n_cell.entry_id r\n_cell.length_a 5.0\n_cell.length_b 6.0\n"
            "loop_\n_entity.id\n1\nloop_\n_atom_site.id\n_atom_site.label_entity_id\na 1\n");
  ASSERT_EQ(road.data, 1);
  CifDataBlock& d = road.Dictionary();
  CifDataBlock& b = road.Data();
  // Categories in name order: atom_site 0, cell 1, entity 2, entry 3.
  int cell = b.GetIndex("cell"), entity = b.GetIndex("entity"), site = b.GetIndex("atom_site");
  int entityId = b._categories._data[entity].GetIndex("id");
  int lengthB = b._categories._data[cell].GetIndex("length_b");
  CifDataItem* child = ItemOf(b, "atom_site", "label_entity_id");
  EXPECT_EQ(Entries(child->_linkParents), Strings{"_entity.id " + std::to_string(entity) + " " + std::to_string(entityId)});
  EXPECT_EQ(Entries(ItemOf(b, "entity", "id")->_linkChildren),
            Strings{"_atom_site.label_entity_id " + std::to_string(site) + " " +
                    std::to_string(b._categories._data[site].GetIndex("label_entity_id"))});
  // Every datablock_id item has the datablock name as a parent; the block has no datablock category.
  EXPECT_EQ(Entries(ItemOf(b, "entity", "datablock_id")->_linkParents), Strings{"_datablock.id -1 -1"});
  EXPECT_EQ(Entries(ItemOf(b, "cell", "entry_id")->_linkParents), Strings{"_entry.id 3 0"});
  EXPECT_EQ(Entries(ItemOf(b, "cell", "length_a")->_itemDependents),
            Strings{"_cell.length_b " + std::to_string(cell) + " " + std::to_string(lengthB)});
  const ReVarCifArray<CifRelatedItem>& related = ItemOf(b, "cell", "length_a")->_itemRelated;
  ASSERT_EQ(related._count, 1u);
  EXPECT_EQ(Text(related._data[0].name), "_cell.length_a_esd");
  EXPECT_EQ(Text(related._data[0].functionCode), "associated_esd");
  EXPECT_EQ(related._data[0].categoryIndex, -1);  // no esd item in the block

  // Built again: parents and children stay, dependents double.
  b.BuildParentsChildrenLinkList(&d);
  b.BuildDependentItems(&d);
  EXPECT_EQ(ItemOf(b, "atom_site", "label_entity_id")->_linkParents._count, 1u);
  EXPECT_EQ(ItemOf(b, "entity", "id")->_linkChildren._count, 1u);
  EXPECT_EQ(ItemOf(b, "cell", "length_a")->_itemDependents._count, 2u);
}

TEST(CifDictRelations, UncertaintiesInTheUnitsOfTheirNumbers) {
  struct Case {
    const char* value;
    const char* esd;  // the text of the esd item, "<none>" when the item is not made
  } cases[] = {
      {"1.23(4)", "0.04"},  {"1230(40)", "40"},    {"1.5e3(2)", "200"}, {"-0.5(12)", "1.2"},
      {"2.5E-2(3)", "0.003"}, {"7(1)", "1"},      {"1.23(a)", "<none>"}, {"1.23", "<none>"},
  };
  std::string text;
  for (std::size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
    text += "data_u" + std::to_string(i) + "\n_cell.entry_id u\n_cell.length_a " + cases[i].value + "\n";
  Road road(Fixture("dict_mini.dic"), text, 0);
  ASSERT_EQ(road.data, 1);
  for (std::size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    CifDataBlock& b = road.file._datablocks._data[2 + i];
    Strings got = Column(b, "cell", "length_a_esd");
    EXPECT_EQ(got, Strings{cases[i].esd}) << cases[i].value;
    EXPECT_EQ(Column(b, "cell", "length_a"), Strings{cases[i].value});  // the measured text stays
    if (std::string(cases[i].esd) != "<none>") {
      // Made right after its item, typed by the dictionary.
      CifCategory& c = *CategoryOf(b, "cell");
      EXPECT_EQ(c.GetIndex("length_a_esd"), c.GetIndex("length_a") + 1);
      EXPECT_EQ(ItemOf(b, "cell", "length_a_esd")->_itemValues._data[0]._dataType, kCifReal);
    }
  }
}

TEST(CifDictRelations, UncertaintiesWithoutAPlaceOrGivenTwice) {
  Road road(Fixture("dict_mini.dic"),
            "data_w\n_cell.entry_id w\n_cell.length_a 4.25(5)\n_cell.length_a_esd 0.07\n"
            "loop_\n_atom_site.id\n_atom_site.cartn_x\na 1.5(2)\nb 2.5\n",
            0);
  CifDataBlock& b = road.Data();
  EXPECT_EQ(Column(b, "cell", "length_a_esd"), Strings{"0.07"});
  EXPECT_EQ(Messages(b._warnings),
            (Strings{"Value '1.5(2)' of '_atom_site.cartn_x' does not have 'associated_esd' related item",
                     "Duplicate Values '0.07' and '0.05' of item '_cell.length_a_esd'"}));
}
