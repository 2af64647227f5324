// The microscope record: relativistic wavelengths and interaction constants
// against published values, defaults, the record constructor and copies.

#include <gtest/gtest.h>

#include <cstring>

#include "crystal/TMicroscope.h"
#include "formats/TStrandelDataRec.h"

namespace {

TEST(Microscope, RelativisticWavelengthsAndInteractionConstants) {
  struct Case {
    float kV;
    double lambda;  // A
    double sigma;   // rad / (V A)
  };
  // lambda = h / sqrt(2 m0 e V (1 + e V / 2 m0 c^2)); sigma = 2 pi m e lambda / h^2.
  for (const Case& c : {Case{100, 0.03701, 0.0009244}, Case{200, 0.02508, 0.0007288}, Case{300, 0.01969, 0.0006526}}) {
    TMicroscope m;
    m.SetVoltage(c.kV);
    EXPECT_NEAR(m.wavelength, c.lambda, 0.00001) << c.kV;
    EXPECT_NEAR(m.interactionConstant, c.sigma, 0.000001) << c.kV;
  }
  TMicroscope m;
  m.SetVoltage(200);
  EXPECT_NEAR(m.wavelength, 0.025078041, 1e-8);
}

TEST(Microscope, DefaultsAreACM300At300kV) {
  TMicroscope m;
  EXPECT_EQ(m.name, "CM300");
  EXPECT_FLOAT_EQ(m.voltage, 300.0f);
  EXPECT_FLOAT_EQ(m.wavelength, 0.019686453f);
  EXPECT_FLOAT_EQ(m.interactionConstant, 0.00065272185f);
  EXPECT_FLOAT_EQ(m.convergenceAngle, 0.00015f);
  EXPECT_FLOAT_EQ(m.sphericalAberration, 6.0e6f);
  EXPECT_FLOAT_EQ(m.defocusStart, -600.0f);
  // The stored defaults are what the voltage gives.
  const float lambda = m.wavelength;
  m.Update();
  EXPECT_FLOAT_EQ(m.wavelength, lambda);
  EXPECT_FLOAT_EQ(gMicroscope.voltage, 300.0f);
}

TEST(Microscope, FromAStructureRecordInMillimetresAndMilliradians) {
  TStrandelDataRec record;
  std::strcpy(record.microscopeName, "JEM2200");
  record.voltage = 200;
  record.sphericalAberration = 1.2f;
  record.divergenceAngle = 0.5f;
  record.defocus[0] = -100;
  record.defocus[1] = 100;
  record.defocus[2] = 10;
  record.objectiveAperture = 2.5f;
  TMicroscope m(&record);
  EXPECT_EQ(m.name, "JEM2200");
  EXPECT_FLOAT_EQ(m.sphericalAberration, 12000000.0f);
  EXPECT_FLOAT_EQ(m.convergenceAngle, 0.0005f);
  EXPECT_NEAR(m.wavelength, 0.02508, 0.00001);
  EXPECT_FLOAT_EQ(m.defocusStart, -100.0f);
  EXPECT_FLOAT_EQ(m.defocusStep, 10.0f);
  EXPECT_FLOAT_EQ(m.apertureValue1, 2.5f);
}

TEST(Microscope, WrittenToARecordItComesBackTheSame) {
  TStrandelDataRec source;
  std::strcpy(source.microscopeName, "JEM1400");
  source.voltage = 120;
  source.sphericalAberration = 1.23456f;
  source.divergenceAngle = 0.75f;
  source.microscopeValue3 = 7;
  for (int i = 0; i < 8; ++i) source.imagingValues[i] = 0.5f * float(i + 1);
  source.microscopeValue16 = 0.3f;
  source.objectiveAperture = 2.5f;
  source.objectiveApertureValue2 = 0.25f;
  const float optics[3] = {1, 2, 3}, axis[4] = {0.1f, 0.2f, 0.3f, 0.4f}, defocus[3] = {-200, 200, 20};
  std::memcpy(source.trailerTriple, optics, sizeof optics);
  std::memcpy(source.laueCentreAndOpticAxis, axis, sizeof axis);
  std::memcpy(source.defocus, defocus, sizeof defocus);
  source.trailerScale = 12;
  const TMicroscope m(&source);

  TStrandelDataRec back;
  back.thickness[0] = 77;  // not the microscope's: left alone
  m.WriteTo(back);
  EXPECT_STREQ(back.microscopeName, "JEM1400");
  EXPECT_FLOAT_EQ(back.voltage, 120.0f);
  EXPECT_FLOAT_EQ(back.sphericalAberration, 1.23456f);  // mm again
  EXPECT_FLOAT_EQ(back.divergenceAngle, 0.75f);          // mrad again
  EXPECT_FLOAT_EQ(back.microscopeValue3, 7.0f);
  for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(back.imagingValues[i], source.imagingValues[i]) << i;
  EXPECT_FLOAT_EQ(back.microscopeValue16, 0.3f);
  EXPECT_FLOAT_EQ(back.objectiveAperture, 2.5f);
  EXPECT_FLOAT_EQ(back.objectiveApertureValue2, 0.25f);
  for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(back.trailerTriple[i], optics[i]) << i;
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(back.laueCentreAndOpticAxis[i], axis[i]) << i;
  for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(back.defocus[i], defocus[i]) << i;
  EXPECT_FLOAT_EQ(back.trailerScale, 12.0f);
  EXPECT_FLOAT_EQ(back.thickness[0], 77.0f);
  // And the microscope of that record is the same microscope.
  const TMicroscope again(&back);
  EXPECT_EQ(again.name, m.name);
  EXPECT_FLOAT_EQ(again.wavelength, m.wavelength);
  EXPECT_FLOAT_EQ(again.sphericalAberration, m.sphericalAberration);
  EXPECT_FLOAT_EQ(again.convergenceAngle, m.convergenceAngle);
  EXPECT_FLOAT_EQ(again.lineValue15, m.lineValue15);
}

TEST(Microscope, CopiesCarryEveryFieldButTheAlwaysZeroOne) {
  TMicroscope a;
  a.SetName("Titan");
  a.SetVoltage(80);
  a.lineValue7 = 3;
  a.opticAxisYWide = 0.25;
  a.alwaysZero = 5;  // never set by the program; a copy does not take it
  TMicroscope b(a), c, d(&a);
  c = a;
  for (const TMicroscope* m : {&b, &c, &d}) {
    EXPECT_EQ(m->name, "Titan");
    EXPECT_FLOAT_EQ(m->voltage, 80.0f);
    EXPECT_FLOAT_EQ(m->wavelength, a.wavelength);
    EXPECT_FLOAT_EQ(m->lineValue7, 3.0f);
    EXPECT_EQ(m->opticAxisYWide, 0.25);
    EXPECT_EQ(m->alwaysZero, 0.0);
  }
  a.SetName(QString(100, 'x'));
  EXPECT_EQ(a.name.size(), 63);
}

}  // namespace
