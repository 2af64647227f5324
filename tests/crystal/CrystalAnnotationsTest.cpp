// Connector records of a structure file's "Annotations" section read back
// onto a crystal: styles, defaults, ignored lines and checked indices.

#include <gtest/gtest.h>

#include "core/FourCC.h"
#include "crystal/TLineConnect.h"
#include "tests/common/TestSupport.h"
#include "tests/crystal/CrystalTestSupport.h"

using namespace crystaltest;

namespace {

std::unique_ptr<TCrystal> Copper() { return MakeCrystal({3.61, 3.61, 3.61, 90, 90, 90}, 225, {{29, 0, 0, 0}}); }

int ConnectorCount(TCrystal& crystal) {
  return crystal.objectList ? crystal.objectList->NumberOfObjectsOfType(FourCC("LnCn")) : 0;
}

TLineConnect* Newest(TCrystal& crystal) {
  return crystal.objectList ? dynamic_cast<TLineConnect*>(crystal.objectList->GetObjectOfType(FourCC("LnCn"))) : nullptr;
}

// "i j P Q" with the Cartesian positions of records i and j.
QString Record(TCrystal& crystal, int i, int j, const char* tail) {
  TVector p(crystal.viewAtoms[i].x, crystal.viewAtoms[i].y, crystal.viewAtoms[i].z, 0);
  TVector q(crystal.viewAtoms[j].x, crystal.viewAtoms[j].y, crystal.viewAtoms[j].z, 0);
  crystal.ConvertFromRelativeABCCoordinatesToXYZCoordinates(p);
  crystal.ConvertFromRelativeABCCoordinatesToXYZCoordinates(q);
  return QString::asprintf("TLineConnect:\t%d %d %f,%f,%f\t%f,%f,%f%s\n", i, j, p.x, p.y, p.z, q.x, q.y, q.z, tail);
}

TEST(Annotations, FullRecordGivesATubeInItsOwnStyle) {
  auto crystal = Copper();
  crystal->addAnnotations("Pellum Structure File\n...\nAnnotations:\n" + Record(*crystal, 0, 1, " 1 1 0 0.1 1.5"));
  ASSERT_EQ(ConnectorCount(*crystal), 1);
  TLineConnect* connector = Newest(*crystal);
  ASSERT_NE(connector, nullptr);
  EXPECT_EQ(connector->style.type, 1);
  EXPECT_TRUE(connector->style.transparent);
  EXPECT_FALSE(connector->style.polygonMesh);
  EXPECT_FLOAT_EQ(connector->style.lineWidth, 0.1f);
  EXPECT_FLOAT_EQ(connector->style.tubeRelativeRadius, 1.5f);
  ASSERT_TRUE(connector->hasFirstAtom && connector->hasSecondAtom);
  // Nearest neighbours of fcc copper: a / sqrt(2).
  EXPECT_NEAR(connector->distance, 3.61 / std::sqrt(2.0), 1e-3);
}

TEST(Annotations, IndicesAloneGiveADefaultConnector) {
  auto crystal = Copper();
  crystal->connectorStyle.type = 1;  // not what a bare record gets
  crystal->addAnnotations("Annotations:\nTLineConnect:\t2 3\n");
  ASSERT_EQ(ConnectorCount(*crystal), 1);
  TLineConnect* connector = Newest(*crystal);
  EXPECT_EQ(connector->style.type, 0);
  EXPECT_EQ(connector->firstAtom.viewIndex, 2);
  EXPECT_EQ(connector->secondAtom.viewIndex, 3);
}

TEST(Annotations, OnlyValidConnectorRecordsCount) {
  struct Case {
    const char* name;
    const char* text;
    int connectors;
  };
  const Case cases[] = {
      {"no section", "TLineConnect:\t0 1\n", 0},
      {"lower case keyword", "Annotations:\ntlineconnect:\t0 1\n", 0},
      {"other record", "Annotations:\nTCoordinationShape:\t0 1\n", 0},
      {"one index", "Annotations:\nTLineConnect:\t1\n", 0},
      {"negative first", "Annotations:\nTLineConnect:\t-1 2\n", 0},
      {"negative second", "Annotations:\nTLineConnect:\t1 -2147483648\n", 0},
      {"past the records", "Annotations:\nTLineConnect:\t1 4\n", 0},
      {"huge", "Annotations:\nTLineConnect:\t2147483647 0\n", 0},
      {"blank lines and indents", "Annotations:\r\n\n   TLineConnect:\t0 1\r\n\n  TLineConnect:\t2 3", 2},
  };
  for (const Case& c : cases) {
    auto crystal = Copper();
    crystal->addAnnotations(c.text);
    EXPECT_EQ(ConnectorCount(*crystal), c.connectors) << c.name;
  }
}

TEST(Annotations, LongLinesAreReadInPiecesWithoutOverrun) {
  auto crystal = Copper();
  // 300 characters of one word, then a record: the tail of the long line is
  // read as a line of its own and ignored.
  QString text = "Annotations:\n" + QString(300, 'X') + "\nTLineConnect:\t0 2\n";
  crystal->addAnnotations(text);
  EXPECT_EQ(ConnectorCount(*crystal), 1);
  QString split = "Annotations:\n" + QString(255, 'Y') + "TLineConnect:\t0 1\n";
  auto other = Copper();
  other->addAnnotations(split);
  EXPECT_EQ(ConnectorCount(*other), 1);  // the 256th character starts the next line
}

TEST(Annotations, RecordsJoinTheListNewestFirst) {
  auto crystal = Copper();
  crystal->addAnnotations("Annotations:\nTLineConnect:\t0 1\nTLineConnect:\t2 3\n");
  ASSERT_EQ(ConnectorCount(*crystal), 2);
  EXPECT_EQ(Newest(*crystal)->firstAtom.viewIndex, 2);
}

}  // namespace
