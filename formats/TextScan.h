#pragma once
// Locale-independent scanning of numbers and words from C text, for the
// readers of data and structure files. Each function works like the matching
// scanf conversion ("%s", "%f", "%lf", "%d", "%x"): it skips leading white
// space, converts the longest prefix it can and advances the cursor past it.
// Numbers always use the point as decimal separator, whatever LC_NUMERIC says
// (scanf would read "0.78" as 0 under a comma-decimal locale).

#include <cstddef>

// A word of non-white characters; at most size - 1 are stored (the rest of the
// word is skipped), the output is always NUL-terminated when size > 0.
// False when only white space is left.
bool ScanWord(const char*& cursor, char* out, std::size_t size);

// A decimal floating-point number: optional sign, digits with an optional
// point, optional exponent ("1e-3"), or inf / nan. False (cursor unchanged)
// when no number starts after the white space.
bool ScanDouble(const char*& cursor, double& value);
bool ScanFloat(const char*& cursor, float& value);

// A decimal integer with optional sign. False (cursor unchanged) when none.
bool ScanInt(const char*& cursor, long& value);

// A hexadecimal integer (optional sign and 0x prefix). False when none.
bool ScanHex(const char*& cursor, long& value);

// Counts how many of the values "%s %f %f ... %f" convert from text, as
// sscanf's return value: the word first, then up to floatCount floats.
// word may be null (the word is then skipped). Stops at the first failure.
int ScanWordAndFloats(const char* text, char* word, std::size_t wordSize, float* floats, int floatCount);
