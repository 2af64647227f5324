#pragma once
// TMicroscope: the electron-microscope parameters a crystal carries with its
// structure files: the accelerating voltage with the wavelength and interaction
// constant derived from it, the convergence semi-angle, the spherical aberration,
// the defocus series and the further imaging values of the file's microscope
// block (carried unchanged; nothing here interprets them). The crystal reads and
// writes it, so the class lives with the crystal model; the diffraction
// simulation uses it from above.

#include <QString>

#include "core/TCommander.h"

struct TStrandelDataRec;

// The parameters, copied as a whole (a copy never takes alwaysZero: see TMicroscope).
struct TMicroscopeParameters {
  static constexpr int kNameSize = 64;  // at most 63 characters are kept

  QString name = QStringLiteral("CM300");
  float voltage = 300.0f;                // kV
  float wavelength = 0.019687489f;       // A, from the voltage
  float lineValue2 = 20.0f;
  float lineValue4 = 0, lineValue5 = 0;
  float lineValue8 = 0, lineValue9 = 0;
  float lineValue6 = 0, lineValue7 = 0;
  float unused1[2] = {0, 0};
  float sphericalAberration = 6.0e6f;    // A (0.6 mm)
  float unused2[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  float lineValue10 = 0, lineValue11 = 0;
  float unused3[2] = {0, 0};
  float lineValue15 = 0;                 // A
  float unused4[6] = {0, 0, 0, 0, 0, 0};
  float convergenceAngle = 0.00015f;     // rad
  float apertureValue2 = 0, apertureValue1 = 1.5f;
  float opticsValue1 = 0, opticsValue2 = 0, opticsValue3 = 0;
  float laueCircleCenterX = 0, laueCircleCenterY = 0;
  float opticAxisX = 0, opticAxisY = 0;
  float unused5[3] = {0, 0.001f, 0.001f};
  double alwaysZero = 0;                 // never copied; stays 0
  float lastLineValue = 8;
  float interactionConstant = 0.00065261614f;  // rad / (V A), from the voltage
  float defocusStart = -600, defocusEnd = -600, defocusStep = 0;  // A
  double unused6[4] = {0, 0, 0, 0};
  double opticAxisXWide = 0, opticAxisYWide = 0;
  double unused7[2] = {0, 0};
};

class TMicroscope : public TListener, public TMicroscopeParameters {
 public:
  // "CM300" at 300 kV with the defaults above.
  TMicroscope();
  // From a structure-file record: the fields the record gives, the wavelength
  // and interaction constant from its voltage, everything else 0.
  explicit TMicroscope(TStrandelDataRec* record);
  // The way back: puts every field the record constructor takes into the
  // record, in the file's units, leaving the record's other values alone.
  void WriteTo(TStrandelDataRec& record) const;
  explicit TMicroscope(TMicroscope* other);
  TMicroscope(const TMicroscope& other);
  // Copies every field except alwaysZero (the listener base is not copied).
  TMicroscope& operator=(const TMicroscope& other);
  virtual ~TMicroscope();

  // Stores the voltage (kV) and derives the wavelength and interaction constant.
  virtual void SetVoltage(float kV);
  virtual void Edit() {}
  // Derives the wavelength and interaction constant again from the stored voltage.
  void Update();
  // Keeps at most 63 characters.
  void SetName(const QString& text);

  // Relativistic electron wavelength (A) and interaction constant (rad / (V A)),
  // from the CODATA 2018 constants.
  static double WavelengthFor(double kV);
  static double InteractionConstantFor(double lambda);
};

void DisplayMicroscope(TMicroscope& microscope);
void ReadMicroscope(TMicroscope& microscope);

// gMicroscope: a default microscope nothing reads; gGlobalMicroscope: the one
// of the structure file read last; gPreferenceMicroscope: the one slicing copies.
extern TMicroscope gMicroscope;
extern TMicroscope gGlobalMicroscope;
extern TMicroscope gPreferenceMicroscope;
