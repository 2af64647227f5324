// Ring and DNA display groups: defaults, copying, base-letter colours,
// selection of the owner's atoms, stick geometry and the 2D overlays of a crystal.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>
#include <functional>

#include "crystal/TDNAStructure.h"
#include "tests/crystal/CrystalTestSupport.h"

using namespace crystaltest;

namespace {

// A regular ring of n atoms of circumradius r about (cx, cy, 0), in the xy plane.
TRingGroup RegularRing(TCrystalObject* owner, int n, double r, double cx = 0, double cy = 0, int firstAtom = 0) {
  // Atoms take consecutive indices from firstAtom, so ring atom i points at record firstAtom + i
  // of the owner; the selection test relies on this when it sets states by index. The owner may be
  // null for tests that need geometry only.
  TRingGroup ring;
  ring.owner = owner;
  for (int i = 0; i < n; ++i) {
    RingAtom a;
    a.atomIndex = firstAtom + i;
    // Atom 0 lies at angle 0, that is at (cx + r, cy). Neighbours are 2 r sin(pi / n) apart: 1.39
    // for the six-rings of radius 1.39, about 1.41 for the five-rings of radius 1.2.
    const double angle = 2 * M_PI * i / n;
    a.xyzF[0] = static_cast<float>(cx + r * std::cos(angle));
    a.xyzF[1] = static_cast<float>(cy + r * std::sin(angle));
    a.xyzF[2] = 0;
    ring.atoms.append(a);
  }
  return ring;
}

// A crystal of six carbon atoms (its records back the ring atoms) with a plain
// 2D view: 10 pixels per Angstrom, origin at (100, 100) of a 200 x 200 image.
std::unique_ptr<TCrystal> ViewCrystal() {
  std::vector<Site> sites;
  for (int i = 0; i < 6; ++i) sites.push_back({6, 0.1 + 0.1 * i, 0.3, 0.4});
  auto crystal = MakeCrystal({10, 10, 10, 90, 90, 90}, 1, sites);
  // With this scale and origin the image spans 10 Angstrom on each side of its middle, so a ring
  // of radius 1.39 at the origin reaches about 14 pixels and a point 3 Angstrom away is well clear
  // of it.
  crystal->scale = 10;
  crystal->displayWidth = 200;
  crystal->displayHeight = 200;
  crystal->displayRect = QRect(0, 0, 200, 200);
  crystal->viewOrigin = TVector(100, 100, 0, 0);
  return crystal;
}

// The crystal's own conversion overwrites v in place, so the expected pixel follows the view as it
// stands at the call. After a change of viewOrigin the position has to be asked for again.
QPointF ScreenOf(TCrystalObject* owner, double x, double y, double z) {
  TVector v(x, y, z, 0);
  owner->ConvertFromCrystalObjectXYZToViewVector(v);
  return QPointF(v.x, v.y);
}

// The fill is opaque black, so a colour painted at half alpha shows up as half its value.
// Comparing a whole image with a fresh blank one proves that nothing was drawn anywhere.
QImage Blank() {
  QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::black);
  return image;
}

// The painter must let go of the image before it is returned, hence the explicit end(): the
// painter's destructor would run only after the return value has been made.
template <typename Paint>
QImage Painted(Paint paint) {
  QImage image = Blank();
  QPainter painter(&image);
  paint(painter);
  painter.end();
  return image;
}

// The tolerance takes up rounding in 8-bit alpha blending: 0.3 at half alpha over black is 38.25,
// which may land on either neighbour.
void ExpectColorNear(const QColor& got, int r, int g, int b, int tolerance = 3) {
  EXPECT_NEAR(got.red(), r, tolerance);
  EXPECT_NEAR(got.green(), g, tolerance);
  EXPECT_NEAR(got.blue(), b, tolerance);
}

TEST(DnaGroups, DefaultsOfTheGroups) {
  const TRingGroup ring;
  EXPECT_EQ(ring.owner, nullptr);
  EXPECT_TRUE(ring.atoms.isEmpty());
  EXPECT_FLOAT_EQ(ring.color.red, 0.5f);
  EXPECT_FLOAT_EQ(ring.color.green, 0.5f);
  EXPECT_FLOAT_EQ(ring.color.blue, 0.8f);
  EXPECT_FLOAT_EQ(ring.alpha, 0.5f);
  EXPECT_FLOAT_EQ(ring.planarity, 0.0f);

  // The ring inside a sugar does not keep the plain ring's defaults: it starts as opaque yellow,
  // where a free ring is a half-transparent blue.
  const TDnaFuranoseGroup sugar;
  EXPECT_EQ(sugar.strand, -1);
  EXPECT_TRUE(sugar.atoms.isEmpty());
  EXPECT_TRUE(sugar.ring.atoms.isEmpty());
  EXPECT_FLOAT_EQ(sugar.ring.color.red, 1.0f);
  EXPECT_FLOAT_EQ(sugar.ring.color.green, 1.0f);
  EXPECT_FLOAT_EQ(sugar.ring.color.blue, 0.0f);
  EXPECT_FLOAT_EQ(sugar.ring.alpha, 1.0f);

  const TDnaBasePairGroup pair;
  EXPECT_TRUE(pair.name.isEmpty());
  EXPECT_TRUE(pair.atoms.isEmpty() && pair.rings.isEmpty());
  for (const TDnaBaseGroup* base : {&pair.first, &pair.second}) {
    EXPECT_EQ(base->strand, -1);
    EXPECT_EQ(base->sugar, -1);
    // Whether an anchor exists is told by this flag alone. The default position (0, 0, 0) is also
    // a valid anchor, and the stick test below uses it as one.
    EXPECT_FALSE(base->hasAnchor);
    EXPECT_TRUE(base->drawAsStick);
    EXPECT_EQ(base->anchor, FPoint3D(0, 0, 0));
    EXPECT_FALSE(base->selected);
  }
}

TEST(DnaGroups, BaseLetterColours) {
  struct Case {
    const char* letter;
    RGBColorF expected;
  };
  // The letter is searched for, not compared: A, then T, then C, case-sensitively, with blue for
  // the rest. "TC" therefore gives T's yellow, while "a" and the empty string fall through to G's
  // blue.
  const Case cases[] = {
      {"A", {65535, 0, 0}}, {"T", {65535, 65535, 0}}, {"C", {0, 65535, 0}},      {"G", {0, 0, 65535}},
      {"Unknown", {0, 0, 65535}}, {"", {0, 0, 65535}}, {"AT", {65535, 0, 0}},    // A is looked for first
      {"a", {0, 0, 65535}},       {"TC", {65535, 65535, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DnaBaseLetterColor(QString::fromLatin1(c.letter)), c.expected) << c.letter;
    // The float colour must be the 16-bit one divided by 65535, so a full channel becomes exactly
    // 1.0.
    const TRGBColor t = DnaBaseLetterTColor(QString::fromLatin1(c.letter));
    EXPECT_FLOAT_EQ(t.red, c.expected.red / 65535.0f) << c.letter;
    EXPECT_FLOAT_EQ(t.blue, c.expected.blue / 65535.0f) << c.letter;
  }
}

TEST(DnaGroups, CopyDropsDrawAsStickAndKeepsOnlyTheSelectedFlagOfTheBase) {
  TDnaBaseGroup source;
  source.name = "G";
  source.strand = 1;
  source.sugar = 4;
  source.hasAnchor = true;
  source.anchor = FPoint3D(1, 2, 3);
  source.atoms = {7, 8};
  // This flag and the magnification are set away from their defaults of true and 1.0, so that a
  // copy which carried them over could be told from one which reset them.
  source.drawAsStick = false;
  source.selected = true;
  source.magnification = 3.0;

  const TDnaBaseGroup copy(source);
  EXPECT_TRUE(copy.drawAsStick);  // a copy starts with the default
  EXPECT_EQ(copy.name, "G");
  EXPECT_EQ(copy.sugar, 4);
  EXPECT_EQ(copy.anchor, FPoint3D(1, 2, 3));
  EXPECT_TRUE(copy.selected);
  EXPECT_DOUBLE_EQ(copy.magnification, 1.0);

  TDnaBaseGroup target;
  // Source and target now differ in both fields. After the assignment a magnification of 3.0 would
  // mean it was copied and 1.0 that it was reset; only 2.0 means the target kept its own.
  target.drawAsStick = false;
  target.magnification = 2.0;
  source.drawAsStick = true;
  target = source;
  EXPECT_FALSE(target.drawAsStick);  // assignment keeps the target's own
  EXPECT_DOUBLE_EQ(target.magnification, 2.0);
  EXPECT_EQ(target.atoms, (QList<int>{7, 8}));

  // A pair's embedded bases follow the same rules.
  TDnaBasePairGroup pair;
  pair.first = source;
  // The flag has to be set on the embedded base itself, since the assignment above never carries
  // it. Copying the pair then copy-constructs its bases, which puts the flag back to true.
  pair.first.drawAsStick = false;
  const TDnaBasePairGroup pairCopy(pair);
  EXPECT_TRUE(pairCopy.first.drawAsStick);
}

// The group comes in by value, so the caller's object stays unselected. Assigning through a
// reference avoids the compiler's self-assignment warning while still giving operator= the same
// object on both sides; one that cleared its lists before copying would lose them here.
template <typename Group>
void ExpectSelfAssignmentHarmless(Group group) {
  // Selected is false by default, so it is switched on to make a reset by the assignment visible.
  group.selected = true;
  const Group before(group);
  Group& alias = group;
  group = alias;
  EXPECT_TRUE(group.selected);
  EXPECT_EQ(group.rings.size(), before.rings.size());
  EXPECT_EQ(group.atoms, before.atoms);
}

TEST(DnaGroups, AssignmentToItselfKeepsEverything) {
  TRingGroup ring = RegularRing(nullptr, 6, 1.39);
  TDnaBaseGroup base;
  base.atoms = {1, 2, 3};
  base.rings = {ring, ring};
  TDnaBasePairGroup pair;
  pair.atoms = {4, 5};
  pair.rings = {ring};
  TDnaBackboneGroup backbone;
  backbone.atoms = {9, 10};
  backbone.phosphorus = {9};
  backbone.curve = {FPoint3D(1, 1, 1)};
  backbone.rings = {ring};
  ExpectSelfAssignmentHarmless(base);
  ExpectSelfAssignmentHarmless(pair);
  ExpectSelfAssignmentHarmless(backbone);
  // The helper compares only the selected flag, rings and atoms. The ring and the sugar, and the
  // backbone's curve and phosphorus lists, are therefore checked separately from here on.
  TRingGroup& alias = ring;
  ring = alias;
  EXPECT_EQ(ring.atoms.size(), 6);
  TDnaFuranoseGroup sugar;
  sugar.ring = ring;
  TDnaFuranoseGroup& sugarAlias = sugar;
  sugar = sugarAlias;
  EXPECT_EQ(sugar.ring.atoms.size(), 6);
  TDnaBackboneGroup& backboneAlias = backbone;
  backbone = backboneAlias;
  EXPECT_EQ(backbone.curve.size(), 1);
  EXPECT_EQ(backbone.phosphorus, QList<int>{9});
}

TEST(DnaGroups, AssignedBackboneListsAreIndependentOfTheSource) {
  TDnaBackboneGroup source;
  source.atoms = {1, 2};
  source.curve = {FPoint3D(0, 0, 0)};
  TDnaBackboneGroup target;
  target.magnification = 4.0;
  target = source;
  // QList shares its data until one holder changes it. Changing the target after the assignment
  // must detach it and leave the source's two atoms and one curve point as they were.
  target.atoms.append(3);
  target.curve.clear();
  EXPECT_EQ(source.atoms, (QList<int>{1, 2}));
  EXPECT_EQ(source.curve.size(), 1);
  EXPECT_DOUBLE_EQ(target.magnification, 4.0);
}

TEST(DnaGroups, SelectionMarksAtomsAndLeavesHiddenAndCutAtomsAlone) {
  auto crystal = ViewCrystal();
  // The test writes to atoms[0] to atoms[5] directly, so fewer records must stop it here rather
  // than lead to writes past the array.
  ASSERT_GE(crystal->ViewAtomCount(), 6);
  TAtom* atoms = crystal->viewAtoms.get();
  const TRingGroup ring = RegularRing(crystal.get(), 6, 1.39);

  // One case per group kind: select, check, deselect, check.
  struct Kind {
    const char* name;
    // Wrapping each Select call in a function hides the group's type, so one loop can run the same
    // checks on four unrelated classes. The lambdas refer to the local groups, which outlive the
    // loop.
    std::function<void(bool)> select;
  };
  TDnaBaseGroup base;
  base.rings = {ring};
  TDnaBasePairGroup pair;
  pair.rings = {ring};
  TDnaFuranoseGroup sugar;
  sugar.ring = ring;
  // Select changes the group's own selected flag, so the const ring is copied first.
  TRingGroup plain(ring);
  const Kind kinds[] = {
      {"ring", [&](bool on) { plain.Select(on); }},
      {"base", [&](bool on) { base.Select(on); }},
      {"pair", [&](bool on) { pair.Select(on); }},
      {"sugar", [&](bool on) { sugar.Select(on); }},
  };
  for (const Kind& kind : kinds) {
    // The states are laid out afresh for each kind, because the previous round left its marks
    // removed and the dimmed atom turned to normal.
    for (int i = 0; i < 6; ++i) atoms[i].drawingState = kDrawNormal;
    atoms[1].drawingState = kDrawHidden;
    atoms[2].drawingState = kDrawCut;
    atoms[3].drawingState = kDrawDimmed;
    kind.select(true);
    EXPECT_EQ(atoms[0].drawingState, kDrawMarked) << kind.name;
    EXPECT_EQ(atoms[1].drawingState, kDrawHidden) << kind.name;
    EXPECT_EQ(atoms[2].drawingState, kDrawCut) << kind.name;
    EXPECT_EQ(atoms[3].drawingState, kDrawMarked) << kind.name;
    // Deselecting turns marked atoms to normal and does not recall what they were before: atom 3
    // goes from dimmed to marked to normal. A hidden atom was never marked, so it stays hidden.
    kind.select(false);
    EXPECT_EQ(atoms[0].drawingState, kDrawNormal) << kind.name;
    EXPECT_EQ(atoms[1].drawingState, kDrawHidden) << kind.name;
    EXPECT_EQ(atoms[3].drawingState, kDrawNormal) << kind.name;  // not back to dimmed
  }
  // The groups' rings carry the selection; a pair leaves its bases alone.
  pair.Select(true);
  EXPECT_TRUE(pair.rings[0].selected);
  EXPECT_FALSE(pair.first.selected);
  sugar.Select(true);
  EXPECT_TRUE(sugar.ring.selected);
  // Atom indices outside the owner's records are passed over.
  TRingGroup stray = RegularRing(crystal.get(), 5, 1.2, 0, 0, 100000);
  // Indices 100000 to 100004 lie far past the six-site crystal's records. The ring must still take
  // the selected flag although it has no atom to mark.
  stray.Select(true);
  EXPECT_TRUE(stray.selected);
}

TEST(DnaGroups, DepthAndCentres) {
  auto crystal = ViewCrystal();
  TRingGroup ring = RegularRing(crystal.get(), 6, 1.39, 2.0, -1.0);
  // Only z changes, so the centre's x and y stay put while one atom gets a depth of its own for
  // the minimum below.
  ring.atoms[2].xyzF[2] = -0.5f;
  EXPECT_NEAR(ring.ringXYZPosition().x, 2.0, 1e-6);
  EXPECT_NEAR(ring.ringXYZPosition().y, -1.0, 1e-6);
  // The ring's depth is the smallest view z among its atoms less 0.001, which keeps it strictly
  // below its own atoms in a sort by depth. A smallest z of -0.5, for instance, would give -0.501.
  double nearest = 1e300;
  for (const RingAtom& a : ring.atoms) {
    TVector v(a.xyzF[0], a.xyzF[1], a.xyzF[2], 0);
    crystal->ConvertFromCrystalObjectXYZToViewVector(v);
    nearest = std::min(nearest, v.z);
  }
  EXPECT_FLOAT_EQ(ring.drawDepth(), static_cast<float>(nearest) - 0.001f);
  const QPointF centre = ScreenOf(crystal.get(), 2.0, -1.0, 0);
  EXPECT_NEAR(ring.ringPosition().x, centre.x(), 1e-5);
  // The view moves: the ring's screen positions follow it with no call in between.
  crystal->viewOrigin = TVector(130, 70, 0, 0);
  // The expected value is worked out again under the new origin. A centre remembered from the call
  // before the move would be 30 pixels off.
  EXPECT_NEAR(ring.ringPosition().x, ScreenOf(crystal.get(), 2.0, -1.0, 0).x(), 1e-5);
}

TEST(DnaGroups, StickRunsFromTheAnchorThroughTheRingCentres) {
  // Purine: five-ring centred at (3, 0), six-ring at (5.3, 0); pyrimidine: one six-ring.
  TDnaBaseGroup purine;
  purine.hasAnchor = true;
  purine.anchor = FPoint3D(0, 0, 0);
  purine.rings = {RegularRing(nullptr, 5, 1.2, 3.0, 0), RegularRing(nullptr, 6, 1.39, 5.3, 0)};
  const QList<FPoint3D> curve = purine.stickPoints();
  // The anchor and two ring centres make three points, so more than three means that points were
  // added between them to form a curve.
  ASSERT_GT(curve.size(), 3);
  EXPECT_EQ(curve.first(), FPoint3D(0, 0, 0));
  // Ring atoms hold single-precision positions.
  for (const FPoint3D& p : curve) EXPECT_TRUE(p.x >= -1e-6 && p.x <= 5.3 + 1e-6 && std::fabs(p.y) < 1e-6);

  TDnaBaseGroup pyrimidine = purine;
  pyrimidine.rings = {RegularRing(nullptr, 6, 1.39, 4.0, 1.0)};
  const QList<FPoint3D> stick = pyrimidine.stickPoints();
  // With one ring there is nothing to bend around, and the stick is just the anchor and the ring's
  // centre.
  ASSERT_EQ(stick.size(), 2);
  EXPECT_NEAR(stick[1].x, 4.0, 1e-6);
  EXPECT_NEAR(stick[1].y, 1.0, 1e-6);

  // Two six-rings and no five-ring: the missing centre is left out, nothing is NaN.
  TDnaBaseGroup odd = purine;
  odd.rings = {RegularRing(nullptr, 6, 1.39, 3.0, 0), RegularRing(nullptr, 6, 1.39, 6.0, 0)};
  const QList<FPoint3D> oddStick = odd.stickPoints();
  ASSERT_EQ(oddStick.size(), 2);
  // The stick ends at the second six-ring, at x = 6, and the one at x = 3 gives no point.
  // Averaging the atoms of an absent five-ring would be 0 / 0, hence the check for finite values
  // below.
  EXPECT_NEAR(oddStick[1].x, 6.0, 1e-6);
  for (const FPoint3D& p : oddStick) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));

  odd.hasAnchor = false;
  EXPECT_TRUE(odd.stickPoints().isEmpty());
}

TEST(DnaGroups, RingFillsItsPolygonAtHalfAlphaAndLighterWhenSelected) {
  auto crystal = ViewCrystal();
  TRingGroup ring = RegularRing(crystal.get(), 6, 1.39);  // benzene: C-C 1.39 A
  ring.color = {0.3f, 0.8f, 0.4f};
  const QPointF centre = ScreenOf(crystal.get(), 0, 0, 0);
  const QPointF outside = ScreenOf(crystal.get(), 3, 0, 0);

  const QImage plain = Painted([&](QPainter& p) { ring.Draw(p); });
  // Half of (0.3, 0.8, 0.4) over black.
  ExpectColorNear(plain.pixelColor(centre.toPoint()), 38, 102, 51);
  EXPECT_EQ(plain.pixelColor(outside.toPoint()), QColor(Qt::black));

  ring.selected = true;
  const QImage lit = Painted([&](QPainter& p) { ring.Draw(p); });
  // The expected colour is taken from Qt because lighter(200) does not simply double the channels.
  // Brightness 0.8 doubled is 1.6, and the 0.6 above full is taken from the saturation of 0.625,
  // leaving a near white that half alpha brings to about 127.
  QColor lighter = QColor::fromRgbF(0.3f, 0.8f, 0.4f).lighter(200);
  ExpectColorNear(lit.pixelColor(centre.toPoint()), lighter.red() / 2, lighter.green() / 2, lighter.blue() / 2);

  QPoint inside = centre.toPoint(), away = outside.toPoint();
  EXPECT_TRUE(ring.InObject(inside));
  EXPECT_FALSE(ring.InObject(away));
  // This ring has the same shape and place as the one that was hit, but without an owner there is
  // no view to project it with, so it is never hit.
  TRingGroup orphan = RegularRing(nullptr, 6, 1.39);
  EXPECT_FALSE(orphan.InObject(inside));
}

TEST(DnaGroups, BaseDrawsRingsOrStickByTheOwnersFlag) {
  auto crystal = ViewCrystal();
  TDnaBaseGroup base;
  base.name = "A";
  base.rings = {RegularRing(crystal.get(), 6, 1.39, 4.0, 0)};
  const QPoint ringCentre = ScreenOf(crystal.get(), 4.0, 0, 0).toPoint();
  // The ring reaches from x = 2.61 to 5.39, so a point at x = 2 lies outside it yet halfway along
  // a stick from the origin. This pixel tells the two ways of drawing apart.
  const QPoint stickMiddle = ScreenOf(crystal.get(), 2.0, 0, 0).toPoint();

  // Stick mode without an anchor draws nothing at all.
  crystal->drawBaseGroupsAsTubes = true;
  EXPECT_EQ(Painted([&](QPainter& p) { base.Draw(p); }), Blank());
  // With the flag off the same base draws its ring.
  crystal->drawBaseGroupsAsTubes = false;
  const QImage rings = Painted([&](QPainter& p) { base.Draw(p); });
  // Draw takes the crystal's flag over into the base, whose own flag was true by default, so
  // drawing changes the base.
  EXPECT_FALSE(base.drawAsStick);
  EXPECT_NE(rings.pixelColor(ringCentre), QColor(Qt::black));
  EXPECT_EQ(rings.pixelColor(stickMiddle), QColor(Qt::black));
  // With an anchor the stick runs from it to the ring centre in adenine red.
  crystal->drawBaseGroupsAsTubes = true;
  base.hasAnchor = true;
  const QImage stick = Painted([&](QPainter& p) { base.Draw(p); });
  const QColor middle = stick.pixelColor(stickMiddle);
  EXPECT_GT(middle.red(), 100);
  EXPECT_LT(middle.green(), 60);
  EXPECT_LT(middle.blue(), 60);
}

TEST(DnaGroups, PairLineNeedsBothAnchors) {
  auto crystal = ViewCrystal();
  TDnaBasePairGroup pair;
  pair.first.name = "G";
  pair.second.name = "C";
  pair.first.anchor = FPoint3D(-5, 0, 0);
  pair.second.anchor = FPoint3D(5, 0, 0);
  pair.first.hasAnchor = true;
  pair.rings = {RegularRing(crystal.get(), 6, 1.39, 0, 6)};
  // One anchor is not enough, and the pair does not fall back on drawing its ring instead.
  EXPECT_EQ(Painted([&](QPainter& p) { pair.Draw(p); }), Blank());
  pair.second.hasAnchor = true;
  const QImage drawn = Painted([&](QPainter& p) { pair.Draw(p); });
  // Guanine half blue, cytosine half green; the rings are not drawn in 2D.
  const QColor g = drawn.pixelColor(ScreenOf(crystal.get(), -2.5, 0, 0).toPoint());
  // The line runs from x = -5 to 5 and changes colour at its middle, so the points at -2.5 and 2.5
  // sit in the centre of each base's half.
  const QColor c = drawn.pixelColor(ScreenOf(crystal.get(), 2.5, 0, 0).toPoint());
  EXPECT_GT(g.blue(), 200);
  EXPECT_LT(g.green(), 50);
  EXPECT_GT(c.green(), 200);
  EXPECT_LT(c.blue(), 50);
  EXPECT_EQ(drawn.pixelColor(ScreenOf(crystal.get(), 0, 6, 0).toPoint()), QColor(Qt::black));
}

TEST(DnaOverlays, WithoutAnalysisNothingIsDrawnWhateverTheFlags) {
  auto crystal = ViewCrystal();
  crystal->drawBackbones = crystal->drawFuranoseRings = crystal->drawBasePairConnections = true;
  crystal->drawBaseGroups = crystal->drawBaseGroupsAsTubes = true;
  TDNAStructure holder;
  holder.crystal = crystal.get();
  holder.showBasePairs = holder.showBases = holder.showBackbones = holder.showFuranoseRings = true;
  // Each drawing call goes into the same image, so a single comparison with a blank one covers
  // them all. The flags are on, but the crystal has no groups to draw.
  const QImage image = Painted([&](QPainter& p) {
    crystal->DrawRingGroups(p);
    crystal->DrawBasePairs(p);
    crystal->DrawBaseGroups(p);
    crystal->DrawFuranoseRings(p);
    crystal->DrawBackBones(p);
    holder.Draw(p);
    holder.DrawRingGroups(p);
  });
  EXPECT_EQ(image, Blank());
  TDNAStructure orphan;  // no crystal at all
  EXPECT_EQ(Painted([&](QPainter& p) { orphan.Draw(p); }), Blank());
}

TEST(DnaOverlays, PainterLeavesFourRingsOutAndDrawsFiveRings) {
  auto crystal = ViewCrystal();
  crystal->ringGroups = {RegularRing(crystal.get(), 4, 1.0, -4, 0)};
  EXPECT_EQ(Painted([&](QPainter& p) { crystal->DrawRingGroups(p); }), Blank());
  // The five-ring is added behind the four-ring, not put in its place: skipping one entry must not
  // end the loop. Their centres are 80 pixels apart, so neither can colour the other's pixel.
  crystal->ringGroups.append(RegularRing(crystal.get(), 5, 1.2, 4, 0));
  const QImage image = Painted([&](QPainter& p) { crystal->DrawRingGroups(p); });
  EXPECT_EQ(image.pixelColor(ScreenOf(crystal.get(), -4, 0, 0).toPoint()), QColor(Qt::black));
  EXPECT_NE(image.pixelColor(ScreenOf(crystal.get(), 4, 0, 0).toPoint()), QColor(Qt::black));
}

TEST(DnaOverlays, DrawingWorksOnCopiesSoTwiceGivesTheSamePicture) {
  auto crystal = ViewCrystal();
  TDnaFuranoseGroup sugar;
  sugar.ring = RegularRing(crystal.get(), 5, 1.2);
  sugar.ring.color = {0.2f, 0.2f, 0.9f};  // drawing paints sugars yellow whatever is stored
  sugar.ring.selected = false;
  crystal->furanoseGroups = {sugar};
  TDnaBackboneGroup backbone;
  // The strand runs at y = -6, well clear of the sugar of radius 1.2 at the origin, so each can be
  // checked at a pixel the other does not touch.
  backbone.curve = {FPoint3D(-6, -6, 0), FPoint3D(6, -6, 0)};
  backbone.rings = {sugar.ring};
  crystal->backboneGroups = {backbone};
  const QList<TDnaFuranoseGroup> shared = crystal->furanoseGroups;  // another holder of the list

  auto draw = [&](QPainter& p) {
    crystal->DrawFuranoseRings(p);
    crystal->DrawBackBones(p);
  };
  const QImage first = Painted(draw);
  const QImage second = Painted(draw);
  // If drawing stored its changes in the groups, the second pass would start from altered colours
  // or flags and could differ from the first.
  EXPECT_EQ(first, second);
  const QColor sugarPixel = first.pixelColor(ScreenOf(crystal.get(), 0, 0, 0).toPoint());
  ExpectColorNear(sugarPixel, 128, 128, 0);  // yellow at half alpha
  EXPECT_NE(first.pixelColor(ScreenOf(crystal.get(), 0, -6, 0).toPoint()), QColor(Qt::black));  // the strand
  // The stored blue of 0.9 must survive both in the crystal's list and in the list that shares its
  // data, though the sugar was painted yellow.
  EXPECT_FLOAT_EQ(crystal->furanoseGroups[0].ring.color.blue, 0.9f);
  EXPECT_FLOAT_EQ(shared[0].ring.color.blue, 0.9f);

  // A backbone with an empty furanose list still draws.
  crystal->furanoseGroups.clear();
  EXPECT_NE(Painted([&](QPainter& p) { crystal->DrawBackBones(p); }), Blank());
}

}  // namespace
