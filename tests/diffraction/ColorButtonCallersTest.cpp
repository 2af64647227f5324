// Every colour button of the pattern option dialogs shows the lattice's own
// colour, never the button's red default.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "app/TColorButton.h"
#include "core/Colors.h"
#include "diffraction/CrystalWindowPatterns.h"
#include "diffraction/TKCBEDPatternOptionsDialog.h"
#include "diffraction/TReciprocalPatternOptionsDialog.h"
#include "diffraction/TRecipLattice.h"
#include "diffraction/TRingPatternOptionsDialog.h"
#include "diffraction/TSADPatternOptionsDialog.h"
#include "tests/common/TestSupport.h"
#include "tests/diffraction/PatternTestSupport.h"

namespace {

using patterntest::MakeCrystal;

// Distinct colours, none of them red.
void Paint(TRecipLattice& l) {
  // Channels run from 0 to 65535. As the five colours differ, a button tied to the wrong field
  // fails the comparison, and as none is red, so does a button that was never given a colour.
  l.mSpotColor = {0, 0, 65535};
  l.mLineColor = {0, 65535, 0};
  l.mTextColor = {65535, 65535, 0};
  l.mWindowColor = {0, 65535, 65535};
  l.mCBEDLineColor = {65535, 0, 65535};
}

// Looks up each button's expected colour by its object name. A dialog need not have all five
// buttons, but it must have at least one, and a button with a name outside the map fails the test,
// so a new colour button has to be added here too.
void ExpectLatticeColours(QWidget& dialog, TRecipLattice& l, const char* which) {
  const std::map<std::string, RGBColorF> wanted = {{"spotColor", l.mSpotColor},
                                                   {"lineColor", l.mLineColor},
                                                   {"textColor", l.mTextColor},
                                                   {"windowColor", l.mWindowColor},
                                                   {"cbedLineColor", l.mCBEDLineColor}};
  const auto buttons = dialog.findChildren<TColorButton*>();
  EXPECT_FALSE(buttons.isEmpty()) << which;
  for (TColorButton* b : buttons) {
    const auto it = wanted.find(b->objectName().toStdString());
    ASSERT_NE(it, wanted.end()) << which << " " << b->objectName().toStdString();
    EXPECT_EQ(b->color(), ToQColor(it->second)) << which << " " << it->first;
  }
}

// Makes a new crystal on each call, because a lattice from MakeCrystalPatternLattice takes
// ownership of the one it is given; sharing one between the blocks would leave later lattices with
// a deleted crystal.
TCrystal* Cubic() { return MakeCrystal({4.0, 4.0, 4.0, 90, 90, 90}, 221, {{29, 0, 0, 0}}); }

TEST(ColorButtonCallers, PatternDialogsShowTheLatticeColours) {
  {
    auto l = MakeCrystalPatternLattice(Cubic(), kSADPattern);
    // The colours are set before the dialog is built, so its constructor has to take them from the
    // lattice.
    Paint(*l);
    TSADPatternOptionsDialog d(l.get(), nullptr);
    ExpectLatticeColours(d, *l, "SAD");
  }
  {
    auto l = MakeCrystalPatternLattice(Cubic(), kRingPattern);
    Paint(*l);
    TRingPatternOptionsDialog d(l.get(), nullptr);
    ExpectLatticeColours(d, *l, "ring");
  }
  {
    auto l = MakeCrystalPatternLattice(Cubic(), kKCBEDPattern);
    Paint(*l);
    TKCBEDPatternOptionsDialog d(l.get(), nullptr);
    ExpectLatticeColours(d, *l, "CBED");
  }
  {
    // Declared first, so that the window outlives the dialog that is given its address.
    patterntest::RecordingWindow window;
    TRecipLattice l(Cubic(), kSADPattern, true);
    Paint(l);
    TReciprocalPatternOptionsDialog d(&l, &window);
    ExpectLatticeColours(d, l, "reciprocal");
  }
}

}  // namespace
