// The interface paints its atoms and a floating paste buffer by display mode.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "app/TClipboard.h"
#include "tests/interface/SectionEditingSupport.h"

using namespace editingtest;

namespace {

// Renders an interface off screen and probes single pixels against a white background. Paint gives
// the interface a displayRect equal to the 880 x 657 image before Draw, so the pixel positions
// probed are those of the image. The one test changes latticeView between paints of the same
// atoms: modes 0 and 2 must show them, 1 and 5 must not.
QImage Paint(TInterface& in) {
  QImage image(880, 657, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  in.displayRect = QRect(0, 0, 880, 657);
  in.Draw(painter);
  return image;
}

bool Painted(const QImage& image, QPoint p) { return image.pixelColor(p) != QColor(Qt::white); }

TEST(InterfaceDraw, AtomsAndPasteBufferShowOnlyWithTheRealLattice) {
  Models models;
  TInterface& in = models.interface;
  TSectionModel& m = models.Get(false);
  Fill(m, {{5, 0, 5}});
  gAtomClipboard.Clear();
  gAtomClipboard.Add(&m.viewAtoms[0]);
  m.PasteAtoms();
  m.MovePasteBuffer(10, 0, 0);  // 10 A to the right
  const QPoint atom = sectiontest::At(m, 5, 0), pasted = sectiontest::At(m, 15, 0);
  struct Case {
    int mode;
    bool shown;
  };
  for (const Case& c : {Case{0, true}, Case{2, true}, Case{1, false}, Case{5, false}}) {
    in.latticeView = c.mode;
    QImage image = Paint(in);
    EXPECT_EQ(Painted(image, atom), c.shown) << c.mode;
    EXPECT_EQ(Painted(image, pasted), c.shown) << c.mode;
    // Nothing lies half-way between the two atoms and 5 A off their row, so this pixel stays white
    // in every mode.
    EXPECT_FALSE(Painted(image, sectiontest::At(m, 10, 5)));
  }
  gAtomClipboard.Clear();
}

}  // namespace
