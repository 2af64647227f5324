// The matrix/precipitate pattern, its dialog, settings and window, with an
// Al matrix (Fm-3m, a 4.0495 A) and Al3Sc precipitates (L1_2, Pm-3m, a 4.103 A)
// in stand-in crystal windows.
#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QMenu>
#include <QSettings>
#include <QToolButton>
#include <QTest>
#include <QWheelEvent>
#include <cmath>
#include <memory>
#include <vector>

#include "app/TToolWindow.h"
#include "app/TWindow.h"
#include "crystal/TCrystal.h"
#include "diffraction/CrystalLatticeInstall.h"
#include "diffraction/TMatrixPrecipitateDialog.h"
#include "diffraction/TMatrixPrecipitateDiffractionPattern.h"
#include "diffraction/TMatrixPrecipitateWindow.h"
#include "diffraction/TRecipLattice.h"
#include "tests/common/TestSupport.h"
#include "tests/diffraction/RecipLatticeTestSupport.h"

namespace {

using Pattern = TMatrixPrecipitateDiffractionPattern;

// ASSERT_NE needs a function returning void, so a missing combo box is recorded with EXPECT_NE and
// its name, and the pointer is returned either way.
QComboBox* Picker(TMatrixPrecipitateDialog& d, const char* name) {
  QComboBox* picker = d.findChild<QComboBox*>(name);
  EXPECT_NE(picker, nullptr) << name;
  return picker;
}

// A crystal window as the dialog sees one: kind "CryW", a title and a crystal.
class StandInCrystalWindow : public TWindow {
 public:
  // The window owns its crystal, so deleting the window deletes the crystal with it.
  std::unique_ptr<TCrystal> crystal;
  // The crystal must not be null, because its name is set here. That happens once: a later
  // setWindowTitle changes the title alone, which the renamed-matrix test relies on.
  StandInCrystalWindow(const QString& title, std::unique_ptr<TCrystal> c) : crystal(std::move(c)) {
    kind = FourCC("CryW");
    setWindowTitle(title);
    crystal->SetName(title);
  }
};

// The reader handed to the dialog code. The cast yields null for a null widget or another kind of
// widget, and the crystal it returns still belongs to its window.
TCrystal* CrystalOfStandIn(QWidget* w) {
  auto* window = dynamic_cast<StandInCrystalWindow*>(w);
  return window ? window->crystal.get() : nullptr;
}

std::unique_ptr<TCrystal> Aluminium() { return difftest::Fcc(13, 4.0495); }
// Space group 221 repeats the two listed sites: Sc (21) stays at the cell corner, and Al (13) at 0
// 1/2 1/2 becomes the three face centres, which gives three Al to one Sc.
std::unique_ptr<TCrystal> Al3Sc() {
  return crystaltest::MakeCrystal(difftest::Cubic(4.103), 221, {{21, 0, 0, 0, 0}, {13, 0, 0.5, 0.5, 0}});
}

// Patterns start with this camera length, as the tests compare against it without setting it. A
// spacing of 4 A gives g = 0.25 1/A, so its spot lies 37.5 pixels from the centre.
constexpr double kCameraLength = 150;  // pixels per 1/A

// Removing the group name removes all keys below it, so choices accepted in one test cannot become
// the starting values of the next.
void ClearSettings() {
  QSettings settings;
  settings.remove("MatrixPrecipitate");
}

// Each test gets two new crystal windows and empty settings. The tests count on Al being item 0
// and Al3Sc item 1 in the precipitate picker.
class MatrixPrecipitateTest : public ::testing::Test {
 protected:
  StandInCrystalWindow* al = nullptr;
  StandInCrystalWindow* al3sc = nullptr;

  // Settings are cleared here as well as in TearDown, since a run that stopped halfway may have
  // left some. The reader must be in place before a pattern or dialog looks for crystal windows.
  void SetUp() override {
    ClearSettings();
    SetCrystalWindowCrystalReader(&CrystalOfStandIn);
    al = new StandInCrystalWindow("Al", Aluminium());
    al3sc = new StandInCrystalWindow("Al3Sc", Al3Sc());
  }
  // A test that closes the windows itself must null both pointers. Deleting null does nothing,
  // whereas a stale pointer would be deleted twice.
  void TearDown() override {
    delete al3sc;
    delete al;
    SetCrystalWindowCrystalReader(nullptr);
    ClearSettings();
  }

  // ASSERT_NE leaves only this helper, not the calling test, so after a missing field the caller
  // goes on with its remaining fields.
  static void SetText(TMatrixPrecipitateDialog& d, const char* name, const QString& text) {
    QLineEdit* field = d.findChild<QLineEdit*>(name);
    ASSERT_NE(field, nullptr) << name;
    field->setText(text);
  }
  // Relation 1: matrix plane and direction, precipitate plane and direction.
  static void SetRelationOne(TMatrixPrecipitateDialog& d, const char* mp, const char* md, const char* pp,
                             const char* pd) {
    // The rows follow the order of the values array: matrix plane, matrix direction, precipitate
    // plane, precipitate direction. Both must be reordered together.
    const char* const names[4][3] = {{"matrixOneH", "matrixOneK", "matrixOneL"},
                                     {"matrixOneU", "matrixOneV", "matrixOneW"},
                                     {"precipitateOneH", "precipitateOneK", "precipitateOneL"},
                                     {"precipitateOneU", "precipitateOneV", "precipitateOneW"}};
    const char* const values[4] = {mp, md, pp, pd};
    // Each character fills one field, so "110" writes 1, 1 and 0. Only single digits without a
    // sign can be passed this way.
    for (int v = 0; v < 4; ++v)
      for (int j = 0; j < 3; ++j) SetText(d, names[v][j], QString(values[v][j]));
  }

  // A pattern made from the Al window, accepted with Al3Sc as precipitate 1.
  std::unique_ptr<Pattern> AlWithAl3Sc() {
    // A pattern made from one crystal starts with that crystal as precipitate 1 too, so Al3Sc has
    // to be picked in the dialog. accept() is called directly, without showing the dialog or
    // running an event loop.
    auto pattern = std::make_unique<Pattern>(al->crystal.get());
    TMatrixPrecipitateDialog dialog(pattern.get(), nullptr);
    Picker(dialog, "choosePrecipitate1")->setCurrentIndex(1);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(pattern->SetMatrixPrecipitateRotationMatrices());
    return pattern;
  }
};

// Where a reflection was drawn relative to the pattern centre, y down.
QPointF Offset(TRecipLattice* lattice, int h, int k, int l) {
  // The coordinates are those of the last drawing, so a test must call qImage() after each change
  // and before it asks for an offset. Subtracting the centre keeps the expected values independent
  // of the window size.
  const TReflection& r = lattice->reflection(h, k, l);
  EXPECT_TRUE(r.drawn) << h << k << l;
  return QPointF(r.x - lattice->mCenter.x(), r.y - lattice->mCenter.y());
}

TEST_F(MatrixPrecipitateTest, CubeOnCubeAlAndAl3ScLieWhereTheirLatticeSpacingsPutThem) {
  auto owned = AlWithAl3Sc();
  // release() below empties the unique_ptr, so this raw pointer is kept to reach the pattern while
  // the window holds it.
  Pattern* pattern = owned.get();
  auto* window = new TMatrixPrecipitateWindow(owned.release());
  window->qImage();
  TRecipLattice* matrix = pattern->LatticeAt(Pattern::kMatrix);
  TRecipLattice* precipitate = pattern->LatticeAt(Pattern::kPrecipitate1);
  ASSERT_TRUE(matrix && precipitate);
  // g = |hkl| / a, drawn at L g pixels.
  const double al020 = kCameraLength * 2 / 4.0495, sc100 = kCameraLength / 4.103;
  // The margin of 0.6 leaves room for a spot placed on a whole pixel, which can be half a pixel
  // off.
  QPointF p = Offset(matrix, 0, 2, 0);
  EXPECT_NEAR(p.x(), 0, 0.6);
  EXPECT_NEAR(-p.y(), al020, 0.6);  // up the screen: the y normal (010)
  // Checks the test's own arithmetic: 150 * 2 / 4.0495 = 74.08 pixels.
  EXPECT_NEAR(al020, 74.1, 0.05);
  EXPECT_FALSE(matrix->reflection(0, 1, 0).drawn);  // face-centred: 010 is extinct
  p = Offset(precipitate, 1, 0, 0);
  EXPECT_NEAR(p.x(), sc100, 0.6);  // the L1_2 superlattice spot, to the right
  EXPECT_NEAR(p.y(), 0, 0.6);
  EXPECT_NEAR(sc100, 36.6, 0.05);
  p = Offset(precipitate, 1, 1, 0);
  // The 110 spot lies at 150 * sqrt(2) / 4.103 = 51.70 pixels. The margin is a little wider
  // because both coordinates can be rounded.
  EXPECT_NEAR(std::hypot(p.x(), p.y()), 51.7, 0.7);

  // Rotation 45 turns the precipitate alone, clockwise on the screen.
  pattern->mPrecipitate1Rotation = 45;
  ASSERT_TRUE(pattern->SetMatrixPrecipitateRotationMatrices());
  window->qImage();
  p = Offset(precipitate, 1, 0, 0);
  // 100 was 36.56 pixels to the right, and 36.56 * cos 45 = 25.85. With y counted downwards, a
  // positive y offset means the turn was clockwise.
  EXPECT_NEAR(p.x(), 25.9, 0.6);
  EXPECT_NEAR(p.y(), 25.9, 0.6);
  p = Offset(matrix, 0, 2, 0);
  EXPECT_NEAR(p.x(), 0, 0.6);
  EXPECT_NEAR(-p.y(), al020, 0.6);
  delete window;
}

// One row of dialog input with the expected outcome. Each vector is a string of three digits, one
// for each edit field.
struct RelationCase {
  const char* matrixPlane;
  const char* matrixDirection;
  const char* precipitatePlane;
  const char* precipitateDirection;
  const char* zone;
  const char* yNormal;
  QString message;  // empty: accepted
};

TEST_F(MatrixPrecipitateTest, OkChecksEverythingFirstAndARefusalChangesNothing) {
  const QString notPossible = "The orientation relationship between matrix and precipitate 1 is not possible";
  // A relation holds when plane and direction enclose the same angle in both crystals. A zero
  // matrix vector has a message of its own, while a zero precipitate plane is reported as an
  // impossible relation. For zone 001, the y normal 100 has a dot product of 0 and passes, while
  // 101 has 1 and is refused.
  const std::vector<RelationCase> cases = {
      {"100", "010", "110", "001", "001", "010", ""},  // 90 against 90 degrees
      {"100", "110", "100", "010", "001", "010", notPossible},  // 45 against 90
      {"100", "001", "100", "001", "001", "100", ""},
      {"100", "001", "100", "001", "001", "101", "The Zone Axis and the Y-direction must be perpendicular"},
      // zero or parallel vectors would give non-finite view matrices
      {"100", "000", "100", "000", "001", "010",
       "The matrix plane and direction of orientation relationship 1 must not be zero or parallel"},
      {"100", "001", "000", "001", "001", "010", notPossible},
      {"100", "100", "100", "100", "001", "010",
       "The matrix plane and direction of orientation relationship 1 must not be zero or parallel"},
      {"100", "001", "100", "001", "000", "010", "The Zone Axis and the Y-direction must not be zero"},
      {"100", "001", "100", "001", "001", "000", "The Zone Axis and the Y-direction must not be zero"},
  };
  for (const RelationCase& c : cases) {
    ScriptedMessages().clear();
    ClearSettings();  // an accepted case writes them
    // Every case gets a new pattern, so nothing accepted in an earlier row can hide a change made
    // by a refused one.
    auto pattern = std::make_unique<Pattern>(al->crystal.get());
    // The address is kept, not just the name, so that replacing the crystal by an equal copy would
    // also be noticed.
    TCrystal* before = pattern->mPrecipitate1;
    const TVector zoneBefore = pattern->mMatrixZone;
    TMatrixPrecipitateDialog dialog(pattern.get(), nullptr);
    // Choosing another crystal is itself a change, which a refusal over the vectors has to drop as
    // well.
    Picker(dialog, "choosePrecipitate1")->setCurrentIndex(1);
    SetRelationOne(dialog, c.matrixPlane, c.matrixDirection, c.precipitatePlane, c.precipitateDirection);
    for (int j = 0; j < 3; ++j) {
      // Indexing the literal gives one letter, so j = 0 names matrixZoneAxisH. The temporary byte
      // array lives until the whole statement ends, which keeps the pointer valid during SetText.
      SetText(dialog, QString("matrixZoneAxis%1").arg("HKL"[j]).toLatin1().constData(), QString(c.zone[j]));
      SetText(dialog, QString("matrixYdirection%1").arg("UVW"[j]).toLatin1().constData(), QString(c.yNormal[j]));
    }
    // Any value other than the default 150 would do: it shows whether the dialog's numbers reached
    // the pattern.
    SetText(dialog, "cameraLength", "222");
    dialog.accept();
    const std::vector<QString> messages = ScriptedMessages().messages();
    SCOPED_TRACE(std::string(c.matrixPlane) + "/" + c.matrixDirection + " " + c.precipitatePlane + "/" +
                 c.precipitateDirection + " zone " + c.zone + " y " + c.yNormal);
    if (c.message.isEmpty()) {
      EXPECT_TRUE(messages.empty());
      EXPECT_EQ(dialog.result(), QDialog::Accepted);
      EXPECT_EQ(QString(pattern->mPrecipitate1->name), "Al3Sc");
      EXPECT_EQ(pattern->mCommonCameraLength, 222);
      // What the dialog accepts must also be computable, so the two checks may not disagree.
      EXPECT_TRUE(pattern->SetMatrixPrecipitateRotationMatrices());
      continue;
    }
    // Exactly one message is expected, even where input breaks more than one rule. ASSERT also
    // protects the access to messages[0].
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], c.message);
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    // Cancel after the refusal: the pattern is as it was.
    dialog.reject();
    EXPECT_EQ(pattern->mPrecipitate1, before);
    EXPECT_EQ(QString(pattern->mPrecipitate1->name), "Al");
    EXPECT_EQ(pattern->mPrecipitate1Name, "Al");
    EXPECT_EQ(pattern->mCommonCameraLength, kCameraLength);
    EXPECT_EQ(pattern->mMatrixZone, zoneBefore);
    // The first index is the relation and the second chooses plane or direction. This is the
    // default direction 001, which the second row would have overwritten with 010.
    EXPECT_EQ(pattern->mMatrixOrientation[0][1], TVector(0, 0, 1, 0));
    // No lattice may have been attached to the precipitate on the way to the refusal.
    EXPECT_EQ(CrystalRecipLattice(pattern->mPrecipitate1), nullptr);
  }
}

TEST_F(MatrixPrecipitateTest, ZeroOrParallelVectorsAreRefusedByTheOrientationItself) {
  auto pattern = AlWithAl3Sc();
  // Both matrices are copied by value, so the comparisons in the loop see any partial write.
  const TMatrix base = pattern->mBaseOrientation[Pattern::kPrecipitate1];
  const TMatrix view = pattern->mPrecipitate1->disRotMatrix;
  // With the zone along the y normal, no third axis perpendicular to both exists, so the view is
  // as undefined as for a zero zone.
  for (TVector zone : {TVector(0, 0, 0, 0), TVector(0, 1, 0, 0)}) {  // zero; parallel to the y normal (010)
    ScriptedMessages().clear();
    pattern->mMatrixZone = zone;
    EXPECT_FALSE(pattern->SetMatrixPrecipitateRotationMatrices());
    EXPECT_EQ(ScriptedMessages().messages().size(), 1u);
    // A failed call has to leave the last good orientation in place, for the base matrix and for
    // the crystal's own view matrix.
    EXPECT_EQ(pattern->mBaseOrientation[Pattern::kPrecipitate1], base);
    EXPECT_EQ(pattern->mPrecipitate1->disRotMatrix, view);
  }
  TMatrix result;
  TMatrix cartesian = pattern->mMatrix->tMatrix;
  // Length does not matter: in a cubic cell 100 and 200 point the same way, although the vectors
  // differ.
  TVector d(1, 0, 0, 0), n(2, 0, 0, 0), zero;
  EXPECT_FALSE(Pattern::SetRotationMatrix(d, n, cartesian, result));
  EXPECT_FALSE(Pattern::SetRotationMatrix(zero, n, cartesian, result));
}

TEST_F(MatrixPrecipitateTest, ReplacingTheSelectedCrystalForgetsItsLattice) {
  auto pattern = AlWithAl3Sc();
  // The selection points to a lattice of the crystal about to be replaced, so keeping it would
  // leave a dangling pointer.
  pattern->mSelectedLattice = pattern->LatticeAt(Pattern::kPrecipitate1);
  TMatrixPrecipitateDialog dialog(pattern.get(), nullptr);
  EXPECT_EQ(dialog.windowTitle(), "Matrix / Precipitate Orientation Relationship");
  // Drawn at one size but not held to it: room for its texts in any font,
  // a scrolled form on a screen too small for it.
  EXPECT_EQ(dialog.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
  EXPECT_GE(dialog.width(), dialog.minimumSizeHint().width());
  EXPECT_GE(dialog.height(), dialog.minimumSizeHint().height());
  // Matched from the pattern: Al3Sc is item 1, precipitate 2 is "None" and off.
  EXPECT_EQ(Picker(dialog, "choosePrecipitate1")->currentIndex(), 1);
  EXPECT_EQ(Picker(dialog, "choosePrecipitate2")->currentText(), "None");
  EXPECT_FALSE(dialog.findChild<QLineEdit*>("precipitateTwoH")->isEnabled());
  // Filling the form from the pattern does not count as a modification. Only the accepted change
  // below sets the flag.
  EXPECT_FALSE(dialog.mModified);
  Picker(dialog, "choosePrecipitate1")->setCurrentIndex(0);  // Al instead of Al3Sc
  dialog.accept();
  ASSERT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(pattern->mSelectedLattice, nullptr);
  EXPECT_EQ(QString(pattern->mPrecipitate1->name), "Al");
  EXPECT_TRUE(dialog.mModified);
}

TEST_F(MatrixPrecipitateTest, AMatrixWhoseWindowWasRenamedIsReplacedAndReoriented) {
  auto pattern = AlWithAl3Sc();
  // The pattern's matrix is still named Al, and no window carries that title any more, so the
  // dialog finds no match for it.
  al->setWindowTitle("Aluminium");
  TMatrixPrecipitateDialog dialog(pattern.get(), nullptr);
  EXPECT_EQ(dialog.mMatrixCrystal, nullptr);
  // Al3Sc still has its window, so here the dialog holds the pattern's own crystal.
  EXPECT_EQ(dialog.mPrecipitate1Crystal, pattern->mPrecipitate1);
  dialog.accept();
  ASSERT_EQ(dialog.result(), QDialog::Accepted);
  // The name comes from the window title: the crystal inside the window is still called Al.
  EXPECT_EQ(QString(pattern->mMatrix->name), "Aluminium");
  // The new copy needs its orientation computed, so Edit recomputes it.
  EXPECT_TRUE(dialog.mModified);
}

TEST_F(MatrixPrecipitateTest, SettingsHoldTheWindowTitlesAndReadAtMostThreeComponents) {
  { auto pattern = AlWithAl3Sc(); }
  {
    // The pattern is already destroyed, so these values come from the settings that accept()
    // wrote. The block closes this object before the next pattern reads them.
    QSettings settings;
    settings.beginGroup("MatrixPrecipitate");
    EXPECT_EQ(settings.value("matrixName").toString(), "Al");
    EXPECT_EQ(settings.value("precipitate1Name").toString(), "Al3Sc");
    EXPECT_EQ(settings.value("precipitate2Name").toString(), "");
    EXPECT_EQ(settings.value("cameraLength").toDouble(), kCameraLength);
    // beginReadArray returns the stored length. Index 1 is the second component, K, which is 1 in
    // the default y normal 010.
    const int n = settings.beginReadArray("matrixYNormal");
    EXPECT_EQ(n, 3);
    settings.setArrayIndex(1);
    EXPECT_EQ(settings.value("K").toDouble(), 1);
    settings.endArray();
    // A hand-edited array of seven elements.
    settings.beginWriteArray("matrixOrientation1a", 7);
    for (int i = 0; i < 7; ++i) {
      settings.setArrayIndex(i);
      // The literal has only three letters, so elements 3 to 6 get the key X instead. They are
      // surplus and must not reach the vector.
      settings.setValue(i < 3 ? QString("HKL"[i]) : "X", 9);
    }
    settings.endArray();
    settings.setValue("showDoubleDiffraction", 7);
  }
  // Both windows still open: the settings name them, so they are taken.
  Pattern pattern(nullptr);
  // No crystal was passed to the constructor, so both names can only have come from the settings.
  EXPECT_EQ(QString(pattern.mMatrix->name), "Al");
  EXPECT_EQ(QString(pattern.mPrecipitate1->name), "Al3Sc");
  // The first three elements are read as 9 9 9 and the other four are ignored. The fourth
  // component stays 0.
  EXPECT_EQ(pattern.mMatrixOrientation[0][0], TVector(9, 9, 9, 0));
  EXPECT_EQ(pattern.mMatrixOrientation[0][1], TVector(0, 0, 1, 0));
  // The stored 7 reads as true, like any other nonzero integer.
  EXPECT_TRUE(pattern.mShowDoubleDiffraction);
  EXPECT_FALSE(pattern.mShowPrecipitate2);
}

TEST_F(MatrixPrecipitateTest, AHiddenMatrixAddsNoDoubleDiffraction) {
  auto owned = AlWithAl3Sc();
  Pattern* pattern = owned.get();
  auto* window = new TMatrixPrecipitateWindow(owned.release());
  pattern->mShowDoubleDiffraction = true;
  const QImage withMatrix = window->qImage();
  pattern->mShowDoubleDiffraction = false;
  // Without this check the equality at the end would prove nothing, since an overlay that draws
  // nothing passes it too.
  EXPECT_NE(window->qImage(), withMatrix);  // the overlay does draw something
  pattern->mShowMatrix = false;
  // The reference picture has neither matrix nor overlay. Turning the overlay on again must leave
  // it unchanged.
  const QImage plain = window->qImage();
  pattern->mShowDoubleDiffraction = true;
  EXPECT_EQ(window->qImage(), plain);
  delete window;
}

TEST_F(MatrixPrecipitateTest, WithoutACrystalWindowTheCommandAndEditSayWhy) {
  // The pattern has to be made while the windows are open. It keeps working after they are closed,
  // as Edit() below shows.
  auto pattern = AlWithAl3Sc();
  delete al3sc;
  delete al;
  // Nulled so that TearDown does not delete the windows a second time.
  al = al3sc = nullptr;
  const QString why = "Open a crystal window to choose the matrix and precipitate crystals";
  pattern->Edit();
  ASSERT_EQ(ScriptedMessages().messages().size(), 1u);
  EXPECT_EQ(ScriptedMessages().messages()[0], why);
  // This crystal belongs to no window, so having a crystal at hand is not enough: the command
  // still refuses and adds a second message.
  std::unique_ptr<TCrystal> loose = Aluminium();
  EXPECT_FALSE(OpenMatrixPrecipitatePattern(loose.get(), nullptr));
  EXPECT_EQ(ScriptedMessages().messages().size(), 2u);
}

TEST_F(MatrixPrecipitateTest, TheWindowZoomsByToolAndWheelUnlessLocked) {
  auto* window = new TMatrixPrecipitateWindow(AlWithAl3Sc().release());
  Pattern* pattern = window->mPattern;
  EXPECT_EQ(window->windowTitle(), "Matrix Al - Precipitate Al3Sc");
  EXPECT_EQ(window->kind, FourCC("MPWn"));
  TToolWindow palette;
  // The global points to a local palette, so it has to be reset before the palette goes out of
  // scope.
  gToolWindow = &palette;
  window->SetToolButtons();
  EXPECT_FALSE(palette.buttonFor(4)->isEnabled());  // the ruler has nothing to measure here
  SetCurrentTool(1);
  struct ZoomCase {
    Qt::KeyboardModifiers modifiers;
    double factor;
  };
  // Shift selects the larger step and Alt inverts it. The four factors multiply to 1, so the
  // camera length ends about where it began.
  for (const ZoomCase& c : {ZoomCase{Qt::NoModifier, 1.1}, ZoomCase{Qt::ShiftModifier, 2.0},
                            ZoomCase{Qt::AltModifier, 1 / 1.1}, ZoomCase{Qt::AltModifier | Qt::ShiftModifier, 0.5}}) {
    // Zooms build on each other, so each click is measured against the length just before it.
    const double before = pattern->mCommonCameraLength;
    QTest::mouseClick(window, Qt::LeftButton, c.modifiers, QPoint(100, 100));
    EXPECT_NEAR(pattern->mCommonCameraLength / before, c.factor, 1e-5);
    // The lattice holds the length in single precision, hence the conversion before comparing.
    EXPECT_FLOAT_EQ(pattern->LatticeAt(Pattern::kPrecipitate1)->mCameraLength, float(pattern->mCommonCameraLength));
  }
  // Sends a vertical wheel turn in Qt's units, where 120 is one notch of a common mouse, and tells
  // whether the window accepted the event.
  auto wheel = [&](int delta) {
    QWheelEvent e(QPointF(50, 50), window->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, delta), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(window, &e);
    return e.isAccepted();
  };
  double before = pattern->mCommonCameraLength;
  EXPECT_TRUE(wheel(120));
  // One notch multiplies the length by the square root of 1.2, about 1.095.
  EXPECT_NEAR(pattern->mCommonCameraLength / before, std::pow(1.2, 0.5), 1e-5);
  before = pattern->mCommonCameraLength;
  // A turn as small as 5 leaves the length exactly as it was.
  wheel(5);
  EXPECT_EQ(pattern->mCommonCameraLength, before);
  pattern->SetLockCameraLength(true);
  // A locked window still accepts the wheel event, but neither wheel nor click changes the length.
  EXPECT_TRUE(wheel(120));
  QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
  EXPECT_EQ(pattern->mCommonCameraLength, before);
  SetCurrentTool(0);
  gToolWindow = nullptr;

  // The context menu: the common dialog, then each shown crystal.
  std::unique_ptr<QMenu> menu(window->ContextMenu());
  QStringList texts;
  for (QAction* a : menu->actions())
    if (!a->isSeparator()) texts << a->text();
  // Precipitate 2 is not shown and therefore has no entry.
  EXPECT_EQ(texts, QStringList({"Edit Common Diffraction Parameters...", "Edit Matrix Diffraction Parameters...",
                                "Edit Precipitate 1 Diffraction Parameters..."}));
  delete window;
}

TEST_F(MatrixPrecipitateTest, TheRotateToolTurnsThePressedPatternAndWithOptionAllOfThem) {
  auto* window = new TMatrixPrecipitateWindow(AlWithAl3Sc().release());
  Pattern* pattern = window->mPattern;
  TRecipLattice* matrix = pattern->LatticeAt(Pattern::kMatrix);
  TRecipLattice* precipitate = pattern->LatticeAt(Pattern::kPrecipitate1);
  // Spots get their positions by being drawn, so this must come before the press point is read.
  window->qImage();
  TToolWindow palette;
  gToolWindow = &palette;
  window->SetToolButtons();
  SetCurrentTool(8);
  const QPoint c((window->width() - 1) / 2, (window->height() - 1) / 2);  // the turn's centre
  const TReflection& spot = precipitate->reflection(1, 0, 0);
  // Pressing on the precipitate's 100 spot, about 37 pixels right of the centre, is what selects
  // that lattice for the turn.
  const QPoint press(spot.x, spot.y);
  QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, press);
  ASSERT_EQ(pattern->mSelectedLattice, precipitate);
  auto move = [&](QPoint to, Qt::KeyboardModifiers modifiers) {
    // The event is built by hand because QTest::mouseMove takes no modifiers. A move changes no
    // button, so the button is NoButton while the held buttons contain the left one.
    QMouseEvent e(QEvent::MouseMove, QPointF(to), window->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                  modifiers);
    QCoreApplication::sendEvent(window, &e);
  };
  // The angle swept about the centre, clockwise on the screen positive.
  auto swept = [&](QPoint from, QPoint to) {
    // atan2 of cross and dot product gives a signed angle. With y pointing down, a positive cross
    // product means clockwise.
    const QPoint a = from - c, b = to - c;
    return std::atan2(double(a.x()) * b.y() - double(a.y()) * b.x(), double(a.x()) * b.x() + double(a.y()) * b.y());
  };
  const QPoint to(c.x() + 20, c.y() + 30);
  // From about (37, 0) to (20, 30) the angle is about 56.3 degrees.
  const double t = swept(press, to);
  move(to, Qt::NoModifier);
  // The swept angle is in radians and the stored one in degrees.
  EXPECT_NEAR(pattern->mPrecipitate1Rotation, t * 180 / M_PI, 1e-4);
  EXPECT_EQ(pattern->mMatrixRotation, 0);
  window->qImage();
  const double g = kCameraLength / 4.103;
  QPointF p = Offset(precipitate, 1, 0, 0);
  EXPECT_NEAR(p.x(), g * std::cos(t), 0.6);
  EXPECT_NEAR(p.y(), g * std::sin(t), 0.6);
  p = Offset(matrix, 0, 2, 0);
  EXPECT_NEAR(p.x(), 0, 0.6);

  // With Option everything turns and the stored angles stay.
  const double stored = pattern->mPrecipitate1Rotation;
  const QPoint further(c.x() - 10, c.y() + 30);
  // The second sweep starts where the first move ended: from (20, 30) to (-10, 30), cross 900 and
  // dot 700, about 52.1 degrees.
  const double u = swept(to, further);
  move(further, Qt::AltModifier);
  EXPECT_EQ(pattern->mPrecipitate1Rotation, stored);
  EXPECT_EQ(pattern->mMatrixRotation, 0);
  window->qImage();
  p = Offset(matrix, 0, 2, 0);  // 020 was straight up
  const double al020 = kCameraLength * 2 / 4.0495;
  // A vector pointing straight up is (0, -r) on the screen, and turning it clockwise by u gives (r
  // sin u, -r cos u).
  EXPECT_NEAR(p.x(), al020 * std::sin(u), 0.6);
  EXPECT_NEAR(p.y(), -al020 * std::cos(u), 0.6);
  p = Offset(precipitate, 1, 0, 0);
  // Both turns add up in the picture, although only t is in the stored angle.
  EXPECT_NEAR(p.x(), g * std::cos(t + u), 0.6);
  EXPECT_NEAR(p.y(), g * std::sin(t + u), 0.6);
  // The next recomputation goes back to the stored angles.
  ASSERT_TRUE(pattern->SetMatrixPrecipitateRotationMatrices());
  window->qImage();
  p = Offset(matrix, 0, 2, 0);
  EXPECT_NEAR(p.x(), 0, 0.6);
  gToolWindow = nullptr;
  delete window;
}

TEST_F(MatrixPrecipitateTest, CopyPutsThePictureOnWhiteOnTheDesktopClipboard) {
  auto* window = new TMatrixPrecipitateWindow(AlWithAl3Sc().release());
  // Emptied first, so that an image found later must come from this window.
  QGuiApplication::clipboard()->clear();
  gFrontWindow = nullptr;
  window->doCommandCopy();  // only the front window copies
  EXPECT_TRUE(QGuiApplication::clipboard()->image().isNull());
  gFrontWindow = window;
  window->doCommandCopy();
  const QImage copied = QGuiApplication::clipboard()->image();
  // ASSERT, since the pixel reads below need an image of this size.
  ASSERT_EQ(copied.size(), window->size());
  EXPECT_EQ(QColor(copied.pixel(0, 0)), QColor(Qt::white));
  // The centre spot of the matrix (black by default) is drawn at the centre.
  const QPoint centre = window->mPattern->LatticeAt(Pattern::kMatrix)->mCenter;
  EXPECT_NE(QColor(copied.pixel(centre)), QColor(Qt::white));
  delete window;
}

TEST_F(MatrixPrecipitateTest, ATitleWithoutTheMatrixBeginsWithThePrecipitate) {
  auto pattern = AlWithAl3Sc();
  // Set before the window is made, because the title is checked right after construction. The
  // separator stays although the matrix part is left out.
  pattern->mShowMatrix = false;
  auto* window = new TMatrixPrecipitateWindow(pattern.release());
  EXPECT_EQ(window->windowTitle(), " - Precipitate Al3Sc");
  delete window;
}

}  // namespace
