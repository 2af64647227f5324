#pragma once
// Raw pixel data: byte order and value sizes of the ImageDataType kinds.

#include "numeric/TArray.h"

// Bytes one value of the type takes in raw data; 0 for an unknown type.
int RawValueBytes(ImageDataType type);

// Reverses in place the bytes of count values of the type (complex kinds part
// by part). One-byte kinds, unknown kinds and count <= 0 leave the data alone.
void SwapBytes(char* data, int count, ImageDataType type);
