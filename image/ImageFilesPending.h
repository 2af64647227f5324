#pragma once
// Entry points of the TIFF, DM3 and SER files that the dispatcher and the
// writers call; stand-ins until those readers and the TIFF engine land.

#include <QString>
#include <cstdio>

class TImage;
class TPalette;

using TiffImageType = int;

bool CreateImageFromTiffFile(QString& path, TImage** image);
TImage* ImportGatanDM3File(QString& path);
TImage* ImportSERFile(QString& path);

FILE* CreateTiffFile(QString& path);
void WriteTiffDirectory(FILE* file, TiffImageType type, long width, long height);
void WriteTiffPalette(FILE* file, TPalette* palette, long count);
void WriteTiffStrip(FILE* file, void* data, long n);
void CloseTiffFile(FILE* file);
