#include "image/ImageFilesPending.h"

#include "core/UserMessages.h"

namespace {
void NotYet(const char* what) {
  PutMessage(QStringLiteral("%1 needs a part of the program that this version does not have yet.")
                 .arg(QLatin1String(what)));
}
}  // namespace

bool CreateImageFromTiffFile(QString&, TImage**) {
  NotYet("Reading TIFF files");
  return false;
}
TImage* ImportGatanDM3File(QString&) {
  NotYet("Reading DM3 files");
  return nullptr;
}
TImage* ImportSERFile(QString&) {
  NotYet("Reading SER files");
  return nullptr;
}
FILE* CreateTiffFile(QString&) { return nullptr; }
void WriteTiffDirectory(FILE*, TiffImageType, long, long) {}
void WriteTiffPalette(FILE*, TPalette*, long) {}
void WriteTiffStrip(FILE*, void*, long) {}
void CloseTiffFile(FILE* file) {
  if (file) std::fclose(file);
}
