// The SAD pattern options dialog on a silicon lattice: what it shows, what OK
// writes, what it refuses, and what survives Cancel.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest/QTest>
#include <cmath>
#include <functional>

#include "app/TColorButton.h"
#include "diffraction/CrystalLatticeInstall.h"
#include "diffraction/CrystalWindowPatterns.h"
#include "diffraction/PatternDialogs.h"
#include "diffraction/TSADPatternOptionsDialog.h"
#include "tests/common/TestSupport.h"
#include "tests/diffraction/PatternTestSupport.h"

namespace {

// Drives the dialog as a user would and then reads the lattice behind it. Most tests build a fresh
// lattice, open the dialog on it without a modal loop, find widgets by object name, type or click,
// and call accept or reject directly. Typed fields reach the lattice only through accept, while
// some boxes and the reset button write to it at once. Messages and colour choices go through the
// shared ScriptedMessages(). The last test instead runs the real command, whose modal loop is
// answered by a timer armed beforehand.
QLineEdit* Field(QDialog& d, const char* name) { return d.findChild<QLineEdit*>(QLatin1String(name)); }

// Selecting everything first makes the first key replace the old text, and real key events pass
// through the field's validator one by one. An empty text sends no keys and so leaves the old
// content standing; a caller who wants an empty field must clear it.
void Type(QLineEdit* field, const char* text) {
  field->selectAll();
  QTest::keyClicks(field, text);
}

// Silicon [001] as the crystal window's command builds it (300 kV).
std::unique_ptr<TRecipLattice> SiliconPattern() {
  return MakeCrystalPatternLattice(patterntest::Silicon(), kSADPattern);
}

TEST(SADPatternOptionsDialog, ShowsTheNewLatticesSettings) {
  auto lattice = SiliconPattern();
  TSADPatternOptionsDialog d(lattice.get(), nullptr);
  EXPECT_EQ(d.objectName(), "TSADPatternOptionsDialog");
  EXPECT_EQ(d.windowTitle(), "SAD Pattern Options");
  struct Case {
    const char* field;
    const char* text;
  };
  // The comparison is on exact text, so a number must appear in its shortest form: 2 and not 2.00.
  for (const Case& c : {Case{"zoneU", "0"}, Case{"zoneV", "0"}, Case{"zoneW", "1"}, Case{"rotationX", "0"},
                        Case{"rotationY", "0"}, Case{"voltage", "300"}, Case{"maxGVector", "2"},
                        Case{"minStructureFactor", "0.1"}, Case{"maxExcitationError", "0.025"},
                        Case{"diskRadius", "0.3"}, Case{"cameraLength", "150"}})
    EXPECT_EQ(Field(d, c.field)->text(), c.text) << c.field;
  EXPECT_EQ(d.findChild<QLabel*>("currentZone")->text(), "[ 0, 0, 1 ]");
}

TEST(SADPatternOptionsDialog, TypingAZoneRefillsTheXAxisAndClearsTheRotationsButLeavesTheLattice) {
  auto lattice = SiliconPattern();
  // Starts from a rotation that is not zero, so that the clearing further down can be seen.
  lattice->mRotationX = 5;
  TSADPatternOptionsDialog d(lattice.get(), nullptr);
  EXPECT_EQ(Field(d, "rotationX")->text(), "5");
  // The order keeps the zone valid after each edit: [0 0 1] becomes [1 0 1], then [1 1 1], then [1
  // 1 0]. Zeroing W first would pass through [0 0 0], which has no direction.
  Type(Field(d, "zoneU"), "1");
  Type(Field(d, "zoneV"), "1");
  Type(Field(d, "zoneW"), "0");
  // The shortest reflection of [110] in diamond silicon is a {111}.
  const int h = Field(d, "xaxisH")->text().toInt(), k = Field(d, "xaxisK")->text().toInt(),
            l = Field(d, "xaxisL")->text().toInt();
  EXPECT_EQ(std::abs(h) + std::abs(k) + std::abs(l), 3);
  // Membership of the zone [1 1 0] requires h + k = 0, as in (1, -1, 1), whose absolute indices
  // add up to 3.
  EXPECT_EQ(h + k, 0);
  EXPECT_EQ(Field(d, "rotationX")->text(), "0.00");
  EXPECT_EQ(Field(d, "rotationY")->text(), "0.00");
  // The lattice still has [0 0 1], because the typed zone stays in the dialog until OK.
  EXPECT_DOUBLE_EQ(lattice->mZoneAxis.x, 0);
  EXPECT_DOUBLE_EQ(lattice->mZoneAxis.z, 1);
}

TEST(SADPatternOptionsDialog, OKWritesTheSettingsCapsGMaxAndSetsTheWavelength) {
  auto lattice = SiliconPattern();
  TSADPatternOptionsDialog d(lattice.get(), nullptr);
  Type(Field(d, "maxGVector"), "12");
  Type(Field(d, "voltage"), "200");
  Type(Field(d, "cameraLength"), "300");
  d.findChild<QCheckBox*>("drawWhiteOnBlack")->setChecked(true);
  d.accept();
  EXPECT_EQ(d.result(), QDialog::Accepted);
  // The typed 12 is above the dialog's ceiling and is stored as 8, without OK being refused.
  EXPECT_FLOAT_EQ(lattice->mMaxGVector, 8.0f);
  EXPECT_FLOAT_EQ(lattice->mCameraLength, 300.0f);
  // Relativistic wavelength at 200 kV: 0.025079 A.
  EXPECT_NEAR(lattice->mWavelength, 0.025079, 2e-6);
  EXPECT_TRUE(lattice->mDrawWhiteOnBlack);
  // White on black sets both colours, spots to full scale in each 16-bit channel and the window to
  // zero.
  EXPECT_EQ(lattice->mSpotColor, RGBColorF({65535, 65535, 65535}));
  EXPECT_EQ(lattice->mWindowColor, RGBColorF({0, 0, 0}));
}

TEST(SADPatternOptionsDialog, OKRefusesFieldsThatReadAsZero) {
  struct Case {
    const char* field;
    const char* text;
  };
  // U and V are already 0 in the new lattice, so a W of 0 makes the zone [0 0 0]. An empty field
  // reads as zero just like a typed 0.
  for (const Case& c : {Case{"voltage", ""}, Case{"voltage", "0"}, Case{"zoneW", "0"}, Case{"cameraLength", ""}}) {
    ScriptedMessages().clear();
    auto lattice = SiliconPattern();
    // Taken before the dialog opens, to show that a refused OK has not written a wavelength
    // computed from the bad voltage.
    const float wavelength = lattice->mWavelength;
    TSADPatternOptionsDialog d(lattice.get(), nullptr);
    Type(Field(d, c.field), c.text);
    if (QString(c.text).isEmpty()) Field(d, c.field)->clear();
    d.accept();
    EXPECT_NE(d.result(), QDialog::Accepted) << c.field << "=" << c.text;
    EXPECT_EQ(ScriptedMessages().messages().size(), 1u) << c.field;
    EXPECT_FLOAT_EQ(lattice->mWavelength, wavelength) << c.field;
    EXPECT_TRUE(std::isfinite(lattice->mWavelength));
    EXPECT_DOUBLE_EQ(lattice->mZoneAxis.z, 1) << c.field;
  }
}

TEST(SADPatternOptionsDialog, FieldsTakeCLocaleNumbersOnly) {
  LocaleScope german("de_DE.UTF-8");
  auto lattice = SiliconPattern();
  TSADPatternOptionsDialog d(lattice.get(), nullptr);
  QLineEdit* voltage = Field(d, "voltage");
  voltage->clear();
  // German writes decimals with a comma, yet the field drops both the comma and the x as they are
  // typed and keeps the other keys, which leaves 15.
  QTest::keyClicks(voltage, "1,5x");
  EXPECT_EQ(voltage->text(), "15");
  voltage->clear();
  QTest::keyClicks(voltage, "120.5");
  EXPECT_EQ(voltage->text(), "120.5");
}

TEST(SADPatternOptionsDialog, OKWithOnlyTheCameraLengthChangedNeitherReorientsNorRebuilds) {
  auto lattice = SiliconPattern();
  // A turn the dialog does not know of: re-orienting would undo it.
  lattice->Rotate(5.0, kRotXAxis);
  // A copy of the matrix, not a reference, since it must hold the orientation from before OK.
  const TMatrix before = lattice->mHKLToPattern;
  const TReflection* table = lattice->mReflections.get();
  TSADPatternOptionsDialog d(lattice.get(), nullptr);
  Type(Field(d, "cameraLength"), "200");
  d.accept();
  EXPECT_FLOAT_EQ(lattice->mCameraLength, 200.0f);
  // The same address means the table was not replaced; g-max did not change, so there was nothing
  // to recompute.
  EXPECT_EQ(lattice->mReflections.get(), table);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_DOUBLE_EQ(lattice->mHKLToPattern(i, j), before(i, j)) << i << j;
}

TEST(SADPatternOptionsDialog, KikuchiAndDSpacingBoxesAndResetSurviveCancel) {
  auto lattice = SiliconPattern();
  lattice->Rotate(10.0, kRotXAxis);
  // Rotate turned the orientation, and the field is set by hand to the same angle, so the reset
  // has both to undo.
  lattice->mRotationX = 10;
  TSADPatternOptionsDialog d(lattice.get(), nullptr);
  d.findChild<QCheckBox*>("drawKikuchiLines")->setChecked(true);
  d.findChild<QCheckBox*>("showDSpacings")->setChecked(true);
  EXPECT_TRUE(d.findChild<QRadioButton*>("dspacingReciprocaUnits")->isEnabled());
  // The name must match the widget's object name letter for letter, since findChild returns null
  // for any other spelling and the click needs a widget.
  QTest::mouseClick(d.findChild<QPushButton*>("resetZonw"), Qt::LeftButton);
  d.reject();
  EXPECT_TRUE(lattice->mDrawKikuchiLines);
  EXPECT_TRUE(lattice->mShowDSpacings);
  EXPECT_DOUBLE_EQ(lattice->mRotationX, 0);
  TVector zone;
  lattice->GetCurrentZoneAxis(zone);
  // The current zone is asked of the lattice rather than read from mZoneAxis, so this shows that
  // the 10 degree turn itself is gone.
  EXPECT_DOUBLE_EQ(zone.z, 1);
  EXPECT_DOUBLE_EQ(zone.x, 0);
}

TEST(SADPatternOptionsDialog, OnlyAColourThatDiffersCountsAsChosen) {
  struct Case {
    QColor answer;  // invalid: the chooser is cancelled
    bool changed;
  };
  // The three passes choose the black already set, cancel the chooser, and choose red. Only the
  // last may set the changed flag.
  for (const Case& c : {Case{QColor(0, 0, 0), false}, Case{QColor(), false}, Case{QColor(255, 0, 0), true}}) {
    ScriptedMessages().clear();
    if (c.answer.isValid()) ScriptedMessages().colourAnswers = {c.answer};
    auto lattice = SiliconPattern();  // black spots
    TSADPatternOptionsDialog d(lattice.get(), nullptr);
    QTest::mouseClick(d.findChild<TColorButton*>("spotColor"), Qt::LeftButton);
    d.accept();
    EXPECT_EQ(lattice->mSpotColorChanged, c.changed) << c.answer.name().toStdString();
    // An 8-bit channel is widened to 16 bits, so 255 becomes 255 x 257 = 65535.
    if (c.changed) EXPECT_EQ(lattice->mSpotColor, RGBColorF({65535, 0, 0}));
  }
}

// Runs `act` on the dialog once the modal loop shows it.
void WhenDialogShows(std::function<void(TSADPatternOptionsDialog&)> act) {
  // On the heap because this function returns before the dialog exists; the callback frees the
  // timer once it has found the dialog.
  auto* timer = new QTimer;
  // Both captures are by value, since the parameter and the local pointer are gone by the time the
  // timer fires.
  QObject::connect(timer, &QTimer::timeout, [timer, act] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<TSADPatternOptionsDialog*>(w); d && d->isVisible()) {
        // Stopped before act runs, so the timer cannot fire again if act enters an event loop.
        // deleteLater is needed because this code runs inside the timer's own signal.
        timer->stop();
        timer->deleteLater();
        act(*d);
        return;
      }
  });
  timer->start(10);
}

TEST(SADPatternOptionsDialog, CancelFromTheCommandOpensNothingAndFreesLatticeAndCopy) {
  // The installed dialogs are global state, so the earlier ones are kept and put back at the end
  // for the tests that follow.
  TDiffractionDialogs* previous = GetDiffractionDialogs();
  InstallDiffractionWindows();
  // Must be armed before the command, which blocks in the modal loop until the dialog closes.
  WhenDialogShows([](TSADPatternOptionsDialog& d) { d.reject(); });
  // ASan (leak check on) reports the lattice or the copy if either stayed.
  EXPECT_FALSE(OpenCrystalDiffractionPattern(patterntest::Silicon(), kSADPattern, nullptr, "SAD Pattern of Si"));
  SetDiffractionDialogs(previous);
}

}  // namespace
