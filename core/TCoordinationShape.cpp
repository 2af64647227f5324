/*
 * Builds and paints the polyhedron around an atom. Its corners come in as offsets from the central
 * atom in cell coordinates; the triangular faces are derived from them at the first drawing, and
 * facesBuilt records that this was done. Each Draw adds the centre, converts to its own space
 * (view coordinates for QPainter, Cartesian ones for OpenGL) and works out the face normals to
 * drop the faces turned away. Both store normal and visibility in the shared faces, so neither may
 * rely on values the other left there.
 */
#include "core/TCoordinationShape.h"

#include <GL/gl.h>

#include <algorithm>
#include <array>

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/Colors.h"
#include "core/CrystalObjectAccess.h"
#include "core/ElementTables.h"
#include "core/PlaneGeometry.h"
#include "core/ShadedSolids.h"

namespace {

// A zero-length vector makes this NaN, which fails the >= test in closest and so is never
// preferred to a real cosine.
float cosineF(const TVector& a, const TVector& b) {
  return static_cast<float>((a ^ b) / (a.length() * b.length()));
}

// Of the candidates, the one with the largest cosine with dir; a later one wins a tie.
int closest(const std::vector<TVector>& pos, const TVector& dir, const std::vector<int>& candidates) {
  float best = -2.0f;
  int choice = candidates.empty() ? -1 : candidates[0];
  for (int i : candidates) {
    float c = cosineF(dir, pos[i]);
    if (c >= best) {
      best = c;
      choice = i;
    }
  }
  return choice;
}

FPoint3D shifted(const FPoint3D& corner, const TVector& by) {
  return FPoint3D(corner.x + by.x, corner.y + by.y, corner.z + by.z);
}

// The solid's centre: the mean over the vertices of centre + position, each
// converted in place by `convert` (to view or to Cartesian coordinates).
template <class Convert>
FPoint3D meanCorner(TListArray<ShapeVertex>& vertices, const TVector& centre, Convert convert) {
  // The list must not be empty, because the sums are divided by n; both Draw methods return before
  // this when there are no vertices.
  int n = vertices.GetCount();
  double cx = 0, cy = 0, cz = 0;
  for (int i = 0; i < n; ++i) {
    TVector v = centre + vertices.GetItem(i)->position;
    convert(v);
    cx += v.x;
    cy += v.y;
    cz += v.z;
  }
  return FPoint3D(cx / n, cy / n, cz / n);
}

// The plane of a face's first three corners, placed by `place` and taken relative
// to the solid's centre c, so that its normal points away from c.
template <class Place>
Plane facePlane(TPlane* face, const FPoint3D& c, Place place) {
  // Three corners are read without a check, so both Draw methods skip faces that have fewer.
  // Subtracting c puts the solid's centre at the origin, the reference for which side is outside.
  FPoint3D three[3];
  for (int k = 0; k < 3; ++k) {
    FPoint3D q = place(*face->vertices.GetItem(k));
    three[k] = FPoint3D(q.x - c.x, q.y - c.y, q.z - c.z);
  }
  return Plane(three);
}

}  // namespace

// ---- TCoordinationShape -------------------------------------------------------------

TCoordinationShape::TCoordinationShape(TCrystalCoordinates* object) : crystalObject(object), color(RGBred) {
  objectType = FourCC("SHPE");
}

TCoordinationShape::TCoordinationShape(TCoordinationShape* other) : TCoordinationShape(other->crystalObject) {
  color = other->color;
  opacity = other->opacity;
  shown = other->shown;
  centralAtomNumber = other->centralAtomNumber;
  std::memcpy(centralAtomName, other->centralAtomName, kNameSize);
  centralAtomName[kNameSize - 1] = 0;
  ligandNumber = other->ligandNumber;
  if (other->vertices.GetCount() == 0) other->createVerticesFromPlanes();
  for (int i = 0; i < other->vertices.GetCount(); ++i) vertices.Add(new ShapeVertex(*other->vertices.GetItem(i)));
  if (other->planes.GetCount() == 0) other->createPlanesFromVerticies();
  for (int i = 0; i < other->planes.GetCount(); ++i) planes.Add(new TPlane(other->planes.GetItem(i)));
  // A shape with, say, five vertices has no faces to copy. The build then adds none either, but it
  // sets facesBuilt, so drawing does not try again.
  if (planes.GetCount() > 0)
    facesBuilt = true;
  else
    createPlanesFromVerticies();
}

TCoordinationShape::~TCoordinationShape() {
  planes.Clear();
  vertices.Clear();
}

// Leaves facesBuilt as it is, so all ligands have to be added before the faces are first built.
void TCoordinationShape::AddVertex(const TVector& position) {
  ShapeVertex* v = new ShapeVertex;
  v->position = position;
  v->index = 0;
  v->cardinality = 1;
  vertices.Add(v);
}

// Both Draw methods read colour and opacity as they paint, so the faces need no rebuilding.
// Neither of them tests shown.
void TCoordinationShape::updateStyle(TCoordinationShape* other) {
  color = other->color;
  opacity = other->opacity;
  shown = other->shown;
}

// A null name changes only the number. Longer names are cut to 7 characters, and the last byte is
// set because strncpy writes no terminator when the name fills the space.
void TCoordinationShape::setCentralAtom(int number, const char* name) {
  centralAtomNumber = static_cast<int16_t>(number);
  if (!name) return;
  std::strncpy(centralAtomName, name, kNameSize - 1);
  centralAtomName[kNameSize - 1] = 0;
}

void TCoordinationShape::setCenter(float x, float y, float z) {
  centre.x = x;
  centre.y = y;
  centre.z = z;
}

// Appends faces without clearing the list, so callers first test facesBuilt or an empty list. The
// flag is set even when no face results, which keeps Draw from retrying at each repaint. The
// mutual call with createVerticesFromPlanes ends because each calls the other only when there is a
// list to start from.
void TCoordinationShape::createPlanesFromVerticies() {
  facesBuilt = true;
  if (vertices.GetCount() == 0) {
    if (planes.GetCount() == 0) return;  // neither list: nothing to build from
    createVerticesFromPlanes();
  }
  int n = vertices.GetCount();
  std::vector<TVector> raw(n);
  for (int i = 0; i < n; ++i) raw[i] = vertices.GetItem(i)->position;

  std::vector<std::array<int, 3>> triangles;
  if (n == 4) {
    triangles = {{0, 1, 2}, {0, 2, 3}, {0, 3, 1}, {1, 2, 3}};
  } else if (n == 6) {
    // Bond lengths and angles need Cartesian vectors, since cell axes may be oblique or differ in
    // length. The cell coordinates stay in raw for the faces.
    std::vector<TVector> pos = raw;
    for (TVector& p : pos) CrystalObjectAccess::relativeABCToXYZ(crystalObject, p);

    // Apex: the first of the longest bonds, unless exactly two bonds are the
    // shortest ones (a compressed octahedron has its axis along them).
    std::vector<float> length(n);
    for (int i = 0; i < n; ++i) length[i] = static_cast<float>(pos[i].length());
    float longest = length[0], shortest = length[0];
    for (float l : length) {
      longest = std::max(longest, l);
      shortest = std::min(shortest, l);
    }
    int firstLongest = 0, firstShortest = 0, shortestCount = 0;
    for (int i = n - 1; i >= 0; --i) {
      if (length[i] == longest) firstLongest = i;
      if (length[i] == shortest) {
        firstShortest = i;
        ++shortestCount;
      }
    }
    // Lengths 2.0, 2.0, 2.0, 2.0, 1.8, 1.8 have exactly two shortest, so the apex is vertex 4.
    // With 2.3, 2.0, 2.0, 2.0, 2.0, 2.3 four are shortest and the apex is vertex 0, as it is when
    // all are equal.
    int apex = (longest != shortest && shortestCount == 2) ? firstShortest : firstLongest;

    // The others by decreasing cosine with the apex; the last is the opposite apex.
    std::vector<int> left;
    for (int i = 0; i < n; ++i)
      if (i != apex) left.push_back(i);
    std::vector<int> s;
    while (!left.empty()) {
      int c = closest(pos, pos[apex], left);
      s.push_back(c);
      left.erase(std::find(left.begin(), left.end(), c));
    }
    int opposite = s[4];
    // The equatorial ring, each time the nearest in angle to the last one taken.
    std::vector<int> ring{s[0]};
    // With ligands at 0, 90, 180 and 270 degrees and a start at 0, the tie between 90 and 270 goes
    // to the later candidate, say 270; then 180 and 90 follow. Successive entries are thus
    // neighbours, and no triangle cuts across the square.
    std::vector<int> rest{s[1], s[2], s[3]};
    while (!rest.empty()) {
      int c = closest(pos, pos[ring.back()], rest);
      ring.push_back(c);
      rest.erase(std::find(rest.begin(), rest.end(), c));
    }
    // Back to vertex numbers: the first vertex at each position.
    auto vertexOf = [&](int i) {
      for (int k = 0; k < n; ++k)
        if (isEqual3(pos[k], pos[i])) return k;
      return i;
    };
    int A = vertexOf(apex), B = vertexOf(opposite);
    int r[4];
    for (int k = 0; k < 4; ++k) r[k] = vertexOf(ring[k]);
    // Each tip is joined to the four ring edges, the modulo closing the ring from r[3] to r[0];
    // that makes eight faces.
    for (int tip : {A, B})
      for (int k = 0; k < 4; ++k) triangles.push_back({tip, r[k], r[(k + 1) % 4]});
  }

  // Corners are taken from raw, not pos, because the Draw methods add the centre in cell
  // coordinates and convert afterwards.
  for (const auto& t : triangles) {
    TPlane* face = new TPlane;
    for (int k : t) face->AddCorner(FPoint3D(raw[k].x, raw[k].y, raw[k].z));
    planes.Add(face);
  }
}

// Collects the distinct corners: the eight faces of an octahedron have 24 corners but yield six
// vertices. Vertices already in the list count as known, so they are not added twice.
void TCoordinationShape::createVerticesFromPlanes() {
  if (planes.GetCount() == 0) {
    if (vertices.GetCount() == 0) return;  // neither list: nothing to build from
    createPlanesFromVerticies();
  }
  for (int i = 0; i < planes.GetCount(); ++i) {
    TPlane* face = planes.GetItem(i);
    for (int c = 0; c < face->vertices.GetCount(); ++c) {
      FPoint3D p = *face->vertices.GetItem(c);
      bool known = false;
      for (int v = 0; v < vertices.GetCount() && !known; ++v) known = vertices.GetItem(v)->position == p;
      if (!known) AddVertex(TVector(p.x, p.y, p.z, 0));
    }
  }
}

// Works in two passes: the first settles normals and visibility, the second paints. Outlines use
// the pen the painter already has, and the brush is left changed.
void TCoordinationShape::Draw(QPainter& painter) {
  int n = vertices.GetCount();
  if (n == 0) return;
  float light[3] = {0, 0, 0};
  bool shading = CrystalObjectAccess::crystalWindowLight(crystalObject, light);
  if (shading) {
    float l = std::sqrt(light[0] * light[0] + light[1] * light[1] + light[2] * light[2]);
    if (l > 0)
      for (float& c : light) c /= l;
  }
  if (!facesBuilt) createPlanesFromVerticies();

  FPoint3D mid =
      meanCorner(vertices, centre, [&](TVector& v) { CrystalObjectAccess::abcToViewVector(crystalObject, v); });
  auto viewOf = [&](const FPoint3D& corner) {
    return CrystalObjectAccess::abcToViewPoint(crystalObject, shifted(corner, centre));
  };

  for (int i = 0; i < planes.GetCount(); ++i) {
    TPlane* face = planes.GetItem(i);
    if (face->vertices.GetCount() < 3) {
      face->visible = false;
      continue;
    }
    Plane pl = facePlane(face, mid, viewOf);
    face->normal = TVector(pl.normal.x, pl.normal.y, pl.normal.z, 0);
    face->hasNormal = true;
    // A normal with z of zero or more faces the viewer. Front faces of a convex solid do not cover
    // one another, so the second pass can paint them in list order.
    face->visible = pl.normal.z >= 0;
  }

  for (int i = 0; i < planes.GetCount(); ++i) {
    TPlane* face = planes.GetItem(i);
    if (!face->visible) continue;
    QPolygonF polygon;
    for (int k = 0; k < face->vertices.GetCount(); ++k) {
      FPoint3D q = viewOf(*face->vertices.GetItem(k));
      polygon << QPointF(q.x, q.y);
    }
    polygon << polygon.first();
    QPainterPath path;
    path.addPolygon(polygon);
    QColor fill = ToQColor(color);
    if (shading) {
      const TVector& nrm = face->normal;
      // For unit vectors the factor runs from 0.2 on a face turned away from the light, through
      // 0.6 at right angles to it, to 1.0 facing it, so no channel leaves its range.
      double f = 0.6 + 0.4 * (nrm.x * light[0] + nrm.y * light[1] + nrm.z * light[2]);
      fill.setRgbF(fill.redF() * f, fill.greenF() * f, fill.blueF() * f);
    }
    // Has to follow the shading, because setRgbF with three values resets alpha to opaque.
    fill.setAlphaF(opacity);
    painter.setBrush(fill);
    painter.drawPath(path);
  }
}

void TCoordinationShape::Draw(QWidget*) {
  int n = vertices.GetCount();
  if (n == 0) return;
  if (!facesBuilt) createPlanesFromVerticies();

  FPoint3D mid =
      meanCorner(vertices, centre, [&](TVector& v) { CrystalObjectAccess::abcToXYZVector(crystalObject, v); });
  auto cartesianPoint = [&](const FPoint3D& corner) {
    return CrystalObjectAccess::abcToXYZPoint(crystalObject, shifted(corner, centre));
  };

  const float r = color.red / 65535.0f, g = color.green / 65535.0f, b = color.blue / 65535.0f;
  for (int i = 0; i < planes.GetCount(); ++i) {
    TPlane* face = planes.GetItem(i);
    int count = face->vertices.GetCount();
    if (count < 3) {
      face->visible = false;
      continue;
    }
    Plane pl = facePlane(face, mid, cartesianPoint);
    face->normal = TVector(pl.normal.x, pl.normal.y, pl.normal.z, 0);
    face->point = pl.point;
    face->hasNormal = true;
    // The small threshold also drops faces seen edge-on, which the painter version keeps at z = 0.
    face->visible = pl.normal.z > 0.001;
    if (!face->visible) continue;

    std::vector<TVector> corners(count);
    for (int k = 0; k < count; ++k) {
      const FPoint3D& c = *face->vertices.GetItem(k);
      corners[k] = TVector(c.x + centre.x, c.y + centre.y, c.z + centre.z, 0);
      CrystalObjectAccess::abcToXYZVector(crystalObject, corners[k]);
    }
    glColor4f(r, g, b, opacity);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBegin(GL_POLYGON);
    glNormal3f(static_cast<float>(pl.normal.x), static_cast<float>(pl.normal.y), static_cast<float>(pl.normal.z));
    for (int k = 0; k < count; ++k)
      glVertex3f(static_cast<float>(corners[k].x), static_cast<float>(corners[k].y), static_cast<float>(corners[k].z));
    glEnd();
    // The same corners in reverse order. The stored faces have no uniform winding, so if back
    // faces are culled, one of the two polygons still shows.
    glBegin(GL_POLYGON);
    glNormal3f(static_cast<float>(pl.normal.x), static_cast<float>(pl.normal.y), static_cast<float>(pl.normal.z));
    for (int k = count - 1; k >= 0; --k)
      glVertex3f(static_cast<float>(corners[k].x), static_cast<float>(corners[k].y), static_cast<float>(corners[k].z));
    glEnd();
    glDisable(GL_BLEND);

    for (int k = 0; k < count; ++k) {
      FPoint3D a = cartesianPoint(*face->vertices.GetItem(k));
      FPoint3D b2 = cartesianPoint(*face->vertices.GetItem((k + 1) % count));
      drawLine(a, b2, 0.01f, &RGBblack);
    }
  }
}

// Paints the back faces, then the ball, then the front faces, so that the ball shows through the
// front ones as far as opacity lets it. Only the size of r is used; the picture is centred from
// the painter's origin.
void TCoordinationShape::DrawBasicShape(QPainter& painter, QRect& r) {
  int n = vertices.GetCount();
  if (n != 4 && n != 6) return;
  const double cx = (r.right() - r.left() + 1) / 2;
  const double cy = (r.bottom() - r.top() + 1) / 2;
  // Triangle corners are fractions of s: at a width of 100, s is 60 and cx is 50, so the
  // octahedron spans x from 20 to 80.
  const float s = 0.6f * static_cast<float>(r.right() - r.left() + 1);

  QColor fill = ToQColor(color);
  fill.setAlphaF(opacity);
  auto triangle = [&](double x1, double y1, double x2, double y2, double x3, double y3) {
    QPolygonF polygon;
    polygon << QPointF(cx + s * x1, cy + s * y1) << QPointF(cx + s * x2, cy + s * y2) << QPointF(cx + s * x3, cy + s * y3)
            << QPointF(cx + s * x1, cy + s * y1);
    QPainterPath path;
    path.addPolygon(polygon);
    painter.setBrush(fill);
    painter.drawPath(path);
  };
  auto ball = [&](int dy) {
    QRect box(QPoint(static_cast<int>(cx - 20), static_cast<int>(cy - 20) + dy),
              QPoint(static_cast<int>(cx - 20) + 39, static_cast<int>(cy - 20) + dy + 39));
    RGBColorF element = RGBwhite;
    // Atomic numbers start at 1 and the table at 0, so carbon, 6, reads entry 5. Numbers outside
    // the table keep white.
    if (centralAtomNumber >= 1 && centralAtomNumber <= kElementTableSize) element = gColors[centralAtomNumber - 1];
    QPen pen = painter.pen();
    QColor ballColour = ToQColor(element);
    pen.setColor(ballColour);
    painter.setPen(pen);
    shadeOval(painter, box, ballColour, nullptr);
    pen.setColor(Qt::black);
    painter.setPen(pen);
  };

  if (n == 4) {
    triangle(-0.45, 0.25, 0.45, 0.15, 0, -0.55);
    triangle(-0.45, 0.25, 0.45, 0.15, 0, 0.45);
    ball(16);
    triangle(-0.45, 0.25, 0, 0.45, 0, -0.55);
    triangle(0, 0.45, 0.45, 0.15, 0, -0.55);
  } else {
    triangle(-0.5, 0, -0.05, -0.15, 0, -0.65);
    triangle(-0.5, 0, -0.05, -0.15, 0, 0.65);
    triangle(0.5, 0, -0.05, -0.15, 0, -0.65);
    triangle(0.5, 0, -0.05, -0.15, 0, 0.65);
    ball(-2);
    triangle(-0.5, 0, 0.05, 0.15, 0, -0.65);
    triangle(-0.5, 0, 0.05, 0.15, 0, 0.65);
    triangle(0.5, 0, 0.05, 0.15, 0, -0.65);
    triangle(0.5, 0, 0.05, 0.15, 0, 0.65);
  }
}

// ---- sites ------------------------------------------------------------------------

TCoordinationSite::TCoordinationSite() : color(RGByellow) {}

// vertexCount is both the next free slot and the number stored, so the test also keeps the write
// inside corners.
void TTetrahedralSite::AddVertex(FPoint3D& p) {
  if (vertexCount < 4) corners[vertexCount++] = p;
}

void TOctahedralSite::AddVertex(FPoint3D& p) {
  if (vertexCount < 6) corners[vertexCount++] = p;
}
