#pragma once
// The program's own TIFF engine: uncompressed images in strips, one directory
// per page.
//
// Writer: six fixed layouts (TiffImageType), written in the host's byte order
// with the header declaring it; the image writers call, in this order,
// CreateTiffFile, WriteTiffDirectory, WriteTiffPalette (layout 3 only),
// WriteTiffStrip (any number of times) and CloseTiffFile. Every step reports
// whether its bytes reached the file, so a full disc is never a success.
//
// Reader: CreateImageFromTiffFile turns one page of a TIFF file of either byte
// order into a float or complex-float TImage. Each call keeps its own state:
// every directory starts from the TIFF defaults, nothing carries from one page
// or one file to the next. Every size, offset and count comes from the file and
// is checked against it before anything is allocated or read.

#include <QString>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "core/RGBColor.h"

class TImage;
class TPalette;

// The layouts the writer knows.
using TiffImageType = int;
constexpr TiffImageType kTiffGrey8 = 1;      // 8-bit grey
constexpr TiffImageType kTiffGrey16 = 2;     // 16-bit grey
constexpr TiffImageType kTiffPalette8 = 3;   // 8-bit with a 256-entry colour map
constexpr TiffImageType kTiffRGB = 4;        // 8-bit RGB
constexpr TiffImageType kTiffFloat = 5;      // 32-bit float
constexpr TiffImageType kTiffComplex = 6;    // (real, imaginary) float pairs

// The 8-byte file header and a 12-byte directory entry, as they lie in memory.
struct TIFFHDR {
  int16_t byteOrder = 0;
  int16_t version = 0;
  int32_t ifdOffset = 0;
};
struct DIRENTRY {
  int16_t tag = 0;
  int16_t type = 0;
  int32_t count = 0;
  uint32_t value = 0;
};

// The pixel size as the resolution tags carry it: pixels per centimetre along
// x and y (ResolutionUnit 3). Zero means uncalibrated: 72 per inch is written
// and nothing is read back.
struct TiffResolution {
  double xPerCm = 0.0, yPerCm = 0.0;
};
// That of an image calibrated in a length (A or nm); zero for any other.
TiffResolution TiffResolutionOf(const TImage& image);

// ---- writer ----
// Opens the path for writing (binary); null when it cannot be created.
FILE* CreateTiffFile(const QString& path);
// Header, one directory (tags ascending) and the two resolutions of the layout
// for a width x height image. False for a layout outside 1..6, sides outside
// 1..32767, a strip too large for 32-bit offsets, or a failed write.
bool WriteTiffDirectory(FILE* file, TiffImageType type, long width, long height,
                        const TiffResolution& resolution = TiffResolution());
// The 768-value colour map of layout 3: 256 reds, 256 greens, 256 blues; entry
// i is colour i (components on 0..65535) for i < count, black beyond.
bool WriteTiffPalette(FILE* file, const RGBColorF* colours, long count);
bool WriteTiffPalette(FILE* file, const TPalette* palette, long count);
// Appends n bytes of pixels (a row, or all of them).
bool WriteTiffStrip(FILE* file, const void* data, long n);
// Flushes and closes; false when anything written since opening failed.
bool CloseTiffFile(FILE* file);
// The byte length of a whole file of the layout (header, directory, resolutions,
// colour map and pixels); 0 for sides or layouts the writer refuses.
uint64_t TiffFileLength(TiffImageType type, long width, long height);

// ---- reader ----
// True with *image set to a new image of the chosen page (the caller's); false,
// with *image untouched, after one message saying why. Several pages: the user
// is asked which one ("Display image on which page of %d"); one outside the
// pages gives false.
bool CreateImageFromTiffFile(const QString& path, TImage** image);
// The same over bytes already in memory (no page question: page is 1-based;
// pageCount, when not null, receives the number of pages). The path is used for
// the info text only.
bool CreateImageFromTiffBytes(const unsigned char* data, size_t size, const QString& path, int page,
                              TImage** image, int* pageCount = nullptr);

// ---- directory builder and 8-bit reading ----
// A directory assembled entry by entry: WriteTiffHeader, CreateTiffIFD,
// AddTiffTag for each entry, WriteTiffIFD. The fixed layouts above do not need it.
struct IFD {
  int16_t count = 0;              // entries added
  int16_t room = 0;               // entries it can take
  std::vector<DIRENTRY> entries;  // owned
  uint32_t nextOffset = 0;
};
// The 8-byte header in the host's byte order, first directory at byte 8.
bool WriteTiffHeader(FILE* file);
// An empty directory with room for n entries (0..4095), owned by the caller; null
// for a count outside that range.
IFD* CreateTiffIFD(short n);
// Appends an entry; a single SHORT value sits in the first two bytes of the value
// field whatever the host's order. False when the directory is full.
bool AddTiffTag(IFD* ifd, short tag, short type, long count, long value);
// The entry count, the entries and a next-directory offset of 0.
bool WriteTiffIFD(FILE* file, const IFD* ifd);

// Maps width x height x samples integer samples (sampleFormat 1, 2 or 4; 8, 16 or
// 32 bits) or float32 samples (sampleFormat 3; only the real parts of (real,
// imaginary) pairs) in place onto bytes 0..255 between their minimum and maximum:
// byte k of data receives value k's. Integers are inverted when black is not
// zero. Values that are all equal give 0 (255 inverted). Other formats: nothing.
void MapDataToLut(unsigned char* data, long width, long height, short sampleFormat, short bitsPerSample,
                  short samplesPerPixel, bool blackIsZero);
// The first page's strips, in the host's byte order, into the caller's buffer of
// `capacity` bytes; grey pages (photometric 0 or 1) are mapped onto bytes by
// MapDataToLut. False after one message when the file cannot be read or the
// strips do not fit the buffer.
bool ReadTiffFile(const QString& path, unsigned char* buffer, size_t capacity);
