#pragma once
// Named colours and the conversions between the colour records (core/RGBColor.h)
// and QColor. Every primitive that draws an RGBColorF converts it with the first
// rule below, so all such colours are opaque.

#include "core/RGBColor.h"

class QColor;

// Process-wide named colours on the 0..65535 scale; never changed by the program.
extern RGBColorF RGBwhite;
extern RGBColorF RGBblack;
extern RGBColorF RGBred;
extern RGBColorF RGBgreen;
extern RGBColorF RGBblue;
extern RGBColorF RGByellow;
extern RGBColorF RGBpink;
extern RGBColorF RGBcyan;
extern RGBColorF RGBorange;
extern RGBColorF RGBdarkred;
extern RGBColorF RGBmoss;
extern RGBColorF RGBpurple;

// Each component / 65535 in single precision, set with the float setters; alpha 1.
void ConvertRGBColorToQColor(const RGBColorF* in, QColor* out);
// Each float component x 65535, rounded half away from zero (whole numbers only).
void ConvertQColorToRGBColor(const QColor* in, RGBColorF* out);
// Each component / 65535.0 in double precision; alpha 1.
void ConvertRGBColorToQColor(const CRGBColor* in, QColor* out);
// Each float component x 65535, truncated toward zero (may come back one unit lower).
void ConvertQColorToRGBColor(const QColor* in, CRGBColor* out);
// Red above 1 is clamped to 1 and written back into the caller's record; green and
// blue are passed on unchanged; alpha 1.
void ConvertRGBColorToQColor(TRGBColor* in, QColor* out);

// Convenience: the opaque QColor of an RGBColorF (first rule above).
QColor ToQColor(const RGBColorF& c);
