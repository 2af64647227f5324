// TCrystal: operators from the space-group number (through the shared
// generation of crystal/SpaceGroup.h) and from operator texts.

#include <cmath>
#include <cstring>
#include <vector>

#include "core/Numerics.h"
#include "formats/SpaceGroup.h"
#include "crystal/TCrystal.h"

namespace {

void StoreOperators(TCrystal* crystal, const std::vector<TMatrix>& ops, const std::vector<std::string>& texts) {
  // Operators beyond kMaxSymops are dropped, because the crystal's arrays hold no more. The
  // callers must have allocated symops.
  int n = static_cast<int>(std::min<size_t>(ops.size(), kMaxSymops));
  // Without operators the crystal gets one, "x,y,z", since ApplySymmops refuses a count below 1.
  if (n < 1) {
    crystal->symops[0] = TMatrix();
    std::strcpy(crystal->symopTexts[0], "x,y,z");
    crystal->numSymops = 1;
    return;
  }
  for (int k = 0; k < n; ++k) {
    crystal->symops[k] = ops[k];
    // There may be fewer texts than operators; the rest get an empty text.
    const std::string& t = k < static_cast<int>(texts.size()) ? texts[k] : std::string();
    std::strncpy(crystal->symopTexts[k], t.c_str(), kSymopTextSize - 1);
    // strncpy leaves no terminator when the text fills the space, so it is set by hand.
    crystal->symopTexts[k][kSymopTextSize - 1] = 0;
  }
  crystal->numSymops = static_cast<short>(n);
}

}  // namespace

void TCrystal::AssembleSpacegroup(short number) {
  if (!symops) symops = std::make_unique<TMatrix[]>(kMaxSymops);
  TSpaceGroupLineInfo info;
  int count = BuildSpaceGroupOperators(number, secondSetting, symops.get(), symopTexts, kMaxSymops, &info);
  numSymops = static_cast<short>(count > 0 ? count : 1);
  // If nothing could be built, a single "x,y,z" takes its place and the count above is already 1.
  if (count <= 0) {
    symops[0] = TMatrix();
    std::strcpy(symopTexts[0], "x,y,z");
  }
  hasSettingTransform = info.hasSettingTransform;
  centrosymmetric = info.centrosymmetric;
}

// A null line stands for space group one. The free function of the same name does the work, and
// the number of operators stored is returned.
short TCrystal::GenerateSpcgrp(char* line) {
  if (!symops) symops = std::make_unique<TMatrix[]>(kMaxSymops);
  std::vector<TMatrix> ops;
  std::vector<std::string> texts;
  TSpaceGroupLineInfo info;
  ::GenerateSpcgrp(line ? line : kSpaceGroupOneLine, secondSetting, ops, &texts, &info);
  StoreOperators(this, ops, texts);
  hasSettingTransform = info.hasSettingTransform;
  centrosymmetric = info.centrosymmetric;
  return numSymops;
}

void TCrystal::SetSpacegroup(short number, bool second) {
  spaceGroup = number;
  secondSetting = second;
  asDeposited = false;  // a group chosen by the user fills the cell
  // The order matters: the operators must be in place before ApplySymmops makes the cell atoms,
  // and the views follow from those. With asDeposited still true, ApplySymmops would copy each
  // basis atom once and ignore the new operators.
  AssembleSpacegroup(number);
  ApplySymmops();
  CreateView(1, 1, 1);
  CreateUnitCellViewAtoms();
  disRotMatrix = TMatrix();
}

void TCrystal::DecodeSymopTexts() {
  if (!symops) symops = std::make_unique<TMatrix[]>(kMaxSymops);
  // A count out of range falls back to the first text alone, which keeps the loop within the
  // arrays.
  if (numSymops < 1 || numSymops > kMaxSymops) numSymops = 1;
  for (int k = 0; k < numSymops; ++k) {
    symopTexts[k][kSymopTextSize - 1] = 0;
    DecodeGeneralSymop(symopTexts[k], &symops[k]);
  }
}

void TCrystal::TransformGenerator(TMatrix* g) {
  // The :: is needed because the plain name finds this method first. A null generator is ignored.
  if (g) ::TransformGenerator(g, settingMatrix, settingOrigin);
}
