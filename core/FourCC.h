#pragma once
// Four-character codes: the first character in the most significant byte of
// the low 32 bits ("tobj" -> 0x746f626a), as everywhere in the program.

#include <QString>
#include <cstdint>

constexpr uint32_t FourCC(const char (&s)[5]) {
  return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) | (uint32_t(uint8_t(s[2])) << 8) |
         uint32_t(uint8_t(s[3]));
}

inline QString FourCCToString(uint64_t code) {
  QString s;
  for (int shift = 24; shift >= 0; shift -= 8) s += QChar(char((code >> shift) & 0xff));
  return s;
}
