#pragma once
// Reading image files: the open dialog, the dispatcher by suffix and the
// raw, EBN and MRC readers. Every reader returns a new image the caller owns,
// or null after saying why.
//
// Dialogs, image stacks, volumes and the HDF5 inspector live in higher
// layers; they are reached through the hooks below, installed at start-up.
// A hook left unset makes its road say that the part is not available.

#include <QString>
#include <cstdint>
#include <vector>

#include "core/TFile.h"  // gTheScriptFilePath: the folder of the last image file read
#include "numeric/TArray.h"

class TImage;

// Process-wide settings of the raw import (the last accepted answers).
extern ImageDataType gImportImageDataType;
extern int32_t gImportImageWidth;
extern int32_t gImportImageHeight;
extern float gImportImageAngle;
extern int32_t gImportImageOffset;
extern bool gImportImageSwapBytes;
extern int32_t gImportImageFileSize;

// The record the raw-import dialog shows and fills.
struct RawImageFileRecord {
  QString name;
  int32_t fileLength = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t headerOffset = 0;
  float angle = 90.0f;
  int16_t bytesPerPixel = 0;
  ImageDataType pixelType = kUInt16Data;
  bool swapBytes = false;
};

// The raw-import dialog: true when accepted (the record then holds the answers).
typedef bool (*RawImportDialogRunner)(RawImageFileRecord* record);
void SetRawImportDialogRunner(RawImportDialogRunner runner);
RawImportDialogRunner GetRawImportDialogRunner();

// "Open MRC File as...": true on OK, *asStack then says whether "Image Stack" was chosen.
typedef bool (*MRCOpenChooser)(bool* asStack);
void SetMRCOpenChooser(MRCOpenChooser chooser);
MRCOpenChooser GetMRCOpenChooser();

// An MRC file of several sections as a stack or a volume: the image to show
// (the stack's first slice, the volume's section image), owned by its stack or
// volume; null after a message. May throw; the reader then gives no image.
typedef TImage* (*MRCSectionsOpener)(const QString& path);
void SetMRCStackOpener(MRCSectionsOpener opener);
MRCSectionsOpener GetMRCStackOpener();
void SetMRCVolumeOpener(MRCSectionsOpener opener);
MRCSectionsOpener GetMRCVolumeOpener();

// Shows an HDF5 or EMD file in its inspector.
typedef void (*HDF5Inspector)(const QString& path);
void SetHDF5Inspector(HDF5Inspector inspector);
HDF5Inspector GetHDF5Inspector();

// Reads an image file of any kind this program knows, picked by the suffix;
// remembers the file's folder (setting "images/opendirectory", gTheScriptFilePath)
// whatever the result.
TImage* ReadImageFromFile(const QString& path);
// The same; a file of several images (DM3, SER) hands the others to `others`,
// the caller's.
TImage* ReadImageFromFile(const QString& path, std::vector<TImage*>* others);
// Asks for an image file and reads it. The flag is not used.
TImage* ReadImageFromFile(bool);
TImage* ImportImage();
// Asks for a file, reads it and shows it.
void OpenImage();
// True when the name ends in a suffix ReadImageFromFile reads (or explains)
// without asking for the data's layout.
bool IsImageFileName(const QString& path);
// Reads the file (and the other images it holds) and shows them; true when
// one is on screen. Files opened by name (command line, desktop) come here.
bool OpenImagePath(const QString& path);

// The raw import: throws the C string "Unable to open file" when the file
// does not open; null when the dialog is cancelled or the answers do not fit
// the file.
TImage* ImportRawFile(const QString& path);
TImage* ImportEBNFile(const QString& path);
TImage* ImportMRCFile(const QString& path);
// The sections of an MRC file; 0 when its header cannot be read.
int numberOfImagesInMRCFile(const QString& path);
TImage* ImportTiffFile(const QString& path);
TImage* ImportHDFFile(const QString&);
TImage* FSReadImageTiffFile(const QString&);

// The next line of a NUL-terminated text: skips line feeds, carriage returns
// and blanks, then copies up to a line end into line (at most maxLength - 1
// characters and a NUL). False at the end of the text.
bool ReadLine(char* line, int maxLength, char** cursor);
