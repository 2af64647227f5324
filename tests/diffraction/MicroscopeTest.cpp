// The microscope record: relativistic wavelengths and interaction constants
// against published values, defaults, the record constructor and copies.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "crystal/TMicroscope.h"
#include "formats/TStrandelDataRec.h"

namespace {

// CODATA 2018 (h, e, c exact; m0 measured), written out here on their own.
constexpr double kH = 6.62607015e-34, kE = 1.602176634e-19, kC = 299792458.0, kM0 = 9.1093837015e-31;

// lambda = h / p with (p c)^2 = (e U)^2 + 2 e U m0 c^2, in A.
double CodataWavelength(double kV) {
  const double eU = kE * kV * 1e3;
  const double pc = std::sqrt(eU * eU + 2 * eU * kM0 * kC * kC);
  return kH * kC / pc * 1e10;
}

// sigma = 2 pi m e lambda / h^2 with m = m0 + e U / c^2, in rad / (V A).
double CodataInteractionConstant(double kV) {
  const double m = kM0 + kE * kV * 1e3 / (kC * kC);
  return 2 * M_PI * m * kE * (CodataWavelength(kV) * 1e-10) / (kH * kH) * 1e-10;
}

TEST(Microscope, RelativisticWavelengthsAndInteractionConstants) {
  for (double kV : {80.0, 100.0, 120.0, 200.0, 300.0, 1000.0}) {
    SCOPED_TRACE(testing::Message() << kV << " kV");
    const double lambda = CodataWavelength(kV), sigma = CodataInteractionConstant(kV);
    EXPECT_NEAR(TMicroscope::WavelengthFor(kV), lambda, 1e-9 * lambda);
    EXPECT_NEAR(TMicroscope::InteractionConstantFor(lambda), sigma, 1e-9 * sigma);
    // Stored in single precision: within 1e-6 of the exact values.
    TMicroscope m;
    m.SetVoltage(float(kV));
    EXPECT_NEAR(m.wavelength, lambda, 1e-6 * lambda);
    EXPECT_NEAR(m.interactionConstant, sigma, 1e-6 * sigma);
  }
  // Published wavelengths (A, to their last digit) and interaction constants
  // (rad / (V A), to their last digit).
  const struct {
    double kV, lambda, lambdaDigit, sigma, sigmaDigit;
  } published[] = {{80, 0.0417572, 1e-7, 0, 0},        {120, 0.0334922, 1e-7, 0, 0},
                   {1000, 0.0087192, 1e-7, 0, 0},      {100, 0.03701, 1e-5, 0.0009244, 1e-7},
                   {200, 0.02508, 1e-5, 0.0007288, 1e-7}, {300, 0.01969, 1e-5, 0.0006526, 1e-7}};
  for (const auto& c : published) {
    SCOPED_TRACE(testing::Message() << c.kV << " kV");
    EXPECT_NEAR(CodataWavelength(c.kV), c.lambda, c.lambdaDigit / 2);
    TMicroscope m;
    m.SetVoltage(float(c.kV));
    EXPECT_NEAR(m.wavelength, c.lambda, c.lambdaDigit / 2);
    if (c.sigma > 0) EXPECT_NEAR(m.interactionConstant, c.sigma, c.sigmaDigit / 2);
  }
  // The rounded constants once used gave 0.025078041 A at 200 kV, 5e-5 short.
  TMicroscope m;
  m.SetVoltage(200);
  EXPECT_NEAR(m.wavelength, 0.02507934, 1e-8);
}

TEST(Microscope, DefaultsAreACM300At300kV) {
  TMicroscope m;
  EXPECT_EQ(m.name, "CM300");
  EXPECT_FLOAT_EQ(m.voltage, 300.0f);
  EXPECT_NEAR(m.wavelength, CodataWavelength(300), 1e-6 * CodataWavelength(300));
  EXPECT_NEAR(m.interactionConstant, CodataInteractionConstant(300), 1e-6 * CodataInteractionConstant(300));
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
