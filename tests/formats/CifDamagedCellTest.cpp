// A CIF file whose cell is missing or unreadable is refused with a message
// that names the item; no structure opens in a cell the file never gave.
#include <gtest/gtest.h>

#include <string>

#include "formats/AtomData.h"
#include "formats/CifImport.h"
#include "formats/TStrandelDataRec.h"
#include "tests/common/TestSupport.h"
#include "tests/formats/CifImportFixture.h"
#include "tests/formats/CifTestFiles.h"

namespace {

class CifDamagedCellTest : public CifImportFixture {
};

// The rock salt file with one line replaced (or removed, for an empty replacement).
std::string RockSaltWith(const std::string& line, const std::string& replacement) {
  std::string text = ciftest::kRockSalt;
  std::size_t at = text.find(line);
  if (at == std::string::npos) return std::string();
  std::size_t end = text.find('\n', at);
  text.replace(at, end + 1 - at, replacement.empty() ? std::string() : replacement + "\n");
  return text;
}

// The rock salt file without any cell item.
std::string NoCell() {
  std::string text = ciftest::kRockSalt;
  for (std::size_t at; (at = text.find("_cell_")) != std::string::npos;) text.erase(at, text.find('\n', at) + 1 - at);
  return text;
}

}  // namespace

TEST_F(CifDamagedCellTest, EachDamagedCellIsRefusedNamingItsItem) {
  struct Case {
    const char* name;
    std::string text;
    const char* said;  // a part of the message
    const char* item;  // the item it names
  } cases[] = {
      {"comma decimal", RockSaltWith("_cell_length_a", "_cell_length_a 4,5870"), "\"4,5870\"", "length_a"},
      {"nan", RockSaltWith("_cell_length_b", "_cell_length_b nan"), "\"nan\"", "length_b"},
      {"inf", RockSaltWith("_cell_angle_beta", "_cell_angle_beta inf"), "\"inf\"", "angle_beta"},
      {"a word", RockSaltWith("_cell_length_c", "_cell_length_c five"), "\"five\"", "length_c"},
      {"a cut uncertainty", RockSaltWith("_cell_length_a", "_cell_length_a 5.6402(3"), "\"5.6402(3\"", "length_a"},
      {"missing length", RockSaltWith("_cell_length_c", ""), "gives no value for", "_cell.length_c"},
      {"unknown length", RockSaltWith("_cell_length_a", "_cell_length_a ?"), "gives no value for", "_cell.length_a"},
      {"no cell at all", NoCell(), "gives no value for", "_cell.length_a, _cell.length_b, _cell.length_c"},
  };
  for (const Case& c : cases) {
    ASSERT_FALSE(c.text.empty()) << c.name;
    ScriptedMessages().clear();
    TStrandelDataRec r(c.text.c_str(), kCIFFile);
    EXPECT_FALSE(r.valid) << c.name;
    EXPECT_EQ(r.atomCount, 0) << c.name;
    ASSERT_FALSE(ScriptedMessages().messages().empty()) << c.name;
    const QString said = ScriptedMessages().messages().back();
    EXPECT_TRUE(said.contains(QLatin1String(c.said))) << c.name << ": " << said.toStdString();
    EXPECT_TRUE(said.contains(QLatin1String(c.item))) << c.name << ": " << said.toStdString();
  }
}

TEST_F(CifDamagedCellTest, AWholeCellWithUncertaintiesStillReads) {
  TStrandelDataRec r(ciftest::kRockSalt, kCIFFile);
  ASSERT_TRUE(r.valid);
  EXPECT_FLOAT_EQ(r.a, 5.6402f);
  EXPECT_FLOAT_EQ(r.gamma, 90.0f);
  EXPECT_TRUE(ScriptedMessages().messages().empty());

  // An angle left out is the dictionary's 90 degrees, not a fault.
  const std::string noGamma = RockSaltWith("_cell_angle_gamma", "");
  TStrandelDataRec g(noGamma.c_str(), kCIFFile);
  ASSERT_TRUE(g.valid);
  EXPECT_FLOAT_EQ(g.gamma, 90.0f);
}
