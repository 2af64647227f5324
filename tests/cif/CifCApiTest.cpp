// The flat interface: the caller's walk (init with the DDL, the dictionary
// against it, a data file against that), checked indexes, ownership of what
// it hands out, and no exception leaving it. Meant to run under ASan.
#include <gtest/gtest.h>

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
// One block with a single-row cell category and a three-row atom_site loop. The tests rely on its
// exact shape: id, type_symbol and cartn_x in that order, and a "?" for cartn_x in row 1, counting
// rows from 0.
const char* const kData =
    "data_x\n"
    "_cell.entry_id x\n_cell.length_a 5.431(2)\n"
    "loop_\n_atom_site.id\n_atom_site.type_symbol\n_atom_site.cartn_x\n"
    "a1 C 1.0\na2 N ?\na3 O 3.5\n";

// Each test starts with three blocks loaded in a fixed order: the DDL at index 0, the dictionary
// at 1 and the data block x at 2. The literal block indexes in the tests depend on this order, so
// another read added here would have to come last.
struct Walk : ::testing::Test {
  Scratch scratch;
  void SetUp() override {
    ASSERT_EQ(cifInit(scratch.Copy(DictionaryFolder() + "/ddl_core", "ddl_core").c_str(), 1), 1);
    // The name handed out belongs to the caller. It links the next file to its dictionary, so it
    // is released only after that read has used it.
    char* ddl = cifGetDataBlockName(0);
    ASSERT_EQ(cifReadFile(scratch.Copy(Fixture("dict_mini.dic"), "mini.dic").c_str(), ddl), 1);
    std::free(ddl);
    char* dictionary = cifGetDataBlockName(1);
    ASSERT_EQ(cifReadFile(scratch.Write("x.cif", kData).c_str(), dictionary), 1);
    std::free(dictionary);
  }
  // The flat functions take no handle and share one state, so it is dropped here to keep blocks
  // from leaking into the next test. GoogleTest runs this even when an ASSERT in SetUp stopped the
  // walk early.
  void TearDown() override { cifFree(); }
};
}  // namespace

TEST_F(Walk, BlocksCategoriesItemsAndValues) {
  ASSERT_EQ(cifCountDataBlocks(), 3);
  int n = 0;
  char** names = cifGetDataBlockNames(&n);
  Strings blockNames = Take(names, n);
  ASSERT_EQ(blockNames.size(), 3u);
  EXPECT_EQ(blockNames[2], "x");
  EXPECT_EQ(cifGetDataBlockIndex("X"), 2);  // any letter case
  EXPECT_EQ(cifGetDataBlockDictionaryIndex("x"), 1);
  EXPECT_EQ(Take(cifGetDataBlockDictionaryName("x")), "mini.dic");
  EXPECT_EQ(std::string(cifGetDataBlockFileNameByIndex(2)), scratch.Path("x.cif"));  // the library's own text

  int categories = cifCountCategories("x");
  ASSERT_GE(categories, 2);
  int c = cifGetCategoryIndex("x", "atom_site");
  ASSERT_GE(c, 0);
  EXPECT_EQ(cifCountRowsByIndex(2, c), 3);
  int k = 0;
  char** keywordList = cifGetItemKeywordsByIndex(2, c, &k);
  Strings keywords = Take(keywordList, k);
  ASSERT_GE(keywords.size(), 3u) << c << " " << cifCountColumnsByIndex(2, c);
  EXPECT_EQ(keywords[0], "id");
  EXPECT_EQ(keywords[2], "cartn_x");

  // The walk of a caller: every value of every item of every category.
  for (int cat = 0; cat < categories; ++cat) {
    int items = cifCountColumnsByIndex(2, cat), rows = cifCountRowsByIndex(2, cat);
    for (int i = 0; i < items; ++i)
      for (int r = 0; r < rows; ++r) {
        char* text = nullptr;
        int status = cifGetItemValueByIndex(&text, 2, cat, i, r);
        // An unknown value is no failure: "?" gives status 1 and an empty text, while the codes
        // from 10051 up report a bad index. Every cell inside the counted ranges must therefore
        // stay below 10050 and hand out a text.
        EXPECT_LT(status, 10050);
        EXPECT_NE(text, nullptr);
        std::free(text);
      }
  }
  char* text = nullptr;
  EXPECT_EQ(cifGetItemValue(&text, "x", "atom_site", "cartn_x", 2), 0);
  EXPECT_EQ(Take(text), "3.5");
  // Take turns a null pointer into "<null>", so the empty string expected next proves that a real,
  // empty text was handed out.
  EXPECT_EQ(cifGetItemValue(&text, "x", "atom_site", "cartn_x", 1), 1);  // "?"
  EXPECT_EQ(Take(text), "");

  unsigned int columns = 0;
  char** row = nullptr;
  // Row 7 lies beyond rows 0 to 2. The call still hands out both arrays, with 10051 and a null
  // text for each column, so both must be released.
  int* statuses = cifGetRowByIndex(&row, 2, c, 7, &columns);  // past every column
  ASSERT_NE(statuses, nullptr);
  for (unsigned int i = 0; i < columns; ++i) {
    EXPECT_EQ(statuses[i], 10051);
    EXPECT_EQ(row[i], nullptr);
  }
  std::free(statuses);
  Take(row, columns);

  int count = 0;
  char** column = nullptr;
  statuses = cifGetColumn(&column, "x", "atom_site", "type_symbol", &count);
  EXPECT_EQ(Take(column, count), (Strings{"C", "N", "O"}));
  std::free(statuses);

  // Row 1 held "?", so the write also has to move its status from 1 to 0, which the next read
  // checks.
  EXPECT_EQ(cifUpdateItemValue("4.25", "x", "atom_site", "cartn_x", 1), 0);
  EXPECT_EQ(cifGetItemValue(&text, "x", "atom_site", "cartn_x", 1), 0);
  EXPECT_EQ(Take(text), "4.25");
}

TEST_F(Walk, IndexesAreCheckedAndNoExceptionLeaves) {
  // A non-null start value shows that the failing call itself clears the pointer. It is only
  // compared, never dereferenced.
  char* text = reinterpret_cast<char*>(1);
  EXPECT_EQ(cifGetItemValueByIndex(&text, 9, 0, 0, 0), 10054);
  EXPECT_EQ(text, nullptr);
  EXPECT_EQ(cifGetItemValueByIndex(&text, -1, 0, 0, 0), 10054);
  // The code names the level that failed: 10054 the block, 10053 the category, 10052 the item and
  // 10051 the row.
  EXPECT_EQ(cifGetItemValueByIndex(&text, 2, 999, 0, 0), 10053);
  EXPECT_EQ(cifGetItemValueByIndex(&text, 2, 0, -5, 0), 10052);
  EXPECT_EQ(cifGetItemValueByIndex(&text, 2, 0, 0, 1000000), 10051);
  EXPECT_EQ(cifGetItemValueByIndex(&text, 2, 0, 0, -1), 10051);
  EXPECT_EQ(cifGetDataBlockName(-3), nullptr);
  EXPECT_EQ(cifGetCategoryNameByIndex(2, 1 << 30), nullptr);
  EXPECT_EQ(cifGetItemKeywordByIndex(2, 0, 1 << 30), nullptr);
  EXPECT_EQ(cifGetDataBlockFileOffsetByIndex(77), -1);
  EXPECT_EQ(cifCountRowsByIndex(2, -1), 0);
  EXPECT_EQ(cifUpdateItemValueByIndex("1", 2, 0, 99, 0), 10052);
  // Starts at a value other than 0 so that the check below proves the count was reset on failure.
  int n = 5;
  EXPECT_EQ(cifGetCategoryNamesByIndex(99, &n), nullptr);
  EXPECT_EQ(n, 0);
  // These two calls return no status, so the unchanged block count is what shows that bad indexes
  // did nothing.
  cifDeleteDataBlockByIndex(42);
  cifCheckDataBlockByIndex(-1);
  EXPECT_EQ(cifCountDataBlocks(), 3);
  // A missing category leaves its error in the block, which the error family reads.
  EXPECT_EQ(cifGetCategoryIndex("x", "nothere"), -1);
  // The block may already hold other errors, so the newest one is looked up at the end of the list
  // instead of at 0.
  int errors = cifCountDataBlockErrors("x");
  ASSERT_GE(errors, 1);
  EXPECT_EQ(Take(cifGetDataBlockError("x", errors - 1)).find("Category 'nothere' does not exist") != std::string::npos,
            true);
  // This removes the message from the block's list, unlike free(), which releases only the
  // caller's copy.
  cifFreeDataBlockError("x", errors - 1);
  EXPECT_EQ(cifCountDataBlockErrors("x"), errors - 1);
  EXPECT_EQ(cifGetDataBlockErrorByIndex(2, 1 << 20), nullptr);
}

TEST_F(Walk, SchemasAddersWritingAndClosing) {
  CifSchema* s = cifConstructSchema(2);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(std::string(s->dataBlockName), "x");
  EXPECT_GE(s->categoryCount, 2);
  // The schema numbers its first item 1, whereas the index functions count items from 0.
  EXPECT_EQ(s->categories[0].items[0].index, 1);
  {
    CifCapture capture;
    cifPrintSchema(s);
    // rfind with start position 0 can match only at the beginning, so this tests for a prefix.
    EXPECT_EQ(capture.Text().rfind("Datablock: x\n0 ", 0), 0u) << capture.Text();
  }
  cifFreeSchema(s);
  int count = 0;
  CifSchema** all = cifConstructSchemas(&count);
  EXPECT_EQ(count, 3);
  cifFreeSchemas(all, static_cast<unsigned int>(count));
  // With three blocks the last index is 2, so 3 is the first one out of range.
  EXPECT_EQ(cifConstructSchema(3), nullptr);

  EXPECT_EQ(cifAddDataBlock("y", "mini.dic"), 3);
  EXPECT_EQ(cifAddDataBlock("y", "mini.dic"), -1);  // the name exists
  int c = cifAddCategory("entry", "y");
  EXPECT_EQ(c, cifCountCategories("y") - 1);

  std::string out = scratch.Path("out.cif");
  EXPECT_EQ(cifWriteDataBlock(out.c_str(), 'w', "x", 0, 0, nullptr, nullptr), 1);
  // The rejected mode must leave the file written just before intact, because it is read back
  // below.
  EXPECT_EQ(cifWriteDataBlock(out.c_str(), 'q', "x", 0, 0, nullptr, nullptr), 10001);
  // Closing by path removes block x, so the value read later can come only from out.cif. A second
  // close finds nothing and returns 0.
  EXPECT_EQ(cifCloseFile(scratch.Path("x.cif").c_str()), 1);
  EXPECT_EQ(cifCloseFile(scratch.Path("x.cif").c_str()), 0);
  EXPECT_EQ(cifReadFile(out.c_str(), "mini.dic"), 1);
  char* text = nullptr;
  EXPECT_EQ(cifGetItemValue(&text, "x", "atom_site", "cartn_x", 2), 0);
  EXPECT_EQ(Take(text), "3.5");
  {
    CifCapture capture;
    cifPrintDataBlockByIndex(-1);
    EXPECT_EQ(capture.Text(), "\n\n");
  }
}

// Uses no fixture, so nothing is loaded. The opening cifFree also shows that freeing an empty
// state is harmless.
TEST(CifCApi, BeforeInitAndAfterFreeEverythingFailsQuietly) {
  cifFree();
  EXPECT_EQ(cifCountDataBlocks(), 0);
  int n = 3;
  EXPECT_EQ(cifGetDataBlockNames(&n), nullptr);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(cifReadFile("/nonexistent.cif", nullptr), 10003);
  EXPECT_EQ(cifCloseFile("/nonexistent.cif"), 0);
  char* text = nullptr;
  EXPECT_EQ(cifGetItemValueByIndex(&text, 0, 0, 0, 0), 10054);
  EXPECT_EQ(cifAddRow("x", "y"), -1);
}

TEST_F(Walk, DictionaryInformationAndRelations) {
  EXPECT_EQ(Take(cifGetItemDataTypeCode("x", "cell", "length_a")), "float");
  EXPECT_EQ(cifGetItemStructureNumValue("x", "cell", "length_a"), 1);
  EXPECT_EQ(cifGetItemCaseSensitivity("nothere", "cell", "length_a"), 10054);
  EXPECT_EQ(cifGetItemCaseSensitivity("x", "nothere", "length_a"), 10053);
  EXPECT_EQ(cifGetItemCaseSensitivity("x", "cell", "nothere"), 10052);
  EXPECT_EQ(cifGetItemStructureIndexByIndex(2, 0, 1 << 20), 10052);
  EXPECT_EQ(cifGetItemDefaultValue("x", "cell", "entry_id"), nullptr);

  unsigned int n = 0;
  char** names = cifGetRelatedItemNames("x", "cell", "length_a", &n);
  EXPECT_EQ(Take(names, n), Strings{"_cell.length_a_esd"});
  names = cifGetParentItemNames("x", "cell", "entry_id", &n);
  EXPECT_EQ(Take(names, n), Strings{"_entry.id"});
  // No relation of a kind: a list holding only its null slot.
  names = cifGetChildItemNames("x", "cell", "entry_id", &n);
  // An empty relation still allocates its list, which the caller must free. Only a failed lookup,
  // such as the unknown category at the end of this test, gives a null list.
  ASSERT_NE(names, nullptr);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(names[0], nullptr);
  std::free(names);
  int* categories = nullptr;
  int* items = nullptr;
  // The two arrays run in parallel: entry i of each together locates one related item. They are
  // separate allocations, each freed on its own.
  EXPECT_EQ(cifGetRelatedItemIndexList("x", "cell", "length_a", &categories, &items, &n), 1);
  ASSERT_EQ(n, 1u);
  EXPECT_EQ(categories[0], cifGetCategoryIndex("x", "cell"));
  EXPECT_EQ(items[0], cifGetItemIndex("x", "cell", "length_a_esd"));
  std::free(categories);
  std::free(items);
  EXPECT_EQ(cifGetParentIndexList("x", "cell", "nothere", &categories, &items, &n), 0);
  EXPECT_EQ(cifGetParentItemNames("x", "nothere", "a", &n), nullptr);
}

TEST_F(Walk, AliasNamesAndValuesByFullName) {
  // Items without an alias answer with their full name.
  EXPECT_EQ(Take(cifGetItemAliasName("x", "cell", "length_a")), "_cell.length_a");
  int n = 0;
  int c = cifGetCategoryIndex("x", "atom_site");
  char** names = cifGetItemAliasNamesByIndex(2, c, &n);
  Strings all = Take(names, n);
  ASSERT_GE(all.size(), 3u);
  EXPECT_EQ(all[0], "_atom_site.id");
  char* text = nullptr;
  EXPECT_EQ(cifGetItemValueByAlias(&text, 2, "_atom_site.type_symbol", 1), 0);
  EXPECT_EQ(Take(text), "N");
  EXPECT_EQ(cifGetItemValueByAlias(&text, 2, "_atom_site.nothere", 1), 10055);
  // The lookup by full name reports 10055 for a missing block too, not the 10054 of the index
  // functions.
  EXPECT_EQ(cifGetItemValueByAlias(&text, 7, "_atom_site.type_symbol", 1), 10055);
  // Written by full name and read back by category and keyword, which shows that both routes reach
  // the same stored value.
  EXPECT_EQ(cifUpdateItemValueByAlias("S", 2, "_atom_site.type_symbol", 1), 0);
  EXPECT_EQ(cifGetItemValue(&text, "x", "atom_site", "type_symbol", 1), 0);
  EXPECT_EQ(Take(text), "S");
}
