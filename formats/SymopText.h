#pragma once
// Symmetry operators as text in the general-position notation of crystallography
// ("x,y,z", "-x,y+1/2,-z+1/2", "x-y,x,z+1/6", "-2x+y,z,0.25+x") and back.
//
// An operator TMatrix holds the coefficients in its 3x3 block, the translation in
// column 3 of rows 0..2 and the last row 0, 0, 0, 1. A text has three comma
// separated components, one per row; each is a sum of axis terms (an optional
// coefficient and one of x, y, z in either case) and number terms (a fraction
// "n/d", a decimal "0.25" or a whole number). Blanks are ignored.
//
// Common fractions (in this order): 1/2, 1/3, 2/3, 1/4, 3/4, 1/6, 5/6, 1/8, 3/8,
// 5/8, 7/8. A value matches one when it lies within 0.001 of it.
//
// Texts the encoder writes always decode back to the operator it leaves in the
// matrix: translations are brought into [0, 1) and snapped to a common fraction
// when one matches, otherwise written as a decimal of 3 to 6 places (and the
// matrix keeps the value that decimal reads as).

#include <cstddef>
#include <string>

#include "core/TMatrix.h"

// Room of one operator text in a crystal: 63 characters and the NUL.
inline constexpr int kSymopTextSize = 64;
// Most operators a crystal holds.
inline constexpr int kMaxSymops = 200;

// The fraction table shared by both directions.
inline constexpr int kSymopFractionCount = 11;
extern const char* const kSymopFractionTexts[kSymopFractionCount];
extern const float kSymopFractionValues[kSymopFractionCount];

// Parses one operator text into op (3x3 block, translations, last row 0 0 0 1).
// Accepts terms in any order ("1/2+x" and "x+1/2" alike), coefficients such as
// "-2x", "2*x" or "1/2x", and translations written as fractions, decimals or whole
// numbers (kept as written: "z-1/2" gives -0.5). The text may be of any length.
// Returns false, and when error is given a reason, for text that is not an operator:
// other than three components, an unknown character, a term without a value, a zero
// denominator, a component without any axis letter. op is still filled with
// what could be read (an unreadable term counts as 0).
bool DecodeGeneralSymop(const char* text, TMatrix* op, std::string* error = nullptr);
bool DecodeGeneralSymop(const std::string& text, TMatrix* op, std::string* error = nullptr);
// Reads the first row of the array (the form in which dialogs hand over text).
bool DecodeGeneralSymop(char text[][128], TMatrix* op, std::string* error = nullptr);

// Writes the text of op into text (NUL-terminated, at most size - 1 characters).
// First brings each translation of op into [0, 1) and snaps it to a common
// fraction when one matches, so op changes. When the text does not fit, text
// becomes "" and a message says so (PutMessage); returns false.
bool EncodeGeneralSymop(char* text, TMatrix* op, std::size_t size = kSymopTextSize);
// The same without a length limit; never shows a message.
std::string EncodeGeneralSymop(TMatrix* op);

// Reads a signed number or fraction. When the text holds an axis letter, reading
// starts after the last one. A leading "+" or "-" gives the sign; "n/d" is n / d
// (the common fractions are taken from the table); otherwise a decimal number.
// Returns false, with value 0, when the rest is empty or not a number.
bool DecodeValueText(const char* text, float* value);
// Writes the text of a non-negative coefficient: "" for 1, a common fraction,
// a whole number ("2"), else a decimal. size is the room of text (at least 2).
void EncodeValueText(float value, char* text, std::size_t size = 32);

// The unit-coefficient variants: coefficients are -1, 0 or 1; the translation is
// read as DecodeGeneralSymop reads it. Returns false as DecodeGeneralSymop does,
// also for a coefficient other than -1, 0, 1.
bool DecodeSymop(const char* text, TMatrix* op, std::string* error = nullptr);
// Writes each coefficient's sign and letter and the translation as
// EncodeGeneralSymop does (and snaps op the same way). Coefficients other than
// -1, 0, 1 are written by their sign alone. Refuses as EncodeGeneralSymop does.
bool EncodeSymop(char* text, TMatrix* op, std::size_t size = kSymopTextSize);
