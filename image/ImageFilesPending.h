#pragma once
// Entry points of the TIFF, DM3 and SER files that the dispatcher and the
// writers call; stand-ins until those readers and the TIFF engine land.

#include <QString>
#include <cstdio>
#include <vector>

#include "core/RGBColor.h"

class TImage;
class TPalette;

using TiffImageType = int;
constexpr TiffImageType kTiffGrey8 = 1;
constexpr TiffImageType kTiffGrey16 = 2;
constexpr TiffImageType kTiffPalette8 = 3;
constexpr TiffImageType kTiffRGB = 4;
constexpr TiffImageType kTiffFloat = 5;
constexpr TiffImageType kTiffComplex = 6;

bool CreateImageFromTiffFile(const QString& path, TImage** image);
TImage* ImportGatanDM3File(const QString& path, std::vector<TImage*>* others = nullptr);
TImage* ImportSERFile(const QString& path, std::vector<TImage*>* others = nullptr);

FILE* CreateTiffFile(const QString& path);
bool WriteTiffDirectory(FILE* file, TiffImageType type, long width, long height);
bool WriteTiffPalette(FILE* file, const TPalette* palette, long count);
bool WriteTiffStrip(FILE* file, const void* data, long n);
bool CloseTiffFile(FILE* file);
