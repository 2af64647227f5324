/*
 * Turns tables of direction vectors into stand-alone polyhedra, and builds an octahedron corner by
 * corner from a table of its own. Icosahedral and cuboctahedral points go straight to
 * ShapeFromPoints, while icosidodecahedral points are first grouped by radius and give one shape
 * per shell. The octahedral display chains the remaining functions: it generates the shape, tests
 * grid points against it for the XYZ file, then puts the same shape in a new window.
 */
#include "builders/UnitShapes.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cmath>
#include <vector>

#include "app/TWindow.h"
#include "builders/ConvexHull.h"
#include "builders/Particles.h"
#include "core/TShape.h"
#include "core/UserMessages.h"

TShape* GenerateIcosahedralUnit() { return ShapeFromPoints(IcosahedronDirections()); }

TShape* GenerateCubeOctahedrallUnit() {
  TShape* shape = ShapeFromPoints(CuboctahedronDirections());
  shape->setCenter(0, 0, 0);
  return shape;
}

TShape** GenerateIcosiDodecahedralUnit(int cardinality, int* count) {
  const std::vector<TVector> points = IcosidodecahedralPoints(std::max(cardinality, 1));
  const RadiusShells shells = GroupByRadius(points, 0.001f);
  std::vector<std::vector<TVector>> members(shells.radii.size());
  // A point with a negative shell index belongs to no shell and is left out. Members are stored by
  // shell number, so shapes[k] belongs to shells.radii[k].
  for (size_t i = 0; i < points.size(); ++i)
    if (shells.shellOf[i] >= 0) members[shells.shellOf[i]].push_back(points[i]);
  auto** shapes = new TShape*[members.size()];
  for (size_t k = 0; k < members.size(); ++k) shapes[k] = ShapeFromPoints(members[k]);
  *count = int(members.size());
  return shapes;
}

TShape* GenerateOctahedralShape(float size) {
  auto* shape = new TShape(nullptr);
  const TVector corners[6] = {{0.5, 0, 0}, {0, 0.5, 0}, {-0.5, 0, 0}, {0, -0.5, 0}, {0, 0, 0.5}, {0, 0, -0.5}};
  for (const TVector& c : corners) shape->vertices.Add(new ShapeVertex{c * double(size), shape->vertices.GetCount(), 1});
  // These names index corners, so their order must follow that table.
  enum { PX, PY, MX, MY, PZ, MZ };
  const int faces[8][3] = {{PX, PY, PZ}, {PY, MX, PZ}, {MX, MY, PZ}, {MY, PX, PZ},
                           {PX, PY, MZ}, {PY, MX, MZ}, {MX, MY, MZ}, {MY, PX, MZ}};
  for (const auto& f : faces) {
    auto* plane = new TPlane();
    for (int c : f) plane->AddCorner(FPoint3D(corners[c] * double(size)));
    shape->planes.Add(plane);
  }
  return shape;
}

bool WriteOctahedralGrid(TShape* octahedron, float size, const QString& path, QString* error) {
  // With size 2.7, n is 2 and 5 x 5 x 5 = 125 points are tested against an octahedron whose
  // corners lie at 1.35.
  const int n = int(size);
  std::vector<FPoint3D> inside;
  for (int k = -n; k <= n; ++k)
    for (int j = -n; j <= n; ++j)
      for (int i = -n; i <= n; ++i) {
        FPoint3D p(i, j, k);
        if (octahedron->isInside(p)) inside.push_back(p);
      }
  // Leaving before the file is opened keeps an existing file as it was.
  if (inside.empty()) {
    *error = "No grid point lies inside the octahedron.";
    return false;
  }
  // The number of sites heads the file, which is why the points are collected first. Grid point
  // (1, 0, -2) becomes "Cu 3.000000 0.000000 -6.000000".
  QByteArray text = QByteArray::number(qlonglong(inside.size())) + "\nTest\n";
  for (const FPoint3D& p : inside)
    text += QString::asprintf("Cu %f %f %f\n", double(3.0f * float(p.x)), double(3.0f * float(p.y)),
                              double(3.0f * float(p.z))).toLatin1();
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size()) {
    *error = QString("Could not write %1: %2").arg(QDir::toNativeSeparators(path), file.errorString());
    return false;
  }
  return true;
}

void DisplayOctahedralShape(float size) {
  TShape* shape = GenerateOctahedralShape(size);
  const QString path = QDir::homePath() + "/test.xyz";
  // The question is put only when the file exists.
  const bool write = !QFile::exists(path) ||
                     TwoButtonDialog(QString("Replace %1 with the copper sites of the octahedron?")
                                         .arg(QDir::toNativeSeparators(path)).toUtf8().constData(),
                                     "Replace", "Keep");
  QString error;
  // A refusal, a negative size or a failed write costs only the file; the window still opens.
  if (write && size >= 0 && !WriteOctahedralGrid(shape, size, path, &error)) PutMessage(error);
  auto* window = new TWindow(nullptr);
  window->AddObject(shape);
  window->setWindowTitle("Octahedral");
  shape->magnification = 250;
  shape->setCenter(window->width() / 2, window->height() / 2, 0);
  shape->selected = true;
  window->show();
}
