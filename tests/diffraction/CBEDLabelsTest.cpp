// What a convergent-beam pattern tells and shows in its window: a note when the
// HOLZ lines asked for lie beyond Max G, and labels of discs and HOLZ lines
// that never cover one another nor are covered by a disc drawn later.
#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <cmath>

#include "diffraction/TDiffractionWindow.h"
#include "tests/diffraction/PatternTestSupport.h"

using namespace patterntest;

namespace {

constexpr float kWavelength200kV = 0.025078f;  // Angstrom

// Si [1 1 0] at 200 kV in a shown diffraction window, with the given Max G.
class SiliconCBED110 : public ::testing::Test {
 protected:
  void Open(float maxG) {
    auto lattice = MakePattern(Silicon(), kKCBEDPattern, TVector(1, 1, 0, 0), nullptr);
    lattice->mWavelength = kWavelength200kV;
    lattice->mMaxGVector = maxG;
    ASSERT_TRUE(lattice->CreateReciprocalLattice());
    lattice->SetSpotPatternZoneAxis(TVector(1, 1, 0, 0));
    lattice->mDrawHOLZLines = true;
    window = new TDiffractionWindow(lattice.release(), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  }
  void TearDown() override { delete window; }
  TRecipLattice& Lattice() { return *window->mLattice; }
  QImage Shown() {
    window->repaint();
    return window->grab().toImage();
  }
  TDiffractionWindow* window = nullptr;
};

// Si is face-centred: along [1 1 0] the first populated Laue layer is h + k = 2,
// at H = 2 / |[1 1 0]| = 2 / (a sqrt 2) = 0.2604 1/A above the zero layer. It
// meets the Ewald sphere (K = 1 / lambda = 39.87 1/A) at R = sqrt(2 K H - H^2)
// = 4.55 1/A, beyond the default Max G of 4 1/A.
TEST_F(SiliconCBED110, SaysWhenTheHOLZLinesLieBeyondMaxG) {
  const double a = 5.4310, H = 2 / (a * std::sqrt(2.0)), K = 1 / double(kWavelength200kV);
  const double R = std::sqrt(2 * K * H - H * H);
  ASSERT_NEAR(R, 4.55, 0.005);

  Open(4.0f);
  const QImage shown = Shown();
  EXPECT_TRUE(Lattice().mHOLZLines.isEmpty());
  const QString note = HOLZBeyondMaxGNote(Lattice());
  EXPECT_TRUE(note.contains("beyond Max G (4.00 1/A)")) << note.toStdString();
  EXPECT_TRUE(note.contains(QString::asprintf("%.2f 1/A", R))) << note.toStdString();
  // The note is written in the HOLZ line colour below the zone line.
  int red = 0;
  for (int y = 0; y < 90; ++y)
    for (int x = 0; x < 400; ++x) {
      const QRgb c = shown.pixel(x, y);
      red += qRed(c) > 180 && qGreen(c) < 100 && qBlue(c) < 100;
    }
  EXPECT_GT(red, 30) << "no note in the window";
}

TEST_F(SiliconCBED110, NoNoteOnceMaxGReachesTheFirstLaueZone) {
  Open(5.0f);
  Shown();
  EXPECT_FALSE(Lattice().mHOLZLines.isEmpty());
  EXPECT_TRUE(HOLZBeyondMaxGNote(Lattice()).isEmpty());
}

// At Max G 7 many HOLZ lines cross the central disc; their labels and the disc
// labels are thinned so that none covers another.
TEST_F(SiliconCBED110, LabelsNeverOverlapAtMaxG7) {
  Open(7.0f);
  Lattice().mIndexHOLZLines = true;
  Lattice().mIndexDiffractionSpots = true;
  const QImage shown = Shown();
  const auto& boxes = Lattice().mLabelBoxes;
  ASSERT_GT(Lattice().mHOLZLines.size(), 20);
  ASSERT_GT(boxes.size(), 5u);
  for (size_t i = 0; i < boxes.size(); ++i)
    for (size_t j = i + 1; j < boxes.size(); ++j)
      EXPECT_FALSE(boxes[i].intersects(boxes[j])) << i << " " << j;
  // Labels are written after the discs: every label box still holds ink of
  // the text colour (black on the white window).
  for (const QRect& box : boxes) {
    const QRect inside = box.intersected(shown.rect());
    if (inside.isEmpty()) continue;
    int ink = 0;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
      for (int x = inside.left(); x <= inside.right(); ++x) {
        const QRgb c = shown.pixel(x, y);
        ink += (qGray(c) < 110) || (qRed(c) > 180 && qGreen(c) < 100);
      }
    EXPECT_GT(ink, 0) << box.x() << "," << box.y();
  }
}

}  // namespace
