#pragma once
// Number conversions of the library, always in the C locale whatever the
// process locale is (a decimal comma locale must not change what a CIF means).

#include <cstddef>

// The C library's atof rules (leading blanks, longest numeric prefix, 0 when none), C locale.
double CifAtof(const char* text);
// The C library's atoi rules (leading blanks, optional sign, digits), 32-bit result; no overflow fault.
int CifAtoi(const char* text);
// Number of characters of text that CifAtof / CifAtoi would use (blanks included).
std::size_t CifRealPrefixLength(const char* text);
std::size_t CifIntegerPrefixLength(const char* text);
// "%lf" in the C locale; returns the number of characters written (at most size - 1).
int CifFormatReal(char* buffer, std::size_t size, double value);

// Standard uncertainty written in parentheses after a number, scaled to the
// number's last decimal place: value text "1.23(4)" gives 0.04, "1230(40)" gives 40,
// "1.5e3(2)" gives 200. Returns 0 and leaves *esd unchanged when the text holds no
// "(digits)" after a number.
int CifEsdFromText(const char* valueText, double* esd);
