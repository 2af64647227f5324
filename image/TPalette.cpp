/*
 * Builds colour tables that hold each entry twice, as a packed 32-bit value and as a float colour,
 * and fills three ready-made ramps in the float form. Given one form, a constructor derives the
 * other; the copying constructor takes both as they are.
 */
#include "image/TPalette.h"

#include <QColor>

TPalette::TPalette(const QList<unsigned int>* table) {
  if (!table || table->size() > kSize) return;
  count = static_cast<short>(table->size());
  list = new QList<unsigned int>(*table);
  for (int i = 0; i < count; ++i) {
    const unsigned int c = (*table)[i];
    colours[i] = RGBColorF{255.0f * float((c >> 16) & 0xFF), 255.0f * float((c >> 8) & 0xFF),
                           255.0f * float(c & 0xFF)};
  }
}

// The copy owns its own list. Entries that the other palette's list lacks become 0, so the new
// list still has one value per colour.
TPalette::TPalette(const TPalette* other) {
  if (!other) return;
  count = other->count;
  list = new QList<unsigned int>();
  const int n = other->list ? int(other->list->size()) : 0;
  list->reserve(count);
  for (int i = 0; i < count && i < kSize; ++i) {
    colours[i] = other->colours[i];
    list->append(i < n ? (*other->list)[i] : 0u);
  }
}

TPalette::TPalette(const RGBColorF* source, short n) {
  count = n;
  list = new QList<unsigned int>(kSize, 0u);
  if (!source || n < 1 || n > kSize) return;
  // Scales 0..65535 down to a byte and truncates: 65535 gives 255, 32768 gives 127.
  auto byte = [](float v) { return static_cast<unsigned int>(static_cast<float>(double(v) * 255.0 / 65535.0)); };
  for (int i = 0; i < n; ++i) {
    colours[i] = source[i];
    (*list)[i] = 0xFF000000u | byte(source[i].red) << 16 | byte(source[i].green) << 8 | byte(source[i].blue);
  }
}

TPalette::~TPalette() { delete list; }

void FillGreyRamp(RGBColorF (&entries)[TPalette::kSize]) {
  for (int i = 0; i < TPalette::kSize; ++i) entries[i] = RGBColorF{257.0f * i, 257.0f * i, 257.0f * i};
}

void FillBlackBodyRamp(RGBColorF (&entries)[TPalette::kSize]) {
  for (int i = 0; i < TPalette::kSize; ++i) {
    RGBColorF& e = entries[i];
    if (i <= 84) {
      e = RGBColorF{float(65535 * i / 84), 0.0f, 0.0f};
    } else if (i <= 169) {
      e = RGBColorF{65535.0f, float(65535 * (i - 85) / 84), 0.0f};
    } else {
      // This band has 86 entries against 85 in the others, so dividing by 85 brings entry 255
      // exactly to 65535, white.
      e = RGBColorF{65535.0f, 65535.0f, float(65535 * (i - 170) / 85)};
    }
  }
}

void FillRainbowRamp(RGBColorF (&entries)[TPalette::kSize]) {
  for (int i = 0; i < TPalette::kSize; ++i) {
    QColor c;
    c.setHsvF(float(double(i) / 255.0), 1.0f, 1.0f, 1.0f);
    float r = 0, g = 0, b = 0;
    c.getRgbF(&r, &g, &b);
    entries[i] = RGBColorF{r * 65535.0f, g * 65535.0f, b * 65535.0f};
  }
}
