// Palettes: the table class, the presets, installing into an image and its
// picture, the indexed palette, inverting and rotating the picture's colours.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <vector>

#include "image/ImagePalettes.h"
#include "image/TImage.h"
#include "image/TPalette.h"
#include "tests/common/TestSupport.h"

namespace {

// An image that already has its 256-colour picture.
struct Shown {
  TImage image{4, 4};
  Shown() {
    // The pixels are filled before the picture is made from them. The image itself already exists,
    // since members are built before the constructor body runs.
    for (int i = 0; i < 16; ++i) image.pixels[i] = float(i);
    image.CreateQImage(true, false);
  }
  // Returns the picture's own colour table by value, so a table taken earlier stays as it was when
  // the picture changes. It is read from the picture and not from the palette, as the two can
  // differ.
  QList<QRgb> table() const { return image.displayImage->colorTable(); }
};

// Textbook HSV to RGB at full saturation and value, hue in 0..1.
RGBColorF Hue(double h) {
  // The remainder wraps hue 1 back to 0, so both ends of the circle are red. A hue of 0.25 gives s
  // = 1.5, sector 1 with f = 0.5, hence (32767.5, 65535, 0).
  const double s = std::fmod(h, 1.0) * 6.0;
  const int sector = int(s);
  const double f = s - sector;
  double r = 0, g = 0, b = 0;
  switch (sector) {
    case 0: r = 1, g = f, b = 0; break;
    case 1: r = 1 - f, g = 1, b = 0; break;
    case 2: r = 0, g = 1, b = f; break;
    case 3: r = 0, g = 1 - f, b = 1; break;
    case 4: r = f, g = 0, b = 1; break;
    default: r = 1, g = 0, b = 1 - f; break;
  }
  return RGBColorF{float(65535 * r), float(65535 * g), float(65535 * b)};
}

}  // namespace

TEST(Palette, PresetsHaveTheirNamedColours) {
  TImage image(2, 2);
  // This reference is read only before another palette is set, since installing one may replace
  // the table it points to.
  const QList<unsigned int>& grey = *image.palette->list;
  EXPECT_EQ(image.paletteKind, kGreyPalette);
  EXPECT_EQ(grey[128], 0xFF808080u);
  EXPECT_EQ(grey[0], 0xFF000000u);
  EXPECT_EQ(grey[255], 0xFFFFFFFFu);
  // The same colours are held twice: as floats from 0 to 65535 in colours and as 8-bit ARGB words
  // in the list.
  EXPECT_EQ(image.palette->colours[255], (RGBColorF{65535, 65535, 65535}));

  struct Case { int entry; RGBColorF colour; unsigned int argb; };
  SetBlackBodyPalette(&image);
  EXPECT_EQ(image.paletteKind, kBlackBodyPalette);
  // The channels fill one after another, each over about a third of the table: red is full at 84,
  // green at 169 and blue at 255.
  for (Case c : {Case{0, {0, 0, 0}, 0xFF000000u}, Case{84, {65535, 0, 0}, 0xFFFF0000u},
                 Case{169, {65535, 65535, 0}, 0xFFFFFF00u}, Case{255, {65535, 65535, 65535}, 0xFFFFFFFFu}}) {
    EXPECT_EQ(image.palette->colours[c.entry], c.colour) << c.entry;
    EXPECT_EQ((*image.palette->list)[c.entry], c.argb) << c.entry;
  }
  // Red has not yet saturated one step before, green not yet started at 84.
  EXPECT_LT(image.palette->colours[83].red, 65535.0f);
  EXPECT_EQ(image.palette->colours[85].green, 0.0f);

  SetRainbowPalette(&image);
  EXPECT_EQ(image.paletteKind, kRainbowPalette);
  for (int entry : {0, 255}) EXPECT_EQ((*image.palette->list)[entry], 0xFFFF0000u) << entry;  // both ends red
  // Every entry is the hue i/255 around the colour circle, red, yellow, green, cyan, blue, magenta.
  for (int i = 0; i < 256; ++i) {
    const RGBColorF want = Hue(i / 255.0), got = image.palette->colours[i];
    // The tolerance of 40 is well below 257, the size of one 8-bit step on this scale.
    ASSERT_NEAR(got.red, want.red, 40) << i;
    ASSERT_NEAR(got.green, want.green, 40) << i;
    ASSERT_NEAR(got.blue, want.blue, 40) << i;
  }

  SetGrayScalePalette(&image);
  EXPECT_EQ(image.paletteKind, kGreyPalette);
  EXPECT_EQ((*image.palette->list)[128], 0xFF808080u);
}

TEST(Palette, TableFromColoursAlwaysHas256EntriesAndFromAQtTableItsOwnLength) {
  RGBColorF ten[10];
  for (int i = 0; i < 10; ++i) ten[i] = RGBColorF{6553.5f * i, 0, 65535};
  TPalette fromColours(ten, 10);
  // count tells how many colours were given, while the list is padded to 256 entries. The padding
  // is 0, which also has zero alpha.
  EXPECT_EQ(fromColours.count, 10);
  ASSERT_EQ(fromColours.list->size(), 256);
  EXPECT_EQ((*fromColours.list)[9], 0xFFE500FFu);  // 58981.5 / 257 = 229.5 -> 229
  for (int i = 10; i < 256; ++i) EXPECT_EQ((*fromColours.list)[i], 0u) << i;

  QList<unsigned int> qt = {0xFF102030u, 0xFFFFFFFFu};
  TPalette fromQt(&qt);
  EXPECT_EQ(fromQt.count, 2);
  EXPECT_EQ(fromQt.list->size(), 2);
  // Components from a Qt table are multiplied by 255, so 0x10 = 16 becomes 4080.
  EXPECT_EQ(fromQt.colours[0], (RGBColorF{255.0f * 0x10, 255.0f * 0x20, 255.0f * 0x30}));
  EXPECT_EQ(fromQt.colours[1].red, 65025.0f);  // 255 x 255, not 65535

  TPalette copy(&fromColours);
  EXPECT_EQ(copy.count, 10);
  // A copy takes only the counted entries, so its list has 10 entries although the source list has
  // 256.
  EXPECT_EQ(copy.list->size(), 10);
  EXPECT_EQ(copy.colours[9], ten[9]);

  QList<unsigned int> tooLong(257, 0xFF000000u);
  TPalette refused(&tooLong);
  // 257 is one entry over the limit. A refused palette has no list at all, so count or list must
  // be checked before the list is read.
  EXPECT_EQ(refused.count, 0);
  EXPECT_EQ(refused.list, nullptr);
}

TEST(Palette, InstallingAShortTableChangesOnlyItsOwnEntriesOfThePicture) {
  Shown s;
  const QList<QRgb> before = s.table();
  ASSERT_EQ(before.size(), 256);
  QList<unsigned int> qt(10, 0xFF00FF00u);
  TPalette green(&qt);
  // Installing reaches the existing picture at once, without a new CreateQImage call.
  s.image.SetPalette(&green);
  const QList<QRgb> after = s.table();
  ASSERT_EQ(after.size(), 256);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(after[i], 0xFF00FF00u) << i;
  for (int i = 10; i < 256; ++i) EXPECT_EQ(after[i], before[i]) << i;
}

TEST(Palette, ARefusedTableLeavesTheImageColoursAndSaysWhy) {
  Shown s;
  // Messages gathered earlier are dropped so that the count below belongs to this refusal alone.
  ScriptedMessages().clear();
  QList<unsigned int> tooLong(300, 0xFF00FF00u);
  TPalette refused(&tooLong);
  const TPalette* kept = s.image.palette;
  s.image.SetPalette(&refused);
  EXPECT_EQ(s.image.palette, kept);
  EXPECT_EQ(ScriptedMessages().messages().size(), 1u);
  EXPECT_EQ(s.table()[128], 0xFF808080u);
}

TEST(Palette, TheIndexedPaletteInstallsItsColoursAndRefusesMoreThan256) {
  Shown s;
  std::vector<RGBColorF> colours(200, RGBColorF{65535, 0, 0});
  // A different last colour shows that the table is installed right to its end.
  colours[199] = RGBColorF{0, 0, 65535};
  s.image.SetIndexedPalette(colours.data(), 200);
  EXPECT_EQ(s.image.paletteKind, kIndexedPalette);
  EXPECT_EQ(s.image.palette->count, 200);
  EXPECT_EQ((*s.image.palette->list)[0], 0xFFFF0000u);
  EXPECT_EQ(s.table()[199], 0xFF0000FFu);  // the picture shows them at once

  ScriptedMessages().clear();
  std::vector<RGBColorF> many(300, RGBColorF{0, 65535, 0});
  s.image.SetIndexedPalette(many.data(), 300);
  ASSERT_EQ(ScriptedMessages().messages().size(), 1u);
  // Too many colours are refused as a whole and not cut to 256, so the 200 installed before
  // remain.
  EXPECT_EQ(s.image.palette->count, 200);
  EXPECT_EQ(s.table()[0], 0xFFFF0000u);

  // Resetting brings the grey colours back but leaves the kind as indexed.
  s.image.ResetIndexedPalette();
  EXPECT_EQ(s.image.paletteKind, kIndexedPalette);
  EXPECT_EQ(s.table()[128], 0xFF808080u);
  s.image.SetIndexedPalette(nullptr, 0);  // nothing given: grey
  EXPECT_EQ((*s.image.palette->list)[200], 0xFFC8C8C8u);
}

TEST(Palette, InvertingTwiceRestoresAndARebuildBringsThePaletteBack) {
  Shown s;
  SetBlackBodyPalette(&s.image);
  const QList<QRgb> before = s.table();
  InvertPalette(&s.image);
  EXPECT_EQ(s.table()[84], 0xFF00FFFFu);  // red becomes cyan, alpha kept
  EXPECT_EQ((*s.image.palette->list)[84], 0xFFFF0000u);  // the palette itself is kept
  // The member and the free function undo each other, so both act on the same colours of the
  // picture.
  s.image.InvertPalette();
  EXPECT_EQ(s.table(), before);
  InvertPalette(&s.image);
  // Inversion lives only in the picture. Building it again takes the colours from the palette, and
  // the inversion is gone.
  s.image.CreateQImage(true, false);
  EXPECT_EQ(s.table(), before);

  TImage hidden(2, 2);
  hidden.InvertPalette();  // no picture: nothing to do
  hidden.RotatePalette(50);
  EXPECT_EQ(hidden.displayImage, nullptr);
}

TEST(Palette, RotatingMovesColourIByTheShareOfTheTable) {
  struct Case { short percent; int shift; };
  // The shift is the percentage of 256 rounded to a whole entry: 10 gives 25.6 and so 26, -25
  // gives -64, and 100 is a full turn that changes nothing.
  for (Case c : {Case{100, 0}, Case{50, 128}, Case{-25, -64}, Case{10, 26}, Case{0, 0}}) {
    SCOPED_TRACE(c.percent);
    Shown s;
    const QList<QRgb> before = s.table();
    s.image.RotatePalette(c.percent);
    const QList<QRgb> after = s.table();
    // The remainder keeps the sign of its left side in C++, so 256 is added and the remainder
    // taken again. For i = 0 and a shift of -64 this gives 192.
    for (int i = 0; i < 256; ++i) ASSERT_EQ(after[((i + c.shift) % 256 + 256) % 256], before[i]) << i;
  }
  Shown s;
  s.image.RotatePalette(50);
  EXPECT_EQ(s.table()[0], 0xFF808080u);  // the halves swap
  EXPECT_EQ(s.table()[128], 0xFF000000u);
}
