#pragma once
// The data block of an MRC file read straight into the buffer that keeps it.

#include <QFile>
#include <cstdint>

class TMRCFileHeader;

// Reads `values` values of the header's data mode from the file's current position
// into `target`, which has room for `values` floats (twice that for the complex
// modes). One read into the final buffer: float data lands where it stays, narrower
// modes land at the buffer's end and are widened in place front to back, and the byte
// order is reversed in place when the header says so. False when the file gives
// fewer bytes or the mode is not one that is read.
bool ReadMRCValues(QFile& file, const TMRCFileHeader& header, int64_t values, float* target);
