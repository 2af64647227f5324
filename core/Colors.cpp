/*
 * Converts three colour records to QColor and two of them back. Two records use the 0..65535 scale
 * and are divided by 65535, while TRGBColor is passed on undivided as 0..1. The overloads differ
 * in precision and rounding, so they are not interchangeable.
 */
#include "core/Colors.h"

#include <QColor>

#include "core/Numerics.h"

RGBColorF RGBwhite{65535, 65535, 65535};
RGBColorF RGBblack{0, 0, 0};
RGBColorF RGBred{65535, 0, 0};
RGBColorF RGBgreen{0, 65535, 0};
RGBColorF RGBblue{0, 0, 65535};
RGBColorF RGByellow{65535, 65535, 0};
RGBColorF RGBpink{65535, 0, 65535};
RGBColorF RGBcyan{0, 65535, 65535};
RGBColorF RGBorange{65535, 32768, 0};
RGBColorF RGBdarkred{32768, 0, 0};
RGBColorF RGBmoss{32768, 32768, 0};
RGBColorF RGBpurple{32768, 0, 65535};

void ConvertRGBColorToQColor(const RGBColorF* in, QColor* out) {
  out->setRedF(in->red / 65535.0f);
  out->setGreenF(in->green / 65535.0f);
  out->setBlueF(in->blue / 65535.0f);
  out->setAlphaF(1.0f);
}

void ConvertQColorToRGBColor(const QColor* in, RGBColorF* out) {
  // QColor holds 16 bits per channel, so rounding brings whole values back even if the product
  // lands slightly below them, such as 32767.998 for 32768.
  out->red = static_cast<float>(inear(in->redF() * 65535.0f));
  out->green = static_cast<float>(inear(in->greenF() * 65535.0f));
  out->blue = static_cast<float>(inear(in->blueF() * 65535.0f));
}

void ConvertRGBColorToQColor(const CRGBColor* in, QColor* out) {
  out->setRedF(static_cast<float>(in->red / 65535.0));
  out->setGreenF(static_cast<float>(in->green / 65535.0));
  out->setBlueF(static_cast<float>(in->blue / 65535.0));
  out->setAlphaF(1.0f);
}

void ConvertQColorToRGBColor(const QColor* in, CRGBColor* out) {
  // The cast drops the fraction, so the same 32767.998 would give 32767 here.
  out->red = static_cast<uint16_t>(in->redF() * 65535.0f);
  out->green = static_cast<uint16_t>(in->greenF() * 65535.0f);
  out->blue = static_cast<uint16_t>(in->blueF() * 65535.0f);
}

void ConvertRGBColorToQColor(TRGBColor* in, QColor* out) {
  if (in->red > 1.0f) in->red = 1.0f;
  out->setRedF(in->red);
  out->setGreenF(in->green);
  out->setBlueF(in->blue);
  out->setAlphaF(1.0f);
}

QColor ToQColor(const RGBColorF& c) {
  QColor q;
  ConvertRGBColorToQColor(&c, &q);
  return q;
}
