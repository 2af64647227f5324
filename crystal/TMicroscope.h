#pragma once
// TMicroscope: the microscope parameters. Crystals read and write them with their
// structure files, so the class lives with the crystal model; the diffraction
// simulation uses it from above. Least form: default construction, assignment,
// the process-wide instances.

#include <QString>

class TMicroscope {
 public:
  QString name;
  double voltage = 200.0;  // accelerating voltage in kV
  // The values a microscope keeps for the microscope line's positions 13, 14
  // and 17 of a structure file; never taken over by assignment.
  double lineValue13 = 0.0;
  double lineValue14 = 0.001;
  double lineValue17 = 0.001;

  TMicroscope() = default;
  TMicroscope(const TMicroscope& other) { *this = other; }
  // Copies every parameter except the three line values above.
  TMicroscope& operator=(const TMicroscope& other) {
    if (this != &other) {
      name = other.name;
      voltage = other.voltage;
    }
    return *this;
  }
  ~TMicroscope() = default;
};

// The process-wide microscopes, constructed before main by the crystal model's
// static initialisation and destroyed at exit.
extern TMicroscope gGlobalMicroscope;
extern TMicroscope gPreferenceMicroscope;
