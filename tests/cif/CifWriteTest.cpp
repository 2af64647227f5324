// The writer: what it writes reads back to the same model, for an mmCIF entry,
// a small-molecule file and the dictionaries, and the value forms that used to
// lose data (rounded reals, ";" lines, failed checks, folded uncertainties).
#include <gtest/gtest.h>

#include <QFile>
#include <algorithm>
#include <sstream>
#include <string>

#include "cif/CifFile.h"
#include "cif/CifFileIo.h"
#include "cif/CifMessages.h"
#include "cif/CifNumber.h"
#include "tests/cif/CifDictTestSupport.h"

using namespace cifdict;
using Strings = std::vector<std::string>;

namespace {
// Everything of a block's data: categories with their items and values. The
// reader's own offset column (which records where a save frame stood) is left out.
std::string Model(CifDataBlock& b) {
  std::ostringstream os;
  os << "block " << Text(b._datablockName) << "\n";
  for (unsigned int c = 0; c < b._categories._count; ++c) {
    CifCategory& category = b._categories[c];
    os << "category " << Text(category._categoryName) << " order " << category._order << " keys "
       << Lines(category._keys).size() << "\n";
    for (unsigned int i = 0; i < category._items._count; ++i) {
      CifDataItem& item = category._items[i];
      if (Text(item._keyword) == "file_offset") continue;
      os << " item " << Text(item._name) << " type " << item._dataType << ":";
      for (unsigned int r = 0; r < item._itemValues._count; ++r) {
        CifItemValue& v = item._itemValues[r];
        os << " [" << v._status << "," << v._dataType << "," << Text(v._valueText);
        if (v._status == kCifPresent && v._dataType == kCifReal) os << "," << v._value.realVal;
        if (v._status == kCifPresent && v._dataType == kCifInteger) os << "," << v._value.intVal;
        os << "]";
      }
      os << "\n";
    }
  }
  return os.str();
}

std::string ReadAll(const std::string& path) {
  QFile f(QString::fromStdString(path));
  f.open(QIODevice::ReadOnly);
  return f.readAll().toStdString();
}

// Reads text from memory without a dictionary, writes its blocks and reads them back.
struct RoundTrip {
  Scratch scratch;
  CifFile first, second;
  std::string written;
  explicit RoundTrip(const std::string& text, int check = 0) {
    EXPECT_EQ(first.ReadBuffer(text.data(), text.size(), "in.cif", nullptr, check), 1);
    std::string out = scratch.Path("out.cif");
    EXPECT_EQ(first.WriteFile("in.cif", out.c_str(), 'w', 0, 0, nullptr, nullptr), 1);
    written = ReadAll(out);
    EXPECT_EQ(second.ReadBuffer(written.data(), written.size(), "in.cif", nullptr, check), 1) << written;
  }
  std::string Before(unsigned int i = 0) { return Model(first._datablocks._data[i]); }
  std::string After(unsigned int i = 0) { return Model(second._datablocks._data[i]); }
};

std::string FixtureText(const std::string& name) { return ReadAll(Fixture(name)); }
}  // namespace

TEST(CifWrite, AnMmCifEntryAndASmallMoleculeFileReadBackIdentical) {
  // Without a dictionary the CIF 1 loops read too, each as the category of
  // the words its names share.
  for (const char* name : {"write_entry.cif", "write_cod.cif", "road_small.cif"}) {
    RoundTrip t(FixtureText(name));
    ASSERT_EQ(t.first._datablocks._count, t.second._datablocks._count) << name;
    EXPECT_EQ(Lines(t.first._datablocks._data[0]._errors), Strings{}) << name;
    EXPECT_EQ(t.Before(), t.After()) << name << "\n" << t.written;
  }
  RoundTrip cod(FixtureText("write_cod.cif"));
  EXPECT_EQ(Column(cod.second._datablocks._data[0], "atom_site", "_atom_site_occupancy"),
            (Strings{"1", "1", "1", "1", "0.5"}));
}

// A matrix value of a category of one row is written after its name, element
// by element, and reads back whole; a short one is reported and the items
// after it still read.
TEST(CifWrite, NonLoopedMatrixValuesReadBack) {
  const std::string text =
      "data_r\n_entry.id E1\n_cell.entry_id E1\n_cell.length_a 5.0\n_cell.matrix 1 0 0 0 1 0 0 0 -1\n";
  Road road(Fixture("dict_mini.dic"), text, 1);
  ASSERT_EQ(road.data, 1);
  EXPECT_EQ(Lines(road.Data()._errors), Strings{});
  CifItemValue* matrix = nullptr;
  ASSERT_EQ(ItemOf(road.Data(), "cell", "matrix")->GetItemValue(0, &matrix), kCifPresent);
  ASSERT_TRUE(matrix->IsStructured());
  ASSERT_EQ(matrix->_value.arrayVal->_count, 9u);
  EXPECT_EQ(Text(matrix->_value.arrayVal->_data[8]._valueText), "-1");
  std::string before = Model(road.Data());
  // A second read comes from the parse cache, matrix values and all.
  const char* dictionary = road.Dictionary()._datablockName._text;
  road.file.DeleteDataBlock(2);
  ASSERT_EQ(road.file.ReadFile(road.scratch.Path("data.cif").c_str(), dictionary, 1), 1);
  EXPECT_EQ(Model(road.Data()), before);
  ASSERT_EQ(ItemOf(road.Data(), "cell", "matrix")->GetItemValue(0, &matrix), kCifPresent);
  ASSERT_TRUE(matrix->IsStructured());
  ASSERT_EQ(matrix->_value.arrayVal->_count, 9u);
  EXPECT_EQ(Text(matrix->_value.arrayVal->_data[8]._valueText), "-1");
  std::string out = road.scratch.Path("out.cif");
  ASSERT_EQ(road.file.WriteDataBlock(out.c_str(), 'w', "r", 0, 0, nullptr, nullptr), 1);
  road.file.DeleteDataBlock(2);
  ASSERT_EQ(road.file.ReadFile(out.c_str(), dictionary, 1), 1);
  EXPECT_EQ(Lines(road.Data()._errors), Strings{}) << ReadAll(out);
  EXPECT_EQ(Model(road.Data()), before) << ReadAll(out);

  Road shortMatrix(Fixture("dict_mini.dic"),
                   "data_r\n_entry.id E1\n_cell.entry_id E1\n_cell.matrix 1 0 0\n_cell.length_a 5.0\n", 1);
  Strings errors = Lines(shortMatrix.Data()._errors);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("(line 5)] Datablock(r) \"Number of item values does not match"), std::string::npos)
      << errors[0];
  EXPECT_EQ(Column(shortMatrix.Data(), "cell", "length_a"), Strings{"5.0"});
}

// The road of the program: the dictionaries, then files against them. An mmCIF
// entry and a small-molecule file (its CIF 1 names resolved through the
// dictionary's aliases) are written and read back against the dictionary;
// then both dictionaries are written and read back as a new road.
TEST(CifWrite, AgainstTheDictionariesEntriesAndTheDictionariesThemselvesReadBackIdentical) {
  Scratch scratch;
  CifFile file;
  ReadProgramDictionaries(scratch, file);
  if (HasFatalFailure()) return;
  const char* dictionary = file._datablocks._data[1]._datablockName._text;
  for (const char* name : {"write_entry.cif", "write_cod.cif"}) {
    std::string in = scratch.Copy(Fixture(name), name);
    ASSERT_EQ(file.ReadFile(in.c_str(), dictionary, 1), 1) << name;
    unsigned int last = file._datablocks._count - 1;
    std::string before = Model(file._datablocks._data[last]);
    std::string out = scratch.Path(std::string("out-") + name);
    ASSERT_EQ(file.WriteFile(in.c_str(), out.c_str(), 'w', 0, 0, nullptr, nullptr), 1);
    file.DeleteDataBlock(static_cast<int>(last));
    ASSERT_EQ(file.ReadFile(out.c_str(), dictionary, 1), 1) << name;
    EXPECT_EQ(Model(file._datablocks._data[last]), before) << name << "\n" << ReadAll(out);
    file.DeleteDataBlock(static_cast<int>(last));
  }
  std::string ddlOut = scratch.Path("ddl_out"), mmcifOut = scratch.Path("mmcif_out");
  ASSERT_EQ(file.WriteDataBlock(ddlOut.c_str(), 'w', file._datablocks._data[0]._datablockName._text, 0, 0, nullptr,
                                nullptr),
            1);
  ASSERT_EQ(file.WriteDataBlock(mmcifOut.c_str(), 'w', dictionary, 0, 0, nullptr, nullptr), 1);
  CifFile again;
  ASSERT_EQ(again.ReadFile(ddlOut.c_str(), nullptr, 1), 1);
  ASSERT_EQ(again.ReadFile(mmcifOut.c_str(), again._datablocks._data[0]._datablockName._text, 1), 1);
  EXPECT_EQ(Model(again._datablocks._data[0]), Model(file._datablocks._data[0]));
  EXPECT_EQ(Model(again._datablocks._data[1]), Model(file._datablocks._data[1]));
  EXPECT_EQ(Lines(again._datablocks._data[1]._errors), Strings{});
}

TEST(CifWrite, ValueFormsThatReadBack) {
  struct Case {
    const char* name;
    std::string value;
    std::string expectedForm;  // a piece of the written text
  } cases[] = {
      {"78 characters quoted", std::string(78, 'a'), "'aaaa"},
      {"79 characters a text field", std::string(79, 'b'), ";\nbbbb"},
      {"single quote", "it's", ";\nit's\n;"},
      {"double quote", "say \"x\"", ";\nsay"},
      {"blanks quoted", "two words", "'two words'"},
      {"line beginning with a semicolon", "first\n;second\nthird", ";>\\\n>first\n>;second\n>third\n;"},
      {"leading semicolon", ";x\ny", ";>\\\n>;x\n>y\n;"},
      {"a question mark as text", "?", "'?'"},
      {"a full stop as text", ".", "'.'"},
      {"a reserved word as text", "data_x", "'data_x'"},
      {"empty text", "", "''"},
      {"long line kept whole", std::string(200, 'c') + " " + std::string(50, 'd'), std::string(200, 'c') + " d"},
      {"trailing line feed", "a\n", ";\na\n\n;"},
  };
  for (const Case& c : cases) {
    CifFile file;
    std::string text = "data_v\n_a.id 1\n_a.t x\n";
    ASSERT_EQ(file.ReadBuffer(text.data(), text.size(), "v.cif", nullptr, 0), 1);
    CifDataItem* item = ItemOf(file._datablocks._data[0], "a", "t");
    CifItemValue v(kCifText, 1, kCifPresent, c.value.c_str());
    v._valueText = CifString(c.value.data(), static_cast<unsigned int>(c.value.size()), 1);
    item->_itemValues._data[0].Copy(v);
    Scratch s;
    std::string out = s.Path("v.out");
    ASSERT_EQ(file.WriteDataBlock(out.c_str(), 'w', "v", 0, 0, nullptr, nullptr), 1);
    std::string written = ReadAll(out);
    EXPECT_NE(written.find(c.expectedForm), std::string::npos) << c.name << "\n" << written;
    CifFile back;
    ASSERT_EQ(back.ReadBuffer(written.data(), written.size(), "v.cif", nullptr, 0), 1) << c.name;
    EXPECT_EQ(Column(back._datablocks._data[0], "a", "t"), Strings{c.value}) << c.name << "\n" << written;
    EXPECT_EQ(ItemOf(back._datablocks._data[0], "a", "t")->_itemValues._data[0]._status, kCifPresent) << c.name;
  }
}

TEST(CifWrite, NumbersAreNeverRoundedAndFailedValuesKeepTheirText) {
  CifFile file;
  std::string text = "data_n\nloop_\n_n.id\n_n.r\n1 1.0e-7\n2 0.125\n3 ?\n4 .\n";
  ASSERT_EQ(file.ReadBuffer(text.data(), text.size(), "n.cif", nullptr, 0), 1);
  CifDataItem* r = ItemOf(file._datablocks._data[0], "n", "r");
  r->_dataType = kCifReal;
  // Numbers made in memory have no text: the shortest exact form is written.
  CifItemValue tiny(1e-7), three(3.0), third(1.0 / 3.0);
  r->_itemValues._data[0].Copy(tiny);
  r->_itemValues._data[1].Copy(three);
  r->_itemValues._data[2].Copy(third);
  CifItemValue failed(kCifText, 1, kCifPresent, "monoclinc");
  failed._status = kCifNotInEnumeration;
  ItemOf(file._datablocks._data[0], "n", "id")->_itemValues._data[3].Copy(failed);
  Scratch s;
  std::string out = s.Path("n.out");
  ASSERT_EQ(file.WriteDataBlock(out.c_str(), 'w', "n", 0, 0, nullptr, nullptr), 1);
  std::string written = ReadAll(out);
  CifFile back;
  ASSERT_EQ(back.ReadBuffer(written.data(), written.size(), "n.cif", nullptr, 0), 1);
  CifDataItem* b = ItemOf(back._datablocks._data[0], "n", "r");
  ASSERT_EQ(b->_itemValues._count, 4u);
  EXPECT_EQ(std::stod(Text(b->_itemValues._data[0]._valueText)), 1e-7) << written;
  EXPECT_EQ(std::stod(Text(b->_itemValues._data[1]._valueText)), 3.0);
  EXPECT_EQ(std::stod(Text(b->_itemValues._data[2]._valueText)), 1.0 / 3.0);
  EXPECT_EQ(b->_itemValues._data[3]._status, kCifNotAppropriate);
  EXPECT_EQ(Column(back._datablocks._data[0], "n", "id")[3], "monoclinc");
}

TEST(CifWrite, ResultCodes) {
  CifFile file;
  std::string text = "data_c\n_a.x 1\n";
  ASSERT_EQ(file.ReadBuffer(text.data(), text.size(), "c.cif", nullptr, 0), 1);
  Scratch s;
  std::string out = s.Path("c.out");
  EXPECT_EQ(file.WriteFile("c.cif", out.c_str(), 'x', 0, 0, nullptr, nullptr), kCifBadMode);
  EXPECT_EQ(file.WriteDataBlock(out.c_str(), 'w', "nothere", 0, 0, nullptr, nullptr), kCifNoDatablock);
  EXPECT_FALSE(QFile::exists(QString::fromStdString(out)));
  EXPECT_EQ(file.WriteFile("c.cif", nullptr, 'w', 0, 0, nullptr, nullptr), kCifCannotOpen);
  // A folder that does not exist: the write fails and says so.
  std::string lost = s.Path("no/such/folder/c.out");
  CifCapture capture;
  EXPECT_EQ(file.WriteFile("c.cif", lost.c_str(), 'w', 0, 0, nullptr, nullptr), kCifCannotWrite);
  EXPECT_NE(capture.Text().find("can not be written"), std::string::npos);
  // Appending adds a second copy.
  ASSERT_EQ(file.WriteFile("c.cif", out.c_str(), 'w', 0, 0, nullptr, nullptr), 1);
  ASSERT_EQ(file.WriteFile("c.cif", out.c_str(), 'A', 0, 0, nullptr, nullptr), 1);
  EXPECT_EQ(ReadAll(out), "data_c\n_a.x\t  '1'  \n#\ndata_c\n_a.x\t  '1'  \n#\n");
}

// An uncertainty kept in a column of its own is folded in units of the
// value's last digit, so that reading the text gives the same uncertainty.
TEST(CifWrite, FoldedUncertaintiesReadBack) {
  struct Case {
    const char* value;
    double esd;
    const char* written;
  } cases[] = {
      {"1.5", 0.25, "1.50(25)"},
      {"52.34", 0.003, "52.340(3)"},
      {"1230", 40, "1230(40)"},
      {"0.5", 0.5, "0.5(5)"},
  };
  for (const Case& c : cases) {
    CifFile file;
    std::string text = "data_u\n_cell.id 1\n_cell.a " + std::string(c.value) + "\n_cell.a_esd 0\n";
    ASSERT_EQ(file.ReadBuffer(text.data(), text.size(), "u.cif", nullptr, 0), 1);
    CifCategory* cell = CategoryOf(file._datablocks._data[0], "cell");
    CifDataItem* a = ItemOf(file._datablocks._data[0], "cell", "a");
    CifDataItem* esd = ItemOf(file._datablocks._data[0], "cell", "a_esd");
    a->_dataType = kCifReal;
    CifItemValue number(kCifReal, 1, kCifPresent, c.value), uncertainty(c.esd);
    a->_itemValues._data[0].Copy(number);
    esd->_dataType = kCifReal;
    esd->_itemValues._data[0].Copy(uncertainty);
    // The dictionary's relations: a_esd is the uncertainty of a.
    CifRelatedItem toEsd, toValue;
    toEsd.itemIndex = cell->GetIndex("a_esd");
    toEsd.functionCode = CifString("associated_esd", 1);
    toValue.itemIndex = cell->GetIndex("a");
    toValue.functionCode = CifString("associated_value", 1);
    a->_itemRelated.Append(toEsd);
    esd->_itemRelated.Append(toValue);
    Scratch s;
    std::string out = s.Path("u.out");
    ASSERT_EQ(file.WriteDataBlock(out.c_str(), 'w', "u", 0, 0, nullptr, nullptr), 1);
    std::string written = ReadAll(out);
    EXPECT_NE(written.find(std::string("_cell.a\t   ") + c.written + "\n"), std::string::npos) << written;
    EXPECT_EQ(written.find("a_esd"), std::string::npos) << written;  // folded, not a column
    double units = 0;
    ASSERT_EQ(CifEsdFromText(c.written, &units), 1);
    EXPECT_NEAR(units, c.esd, 1e-12) << c.written;
  }
}
