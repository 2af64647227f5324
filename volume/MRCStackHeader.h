#pragma once
// The MRC header functions of stacks: building the header a stack is written
// with, checking a header against its file before anything is read, and the
// labels that mark a series of STEM images taken at a series of scattering
// angles.

#include <QString>
#include <cstdint>

class TImageStack;
class TMRCFileHeader;

// The three labels of a STEM series.
extern const char kSTEMLabelMaker[];
extern const char kSTEMLabelTitle[];

// The header of a stack from its first slice and slice count: mode 2 or 4,
// cell from the first slice's calibration (nm written as Angstrom), cell z 1,
// the first slice's standard deviation, and the STEM labels for a STEM stack.
// False, header untouched, for an empty stack.
bool MakeMRCStackHeader(TImageStack* stack, TMRCFileHeader& header);

// Checks a header that Read accepted against a file of fileLength bytes:
// sizes above 0, a data mode this program reads, the extended header and all
// the data inside the file. False after a message naming the file; otherwise
// *dataStart is the byte where the data begins.
bool CheckMRCHeader(const TMRCFileHeader& header, const QString& path, int64_t fileLength, int64_t* dataStart);

// True when the labels mark a STEM series (at least two labels in use, the
// first two as written here). The wavelength label, when present and
// readable, then sets the default microscope's wavelength.
bool RecogniseSTEMLabels(const TMRCFileHeader& header);

// Writes the STEM labels (word 56 = 3) with the default microscope's wavelength.
void SetSTEMLabels(TMRCFileHeader& header);
