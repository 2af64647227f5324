// The flat interface's matrix values, related-item function codes, parent and
// child rows, alias schemas, and the category groups and subcategories of a
// dictionary block: results, ownership of what comes back, and bad indexes
// and null arguments answered with failure values. Meant to run under ASan.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "cif/CifCApi.h"
#include "cif/CifMessages.h"
#include "tests/cif/CifCApiTestSupport.h"
#include "tests/cif/CifDictTestSupport.h"

using namespace cifdict;
using namespace cifcapi;

namespace {
// Entities with two atoms of entity 1 and one of entity 2; entity 3 has none.
const char* const kData =
    "data_r\n"
    "_entry.id E1\n"
    "loop_\n_entity.id\n_entity.type\n_entity.src_method\n"
    "1 polymer man\n2 water nat\n3 polymer man\n"
    "loop_\n_atom_site.id\n_atom_site.type_symbol\n_atom_site.label_entity_id\n"
    "a1 C 1\na2 O 2\na3 N 1\n"
    "loop_\n_cell.entry_id\n_cell.length_a\n_cell.matrix\n"
    "E1 5.0 1 0 0 0 1 0 0 0 1\n";

// A dictionary's grouping categories, read without a dictionary.
const char* const kGroups =
    "data_groups\n"
    "loop_\n_category_group_list.id\n_category_group_list.parent_id\n"
    "inclusive_group .\ncell_group inclusive_group\nempty_group inclusive_group\n"
    "loop_\n_category_group.id\n_category_group.category_id\n"
    "inclusive_group cell\ncell_group cell\ninclusive_group atom_site\n"
    "loop_\n_item_sub_category.id\n_item_sub_category.name\n"
    "cartesian_coordinate '_atom_site.cartn_x'\n"
    "cartesian_coordinate '_atom_site.cartn_y'\n"
    "fractional_coordinate '_atom_site.fract_x'\n"
    "cartesian_coordinate '_atom_sitex.cartn_z'\n"
    "cartesian_coordinate '_atom_site.'\n"
    "? '_atom_site.b_iso'\n";

// Loads three levels in order, since each is read against the one before: the DDL as block 0, the
// small dictionary, then the data block r. The loaded files belong to the flat interface and not
// to the fixture, so TearDown must free them or they would reach the next test.
struct Links : ::testing::Test {
  Scratch scratch;
  int data = -1;
  void SetUp() override {
    ASSERT_EQ(cifInit(scratch.Copy(DictionaryFolder() + "/ddl_core", "ddl_core").c_str(), 1), 1);
    // The name comes back as a copy that the caller frees, here once the dictionary has been read
    // against it.
    char* ddl = cifGetDataBlockName(0);
    ASSERT_EQ(cifReadFile(scratch.Copy(Fixture("dict_mini.dic"), "mini.dic").c_str(), ddl), 1);
    std::free(ddl);
    ASSERT_EQ(cifReadFile(scratch.Write("r.cif", kData).c_str(), "mini.dic"), 1);
    data = cifGetDataBlockIndex("r");
    ASSERT_GE(data, 0);
  }
  void TearDown() override { cifFree(); }
};
}  // namespace

TEST_F(Links, MatrixValuesReadAndUpdate) {
  char** texts = nullptr;
  int count = 0;
  ASSERT_EQ(cifGetMatrixItemValues(&texts, "r", "cell", "matrix", 0, &count), 0);
  EXPECT_EQ(Take(texts, count), (Strings{"1", "0", "0", "0", "1", "0", "0", "0", "1"}));

  // A plain item gives a one-element list.
  int c = cifGetCategoryIndex("r", "cell");
  int length = cifGetItemIndex("r", "cell", "length_a");
  ASSERT_EQ(cifGetMatrixItemValuesByIndex(&texts, data, c, length, 0, &count), 0);
  EXPECT_EQ(Take(texts, count), Strings{"5.0"});

  // More texts than elements: the rest is ignored; fewer: only as many elements.
  const char* ten[] = {"2", "0", "0", "0", "2", "0", "0", "0", "2", "7"};
  // Statuses 10051 to 10054 report a bad row, item, category or block, so a result below 10050
  // says the cell was found without fixing the exact status of its value.
  EXPECT_LT(cifUpdateMatrixItemValues(ten, "r", "cell", "matrix", 0, 10), 10050);
  ASSERT_EQ(cifGetMatrixItemValues(&texts, "r", "cell", "matrix", 0, &count), 0);
  EXPECT_EQ(Take(texts, count), (Strings{"2", "0", "0", "0", "2", "0", "0", "0", "2"}));
  const char* three[] = {"0.5", "", "."};
  int matrix = cifGetItemIndex("r", "cell", "matrix");
  // The new texts replace the whole cell and are not merged into it: after three texts the list
  // has three elements, not the nine stored before.
  EXPECT_LT(cifUpdateMatrixItemValuesByIndex(three, data, c, matrix, 0, 3), 10050);
  ASSERT_EQ(cifGetMatrixItemValuesByIndex(&texts, data, c, matrix, 0, &count), 0);
  EXPECT_EQ(Take(texts, count), (Strings{"0.5", "", ""}));  // null and not-applicable elements read back empty
  // Each element meets the item's construct: ".5" does not, and the cell keeps that status.
  const char* bad[] = {"1", ".5"};
  EXPECT_EQ(cifUpdateMatrixItemValuesByIndex(bad, data, c, matrix, 0, 2), 10020);
  // Take has used up the previous list, so the old pointer is cleared; the null check below then
  // shows that the failed read left no list behind.
  texts = nullptr;
  EXPECT_EQ(cifGetMatrixItemValuesByIndex(&texts, data, c, matrix, 0, &count), 10020);
  EXPECT_EQ(texts, nullptr);

  // A plain item takes the first text as a single value.
  const char* one[] = {"6.5"};
  EXPECT_EQ(cifUpdateMatrixItemValues(one, "r", "cell", "length_a", 0, 1), 0);
  char* text = nullptr;
  EXPECT_EQ(cifGetItemValue(&text, "r", "cell", "length_a", 0), 0);
  EXPECT_EQ(Take(text), "6.5");
}

TEST_F(Links, MatrixValuesRejectBadAddressesAndArguments) {
  int c = cifGetCategoryIndex("r", "cell");
  int matrix = cifGetItemIndex("r", "cell", "matrix");
  struct Case {
    // Each row breaks one part of the address and keeps the others valid, so the status names the
    // broken part: 10054 block, 10053 category, 10052 item, 10051 row.
    int block, category, item, row, status;
  } cases[] = {
      {99, c, matrix, 0, 10054}, {-1, c, matrix, 0, 10054}, {data, 999, matrix, 0, 10053},
      {data, -1, matrix, 0, 10053}, {data, c, 99, 0, 10052}, {data, c, -2, 0, 10052},
      {data, c, matrix, 1, 10051}, {data, c, matrix, -1, 10051},
  };
  for (const Case& k : cases) {
    // A non-null marker, never followed: finding null afterwards proves that the call itself
    // cleared the output. The count of 42 shows in the same way that it is left alone.
    char** texts = reinterpret_cast<char**>(1);
    int count = 42;
    EXPECT_EQ(cifGetMatrixItemValuesByIndex(&texts, k.block, k.category, k.item, k.row, &count), k.status)
        << k.block << " " << k.category << " " << k.item << " " << k.row;
    EXPECT_EQ(texts, nullptr);
    EXPECT_EQ(count, 42);  // untouched
  }
  char** texts = nullptr;
  int count = 0;
  // Calls by name do not tell the parts apart: an unknown block, an unknown category and a null
  // keyword give the same 10052.
  EXPECT_EQ(cifGetMatrixItemValues(&texts, "nothere", "cell", "matrix", 0, &count), 10052);
  EXPECT_EQ(cifGetMatrixItemValues(&texts, "r", "nothere", "matrix", 0, &count), 10052);
  EXPECT_EQ(cifGetMatrixItemValues(&texts, "r", "cell", nullptr, 0, &count), 10052);
  // Null outputs: the status, and nothing allocated.
  EXPECT_EQ(cifGetMatrixItemValuesByIndex(nullptr, data, c, matrix, 0, nullptr), 0);

  const char* values[] = {"1", "2"};
  EXPECT_EQ(cifUpdateMatrixItemValuesByIndex(nullptr, data, c, matrix, 0, 2), 0);
  EXPECT_EQ(cifUpdateMatrixItemValuesByIndex(values, data, c, matrix, 0, 0), 0);  // no text given
  // A bad block or item index makes the update do nothing and still return 0, while the same
  // mistake by name gives 10052. A caller working by index can't take 0 as proof that something
  // was stored, which is why the matrix is read again at the end.
  EXPECT_EQ(cifUpdateMatrixItemValuesByIndex(values, 99, c, matrix, 0, 2), 0);
  EXPECT_EQ(cifUpdateMatrixItemValuesByIndex(values, data, c, -1, 0, 2), 0);
  EXPECT_EQ(cifUpdateMatrixItemValues(values, "r", "cell", "nothere", 0, 2), 10052);
  EXPECT_EQ(cifUpdateMatrixItemValues(values, nullptr, "cell", "matrix", 0, 2), 10052);
  // The stored matrix is unchanged by all of these.
  ASSERT_EQ(cifGetMatrixItemValuesByIndex(&texts, data, c, matrix, 0, &count), 0);
  EXPECT_EQ(Take(texts, count), (Strings{"1", "0", "0", "0", "1", "0", "0", "0", "1"}));
}

TEST_F(Links, RelatedItemFunctionCodes) {
  // The function code, whatever the letter case of the related name.
  EXPECT_EQ(Take(cifGetRelatedItemFunctionCode("r", "cell", "length_a", "_CELL.Length_A_esd")), "associated_esd");
  int c = cifGetCategoryIndex("r", "cell");
  int item = cifGetItemIndex("r", "cell", "length_a");
  // Position 0 is the first related item. The item has one relation, so position 1 below is
  // already past the end.
  EXPECT_EQ(Take(cifGetRelatedItemFunctionCodeByIndex(data, c, item, 0)), "associated_esd");
  EXPECT_EQ(cifGetRelatedItemFunctionCode("r", "cell", "length_a", "_cell.length_b"), nullptr);
  EXPECT_EQ(cifGetRelatedItemFunctionCode("r", "cell", "length_b", "_cell.length_a"), nullptr);  // none related
  EXPECT_EQ(cifGetRelatedItemFunctionCode("r", "cell", "length_a", nullptr), nullptr);
  EXPECT_EQ(cifGetRelatedItemFunctionCode(nullptr, "cell", "length_a", "_cell.length_a_esd"), nullptr);
  EXPECT_EQ(cifGetRelatedItemFunctionCode("r", "nothere", "length_a", "_cell.length_a_esd"), nullptr);
  // Besides the first position past the end, a negative and a very large one are tried, where an
  // unchecked index would read far outside the list.
  for (int position : {1, -1, 1 << 30}) EXPECT_EQ(cifGetRelatedItemFunctionCodeByIndex(data, c, item, position), nullptr);
  EXPECT_EQ(cifGetRelatedItemFunctionCodeByIndex(99, c, item, 0), nullptr);
  EXPECT_EQ(cifGetRelatedItemFunctionCodeByIndex(data, -1, item, 0), nullptr);
  EXPECT_EQ(cifGetRelatedItemFunctionCodeByIndex(data, c, 1 << 20, 0), nullptr);
}

namespace {
// Gathers the outputs of a parent or child lookup. The numbers start at 7, which is neither of the
// failure values -1 and 0, so an output that the call forgot to set shows up in the checks.
struct LinkedRow {
  int category = 7, item = 7, row = 7;
  unsigned int count = 7;
  std::vector<int> statuses;
  Strings texts;
  bool null = true;
};

// Copies the statuses into the result and frees their array; the texts are handed to Take. The
// lookup must have finished before its outputs are passed in, so the callers store its result in a
// variable first.
LinkedRow TakeRow(int* statuses, char** texts, const LinkedRow& outputs) {
  LinkedRow r = outputs;
  r.null = statuses == nullptr;
  for (unsigned int k = 0; statuses && k < r.count; ++k) r.statuses.push_back(statuses[k]);
  // A null status array means that the lookup gave no row, so a length of 0 is passed whatever the
  // count says.
  r.texts = Take(texts, statuses ? r.count : 0);
  std::free(statuses);
  return r;
}
}  // namespace

TEST_F(Links, ParentRowHoldingAValue) {
  LinkedRow o;
  char** texts = nullptr;
  // The address names the child item, 0 picks its first parent, and "2" is the value to look for.
  // It stands in the second entity row, so the row index is 1.
  int* s = cifGetParentRow(&texts, &o.category, &o.item, &o.row, "r", "atom_site", "label_entity_id", 0, "2", &o.count);
  LinkedRow r = TakeRow(s, texts, o);
  ASSERT_FALSE(r.null);
  EXPECT_EQ(r.category, cifGetCategoryIndex("r", "entity"));
  EXPECT_EQ(r.item, cifGetItemIndex("r", "entity", "id"));
  EXPECT_EQ(r.row, 1);
  // One more than the three entity columns in the data. The texts of those three are compared, and
  // the fourth is covered by the count alone.
  ASSERT_EQ(r.count, 4u);
  EXPECT_EQ(Strings(r.texts.begin(), r.texts.begin() + 3), (Strings{"2", "water", "nat"}));
  EXPECT_EQ(r.statuses[0], 0);

  // No parent row holds the value: row -1, the parent's shape, every status 10051.
  s = cifGetParentRow(&texts, &o.category, &o.item, &o.row, "r", "atom_site", "label_entity_id", 0, "9", &o.count);
  r = TakeRow(s, texts, o);
  ASSERT_FALSE(r.null);
  EXPECT_EQ(r.row, -1);
  EXPECT_EQ(r.category, cifGetCategoryIndex("r", "entity"));
  EXPECT_EQ(r.count, 4u);
  EXPECT_EQ(r.statuses, std::vector<int>(4, 10051));
  EXPECT_EQ(r.texts, Strings(4, "<null>"));

  // Values of a letter-case-sensitive parent match exactly only.
  s = cifGetParentRow(&texts, &o.category, &o.item, &o.row, "r", "cell", "entry_id", 0, "e1", &o.count);
  r = TakeRow(s, texts, o);
  EXPECT_EQ(r.row, -1);
}

TEST_F(Links, ParentRowFailures) {
  // A parent position at or past the number of parents, an unknown item, null arguments.
  struct Case {
    const char* block;
    const char* category;
    const char* keyword;
    // The position in the item's list of parents, counted from 0: label_entity_id has one parent,
    // so 1 is already too far, and type_symbol has none even at 0.
    int n;
    const char* value;
  } cases[] = {
      {"r", "atom_site", "label_entity_id", 1, "1"},  {"r", "atom_site", "label_entity_id", -1, "1"},
      {"r", "atom_site", "type_symbol", 0, "1"},      {"nothere", "atom_site", "label_entity_id", 0, "1"},
      {"r", "nothere", "label_entity_id", 0, "1"},    {"r", "atom_site", nullptr, 0, "1"},
      {nullptr, "atom_site", "label_entity_id", 0, "1"}, {"r", "atom_site", "label_entity_id", 0, nullptr},
  };
  for (const Case& k : cases) {
    LinkedRow o;
    char** texts = reinterpret_cast<char**>(1);
    int* s = cifGetParentRow(&texts, &o.category, &o.item, &o.row, k.block, k.category, k.keyword, k.n, k.value,
                             &o.count);
    EXPECT_EQ(s, nullptr) << k.n;
    EXPECT_EQ(texts, nullptr);
    // A failed lookup resets the outputs: the indexes to -1 and the count to 0. This differs from
    // a value that is merely not found, where the parent's category and count are still given.
    EXPECT_EQ(o.category, -1);
    EXPECT_EQ(o.item, -1);
    EXPECT_EQ(o.row, -1);
    EXPECT_EQ(o.count, 0u);
  }
  LinkedRow o;
  // The relation and the value are good here, so the null result comes from the missing place for
  // the texts.
  EXPECT_EQ(cifGetParentRow(nullptr, &o.category, &o.item, &o.row, "r", "atom_site", "label_entity_id", 0, "1",
                            &o.count),
            nullptr);
  char** texts = nullptr;
  EXPECT_EQ(cifGetParentRow(&texts, nullptr, nullptr, nullptr, "r", "atom_site", "label_entity_id", 0, "1", nullptr),
            nullptr);
}

TEST_F(Links, ChildRowByOccurrence) {
  LinkedRow o;
  char** texts = nullptr;
  // Entity 1 has children a1 (row 0) and a3 (row 2).
  int* s = cifGetChildRow(&texts, &o.category, &o.item, &o.row, 2, "r", "entity", "id", 0, "1", &o.count);
  LinkedRow r = TakeRow(s, texts, o);
  ASSERT_FALSE(r.null);
  EXPECT_EQ(r.category, cifGetCategoryIndex("r", "atom_site"));
  EXPECT_EQ(r.item, cifGetItemIndex("r", "atom_site", "label_entity_id"));
  EXPECT_EQ(r.row, 2);
  ASSERT_EQ(r.count, 4u);
  EXPECT_EQ(Strings(r.texts.begin(), r.texts.begin() + 3), (Strings{"a3", "N", "1"}));

  // Entity 2 occurs once: its second occurrence gives the child shape with 10051.
  for (int occurrence : {2, 0, -1}) {
    s = cifGetChildRow(&texts, &o.category, &o.item, &o.row, occurrence, "r", "entity", "id", 0, "2", &o.count);
    r = TakeRow(s, texts, o);
    ASSERT_FALSE(r.null) << occurrence;
    EXPECT_EQ(r.row, -1);
    EXPECT_EQ(r.category, cifGetCategoryIndex("r", "atom_site"));
    EXPECT_EQ(r.statuses, std::vector<int>(4, 10051));
    EXPECT_EQ(r.texts, Strings(4, "<null>"));
  }

  // Entity 3 has no child at all: null, every output as for a missing relation.
  s = cifGetChildRow(&texts, &o.category, &o.item, &o.row, 1, "r", "entity", "id", 0, "3", &o.count);
  r = TakeRow(s, texts, o);
  EXPECT_TRUE(r.null);
  EXPECT_EQ(texts, nullptr);
  EXPECT_EQ(r.category, -1);
  EXPECT_EQ(r.row, -1);
  EXPECT_EQ(r.count, 0u);

  // A child position past the list, an unknown block, null outputs.
  EXPECT_EQ(cifGetChildRow(&texts, &o.category, &o.item, &o.row, 1, "r", "entity", "id", 1, "1", &o.count), nullptr);
  EXPECT_EQ(cifGetChildRow(&texts, &o.category, &o.item, &o.row, 1, "nothere", "entity", "id", 0, "1", &o.count),
            nullptr);
  // One null output is enough to refuse the lookup, although the value "1" has a child.
  EXPECT_EQ(cifGetChildRow(&texts, nullptr, &o.item, &o.row, 1, "r", "entity", "id", 0, "1", &o.count), nullptr);
}

TEST_F(Links, SchemaByAliasNamesItemsByTheirAlias) {
  // An alias comes from the name a file used: read the core-style names.
  ASSERT_EQ(cifReadFile(scratch.Write("a.cif", "data_a\n_cell_length_a 5.0\nloop_\n_atom_site_label\na1\na2\n").c_str(),
                        "mini.dic"),
            1);
  int block = cifGetDataBlockIndex("a");
  ASSERT_GE(block, 0);
  std::string expected = Take(cifGetItemAliasName("a", "cell", "length_a"));
  EXPECT_EQ(expected, "_cell_length_a");
  CifSchema* s = cifConstructSchemaByAlias(block);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(std::string(s->dataBlockName), "a");
  // Without this flag the test would pass even if the loops below met no cell.length_a at all.
  bool seen = false;
  for (int c = 0; c < s->categoryCount; ++c) {
    const CifSchemaCategory& category = s->categories[c];
    ASSERT_NE(category.items, nullptr);  // also for a category without items
    // The item list has one entry more than itemCount, and its null name marks the end for a
    // reader that doesn't use the count.
    EXPECT_EQ(category.items[category.itemCount].name, nullptr);
    for (int i = 0; i < category.itemCount; ++i) {
      // The index stored in an entry counts from 1, while i and the result of cifGetItemIndex
      // count from 0, so the two must not be compared directly.
      EXPECT_EQ(category.items[i].index, i + 1);
      if (std::string(category.name) == "cell" && i == cifGetItemIndex("a", "cell", "length_a")) {
        EXPECT_EQ(std::string(category.items[i].name), "_cell_length_a");
        seen = true;
      }
    }
  }
  EXPECT_TRUE(seen);
  cifFreeSchema(s);

  // Items without an alias keep their keyword; a category without items has only the closing entry.
  int empty = cifAddDataBlock("empty", "mini.dic");
  // A new block goes to the end of the list, so its index is the new count less one.
  EXPECT_EQ(empty, cifCountDataBlocks() - 1);
  ASSERT_GE(cifAddCategory("entry", "empty"), 0);
  s = cifConstructSchemaByAlias(empty);
  ASSERT_NE(s, nullptr);
  for (int c = 0; c < s->categoryCount; ++c) ASSERT_NE(s->categories[c].items, nullptr);
  cifFreeSchema(s);
  s = cifConstructSchemaByAlias(data);
  ASSERT_NE(s, nullptr);
  for (int c = 0; c < s->categoryCount; ++c)
    for (int i = 0; i < s->categories[c].itemCount; ++i) {
      // The names in r were written in the dictionary's own form, so its items have no alias and
      // the schema must show the plain keyword. The keyword is a copy, which Take takes over on
      // the next line.
      char* keyword = cifGetItemKeywordByIndex(data, c, i);
      EXPECT_EQ(std::string(s->categories[c].items[i].name), Take(keyword));
    }
  cifFreeSchema(s);

  EXPECT_EQ(cifConstructSchemaByAlias(-1), nullptr);
  // Indexes count from 0, so the number of blocks is the first index that is out of range.
  EXPECT_EQ(cifConstructSchemaByAlias(cifCountDataBlocks()), nullptr);
  int count = 0;
  CifSchema** all = cifConstructSchemasByAlias(&count);
  EXPECT_EQ(count, cifCountDataBlocks());
  ASSERT_NE(all, nullptr);
  for (int k = 0; k < count; ++k) EXPECT_NE(all[k], nullptr);
  // The array and its schemas are released in one call, which needs the count because the array is
  // passed as a bare pointer.
  cifFreeSchemas(all, static_cast<unsigned int>(count));
  EXPECT_EQ(cifConstructSchemasByAlias(nullptr), nullptr);
}

TEST(CifCApiEmpty, SchemasOfNoFileAreNull) {
  // This test has no fixture, so it clears what an earlier test may have left; the call must also
  // work when nothing is loaded.
  cifFree();
  int count = 5;
  EXPECT_EQ(cifConstructSchemasByAlias(&count), nullptr);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(cifConstructSchemaByAlias(0), nullptr);
  char** texts = nullptr;
  // With nothing loaded even index 0 is out of range, and the block is reported before the
  // category, item and row.
  EXPECT_EQ(cifGetMatrixItemValuesByIndex(&texts, 0, 0, 0, 0, &count), 10054);
  EXPECT_EQ(cifGetCategoryGroupsByIndex(0, &count), nullptr);
  EXPECT_EQ(count, 0);
}

TEST_F(Links, CategoryGroupsOfTheDdl) {
  // The DDL's own groups, from its category_group_list, in file order.
  int count = 0;
  char** groups = cifGetCategoryGroupsByIndex(0, &count);
  Strings all = Take(groups, count);
  // The DDL may list more groups than this; the first two names are fixed, and the call by name
  // must give the same list as the call by index.
  ASSERT_GE(all.size(), 3u);
  EXPECT_EQ(all[0], "ddl_group");
  EXPECT_EQ(all[1], "datablock_group");
  char* ddl = cifGetDataBlockName(0);
  groups = cifGetCategoryGroups(ddl, &count);
  EXPECT_EQ(Take(groups, count), all);

  groups = cifGetCategoriesInCategoryGroup(ddl, "sub_category_group", &count);
  Strings categories = Take(groups, count);
  EXPECT_NE(std::find(categories.begin(), categories.end(), "sub_category"), categories.end());
  EXPECT_EQ(std::find(categories.begin(), categories.end(), "datablock"), categories.end());
  std::free(ddl);

  // A block without the categories, an unknown block or group, null arguments.
  EXPECT_EQ(cifGetCategoryGroupsByIndex(data, &count), nullptr);
  // The calls above left a count above zero, so 0 here shows that the failed call reset it. A
  // caller may loop up to the count without looking at the list first.
  EXPECT_EQ(count, 0);
  for (int block : {-1, 99}) EXPECT_EQ(cifGetCategoryGroupsByIndex(block, &count), nullptr);
  EXPECT_EQ(cifGetCategoryGroups("nothere", &count), nullptr);
  EXPECT_EQ(cifGetCategoryGroupsByIndex(0, nullptr), nullptr);
  EXPECT_EQ(cifGetCategoriesInCategoryGroup("r", "inclusive_group", &count), nullptr);
  EXPECT_EQ(cifGetCategoriesInCategoryGroup("nothere", "ddl_group", &count), nullptr);
  EXPECT_EQ(cifGetCategoriesInCategoryGroup("r", nullptr, &count), nullptr);
  EXPECT_EQ(count, 0);
}

TEST_F(Links, GroupsAndSubcategoriesOfASmallDictionary) {
  ASSERT_EQ(cifReadFile(scratch.Write("groups.dic", kGroups).c_str(), nullptr), 1);
  int count = 0;
  char** list = cifGetCategoryGroups("groups", &count);
  // The names come from category_group_list, so empty_group appears although no category belongs
  // to it.
  EXPECT_EQ(Take(list, count), (Strings{"inclusive_group", "cell_group", "empty_group"}));
  list = cifGetCategoriesInCategoryGroup("groups", "inclusive_group", &count);
  // The row that puts cell into cell_group is passed over; the two rows of inclusive_group remain,
  // in file order.
  EXPECT_EQ(Take(list, count), (Strings{"cell", "atom_site"}));
  // A known group without members gives null and 0, the same answer as an unknown group.
  EXPECT_EQ(cifGetCategoriesInCategoryGroup("groups", "empty_group", &count), nullptr);
  EXPECT_EQ(count, 0);

  // The category first, then its subcategories in order of first appearance;
  // "_atom_sitex." and a name with nothing after the full stop do not count.
  list = cifGetSubcategories("groups", "atom_site", &count);
  // The unknown id of b_iso reads as an empty text and still counts as a subcategory, which gives
  // the last entry. The two cartesian rows give one entry between them.
  EXPECT_EQ(Take(list, count), (Strings{"atom_site", "cartesian_coordinate", "fractional_coordinate", ""}));
  list = cifGetSubcategories("groups", "ATOM_SITE", &count);
  EXPECT_EQ(count, 4);
  // The texts were compared above, but this list is a new one and must still be released.
  Take(list, count);
  list = cifGetSubcategories("r", "atom_site", &count);  // not a dictionary
  EXPECT_EQ(Take(list, count), Strings{"atom_site"});
  EXPECT_EQ(cifGetSubcategories("groups", nullptr, &count), nullptr);
  EXPECT_EQ(count, 0);

  list = cifGetItemNamesInSubcategory("groups", "atom_site", "cartesian_coordinate", &count);
  // The category name must match up to the full stop, so cartn_z of atom_sitex stays out although
  // it has the same subcategory id.
  EXPECT_EQ(Take(list, count), (Strings{"_atom_site.cartn_x", "_atom_site.cartn_y"}));
  list = cifGetItemKeywordsInSubcategory("groups", "atom_site", "cartesian_coordinate", &count);
  EXPECT_EQ(Take(list, count), (Strings{"cartn_x", "cartn_y"}));
  // The category's own name as subcategory: every listed item of the category with an id.
  list = cifGetItemKeywordsInSubcategory("groups", "atom_site", "atom_site", &count);
  // The item b_iso is left out because its id is unknown, although that same row gave the empty
  // entry in the list of subcategories.
  EXPECT_EQ(Take(list, count), (Strings{"cartn_x", "cartn_y", "fract_x"}));

  EXPECT_EQ(cifGetItemNamesInSubcategory("groups", "atom_site", "nothere", &count), nullptr);
  EXPECT_EQ(count, 0);
  // The block r has no subcategory rows, so there are no items to name and the result is null,
  // even though cifGetSubcategories still gives the category itself for this block.
  EXPECT_EQ(cifGetItemNamesInSubcategory("r", "atom_site", "atom_site", &count), nullptr);
  EXPECT_EQ(cifGetItemNamesInSubcategory("nothere", "atom_site", "atom_site", &count), nullptr);
  EXPECT_EQ(cifGetItemNamesInSubcategory("groups", nullptr, "atom_site", &count), nullptr);
  EXPECT_EQ(cifGetItemKeywordsInSubcategory("groups", "atom_site", nullptr, &count), nullptr);
  EXPECT_EQ(cifGetItemKeywordsInSubcategory("groups", "atom_site", "atom_site", nullptr), nullptr);
}
