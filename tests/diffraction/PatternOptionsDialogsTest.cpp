// The ring, reciprocal-lattice and convergent-beam option dialogs driven like a
// user: typed fields, clicked boxes and colour buttons (the colour chooser
// answered through the message seam), OK and Cancel, and what reaches the
// lattice. The tilt values are those of a primitive cubic crystal, a = 4 A, at
// 300 kV: |(100)| = 0.25 1/A, so a tilt of sin(theta) / lambda in 1/A is
// 4 sin(theta) / lambda in indices. The wavelengths are those of the usual
// relativistic formula lambda = 12.263652 / sqrt(1000 V (1 + 0.0009785 V)) A
// (V in kV): 0.0196865 A at 300 kV, 0.0250780 A at 200 kV.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <functional>
#include <ostream>
#include <map>
#include <string>
#include <vector>

#include "app/TColorButton.h"
#include "core/Colors.h"
#include "diffraction/CrystalWindowPatterns.h"
#include "diffraction/PatternDialogs.h"
#include "diffraction/TKCBEDPatternOptionsDialog.h"
#include "diffraction/TReciprocalPatternOptionsDialog.h"
#include "diffraction/TRecipLattice.h"
#include "diffraction/TRingPatternOptionsDialog.h"
#include "tests/common/TestSupport.h"
#include "tests/diffraction/PatternTestSupport.h"

// Readable QStrings in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using patterntest::MakeCrystal;
using patterntest::RecordingWindow;

// The name must exist in the dialog: a wrong one is recorded as a failure, but null is still
// returned and the callers use the result directly.
QLineEdit* Field(QWidget& d, const char* name) {
  auto* e = d.findChild<QLineEdit*>(name);
  EXPECT_NE(e, nullptr) << name;
  return e;
}
// Searching for the common base class finds check boxes, radio buttons, push buttons and colour
// buttons alike.
QAbstractButton* Button(QWidget& d, const char* name) {
  auto* b = d.findChild<QAbstractButton*>(name);
  EXPECT_NE(b, nullptr) << name;
  return b;
}
// Looks for a line edit first and then for a label, so that one table of expectations can mix
// editable fields and plain texts. An unknown name fails the test and reads as empty.
QString Text(QWidget& d, const char* name) {
  if (auto* e = d.findChild<QLineEdit*>(name)) return e->text();
  if (auto* l = d.findChild<QLabel*>(name)) return l->text();
  ADD_FAILURE() << name;
  return QString();
}

// Replaces the field's text by typing, as the user does (one edit per key).
void Type(QWidget& d, const char* name, const QString& text) {
  // Selecting everything makes the first key replace the old text. An empty text has no key to
  // send, so the selection is deleted instead. The dialog sees each step: 200 arrives as 2, 20 and
  // 200.
  QLineEdit* e = Field(d, name);
  e->setFocus();
  e->selectAll();
  if (text.isEmpty())
    QTest::keyClick(e, Qt::Key_Delete);
  else
    QTest::keyClicks(e, text);
  // Fails when the field refused a key, for example through its validator. The assertion leaves
  // this helper only; the calling test goes on.
  ASSERT_EQ(e->text(), text) << name;
}

// A real mouse click, so a disabled button ignores it as it would for a user. One test below
// relies on that.
void Click(QWidget& d, const char* name) { QTest::mouseClick(Button(d, name), Qt::LeftButton); }

// Clicks the button instead of calling accept(), so the dialog's own checks run and may keep it
// open. The caller then reads the outcome from result().
void PressOk(QWidget& d) {
  auto* box = d.findChild<QDialogButtonBox*>("buttonBox");
  ASSERT_NE(box, nullptr);
  QTest::mouseClick(box->button(QDialogButtonBox::Ok), Qt::LeftButton);
}
void PressCancel(QWidget& d) {
  auto* box = d.findChild<QDialogButtonBox*>("buttonBox");
  ASSERT_NE(box, nullptr);
  QTest::mouseClick(box->button(QDialogButtonBox::Cancel), Qt::LeftButton);
}

// A primitive cubic crystal, one copper atom at the origin.
TCrystal* Cubic(double a) { return MakeCrystal({a, a, a, 90, 90, 90}, 221, {{29, 0, 0, 0}}); }

// Used both as the starting wavelength and as the value that a refused dialog must leave in the
// lattice.
constexpr float kLambda300 = 0.01968645f;

// The convergent-beam lattice of the crystal window's command, with x along (100)
// at 300 kV.
std::unique_ptr<TRecipLattice> CubicCBED() {
  auto lattice = MakeCrystalPatternLattice(Cubic(4.0), kKCBEDPattern);
  // Voltage and wavelength are separate fields, so both are set here, and consistently, before the
  // pattern is oriented. Dialogs opened on this lattice then start from matching values.
  lattice->mVoltage = 300;
  lattice->mWavelength = kLambda300;
  lattice->OrientSpotPattern(TVector(1, 0, 0, 0));
  return lattice;
}

// A paint device that keeps the texts painted on it.
class TextEngine : public QPaintEngine {
 public:
  // Claiming every feature keeps QPainter from emulating operations the engine lacks, so text
  // reaches drawTextItem as text.
  TextEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
  // Begin has to report success, or the painter would not become active and nothing would be
  // recorded.
  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  void updateState(const QPaintEngineState&) override {}
  void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
  void drawPath(const QPainterPath&) override {}
  void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
  void drawRects(const QRectF*, int) override {}
  void drawLines(const QLineF*, int) override {}
  void drawEllipse(const QRectF&) override {}
  // The one operation that is kept. The texts are stored in painting order, without their
  // positions; the other drawing calls are dropped.
  void drawTextItem(const QPointF&, const QTextItem& item) override { texts.push_back(item.text()); }
  Type type() const override { return QPaintEngine::User; }
  std::vector<QString> texts;
};

class TextDevice : public QPaintDevice {
 public:
  QPaintEngine* paintEngine() const override { return &engine; }
  // Mutable because paintEngine() is const in the base class but has to hand out a pointer through
  // which the engine is changed.
  mutable TextEngine engine;

 protected:
  int metric(PaintDeviceMetric m) const override {
    switch (m) {
      case PdmWidth: case PdmHeight: return 640;
      // Consistent with the other metrics: 640 pixels at 96 per inch are 640 / 96 x 25.4 = 169 mm.
      case PdmWidthMM: case PdmHeightMM: return 169;
      case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return 96;
      case PdmDepth: return 32;
      case PdmNumColors: return INT_MAX;
      case PdmDevicePixelRatio: return 1;
      // Qt divides this metric by the same scale to get the device pixel ratio, so returning the
      // scale itself means a ratio of 1.
      case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
      default: return 0;
    }
  }
};

// Shown, the dialog's layouts give every label and check box its whole text.
void ExpectTextsWhole(QDialog& d) {
  // Layouts assign their final sizes once the dialog is shown and its events are handled; widths
  // read earlier would be meaningless.
  d.show();
  QCoreApplication::processEvents();
  for (QLabel* label : d.findChildren<QLabel*>())
    if (label->isVisibleTo(&d) && !label->text().isEmpty())
      EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text())) << label->text().toStdString();
  // Restricted to check boxes and radio buttons: their size hint includes the indicator beside the
  // text, so it is compared instead of the bare text width.
  for (QAbstractButton* box : d.findChildren<QAbstractButton*>())
    if (box->isVisibleTo(&d) && (qobject_cast<QCheckBox*>(box) || qobject_cast<QRadioButton*>(box)))
      EXPECT_GE(box->width(), box->sizeHint().width()) << box->text().toStdString();
  d.hide();
}

// ================================================================ ring pattern

TEST(RingPatternOptions, FormNamesSizesAndTexts) {
  // The lattice is declared before the dialog and so is destroyed after it; the dialog is given a
  // plain pointer. The other tests keep this order.
  auto lattice = MakeCrystalPatternLattice(Cubic(4.0), kRingPattern);
  TRingPatternOptionsDialog d(lattice.get(), nullptr);
  EXPECT_EQ(d.objectName(), "TRingPatternOptionsDialog");
  EXPECT_EQ(d.windowTitle(), "Ring Pattern Options");
  ExpectTextsWhole(d);
  // Widgets are found by exact object name, so spellings such as dspacingReciprocaUnits have to
  // stay identical here and in the form.
  const std::map<std::string, QString> texts = {
      {"indexDiffractionSpots", "Index Diffraction Rings"}, {"showDSpacings", "Show d-spacings"},
      {"dspacingRealUnits", "In real units [A]"}, {"dspacingReciprocaUnits", "In reciprocal units [A-1]"},
      {"drawPartialRings", "Draw Partial Rings"}, {"drawArcs", "Arcs"}, {"drawSemiCircles", "Semi-Circles"},
      {"drawRightSideCircles", "Right Side"}, {"drawLeftSideCircles", "Left Side"},
      {"drawCenterSpot", "Draw Center Spot"}, {"grayScale", "Gray Scale"},
      {"drawWhiteOnBlack", "Draw White Spots / Black Background"}};
  for (const auto& [name, text] : texts) EXPECT_EQ(Button(d, name.c_str())->text(), text) << name;
  EXPECT_EQ(Text(d, "label_15"), "Maximum G-Vector [1/A]");
  EXPECT_EQ(Text(d, "label_16"), "Minimum Structure Factor");
  for (const char* name : {"lineColor", "textColor", "windowColor"})
    EXPECT_NE(d.findChild<TColorButton*>(name), nullptr) << name;
  // Loaded from the lattice: g-max 1.5 and 0.1 V.
  EXPECT_EQ(Text(d, "maxGVector"), "1.500");
  EXPECT_EQ(Text(d, "minStructureFactor"), "0.10");
}

TEST(RingPatternOptions, GMaxIsLimitedTo8AndTheTableRebuiltOnlyOnAChange) {
  // One row: the text typed, the g-max the lattice starts with, the g-max expected after OK, and
  // whether the reflection table must have been replaced. 1.500 typed over 1.5 is the same number
  // in another spelling and must not count as a change.
  struct Case {
    const char* typed;
    float before, stored;
    bool rebuilt;
  };
  for (const Case& c : {Case{"12", 1.5f, 8.0f, true}, Case{"1.5", 1.0f, 1.5f, true},
                        Case{"1.5", 1.5f, 1.5f, false}, Case{"1.500", 1.5f, 1.5f, false}}) {
    auto lattice = MakeCrystalPatternLattice(Cubic(4.0), kRingPattern);
    if (lattice->mMaxGVector != c.before) {
      // The table has to match the starting limit before the dialog opens, so it is recalculated
      // here. The pointer taken below then belongs to that table.
      lattice->mMaxGVector = c.before;
      ASSERT_TRUE(lattice->ReCalculate());
    }
    // Kept to compare addresses and not to be read through later, because a rebuild replaces the
    // table it points to.
    const TReflection* table = lattice->mReflections.get();
    const long count = lattice->mReflectionCount;
    TRingPatternOptionsDialog d(lattice.get(), nullptr);
    Type(d, "maxGVector", c.typed);
    PressOk(d);
    EXPECT_EQ(d.result(), QDialog::Accepted) << c.typed;
    EXPECT_FLOAT_EQ(lattice->mMaxGVector, c.stored) << c.typed;
    // A rebuilt table is a new one; at 8 1/A it also has more entries.
    EXPECT_EQ(lattice->mReflections.get() != table, c.rebuilt) << c.typed << " from " << c.before;
    if (c.stored == 8.0f) EXPECT_GT(lattice->mReflectionCount, count);
  }
}

TEST(RingPatternOptions, OkSetsTheWavelengthOfTheVoltage) {
  for (auto [kV, lambda] : {std::pair{200.0f, 0.025078}, std::pair{300.0f, 0.019686}}) {
    auto lattice = MakeCrystalPatternLattice(Cubic(4.0), kRingPattern);
    lattice->mVoltage = kV;
    // A wavelength that fits no case and a cleared flag: if both are right after OK, it was OK
    // that set them, although no field was touched.
    lattice->mWavelength = 1.0f;
    lattice->mOrientationChanged = false;
    TRingPatternOptionsDialog d(lattice.get(), nullptr);
    PressOk(d);
    EXPECT_NEAR(lattice->mWavelength, lambda, 2e-6) << kV;
    EXPECT_TRUE(lattice->mOrientationChanged);
  }
}

TEST(RingPatternOptions, CopperRingsReadTheirDSpacings) {
  RecordingWindow window;
  auto lattice = patterntest::MakePattern(MakeCrystal({3.615, 3.615, 3.615, 90, 90, 90}, 225, {{29, 0, 0, 0}}),
                                          kRingPattern, TVector(0, 0, 1, 0), &window);
  lattice->mIncludeStructureFactors = true;  // d-spacings win over the potentials
  {
    // The block destroys the dialog before the lattice is drawn, so what is painted can come from
    // the lattice's stored settings alone.
    TRingPatternOptionsDialog d(lattice.get(), &window);
    Click(d, "showDSpacings");
    Click(d, "dspacingRealUnits");
    PressOk(d);
  }
  EXPECT_TRUE(lattice->mShowValues);
  // Switched off again so that no potentials compete with the d-spacings among the painted texts.
  lattice->mIncludeStructureFactors = false;
  TextDevice device;
  {
    // The painter has to finish before the recorded texts are read, hence the inner block.
    QPainter painter(&device);
    lattice->Draw(painter);
  }
  // d = a / sqrt(h^2 + k^2 + l^2): 111 2.087 A, 200 1.808 A, 220 1.278 A are
  // the three widest spacings (the rings are drawn from the outside in).
  std::vector<QString> texts = device.engine.texts;
  // Sorted by value, widest spacing first. A text that is not a number converts to 0 and sinks to
  // the end, where it cannot disturb the first three.
  std::sort(texts.begin(), texts.end(), [](const QString& a, const QString& b) { return a.toDouble() > b.toDouble(); });
  ASSERT_GE(texts.size(), 3u);
  EXPECT_EQ(std::vector<QString>(texts.begin(), texts.begin() + 3),
            (std::vector<QString>{"2.09", "1.81", "1.28"}));
}

TEST(RingPatternOptions, RingTypeControlsOpenEnabledAsTheLatticeDraws) {
  // The two inputs decide the two outputs: the ring type can be chosen when partial rings are on,
  // and the side only when, in addition, semicircles are chosen. Partial on with arcs on therefore
  // enables the type but not the side.
  struct Case {
    bool partial, arcs;
    bool typeEnabled, sidesEnabled;
  };
  for (const Case& c : {Case{false, false, false, false}, Case{false, true, false, false},
                        Case{true, true, true, false}, Case{true, false, true, true}}) {
    auto lattice = MakeCrystalPatternLattice(Cubic(4.0), kRingPattern);
    lattice->mDrawPartialRings = c.partial;
    lattice->mDrawArcs = c.arcs;
    // Stored as one flag but shown as two buttons: false has to appear as Left Side being checked.
    lattice->mDrawRightSideCircles = false;
    TRingPatternOptionsDialog d(lattice.get(), nullptr);
    const std::string what = std::string("partial ") + (c.partial ? "on" : "off") + ", arcs " + (c.arcs ? "on" : "off");
    EXPECT_EQ(Button(d, "drawArcs")->isEnabled(), c.typeEnabled) << what;
    EXPECT_EQ(Button(d, "drawSemiCircles")->isEnabled(), c.typeEnabled) << what;
    EXPECT_EQ(Button(d, "drawRightSideCircles")->isEnabled(), c.sidesEnabled) << what;
    EXPECT_EQ(Button(d, "drawLeftSideCircles")->isEnabled(), c.sidesEnabled) << what;
    EXPECT_EQ(Button(d, "drawArcs")->isChecked(), c.arcs) << what;
    EXPECT_EQ(Button(d, "drawSemiCircles")->isChecked(), !c.arcs) << what;
    EXPECT_TRUE(Button(d, "drawLeftSideCircles")->isChecked()) << what;
    // OK without any edit must write the same state back, also from controls that were disabled at
    // the time.
    PressOk(d);
    EXPECT_EQ(lattice->mDrawPartialRings, c.partial) << what;
    EXPECT_EQ(lattice->mDrawArcs, c.arcs) << what;
    EXPECT_FALSE(lattice->mDrawRightSideCircles) << what;
  }
}

TEST(RingPatternOptions, PartialRingControlsFollowTheChoices) {
  auto lattice = MakeCrystalPatternLattice(Cubic(4.0), kRingPattern);
  lattice->mDrawPartialRings = false;
  lattice->mDrawArcs = false;
  TRingPatternOptionsDialog d(lattice.get(), nullptr);
  for (const char* name : {"drawArcs", "drawSemiCircles", "drawRightSideCircles", "drawLeftSideCircles"})
    EXPECT_FALSE(Button(d, name)->isEnabled()) << name;
  Click(d, "drawPartialRings");
  EXPECT_TRUE(lattice->mDrawPartialRings) << "acts at once";
  for (const char* name : {"drawArcs", "drawSemiCircles", "drawRightSideCircles", "drawLeftSideCircles"})
    EXPECT_TRUE(Button(d, name)->isEnabled()) << name << " (semicircles chosen)";
  // Arcs have no side, so this disables both side buttons. The choice stays within the dialog:
  // after Cancel the lattice still has arcs off, in contrast to the two toggles that act at once.
  Click(d, "drawArcs");
  EXPECT_FALSE(Button(d, "drawRightSideCircles")->isEnabled());
  Click(d, "drawLeftSideCircles");  // disabled: no effect
  Click(d, "showDSpacings");
  EXPECT_TRUE(lattice->mShowDSpacings);
  // Cancel keeps what the two toggles did, and nothing else.
  ScriptedMessages().colourAnswers.push_back(QColor(10, 200, 30));
  // Copied before the click. The chooser answers with another colour, yet Cancel must leave this
  // one in the lattice, so in this dialog a picked colour waits for OK.
  const RGBColorF line = lattice->mLineColor;
  Click(d, "lineColor");
  PressCancel(d);
  EXPECT_EQ(d.result(), QDialog::Rejected);
  EXPECT_TRUE(lattice->mDrawPartialRings);
  EXPECT_TRUE(lattice->mShowDSpacings);
  EXPECT_FALSE(lattice->mDrawArcs);
  EXPECT_EQ(lattice->mLineColor, line);
}

TEST(RingPatternOptions, NumbersThatAreNotUsableAreRefused) {
  struct Case {
    const char* field;
    const char* typed;
    const char* message;
  };
  for (const Case& c : {Case{"maxGVector", "", "Please enter a number for Maximum G-Vector [1/A]."},
                        Case{"maxGVector", "0", "Maximum G-Vector [1/A] must be greater than 0."},
                        Case{"minStructureFactor", "-1", "Minimum Structure Factor must not be negative."},
                        Case{"minStructureFactor", ".", "Please enter a number for Minimum Structure Factor."}}) {
    // The recorded messages are shared by all cases. Clearing them lets the check below demand
    // exactly one message, that of this case.
    ScriptedMessages().clear();
    auto lattice = MakeCrystalPatternLattice(Cubic(4.0), kRingPattern);
    TRingPatternOptionsDialog d(lattice.get(), nullptr);
    // A valid change made first. In the structure factor cases it remains in its field, and g-max
    // must still be 1.5 afterwards: all fields are checked before any is written. In the g-max
    // cases the next line replaces it.
    Type(d, "maxGVector", "3");
    Type(d, c.field, c.typed);
    PressOk(d);
    EXPECT_NE(d.result(), QDialog::Accepted) << c.field << " " << c.typed;
    EXPECT_EQ(ScriptedMessages().messages(), std::vector<QString>{c.message});
    EXPECT_FLOAT_EQ(lattice->mMaxGVector, 1.5f) << "nothing written";
    EXPECT_FLOAT_EQ(lattice->mMinStructureFactor, 0.1f);
  }
}

TEST(RingPatternOptions, FieldsTakeDecimalPointsInAnyLocale) {
  // German writes a comma as the decimal separator. Both the C library locale and Qt's default are
  // switched, since number conversion could depend on either.
  LocaleScope german("de_DE.UTF-8");
  QLocale::setDefault(QLocale(QLocale::German));
  auto lattice = MakeCrystalPatternLattice(Cubic(4.0), kRingPattern);
  TRingPatternOptionsDialog d(lattice.get(), nullptr);
  Type(d, "maxGVector", "2.25");
  PressOk(d);
  // Qt's default locale applies to the whole process, so it is put back before the result is
  // checked and does not leak into later tests.
  QLocale::setDefault(QLocale::c());
  EXPECT_FLOAT_EQ(lattice->mMaxGVector, 2.25f);
}

// ================================================================ reciprocal lattice

TEST(ReciprocalPatternOptions, FormNamesSizesAndTexts) {
  RecordingWindow window;
  TRecipLattice lattice(Cubic(4.0), kSADPattern, true);
  TReciprocalPatternOptionsDialog d(&lattice, &window);
  EXPECT_EQ(d.objectName(), "TReciprocalPatternOptionsDialog");
  EXPECT_EQ(d.windowTitle(), "SAD Pattern Options");
  // Drawn at one size but not held to it: room for its texts in any font,
  // a scrolled form on a screen too small for it.
  EXPECT_EQ(d.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
  EXPECT_GE(d.width(), d.minimumSizeHint().width());
  EXPECT_GE(d.height(), d.minimumSizeHint().height());
  const std::map<std::string, QString> texts = {
      {"indexKikuchiLines", "Index Kikuchi Lines"}, {"indexDiffractionSpots", "Index Diffraction Spots"},
      {"showDSpacings", "Show d-spacings"}, {"drawKikuchiLines", "Draw Kikuchi Lines"},
      {"includeHOLZLines", "Include Higher Order Zones"}, {"dspacingReciprocaUnits", "In reciprocal units [A-1]"},
      {"includeStructureFactors", "Include Structure Factors"}, {"lockDiskRadius", "Lock"}};
  for (const auto& [name, text] : texts) EXPECT_EQ(Button(d, name.c_str())->text(), text) << name;
  EXPECT_EQ(Text(d, "label_13"), "Central Disk Radius [px]");
  EXPECT_EQ(Text(d, "label_14"), "Max. Excitation Error  [1/A]");
  EXPECT_EQ(Text(d, "KikuchiLineColor"), "  Kikuchi Line Color");
  // The second radius field is derived from the first and the camera length, so it can be read but
  // not typed into.
  EXPECT_TRUE(Field(d, "diskRadius2")->isReadOnly());
  // Searched directly, because here finding nothing is the expected result; the Button helper
  // would record it as a failure.
  EXPECT_EQ(d.findChild<QCheckBox*>("lockCameraLength"), nullptr);
}

TEST(ReciprocalPatternOptions, DefaultsShowTheirDigitsAndAPlainOkChangesNothing) {
  TRecipLattice lattice(Cubic(4.0), kSADPattern, true);
  ASSERT_FLOAT_EQ(lattice.mDiskRadiusReciprocal, 0.1f);
  ASSERT_FLOAT_EQ(lattice.mCameraLength, 150.0f);
  lattice.mMaxExcitationError = 0.0123456789f;  // more digits than the field shows
  // Copies for exact comparison. If OK parsed the text of an untouched field, 0.0123456789 would
  // come back as the displayed 0.0123457, and repeated OKs could drift away from the stored
  // values.
  const float disk = lattice.mDiskRadius, error = lattice.mMaxExcitationError, gMax = lattice.mMaxGVector,
              minimum = lattice.mMinStructureFactor;
  const TReflection* table = lattice.mReflections.get();
  // Twice: the second OK once divided by the 0 the first had stored.
  for (int round = 0; round < 2; ++round) {
    TReciprocalPatternOptionsDialog d(&lattice, nullptr);
    EXPECT_EQ(Text(d, "diskRadius"), "0.1");
    EXPECT_EQ(Text(d, "diskRadius2"), "0.000667");  // 0.1 / 150
    EXPECT_EQ(Text(d, "maxExcitationError"), "0.0123457");
    // The second round runs on what the first one stored, so a value damaged by the first OK shows
    // up in the fields or in the checks of the second.
    PressOk(d);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_FLOAT_EQ(lattice.mDiskRadiusReciprocal, 0.1f) << round;
    EXPECT_EQ(lattice.mDiskRadius, disk) << round;
    EXPECT_EQ(lattice.mMaxExcitationError, error) << round;
    EXPECT_EQ(lattice.mMaxGVector, gMax) << round;
    EXPECT_EQ(lattice.mMinStructureFactor, minimum) << round;
    EXPECT_EQ(lattice.mReflections.get(), table) << "no rebuild";
  }
}

TEST(ReciprocalPatternOptions, TypedValuesAreStored) {
  TRecipLattice lattice(Cubic(4.0), kSADPattern, true);
  // Three times the reciprocal radius of 0.1. OK must keep this ratio when the reciprocal radius
  // changes, so 0.2 calls for 0.6.
  lattice.mDiskRadius = 0.3f;
  const TReflection* table = lattice.mReflections.get();
  TReciprocalPatternOptionsDialog d(&lattice, nullptr);
  Type(d, "diskRadius", "0.2");
  Type(d, "maxGVector", "12");
  Type(d, "maxExcitationError", "0.05");
  PressOk(d);
  // The disc keeps its angle per reciprocal length: 0.3 mrad at 0.1 1/A is 0.6 at 0.2.
  EXPECT_FLOAT_EQ(lattice.mDiskRadiusReciprocal, 0.2f);
  EXPECT_FLOAT_EQ(lattice.mDiskRadius, 0.6f);
  EXPECT_FLOAT_EQ(lattice.mMaxGVector, 12.0f) << "no limit here";
  EXPECT_NE(lattice.mReflections.get(), table);
  EXPECT_FLOAT_EQ(lattice.mMaxExcitationError, 0.05f);
}

TEST(ReciprocalPatternOptions, UnusableNumbersAreRefused) {
  // Four kinds of unusable input: zero, an empty field, a negative limit and a lone minus sign.
  // The field accepts the last while it is typed, but it is not a number, so OK has to catch it.
  for (auto [field, typed] : {std::pair{"diskRadius", "0"}, std::pair{"diskRadius", ""},
                              std::pair{"maxGVector", "-2"}, std::pair{"maxExcitationError", "-"}}) {
    ScriptedMessages().clear();
    TRecipLattice lattice(Cubic(4.0), kSADPattern, true);
    TReciprocalPatternOptionsDialog d(&lattice, nullptr);
    Type(d, field, typed);
    PressOk(d);
    EXPECT_NE(d.result(), QDialog::Accepted) << field << " " << typed;
    // One message per attempt: the check stops at the first bad field instead of reporting
    // several.
    EXPECT_EQ(ScriptedMessages().messages().size(), 1u) << field << " " << typed;
    EXPECT_FLOAT_EQ(lattice.mDiskRadiusReciprocal, 0.1f);
    EXPECT_FLOAT_EQ(lattice.mDiskRadius, 0.3f);
  }
}

TEST(ReciprocalPatternOptions, TogglesActAtOnceAndColoursOnlyOnAChange) {
  TRecipLattice lattice(Cubic(4.0), kSADPattern, true);
  lattice.mDrawKikuchiLines = true;
  lattice.mIncludeStructureFactors = true;
  lattice.mShowDSpacings = false;
  {
    TReciprocalPatternOptionsDialog d(&lattice, nullptr);
    EXPECT_TRUE(Button(d, "includeStructureFactors")->isChecked());
    // Index and higher-order options make sense only with Kikuchi lines, so clearing this box
    // disables both at once, while the dialog is still open.
    Click(d, "drawKikuchiLines");
    EXPECT_FALSE(Button(d, "includeHOLZLines")->isEnabled());
    EXPECT_FALSE(Button(d, "indexKikuchiLines")->isEnabled());
    PressCancel(d);
  }
  EXPECT_FALSE(lattice.mDrawKikuchiLines) << "survives Cancel";

  QColor spot;
  ConvertRGBColorToQColor(&lattice.mSpotColor, &spot);
  // Answers are used in the order of the clicks below: the first goes to the spot colour and
  // equals the present one, the second to the text colour. Swapping the clicks would break both
  // expectations.
  ScriptedMessages().colourAnswers = {spot, QColor(200, 0, 0)};
  lattice.mSpotColorChanged = lattice.mTextColorChanged = false;
  {
    TReciprocalPatternOptionsDialog d(&lattice, nullptr);
    Click(d, "spotColor");  // the same colour again
    Click(d, "textColor");
    Click(d, "includeStructureFactors");
    PressOk(d);
  }
  // Choosing the same colour again is not a change, so the flag that marks a user's colour stays
  // clear.
  EXPECT_FALSE(lattice.mSpotColorChanged);
  EXPECT_TRUE(lattice.mTextColorChanged);
  // An 8-bit channel is widened to 16 bits by the factor 257, so that 255 becomes 65535; 200
  // becomes 51400.
  EXPECT_EQ(lattice.mTextColor, (RGBColorF{200 * 257.0f, 0, 0}));
  EXPECT_FALSE(lattice.mIncludeStructureFactors);
  EXPECT_FALSE(lattice.mShowValues) << "follows Show d-spacings alone";
}

// ================================================================ convergent beam

TEST(KCBEDPatternOptions, FormNamesSizesAndTexts) {
  auto lattice = CubicCBED();
  TKCBEDPatternOptionsDialog d(lattice.get(), nullptr);
  EXPECT_EQ(d.objectName(), "TKCBEDPatternOptionsDialog");
  EXPECT_EQ(d.windowTitle(), "Kinematical CBED Pattern Options");
  ExpectTextsWhole(d);
  EXPECT_EQ(Text(d, "label_3"), "Zone Axis [uvw] ");
  EXPECT_EQ(Text(d, "label"), " or:   Rotations: about X");
  EXPECT_EQ(Text(d, "label_14"), "Max. Excitation Error  [1/A]");
  EXPECT_EQ(Button(d, "resetZonw")->text(), "Reset to Initial Zone");
  EXPECT_EQ(Button(d, "dspacingReciprocaUnits")->text(), "In reciprocal units [A-1]");
  for (const char* name : {"lineColor", "textColor", "cbedLineColor", "spotColor", "windowColor"})
    EXPECT_NE(d.findChild<TColorButton*>(name), nullptr) << name;
  EXPECT_EQ(Field(d, "cameraLength")->maximumWidth(), 80);
  // A new pattern of the crystal window's command.
  const std::map<std::string, QString> shown = {
      {"zoneU", "0"}, {"zoneV", "0"}, {"zoneW", "1"}, {"xaxisH", "1"}, {"xaxisK", "0"}, {"xaxisL", "0"},
      {"rotationTheta", "0.00"}, {"rotationPhi", "0.00"}, {"tiltDirectionH", "0.0000"},
      {"tiltDirectionK", "0.0000"}, {"tiltDirectionL", "0.0000"}, {"rotationX", "0.00"}, {"rotationY", "0.00"},
      {"voltage", "300"}, {"diskRadius", "0.1"}, {"maxExcitationError", "0.025"}, {"maxGVector", "4"},
      {"minStructureFactor", "0.01"}, {"cameraLength", "150"}, {"currentZone", "[ 0, 0, 1 ]"}};
  // Loaded values have fixed formats: two decimals for angles and four for the tilt direction,
  // while the other numbers appear without trailing zeros.
  for (const auto& [name, text] : shown) EXPECT_EQ(Text(d, name.c_str()), text) << name;
  EXPECT_TRUE(Button(d, "drawKikuchiLines")->isChecked());
  EXPECT_TRUE(Button(d, "indexDiffractionSpots")->isChecked());
}

TEST(KCBEDPatternOptions, EachFormOfTheTiltRecomputesTheOthers) {
  // The typed entries are a vector because their order matters: each edit makes the dialog
  // recompute the other forms. The shown entries are only looked up, so a map will do.
  struct Case {
    std::vector<std::pair<const char*, const char*>> typed;
    std::map<std::string, QString> shown;
  };
  const std::vector<Case> cases = {
      // asin(0.25 lambda) = 0.28 deg along x: a turn about y.
      {{{"tiltDirectionH", "1"}},
       {{"rotationTheta", "0.28"}, {"rotationPhi", "0.00"}, {"rotationX", "0.00"}, {"rotationY", "-0.28"}}},
      {{{"tiltDirectionK", "1"}},
       {{"rotationTheta", "0.28"}, {"rotationPhi", "90.00"}, {"rotationX", "0.28"}, {"rotationY", "0.00"}}},
      // 4 sin(10) / lambda = 35.283 split by cos 21 and sin 21.
      {{{"rotationTheta", "10"}, {"rotationPhi", "21"}},
       {{"tiltDirectionH", "32.9393"}, {"tiltDirectionK", "12.6442"}, {"tiltDirectionL", "0.0000"},
        {"rotationX", "3.56"}, {"rotationY", "-9.21"}}},
      // The same angles at 200 kV (lambda 0.025078 A): a shorter tilt direction.
      {{{"rotationTheta", "10"}, {"rotationPhi", "21"}, {"voltage", "200"}},
       {{"tiltDirectionH", "25.8576"}, {"tiltDirectionK", "9.9258"}, {"rotationTheta", "10"},
        {"rotationPhi", "21"}}},
      // 4 sin(5) / lambda = 17.7088.
      {{{"rotationX", "5"}, {"rotationY", "0"}},
       {{"tiltDirectionH", "0.0000"}, {"tiltDirectionK", "-17.7088"}, {"tiltDirectionL", "0.0000"},
        {"rotationTheta", "5.00"}, {"rotationPhi", "90.00"}}},
      {{{"rotationX", "0"}, {"rotationY", "5"}},
       {{"tiltDirectionH", "17.7088"}, {"tiltDirectionK", "0.0000"}, {"rotationTheta", "5.00"},
        {"rotationPhi", "180.00"}}},
  };
  for (const Case& c : cases) {
    auto lattice = CubicCBED();
    // A new lattice and dialog for each case, so that no tilt from the case before enters the
    // result.
    TKCBEDPatternOptionsDialog d(lattice.get(), nullptr);
    std::string what;
    for (auto [field, text] : c.typed) {
      Type(d, field, text);
      what += std::string(field) + "=" + text + " ";
    }
    // A field the user typed into keeps the text as typed, such as 10, while fields filled by the
    // dialog are formatted, such as 5.00. After the voltage edit the angles are held and the tilt
    // direction is rescaled with the new wavelength.
    for (const auto& [name, text] : c.shown) EXPECT_EQ(Text(d, name.c_str()), text) << what << name;
  }
}

TEST(KCBEDPatternOptions, VoltageActsAtOnceAndOkAppliesTheTilt) {
  auto lattice = CubicCBED();
  {
    TKCBEDPatternOptionsDialog d(lattice.get(), nullptr);
    Type(d, "rotationTheta", "10");
    Type(d, "rotationPhi", "21");
    Type(d, "voltage", "200");
    // Checked before any button is pressed: the voltage edit alone has already changed the voltage
    // and the wavelength of the lattice.
    EXPECT_FLOAT_EQ(lattice->mVoltage, 200.0f);
    EXPECT_NEAR(lattice->mWavelength, 0.025078, 2e-6);
    PressCancel(d);
  }
  EXPECT_FLOAT_EQ(lattice->mVoltage, 200.0f) << "stays after Cancel";
  // Unlike the voltage, the typed tilt had not reached the lattice, so Cancel discards it.
  EXPECT_DOUBLE_EQ(lattice->mRotationTheta, 0);

  // This dialog opens on the lattice as the cancelled one left it, at 200 kV. The voltage is
  // therefore not typed again, and the same angles now give the tilt direction for 0.025078 A.
  TKCBEDPatternOptionsDialog d(lattice.get(), nullptr);
  Type(d, "rotationTheta", "10");
  Type(d, "rotationPhi", "21");
  PressOk(d);
  ASSERT_EQ(d.result(), QDialog::Accepted);
  // 4 sin(10) / 0.025078 = 27.70 along phi 21 from (100).
  EXPECT_NEAR(lattice->mTiltDirection.x, 25.8576, 1e-3);
  EXPECT_NEAR(lattice->mTiltDirection.y, 9.9258, 1e-3);
  EXPECT_NEAR(lattice->mRotationTheta, 10, 1e-3);
  EXPECT_NEAR(lattice->mRotationPhi, 21, 1e-3);
  EXPECT_TRUE(std::isfinite(lattice->mTiltDirection.length()));
}

TEST(KCBEDPatternOptions, ANewZoneTakesItsShortestReflectionAndClearsTheTilt) {
  auto lattice = CubicCBED();
  TKCBEDPatternOptionsDialog d(lattice.get(), nullptr);
  Type(d, "rotationTheta", "10");
  Type(d, "zoneV", "1");  // [011]: the shortest reflection in it is a (100)
  // The sign is left open, since (100) and (-100) are equally short. With k + l = 0 in this zone
  // the next candidate is (01-1) at 0.354 1/A, against 0.25 1/A for (100).
  EXPECT_EQ(std::abs(Text(d, "xaxisH").toInt()), 1);
  EXPECT_EQ(Text(d, "xaxisK"), "0");
  EXPECT_EQ(Text(d, "xaxisL"), "0");
  // The angle of 10 typed before belonged to the old zone, so each form of the tilt must be
  // cleared. Cleared fields read a plain 0, not the 0.00 of a freshly loaded dialog.
  for (const char* name : {"rotationTheta", "rotationPhi", "tiltDirectionH", "tiltDirectionK", "tiltDirectionL",
                           "rotationX", "rotationY"})
    EXPECT_EQ(Text(d, name), "0") << name;
  EXPECT_EQ(lattice->mZoneAxis, TVector(0, 0, 1, 0)) << "the lattice waits for OK";
  PressOk(d);
  EXPECT_EQ(lattice->mZoneAxis, TVector(0, 1, 1, 0));
  TVector current;
  // The current axis includes any tilt, so finding exactly [011] shows that none was applied on
  // top of the new zone.
  lattice->GetCurrentZoneAxis(current);
  EXPECT_EQ(current, TVector(0, 1, 1, 0));
}

TEST(KCBEDPatternOptions, OkWithOnlyTheCameraLengthChangedNeitherReorientsNorRebuilds) {
  auto lattice = CubicCBED();
  // Cleared first, so that a set flag after OK could only come from the dialog. The ring dialog's
  // OK sets this flag even without an edit; here it must stay clear.
  lattice->mOrientationChanged = false;
  const TReflection* table = lattice->mReflections.get();
  TKCBEDPatternOptionsDialog d(lattice.get(), nullptr);
  // The camera length scales the drawing but not the orientation or the set of reflections, so
  // neither has to be computed again.
  Type(d, "cameraLength", "200");
  PressOk(d);
  EXPECT_FLOAT_EQ(lattice->mCameraLength, 200.0f);
  EXPECT_FALSE(lattice->mOrientationChanged);
  EXPECT_EQ(lattice->mReflections.get(), table);
}

TEST(KCBEDPatternOptions, UnusableFieldsAreRefusedWithNothingWritten) {
  struct Case {
    std::vector<std::pair<const char*, const char*>> typed;
    const char* message;
  };
  const std::vector<Case> cases = {
      {{{"voltage", "0"}}, "Microscope Voltage [kV] must be greater than 0."},
      {{{"voltage", ""}}, "Please enter a number for Microscope Voltage [kV]."},
      {{{"zoneW", "0"}}, "The zone axis [uvw] must not be [0 0 0]."},
      {{{"xaxisH", "0"}}, "The x-axis [hkl] must not be (0 0 0)."},
      {{{"cameraLength", ""}}, "Please enter a number for Camera Length [mm]."},
      {{{"maxGVector", "0"}}, "Maximum G-Vector [1/A] must be greater than 0."},
      {{{"rotationTheta", "-"}}, "Please enter a number for Theta off Zone-Axis [deg]."},
  };
  for (const Case& c : cases) {
    ScriptedMessages().clear();
    auto lattice = CubicCBED();
    // Copies, not references, so that a write by the dialog would show up as a difference.
    const TVector zone = lattice->mZoneAxis, x = lattice->mXDirection;
    TKCBEDPatternOptionsDialog d(lattice.get(), nullptr);
    // A valid edit besides the bad one. The radius must still be 0.1 at the end, which shows that
    // a refusal holds back the good fields as well.
    Type(d, "diskRadius", "0.2");
    // The other zone and x-axis indices on the form start at 0, so typing a single 0 is enough to
    // make the whole triple zero.
    for (auto [field, text] : c.typed) Type(d, field, text);
    PressOk(d);
    EXPECT_NE(d.result(), QDialog::Accepted) << c.message;
    EXPECT_EQ(ScriptedMessages().messages(), std::vector<QString>{c.message});
    // An emptied or zero voltage never reached the lattice either.
    EXPECT_FLOAT_EQ(lattice->mVoltage, 300.0f) << c.message;
    EXPECT_FLOAT_EQ(lattice->mWavelength, kLambda300) << c.message;
    EXPECT_EQ(lattice->mZoneAxis, zone) << c.message;
    EXPECT_EQ(lattice->mXDirection, x) << c.message;
    EXPECT_FLOAT_EQ(lattice->mDiskRadiusReciprocal, 0.1f) << c.message;
  }
}

TEST(KCBEDPatternOptions, OnlyAChosenColourSetsItsChangedFlag) {
  auto lattice = CubicCBED();
  lattice->mSpotColorChanged = lattice->mCBEDLineColorChanged = false;
  const RGBColorF spot = lattice->mSpotColor;
  TKCBEDPatternOptionsDialog d(lattice.get(), nullptr);
  Click(d, "spotColor");  // the chooser is cancelled (no scripted answer)
  // Proves that the chooser was really opened once; otherwise an unchanged colour could also mean
  // that the click had no effect.
  EXPECT_EQ(ScriptedMessages().texts(TUserMessageKind::ChooseColor).size(), 1u);
  EXPECT_FALSE(lattice->mSpotColorChanged);
  // A chosen colour takes effect at once in this dialog and outlives Cancel, whereas the ring
  // dialog holds its line colour back until OK.
  ScriptedMessages().colourAnswers.push_back(QColor(0, 0, 255));
  Click(d, "cbedLineColor");
  EXPECT_TRUE(lattice->mCBEDLineColorChanged) << "acts at once";
  PressCancel(d);
  EXPECT_TRUE(lattice->mCBEDLineColorChanged) << "and stays after Cancel";
  EXPECT_FALSE(lattice->mSpotColorChanged);
  EXPECT_EQ(lattice->mSpotColor, spot);
}

TEST(KCBEDPatternOptions, ResetReturnsToTheInitialZoneWithoutTilt) {
  RecordingWindow window;
  auto lattice = CubicCBED();
  // The window is attached so that its repaint counter can show whether the reset redraws the
  // pattern.
  lattice->SetWindow(&window);
  // The stored angles and the actual orientation are changed separately here, and the reset has to
  // clear both.
  lattice->mRotationTheta = 3;
  lattice->mRotationX = 2;
  lattice->Rotate(20, 30, false);  // away from [001]
  TKCBEDPatternOptionsDialog d(lattice.get(), nullptr);
  // Confirms that the rotation really moved the zone; otherwise the check after the reset would
  // pass without the reset doing anything.
  EXPECT_NE(Text(d, "currentZone"), "[ 0, 0, 1 ]");
  const int repaints = window.repaints;
  QTest::mouseClick(Button(d, "resetZonw"), Qt::LeftButton);
  EXPECT_EQ(Text(d, "currentZone"), "[ 0, 0, 1 ]");
  TVector current;
  lattice->GetCurrentZoneAxis(current);
  EXPECT_EQ(current, TVector(0, 0, 1, 0));
  EXPECT_EQ(lattice->mXDirection, TVector(1, 0, 0, 0)) << "the x axis is kept";
  EXPECT_DOUBLE_EQ(lattice->mRotationTheta, 0);
  EXPECT_DOUBLE_EQ(lattice->mRotationX, 0);
  EXPECT_GT(window.repaints, repaints);
}

// ================================================================ the entry points

TEST(PatternOptionsDialogs, EntryPointsAnswerOkAndCancel) {
  struct Case {
    const char* name;
    DiffractionPatternType type;
    // The entry points take different arguments, so each is wrapped in a function of the lattice
    // alone. An empty title passed to the last one must leave the form's own title in place.
    std::function<bool(TRecipLattice&)> run;
    QString title;
  };
  const std::vector<Case> cases = {
      {"ring", kRingPattern, [](TRecipLattice& l) { return RunRingPatternOptions(l, nullptr); },
       "Ring Pattern Options"},
      {"cbed", kKCBEDPattern, [](TRecipLattice& l) { return RunKCBEDPatternOptions(l, nullptr); },
       "Kinematical CBED Pattern Options"},
      {"lattice", kSADPattern,
       [](TRecipLattice& l) { return RunReciprocalPatternOptions(l, nullptr, "Settings for Reciprocal Lattice of Si"); },
       "Settings for Reciprocal Lattice of Si"},
      {"lattice, form title", kSADPattern,
       [](TRecipLattice& l) { return RunReciprocalPatternOptions(l, nullptr, QString()); }, "SAD Pattern Options"},
  };
  for (const Case& c : cases)
    for (bool ok : {true, false}) {
      auto lattice = MakeCrystalPatternLattice(Cubic(4.0), c.type);
      QString title;
      // The call further down blocks in the dialog's own event loop, so the answer is queued
      // beforehand and runs once that loop is active. The references it captures remain valid
      // because the call returns before this block ends.
      QTimer::singleShot(0, [&] {
        // The entry point creates the dialog itself and does not hand it out, so it is found as
        // the application's active modal widget.
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        title = modal->windowTitle();
        ok ? PressOk(*modal) : PressCancel(*modal);
      });
      // The return value has to tell OK from Cancel. This line also runs the queued click, so the
      // title can be compared only after it.
      EXPECT_EQ(c.run(*lattice), ok) << c.name;
      EXPECT_EQ(title, c.title) << c.name;
    }
}

}  // namespace
