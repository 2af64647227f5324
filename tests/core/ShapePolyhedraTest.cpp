// Polyhedral shapes: faces of the regular solids, duals, cut vertices, inside tests,
// copies and the mouse.
#include <gtest/gtest.h>

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>
#include <map>
#include <set>
#include <vector>

#include "core/Colors.h"
#include "core/TShape.h"

namespace {

// The golden ratio, about 1.618, places the corners of the icosahedron and the dodecahedron.
const double kPhi = (1 + std::sqrt(5.0)) / 2;

// These are alternate corners of the cube, those whose coordinates multiply to +1. Like the other
// solids here it is centred on the origin, which expectProperFaces relies on.
std::vector<TVector> tetrahedron() { return {{1, 1, 1}, {1, -1, -1}, {-1, 1, -1}, {-1, -1, 1}}; }
std::vector<TVector> octahedron() { return {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}}; }
// The order matters to later tests: x varies slowest and z fastest, so vertex 0 is (-1, -1, -1)
// and vertex 7 is (1, 1, 1).
std::vector<TVector> cube() {
  std::vector<TVector> v;
  for (int x : {-1, 1})
    for (int y : {-1, 1})
      for (int z : {-1, 1}) v.push_back(TVector(x, y, z));
  return v;
}
// Four sign pairs times three cyclic arrangements of (0, 1, phi) give the 12 corners.
std::vector<TVector> icosahedron() {
  std::vector<TVector> v;
  for (int a : {-1, 1})
    for (int b : {-1, 1}) {
      v.push_back(TVector(0, a, b * kPhi));
      v.push_back(TVector(a, b * kPhi, 0));
      v.push_back(TVector(b * kPhi, 0, a));
    }
  return v;
}
// The cube's 8 corners plus 12 more make 20. All lie at distance sqrt(3), since 1/phi^2 + phi^2 =
// 0.382 + 2.618 = 3.
std::vector<TVector> dodecahedron() {
  std::vector<TVector> v = cube();
  for (int a : {-1, 1})
    for (int b : {-1, 1}) {
      v.push_back(TVector(0, a / kPhi, b * kPhi));
      v.push_back(TVector(a / kPhi, b * kPhi, 0));
      v.push_back(TVector(b * kPhi, 0, a / kPhi));
    }
  return v;
}
// The 12 corners are the edge midpoints of the cube above.
std::vector<TVector> cuboctahedron() {
  std::vector<TVector> v;
  for (int a : {-1, 1})
    for (int b : {-1, 1}) {
      v.push_back(TVector(a, b, 0));
      v.push_back(TVector(a, 0, b));
      v.push_back(TVector(0, a, b));
    }
  return v;
}

void addVertices(TShape& s, const std::vector<TVector>& v) {
  for (const TVector& p : v) {
    ShapeVertex* sv = new ShapeVertex;
    sv->position = p;
    // The index is read before the Add, so it equals the position the vertex is about to take in
    // the list.
    sv->index = s.vertices.GetCount();
    s.vertices.Add(sv);
  }
}

// corner count -> number of faces with that count
std::map<int, int> faceCensus(TShape& s) {
  // A count starts at zero when its key is first used. Callers compare the whole map, so a face of
  // an unexpected size fails as an extra key.
  std::map<int, int> census;
  for (int i = 0; i < s.planes.GetCount(); ++i) census[s.planes.GetItem(i)->vertices.GetCount()]++;
  return census;
}

// Every face is planar, its corners are shape vertices, its corners turn
// counter-clockwise seen from outside, and no two faces share a corner set.
void expectProperFaces(TShape& s) {
  // A set of corners ignores order, so the same face listed from another starting corner still
  // counts as a duplicate.
  std::set<std::set<std::tuple<long, long, long>>> seen;
  for (int i = 0; i < s.planes.GetCount(); ++i) {
    TPlane* f = s.planes.GetItem(i);
    int n = f->vertices.GetCount();
    std::set<std::tuple<long, long, long>> key;
    FPoint3D c = f->center();
    for (int k = 0; k < n; ++k) {
      // The modulo closes the outline by pairing the last corner with the first.
      FPoint3D a = *f->vertices.GetItem(k), b = *f->vertices.GetItem((k + 1) % n);
      // The foot of the face is kept in single precision.
      EXPECT_NEAR(distance(a, *f), 0, 1e-6) << "face " << i << " corner " << k;
      // (a - c) x (b - c) points along the outward normal.
      TVector u(a.x - c.x, a.y - c.y, a.z - c.z), w(b.x - c.x, b.y - c.y, b.z - c.z);
      // Between vectors, * is the cross product and ^ the dot product; a clockwise pair of corners
      // would make the result negative.
      EXPECT_GT((u * w) ^ f->normal, 0) << "face " << i;
      // Rounding to millionths turns coordinates into integers, so tiny numeric differences cannot
      // hide a duplicate: 0.6180339 becomes 618034.
      key.insert({std::lround(a.x * 1e6), std::lround(a.y * 1e6), std::lround(a.z * 1e6)});
    }
    EXPECT_GT(f->constant, -1e9);
    // This holds only for solids that enclose the origin, which puts the origin behind every face.
    EXPECT_LT(f->constant, 0) << "normal points away from the origin";
    EXPECT_TRUE(seen.insert(key).second) << "duplicate face " << i;
  }
}

TEST(ShapePolyhedra, FacesOfTheRegularSolidsAndTheCuboctahedron) {
  struct Case {
    const char* name;
    std::vector<TVector> vertices;
    std::map<int, int> census;
  } cases[] = {
      {"tetrahedron", tetrahedron(), {{3, 4}}},
      {"cube", cube(), {{4, 6}}},
      {"octahedron", octahedron(), {{3, 8}}},
      {"dodecahedron", dodecahedron(), {{5, 12}}},
      {"icosahedron", icosahedron(), {{3, 20}}},
      {"cuboctahedron", cuboctahedron(), {{3, 8}, {4, 6}}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    TShape s(nullptr);
    addVertices(s, c.vertices);
    s.createPlanesFromVerticies();
    EXPECT_EQ(faceCensus(s), c.census);
    expectProperFaces(s);
    // Euler: V - E + F = 2, with every edge shared by two faces.
    int corners = 0;
    // Each edge is counted once in each of its two faces, hence the division by 2 below. For the
    // cube, 6 x 4 = 24 corners make 12 edges, and 8 - 12 + 6 = 2.
    for (int i = 0; i < s.planes.GetCount(); ++i) corners += s.planes.GetItem(i)->vertices.GetCount();
    EXPECT_EQ(static_cast<int>(c.vertices.size()) - corners / 2 + s.planes.GetCount(), 2);
  }
}

TEST(ShapePolyhedra, FaceColoursFollowTheCornerCount) {
  TShape s(nullptr);
  addVertices(s, cuboctahedron());
  s.createPlanesFromVerticies();
  for (int i = 0; i < s.planes.GetCount(); ++i) {
    TPlane* f = s.planes.GetItem(i);
    // The cuboctahedron has both triangles and squares, so one shape covers red and green; the
    // dodecahedron below adds blue for five corners.
    RGBColorF expected = f->vertices.GetCount() == 3 ? RGBred : RGBgreen;
    EXPECT_EQ(f->color, expected);
  }
  TShape d(nullptr);
  addVertices(d, dodecahedron());
  d.createPlanesFromVerticies();
  EXPECT_EQ(d.planes.GetItem(0)->color, RGBblue);
}

TEST(ShapePolyhedra, ShapeBuiltFromOctahedronFacesGetsSixVertices) {
  TShape source(nullptr);
  addVertices(source, octahedron());
  source.createPlanesFromVerticies();
  TShape faces(nullptr);
  // Each face is copied, so the two shapes do not share plane objects. The new shape starts with
  // faces and no vertices.
  for (int i = 0; i < source.planes.GetCount(); ++i) faces.planes.Add(new TPlane(source.planes.GetItem(i)));
  FPoint3D c = faces.center();  // derives the vertices
  EXPECT_TRUE(c == FPoint3D(0, 0, 0));
  // The eight triangles hold 24 corners, and each octahedron vertex occurs in four of them, so
  // merging equal corners must leave 6.
  ASSERT_EQ(faces.vertices.GetCount(), 6);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(faces.vertices.GetItem(i)->index, i);
    EXPECT_NEAR(faces.vertices.GetItem(i)->position.length(), 1, 1e-12);
  }
  EXPECT_EQ(faces.planes.GetCount(), 8);  // kept
}

TEST(ShapePolyhedra, DualOfCubeIsOctahedronAndBack) {
  TShape c(nullptr);
  addVertices(c, cube());
  // No faces were built beforehand, so dual has to derive them from the vertices. The caller owns
  // the returned shape and deletes it below.
  TShape* octa = c.dual();
  ASSERT_EQ(octa->vertices.GetCount(), 6);
  const double R = std::sqrt(3.0);  // the cube's vertex distance
  std::set<std::tuple<long, long, long>> dirs;
  for (int i = 0; i < 6; ++i) {
    const TVector& p = octa->vertices.GetItem(i)->position;
    // The cube's faces lie at distance 1, but the dual's vertices are placed at the cube's vertex
    // distance. The sum of absolute coordinates equals the length only for a point on an axis.
    EXPECT_NEAR(p.length(), R, 1e-6);
    // along a coordinate axis
    EXPECT_NEAR(std::fabs(p.x) + std::fabs(p.y) + std::fabs(p.z), R, 1e-6);
    // Dividing by R and rounding leaves directions such as (0, 0, -1); six distinct ones mean both
    // ends of every axis are taken.
    dirs.insert({std::lround(p.x / R), std::lround(p.y / R), std::lround(p.z / R)});
  }
  EXPECT_EQ(dirs.size(), 6u);
  EXPECT_EQ(faceCensus(*octa), (std::map<int, int>{{3, 8}}));
  // The result does not point back to its source.
  EXPECT_EQ(octa->dualShape, nullptr);

  TShape* back = octa->dual();
  EXPECT_EQ(faceCensus(*back), (std::map<int, int>{{4, 6}}));
  // The octahedron's vertices are at sqrt(3), so its face directions (1, 1, 1)/sqrt(3) scale back
  // to (1, 1, 1), the original cube corners.
  for (int i = 0; i < back->vertices.GetCount(); ++i) {
    const TVector& p = back->vertices.GetItem(i)->position;
    EXPECT_NEAR(std::fabs(p.x), 1, 1e-6);
    EXPECT_NEAR(std::fabs(p.y), 1, 1e-6);
    EXPECT_NEAR(std::fabs(p.z), 1, 1e-6);
  }
  delete back;
  delete octa;

  TShape empty(nullptr);
  // An empty shape yields an empty shape rather than null, and it still has to be deleted.
  TShape* none = empty.dual();
  EXPECT_EQ(none->vertices.GetCount(), 0);
  EXPECT_EQ(none->planes.GetCount(), 0);
  delete none;
}

TEST(ShapePolyhedra, InsideTest) {
  TShape c(nullptr);
  addVertices(c, cube());
  struct Case {
    FPoint3D p;
    bool inside;
  } cases[] = {
      {{0, 0, 0}, true},       {{0.5, -0.5, 0.9}, true},    {{1.0005, 0, 0}, true},  // within 0.001
      {{1.002, 0, 0}, false},  {{0, 0, -1.5}, false},       {{0.99, 0.99, 0.99}, true},
      {{2, 2, 2}, false},      {{-0.999, 0.2, -0.3}, true},
  };
  for (auto& k : cases) {
    SCOPED_TRACE(testing::Message() << k.p.x << "," << k.p.y << "," << k.p.z);
    // The shape was given vertices only, so isInside must work without a prior
    // createPlanesFromVerticies. The face is at x = 1: 1.0005 is within the tolerance, 1.002 is
    // beyond it.
    EXPECT_EQ(c.isInside(k.p), k.inside);
  }
  TShape empty(nullptr);
  FPoint3D origin(0, 0, 0), elsewhere(1, 0, 0);
  // With nothing to bound it, an empty shape contains the origin but not a point one unit away.
  EXPECT_TRUE(empty.isInside(origin));
  EXPECT_FALSE(empty.isInside(elsewhere));
}

TEST(ShapePolyhedra, ShrinkVertexCutsACorner) {
  TShape c(nullptr);
  addVertices(c, cube());
  c.createPlanesFromVerticies();
  c.SetCardinality(3);
  // The cardinality set on the shape also reaches vertices already in its list.
  EXPECT_EQ(c.vertices.GetItem(5)->cardinality, 3);
  // Vertex 7 is (1, 1, 1); its neighbours differ in one sign. Depth 1 of 3 puts the
  // cut points two thirds of the way from each neighbour to the vertex.
  c.shrinkVertex(7, 1);
  // Three cut points are appended to the 8 vertices, and the cut corner itself stays in the list,
  // so existing indices remain valid. The cut adds one face to the six.
  ASSERT_EQ(c.vertices.GetCount(), 11);
  ASSERT_EQ(c.planes.GetCount(), 7);
  TPlane* cut = c.planes.GetItem(6);
  EXPECT_EQ(cut->color, RGBred);
  for (int i = 0; i < 3; ++i) {
    FPoint3D p = *cut->vertices.GetItem(i);
    double coords[3] = {p.x, p.y, p.z};
    int thirds = 0;
    // From the neighbour (-1, 1, 1), two thirds of the way is -1 + 2 x 2/3 = 1/3 in x, while y and
    // z stay 1. Each cut point therefore has exactly one coordinate of 1/3.
    for (double v : coords) {
      if (std::fabs(v - 1.0 / 3) < 1e-6) ++thirds;
      else EXPECT_NEAR(v, 1, 1e-6);
    }
    EXPECT_EQ(thirds, 1);
  }
  EXPECT_NEAR(cut->normal.x, 1 / std::sqrt(3.0), 1e-6);
  EXPECT_EQ(c.vertices.GetItem(8)->index, 8);

  // Depth equal to the cardinality: the cut passes through the neighbours.
  TShape d(nullptr);
  addVertices(d, cube());
  d.SetCardinality(3);
  d.shrinkVertex(7, 3);
  // This shape never had its faces built, and shrinkVertex does not build them, so the cut is the
  // only plane.
  ASSERT_EQ(d.planes.GetCount(), 1);
  EXPECT_TRUE(*d.planes.GetItem(0)->vertices.GetItem(0) == FPoint3D(-1, 1, 1) ||
              *d.planes.GetItem(0)->vertices.GetItem(0) == FPoint3D(1, -1, 1) ||
              *d.planes.GetItem(0)->vertices.GetItem(0) == FPoint3D(1, 1, -1));
  // Too deep, or no such vertex: nothing happens.
  d.shrinkVertex(7, 4);
  // Depth 4 exceeds the cardinality of 3, and index 42 is past the end of the list.
  d.shrinkVertex(42, 1);
  EXPECT_EQ(d.planes.GetCount(), 1);
}

TEST(ShapePolyhedra, CopyIsIndependentAndDualIsNotOwned) {
  TShape c(nullptr);
  addVertices(c, cube());
  c.opacity = 0.3f;
  c.cardinality = 5;
  // The extra component t is set to an unusual value to show that the copy carries it along with
  // x, y and z.
  c.vertices.GetItem(2)->position.t = 9;
  TShape* copy = new TShape(&c);
  EXPECT_EQ(copy->planes.GetCount(), 6);
  EXPECT_EQ(c.planes.GetCount(), 6);  // the source derived its faces
  EXPECT_EQ(copy->opacity, 0.3f);
  EXPECT_EQ(copy->cardinality, 5);
  EXPECT_EQ(copy->vertices.GetItem(2)->position.t, 9);
  // Vertex positions and face corners are separate objects, so both are changed in the copy to
  // show that neither is shared with the source.
  copy->vertices.GetItem(0)->position.x = 50;
  copy->planes.GetItem(0)->vertices.GetItem(0)->x = 50;
  EXPECT_EQ(c.vertices.GetItem(0)->position.x, -1);
  EXPECT_NE(c.planes.GetItem(0)->vertices.GetItem(0)->x, 50);

  TShape* dual = c.dual();
  // Deleting a shape must leave its dualShape alone; the test keeps ownership and deletes the dual
  // itself.
  copy->dualShape = dual;
  delete copy;
  EXPECT_EQ(dual->vertices.GetCount(), 6);  // still alive
  delete dual;

  TShape fresh(nullptr);
  EXPECT_EQ(fresh.GetObjectType(), FourCC("shap"));
  EXPECT_EQ(fresh.cardinality, 1);
  EXPECT_EQ(fresh.opacity, 1.0f);
  EXPECT_TRUE(fresh.displayMatrix == TMatrix());
  EXPECT_TRUE(fresh.orientation == TMatrix());
}

TEST(ShapePolyhedra, RotationsAndShifts) {
  TShape s(nullptr);
  s.setCenter(10, 20, 30);
  // Ten pixels make one degree, so a pixel is a tenth of a degree.
  s.Rotate(10, 0, false);  // one degree about y
  const double a = M_PI / 180;
  EXPECT_NEAR(s.orientation(0, 0), std::cos(a), 1e-7);
  EXPECT_NEAR(s.orientation(0, 2), -std::sin(a), 1e-7);
  EXPECT_NEAR(s.displayMatrix(2, 0), -std::sin(a), 1e-7);  // the transpose
  // The fourth column of displayMatrix holds the position, which the rotation leaves as setCenter
  // put it.
  EXPECT_EQ(s.displayMatrix(0, 3), 10);
  EXPECT_EQ(s.displayMatrix(2, 3), 30);
  TMatrix before = s.orientation;
  s.Rotate(10, 10, true);  // (dx - dy) = 0: no turn
  EXPECT_TRUE(s.orientation == before);
  s.Shift(3, 4);
  // Shift adds x but subtracts y: 10 + 3 = 13 and 20 - 4 = 16.
  EXPECT_EQ(s.displayMatrix(0, 3), 13);
  EXPECT_EQ(s.displayMatrix(1, 3), 16);

  TShape r(nullptr);
  r.SetRotationMatrix(kRotZAxis, static_cast<float>(M_PI / 2));
  TVector x = r.orientation * TVector(1, 0, 0);
  EXPECT_NEAR(x.x, 0, 1e-7);
  // A quarter turn takes the x axis to -y, the same sign convention as orientation(0, 2) above.
  // The next check shows that axis number 3 gives the identity.
  EXPECT_NEAR(x.y, -1, 1e-7);
  EXPECT_TRUE(TShape::RotationMatrix(3, 1.0f) == TMatrix());
}

TEST(ShapePolyhedra, MouseMovesWithHandAndPointerOnly) {
  TShape s(nullptr);
  QMouseEvent move(QEvent::MouseMove, QPointF(2.5, -3.5), QPointF(2.5, -3.5), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  EXPECT_TRUE(s.mouseMoveEvent(&move, 18));
  EXPECT_EQ(s.displayMatrix(0, 3), 3);   // 2.5 rounds away from zero
  EXPECT_EQ(s.displayMatrix(1, 3), 4);   // y is subtracted: -(-4)
  // Tool number 1 is refused: the call returns false and the position stays where the previous
  // move left it.
  EXPECT_FALSE(s.mouseMoveEvent(&move, 1));
  EXPECT_EQ(s.displayMatrix(0, 3), 3);
  QMouseEvent alt(QEvent::MouseMove, QPointF(20, 0), QPointF(20, 0), Qt::NoButton, Qt::NoButton, Qt::AltModifier);
  // With Alt held the move turns the shape by (dx - dy) / 10 degrees. The result of 2 degrees
  // needs the full 20 pixels, so the earlier move to (2.5, -3.5) is not subtracted.
  EXPECT_TRUE(s.mouseMoveEvent(&alt, 0));
  EXPECT_NEAR(s.orientation(0, 1), std::sin(2 * M_PI / 180), 1e-7);  // 2 degrees about z
  EXPECT_EQ(s.displayMatrix(0, 3), 3);  // rotation keeps the position
}


TEST(ShapePolyhedra, DrawsFacesInFrontOfItsPositionWithCornerCountLabels) {
  // A cube of half-size 1 magnified 20 times at screen position (50, 50, 0): the
  // face z = +1 lies in front (centroid z 20), the four side faces exactly at the
  // threshold (drawn), the face z = -1 behind.
  TShape c(nullptr);
  addVertices(c, cube());
  c.setCenter(50, 50, 0);
  c.SetMagnification(20);
  QImage image(100, 100, QImage::Format_ARGB32);
  image.fill(Qt::black);
  QPainter painter(&image);
  painter.setPen(QPen(Qt::black, 1));  // outlines in the background colour
  c.Draw(painter);
  painter.end();
  int shown = 0;
  for (int i = 0; i < c.planes.GetCount(); ++i) {
    TPlane* f = c.planes.GetItem(i);
    FPoint3D centroid = f->center();
    // The limit of -0.5 lies between the side faces at z = 0 and the rear face, so rounding noise
    // around zero cannot change the expected result.
    EXPECT_EQ(f->visible, centroid.z > -0.5) << "face " << i;
    shown += f->visible;
  }
  EXPECT_EQ(shown, 5);
  // The square (30, 30)-(70, 70) is green; outside it nothing.
  QColor inside = QColor::fromRgb(image.pixel(35, 62));
  // The probe (35, 62) lies inside the square but left of and below the label, so it reads the
  // plain green of a four-cornered face.
  EXPECT_EQ(inside.green(), 255);
  EXPECT_EQ(inside.red(), 0);
  EXPECT_EQ(image.pixel(25, 50), QColor(Qt::black).rgb());
  EXPECT_EQ(image.pixel(75, 20), QColor(Qt::black).rgb());
  // "n=4" is written in white from the face centre (50, 50) rightwards.
  int white = 0;
  // The box covers the start of the label. Red above 200 separates white text from the green face,
  // whose red is 0; the low threshold of 5 pixels allows for different fonts.
  for (int y = 35; y < 52; ++y)
    for (int x = 50; x < 75; ++x) white += QColor::fromRgb(image.pixel(x, y)).red() > 200;
  EXPECT_GT(white, 5);
}

TEST(ShapePolyhedra, ShapeFromPointsTakesTheTriangulationTriples) {
  FPoint3D pts[4] = {{0, 0, 0}, {1.0009, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  TShape s(pts, 4, 3, nullptr);
  EXPECT_EQ(s.cardinality, 3);
  ASSERT_EQ(s.planes.GetCount(), 1);  // one tetrahedron, one triple
  // Only the triple's corners become vertices, so three of the four input points remain.
  ASSERT_EQ(s.vertices.GetCount(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(s.vertices.GetItem(i)->index, i);
    FPoint3D p = *s.planes.GetItem(0)->vertices.GetItem(i);
    // Scaled by 1000 and truncated: 1.0009 becomes 1.
    for (double v : {p.x, p.y, p.z}) EXPECT_TRUE(v == 0 || v == 1) << v;
  }
}

}  // namespace
