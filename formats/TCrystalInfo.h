#pragma once
// The info record of crystals: a TObjectInfo whose Show writes the crystal's
// info text ("Crystal NaCl Zone = [0,0,1]") to the status line.
//
// The text is kept in the base record's text (at most 255 characters), so code
// that reads or copies a TObjectInfo sees it too. The record is marked as a
// crystal's by the flag below; the owner pointer is left to SetInfo.

#include "core/TObject.h"

class TCrystalInfo : public TObjectInfo {
 public:
  // Always true: tells a crystal's info record from a plain one.
  const bool crystalRecord = true;

  explicit TCrystalInfo(const char* text) : TObjectInfo(text) {}
  ~TCrystalInfo() override = default;

  // Replaces the text (at most 255 characters; null gives an empty text).
  void Set(const char* text) { SetText(text); }
  // Writes the text to the status line (WriteStatus adds the line feed).
  void Show() override;
};
