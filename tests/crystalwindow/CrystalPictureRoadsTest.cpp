// The crystal window's 2D picture on its quick roads: the balls and bond
// halves copied straight into the image's pixels give the very pixels Qt's
// painter gives when it copies them, and the atoms are projected once while a
// window is made, as a projection at the window's final size places them.

#include <QCoreApplication>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QRegion>
#include <QScopedValueRollback>
#include <algorithm>
#include <memory>
#include <vector>

#include "core/Parts.h"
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
struct PainterCopies : QScopedValueRollback<bool> {
  PainterCopies() : QScopedValueRollback(TSpriteCache::directCopies, false) {}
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

// Silicon's block of `cells` cells along each axis, bonds shown, or (0) 1BNA.
std::unique_ptr<TCrystal> PictureCrystal(short cells) {
  if (cells <= 0) return std::unique_ptr<TCrystal>(FromDocument(Entry()));
  std::unique_ptr<TCrystal> crystal = Silicon();
  crystal->CreateView(cells, cells, cells);
  crystal->CreateUnitCellViewAtoms();
  crystal->showBonds = true;
  return crystal;
}

// The window of PictureCrystal(cells), kept in `windows` to be closed after
// the test, unmodified, in `modelView` (-1: its own), shown at width x height.
TCrystalWindow* ShowPicture(QList<QPointer<TWindow>>& windows, short cells, int width, int height,
                            int modelView = -1) {
  std::unique_ptr<TCrystal> crystal = PictureCrystal(cells);
  if (!crystal) return nullptr;
  TCrystalWindow* w = MakeCrystalDocumentWindow(crystal.release(), cells > 0 ? QString() : Entry());
  windows.append(w);
  w->crystal->modified = false;
  if (modelView >= 0) w->crystal->modelView = modelView;
  w->resize(width, height);
  w->show();
  QCoreApplication::processEvents();
  return w;
}

// The records (one per atom of the cell, shared by the screen atoms) get looks
// of their own, three of eight stay plain, and with `colours` one of three
// colours; some screen copies are dimmed.
void GiveOddLooks(TCrystal& x, bool colours) {
  const DrawingState looks[8] = {kDrawNormal, kDrawSelected, kDrawNormal, kDrawMarked,
                                 kDrawNormal, kDrawOutlined, 5,           kDrawCut};
  const RGBColorF palette[3] = {{65535, 0, 0}, {0, 40000, 0}, {20000, 20000, 65535}};
  for (int r = 0; r < x.ViewAtomCount(); ++r) {
    x.viewAtoms[r].drawingState = looks[r % 8];
    if (colours) x.viewAtoms[r].color = palette[r % 3];
  }
  for (int i = 0; i < x.screenAtomCount; ++i) {
    SAtom& s = x.screenAtoms[i];
    s.atom.drawingState = x.viewAtoms[s.viewIndex].drawingState;
    if (i % 11 == 5) s.atom.drawingState = kDrawDimmed;
  }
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
  TCrystalWindow* w = ShowPicture(windows, c.cells, c.width, c.height, c.modelView);
  ASSERT_TRUE(w);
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

// Copies queued for the second thread in batches of `size` (the quick road's
// own batch size again after the scope).
struct QueuedBatches : QScopedValueRollback<size_t> {
  explicit QueuedBatches(size_t size) : QScopedValueRollback(TSpriteCache::batchSize, size) {}
  static inline const size_t kDefault = TSpriteCache::batchSize;
};

struct OddCase {
  const char* name;
  bool shaded, labels, cellOutline, layer;
  size_t batch;   // queued copies handed on at a time
  bool threaded;  // some copies go to the second thread
};

class CrystalPictureOddStates : public CrystalWindowTest, public ::testing::WithParamInterface<OddCase> {};

// Whatever the loop paints itself between the copies (frames of selected,
// marked, dimmed and outlined atoms, labels, cyan cell edges, outlines of
// atoms outside the shown layer) lands in the same order as on the painter's
// road, however the copies are batched on the second thread.
TEST_P(CrystalPictureOddStates, QueuedCopiesKeepTheirPlaceAmongWhatIsPainted) {
  const OddCase& c = GetParam();
  TCrystalWindow* w = ShowPicture(windows, 4, 420, 380);
  TCrystal& x = *w->crystal;
  ASSERT_GT(x.screenAtomCount, 400);
  x.shadedBalls = c.shaded;
  const QImage before = w->qImage();

  ASSERT_GE(x.ViewAtomCount(), 8);
  GiveOddLooks(x, false);
  x.drawLabels = c.labels;
  x.drawUnitCellOutline = c.cellOutline;
  if (c.layer) {
    // The middle of the records' depths.
    double low = 1e30, high = -1e30;
    for (int i = 0; i < x.screenAtomCount; ++i) {
      const double z = x.viewAtoms[x.screenAtoms[i].viewIndex].z;
      low = std::min(low, z), high = std::max(high, z);
    }
    const float quarter = static_cast<float>((high - low) / 4);
    x.layerList.reset(new DepthLayer{0, x.screenAtomCount - 1, static_cast<float>(low) + quarter,
                                     static_cast<float>(high) - quarter, nullptr});
    x.layerCount = 1;
    x.currentLayer = 0;
    x.outlineAtomsNotInLayer = true;
  }

  QImage queued;
  {
    QueuedBatches batches(c.batch);
    const long threaded = TSpriteCache::threadedPaints;
    queued = w->qImage();
    // A process held to one core keeps its copies on the painting thread.
    if (c.threaded && UsableCores() > 1)
      EXPECT_GT(TSpriteCache::threadedPaints, threaded) << "no copy went to the second thread";
  }
  QImage plain;
  {
    PainterCopies painter;
    plain = w->qImage();
  }
  EXPECT_FALSE(queued == before) << "the odd states did not show";
  EXPECT_TRUE(queued == plain) << "the queued copies differ from the painter's";
  if (c.layer) {
    x.layerList.reset();
    x.layerCount = 0;
    x.currentLayer = -1;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Looks, CrystalPictureOddStates,
    // Atoms painted straight flush the queue every few copies: small batches
    // still fill. With labels every ball goes straight, and in a layer only
    // the bonds within one depth are drawn: then nothing is queued.
    ::testing::Values(OddCase{"shaded", true, false, false, false, 4, true},
                      OddCase{"flat", false, false, false, false, 3, true},
                      OddCase{"labels", true, true, false, false, 2, true},
                      OddCase{"cell_outline", true, false, true, false, 1, true},
                      OddCase{"layer", true, false, false, true, 1, true},
                      OddCase{"all", true, true, true, true, 1, false},
                      OddCase{"all_larger_batches", true, true, true, true, 64, false},
                      OddCase{"all_default_batches", true, true, true, true, QueuedBatches::kDefault, false}),
    [](const ::testing::TestParamInfo<OddCase>& info) { return info.param.name; });

// A crowded picture of thousands of atoms and bonds, its copies handed on in
// batches of the quick road's own size and in tiny ones, and shared out in
// two bands of rows at the end, gives the painter's pixels.
TEST_F(CrystalWindowTest, ABigCrowdedPictureOnTheSecondThreadGivesThePaintersPixels) {
  TCrystalWindow* w = ShowPicture(windows, 9, 700, 600);
  ASSERT_GT(w->crystal->screenAtomCount, 6000);
  QImage plain;
  {
    PainterCopies painter;
    plain = w->qImage();
  }
  EXPECT_GT(LitPixels(plain), plain.width() * plain.height() / 20);
  long shared = TSpriteCache::sharedWaits;
  for (size_t batch : {QueuedBatches::kDefault, size_t{1}, size_t{7}}) {
    SCOPED_TRACE(batch);
    QueuedBatches batches(batch);
    const long threaded = TSpriteCache::threadedPaints;
    EXPECT_TRUE(w->qImage() == plain);
    if (UsableCores() > 1) EXPECT_GT(TSpriteCache::threadedPaints, threaded);
  }
  // Small batches leave some not yet begun when the picture is done: the
  // painting thread copies their lower rows itself.
  if (UsableCores() > 1) EXPECT_GT(TSpriteCache::sharedWaits, shared);
}

// Walks of at least `atoms` screen atoms work their keys out ahead, for the scope.
struct KeysAheadFrom : QScopedValueRollback<int> {
  explicit KeysAheadFrom(int atoms) : QScopedValueRollback(TSpriteCache::keysAheadFrom, atoms) {}
};

struct AheadCase {
  const char* name;
  short cells;      // silicon's block of cells along each axis, 0: 1BNA
  bool odd;         // records of every look, some screen copies dimmed, cell edges drawn
  bool shaded, labels;
  bool ahead;       // the keys are worked out ahead
};

class CrystalPictureKeysAhead : public CrystalWindowTest, public ::testing::WithParamInterface<AheadCase> {};

// The keys of balls and bond halves worked out on a second core give the
// walk's own pixels: plain atoms copied from them, the others (selected,
// marked, dimmed, outlined, cut, corners with their cyan edges) drawn by the
// walk between, in their place. Flat balls and labels keep the walk alone.
TEST_P(CrystalPictureKeysAhead, GiveTheWalksOwnPixels) {
  const AheadCase& c = GetParam();
  TCrystalWindow* w = ShowPicture(windows, c.cells, 640, 560);
  ASSERT_TRUE(w);
  TCrystal& x = *w->crystal;
  ASSERT_GT(x.screenAtomCount, 400);
  x.shadedBalls = c.shaded;
  x.drawLabels = c.labels;
  if (c.odd) {
    // Colours too, so that the two halves of a bond differ.
    GiveOddLooks(x, true);
    x.drawUnitCellOutline = true;
  }
  QImage alone;
  {
    KeysAheadFrom never(1 << 30);
    const long before = TSpriteCache::keysAheadPaints;
    alone = w->qImage();
    EXPECT_EQ(TSpriteCache::keysAheadPaints, before);
  }
  EXPECT_GT(LitPixels(alone), alone.width() * alone.height() / 60) << "the atoms are not drawn";
  KeysAheadFrom always(1);
  const long before = TSpriteCache::keysAheadPaints;
  const QImage ahead = w->qImage();
  const bool twoCores = UsableCores() > 1;  // one core draws alone
  EXPECT_EQ(TSpriteCache::keysAheadPaints > before, c.ahead && twoCores);
  EXPECT_TRUE(ahead == alone) << "the keys worked out ahead give other pixels";
}

INSTANTIATE_TEST_SUITE_P(
    Looks, CrystalPictureKeysAhead,
    ::testing::Values(AheadCase{"dna", 0, false, true, false, true}, AheadCase{"dna_odd", 0, true, true, false, true},
                      AheadCase{"silicon_block", 9, false, true, false, true},
                      AheadCase{"silicon_odd", 6, true, true, false, true},
                      AheadCase{"flat", 6, false, false, false, false},
                      AheadCase{"labels", 4, false, true, true, false}),
    [](const ::testing::TestParamInfo<AheadCase>& info) { return info.param.name; });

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
