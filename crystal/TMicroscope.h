#pragma once
// TMicroscope: the microscope parameters. Crystals read and write them with their
// structure files, so the class lives with the crystal model; the diffraction
// simulation uses it from above. Least form: default construction, assignment,
// the process-wide instances.

#include <QString>
#include <algorithm>
#include <iterator>

class TMicroscope {
 public:
  QString name;
  double voltage = 200.0;  // accelerating voltage in kV
  // The values a microscope keeps for the microscope line's positions 13, 14
  // and 17 of a structure file; never taken over by assignment.
  double lineValue13 = 0.0;
  double lineValue14 = 0.001;
  double lineValue17 = 0.001;
  // What the slice files write of a microscope: the microscope line's twelve
  // parameters (the first held in Angstrom, the third in radians), defocus
  // start, end and step, the objective aperture, the Laue-circle centre and
  // optic axis, three further values and the last value of the file.
  float lineParameters[12] = {6.0e6f, 20.0f, 2.0e-4f, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  float defocus[3] = {-600.0f, -600.0f, 0.0f};
  float aperture[2] = {1.5f, 0.0f};
  float laueAndOpticAxis[4] = {0, 0, 0, 0};
  float furtherValues[3] = {0, 0, 0};
  float lastValue = 8.0f;

  TMicroscope() = default;
  TMicroscope(const TMicroscope& other) { *this = other; }
  // Copies every parameter except the three line values above.
  TMicroscope& operator=(const TMicroscope& other) {
    if (this != &other) {
      name = other.name;
      voltage = other.voltage;
      std::copy(std::begin(other.lineParameters), std::end(other.lineParameters), lineParameters);
      std::copy(std::begin(other.defocus), std::end(other.defocus), defocus);
      std::copy(std::begin(other.aperture), std::end(other.aperture), aperture);
      std::copy(std::begin(other.laueAndOpticAxis), std::end(other.laueAndOpticAxis), laueAndOpticAxis);
      std::copy(std::begin(other.furtherValues), std::end(other.furtherValues), furtherValues);
      lastValue = other.lastValue;
    }
    return *this;
  }
  ~TMicroscope() = default;
};

// The process-wide microscopes, constructed before main by the crystal model's
// static initialisation and destroyed at exit.
extern TMicroscope gGlobalMicroscope;
extern TMicroscope gPreferenceMicroscope;
