// Precipitates cut from penetrating lattices: in a 3D volume, under a 2D
// outline, and the preview that hides instead of removing.

#include <gtest/gtest.h>

#include <QPointF>

#include "crystal/TSelectionArea.h"
#include "crystal/TSelectionVolume.h"
#include "tests/common/TestSupport.h"
#include "tests/interface/InterfaceTestSupport.h"

using namespace interfacetest;

namespace {

// An axis-aligned box in interface coordinates.
class Box : public TSelectionVolume {
 public:
  // The corners must be given low before high on each axis, since a reversed pair leaves nothing
  // inside. All six faces count as inside.
  double lo[3], hi[3];
  Box(double x0, double x1, double y0, double y1, double z0, double z1) : lo{x0, y0, z0}, hi{x1, y1, z1} {}
  bool IsInside(FPoint3D& p, bool) override {
    return p.x >= lo[0] && p.x <= hi[0] && p.y >= lo[1] && p.y <= hi[1] && p.z >= lo[2] && p.z <= hi[2];
  }
  // No enclosing volume is offered, so IsInside alone describes the box.
  const TVolume* BoundingVolume() const override { return nullptr; }
};

// A rectangle in screen pixels.
class Outline : public TSelectionArea {
 public:
  QRectF rect;
  explicit Outline(QRectF r) : rect(r) {}
  // QRectF counts points on its edge as contained, and the test below calls the same function for
  // its expected result, so the two agree at the border.
  bool IsInside(QPointF& p, bool) override { return rect.contains(p); }
};

std::unique_ptr<TInterface> Lattices(TCrystal* a, TCrystal* b) {
  TInterfaceRecord r;
  r.orientation.drawPenetratingLattices = true;
  // The box runs over x from 0 to 30 and y from -15 to 15, with both lattices throughout, so the
  // volumes used below have atoms of A and B on either side of their faces.
  r.view = {30, 30};
  return std::make_unique<TInterface>(a, b, r);
}

// A removed atom carries two marks, the cut state and an occupancy that is not positive. An atom
// hidden by the preview has neither and still counts as visible here.
bool Visible(const SAtom& s) { return s.drawingState != kDrawCut && s.atom.occupancy > 0; }

bool InBox(Box& box, TInterface& in, const SAtom& s) {
  // The position comes from the view atom, not from the screen atom. It is copied into a local
  // point because IsInside takes a reference it may change.
  const TAtom* rec = in.ViewAtom(s.viewIndex);
  FPoint3D p(rec->x, rec->y, rec->z);
  return box.IsInside(p, false);
}

TEST(InterfacePrecipitate, A3DPrecipitateKeepsAInsideAndBOutside) {
  auto si = Silicon(), ge = Germanium();
  auto in = Lattices(si.get(), ge.get());
  Box box(10, 20, -5, 5, 0, 100);
  in->CreateAPrecipitate(static_cast<TSelectionVolume*>(&box));
  int inside = 0, outside = 0;
  for (int i = 0; i < in->screenAtomCount; ++i) {
    const SAtom& s = in->screenAtoms[i];
    const bool isA = in->BelongsToA(s), inBox = InBox(box, *in, s);
    // Equality covers both halves of the rule: A inside (true, true) and B outside (false, false)
    // stay, while A outside and B inside are cut.
    EXPECT_EQ(Visible(s), isA == inBox) << i;
    EXPECT_EQ(in->ViewAtom(s.viewIndex)->drawingState, Visible(s) ? kDrawNormal : kDrawCut);
    EXPECT_EQ(in->ViewAtom(s.viewIndex)->occupancy > 0, Visible(s));
    (inBox ? inside : outside) += Visible(s);
  }
  // Both counts must be positive, or the loop could pass with one side of the box empty.
  EXPECT_GT(inside, 0);
  EXPECT_GT(outside, 0);
}

// A second operation over the same atoms never flips a removed atom's
// occupancy back to positive while its state says removed.
TEST(InterfacePrecipitate, RemovingTwiceKeepsTheAtomRemoved) {
  auto cu = Copper();
  auto in = Lattices(cu.get(), cu.get());
  Box box(5, 15, -5, 5, 0, 100);
  in->CreateBPrecipitate(static_cast<TSelectionVolume*>(&box));
  in->CreateBPrecipitate(static_cast<TSelectionVolume*>(&box));
  for (int i = 0; i < in->screenAtomCount; ++i) {
    const SAtom& s = in->screenAtoms[i];
    if (s.drawingState == kDrawCut) {
      EXPECT_LT(s.atom.occupancy, 0) << i;
      EXPECT_LT(in->ViewAtom(s.viewIndex)->occupancy, 0) << i;
    }
    // The mirror of the A precipitate: B stays inside the box and A outside, so the two flags must
    // differ.
    const bool shouldShow = in->BelongsToA(s) != InBox(box, *in, s);
    EXPECT_EQ(Visible(s), shouldShow) << i;
  }
}

TEST(InterfacePrecipitate, AnOutlineRemovesOnlyBInsideItAndOnlyInTheShownLayer) {
  auto cu = Copper();
  auto in = Lattices(cu.get(), cu.get());
  // With a single layer, cutting the shown layer would equal cutting them all, and the strict
  // comparison at the end could not hold.
  ASSERT_GE(in->layerCount, 2);
  const QRectF rect(300, 200, 150, 150);
  Outline outline(rect);
  in->CreateAPrecipitate(static_cast<TSelectionArea*>(&outline));
  int removed = 0;
  for (int i = 0; i < in->screenAtomCount; ++i) {
    const SAtom& s = in->screenAtoms[i];
    const bool under = rect.contains(QPointF(s.screenX, s.screenY));
    EXPECT_EQ(Visible(s), !(under && !in->BelongsToA(s))) << i;
    removed += !Visible(s);
  }
  EXPECT_GT(removed, 0);

  // One layer shown: the other layers stay as they are.
  auto layered = Lattices(cu.get(), cu.get());
  // Fresh lattices are used because the first pair has already lost its atoms under this outline.
  layered->currentLayer = 0;  // the first depth layer
  const DepthLayer* layer = layered->layerList.get();
  ASSERT_TRUE(layer);
  layered->CreateAPrecipitate(static_cast<TSelectionArea*>(&outline));
  int removedInLayer = 0;
  for (int i = 0; i < layered->screenAtomCount; ++i) {
    const SAtom& s = layered->screenAtoms[i];
    const bool inLayer = s.atom.z >= layer->lowerDepth && s.atom.z <= layer->upperDepth;
    if (!inLayer) EXPECT_TRUE(Visible(s)) << i;
    removedInLayer += !Visible(s);
  }
  EXPECT_GT(removedInLayer, 0);
  EXPECT_LT(removedInLayer, removed);
}

TEST(InterfacePrecipitate, ThePreviewHidesAndShowsAgainAndSkipsRemovedAtoms) {
  auto cu = Copper();
  auto in = Lattices(cu.get(), cu.get());
  Box box(5, 15, -5, 5, 0, 100);
  in->CreateAPrecipitate(static_cast<TSelectionVolume*>(&box));  // B removed inside
  // This box overlaps the first for x from 5 to 15 and y from 0 to 5, so the preview meets atoms
  // that are already cut.
  Box other(0, 30, 0, 15, 0, 100);
  in->dimCrystalAInside(&other, true);
  for (int i = 0; i < in->screenAtomCount; ++i) {
    const SAtom& s = in->screenAtoms[i];
    if (s.drawingState == kDrawCut) {
      // A cut atom must still be one the precipitate removed: B inside the first box or A outside
      // it.
      EXPECT_FALSE(in->BelongsToA(s) == InBox(box, *in, s));
      continue;
    }
    const bool hide = in->BelongsToA(s) == InBox(other, *in, s);
    EXPECT_EQ(s.drawingState, hide ? kDrawHidden : kDrawNormal) << i;
    EXPECT_EQ(in->ViewAtom(s.viewIndex)->drawingState, s.drawingState);
  }
  in->dimCrystalAInside(&other, false);
  int cut = 0;
  for (int i = 0; i < in->screenAtomCount; ++i) {
    const SAtom& s = in->screenAtoms[i];
    // Switching the preview off brings hidden atoms back to normal, but cut ones must stay cut;
    // the count below shows that some did.
    EXPECT_TRUE(s.drawingState == kDrawNormal || s.drawingState == kDrawCut);
    cut += s.drawingState == kDrawCut;
  }
  EXPECT_GT(cut, 0);
}

}  // namespace
