// The indexed list and the plane polygon: ordering corners, normals, copies.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/PlaneGeometry.h"
#include "core/TListArray.h"
#include "core/TPlane.h"

namespace {

// Tests a linked list that keeps a cursor for indexed access, and a plane polygon whose corners
// sit in an indexed list. The list tests add heap objects that count themselves, then read the
// nodes and the cursor directly. The polygon tests add corners, sort them or derive the normal,
// and check the corner order together with the normal, point and constant that go with it.
int gAlive = 0;
// An implicit copy would be missed on creation yet counted on destruction, so the count holds only
// for objects built from an int.
struct Counted {
  int value;
  explicit Counted(int v) : value(v) { ++gAlive; }
  ~Counted() { --gAlive; }
};

TEST(PlaneListArray, IndexingRemovalAndOwnership) {
  gAlive = 0;
  {
    TListArray<Counted> list;
    EXPECT_EQ(list.GetItem(0), nullptr);
    for (int i = 0; i < 5; ++i) list.Add(new Counted(10 * i));
    EXPECT_EQ(list.GetCount(), 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(list.GetItem(i)->value, 10 * i);
    EXPECT_EQ(list.GetItem(5), nullptr);
    EXPECT_EQ(list.GetItem(-1), nullptr);
    EXPECT_EQ(list.GetItem(3)->value, 30);  // out of order: walks from the head
    EXPECT_EQ(list.GetItem(1)->value, 10);
    // Deletes the item holding 20 and closes the gap: 30 moves to index 2 and 40 to index 3.
    list.RemoveItem(2);
    EXPECT_EQ(gAlive, 4);
    std::vector<int> values;
    for (int i = 0; i < list.GetCount(); ++i) values.push_back(list.GetItem(i)->value);
    EXPECT_EQ(values, (std::vector<int>{0, 10, 30, 40}));
    list.RemoveItem(0);
    // The count is read after the head has gone: 10, 30, 40 remain, so index 2 is the tail.
    list.RemoveItem(list.GetCount() - 1);
    EXPECT_EQ(list.first->item->value, 10);
    EXPECT_EQ(list.last->item->value, 30);
    EXPECT_EQ(list.first->previous, nullptr);
    EXPECT_EQ(list.last->next, nullptr);
  }
  EXPECT_EQ(gAlive, 0);  // the destructor deleted the rest
}

TEST(PlaneListArray, SequentialAccessMovesTheCursorOneStep) {
  TListArray<Counted> list;
  for (int i = 0; i < 4; ++i) list.Add(new Counted(i));
  list.GetItem(0);
  EXPECT_EQ(list.cursorIndex, 1);
  list.GetItem(1);
  EXPECT_EQ(list.cursorIndex, 2);
  EXPECT_EQ(list.cursorNode->item->value, 2);
  list.GetItem(3);  // the last wraps the cursor to the head
  EXPECT_EQ(list.cursorIndex, 0);
  // Takes the cursor off the head again, so that the zero index below comes from the failed
  // lookup.
  list.GetItem(2);
  EXPECT_EQ(list.GetItem(4), nullptr);  // out of range resets the cursor too
  EXPECT_EQ(list.cursorIndex, 0);
  EXPECT_EQ(list.cursorNode, list.first);
  list.Clear();
}

std::vector<FPoint3D> corners(TPlane& p) {
  std::vector<FPoint3D> out;
  for (int i = 0; i < p.vertices.GetCount(); ++i) out.push_back(*p.vertices.GetItem(i));
  return out;
}

void expectCorners(TPlane& p, const std::vector<FPoint3D>& expected) {
  std::vector<FPoint3D> got = corners(p);
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) EXPECT_TRUE(got[i] == expected[i]) << "corner " << i;
}

TEST(PlanePolygon, SortAboutAGivenNormalRunsCounterClockwise) {
  // Seen from +z the square runs counter-clockwise for 2 and clockwise for -2, which is
  // counter-clockwise from the side the normal points to. The first corner given stays first, and
  // the normal need not have unit length.
  struct Case {
    double nz;
    std::vector<FPoint3D> expected;
  } cases[] = {
      {2, {{1, 1, 1}, {-1, 1, 1}, {-1, -1, 1}, {1, -1, 1}}},
      {-2, {{1, 1, 1}, {1, -1, 1}, {-1, -1, 1}, {-1, 1, 1}}},
  };
  for (const auto& c : cases) {
    TPlane p;
    for (FPoint3D q : {FPoint3D(1, 1, 1), FPoint3D(-1, 1, 1), FPoint3D(1, -1, 1), FPoint3D(-1, -1, 1)})
      p.AddCorner(q);
    FPoint3D* firstRecord = p.vertices.GetItem(0);
    TVector n(0, 0, c.nz);
    p.sort(n);
    expectCorners(p, c.expected);
    EXPECT_EQ(p.vertices.GetItem(0), firstRecord);  // records overwritten in place
    EXPECT_NEAR(p.normal.z, 1, 1e-12);  // turned towards the plane either way
    EXPECT_TRUE(p.point == FPoint3D(0, 0, 1));
    EXPECT_NEAR(p.constant, -1, 1e-12);
  }
}

TEST(PlanePolygon, SortedHexagonTurnsByIncreasingAngle) {
  // Six corners of a hexagon in the plane z = 2, given in a scrambled order.
  TPlane p;
  // Multiples of 60 degrees, so the corners arrive at 0, 180, 60, 300, 120 and 240 degrees.
  const int order[6] = {0, 3, 1, 5, 2, 4};
  for (int k : order) p.AddCorner(FPoint3D(std::cos(k * M_PI / 3), std::sin(k * M_PI / 3), 2));
  TVector n(0, 0, 1);
  p.sort(n);
  for (int i = 0; i < 6; ++i) {
    FPoint3D q = *p.vertices.GetItem(i);
    EXPECT_NEAR(q.x, std::cos(i * M_PI / 3), 1e-12);
    EXPECT_NEAR(q.y, std::sin(i * M_PI / 3), 1e-12);
  }
}

TEST(PlanePolygon, SortAboutTheCentroidKeepsTheNormal) {
  TPlane p;
  for (FPoint3D q : {FPoint3D(11, 1, 5), FPoint3D(9, 1, 5), FPoint3D(11, -1, 5), FPoint3D(9, -1, 5)}) p.AddCorner(q);
  p.normal = TVector(0, 0, 1);
  p.sort();
  expectCorners(p, {{11, 1, 5}, {9, 1, 5}, {9, -1, 5}, {11, -1, 5}});
  // The centroid is (10, 0, 5), but point is the foot of the perpendicular from the origin, and
  // constant is minus its distance.
  EXPECT_TRUE(p.point == FPoint3D(0, 0, 5));
  EXPECT_NEAR(p.constant, -5, 1e-12);
  EXPECT_NEAR(p.normal.z, 1, 1e-12);

  // A single corner is its own centroid and has no angle about it; sorting leaves it as it is.
  TPlane single;
  single.AddCorner(FPoint3D(3, 4, 5));
  single.normal = TVector(0, 0, 1);
  single.sort();
  expectCorners(single, {{3, 4, 5}});
}

TEST(PlanePolygon, NormalFromCornersAndDistance) {
  // The corners span x + y + z = 1. The cross product of the edges points along (1, 1, 1) in the
  // first order and along (-1, -1, -1) in the reversed one, yet both must give the normal that
  // points away from the origin.
  for (bool reversed : {false, true}) {
    TPlane p;
    p.AddCorner(FPoint3D(1, 0, 0));
    p.AddCorner(reversed ? FPoint3D(0, 0, 1) : FPoint3D(0, 1, 0));
    p.AddCorner(reversed ? FPoint3D(0, 1, 0) : FPoint3D(0, 0, 1));
    p.constant = 42;
    p.calculateNormal();
    const double s = 1 / std::sqrt(3.0);
    EXPECT_TRUE(p.hasNormal);
    EXPECT_NEAR(p.normal.x, s, 1e-12);
    EXPECT_NEAR(p.normal.y, s, 1e-12);
    EXPECT_NEAR(p.normal.z, s, 1e-12);
    EXPECT_NEAR(p.point.x, 1.0 / 3, 1e-6);
    EXPECT_EQ(p.constant, 42);  // left as it was
    // (1 + 1 + 1 - 1) / sqrt(3) is 2s, about 1.155; the constant of 42 has no part in it.
    EXPECT_NEAR(distance(FPoint3D(1, 1, 1), p), 2 * s, 1e-6);
  }
  TPlane q;
  q.normal = TVector(0, 1, 0);
  q.setDistanceFromOrigin(2.5f);
  EXPECT_TRUE(q.point == FPoint3D(0, 2.5, 0));
  EXPECT_EQ(q.constant, -2.5);
}

TEST(PlanePolygon, ConstructionAndDeepCopy) {
  TPlane empty;
  EXPECT_EQ(empty.GetObjectType(), FourCC("plan"));
  EXPECT_EQ(empty.color.red, 65535);
  EXPECT_EQ(empty.color.green, 0);
  EXPECT_EQ(empty.opacity, 1.0f);
  EXPECT_FALSE(empty.hasNormal);

  // Describes 0.5 z = 1, hence the point at z = 1 / 0.5 = 2 and the constant -2.
  Plane geometric(0, 0, 0.5);
  TPlane fromPlane(geometric);
  EXPECT_TRUE(fromPlane.hasNormal);
  EXPECT_TRUE(fromPlane.point == FPoint3D(0, 0, 2));
  EXPECT_EQ(fromPlane.constant, -2);
  EXPECT_EQ(fromPlane.vertices.GetCount(), 0);

  TPlane source;
  source.AddCorner(FPoint3D(1, 2, 3));
  source.AddCorner(FPoint3D(4, 5, 6));
  // Opacity and colour differ from the defaults checked above, so a copy that kept its defaults
  // would fail.
  source.opacity = 0.25f;
  source.visible = true;
  source.color = RGBColorF{1, 2, 3};
  source.Select(true);
  TPlane copy(&source);
  EXPECT_FALSE(copy.IsSelected());  // a fresh object part
  EXPECT_EQ(copy.opacity, 0.25f);
  EXPECT_TRUE(copy.visible);
  EXPECT_EQ(copy.color, source.color);
  copy.vertices.GetItem(0)->x = 99;
  EXPECT_EQ(source.vertices.GetItem(0)->x, 1);
  EXPECT_NE(copy.vertices.GetItem(1), source.vertices.GetItem(1));
}

}  // namespace
