// Hostile inputs through the dictionary path: cyclic, deep and exploding
// item_linked tables, constructs that do not compile, absurd structures,
// broken tables, and random damage to a dictionary. Each read must end with
// its messages, never crash or hang.
#include <gtest/gtest.h>

#include <QFile>
#include <random>
#include <string>
#include <vector>

#include "cif/CifFile.h"
#include "tests/cif/CifDictTestSupport.h"

using namespace cifdict;

namespace {
// Two type codes shared by most of the dictionaries below: "code" for letters, digits, "_" and
// ".", and "int" for signed whole numbers. The text ends in a newline because the callers append
// the next table straight after it.
const char* kTypes =
    "loop_\n_item_type_list.code\n_item_type_list.primitive_code\n_item_type_list.construct\n"
    "code char '[A-Za-z0-9_.]*'\nint numb '[+-]?[0-9]+'\n";

// A dictionary text read without a dictionary, then data read against it,
// both checked.
void ReadPair(const std::string& dictionary, const std::string& data, CifFile* file, Scratch* s) {
  std::string dic = s->Write("hostile.dic", dictionary);
  file->ReadFile(dic.c_str(), nullptr, 1);
  // The dictionary becomes block 0, and the data read finds it by that block's name. If the
  // dictionary gave no block there is no name to pass, so the data is not read and the callers'
  // check for two blocks fails.
  if (file->_datablocks._count > 0) {
    std::string path = s->Write("hostile.cif", data);
    file->ReadFile(path.c_str(), file->_datablocks._data[0]._datablockName._text, 1);
  }
}

// Each item gets a category of its own: ItemRows(2, "c") gives the rows '_c0.v' c0 no and '_c1.v'
// c1 no. The link tables below rely on this numbering.
std::string ItemRows(int n, const char* prefix) {
  std::string s = "loop_\n_item.name\n_item.category_id\n_item.mandatory_code\n";
  for (int i = 0; i < n; ++i) s += "'_" + std::string(prefix) + std::to_string(i) + ".v' " + prefix + std::to_string(i) + " no\n";
  return s;
}
}  // namespace

// Each table of links goes into a dictionary that is then used to check one value. Finishing both
// reads is the main result; the checks after them show that the dictionary was still processed.
TEST(CifHostile, LinkTablesThatNeverEnd) {
  struct Case {
    const char* name;
    std::string links;  // rows of _item_linked.child_name, .parent_name
    int items;          // items _c<i>.v
  };
  std::vector<Case> cases;
  cases.push_back({"two items parent of each other", "'_c0.v' '_c1.v'\n'_c1.v' '_c0.v'\n", 2});
  cases.push_back({"an item its own parent", "'_c0.v' '_c0.v'\n", 1});
  std::string chain;
  // Link i makes _c<i+1> the parent of _c<i>, so 20000 links run from _c0 to _c20000 and need
  // 20001 items. A walk that recursed once per link would go 20000 calls deep.
  for (int i = 0; i < 20000; ++i) chain += "'_c" + std::to_string(i) + ".v' '_c" + std::to_string(i + 1) + ".v'\n";
  cases.push_back({"a chain of 20000 links", chain, 20001});
  // Each level doubles the number of paths: 2^40 of them if nothing bounds the walk.
  std::string ladder;
  // Level i links node 3i to both 3i+1 and 3i+2, and each of those to 3i+3, where the next level
  // starts. Level 0 is c0 to c1 and c2, then both to c3. The last level ends at c120, hence 121
  // items but only 160 rows.
  for (int i = 0; i < 40; ++i)
    for (int side : {1, 2})
      ladder += "'_c" + std::to_string(3 * i) + ".v' '_c" + std::to_string(3 * i + side) + ".v'\n'_c" +
                std::to_string(3 * i + side) + ".v' '_c" + std::to_string(3 * i + 3) + ".v'\n";
  cases.push_back({"a ladder of 40 diamonds", ladder, 121});
  for (const Case& c : cases) {
    Scratch s;
    CifFile file;
    std::string dictionary = std::string("data_h\n") + kTypes + ItemRows(c.items, "c") +
                             "loop_\n_item_type.name\n_item_type.code\n'_c0.v' code\n"
                             "loop_\n_item_linked.child_name\n_item_linked.parent_name\n" +
                             c.links;
    // An unbounded walk never ends; the test's timeout catches that.
    ReadPair(dictionary, "data_x\n_c0.v abc\n", &file, &s);
    ASSERT_EQ(file._datablocks._count, 2u) << c.name;
    EXPECT_GT(file._datablocks._data[0]._nameAttributes._count, 0u) << c.name;
    // Every case gives _c0.v at least one parent, so a null result means the links were lost. The
    // list belongs to the caller, who deletes it.
    ReVarCifArray<CifString>* up = file._datablocks._data[0].GetParentsName(CifString("_c0.v"));
    EXPECT_NE(up, nullptr) << c.name;
    delete up;
  }
}

// Where a message is given, it must appear among the errors. Where it is "", the case asks only
// that both reads finish and leave their two blocks.
TEST(CifHostile, DictionaryTablesThatMakeNoSense) {
  struct Case {
    const char* name;
    std::string dictionary;
    std::string data;
    const char* dictionaryMessage;  // a text expected among the dictionary's errors, or ""
    const char* dataMessage;        // a text expected among the data block's errors, or ""
  } cases[] = {
      {"a construct that does not compile",
       "data_h\nloop_\n_item_type_list.code\n_item_type_list.primitive_code\n_item_type_list.construct\n"
       "code char '([a-z'\n" + ItemRows(1, "c") + "_item_type.name '_c0.v'\n_item_type.code code\n",
       "data_x\n_c0.v abc\n", "Regular expression compilation error '' category item_type_list row 0", ""},
      {"a structure of 1000 to the power 9 values",
       std::string("data_h\n") + kTypes + ItemRows(1, "c") +
           "_item_type.name '_c0.v'\n_item_type.code int\n_item_structure.name '_c0.v'\n_item_structure.code big\n"
           "_item_structure.organization rowwise\n"
           "_item_structure_list.code big\n_item_structure_list.dimension 1000\n_item_structure_list.index 9\n",
       "data_x\n_c0.v 5\n", "", ""},
      {"a negative structure index",
       std::string("data_h\n") + kTypes + ItemRows(1, "c") +
           "_item_structure.name '_c0.v'\n_item_structure.code odd\n_item_structure.organization rowwise\n"
           "_item_structure_list.code odd\n_item_structure_list.dimension 3\n_item_structure_list.index -4\n",
       "data_x\n_c0.v 5\n", "", ""},
      {"an enumeration without values and a range without bounds",
       std::string("data_h\n") + kTypes + ItemRows(2, "c") +
           "loop_\n_item_type.name\n_item_type.code\n'_c0.v' code\n'_c1.v' int\n"
           "_item_enumeration.name '_c0.v'\n_item_range.name '_c1.v'\n",
       "data_x\n_c0.v abc\n_c1.v 7\n", "", ""},
      {"an item row without a name and a type without a code",
       std::string("data_h\n") + kTypes + "loop_\n_item.name\n_item.category_id\n? c0\n'_c0.v' c0\n" +
           "loop_\n_item_type.name\n_item_type.code\n'_c0.v' .\n",
       "data_x\n_c0.v abc\n", "Value '' of item_type.code for item '_c0.v' is not recognized", ""},
      {"a type list whose rows lose their constructs",
       "data_h\nloop_\n_item_type_list.code\n_item_type_list.primitive_code\n_item_type_list.construct\n"
       "a char ?\nb char .\nint numb '[0-9]+'\n" + ItemRows(1, "c") + "_item_type.name '_c0.v'\n_item_type.code int\n",
       "data_x\n_c0.v 12\n", "", ""},
      {"names that differ in case only",
       std::string("data_h\n") + kTypes + "loop_\n_item.name\n_item.category_id\n'_C.V' c\n'_c.v' c\n'_c.V' c\n",
       "data_x\n_c.v 1\n", "", ""},
  };
  for (const Case& c : cases) {
    Scratch s;
    CifFile file;
    ReadPair(c.dictionary, c.data, &file, &s);
    ASSERT_EQ(file._datablocks._count, 2u) << c.name;
    // Compares the whole message, not a part of it, so a change of wording in the reader shows up
    // here.
    auto has = [](const ReVarCifArray<CifString>& list, const char* text) {
      for (const std::string& m : Messages(list))
        if (m == text) return true;
      return false;
    };
    if (*c.dictionaryMessage) EXPECT_TRUE(has(file._datablocks._data[0]._errors, c.dictionaryMessage)) << c.name;
    if (*c.dataMessage) EXPECT_TRUE(has(file._datablocks._data[1]._errors, c.dataMessage)) << c.name;
  }
}

// 1000 to the power 9 is 10^27, far beyond 64 bits, so the count cannot be multiplied out and cut
// down afterwards. The data names _c1.v, which this dictionary does not define; the expected 65536
// comes from the dictionary's own structure tables.
TEST(CifHostile, StructuresStayBounded) {
  Scratch s;
  CifFile file;
  ReadPair(std::string("data_h\n") + kTypes + ItemRows(1, "c") +
               "_item_structure.name '_c0.v'\n_item_structure.code big\n_item_structure.organization rowwise\n"
               "_item_structure_list.code big\n_item_structure_list.dimension 1000\n_item_structure_list.index 9\n",
           "data_x\n_c1.v 5\n", &file, &s);
  int i = file._datablocks._data[0]._nameAttributes.GetIndex("_c0.v");
  ASSERT_GE(i, 0);
  EXPECT_EQ(file._datablocks._data[0]._nameAttributes._data[i]._structureNumValue, 1 << 16);
}

// The seed is fixed, so within one build a round number in a failure leads back to the same
// damaged text.
TEST(CifHostile, RandomDamageToADictionary) {
  QFile f(QString::fromStdString(Fixture("dict_mini.dic")));
  // Without this stop an unreadable fixture would leave the text empty, the edit loop would do
  // nothing, and the rounds would test no damage at all.
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const std::string original = f.readAll().toStdString();
  const std::string data =
      "data_x\n_entry.id x\n_cell.entry_id x\n_cell.length_a 5.5(2)\n_cell.angle_alpha ?\n"
      "loop_\n_entity.id\n_entity.type\n1 polymer\n2 water\n"
      "loop_\n_atom_site.id\n_atom_site.label_entity_id\n_atom_site.occupancy\na 1 0.5\nb 3 ?\n";
  // Mostly characters with a meaning in the syntax: quotes, semicolon, comment sign, brackets,
  // white space and the letters of the reserved words. They are drawn one at a time, and "sizeof
  // noise - 1" keeps the closing null out of the draw.
  const char noise[] = "_.'\";\n \t#?()[]\\save_loop_data_0123456789abcXYZ";
  std::mt19937 random(20261213);
  Road reference(Fixture("dict_mini.dic"), "");  // the ddl of every damaged read
  for (int round = 0; round < 150; ++round) {
    std::string text = original;
    int edits = 1 + static_cast<int>(random() % 8);
    // One to eight edits. The test for empty text guards the remainder below, since erasing can
    // use up the text and a remainder by zero is undefined.
    for (int e = 0; e < edits && !text.empty(); ++e) {
      std::size_t at = random() % text.size();
      // The four kinds of damage: cut 1 to 40 characters (erase stops at the end of the text),
      // insert one, overwrite one, or copy up to 199 characters from elsewhere, which can repeat
      // whole tables or headers.
      switch (random() % 4) {
        case 0: text.erase(at, 1 + random() % 40); break;
        case 1: text.insert(at, 1, noise[random() % (sizeof noise - 1)]); break;
        case 2: text[at] = noise[random() % (sizeof noise - 1)]; break;
        default: text.insert(at, text.substr(random() % text.size(), random() % 200)); break;
      }
    }
    Scratch s;
    CifFile file;
    file.ReadFile(s.Copy(DictionaryFolder() + "/ddl_core", "ddl_core").c_str(), nullptr, 1);
    std::string dic = s.Write("damaged.dic", text);
    // A thrown message is recorded with its round and the next round goes on. An exception of
    // another type is not caught here and ends the loop.
    try {
      file.ReadFile(dic.c_str(), file._datablocks._data[0]._datablockName._text, 1);
      // Damage may leave the dictionary without a block. Block 0 is the ddl, so a count above 1
      // shows there is a damaged dictionary to read the data against.
      if (file._datablocks._count > 1) {
        std::string path = s.Write("data.cif", data);
        file.ReadFile(path.c_str(), file._datablocks._data[1]._datablockName._text, 1);
      }
    } catch (const char* thrown) {
      ADD_FAILURE() << "round " << round << " threw " << thrown;
    }
  }
}
