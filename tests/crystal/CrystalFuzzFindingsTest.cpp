// Inputs the fuzz harnesses (fuzz/) found faults with, opened as File > Open does,
// under the suite's sanitizers.
#include <gtest/gtest.h>

#include <memory>

#include "crystal/TCrystal.h"
#include "crystal/TCrystalFromRecord.h"
#include "tests/common/TestSupport.h"

namespace {

// An XYZ coordinate of 3e32 A: the crystal's view origin and screen positions were
// converted to int out of range, which is undefined (clang's UBSan stops there; the
// file also seeds fuzz_open_xyz, whose build is clang's). Now the file opens, or is
// refused with a message; the rounding itself is checked in CoreNumerics.
TEST(CrystalFuzzFindings, AnAtomFarBeyondAnyCellOpensWithoutUndefinedConversions) {
  std::unique_ptr<TCrystal> crystal(FromDocument(TestDataDir("crystal") + "/huge-coordinate.xyz"));
  if (!crystal) {
    EXPECT_FALSE(ScriptedMessages().messages().empty());
    return;
  }
  crystal->SetCenter();
  SUCCEED();
}

}  // namespace
