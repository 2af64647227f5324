// The crystal's info record.
#include <gtest/gtest.h>

#include <string>

#include "formats/TCrystalInfo.h"
#include "tests/common/TestSupport.h"

// Builds the crystal text record from a string, shows it through a base pointer so that the call
// must reach the status line, and checks that a second text replaces the first.
TEST(TCrystalInfo, ShowWritesItsTextToTheStatusLine) {
  TCrystalInfo info("Crystal NaCl Zone = [0,0,1]");
  EXPECT_TRUE(info.crystalRecord);
  EXPECT_EQ(info.owner, nullptr);  // set only when attached to an object
  TObjectInfo* base = &info;
  base->Show();  // through the base, as objects call it
  const auto status = ScriptedMessages().texts(TUserMessageKind::Status);
  ASSERT_EQ(status.size(), 1u);
  EXPECT_EQ(status[0], QStringLiteral("Crystal NaCl Zone = [0,0,1]"));
}

TEST(TCrystalInfo, TextIsBoundedAndReplaceable) {
  const std::string longText(300, 'a');
  TCrystalInfo info(longText.c_str());
  // 300 letters go in and 255 come out.
  EXPECT_EQ(std::string(info.text), std::string(255, 'a'));
  info.Set("Crystal Si Zone = [1,1,0]");
  EXPECT_STREQ(info.text, "Crystal Si Zone = [1,1,0]");
  // Null clears the text, as it does in the constructor below.
  info.Set(nullptr);
  EXPECT_STREQ(info.text, "");
  TCrystalInfo empty(nullptr);
  EXPECT_STREQ(empty.text, "");
}
