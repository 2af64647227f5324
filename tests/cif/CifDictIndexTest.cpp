// The name index of a dictionary and the per-item questions it answers:
// types, case, constructs, structures, defaults, aliases, file offsets, the
// ancestors and descendants of a name, and the identifier items of categories.
#include <gtest/gtest.h>

#include <QFile>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cif/CifFile.h"
#include "tests/cif/CifDictTestSupport.h"

using namespace cifdict;

namespace {
// Takes ownership: the list is deleted here, so a caller passes the result of GetParentsName or
// GetChildrenName straight in and must not keep the pointer. A null list gives an empty vector, so
// a test that must tell null from an empty list has to look at the pointer itself.
std::vector<std::string> Names(ReVarCifArray<CifString>* list) {
  std::vector<std::string> out;
  if (list)
    for (unsigned int i = 0; i < list->_count; ++i) out.push_back(Text(list->_data[i]));
  delete list;
  return out;
}

// The pointer leads into the dictionary's own record array, not to a copy, so two lookups of one
// item can be compared by address. A negative index from GetIndex, meaning no such name or alias,
// becomes null.
const CifNameAttribute* Record(CifDataBlock& dictionary, const char* name) {
  int i = dictionary._nameAttributes.GetIndex(name);
  return i < 0 ? nullptr : &dictionary._nameAttributes._data[i];
}
}  // namespace

TEST(CifDictIndex, RecordsOfTheMiniDictionary) {
  // With an empty data text, Road reads only the DDL and the dictionary. Block 2 then does not
  // exist, and Data() must not be called.
  Road road(Fixture("dict_mini.dic"), "");
  ASSERT_EQ(road.ddl, 1);
  ASSERT_EQ(road.dictionary, 1);
  CifDataBlock& d = road.Dictionary();
  EXPECT_EQ(Messages(d._errors), std::vector<std::string>{});
  // This names the dictionary that the block was read against, here the DDL, not the title of the
  // block itself. A data block read against this one gets "mini.dic" instead.
  EXPECT_EQ(Text(d._dictionaryName), "mmcif_ddl.dic");

  struct Case {
    const char* name;
    int dataType;
    int caseSensitive;
    const char* typeCode;
    const char* primitive;
    int constructIndex;
  } cases[] = {
      {"_entry.id", kCifText, 1, "code", "char", 0},
      {"_cell.entry_id", kCifText, 1, "code", "char", 0},  // typed through its parent _entry.id
      {"_atom_site.label_entity_id", kCifText, 1, "code", "char", 0},
      {"_cell.length_a", kCifReal, 1, "float", "numb", 5},
      {"_cell.z", kCifInteger, 1, "int", "numb", 4},
      {"_symmetry.cell_setting", kCifText, 0, "ucode", "uchar", 1},
      {"_symmetry.space_group_name", kCifText, 1, "line", "char", 2},
  };
  for (const Case& c : cases) {
    const CifNameAttribute* r = Record(d, c.name);
    // The assertion leaves the test on a null record, so the lines below can follow the pointer.
    ASSERT_NE(r, nullptr) << c.name;
    EXPECT_EQ(Text(r->_name), c.name);
    EXPECT_EQ(r->_dataType, c.dataType) << c.name;
    EXPECT_EQ(static_cast<int>(r->_case), c.caseSensitive) << c.name;
    EXPECT_EQ(Text(r->_dataTypeCode), c.typeCode) << c.name;
    EXPECT_EQ(Text(r->_primitiveCode), c.primitive) << c.name;
    EXPECT_EQ(r->_constructIndex, c.constructIndex) << c.name;
  }

  // Records stand in CompareNoCase order.
  for (unsigned int i = 1; i < d._nameAttributes._count; ++i)
    EXPECT_LT(CompareNoCase(d._nameAttributes._data[i - 1]._name, d._nameAttributes._data[i]._name), 0) << i;

  // Defaults, aliases and the structure of a structured item.
  ASSERT_NE(Record(d, "_atom_site.occupancy")->_defaultValue, nullptr);
  // The default keeps the text as written, "1.0", although the item is a real number.
  EXPECT_EQ(Text(Record(d, "_atom_site.occupancy")->_defaultValue->_valueText), "1.0");
  EXPECT_EQ(Record(d, "_cell.length_b")->_defaultValue, nullptr);
  const CifNameAttribute* a = Record(d, "_cell.length_a");
  ASSERT_NE(a->_aliasNames, nullptr);
  ASSERT_EQ(a->_aliasNames->_count, 1u);
  EXPECT_EQ(Text(a->_aliasNames->_data[0].aliasName), "_cell_length_a");
  EXPECT_EQ(Text(a->_aliasNames->_data[0].dictionary), "cif_core.dic");
  EXPECT_EQ(Text(a->_aliasNames->_data[0].version), "2.0.1");
  // Comparing addresses proves that alias and name lead to one record, not to two with equal
  // contents.
  EXPECT_EQ(Record(d, "_CELL_LENGTH_A"), a);  // found through its alias, whatever the case
  const CifNameAttribute* m = Record(d, "_cell.matrix");
  // The matrix counts 9 values. An item without a structure counts 1, as _cell.length_b shows in
  // StructuresAndAliasesOfItems.
  EXPECT_EQ(m->_structureDimension, 3);
  EXPECT_EQ(m->_structureIndex, 2);
  EXPECT_EQ(m->_structureNumValue, 9);
  EXPECT_EQ(m->_structureOrganization, 1);

  // The file offset leads to the save frame that defines the item.
  QFile f(QString::fromStdString(road.scratch.Path("dictionary.dic")));
  // Opened without the Text flag so that line ends are not translated and positions in the text
  // equal byte positions in the file.
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  std::string text = f.readAll().toStdString();
  for (const char* name : {"_cell.length_a", "_atom_site.occupancy", "_symmetry.cell_setting"}) {
    int64_t offset = Record(d, name)->_fileOffset;
    // An offset of 0 would wrap round in the subtraction below and make compare throw, so the loop
    // must stop here first.
    ASSERT_GT(offset, 0) << name;
    // Offsets count from 1, hence the minus 1. The 6 is the five characters of "save_" plus the
    // line end: for "_cell.length_a", 14 characters long, 20 are compared. Including the line end
    // keeps a longer name with the same beginning from matching.
    EXPECT_EQ(text.compare(static_cast<std::size_t>(offset - 1), 6 + std::strlen(name), std::string("save_") + name + "\n"), 0)
        << name;
  }
}

TEST(CifDictIndex, TypeCodesThatTheTypeListLacks) {
  OwnBlock own(
      "data_t\n"
      "loop_\n_item_type_list.code\n_item_type_list.primitive_code\n_item_type_list.construct\n"
      "code char '[A-Za-z0-9]*'\nword uchar '[a-z]+'\n"
      "loop_\n_item.name\n_item.category_id\n_item.mandatory_code\n"
      "'_t.a' t no\n'_t.b' t no\n'_t.c' t no\n'_t.d' t no\n"
      "loop_\n_item_type.name\n_item_type.code\n"
      "'_t.a' bogus\n'_t.b' ?\n'_t.c' CODE\n'_t.d' Word\n");
  CifDataBlock& b = own.Block();
  // Only two of the four codes are reported: "bogus" is not in the list, and "?" is a null value
  // whose text is empty. CODE and Word find their rows whatever the case.
  EXPECT_EQ(Messages(b._errors), (std::vector<std::string>{
                                     "Value 'bogus' of item_type.code for item '_t.a' is not recognized",
                                     "Value '' of item_type.code for item '_t.b' is not recognized",
                                 }));
  const CifNameAttribute* c = Record(b, "_t.c");
  EXPECT_EQ(c->_constructIndex, 0);
  // Case sensitivity follows the primitive code: char gives 1, and uchar, as for Word below, gives
  // 0.
  EXPECT_EQ(static_cast<int>(c->_case), 1);
  const CifNameAttribute* w = Record(b, "_t.d");
  EXPECT_EQ(w->_constructIndex, 1);
  EXPECT_EQ(static_cast<int>(w->_case), 0);
  // An unrecognized code leaves no construct, marked by -1, but the item still has a usable data
  // type: text.
  EXPECT_EQ(Record(b, "_t.a")->_constructIndex, -1);
  EXPECT_EQ(Record(b, "_t.b")->_dataType, kCifText);
}

TEST(CifDictIndex, AncestorsAndDescendantsOfNames) {
  // The first four links form a diamond: _a.x has the parents _b.x and _d.x, and both have the
  // parent _c.x. The last three hold a cycle of two names and a name linked to itself.
  OwnBlock own(
      "data_l\nloop_\n_item_linked.child_name\n_item_linked.parent_name\n"
      "'_a.x' '_b.x'\n'_b.x' '_c.x'\n'_a.x' '_d.x'\n'_d.x' '_c.x'\n'_e.datablock_id' '_f.y'\n"
      "'_p.q' '_r.q'\n'_r.q' '_p.q'\n'_s.t' '_s.t'\n");
  CifDataBlock& b = own.Block();
  using S = std::vector<std::string>;
  struct Case {
    const char* name;
    // True asks for the ancestors, false for the descendants.
    bool parents;
    S expected;
  } cases[] = {
      {"_a.x", true, {"_b.x", "_c.x", "_d.x", "_c.x"}},  // depth first, a name met twice listed twice
      {"_c.x", false, {"_b.x", "_a.x", "_d.x", "_a.x"}},
      {"_b.x", true, {"_c.x"}},
      {"_e.datablock_id", true, {"_datablock.id"}},  // whatever the table says
      {"_z.datablock_id", false, {"_datablock.id"}},
      {"datablock_id", true, {"_datablock.id"}},
      {"_p.q", true, {"_r.q", "_p.q"}},  // a cycle is followed once
      {"_p.q", false, {"_r.q", "_p.q"}},
      {"_s.t", true, {"_s.t"}},
      {"_nowhere.x", true, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Names(c.parents ? b.GetParentsName(CifString(c.name)) : b.GetChildrenName(CifString(c.name))), c.expected)
        << c.name << (c.parents ? " parents" : " children");

  OwnBlock none("data_n\n_x.y 1\n");
  // Without an item_linked table the answer is null. It is checked directly because Names would
  // show null as an empty list.
  EXPECT_EQ(none.Block().GetParentsName(CifString("_a.x")), nullptr);
  EXPECT_EQ(none.Block().GetChildrenName(CifString("_a.x")), nullptr);
}

TEST(CifDictIndex, CyclicLinksOfADictionaryEnd) {
  // The links close a ring: _q.a is a child of _p.a, _r.a of _q.a, and _p.a of _r.a. Only _p.a is
  // given a type, so the other two can get theirs only through the links.
  OwnBlock own(
      "data_c\n"
      "loop_\n_item_type_list.code\n_item_type_list.primitive_code\n_item_type_list.construct\ncode char '.*'\n"
      "loop_\n_item.name\n_item.category_id\n_item.mandatory_code\n'_p.a' p no\n'_q.a' q no\n'_r.a' r no\n"
      "_item_type.name '_p.a'\n_item_type.code code\n"
      "loop_\n_item_linked.child_name\n_item_linked.parent_name\n'_q.a' '_p.a'\n'_r.a' '_q.a'\n'_p.a' '_r.a'\n");
  CifDataBlock& b = own.Block();
  // One record for each name: going round the ring must not add a name again.
  EXPECT_EQ(b._nameAttributes._count, 3u);
  // Every record took the one type through the cycle.
  for (const char* name : {"_p.a", "_q.a", "_r.a"}) EXPECT_EQ(Text(Record(b, name)->_dataTypeCode), "code") << name;
  // _q.a and _r.a are descendants of _p.a, made with it: one message.
  EXPECT_EQ(Messages(b._errors),
            std::vector<std::string>{"Item '_p.a' takes part in a cycle of item_linked; the cycle is followed once"});
}

TEST(CifDictInfo, ItemsTakeTheirDictionaryAttributes) {
  Road road(Fixture("dict_mini.dic"),
            "data_x\n_entry.id x\nloop_\n_atom_site_label\n_atom_site.cartn_x\na1 1.5\na2 2.5\n");
  ASSERT_EQ(road.data, 1);
  CifDataBlock& d = road.Dictionary();
  CifDataBlock& x = road.Data();
  // Written under an alias: the dictionary's name, and the alias with its dictionary.
  CifDataItem* id = ItemOf(x, "atom_site", "id");
  // The item is found under its dictionary name "id" in atom_site, though the text wrote
  // _atom_site_label.
  ASSERT_NE(id, nullptr);
  EXPECT_EQ(Text(id->_name), "_atom_site.id");
  ASSERT_NE(id->_alias, nullptr);
  EXPECT_EQ(Text(id->_alias->aliasName), "_atom_site_label");
  EXPECT_EQ(Text(id->_alias->dictionary), "cif_core.dic");
  EXPECT_EQ(Text(id->_alias->version), "2.0.1");
  EXPECT_EQ(ItemOf(x, "atom_site", "cartn_x")->_dataType, kCifReal);
  EXPECT_EQ(Text(x._dictionaryName), "mini.dic");
  EXPECT_EQ(Text(x._dictionaryVersion), "1.2");

  // The reader's own items.
  CifDataItem* blockId = ItemOf(x, "atom_site", "datablock_id");
  // The data text has no such item; the reader adds it to the category.
  ASSERT_NE(blockId, nullptr);
  EXPECT_EQ(blockId->_dataType, kCifText);
  // Case is ignored here, unlike in records such as _entry.id that share the "code" row, so this
  // flag does not follow from the construct.
  EXPECT_EQ(static_cast<int>(blockId->_case), 0);
  EXPECT_EQ(blockId->_constructIndex, 0);  // the type list's "code" row
  CifDataItem offset;
  // Items made by hand, outside any block, show that GetItemInfo needs only the name to fill in
  // the attributes.
  offset.SetKeyword("item", "file_offset", nullptr);
  d.GetItemInfo(&offset);
  EXPECT_EQ(offset._dataType, kCifInteger);
  EXPECT_EQ(offset._constructIndex, 4);  // that of the first integer record, _cell.z
  CifDataItem stranger;
  stranger.SetKeyword("zzz", "unknown", nullptr);
  d.GetItemInfo(&stranger);
  // A name the dictionary does not know falls back to case-sensitive text without a construct.
  EXPECT_EQ(stranger._dataType, kCifText);
  EXPECT_EQ(static_cast<int>(stranger._case), 1);
  EXPECT_EQ(stranger._constructIndex, -1);

  // Names and aliases, titles and versions.
  CifString alias("_Cell_Length_A");
  // The caller owns the returned name, so it goes into a unique_ptr. An unknown alias gives null.
  std::unique_ptr<CifString> named(d.GetItemNameFromAlias(&alias, nullptr));
  ASSERT_NE(named, nullptr);
  EXPECT_EQ(Text(*named), "_cell.length_a");
  CifString unknown("_no.such");
  EXPECT_EQ(d.GetItemNameFromAlias(&unknown, nullptr), nullptr);
  EXPECT_EQ(Text(*d.GetDictionaryTitle()), "mini.dic");
  EXPECT_EQ(Text(*d.GetDictionaryVersion()), "1.2");
  // A data block has no title of its own, even though _dictionaryName holds that of its
  // dictionary.
  EXPECT_EQ(x.GetDictionaryTitle(), nullptr);
  EXPECT_EQ(Text(d.GetItemDefaultValue(CifString("_cell.angle_alpha"))->_valueText), "90.0");
  EXPECT_EQ(d.GetItemDefaultValue(CifString("_cell.length_b")), nullptr);
}

TEST(CifDictInfo, StructuresAndAliasesOfItems) {
  Road road(Fixture("dict_mini.dic"), "data_s\n_cell.entry_id s\n_cell_length_a 3.5\n");
  CifDataBlock& d = road.Dictionary();
  CifDataBlock& b = road.Data();
  CifDataItem matrix;
  matrix.SetKeyword("cell", "matrix", nullptr);
  d.GetItemStructureInfo(&matrix, CifString("cell"));
  EXPECT_EQ(matrix._structureDimension, 3);
  EXPECT_EQ(matrix._structureIndex, 2);
  EXPECT_EQ(matrix._structureNumValue, 9);
  EXPECT_EQ(matrix._structureOrganization, 1);
  CifDataItem plain;
  plain.SetKeyword("cell", "length_b", nullptr);
  d.GetItemStructureInfo(&plain, CifString("cell"));
  EXPECT_EQ(plain._structureNumValue, 1);

  // Both indexes belong to the data block, where the item stands as length_a although the text
  // wrote the alias.
  int c = b.GetIndex("cell");
  int a = b._categories._data[c].GetIndex("length_a");
  // The dictionary name differs in case from the listed "cif_core.dic" and must still match.
  // Version "9.9" is listed nowhere, so that lookup gives null although the dictionary fits.
  CifString core("CIF_CORE.DIC"), version("2.0.1"), other("9.9");
  CifAlias* own = b.GetItemAliasName(c, a, nullptr, nullptr);  // the item's own record: the name as written
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(Text(own->aliasName), "_cell_length_a");
  CifAlias* listed = b.GetItemAliasName(c, a, &core, &version);
  ASSERT_NE(listed, nullptr);
  EXPECT_EQ(Text(listed->dictionary), "cif_core.dic");
  EXPECT_EQ(b.GetItemAliasName(c, a, &core, &other), nullptr);
  // Indexes outside the arrays, too large or negative, give null.
  EXPECT_EQ(b.GetItemAliasName(c, 99, nullptr, nullptr), nullptr);
  EXPECT_EQ(b.GetItemAliasName(-1, a, nullptr, nullptr), nullptr);
}

TEST(CifDictInfo, IdentifierItemsOfCategories) {
  Road road(Fixture("dict_mini.dic"), "");
  // The questions go to block 0, the DDL, which describes the categories that dictionaries are
  // written in.
  CifDataBlock& ddl = road.file._datablocks._data[0];
  struct Case {
    const char* category;
    // The column asked for carries a "temp." prefix, and the answer is a bare keyword: item_type
    // with temp.name gives "name", while category with temp.category_id gives "id".
    const char* column;
    int result;
    const char* item;
  } cases[] = {
      {"category", "temp.category_id", 0, "id"},
      {"item", "temp.name", 0, "name"},
      {"item_type", "temp.name", 0, "name"},
      {"item_range", "temp.name", 0, "name"},
      {"category_key", "temp.category_id", 0, "id"},
      {"no_such_category", "temp.name", kCifNoRow, ""},
  };
  for (const Case& c : cases) {
    // A fresh string for each case, so that the empty text expected for no_such_category cannot be
    // left over from the case before.
    CifString out;
    EXPECT_EQ(ddl.GetIdOrItemKeyword(CifString(c.category), c.column, &out), c.result) << c.category;
    EXPECT_EQ(Text(out), c.item) << c.category;
  }
  OwnBlock plain("data_p\n_x.y 1\n");
  CifString out;
  // This block holds none of the dictionary tables, which gives kCifNoCategory. The DDL block
  // answers kCifNoRow for a category it does not know.
  EXPECT_EQ(plain.Block().GetIdOrItemKeyword(CifString("item_type"), "temp.name", &out), kCifNoCategory);
}
