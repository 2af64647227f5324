// The crystal's own microscope: taken from the structure record it was read
// from (the default otherwise), kept by copies, and written back to a
// structure file together with the file's other simulation values.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstring>
#include <memory>

#include "crystal/TCrystal.h"
#include "crystal/TMicroscope.h"
#include "formats/TStrandelDataRec.h"
#include "tests/common/TestSupport.h"
#include "tests/crystal/CrystalTestSupport.h"

using namespace crystaltest;

namespace {

// Follows a microscope from the text of a structure file into a crystal, through copying and
// replacement, and back out to a file that is parsed again. The record holds the values in the
// file's units and the crystal in its own, so reading and saving each convert, and the tests
// compare both sides. Saved() parses the text that was really written, so the checks see the file
// and not the crystal's memory.
const char kSilicon120kV[] =
    "Silicon\n227\n5.431 5.431 5.431 90 90 90\n1.5\n0 0 1\n1 1\n1 1\n1 Si1 0 0 0\n"
    "JEM1400 1.2000 20.00 0.5000 0.00 0.00 0.00 0.00 0.00 0.00 0.00 0.00 0.0000 0.010000 0 0.00 0.010000\n"
    "120\n0 0\n50,150,10\nNO\n-600\n1.5 0\n 0 0 0 0\nx,y,z\n";

// Returns null when the text does not parse, so callers assert the pointer before they use it.
std::unique_ptr<TCrystal> Silicon120kV() {
  EnsureElementTable();
  TStrandelDataRec record(kSilicon120kV, kStructureFile);
  if (!record.valid) return nullptr;
  return std::make_unique<TCrystal>(&record);
}

// The record of a structure file the crystal writes.
std::unique_ptr<TStrandelDataRec> Saved(TCrystal& crystal) {
  // The directory and the file in it are deleted when this function returns, so the whole text is
  // read into memory and parsed before that.
  QTemporaryDir dir;
  QString path = dir.filePath("saved.at");
  if (!crystal.SaveAsStructureFile(path)) return nullptr;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return nullptr;
  const QByteArray text = file.readAll();
  auto record = std::make_unique<TStrandelDataRec>(text.constData(), kStructureFile);
  return record->valid ? std::move(record) : nullptr;
}

TEST(CrystalMicroscope, ReadFromTheRecordOrTheDefault) {
  auto crystal = Silicon120kV();
  ASSERT_TRUE(crystal);
  const TMicroscope& m = crystal->Microscope();
  EXPECT_EQ(m.name, "JEM1400");
  EXPECT_FLOAT_EQ(m.voltage, 120.0f);
  // The relativistic electron wavelength at 120 kV, in Angstrom.
  EXPECT_NEAR(m.wavelength, 0.033492, 4e-6);
  // The file gives 1.2000 in millimetres; one millimetre is 1e7 Angstrom, which makes 12000000.
  EXPECT_FLOAT_EQ(m.sphericalAberration, 12000000.0f);
  // 0.5000 mrad in the file becomes 0.0005 rad.
  EXPECT_FLOAT_EQ(m.convergenceAngle, 0.0005f);

  TCrystal plain;
  EXPECT_EQ(plain.Microscope().name, "CM300");
  EXPECT_FLOAT_EQ(plain.Microscope().voltage, 300.0f);
  EXPECT_FLOAT_EQ(plain.Microscope().convergenceAngle, 0.00015f);
}

TEST(CrystalMicroscope, ACopyKeepsTheMicroscopeAndSavesTheSameBlock) {
  auto crystal = Silicon120kV();
  ASSERT_TRUE(crystal);
  TCrystal copy(crystal.get());
  EXPECT_EQ(copy.Microscope().name, "JEM1400");
  EXPECT_FLOAT_EQ(copy.Microscope().voltage, 120.0f);
  EXPECT_FLOAT_EQ(copy.Microscope().wavelength, crystal->Microscope().wavelength);
  crystal.reset();  // the copy owns what it keeps
  auto saved = Saved(copy);
  ASSERT_TRUE(saved);
  EXPECT_STREQ(saved->microscopeName, "JEM1400");
  EXPECT_FLOAT_EQ(saved->voltage, 120.0f);
  // 1.5 and 50,150,10 stand on lines of their own in the source text, outside the microscope line.
  // They reach the second file only if the copy took them over as well.
  EXPECT_FLOAT_EQ(saved->gMax, 1.5f);
  EXPECT_FLOAT_EQ(saved->thickness[0], 50.0f);
  EXPECT_FLOAT_EQ(saved->thickness[1], 150.0f);
  EXPECT_FLOAT_EQ(saved->thickness[2], 10.0f);
}

TEST(CrystalMicroscope, ASetMicroscopeIsWrittenAndTheFilesOtherValuesStay) {
  struct Case {
    const char* name;
    bool fromFile;
  };
  for (const Case& c : {Case{"read from a file", true}, Case{"made without one", false}}) {
    // The second crystal has no record behind it, so its save shows the values that are filled in
    // when there is no file to take them from.
    auto crystal = c.fromFile ? Silicon120kV() : MakeCrystal(Cell{5.431, 5.431, 5.431, 90, 90, 90}, 227, {{14, 0, 0, 0}});
    ASSERT_TRUE(crystal) << c.name;
    TMicroscope m;
    m.SetName("Titan");
    m.SetVoltage(80);
    m.sphericalAberration = 1.0e7f;  // 1 mm
    m.convergenceAngle = 0.002f;     // 2 mrad
    m.defocusStart = -300;
    m.defocusEnd = 300;
    m.defocusStep = 25;
    crystal->SetMicroscope(m);
    EXPECT_FLOAT_EQ(crystal->Microscope().voltage, 80.0f) << c.name;

    auto saved = Saved(*crystal);
    ASSERT_TRUE(saved) << c.name;
    EXPECT_STREQ(saved->microscopeName, "Titan") << c.name;
    EXPECT_FLOAT_EQ(saved->voltage, 80.0f) << c.name;
    // Saving undoes the unit changes of reading: 1.0e7 Angstrom is written as 1 mm, and 0.002 rad
    // as 2 mrad.
    EXPECT_FLOAT_EQ(saved->sphericalAberration, 1.0f) << c.name;
    EXPECT_FLOAT_EQ(saved->divergenceAngle, 2.0f) << c.name;
    EXPECT_FLOAT_EQ(saved->defocus[0], -300.0f) << c.name;
    EXPECT_FLOAT_EQ(saved->defocus[1], 300.0f) << c.name;
    EXPECT_FLOAT_EQ(saved->defocus[2], 25.0f) << c.name;
    // What the microscope does not carry stays the file's, or the defaults.
    EXPECT_FLOAT_EQ(saved->gMax, c.fromFile ? 1.5f : 2.0f) << c.name;
    EXPECT_FLOAT_EQ(saved->thickness[2], c.fromFile ? 10.0f : 0.0f) << c.name;
    if (!c.fromFile) EXPECT_NEAR(saved->trailerVector[0], 5.431, 1e-4) << "the cell lengths on the matrix line";
    // Read back, the crystal carries the same microscope.
    TCrystal back(saved.get());
    EXPECT_EQ(back.Microscope().name, "Titan") << c.name;
    EXPECT_FLOAT_EQ(back.Microscope().wavelength, crystal->Microscope().wavelength) << c.name;
    EXPECT_FLOAT_EQ(back.Microscope().convergenceAngle, 0.002f) << c.name;
  }
}

}  // namespace
