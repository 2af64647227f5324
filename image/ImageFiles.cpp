// Reading image files: dispatcher, open dialog, raw, EBN and MRC readers.
#include "image/ImageFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <cmath>
#include <cstring>
#include <new>
#include <stdexcept>
#include <vector>

#include "core/ByteCursor.h"
#include "core/LargeArrays.h"
#include "core/TFile.h"
#include "core/UserMessages.h"
#include "image/TDM3File.h"
#include "image/TSerFile.h"
#include "image/TiffFile.h"
#include "image/ImageRaw.h"
#include "image/TImage.h"
#include "image/TMRCFileHeader.h"

// Turns a file path into images: the suffix picks a reader, and the result is a new TImage that
// the caller owns, or null. The raw, EBN and MRC readers test the sizes a file claims against its
// real length before they allocate pixels. The dialog and open functions are built on that same
// dispatcher and add the choice of a file or the display of what was read. The raw dialog, the MRC
// stack and volume openers and the HDF5 inspector are reached through function pointers set from
// outside; each is tested for null before its call. The gImport values carry the settings of one
// raw import to the next.
ImageDataType gImportImageDataType = kUInt16Data;
int32_t gImportImageWidth = 1024;
int32_t gImportImageHeight = 1024;
float gImportImageAngle = 90.0f;
int32_t gImportImageOffset = 0;
bool gImportImageSwapBytes = false;
int32_t gImportImageFileSize = 0;

namespace {

RawImportDialogRunner gRawImportDialog = nullptr;
MRCOpenChooser gMRCOpenChooser = nullptr;
MRCSectionsOpener gMRCStackOpener = nullptr;
MRCSectionsOpener gMRCVolumeOpener = nullptr;
HDF5Inspector gHDF5Inspector = nullptr;

void SayNotAvailable(const QString& what) {
  PutMessage(QStringLiteral("%1 needs a part of the program that this version does not have yet.").arg(what));
}

// Stores the folder under the settings key that AskAndRead uses as its starting directory, so the
// next open dialog begins where the last file was.
void RememberFolder(const QString& path) {
  const QString folder = QFileInfo(path).absolutePath();
  QSettings().setValue(QStringLiteral("images/opendirectory"), folder);
  gTheScriptFilePath = folder;
}

QString FileName(const QString& path) { return QFileInfo(path).fileName(); }

// Takes 64-bit sides so that a caller can test values before narrowing them to int or multiplying
// them.
bool SidesFit(int64_t w, int64_t h) { return w >= 1 && h >= 1 && w <= TImage::kMaxSide && h <= TImage::kMaxSide; }

// A new image of w x h, null (after saying so) when memory runs out.
TImage* NewImage(int w, int h, ImageDataType type, float angle = 90.0f) {
  try {
    return new TImage(w, h, nullptr, angle, type);
  } catch (const std::bad_alloc&) {
    // Only running out of memory is reported here. Sides or a type the constructor refuses also
    // end in null, but without a message, so callers just pass the null on.
    PutMessage(QStringLiteral("Out of memory: an image of %1 x %2 pixels does not fit.").arg(w).arg(h));
  } catch (const std::invalid_argument&) {
  }
  return nullptr;
}

// Uses the name the image has at the time of the call; both callers set the file path first. An
// image named a of 1024 x 512 gives the three lines "Image: a", "Width=1024" and "Height=512".
void SetImageInfo(TImage* image) {
  const QByteArray info = QStringLiteral("Image: %1\nWidth=%2\nHeight=%3")
                              .arg(image->name)
                              .arg(image->width)
                              .arg(image->height)
                              .toUtf8();
  image->SetInfo(info.constData());
}

}  // namespace

void SetRawImportDialogRunner(RawImportDialogRunner runner) { gRawImportDialog = runner; }
RawImportDialogRunner GetRawImportDialogRunner() { return gRawImportDialog; }
void SetMRCOpenChooser(MRCOpenChooser chooser) { gMRCOpenChooser = chooser; }
MRCOpenChooser GetMRCOpenChooser() { return gMRCOpenChooser; }
void SetMRCStackOpener(MRCSectionsOpener opener) { gMRCStackOpener = opener; }
MRCSectionsOpener GetMRCStackOpener() { return gMRCStackOpener; }
void SetMRCVolumeOpener(MRCSectionsOpener opener) { gMRCVolumeOpener = opener; }
MRCSectionsOpener GetMRCVolumeOpener() { return gMRCVolumeOpener; }
void SetHDF5Inspector(HDF5Inspector inspector) { gHDF5Inspector = inspector; }
HDF5Inspector GetHDF5Inspector() { return gHDF5Inspector; }

// ---- dispatcher ----

TImage* ReadImageFromFile(const QString& path) {
  // For callers that want one image: whatever else the file held is collected and deleted here,
  // and only the first image is handed over.
  std::vector<TImage*> others;
  TImage* image = ReadImageFromFile(path, &others);
  for (TImage* other : others) delete other;
  return image;
}

TImage* ReadImageFromFile(const QString& path, std::vector<TImage*>* others) {
  // Only the text after the last dot counts, in lower case: "map.old.MRC" gives "mrc".
  const QString suffix = QFileInfo(path).suffix().toLower();
  QString p = path;
  TImage* image = nullptr;
  // A large image's pixels are mostly the process's fresh memory, whose pages
  // are cleared at their first touch: on every core, not on this one alone.
  LargeArraysTouchedInParts inParts;
  // A suffix needs only to contain the text, so "tiff" is taken by "tif" and "hdf5" by "hdf". The
  // first matching branch wins, which makes the order of the tests matter for a suffix that
  // contains two of them.
  auto has = [&suffix](const char* text) { return suffix.contains(QLatin1String(text)); };
  if (has("dat") || has("raw") || has("wav")) {
    try {
      image = ImportRawFile(p);
    } catch (const char* reason) {
      // The reader's own QFile is gone once it has thrown, so the file is opened again just to get
      // the system's reason for the message.
      QFile file(p);
      file.open(QIODevice::ReadOnly);
      PutMessage(QString::fromLatin1(reason), file.errorString());
    }
  } else if (has("tif")) {
    image = ImportTiffFile(p);
  } else if (has("dm3")) {
    image = ImportGatanDM3File(p, others);
  } else if (has("ebn")) {
    image = ImportEBNFile(p);
  } else if (has("mrc")) {
    image = ImportMRCFile(p);
  } else if (has("ser")) {
    image = ImportSERFile(p, others);
  } else if (has("emd") || has("hdf") || has("h5")) {
    // The inspector takes over the file and gives nothing back, so image stays null on this path
    // even when a window opened. A null result therefore does not prove a failure.
    if (gHDF5Inspector)
      gHDF5Inspector(p);
    else
      SayNotAvailable(QStringLiteral("HDF5 inspection of %1").arg(FileName(p)));
  } else if (has("dm4")) {
    PutMessage(QStringLiteral("%1 is a DM4 file, which Quarvel does not read. Save it as DM3 and open that.")
                   .arg(FileName(p)));
  } else if (has("emi")) {
    PutMessage(QStringLiteral("%1 describes a series only; its images are in the .ser file beside it. Open that.")
                   .arg(FileName(p)));
  } else {
    PutMessage(QStringLiteral("Quarvel reads no image from %1: it knows no image file ending in \"%2\".")
                   .arg(FileName(p), QFileInfo(p).suffix()));
  }
  // Runs whether or not an image came out, so the folder of an unreadable file is remembered too.
  RememberFolder(path);
  return image;
}

namespace {

// With others null the caller wants a single image, and any further ones are deleted here. A
// cancelled dialog gives null without a message.
TImage* AskAndRead(std::vector<TImage*>* others) {
  TFileDialogRequest request;
  request.caption = QStringLiteral("Open Image File");
  request.directory = QSettings().value(QStringLiteral("images/opendirectory"), QDir::homePath()).toString();
  request.filter = QStringLiteral(
      "Image Files (*.dat *.ebn *.tif *.tiff *.mrc *.dm3 *.raw *.ser *.wav *.bin *.emd *.hdf *.h5 *.hdf5)");
  const QString path = GetOpenFileName(request);
  if (path.isEmpty()) return nullptr;
  // A trial opening, so that a file that cannot be opened is reported with the system's reason
  // before any reader is chosen.
  QFile test(path);
  if (!test.open(QIODevice::ReadOnly)) {
    PutMessage(QStringLiteral("Unable to open file"), test.errorString());
    return nullptr;
  }
  test.close();
  RememberFolder(path);
  std::vector<TImage*> dropped;
  // The dispatcher gets a real list in both cases. When the caller supplied one, dropped stays
  // empty and the loop below does nothing.
  TImage* image = ReadImageFromFile(path, others ? others : &dropped);
  for (TImage* other : dropped) delete other;
  return image;
}

}  // namespace

// The value of the argument is not used; the bool serves to select this overload, which asks for
// the file instead of taking a path.
TImage* ReadImageFromFile(bool) { return AskAndRead(nullptr); }

TImage* ImportImage() { return ReadImageFromFile(true); }

namespace {

// Shows what a read gave; slices and sections are shown by their stack or
// volume. True when at least one image is on screen.
bool ShowReadImages(TImage* first, std::vector<TImage*>& images) {
  // The first image goes to the front so that it is displayed before the others. From here on the
  // list covers all images of the read, and those that cannot be shown are deleted below while
  // their pointers stay in it, so callers must not use the list afterwards.
  images.insert(images.begin(), first);
  bool said = false;
  bool shown = false;
  for (TImage* image : images) {
    // An image that already has a window needs no second Display; it counts as shown.
    if (image->window) {
      image->modified = false;
      shown = true;
      continue;
    }
    if (!image->Display(nullptr, nullptr)) {
      // One message is enough for the whole file: if three images fail to display, the user is
      // told once and all three are deleted.
      if (!said) SayNotAvailable(QStringLiteral("Showing images"));
      said = true;
      delete image;
      continue;
    }
    // Cleared after Display, so that a flag set while displaying does not remain on a freshly read
    // image.
    image->modified = false;
    shown = true;
  }
  return shown;
}

}  // namespace

void OpenImage() {
  std::vector<TImage*> images;
  TImage* first = AskAndRead(&images);
  if (first) ShowReadImages(first, images);
}

// Uses the same "contains" test as the dispatcher, so a format added there needs an entry here
// too. The dm4 and emi suffixes are listed although no image is read from them: the dispatcher
// answers them with a message that says what to open instead.
bool IsImageFileName(const QString& path) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  if (suffix.isEmpty()) return false;
  // Raw data (dat, raw, wav) is left out: its layout must be asked for.
  for (const char* known : {"tif", "dm3", "ebn", "mrc", "ser", "emd", "hdf", "h5", "dm4", "emi"})
    if (suffix.contains(QLatin1String(known))) return true;
  return false;
}

bool OpenImagePath(const QString& path) {
  QFile test(path);
  if (!test.open(QIODevice::ReadOnly)) {
    PutMessage(QStringLiteral("Unable to open file"), test.errorString());
    return false;
  }
  test.close();
  std::vector<TImage*> images;
  TImage* first = ReadImageFromFile(path, &images);
  if (!first) {
    // Without a first image ShowReadImages is not called, so any other images must be freed here.
    for (TImage* other : images) delete other;
    return false;
  }
  return ShowReadImages(first, images);
}

TImage* ImportTiffFile(const QString& path) {
  QString p = path;
  TImage* image = nullptr;
  // The file path is set only when the reader reports success and also delivered an image.
  if (CreateImageFromTiffFile(p, &image) && image) image->SetFilePath(p);
  return image;
}

TImage* ImportHDFFile(const QString&) { return nullptr; }
TImage* FSReadImageTiffFile(const QString&) { return nullptr; }

// ---- raw ----

TImage* ImportRawFile(const QString& path) {
  QFile file(path);
  // Unlike the other readers here, this one throws a C string when the file cannot be opened. The
  // dispatcher catches it and shows it; any other caller must catch const char* as well.
  if (!file.open(QIODevice::ReadOnly)) throw "Unable to open file";
  if (!gRawImportDialog) {
    SayNotAvailable(QStringLiteral("Importing raw images"));
    return nullptr;
  }
  const qint64 length = file.size();
  RawImageFileRecord record;
  record.name = QFileInfo(path).completeBaseName();
  // The record's length is a 32-bit field, so a 3 GB file is shown to the dialog as 2147483647
  // bytes. The checks further down use the 64-bit length instead.
  record.fileLength = length > INT32_MAX ? INT32_MAX : int32_t(length);
  record.width = gImportImageWidth;
  record.height = gImportImageHeight;
  record.headerOffset = gImportImageOffset;
  record.angle = gImportImageAngle;
  record.pixelType = gImportImageDataType;
  record.bytesPerPixel = int16_t(RawValueBytes(gImportImageDataType));
  record.swapBytes = gImportImageSwapBytes;
  // The dialog edits the record in place, starting from the previous import's settings. When it
  // returns false nothing has been stored, and the old settings remain.
  if (!gRawImportDialog(&record)) return nullptr;
  // Stored before the values are checked, so the next dialog starts from what was entered even if
  // this import is refused.
  gImportImageWidth = record.width;
  gImportImageHeight = record.height;
  gImportImageOffset = record.headerOffset;
  gImportImageSwapBytes = record.swapBytes;
  gImportImageDataType = record.pixelType;

  const int w = record.width, h = record.height;
  const ImageDataType type = record.pixelType;
  // The range test keeps a type outside the enumeration from reaching RawValueBytes; such a type
  // gets 0 bytes and is refused below.
  const int bytes = type >= kInt8Data && type <= kComplexDoubleData ? RawValueBytes(type) : 0;
  if (!SidesFit(w, h)) {
    PutMessage(QStringLiteral("A raw image of %1 x %2 pixels cannot be read: each side must lie between 1 and %3.")
                   .arg(w)
                   .arg(h)
                   .arg(TImage::kMaxSide));
    return nullptr;
  }
  if (bytes == 0) {
    PutMessage(QStringLiteral("Pixels of type %1 cannot be read.").arg(type));
    return nullptr;
  }
  // The first factor is widened so that the whole product is formed in 64 bits. 1024 x 1024 pixels
  // of 2 bytes need 2097152 bytes.
  const int64_t need = int64_t(w) * h * bytes;
  // The offset is tested first, so the subtraction cannot go negative, and no sum is formed that
  // could overflow. With 2097152 bytes needed, a file of 2097664 bytes passes with an offset of
  // 512 and fails with 513.
  if (record.headerOffset < 0 || record.headerOffset > length || need > length - record.headerOffset) {
    PutMessage(QStringLiteral("%1 holds %2 bytes: too few for %3 x %4 pixels of %5 bytes after %6 header bytes.")
                   .arg(FileName(path))
                   .arg(length)
                   .arg(w)
                   .arg(h)
                   .arg(bytes)
                   .arg(record.headerOffset));
    return nullptr;
  }
  QByteArray values;
  try {
    file.seek(record.headerOffset);
    values = file.read(need);
  } catch (const std::bad_alloc&) {
  }
  // A failed allocation leaves values empty, so this one test catches lack of memory as well as a
  // short read.
  if (values.size() != need) {
    PutMessage(QStringLiteral("%1 could not be read whole.").arg(FileName(path)));
    return nullptr;
  }
  // Pixels are kept as floats or pairs of floats whatever the file's type is; double values
  // therefore lose precision.
  TImage* image = NewImage(w, h, type == kComplexFloatData || type == kComplexDoubleData ? kComplexFloatData : kFloatData,
                           record.angle);
  if (!image) return nullptr;
  // The bytes must be swapped in the raw buffer, while they still have the file's type; SetData
  // then reads them as native values.
  if (record.swapBytes) SwapBytes(values.data(), w * h, type);
  image->SetData(values.data(), type, false);
  image->SetFilePath(path);
  SetImageInfo(image);
  return image;
}

// ---- EBN ----

TImage* ImportEBNFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    PutMessage(QStringLiteral("Unable to open file"), file.errorString());
    return nullptr;
  }
  const int64_t length = file.size();
  // The header is 14 bytes: 2 that are skipped, then width, height and data offset as 32-bit
  // integers. The reads below must stay in that order.
  QByteArray head = file.read(14);
  ByteCursor cursor(head.constData(), size_t(head.size()), false);
  cursor.skip(2);
  const int64_t w = cursor.read<int32_t>(), h = cursor.read<int32_t>(), offset = cursor.read<int32_t>();
  // Sizes and offsets in 64 bits: the file's own 32-bit products overflow. The
  // product only of sides known to fit: two hostile sides overflow even 64 bits.
  const bool sidesFit = cursor.ok() && SidesFit(w, h);
  // Two bytes per pixel: 512 x 512 gives 524288. When the sides do not fit, the 0 is never used,
  // because the next test returns.
  const int64_t data = sidesFit ? 2 * w * h : 0;
  if (!sidesFit || data > length) {
    PutMessage(QStringLiteral("File does not contain sufficient data. Is this really a .ebn file?"));
    return nullptr;
  }
  if (offset > length || offset < 0) {
    PutMessage(QStringLiteral("Specified Data offset is past the end of the file. Is this really a .ebn file?"));
    return nullptr;
  }
  // Both terms are known to lie between 0 and the file length here, so the sum cannot overflow.
  // 524288 bytes of data at offset 14 need a file of at least 524302 bytes.
  if (data + offset > length) {
    PutMessage(QStringLiteral("Requested to read past the end of the file. Is this really a .ebn file?"));
    return nullptr;
  }
  QByteArray bytes;
  file.seek(offset);
  try {
    bytes = file.read(data);
  } catch (const std::bad_alloc&) {
  }
  if (bytes.size() != data) {
    PutMessage(QStringLiteral("%1 could not be read whole.").arg(FileName(path)));
    return nullptr;
  }
  TImage* image = NewImage(int(w), int(h), kFloatData);
  if (!image) return nullptr;
  ByteCursor pixels(bytes.constData(), size_t(bytes.size()), false);  // EBN is little-endian
  float* out = image->pixelArray->data;
  // Each 16-bit value is converted exactly, since a float holds every integer up to 65535.
  for (int64_t i = 0; i < w * h; ++i) out[i] = float(pixels.read<uint16_t>());
  // The loop wrote to the array directly, so the array has to be told that its statistics are out
  // of date before they are computed on the next line.
  image->pixelArray->MarkStatisticsChanged();
  image->SetMeanAndStandardDeviation();
  image->SetFilePath(path);
  SetImageInfo(image);
  image->fileType = 2;
  image->sourceFormat = 3;
  return image;
}

// ---- MRC ----

int numberOfImagesInMRCFile(const QString& path) {
  TMRCFileHeader header;
  // Gives the section count as the header states it, without comparing it to the file's length; 0
  // means that the header could not be read.
  return header.Read(path) ? header.nz() : 0;
}

TImage* ImportMRCFile(const QString& path) {
  TMRCFileHeader header;
  if (!header.Read(path)) {
    const QFileInfo info(path);
    if (info.exists() && info.isReadable() && info.size() < TMRCFileHeader::kSize)
      PutMessage(QStringLiteral("%1 is too short for an MRC file: it has no header of 1024 bytes.").arg(FileName(path)));
    return nullptr;
  }
  const int32_t nx = header.nx(), ny = header.ny(), nz = header.nz(), mode = header.mode();
  if (nz <= 0 || nx <= 0 || ny <= 0) {
    PutMessage(QStringLiteral("%1 holds no image: its header gives %2 x %3 x %4 values.")
                   .arg(FileName(path))
                   .arg(nx)
                   .arg(ny)
                   .arg(nz));
    return nullptr;
  }
  if (!SidesFit(nx, ny)) {
    PutMessage(QStringLiteral("The sections of %1 (%2 x %3) are too large: each side may be at most %4.")
                   .arg(FileName(path))
                   .arg(nx)
                   .arg(ny)
                   .arg(TImage::kMaxSide));
    return nullptr;
  }
  const int valueBytes = TMRCFileHeader::ModeBytes(mode);
  // A size of 0 bytes marks a mode that is not supported. Stopping here also keeps the length
  // check below meaningful, since it multiplies by this size.
  if (valueBytes == 0) {
    PutMessage(QStringLiteral("%1 holds MRC data of mode %2, which Quarvel does not read (modes 0 to 4 and 6).")
                   .arg(FileName(path))
                   .arg(mode));
    return nullptr;
  }
  const int64_t extended = header.extendedHeaderSize();
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return nullptr;
  const int64_t length = file.size();
  const int64_t start = TMRCFileHeader::kSize + extended;
  const int64_t count = int64_t(nx) * ny;
  // Covers all sections, so a truncated stack is refused before any opener sees it. One section of
  // 4096 x 4096 in 4-byte values needs 67108864 bytes after the header and the extended header.
  const int64_t need = count * valueBytes * nz;
  // A negative extended size is ruled out first; then start is known to lie inside the file before
  // it is subtracted from the length.
  if (extended < 0 || start > length || need > length - start) {
    PutMessage(QStringLiteral("%1 is shorter than its MRC header says: %2 bytes of data after byte %3, %4 there.")
                   .arg(FileName(path))
                   .arg(need)
                   .arg(start)
                   .arg(length - start < 0 ? 0 : length - start));
    return nullptr;
  }

  if (nz > 1) {
    if (!gMRCStackOpener && !gMRCVolumeOpener) {
      SayNotAvailable(QStringLiteral("Opening MRC files of several sections"));
      return nullptr;
    }
    bool asStack = true;
    // The user is asked only when both openers are set. With one of them set, that one is used
    // without a question. A chooser that returns false ends the import with null.
    if (gMRCStackOpener && gMRCVolumeOpener) {
      if (!gMRCOpenChooser || !gMRCOpenChooser(&asStack)) return nullptr;
    } else {
      asStack = gMRCStackOpener != nullptr;
    }
    TImage* image = nullptr;
    try {
      // The opener gets the path and not the open file. An exception from it is turned into null,
      // so it does not pass through the dispatcher.
      image = asStack ? gMRCStackOpener(path) : gMRCVolumeOpener(path);
    } catch (...) {
      return nullptr;
    }
    if (image) {
      image->fileType = 7;
      image->sourceFormat = 4;
    }
    return image;
  }

  // From here on there is exactly one section, so need is the size of a single image. Complex
  // modes get two floats per pixel.
  TImage* image = NewImage(nx, ny, TMRCFileHeader::ModeIsComplex(mode) ? kComplexFloatData : kFloatData);
  if (!image) return nullptr;
  float* target = image->pixelArray->data;
  bool ok = file.seek(start);
  // These modes have the same layout as the pixel array, so a large map is read without a second
  // buffer. The other modes are read into raw and converted to floats.
  if (mode == 2 || mode == 4) {  // straight into the pixels
    ok = ok && file.read(reinterpret_cast<char*>(target), need) == need;
    if (ok && header.swap) SwapMRCData(reinterpret_cast<unsigned char*>(target), mode, size_t(count));
  } else {
    QByteArray raw;
    try {
      raw = file.read(need);
    } catch (const std::bad_alloc&) {
    }
    ok = ok && raw.size() == need;
    if (ok) {
      auto* bytes = reinterpret_cast<unsigned char*>(raw.data());
      // Swapping comes before the conversion, which reads the values in native byte order.
      if (header.swap) SwapMRCData(bytes, mode, size_t(count));
      ConvertMRCData(bytes, mode, size_t(count), target);
    }
  }
  if (!ok) {
    PutMessage(QStringLiteral("%1 could not be read whole.").arg(FileName(path)));
    // The image still belongs to this function and may be partly filled, so it is deleted and not
    // returned.
    delete image;
    return nullptr;
  }
  // Statistics wait for the first display: a large map is read at the speed of the disc.
  image->pixelArray->MarkStatisticsChanged();
  // The cell is the length of the whole image, so the scale is cell / pixels: 409.6 over 4096
  // pixels gives 0.1 angstrom per pixel. An infinite or NaN cell would spread into every scale,
  // hence the test.
  if (std::isfinite(header.cellX()) && std::isfinite(header.cellY())) {
    image->sizeX = header.cellX();
    image->sizeY = header.cellY();
    image->scaleX = header.cellX() / float(nx);
    image->scaleY = header.cellY() / float(ny);
    image->unitKind = kImageAngstrom;
    std::strcpy(image->unitString, "A");
    std::strcpy(image->valueUnitString, "A");
  } else {
    PutMessage(QStringLiteral("The cell of %1 is not a finite number; the image is shown in pixels.").arg(FileName(path)));
    // Without a usable cell one pixel counts as one unit, so size and pixel count agree and the
    // scale is 1.
    image->sizeX = float(nx);
    image->sizeY = float(ny);
    image->scaleX = image->scaleY = 1.0f;
    image->unitKind = kImagePixels;
    image->UpdateCalibrationUnitString();
  }
  image->SetFilePath(path);
  // Save() rewrites the file as MRC, never as raw floats.
  image->fileType = 7;
  return image;
}

// ---- text lines ----

bool ReadLine(char* line, int maxLength, char** cursor) {
  // Copies the next line that is not blank into the buffer and moves the caller's cursor behind
  // it. Leading spaces and line breaks are skipped, so the text "\n\n  ab\ncd" gives "ab", then
  // "cd", then false.
  if (!cursor || !*cursor) return false;
  char* c = *cursor;
  while (*c == '\n' || *c == '\r' || *c == ' ') ++c;
  // The cursor is left on the terminator, so further calls keep returning false, and the buffer is
  // emptied so that no old line remains in it.
  if (*c == '\0') {
    *cursor = c;
    if (line && maxLength > 0) line[0] = '\0';
    return false;
  }
  // Without a buffer the call only tells whether text is left: the cursor moves to the first
  // character of the line, but the line itself is not consumed.
  if (!line || maxLength <= 0) {
    *cursor = c;
    return true;
  }
  int n = 0;
  while (n < maxLength && *c != '\0' && *c != '\n' && *c != '\r') line[n++] = *c++;
  // The loop may fill the whole buffer, so the last place is given to the terminator; at most
  // maxLength - 1 characters come back.
  if (n == maxLength) {
    line[maxLength - 1] = '\0';
  } else {
    line[n] = '\0';
    // Only one break character is taken. The "\n" of a "\r\n" pair is skipped as leading space by
    // the next call.
    if (*c == '\n' || *c == '\r') ++c;
  }
  *cursor = c;
  return true;
}
