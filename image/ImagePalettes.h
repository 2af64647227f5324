#pragma once
// The preset palettes an image window offers, as free functions on an image, and
// the palette kinds an image records (`paletteKind`).

class TImage;

constexpr int kGreyPalette = 1;
constexpr int kIndexedPalette = 2;
constexpr int kBlackBodyPalette = 5;
constexpr int kRainbowPalette = 6;

// Each installs a 256-entry palette into the image and its display picture.
void SetGrayScalePalette(TImage* image);   // black to white
void SetBlackBodyPalette(TImage* image);   // black, red, yellow, white
void SetRainbowPalette(TImage* image);     // hue around the circle, red to red
// Inverts the display picture's colour table (the palette itself is kept).
void InvertPalette(TImage* image);
// Window commands with nothing to do on an image.
void SetIndexedPalette(TImage* image);
void SetRGBColor(TImage* image);
