// The microscope record: defaults, the record constructor, copies and the
// relativistic wavelength and interaction constant.

#include "crystal/TMicroscope.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <QByteArray>

#include "formats/TStrandelDataRec.h"

TMicroscope gMicroscope;

namespace {

// CODATA 2018: h, e and c are exact by definition of the SI; m0 is measured.
constexpr double kPlanck = 6.62607015e-34;           // J s
constexpr double kElementaryCharge = 1.602176634e-19;  // C
constexpr double kSpeedOfLight = 299792458.0;         // m / s
constexpr double kElectronMass = 9.1093837015e-31;    // kg

}  // namespace

double TMicroscope::WavelengthFor(double kV) {
  // lambda = h / sqrt(2 m0 e U (1 + e U / (2 m0 c^2))), U in volts.
  const double eU = kElementaryCharge * kV * 1000.0;
  const double p2 = 2.0 * kElectronMass * eU * (1.0 + eU / (2.0 * kElectronMass * kSpeedOfLight * kSpeedOfLight));
  return kPlanck / std::sqrt(p2) * 1e10;
}

double TMicroscope::InteractionConstantFor(double lambda) {
  // sigma = 2 pi m e lambda / h^2 with the relativistic mass m = m0 gamma, and
  // gamma = sqrt(1 + (h / (m0 c lambda))^2) follows from the wavelength itself.
  const double metres = lambda * 1e-10;
  const double compton = kPlanck / (kElectronMass * kSpeedOfLight);
  const double mass = kElectronMass * std::sqrt(1.0 + (compton * compton) / (metres * metres));
  const double perVoltMetre = 2.0 * M_PI * mass * kElementaryCharge * metres / (kPlanck * kPlanck);
  return perVoltMetre * 1e-10;  // rad / (V A)
}

TMicroscope::TMicroscope() : TListener(nullptr) {}

TMicroscope::TMicroscope(TStrandelDataRec* r) : TListener(nullptr) {
  // Every field the record does not give is 0.
  lineValue2 = 0;
  sphericalAberration = 0;
  std::fill(std::begin(unused5), std::end(unused5), 0.0f);
  lastLineValue = 0;
  convergenceAngle = 0;
  apertureValue1 = 0;
  defocusStart = defocusEnd = 0;
  name.clear();
  if (!r) {
    SetVoltage(0);
    return;
  }
  SetName(QString::fromLatin1(r->microscopeName,
                              static_cast<int>(::strnlen(r->microscopeName, sizeof r->microscopeName))));
  // The record keeps the microscope line in file order: Cs (mm), value 2,
  // convergence (mrad), values 4 to 11, then values 12 on.
  sphericalAberration = r->sphericalAberration * 1.0e7f;
  lineValue2 = r->microscopeValue3;
  convergenceAngle = r->divergenceAngle * 0.001f;
  lineValue4 = r->imagingValues[0];
  lineValue5 = r->imagingValues[1];
  lineValue6 = r->imagingValues[2];
  lineValue7 = r->imagingValues[3];
  lineValue8 = r->imagingValues[4];
  lineValue9 = r->imagingValues[5];
  lineValue10 = r->imagingValues[6];
  lineValue11 = r->imagingValues[7];
  lineValue15 = r->microscopeValue16 * 1.0e7f;
  apertureValue1 = r->objectiveAperture;
  apertureValue2 = r->objectiveApertureValue2;
  opticsValue1 = r->trailerTriple[0];
  opticsValue2 = r->trailerTriple[1];
  opticsValue3 = r->trailerTriple[2];
  laueCircleCenterX = r->laueCentreAndOpticAxis[0];
  laueCircleCenterY = r->laueCentreAndOpticAxis[1];
  opticAxisX = r->laueCentreAndOpticAxis[2];
  opticAxisY = r->laueCentreAndOpticAxis[3];
  opticAxisXWide = opticAxisX;
  opticAxisYWide = opticAxisY;
  lastLineValue = r->trailerScale;
  defocusStart = r->defocus[0];
  defocusEnd = r->defocus[1];
  defocusStep = r->defocus[2];
  SetVoltage(r->voltage);
}

void TMicroscope::WriteTo(TStrandelDataRec& r) const {
  const QByteArray latin = name.toLatin1().left(static_cast<int>(sizeof r.microscopeName) - 1);
  std::memset(r.microscopeName, 0, sizeof r.microscopeName);
  std::memcpy(r.microscopeName, latin.constData(), static_cast<size_t>(latin.size()));
  // Back to millimetres and milliradians in double, so that a value read from a
  // file comes back as the file gave it.
  r.sphericalAberration = static_cast<float>(sphericalAberration / 1.0e7);
  r.microscopeValue3 = lineValue2;
  r.divergenceAngle = static_cast<float>(convergenceAngle * 1000.0);
  r.imagingValues[0] = lineValue4;
  r.imagingValues[1] = lineValue5;
  r.imagingValues[2] = lineValue6;
  r.imagingValues[3] = lineValue7;
  r.imagingValues[4] = lineValue8;
  r.imagingValues[5] = lineValue9;
  r.imagingValues[6] = lineValue10;
  r.imagingValues[7] = lineValue11;
  r.microscopeValue16 = static_cast<float>(lineValue15 / 1.0e7);
  r.objectiveAperture = apertureValue1;
  r.objectiveApertureValue2 = apertureValue2;
  r.trailerTriple[0] = opticsValue1;
  r.trailerTriple[1] = opticsValue2;
  r.trailerTriple[2] = opticsValue3;
  r.laueCentreAndOpticAxis[0] = laueCircleCenterX;
  r.laueCentreAndOpticAxis[1] = laueCircleCenterY;
  r.laueCentreAndOpticAxis[2] = opticAxisX;
  r.laueCentreAndOpticAxis[3] = opticAxisY;
  r.trailerScale = lastLineValue;
  r.defocus[0] = defocusStart;
  r.defocus[1] = defocusEnd;
  r.defocus[2] = defocusStep;
  r.voltage = voltage;
}

TMicroscope::TMicroscope(TMicroscope* other) : TListener(nullptr) {
  if (other) *this = *other;
}

TMicroscope::TMicroscope(const TMicroscope& other) : TListener(nullptr) { *this = other; }

TMicroscope& TMicroscope::operator=(const TMicroscope& o) {
  if (this == &o) return *this;
  static_cast<TMicroscopeParameters&>(*this) = o;
  alwaysZero = 0;
  return *this;
}

TMicroscope::~TMicroscope() = default;

void TMicroscope::SetVoltage(float kV) {
  voltage = kV;
  Update();
}

void TMicroscope::Update() {
  // A voltage that gives no wavelength (0 or negative) leaves 0, never NaN.
  const double v = voltage;
  if (!(v > 0)) {
    wavelength = 0;
    interactionConstant = 0;
    return;
  }
  const double lambda = WavelengthFor(v);
  wavelength = static_cast<float>(lambda);
  interactionConstant = static_cast<float>(InteractionConstantFor(lambda));
}

void TMicroscope::SetName(const QString& text) { name = text.left(kNameSize - 1); }

void DisplayMicroscope(TMicroscope&) {}
void ReadMicroscope(TMicroscope&) {}
