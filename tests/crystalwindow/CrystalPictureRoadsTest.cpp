// The crystal window's 2D picture on its quick roads: the balls and bond
// halves copied straight into the image's pixels give the very pixels Qt's
// painter gives when it copies them, and the atoms are projected once while a
// window is made, as a projection at the window's final size places them.

#include <QCoreApplication>
#include <QImage>
#include <QRegion>
#include <memory>
#include <vector>

#include "crystal/TCrystalFromRecord.h"
#include "crystal/TCrystalViewSprites.h"
#include "crystal/ViewProjectionHold.h"
#include "crystalwindow/CrystalWindows.h"
#include "drawing/TCrystalDrawingArea.h"
#include "tests/crystalwindow/CrystalWindowTestFixture.h"

using namespace crystalwindowtest;

namespace {

QString Entry() { return TestDataDir("crystal") + QStringLiteral("/1bna.pdb"); }

// The sprites copied through the painter (the plain road) for the scope.
struct PainterCopies {
  PainterCopies() { TSpriteCache::directCopies = false; }
  ~PainterCopies() { TSpriteCache::directCopies = true; }
};

// Pixels that are neither the black window nor `other`.
int LitPixels(const QImage& image, QRgb other = 0xff000000) {
  int lit = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y) | 0xff000000;
      lit += p != 0xff000000 && p != other;
    }
  return lit;
}

struct PictureCase {
  const char* name;
  int width, height;  // window size
  short cells;        // cells of the block along each axis
  int modelView;      // 0 ball and stick, 1 wireframe, 2 space filling
};

class CrystalPictureRoads : public CrystalWindowTest, public ::testing::WithParamInterface<PictureCase> {};

// 1BNA's DNA in a roomy window, crowded into a small one (bond halves and
// balls over each other, many cut at the edges), as wireframe and space
// filling, and silicon's 6x6x6 block of cells, where every ball hides others.
TEST_P(CrystalPictureRoads, DirectCopiesGiveThePaintersPixels) {
  const PictureCase& c = GetParam();
  std::unique_ptr<TCrystal> crystal;
  if (c.cells > 0) {
    crystal = Silicon();
    crystal->CreateView(c.cells, c.cells, c.cells);
    crystal->CreateUnitCellViewAtoms();
    crystal->showBonds = true;
  } else {
    crystal.reset(FromDocument(Entry()));
  }
  ASSERT_TRUE(crystal);
  TCrystalWindow* w = MakeCrystalDocumentWindow(crystal.release(), c.cells > 0 ? QString() : Entry());
  windows.append(w);
  w->crystal->modified = false;
  w->crystal->modelView = c.modelView;
  w->resize(c.width, c.height);
  w->show();
  QCoreApplication::processEvents();
  ASSERT_GT(w->crystal->screenAtomCount, 400);

  // The window's own picture (no antialiasing), both roads.
  const long before = TSpriteCache::directPaints;
  const QImage direct = w->qImage();
  EXPECT_GT(TSpriteCache::directPaints, before) << "the quick road was not taken";
  QImage plain;
  {
    PainterCopies painter;
    const long between = TSpriteCache::directPaints;
    plain = w->qImage();
    EXPECT_EQ(TSpriteCache::directPaints, between);
  }
  ASSERT_EQ(direct.size(), plain.size());
  EXPECT_GT(LitPixels(direct), direct.width() * direct.height() / 60) << "the atoms are not drawn";
  EXPECT_TRUE(direct == plain) << "the copies differ from the painter's";

  // The view's paint event (antialiased) into an image at an offset, limited
  // to a region of two rectangles: the copies keep to the paint's clip.
  QWidget* area = w->crystalArea;
  ASSERT_NE(area, nullptr);
  const QRegion region = QRegion(5, 3, area->width() / 2, area->height() - 10) +
                         QRegion(area->width() / 2 + 20, 40, area->width() / 3, area->height() / 3);
  // Both kinds of image a window's backing store may be.
  for (QImage::Format format : {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32}) {
    SCOPED_TRACE(format == QImage::Format_RGB32 ? "RGB32" : "ARGB32 premultiplied");
    auto render = [&] {
      QImage image(area->width() + 30, area->height() + 20, format);
      image.fill(0xff336699);
      area->render(&image, QPoint(17, 9), region);
      return image;
    };
    const long rendered = TSpriteCache::directPaints;
    const QImage directPaint = render();
    EXPECT_GT(TSpriteCache::directPaints, rendered) << "the quick road was not taken";
    QImage plainPaint;
    {
      PainterCopies painter;
      plainPaint = render();
    }
    EXPECT_TRUE(directPaint == plainPaint) << "the painted view differs from the painter's";
    EXPECT_GT(LitPixels(directPaint, 0xff336699), directPaint.width() * directPaint.height() / 40);
    // Outside the region nothing was touched.
    EXPECT_EQ(directPaint.pixel(1, 1), 0xff336699u);
    EXPECT_EQ(directPaint.pixel(directPaint.width() - 2, directPaint.height() - 2), 0xff336699u);
  }
}

INSTANTIATE_TEST_SUITE_P(Entries, CrystalPictureRoads,
                         ::testing::Values(PictureCase{"dna", 900, 700, 0, 0}, PictureCase{"dna_crowded", 260, 200, 0, 0},
                                           PictureCase{"dna_wireframe", 500, 400, 0, 1},
                                           PictureCase{"dna_space_filling", 500, 400, 0, 2},
                                           PictureCase{"silicon_block", 400, 360, 6, 0}),
                         [](const ::testing::TestParamInfo<PictureCase>& info) { return info.param.name; });

// Made and shown, the window projects the atoms once, and where a projection
// at its final size puts them.
TEST_F(CrystalWindowTest, AWindowIsMadeWithOneProjectionAtItsFinalSize) {
  std::unique_ptr<TCrystal> crystal(FromDocument(Entry()));
  ASSERT_TRUE(crystal);
  const long before = TViewProjectionHold::ProjectionsMade();
  TCrystalWindow* w = MakeCrystalDocumentWindow(crystal.release(), Entry());
  windows.append(w);
  w->show();
  EXPECT_EQ(TViewProjectionHold::ProjectionsMade() - before, 1);
  TCrystal& c = *w->crystal;
  c.modified = false;
  ASSERT_GT(c.screenAtomCount, 400);
  struct Placed {
    int viewIndex;
    double x, y, z;
    int radius;
    bool operator==(const Placed& o) const {
      return viewIndex == o.viewIndex && x == o.x && y == o.y && z == o.z && radius == o.radius;
    }
  };
  auto placed = [&] {
    std::vector<Placed> out;
    for (int i = 0; i < c.screenAtomCount; ++i) {
      const SAtom& s = c.screenAtoms[i];
      out.push_back({s.viewIndex, s.screenX, s.screenY, s.viewZ, s.screenRadius});
    }
    return out;
  };
  const std::vector<Placed> made = placed();
  const QRect rect = c.displayRect;
  EXPECT_EQ(rect.width(), w->crystalArea->width());
  EXPECT_EQ(rect.height(), w->crystalArea->height());
  // A straightforward projection for the area as it is now.
  QRect again(0, 0, w->crystalArea->width(), w->crystalArea->height());
  c.UpdateDisplayRect(again);
  EXPECT_TRUE(placed() == made);
  // A resize afterwards is followed at once, as before.
  const long settled = TViewProjectionHold::ProjectionsMade();
  w->resize(w->width() - 100, w->height() - 60);
  QCoreApplication::processEvents();
  EXPECT_GT(TViewProjectionHold::ProjectionsMade(), settled);
  EXPECT_EQ(c.displayRect.width(), w->crystalArea->width());
}

}  // namespace
