// Coordination polyhedra: faces from four or six ligands, vertices from faces,
// copies, the 2D drawing and the schematic picture; the site holders.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cstring>
#include <vector>

#include "core/Colors.h"
#include "core/ElementTables.h"
#include "core/TCoordinationShape.h"

namespace {

// Builds coordination shapes from ligand positions and checks the faces derived from them, the way
// back from faces to vertices, copying, and two ways of drawing. Faces are compared as lists of
// vertex numbers, found by matching corner positions, so the order in which ligands are added
// fixes the expected numbers. The drawing tests paint on a white image and probe single pixels
// whose place follows from the geometry. The last test covers the two site types, which hold a
// fixed number of corners.
void addLigands(TCoordinationShape& s, const std::vector<TVector>& v) {
  for (const TVector& p : v) s.AddVertex(p);
}

// Each face as the list of vertex numbers of its corners.
std::vector<std::vector<int>> faceIndices(TCoordinationShape& s) {
  std::vector<std::vector<int>> out;
  for (int i = 0; i < s.planes.GetCount(); ++i) {
    TPlane* f = s.planes.GetItem(i);
    std::vector<int> face;
    for (int k = 0; k < f->vertices.GetCount(); ++k) {
      FPoint3D c = *f->vertices.GetItem(k);
      // Stays -1 when no vertex lies exactly at the corner, so a stray corner shows up in the
      // comparison; of equal vertices the first is taken.
      int found = -1;
      for (int v = 0; v < s.vertices.GetCount() && found < 0; ++v)
        if (s.vertices.GetItem(v)->position == c) found = v;
      face.push_back(found);
    }
    out.push_back(face);
  }
  return out;
}

// The order matters to the tests: corners 2k and 2k + 1 are opposite, and vertex 4 is the one
// towards +z.
const std::vector<TVector> kOctahedron = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};

TEST(PolyhedraCoordination, TetrahedronFaces) {
  TCoordinationShape s(nullptr);
  addLigands(s, {{1, 1, 1}, {1, -1, -1}, {-1, 1, -1}, {-1, -1, 1}});
  s.createPlanesFromVerticies();
  EXPECT_TRUE(s.facesBuilt);
  // Three faces run round vertex 0 and the last is the base opposite it. The comparison covers the
  // order of the faces and of the corners within each.
  EXPECT_EQ(faceIndices(s), (std::vector<std::vector<int>>{{0, 1, 2}, {0, 2, 3}, {0, 3, 1}, {1, 2, 3}}));
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(s.planes.GetItem(i)->color, RGBred);
    EXPECT_EQ(s.planes.GetItem(i)->opacity, 1.0f);
  }
}

TEST(PolyhedraCoordination, OctahedronFacesRunRoundTheApex) {
  TCoordinationShape s(nullptr);
  addLigands(s, kOctahedron);
  s.createPlanesFromVerticies();
  // The ring 5, 2, 4, 3 is walked once with apex 0 and once with the opposite apex 1, closing from
  // 3 back to 5.
  EXPECT_EQ(faceIndices(s), (std::vector<std::vector<int>>{
                                {0, 5, 2}, {0, 2, 4}, {0, 4, 3}, {0, 3, 5}, {1, 5, 2}, {1, 2, 4}, {1, 4, 3}, {1, 3, 5}}));
  // Every face joins an apex to two ring neighbours that are 90 degrees apart.
  for (auto& f : faceIndices(s)) {
    const TVector& a = s.vertices.GetItem(f[1])->position;
    const TVector& b = s.vertices.GetItem(f[2])->position;
    // On two vectors ^ gives the dot product, which is zero at 90 degrees.
    EXPECT_NEAR(a ^ b, 0, 1e-12);
  }
}

TEST(PolyhedraCoordination, ApexOfADistortedOctahedron) {
  // Each length scales the octahedron corner of the same index. With corners 2 and 4 drawn in to
  // 0.8 the apex is 2, the first of them; with corner 3 alone drawn in it is 0, not the short
  // bond; with corner 4 drawn out it is 4 itself.
  struct Case {
    const char* name;
    std::vector<double> lengths;
    int apex;
  } cases[] = {
      {"two short bonds", {1, 1, 0.8, 1, 0.8, 1}, 2},
      {"one short bond", {1, 1, 1, 0.8, 1, 1}, 0},
      {"one long bond", {1, 1, 1, 1, 1.2, 1}, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TCoordinationShape s(nullptr);
    std::vector<TVector> v = kOctahedron;
    for (int i = 0; i < 6; ++i) v[i] = v[i] * c.lengths[i];
    addLigands(s, v);
    s.createPlanesFromVerticies();
    // Stops here on any other count, since the loops below index faces 0 to 7.
    ASSERT_EQ(s.planes.GetCount(), 8);
    auto faces = faceIndices(s);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(faces[i][0], c.apex);
    int opposite = c.apex ^ 1;  // the octahedron lists opposite corners in pairs
    for (int i = 4; i < 8; ++i) EXPECT_EQ(faces[i][0], opposite);
  }
}

TEST(PolyhedraCoordination, OtherLigandCountsGiveNoFaces) {
  for (int n : {0, 1, 3, 5, 7}) {
    TCoordinationShape s(nullptr);
    for (int i = 0; i < n; ++i) s.AddVertex(TVector(std::cos(i), std::sin(i), 0.1 * i));
    s.createPlanesFromVerticies();
    EXPECT_EQ(s.planes.GetCount(), 0);
    QImage image(40, 40, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    s.Draw(painter);
    painter.end();
    EXPECT_EQ(image.pixel(20, 20), QColor(Qt::white).rgb());
  }
}

TEST(PolyhedraCoordination, VerticesFromFacesAreCollectedOnce) {
  TCoordinationShape source(nullptr);
  addLigands(source, kOctahedron);
  source.createPlanesFromVerticies();
  TCoordinationShape faces(nullptr);
  for (int i = 0; i < source.planes.GetCount(); ++i) faces.planes.Add(new TPlane(source.planes.GetItem(i)));
  faces.createVerticesFromPlanes();
  // Eight triangles have 24 corners and each octahedron corner belongs to four of them, so merging
  // equal positions leaves 6.
  ASSERT_EQ(faces.vertices.GetCount(), 6);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(faces.vertices.GetItem(i)->index, 0);
    // Not a tally of the faces that meet here, which would be 4.
    EXPECT_EQ(faces.vertices.GetItem(i)->cardinality, 1);
  }
  // Neither list: asking for either ends without result.
  TCoordinationShape empty(nullptr);
  empty.createVerticesFromPlanes();
  empty.createPlanesFromVerticies();
  EXPECT_EQ(empty.vertices.GetCount(), 0);
  EXPECT_EQ(empty.planes.GetCount(), 0);
}

TEST(PolyhedraCoordination, CopyStyleAndAtoms) {
  TCoordinationShape s(nullptr);
  addLigands(s, kOctahedron);
  s.color = RGBblue;
  s.opacity = 0.4f;
  s.shown = false;
  s.setCentralAtom(26, "Fe12345678");  // longer than the field
  // Seven characters are kept, followed by the terminating zero.
  EXPECT_STREQ(s.centralAtomName, "Fe12345");
  s.ligandNumber = 8;
  s.setCenter(1, 2, 3);
  TCoordinationShape* copy = new TCoordinationShape(&s);
  EXPECT_EQ(copy->GetObjectType(), FourCC("SHPE"));
  EXPECT_EQ(copy->color, RGBblue);
  EXPECT_EQ(copy->opacity, 0.4f);
  EXPECT_FALSE(copy->shown);
  EXPECT_EQ(copy->centralAtomNumber, 26);
  EXPECT_STREQ(copy->centralAtomName, "Fe12345");
  EXPECT_EQ(copy->ligandNumber, 8);
  // This test never calls createPlanesFromVerticies, yet the copy has its eight faces, and the
  // source has them too when read further down.
  EXPECT_TRUE(copy->facesBuilt);
  EXPECT_EQ(copy->planes.GetCount(), 8);
  // The centre set on the source is not carried over.
  EXPECT_EQ(copy->centre.x, 0);
  copy->vertices.GetItem(0)->position.x = 7;
  copy->planes.GetItem(0)->vertices.GetItem(0)->x = 7;
  // Deleted before the source is read, so the checks also cover lists that must outlive the copy.
  delete copy;
  EXPECT_EQ(s.vertices.GetItem(0)->position.x, 1);
  EXPECT_EQ(s.planes.GetItem(0)->vertices.GetItem(0)->x, 1);

  TCoordinationShape other(nullptr);
  other.updateStyle(&s);
  EXPECT_EQ(other.color, RGBblue);
  EXPECT_FALSE(other.shown);
  // A style update leaves the central atom and the centre alone, while the copy above did take the
  // atom.
  EXPECT_EQ(other.centralAtomNumber, 0);
  EXPECT_EQ(other.centre.x, 0);
  // A null name keeps the name already stored.
  s.setCentralAtom(3, nullptr);
  EXPECT_STREQ(s.centralAtomName, "Fe12345");
}

TEST(PolyhedraCoordination, DrawsOnlyTheFrontFaces) {
  TCoordinationShape s(nullptr);
  // The unit octahedron becomes 30 pixels in radius; about (50, 50) its outline is the square with
  // corners (80, 50), (50, 80), (20, 50) and (50, 20).
  for (const TVector& v : kOctahedron) s.AddVertex(v * 30.0);
  s.setCenter(50, 50, 0);
  s.opacity = 1.0f;
  QImage image(100, 100, QImage::Format_ARGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setPen(Qt::NoPen);
  s.Draw(painter);
  painter.end();
  int front = 0;
  for (int i = 0; i < s.planes.GetCount(); ++i) {
    TPlane* f = s.planes.GetItem(i);
    // Faces round the +z apex (vertex 4) face the viewer.
    bool hasTop = false;
    // Corner z is 30, 0 or -30, so a positive one means the face touches the +z apex. The visible
    // flags compared with this are read after drawing.
    for (int k = 0; k < 3; ++k) hasTop |= f->vertices.GetItem(k)->z > 0;
    EXPECT_EQ(f->visible, hasTop);
    EXPECT_NEAR(f->normal.length(), 1, 1e-12);
    front += f->visible;
  }
  EXPECT_EQ(front, 4);
  // Inside the square outline: red; outside it: untouched.
  EXPECT_EQ(image.pixel(60, 45), QColor(Qt::red).rgb());
  // Both red probes have offsets adding up to 10 + 5 = 15, within the outline's 30, and lie off
  // the edges between faces; (75, 75) gives 50 and is outside.
  EXPECT_EQ(image.pixel(40, 55), QColor(Qt::red).rgb());
  EXPECT_EQ(image.pixel(75, 75), QColor(Qt::white).rgb());
  EXPECT_EQ(image.pixel(5, 50), QColor(Qt::white).rgb());
}

TEST(PolyhedraCoordination, BasicPictureOfATetrahedron) {
  // The table is indexed by atomic number minus one: entry 28 serves the central atom 29 set
  // below.
  gColors[28] = RGBColorF{0, 0, 65535};  // copper drawn blue here
  TCoordinationShape s(nullptr);
  addLigands(s, {{1, 1, 1}, {1, -1, -1}, {-1, 1, -1}, {-1, -1, 1}});
  s.setCentralAtom(29, nullptr);
  QRect r(QPoint(0, 0), QPoint(99, 99));
  auto picture = [&](float opacity) {
    s.opacity = opacity;
    QImage image(100, 100, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    s.DrawBasicShape(painter, r);
    EXPECT_EQ(painter.pen().color(), QColor(Qt::black));
    painter.end();
    return image;
  };
  // Opaque faces: the first triangle (23, 65), (77, 59), (50, 17) is red; nothing
  // left of its leftmost corner.
  QImage opaque = picture(1.0f);
  // At y = 30 the triangle reaches from about x = 43 to 58, so x = 50 is well inside.
  EXPECT_EQ(opaque.pixel(50, 30), QColor(Qt::red).rgb());
  EXPECT_EQ(opaque.pixel(15, 65), QColor(Qt::white).rgb());
  // Clear faces show the ball (30, 46)-(69, 85): white at its centre (50, 66), dark
  // blue near its rim, white outside it.
  QImage clear = picture(0.0f);
  QColor centre = QColor::fromRgb(clear.pixel(50, 66));
  // The pixel's centre lies 0.7 px from the gradient's: 0.035 of the radius, so red
  // keeps 1 - 0.035 / 0.3 of white, about 225.
  EXPECT_GT(centre.red(), 215);
  // White and blue both have full blue, so near the centre red falls while blue hardly changes.
  EXPECT_GT(centre.blue(), 250);
  // About 18.5 of the ball's 20 pixels of radius from its centre.
  QColor rim = QColor::fromRgb(clear.pixel(50, 84));
  EXPECT_LT(rim.red(), 60);
  EXPECT_GT(rim.blue(), rim.red() + 20);
  EXPECT_EQ(clear.pixel(50, 44), QColor(Qt::white).rgb());
  EXPECT_EQ(clear.pixel(50, 87), QColor(Qt::white).rgb());
  // The colour table is shared, so the entry is cleared to keep the blue out of later tests.
  gColors[28] = RGBColorF{};

  TCoordinationShape five(nullptr);
  for (int i = 0; i < 5; ++i) five.AddVertex(TVector(i, 1, 0));
  QImage blank(100, 100, QImage::Format_ARGB32);
  blank.fill(Qt::white);
  QPainter p2(&blank);
  five.DrawBasicShape(p2, r);
  p2.end();
  // Five ligands give no picture: this pixel is red for the opaque tetrahedron.
  EXPECT_EQ(blank.pixel(50, 30), QColor(Qt::white).rgb());
}

TEST(PolyhedraCoordination, SitesHoldTheirCorners) {
  TTetrahedralSite t;
  EXPECT_EQ(t.GetObjectType(), FourCC("tobj"));
  EXPECT_EQ(t.color, RGByellow);
  for (int i = 0; i < 5; ++i) {
    FPoint3D p(i, 0, 0);
    t.AddVertex(p);
  }
  // Corners beyond the capacity are dropped and the earlier ones kept: the fifth point leaves
  // corners[3] at x = 3.
  EXPECT_EQ(t.vertexCount, 4);
  EXPECT_EQ(t.corners[3].x, 3);
  TOctahedralSite o;
  for (int i = 0; i < 8; ++i) {
    FPoint3D p(0, i, 0);
    o.AddVertex(p);
  }
  EXPECT_EQ(o.vertexCount, 6);
  EXPECT_EQ(o.corners[5].y, 5);
}

}  // namespace
