// Atom editing on cross-sections and interfaces: the add-atom tool, cut and
// copy with 2D and 3D selections, paste, selecting and dimming, and moving the
// selected atoms and the paste buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "app/TClipboard.h"
#include "app/TToolWindow.h"
#include "tests/interface/SectionEditingSupport.h"

using namespace editingtest;

namespace {

// Checks atom editing by driving one model at a time, a cross-section or an interface, through its
// public calls and then reading back its records, screen atoms, selection list and paste buffer.
// Most tests run the same steps on both kinds of model and build on CutFixture, whose five atoms
// differ in x and alternate in depth, so a sorted list of x values names the atoms concerned. Cut,
// copy and paste go through the global gAtomClipboard, which outlives a test, and the element to
// add is global too, so it is put back when this guard ends.
struct ElementToAdd {
  // Initialised before the constructor body runs, so it holds the old element and not z.
  int saved = gCurrentElementToAdd;
  explicit ElementToAdd(int z) { gCurrentElementToAdd = z; }
  ~ElementToAdd() { gCurrentElementToAdd = saved; }
};

TEST(SectionEditing, AnAddedAtomIsSelectedListedAndDraggableWhateverRoomTheArraysHave) {
  ElementToAdd silicon(14);
  for (bool isSection : {true, false}) {
    // With 0 free slots the add has to enlarge the arrays; with 1, 2 or 10 it can use a slot that
    // is already there.
    for (int free : {0, 1, 2, 10}) {
      Models models;
      TSectionModel& m = models.Get(isSection);
      std::vector<P> points;
      for (int i = 0; i < 4 + free; ++i) points.push_back({1.0 + i, 1, 5});
      Fill(m, points);
      // Lowering the count leaves the later records in memory as unused slots. With room, slot 4
      // still holds an old atom at x = 5, which the add must overwrite completely.
      m.screenAtomCount = 4;  // the rest is room
      ASSERT_EQ(m.screenAtomCapacity - m.screenAtomCount, free);
      // Layer 1 spans 4 to 6 and is current, so a new atom gets depth (4 + 6) / 2 = 5.
      SetLayers(m, {{0, 4}, {4, 6}}, 1);

      // The row of placed atoms lies at y = 1, so this point is 4 A clear of it and the press
      // lands on empty ground.
      QPoint at = sectiontest::At(m, 12, -3);
      QMouseEvent press = PressAt(at);
      EXPECT_TRUE(m.mousePressEvent(&press, kAddAtomTool));
      // Never into the paste buffer, never lost.
      EXPECT_EQ(m.pasteBuffer, nullptr) << isSection << " free " << free;
      ASSERT_EQ(m.screenAtomCount, 5);
      EXPECT_GE(m.screenAtomCapacity, 5);
      const TAtom& added = m.viewAtoms[4];
      EXPECT_EQ(added.atomicNumber, 14);
      // The press is a whole pixel. At the fitted 0.9 x 657 / 20 = 29.565 pixels per Angstrom one
      // pixel is about 0.034 A, which the tolerance of 0.1 covers.
      EXPECT_NEAR(added.x, 12, 0.1);
      EXPECT_NEAR(added.y, -3, 0.1);
      EXPECT_NEAR(added.z, 5, 1e-6);  // the middle of the current layer
      EXPECT_EQ(added.drawingState, kDrawSelected);
      EXPECT_EQ(m.selectedAtoms, QList<int>{4});
      // An atom added by hand has no owner in an interface, so the lookup gives null.
      if (!isSection) EXPECT_EQ(models.interface.OwnerOf(m.screenAtoms[4]), nullptr);
      // The old atoms are kept.
      for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(m.viewAtoms[i].x, 1.0 + i);

      // Being listed, it follows a drag.
      m.MoveSelectedAtoms(1.5f, 0, -0.5f);
      EXPECT_NEAR(m.viewAtoms[4].x, 13.5, 0.1);
      EXPECT_NEAR(m.viewAtoms[4].z, 4.5, 1e-6);
      EXPECT_DOUBLE_EQ(m.viewAtoms[0].x, 1.0);
      // And it is picked where it now is.
      QPoint there = sectiontest::At(m, m.viewAtoms[4].x, m.viewAtoms[4].y);
      SAtom hit;
      ASSERT_GE(m.GetSectionClick(&there, nullptr, nullptr, &hit, true), 0);
      EXPECT_EQ(hit.viewIndex, 4);
    }
  }
}

TEST(SectionEditing, AddingAgainAndAgainGrowsTheArrays) {
  Models models;
  TSectionModel& m = models.Get(true);
  Fill(m, {{1, 1, 5}});
  for (int i = 0; i < 200; ++i) {
    // The points run from x = 2 to 2 + 0.08 x 199 = 17.92, inside the 20 A slab. Neighbours are
    // only 0.08 A apart, so an add must not be refused or merged because it overlaps an earlier
    // atom.
    QPoint at = sectiontest::At(m, 2 + 0.08 * i, 3);
    m.addAtom(at);
  }
  EXPECT_EQ(m.screenAtomCount, 201);
  EXPECT_EQ(m.selectedAtoms.size(), 200);
  EXPECT_DOUBLE_EQ(m.viewAtoms[0].x, 1);
  // Starts at 1 because record 0 is the atom placed by Fill, which was never selected.
  for (int i = 1; i < m.screenAtomCount; ++i) EXPECT_EQ(m.viewAtoms[i].drawingState, kDrawSelected);
}

// Atoms at x = 2, 6, 10, 14, 18 (y 0), depths alternating 2 and 7; the 2D
// rectangle holds the screen points of x 4 .. 12.
struct CutFixture {
  Models models;
  TSectionModel* m = nullptr;
  explicit CutFixture(bool isSection) {
    // Points into this object's own models member, so a copied fixture would still refer to the
    // original's model.
    m = &models.Get(isSection);
    Fill(*m, {{2, 0, 2}, {6, 0, 7}, {10, 0, 2}, {14, 0, 7}, {18, 0, 2}});
  }
  QRectF ScreenRect(double x0, double x1) {
    QPoint a = sectiontest::At(*m, x0, -5), b = sectiontest::At(*m, x1, 5);
    // Screen y grows downwards, so the corner at y = -5 lies below the one at y = 5 and the raw
    // rectangle has a negative height. Normalizing swaps the edges.
    return QRectF(a, b).normalized();
  }
  // Reads the records and not the screen atoms, and sorts, so the expected lists depend neither on
  // drawing order nor on the current layer.
  std::vector<double> StateXs(DrawingState state) {
    std::vector<double> xs;
    for (int i = 0; i < m->screenAtomCount; ++i)
      if (m->viewAtoms[i].drawingState == state) xs.push_back(m->viewAtoms[i].x);
    std::sort(xs.begin(), xs.end());
    return xs;
  }
  std::vector<double> ClipboardXs() {
    std::vector<double> xs;
    // The list and the atoms in it belong to the caller, hence both deletes below. A null list
    // counts as an empty clipboard.
    if (QList<TAtom*>* atoms = gAtomClipboard.Paste()) {
      for (TAtom* a : *atoms) {
        xs.push_back(a->x);
        // The clipboard must hold live atoms even after an interface cut, which makes the
        // occupancy of the cut records negative.
        EXPECT_GT(a->occupancy, 0);
        EXPECT_EQ(a->drawingState, kDrawNormal);
      }
      qDeleteAll(*atoms);
      delete atoms;
    }
    std::sort(xs.begin(), xs.end());
    return xs;
  }
};

TEST(SectionEditing, A2DCutTakesTheAtomsOfTheCurrentLayerInsideOrOutside) {
  struct Case {
    bool section;
    short layer;  // layer 0: depth 0 .. 4, layer 1: 5 .. 9
    bool inside;
    std::vector<double> cut;
  };
  // In the case of layer 1 and outside, that layer holds the atoms of depth 7 at x = 6 and 14; the
  // rectangle covers 4 to 12, so only 14 is cut.
  const Case cases[] = {
      {true, -1, true, {6, 10}},        {true, -1, false, {2, 14, 18}},  {true, 0, true, {10}},
      {true, 1, true, {6}},             {true, 1, false, {14}},          {false, -1, true, {6, 10}},
      {false, 0, false, {2, 18}},
  };
  for (const Case& c : cases) {
    CutFixture f(c.section);
    SetLayers(*f.m, {{0, 4}, {5, 9}}, c.layer);
    Rect r(f.ScreenRect(4, 12));
    f.m->CutAtoms(&r, c.inside);
    EXPECT_EQ(f.StateXs(kDrawCut), c.cut);
    EXPECT_EQ(f.ClipboardXs(), c.cut);
    // An interface also takes the occupancy of what it cuts.
    for (int i = 0; i < f.m->screenAtomCount; ++i) {
      const TAtom& a = f.m->viewAtoms[i];
      // Compares two conditions for equality, so it also fails if a cross-section changes an
      // occupancy or an interface changes that of an atom it did not cut.
      EXPECT_EQ(a.occupancy < 0, !c.section && a.drawingState == kDrawCut);
    }
  }
}

TEST(SectionEditing, A2DCopyChangesNothingAndPassesOverCutAtoms) {
  for (bool isSection : {true, false}) {
    CutFixture f(isSection);
    // Both 6 and 10 lie in the rectangle; with 10 already cut, only 6 may reach the clipboard.
    f.m->viewAtoms[RecordNear(*f.m, {10, 0, 2})].drawingState = kDrawCut;
    Rect r(f.ScreenRect(4, 12));
    f.m->CopyAtoms(&r);
    EXPECT_EQ(f.ClipboardXs(), std::vector<double>{6});
    EXPECT_EQ(f.StateXs(kDrawNormal), (std::vector<double>{2, 6, 14, 18}));
    // An empty selection still empties the clipboard.
    Rect none(QRectF(-50, -50, 1, 1));
    f.m->CopyAtoms(&none);
    EXPECT_TRUE(gAtomClipboard.IsEmpty());
  }
}

TEST(SectionEditing, A3DCutIgnoresLayersAndA3DCopyLeavesTheStates) {
  for (bool isSection : {true, false}) {
    CutFixture f(isSection);
    SetLayers(*f.m, {{0, 4}, {5, 9}}, 0);
    // Holds x = 6, 10 and 14. Atoms 6 and 14 have depth 7, outside the current layer 0 to 4, so
    // finding them shows that the copy passes over the layer.
    Box box({4, -1, 0}, {15, 1, 10});
    f.m->dimAtomsInside(&box, true);
    f.m->CopyAtoms(&box);
    EXPECT_EQ(f.ClipboardXs(), (std::vector<double>{6, 10, 14}));
    EXPECT_EQ(f.StateXs(kDrawDimmed), (std::vector<double>{6, 10, 14}));
    // With false the atoms beyond the box are taken. The clipboard then holds 2 and 18 alone, so
    // the earlier copy is replaced and not extended.
    f.m->CutAtoms(&box, false);
    EXPECT_EQ(f.StateXs(kDrawCut), (std::vector<double>{2, 18}));
    EXPECT_EQ(f.ClipboardXs(), (std::vector<double>{2, 18}));
  }
}

TEST(SectionEditing, PastingFillsTheBufferAndMergingAddsTheAtoms) {
  for (bool isSection : {true, false}) {
    CutFixture f(isSection);
    // Earlier tests may have left atoms in the global clipboard, and the next paste must meet an
    // empty one.
    gAtomClipboard.Clear();
    f.m->PasteAtoms();
    EXPECT_EQ(f.m->pasteBuffer, nullptr);
    Box box({4, -1, 0}, {11, 1, 10});
    f.m->CopyAtoms(&box);
    f.m->PasteAtoms();
    ASSERT_NE(f.m->pasteBuffer, nullptr);
    ASSERT_EQ(f.m->pasteBuffer->size(), 2);
    ASSERT_EQ(f.m->pasteBufferScreenAtoms->size(), 2);
    // The buffer floats where the copied atoms were drawn.
    for (SAtom* s : *f.m->pasteBufferScreenAtoms) {
      // For a screen atom of the buffer, viewIndex counts within pasteBuffer and not within the
      // model's records.
      const TAtom* a = (*f.m->pasteBuffer)[s->viewIndex];
      const QPoint expected = sectiontest::At(*f.m, a->x, a->y);
      EXPECT_NEAR(s->screenX, expected.x(), 1);
      EXPECT_NEAR(s->screenY, expected.y(), 1);
      EXPECT_GT(s->screenRadius, 0);
      EXPECT_TRUE(f.m->InPasteBuffer(expected));
    }
    // The two pasted atoms join the five records, giving 7, and the buffer is given up.
    f.m->MergePasteBuffer();
    EXPECT_EQ(f.m->screenAtomCount, 7);
    EXPECT_EQ(f.m->pasteBuffer, nullptr);
  }
}

TEST(SectionEditing, ThePasteBufferMovesOneTwentiethOfAnAngstromPerArrowAtScale20) {
  for (bool isSection : {true, false}) {
    CutFixture f(isSection);
    Box box({9, -1, 0}, {11, 1, 10});
    f.m->CopyAtoms(&box);
    f.m->PasteAtoms();
    // Setting the scale alone moves nothing on the screen. The two calls after it recompute the
    // slab atoms and the buffer atoms, so that the start positions read below belong to scale 20.
    f.m->scale = 20;
    f.m->SetScreenPositions();
    f.m->UpdatePasteBufferScreenAtoms();
    TAtom* a = (*f.m->pasteBuffer)[0];
    SAtom* s = (*f.m->pasteBufferScreenAtoms)[0];
    const double x0 = a->x, y0 = a->y, sx0 = s->screenX, sy0 = s->screenY;
    struct Step {
      float dx, dy;
    };
    // The arrow keys of the cross-section area: one pixel per press, y up.
    const Step steps[] = {{1, 0}, {1, 0}, {0, 1}, {-1, 0}, {0, -1}, {0, -1}, {0, -1}};
    double ex = x0, ey = y0;
    for (const Step& st : steps) {
      // The form with two arguments takes pixels: at 20 pixels per Angstrom one step is 0.05 A.
      // The steps add up to (1, -2), hence 0.05 and -0.10 A.
      f.m->MovePasteBuffer(st.dx, st.dy);
      ex += st.dx * 0.05, ey += st.dy * 0.05;
      EXPECT_NEAR(a->x, ex, 1e-5);
      EXPECT_NEAR(a->y, ey, 1e-5);
    }
    EXPECT_NEAR(a->x - x0, 0.05, 1e-5);
    EXPECT_NEAR(a->y - y0, -0.10, 1e-5);
    // On the screen: one pixel right, two down.
    EXPECT_NEAR(s->screenX - sx0, 1, 1e-3);
    EXPECT_NEAR(s->screenY - sy0, 2, 1e-3);
    // A move in Angstrom takes z as well.
    f.m->MovePasteBuffer(0.5f, 0, 1.0f);
    EXPECT_NEAR(a->x - x0, 0.55, 1e-5);
    EXPECT_NEAR(a->z, 2 + 1.0, 1e-6);
  }
}

TEST(SectionEditing, SelectingAndDimmingFollowTheSelectionAndTheAreasFlags) {
  for (bool isSection : {true, false}) {
    CutFixture f(isSection);
    TSectionModel& m = *f.m;
    // This atom must stay cut through the selecting, dimming and resetting that follow.
    m.viewAtoms[RecordNear(m, {18, 0, 2})].drawingState = kDrawCut;
    m.UpdateViewAtoms();
    Box box({4, -1, 0}, {11, 1, 10});

    m.selectAtomsInside(&box);
    EXPECT_EQ(f.StateXs(kDrawSelected), (std::vector<double>{6, 10}));
    EXPECT_EQ(m.selectedAtoms.size(), 2);
    // Selecting replaces the list: 4 entries, not the earlier 2 plus 4.
    m.selectAllAtoms();
    EXPECT_EQ(f.StateXs(kDrawSelected), (std::vector<double>{2, 6, 10, 14}));
    EXPECT_EQ(m.selectedAtoms.size(), 4);

    struct Case {
      bool insideOp, dim, otherFlag;
      std::vector<double> dimmed;
    };
    // Every state is rewritten from the two flags: selections are lost.
    const Case cases[] = {
        {true, true, false, {6, 10}},    {true, false, true, {2, 14}},  {true, true, true, {2, 6, 10, 14}},
        {false, true, false, {2, 14}},   {false, false, true, {6, 10}}, {false, false, false, {}},
    };
    for (const Case& c : cases) {
      // Gives each case selected atoms to lose, which the check for an empty selection needs.
      m.selectAllAtoms();
      // The flag of the side being changed is set to the new value, and the other side keeps
      // otherFlag. Undimming inside with otherFlag set therefore leaves 2 and 14 dimmed.
      f.models.window.dimInside = c.insideOp ? c.dim : c.otherFlag;
      f.models.window.dimOutside = c.insideOp ? c.otherFlag : c.dim;
      if (c.insideOp) m.dimAtomsInside(&box, c.dim);
      else m.dimAtomsOutside(&box, c.dim);
      EXPECT_EQ(f.StateXs(kDrawDimmed), c.dimmed);
      EXPECT_TRUE(f.StateXs(kDrawSelected).empty());
      EXPECT_EQ(f.StateXs(kDrawCut), std::vector<double>{18});
    }
    m.resetVisibility();
    EXPECT_EQ(f.StateXs(kDrawNormal), (std::vector<double>{2, 6, 10, 14}));
    EXPECT_EQ(f.StateXs(kDrawCut), std::vector<double>{18});
  }
}

TEST(SectionEditing, MovingSelectedAtomsNeedsASelection) {
  CutFixture f(true);
  TSectionModel& m = *f.m;
  m.MoveSelectedAtoms(1, 1, 1);
  EXPECT_EQ(f.StateXs(kDrawNormal), (std::vector<double>{2, 6, 10, 14, 18}));
  m.addAtomToSelection(&m.screenAtoms[0]);
  // A screen atom's place in the drawing order need not be its record's index, so the record is
  // found through viewIndex.
  const int moved = m.screenAtoms[0].viewIndex;
  const double x0 = m.viewAtoms[moved].x;
  m.MoveSelectedAtoms(1, 0.5f, 0);
  EXPECT_DOUBLE_EQ(m.viewAtoms[moved].x, x0 + 1);
  EXPECT_DOUBLE_EQ(m.viewAtoms[moved].y, 0.5);
  // The pixel form divides by the scale.
  m.scale = 20;
  // 10 / 20 adds 0.5 to x, and -4 / 20 takes 0.2 from y, leaving 0.3. Positive y is up here, as in
  // the slab.
  m.MoveSelectedAtoms(10.0f, -4.0f);
  EXPECT_NEAR(m.viewAtoms[moved].x, x0 + 1.5, 1e-6);
  EXPECT_NEAR(m.viewAtoms[moved].y, 0.3, 1e-6);
}

}  // namespace
