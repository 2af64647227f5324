// The DNA analysis of a PDB entry as it opens: the Dickerson-Drew dodecamer
// 1BNA (CGCGAATTCGCG, P 21 21 21; tests/crystal/data) is one duplex of two
// strands with 12 Watson-Crick pairs. Packed into its cell it would be four
// duplexes cut at the cell's faces.
#include <gtest/gtest.h>

#include <memory>

#include "crystal/TCrystal.h"
#include "crystal/TCrystalFromRecord.h"
#include "dna/DnaAnalysis.h"
#include "formats/AtomData.h"
#include "tests/common/TestSupport.h"

namespace {

TEST(DnaDepositedEntry, DodecamerHasTwoStrandsAndTwelvePairs) {
  LoadAtomData();
  std::unique_ptr<TCrystal> crystal(FromDocument(TestDataDir("crystal") + QStringLiteral("/1bna.pdb")));
  ASSERT_NE(crystal, nullptr);
  ASSERT_EQ(crystal->ViewAtomCount(), 559);

  crystal->AnalyseDNAstructure();
  const DnaAnalysis record = dnaAnalysisForObject(crystal.get(), crystal->viewAtoms.get(), crystal->ViewAtomCount());
  EXPECT_EQ(record.componentCount, 2);  // one backbone per strand
  EXPECT_EQ(record.sugarAtomSets.size(), 24);
  EXPECT_EQ(record.baseNames.size(), 24);
  const QList<TDnaBasePairGroup>& pairs = crystal->basePairGroups;
  int watsonCrick = 0;
  for (const TDnaBasePairGroup& pair : pairs) watsonCrick += pair.name == "A-T" || pair.name == "G-C";
  EXPECT_EQ(watsonCrick, 12);
  EXPECT_EQ(pairs.size(), 12);
}

}  // namespace
