#pragma once
// The 1024-byte header of an MRC file (MRC2014): single images, stacks and
// volumes all read and write through it. The bytes are kept in host order
// after Read; the map identifier and the machine stamp stay as they were.
// Stamp 0x44 0x44 marks little-endian data, 0x11 0x11 big-endian; without
// either, or when the sizes and mode misfit the file in the stamp's order,
// the order in which they fit wins.

#include <QString>
#include <cstddef>
#include <cstdint>

class TImage;

class TMRCFileHeader {
 public:
  static constexpr int kSize = 1024;
  static constexpr int32_t kVersion = 20140;

  // True after Read when the file's byte order differs from the host's.
  bool swap = false;
  unsigned char header[kSize];

  // Cell angles 90, axes 1 2 3, space group 1, "MAP ", the host's stamp, nversion.
  TMRCFileHeader();
  // One image as one section: mode 2 (real) or 4 (complex), cell from the
  // calibration (nm written as Angstrom), statistics of the pixels, which
  // are also stored in the image.
  explicit TMRCFileHeader(TImage* image);

  // Reads and normalises a file's header. False after "Unable to open %s"
  // when the file does not open, silently when it holds fewer than 1024 bytes.
  bool Read(const QString& path);
  // The same on bytes already in memory (no message). With the file's length
  // (-1: unknown) the byte order is the one in which the sizes and the mode
  // fit the file when the stamp's order does not.
  bool ReadBytes(const unsigned char* bytes, size_t size, int64_t fileLength = -1);

  // Word n (1-based) as integer or float.
  int32_t Int(int word) const;
  float Float(int word) const;
  void SetInt(int word, int32_t value);
  void SetFloat(int word, float value);

  int32_t nx() const { return Int(1); }
  int32_t ny() const { return Int(2); }
  int32_t nz() const { return Int(3); }
  int32_t mode() const { return Int(4); }
  float cellX() const { return Float(11); }
  float cellY() const { return Float(12); }
  float cellZ() const { return Float(13); }
  int32_t extendedHeaderSize() const { return Int(24); }
  int32_t labelCount() const { return Int(56); }
  // Label i (0..9), up to its first NUL.
  QByteArray Label(int i) const;
  void SetLabel(int i, const char* text);

  // Bytes one value takes in a data mode (complex modes: both parts); 0 for a
  // mode that is not read.
  static int ModeBytes(int32_t mode);
  static bool ModeIsComplex(int32_t mode) { return mode == 3 || mode == 4; }
  // The host's stamp: 0x44 0x44 0 0 little-endian, 0x11 0x11 0 0 big-endian.
  static void HostStamp(unsigned char stamp[4]);

 private:
  void Normalise(int64_t fileLength);
};

// Converts `count` values of an MRC data mode (already in host order) into
// floats (complex modes: count pairs into 2 x count floats). False for a
// mode that is not read.
bool ConvertMRCData(const unsigned char* source, int32_t mode, size_t count, float* target);
// Reverses the byte order of `count` values of a mode in place.
void SwapMRCData(unsigned char* data, int32_t mode, size_t count);
