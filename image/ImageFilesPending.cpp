/*
 * The three readers put up a message and report failure, leaving their out-parameters untouched,
 * so a caller sees an ordinary failed read. The TIFF writing calls fail without a message:
 * CreateTiffFile gives null, and CloseTiffFile returns false on null or a failed close.
 */
#include "image/ImageFilesPending.h"

#include "core/UserMessages.h"

namespace {
void NotYet(const char* what) {
  PutMessage(QStringLiteral("%1 needs a part of the program that this version does not have yet.")
                 .arg(QLatin1String(what)));
}
}  // namespace

bool CreateImageFromTiffFile(const QString&, TImage**) {
  NotYet("Reading TIFF files");
  return false;
}
TImage* ImportGatanDM3File(const QString&, std::vector<TImage*>*) {
  NotYet("Reading DM3 files");
  return nullptr;
}
TImage* ImportSERFile(const QString&, std::vector<TImage*>*) {
  NotYet("Reading SER files");
  return nullptr;
}
FILE* CreateTiffFile(const QString&) { return nullptr; }
bool WriteTiffDirectory(FILE*, TiffImageType, long, long) { return false; }
bool WriteTiffPalette(FILE*, const TPalette*, long) { return false; }
bool WriteTiffStrip(FILE*, const void*, long) { return false; }
bool CloseTiffFile(FILE* file) { return file && std::fclose(file) == 0; }
