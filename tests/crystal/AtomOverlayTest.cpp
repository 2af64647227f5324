// Connectors and measurements over the atoms of a real crystal: lengths and
// angles in Angstrom and degrees of the cell, their projection into the view,
// the 2D drawing, the hit test, the context menu and the read-back of a
// connector from a structure file.

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QTemporaryDir>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QWidget>
#include <cmath>
#include <cstdio>
#include <memory>

#include "core/Colors.h"
#include "core/TObjectList.h"
#include "core/TObjectWindow.h"
#include "crystal/TLineConnect.h"
#include "formats/TStrandelDataRec.h"
#include "tests/common/TestSupport.h"
#include "tests/crystal/CrystalTestSupport.h"

using namespace crystaltest;

namespace {

// Half the edge, 2.82 A, is the Na-Cl distance that the expected lengths and the written file text
// come back to.
constexpr double kNaClA = 5.64;
const Cell kNaCl{kNaClA, kNaClA, kNaClA, 90, 90, 90};
constexpr int kImage = 240;

// The crystal's one-cell block seen along zone at 20 pixels per Angstrom,
// centred in a 240 x 240 picture.
void Show(TCrystal& crystal, TVector zone) {
  // At this scale the 5.64 A edge is 112.8 pixels long and a Na-Cl pair seen side-on 56.4, so the
  // cell fits the picture with room for labels.
  crystal.scale = 20;
  crystal.displayRect = QRect(0, 0, kImage - 1, kImage - 1);
  crystal.displayWidth = crystal.displayHeight = kImage;
  crystal.zoneAxis = zone;
  crystal.CreateView(1, 1, 1);
  crystal.SetTransformationMatrix(crystal.zoneAxis);
  crystal.SetCenter();
  crystal.CreateUnitCellViewAtoms();
  crystal.UpdateViewAtoms();
}

std::unique_ptr<TCrystal> RockSalt(TVector zone = TVector(0, 0, 1)) {
  // Space group 225 is face-centred, so the Cl given at (0.5, 0.5, 0.5) also appears at (0.5, 0,
  // 0), the neighbour of the Na at the origin that most tests pair it with.
  auto crystal = MakeCrystal(kNaCl, 225, {{11, 0, 0, 0}, {17, 0.5, 0.5, 0.5}});
  Show(*crystal, zone);
  return crystal;
}

SAtom* ScreenAtomAt(TCrystal& crystal, double a, double b, double c) {
  for (int i = 0; i < crystal.screenAtomCount; ++i) {
    SAtom& s = crystal.screenAtoms[i];
    // Coordinates are compared as they stand, without wrapping, so (1, 0, 0) and (0, 0, 0) are
    // different atoms. The 180 degree row in the angle test needs both.
    if (std::fabs(s.atom.x - a) < 1e-6 && std::fabs(s.atom.y - b) < 1e-6 && std::fabs(s.atom.z - c) < 1e-6) return &s;
  }
  ADD_FAILURE() << "no screen atom at " << a << " " << b << " " << c;
  // The failure is recorded but the test runs on, so a caller that uses the pointer directly has
  // to assert on it first. A found pointer refers into the crystal's own array and must not
  // outlive the crystal.
  return nullptr;
}

int RecordAt(TCrystal& crystal, double a, double b, double c) {
  for (int i = 0; i < crystal.numAtoms; ++i) {
    const TAtom& r = crystal.viewAtoms[i];
    // The result is an index into viewAtoms, the kind the connector's index constructors take, not
    // a position in screenAtoms.
    if (WrappedDistance(r.x, r.y, r.z, a, b, c) < 1e-6) return i;
  }
  ADD_FAILURE() << "no record at " << a << " " << b << " " << c;
  return -1;
}

QImage Render(TObject& object) {
  QImage image(kImage, kImage, QImage::Format_ARGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  object.Draw(painter);
  // The painter has to finish before the image is handed back. Some callers drop the image and
  // want just the effect of Draw, which brings the projected distance or angle up to date with the
  // view.
  painter.end();
  return image;
}

bool White(QRgb c) { return qRed(c) > 245 && qGreen(c) > 245 && qBlue(c) > 245; }
// One channel clearly above the other two (shading lightens and darkens).
bool Mostly(QRgb c, int channel) {
  const int v[3] = {qRed(c), qGreen(c), qBlue(c)};
  // The remainder picks the other two channels: for channel 2 they are 0 and 1. (200, 100, 120) is
  // mostly red, since 200 exceeds both 160 and 180; white and grey fail because their channels are
  // equal.
  return v[channel] > v[(channel + 1) % 3] + 60 && v[channel] > v[(channel + 2) % 3] + 60;
}
// The mark of a selected red half: (255, 0, 0) inverted is (0, 255, 255).
bool Cyanish(QRgb c) { return qGreen(c) > qRed(c) + 60 && qBlue(c) > qRed(c) + 60; }

// A crystal window that counts its repaints.
class CountingWindow : public QWidget, public TObjectWindow {
 public:
  uint32_t GetWindowKind() const override { return FourCC("CryW"); }
  // Counts the request without painting, so the menu test can compare the exact number of updates
  // with the number of choices made.
  void DoUpdate() override { ++updates; }
  void WriteInfo(const char*) override {}
  int updates = 0;
};

// ---- lengths and angles of the cell

struct DistanceCase {
  const char* what;
  // Positions in fractions of the cell edge: 0.5 stands for 2.82 A.
  double a1[3], a2[3];
  double distance;        // A, from the cell
  double projected001;    // A, seen along [001]
  double projected100;    // A, seen along [100]
};

TEST(AtomOverlayDistances, EveryOverlayMeasuresTheCellAndItsProjection) {
  // In numbers 2.82, 3.988 and 4.884 A. The second is half of the face's full diagonal, the
  // distance from a corner to the face centre. Looking along an axis drops that component, so the
  // body pair (0.5, 0.5, 0.5) projects to 3.988 A along [001] and [100] alike.
  const double half = kNaClA / 2, faceDiagonal = kNaClA / std::sqrt(2.0), bodyHalf = kNaClA * std::sqrt(3.0) / 2;
  const DistanceCase cases[] = {
      {"Na-Cl along a", {0, 0, 0}, {0.5, 0, 0}, half, half, 0},
      {"Na-Na across a face", {0, 0, 0}, {0.5, 0.5, 0}, faceDiagonal, faceDiagonal, half},
      {"Na-Cl through the body", {0, 0, 0}, {0.5, 0.5, 0.5}, bodyHalf, faceDiagonal, faceDiagonal},
  };
  for (const DistanceCase& k : cases) {
    SCOPED_TRACE(k.what);
    // A new crystal for each case, because the end of the loop body turns it to [100] and the
    // first projection is expected along [001].
    auto crystal = RockSalt();
    SAtom* s1 = ScreenAtomAt(*crystal, k.a1[0], k.a1[1], k.a1[2]);
    SAtom* s2 = ScreenAtomAt(*crystal, k.a2[0], k.a2[1], k.a2[2]);
    ASSERT_TRUE(s1 && s2);
    // The same pair is built in three ways: atom after atom as by clicking, from two screen atoms,
    // and from two record indices. All must agree on the length.
    TLineMeasurement measured(s1, nullptr);
    measured.SetSecondAtom(s2);
    TLineConnect fromScreen(s1, s2, crystal.get());
    TLineConnect fromRecords(RecordAt(*crystal, k.a1[0], k.a1[1], k.a1[2]),
                             RecordAt(*crystal, k.a2[0], k.a2[1], k.a2[2]), crystal.get());
    EXPECT_NEAR(measured.distance, k.distance, 1e-4);
    EXPECT_NEAR(fromScreen.distance, k.distance, 1e-4);
    EXPECT_NEAR(fromRecords.distance, k.distance, 1e-4);
    EXPECT_NEAR(measured.projectedDistance, k.projected001, 1e-4);

    // Turning the view changes the projection, not the length.
    Show(*crystal, TVector(1, 0, 0));
    // Turning the crystal does not reach into the overlays; drawing them does, so they are
    // rendered before the new projection is read.
    Render(measured);
    Render(fromRecords);
    EXPECT_NEAR(measured.distance, k.distance, 1e-4);
    EXPECT_NEAR(measured.projectedDistance, k.projected100, 1e-4);
    EXPECT_NEAR(fromRecords.projectedDistance, k.projected100, 1e-4);
  }
}

struct AngleCase {
  const char* what;
  bool silicon;
  double p[3][3];    // first, vertex, third
  double angle;      // degrees
  double projected;  // degrees, seen along [001]
};

TEST(AtomOverlayAngles, AnglesOfTheCellAndTheirProjection) {
  // From the centre (0.25, 0.25, 0.25) the arms run along (-1, -1, -1) and (1, 1, -1). Their dot
  // product is -1 and their squared lengths are 3, which gives the cosine -1/3. Without z the arms
  // are (-1, -1) and (1, 1), opposite to each other, hence 180 degrees in projection.
  const double tetrahedral = std::acos(-1.0 / 3.0) * 180 / M_PI;  // 109.47
  const AngleCase cases[] = {
      {"Cl-Na-Cl, rock salt", false, {{0.5, 0, 0}, {0, 0, 0}, {0, 0.5, 0}}, 90, 90},
      {"Na-Cl-Na in a row", false, {{0, 0, 0}, {0.5, 0, 0}, {1, 0, 0}}, 180, 180},
      {"Si-Si-Si, diamond", true, {{0, 0, 0}, {0.25, 0.25, 0.25}, {0.5, 0.5, 0}}, tetrahedral, 180},
  };
  for (const AngleCase& k : cases) {
    SCOPED_TRACE(k.what);
    auto crystal = k.silicon ? MakeCrystal({5.431, 5.431, 5.431, 90, 90, 90}, 227, {{14, 0, 0, 0}}) : RockSalt();
    // RockSalt has already called Show, but the silicon branch has not, and ScreenAtomAt searches
    // the screen atoms set up there.
    Show(*crystal, TVector(0, 0, 1));
    SAtom* s[3];
    // The single = is meant: it stores the atom and asserts that it was found, so the measurements
    // below get no null pointer.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(s[i] = ScreenAtomAt(*crystal, k.p[i][0], k.p[i][1], k.p[i][2]));
    TAngleMeasurement whole(s[0], s[1], s[2]);
    TAngleMeasurement clicked(s[0], nullptr, nullptr);
    clicked.SetSecondAtom(s[1]);
    clicked.SetThirdAtom(s[2]);
    for (TAngleMeasurement* m : {&whole, &clicked}) {
      EXPECT_NEAR(m->angle, k.angle, 1e-3);
      EXPECT_NEAR(m->projectedAngle, k.projected, 1e-3);
      Render(*m);
      // Checked again after drawing, which works the projection out anew and must arrive at the
      // same angle.
      EXPECT_NEAR(m->projectedAngle, k.projected, 1e-3);
    }
  }
}

TEST(AtomOverlayAngles, AnArmWithoutLengthGivesZeroAndTheThirdAtomWaitsForTheFirstTwo) {
  FPoint3D v(1, 2, 3), a(1, 2, 3), b(4, 2, 3);
  // The first two points coincide, so one arm has no direction and the cosine would be 0 / 0. The
  // defined answer is 0.
  EXPECT_EQ(TAngleMeasurement::AngleAt(v, a, b, false), 0);
  auto crystal = RockSalt();
  SAtom* s = ScreenAtomAt(*crystal, 0, 0, 0);
  TAngleMeasurement skipped(s, nullptr, s);  // a third without a second is not taken
  EXPECT_TRUE(skipped.hasFirstAtom);
  EXPECT_FALSE(skipped.hasSecondAtom);
  EXPECT_FALSE(skipped.hasThirdAtom);
}

// ---- connectors read back from a structure file

TEST(LineConnectReadBack, EndPointsReattachStaleIndicesToTheAtomsThere) {
  auto crystal = RockSalt();
  // The indices are looked up rather than written as numbers, so the test does not depend on the
  // order of the records. The stale cases simply swap the two.
  const int na = RecordAt(*crystal, 0, 0, 0), cl = RecordAt(*crystal, 0.5, 0, 0);
  struct Case {
    const char* what;
    int i, j;
    FPoint3D p, q;
  } cases[] = {
      {"right indices, Cartesian ends", na, cl, FPoint3D(0, 0, 0), FPoint3D(kNaClA / 2, 0, 0)},
      {"stale indices, Cartesian ends", cl, na, FPoint3D(0, 0, 0), FPoint3D(kNaClA / 2, 0, 0)},
      {"stale indices, cell ends", cl, na, FPoint3D(0, 0, 0), FPoint3D(0.5, 0, 0)},
      {"index past the table", 999, -4, FPoint3D(0.04, 0, 0), FPoint3D(kNaClA / 2, 0.05, 0)},
  };
  for (Case& k : cases) {
    SCOPED_TRACE(k.what);
    AtomConnectorStyle tube{1, true, false, 0.2f, 1.5f};
    // The end points decide and the indices give way. An end may be in Angstrom (2.82) or in cell
    // fractions (0.5), and both must lead to the same Cl.
    TLineConnect connector(k.i, k.j, k.p, k.q, tube, crystal.get());
    ASSERT_TRUE(connector.hasFirstAtom && connector.hasSecondAtom);
    EXPECT_EQ(connector.firstAtom.viewIndex, na);
    EXPECT_EQ(connector.secondAtom.viewIndex, cl);
    EXPECT_EQ(connector.firstAtom.atom.atomicNumber, 11);
    EXPECT_EQ(connector.secondAtom.atom.atomicNumber, 17);
    // The length comes from the atoms found, not from the ends passed in: those of the last case
    // are 2.78 A apart, yet 2.82 is expected.
    EXPECT_NEAR(connector.distance, kNaClA / 2, 1e-5);
    EXPECT_EQ(connector.style.type, 1);
    EXPECT_FLOAT_EQ(connector.style.tubeRelativeRadius, 1.5f);
  }
  // No atom near an end: the index stays, and a missing record gives no atom.
  FPoint3D nowhere(0.2, 0.2, 0.2), other(0.3, 0.3, 0.3);
  AtomConnectorStyle style;
  // Even read as Angstrom, the first end is 0.35 A from the Na at the origin, which is already too
  // far, while the 0.05 A above was accepted. The second index is a valid one, so the zero
  // distance is due to the missing first atom.
  TLineConnect lost(999, na, nowhere, other, style, crystal.get());
  EXPECT_FALSE(lost.hasFirstAtom);
  EXPECT_EQ(lost.distance, 0);
}

TEST(LineConnectReadBack, WrittenAnnotationsBuildTheSameConnectorsBack) {
  auto crystal = RockSalt();
  EXPECT_TRUE(ConnectorAnnotations(*crystal).isEmpty());  // no overlay objects
  const int na = RecordAt(*crystal, 0, 0, 0), cl = RecordAt(*crystal, 0.5, 0, 0);
  const int body = RecordAt(*crystal, 0.5, 0.5, 0.5), face = RecordAt(*crystal, 0.5, 0.5, 0);
  crystal->AddObject(new TLineConnect(na, cl, crystal.get()));
  // Placed between the two connectors to show that the writer passes over other objects and goes
  // on to the next connector.
  crystal->AddObject(new TLineMeasurement(ScreenAtomAt(*crystal, 0, 0, 0), nullptr));  // not a connector
  auto* tube = new TLineConnect(body, face, crystal.get());
  // In order: type, transparent, polygon mesh, line width, tube radius. The values differ from the
  // defaults, so a field lost on the way would show up below.
  tube->style = AtomConnectorStyle{1, true, false, 0.1f, 1.5f};
  crystal->AddObject(tube);

  QByteArray text;
  {
    // The inner block confines the German locale to the writing. The sscanf further down follows
    // the locale too and needs the decimal point back.
    LocaleScope german("de_DE.UTF-8");  // decimal commas must not reach the file
    text = ConnectorAnnotations(*crystal);
  }
  const QList<QByteArray> lines = text.split('\n');
  // The text ends with a line break, so split adds an empty fourth piece after the three real
  // lines.
  ASSERT_EQ(lines.size(), 4);  // the heading, two connectors, the end
  EXPECT_EQ(lines[0], "Annotations:");
  // The ends are written in Angstrom, 2.82 being half the cell edge, followed by the default
  // style: type 0, both flags off, width 0.125 and radius 1.125.
  EXPECT_EQ(lines[1], QString::asprintf("TLineConnect:\t%d %d 0.000000,0.000000,0.000000\t2.820000,0.000000,0.000000 "
                                        "0 0 0 0.125000 1.125000",
                                        na, cl)
                          .toLatin1());
  EXPECT_TRUE(lines[3].isEmpty());

  // Read as the structure-file reader reads them, onto a fresh crystal.
  auto fresh = RockSalt();
  // The first connector is fetched from the list by its position, 0, so it has to remain the first
  // object added.
  const TLineConnect* written[] = {static_cast<TLineConnect*>(crystal->objectList->GetListObject(0)), tube};
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    const QByteArray& line = lines[1 + k];
    ASSERT_TRUE(line.startsWith("TLineConnect:\t"));
    int i, j, type, transparent, mesh;
    float p[3], q[3], width, radius;
    // The offset 14 is the length of the tag with its colon and tab. Two indices, six coordinates,
    // three whole numbers and two style sizes make 13 fields; with fewer the test stops before
    // using unset variables. The flags are read as int because %d cannot fill a bool.
    ASSERT_EQ(std::sscanf(line.constData() + 14, "%d %d %f,%f,%f\t%f,%f,%f %d %d %d %f %f", &i, &j, &p[0], &p[1],
                          &p[2], &q[0], &q[1], &q[2], &type, &transparent, &mesh, &width, &radius),
              13);
    AtomConnectorStyle style{type, transparent != 0, mesh != 0, width, radius};
    FPoint3D start(p[0], p[1], p[2]), end(q[0], q[1], q[2]);
    TLineConnect back(i, j, start, end, style, fresh.get());
    EXPECT_EQ(back.firstAtom.viewIndex, written[k]->firstAtom.viewIndex);
    EXPECT_EQ(back.secondAtom.viewIndex, written[k]->secondAtom.viewIndex);
    EXPECT_NEAR(back.distance, written[k]->distance, 1e-5);
    EXPECT_EQ(back.style.type, written[k]->style.type);
    EXPECT_EQ(back.style.transparent, written[k]->style.transparent);
    EXPECT_EQ(back.style.polygonMesh, written[k]->style.polygonMesh);
    EXPECT_FLOAT_EQ(back.style.lineWidth, written[k]->style.lineWidth);
    EXPECT_FLOAT_EQ(back.style.tubeRelativeRadius, written[k]->style.tubeRelativeRadius);
  }
  // Guards the comparison above, which two connectors without atoms would also pass with 0 against
  // 0. The tube joins (0.5, 0.5, 0.5) to (0.5, 0.5, 0), half an edge along c.
  EXPECT_NEAR(written[1]->distance, kNaClA / 2, 1e-5);
}

// ---- drawing, hit test and menu

struct ConnectorScene {
  // Declared before the atom pointers, because members are initialised in this order and both
  // pointers are looked up in the crystal.
  std::unique_ptr<TCrystal> crystal = RockSalt();
  SAtom* na = ScreenAtomAt(*crystal, 0, 0, 0);
  SAtom* cl = ScreenAtomAt(*crystal, 0.5, 0, 0);
  // Pixel at fraction f of the way from Na to Cl, moved sideways by `side` pixels.
  QPoint along(double f, double side = 0) const {
    // (-dy, dx) / length is the unit vector across the line, so side counts pixels whatever the
    // bond's direction. Fractions outside 0..1 run past the atoms: with the atoms 56.4 pixels
    // apart, -0.08 is 4.5 pixels before Na. The two atoms must not coincide on screen, since
    // length divides.
    const double dx = cl->screenX - na->screenX, dy = cl->screenY - na->screenY, length = std::hypot(dx, dy);
    return QPoint(static_cast<int>(na->screenX + f * dx - side * dy / length),
                  static_cast<int>(na->screenY + f * dy + side * dx / length));
  }
  std::unique_ptr<TLineConnect> connect() {
    auto c = std::make_unique<TLineConnect>(na, cl, crystal.get());
    // Fixed colours in place of the element colours, so the tests can tell the Na half from the Cl
    // half.
    c->firstAtom.atom.color = RGBred;
    c->secondAtom.atom.color = RGBblue;
    return c;
  }
};

TEST(LineConnectDrawing, LineHalvesRunBetweenTheBallSurfacesInTheirAtomsColours) {
  ConnectorScene scene;
  // The sample points are fractions of this distance, about 56 pixels. On a much shorter line they
  // would fall into one another's regions.
  ASSERT_GT(std::hypot(scene.cl->screenX - scene.na->screenX, scene.cl->screenY - scene.na->screenY), 50);
  auto connector = scene.connect();
  QImage image = Render(*connector);
  EXPECT_TRUE(Mostly(image.pixel(scene.along(0.35)), 0));  // red half
  EXPECT_TRUE(Mostly(image.pixel(scene.along(0.65)), 2));  // blue half
  // The ends start at the ball surfaces (0.5 x 0.95 x radius away from the centres).
  const double surface = 0.5 * 0.95 * scene.na->atom.radius / (kNaClA / 2);
  // Halfway between the atom's centre and its ball surface, where the line has not begun yet.
  EXPECT_TRUE(White(image.pixel(scene.along(surface * 0.5))));
  EXPECT_TRUE(White(image.pixel(scene.along(1 - surface * 0.5))));
  EXPECT_TRUE(White(image.pixel(scene.along(0.5, 6))));  // thin: 0.125 A half-width

  connector->Select(true);  // inverted colours
  image = Render(*connector);
  EXPECT_TRUE(Cyanish(image.pixel(scene.along(0.35))));

  // Deselected first, since inverted colours would make the red and blue checks below fail.
  connector->Select(false);
  connector->style.type = 1;  // a tube with a ball round each atom centre
  image = Render(*connector);
  EXPECT_TRUE(Mostly(image.pixel(scene.along(-0.08)), 0));  // 4.5 pixels past the end
  EXPECT_TRUE(Mostly(image.pixel(scene.along(1.08)), 2));
  EXPECT_FALSE(White(image.pixel(scene.along(0.5, 6))));  // radius 0.5 x 1 x 1.125 A
}

TEST(LineConnectDrawing, OneAtomShowsABlackCrossAndTheOwnersStyleIsTaken) {
  ConnectorScene scene;
  // Set before the connector is built, because the constructor is where the owner's style is taken
  // over.
  scene.crystal->connectorStyle.lineWidth = 0.4f;
  TLineConnect half(scene.na, nullptr, scene.crystal.get());
  EXPECT_FLOAT_EQ(half.style.lineWidth, 0.4f);
  EXPECT_EQ(half.distance, 0);
  QImage image = Render(half);
  const QPoint at = scene.along(0);
  EXPECT_EQ(image.pixelColor(at + QPoint(3, 0)), QColor(Qt::black));
  // Off both arms of the cross, so a filled square or disc of that size would be noticed.
  EXPECT_TRUE(White(image.pixel(at + QPoint(8, 8))));
}

TEST(LineConnectHitTest, WithinTheDrawnWidthOfAConnectorBetweenTwoAtoms) {
  ConnectorScene scene;
  auto connector = scene.connect();
  QPoint middle = scene.along(0.5);
  EXPECT_TRUE(connector->InObject(middle));
  // Tolerance: scale x line width = 20 x 0.125 = 2.5 pixels.
  QPoint off = scene.along(0.5, 6);
  EXPECT_FALSE(connector->InObject(off));
  connector->style.type = 1;  // scale x radius x size factor x 1.125 = 11.25 pixels
  // The same point, 6 pixels off the axis, now counts as a hit because the tolerance follows the
  // type.
  EXPECT_TRUE(connector->InObject(off));
  // On the line's extension but 28 pixels past Cl: the hit area ends with the connector.
  QPoint beyond = scene.along(1.5);
  EXPECT_FALSE(connector->InObject(beyond));

  TLineConnect onePlace(scene.na, scene.na, scene.crystal.get());  // distance 0
  QPoint centre = scene.along(0);
  EXPECT_FALSE(onePlace.InObject(centre));
  TCrystalObject notACrystal;
  // The atoms are those of the scene and the point is one that hit above, so the miss comes from
  // the owner not being a TCrystal.
  TLineConnect foreign(scene.na, scene.cl, &notACrystal);
  EXPECT_FALSE(foreign.InObject(middle));
}

QAction* Item(QMenu* menu, const QString& text) {
  for (QAction* a : menu->actions()) {
    // The whole text must match, so "Tube" does not stop at "Tube Relative Radius" nor "0.125" at
    // "1.125". The search goes depth first and returns the first match, or null.
    if (a->text() == text) return a;
    if (a->menu())
      if (QAction* inner = Item(a->menu(), text)) return inner;
  }
  return nullptr;
}

QMenu* Submenu(QMenu* menu, const QString& title) {
  for (QAction* a : menu->actions())
    if (a->menu() && a->text() == title) return a->menu();
  return nullptr;
}

TEST(LineConnectMenu, ItemsFollowTheTypeAndChoicesChangeTheStyle) {
  ConnectorScene scene;
  CountingWindow window;
  scene.crystal->window = &window;
  auto connector = scene.connect();
  // Cleared so that the flag found set later can be put down to the menu choice.
  scene.crystal->modified = false;

  std::unique_ptr<QMenu> menu(connector->CreateContextMenu());
  EXPECT_EQ(menu->title(), "Connector Options");
  EXPECT_TRUE(menu->actions().first()->isSeparator());
  QStringList widths;
  for (QAction* a : Submenu(menu.get(), "Line Width")->actions()) widths << a->text();
  EXPECT_EQ(widths, QStringList({"0.05", "0.1", "0.125", "0.15", "0.2", "0.25", "0.3", "0.4", "0.5"}));
  // The marks and the enabled items are settled when the menu is created: a type 0 line offers
  // widths and greys out the tube settings.
  EXPECT_TRUE(Item(menu.get(), "Normal Line")->isChecked());
  EXPECT_TRUE(Item(menu.get(), "0.125")->isChecked());
  EXPECT_TRUE(Submenu(menu.get(), "Line Width")->isEnabled());
  EXPECT_FALSE(Submenu(menu.get(), "Tube Relative Radius")->isEnabled());
  EXPECT_FALSE(Item(menu.get(), "Transparent Tubes")->isEnabled());
  EXPECT_FALSE(Item(menu.get(), "Polygon Mesh")->isEnabled());

  QAction* wider = Item(menu.get(), "0.3");
  // trigger() flips the check mark as a click would, and must come before ApplyMenuChoice, which
  // gets the action in its new state.
  wider->trigger();
  EXPECT_TRUE(connector->ApplyMenuChoice(wider));
  EXPECT_FLOAT_EQ(connector->style.lineWidth, 0.3f);
  EXPECT_TRUE(scene.crystal->modified);
  EXPECT_EQ(window.updates, 1);
  QAction* tube = Item(menu.get(), "Tube");
  tube->trigger();
  connector->ApplyMenuChoice(tube);
  EXPECT_EQ(connector->style.type, 1);

  // The type has changed, so a new menu is needed to show it. The old one is deleted here with its
  // actions; wider and tube must not be used afterwards.
  menu.reset(connector->CreateContextMenu());
  EXPECT_TRUE(Item(menu.get(), "Tube")->isChecked());
  EXPECT_FALSE(Submenu(menu.get(), "Line Width")->isEnabled());
  EXPECT_TRUE(Submenu(menu.get(), "Tube Relative Radius")->isEnabled());
  EXPECT_TRUE(Item(menu.get(), "1.125")->isChecked());
  for (const char* text : {"1.75", "Transparent Tubes", "Polygon Mesh"}) {
    QAction* a = Item(menu.get(), text);
    ASSERT_TRUE(a->isEnabled()) << text;
    a->trigger();
    connector->ApplyMenuChoice(a);
  }
  EXPECT_FLOAT_EQ(connector->style.tubeRelativeRadius, 1.75f);
  EXPECT_TRUE(connector->style.transparent);
  EXPECT_TRUE(connector->style.polygonMesh);
  QAction* opaque = Item(menu.get(), "Transparent Tubes");
  opaque->trigger();  // unchecks
  connector->ApplyMenuChoice(opaque);
  EXPECT_FALSE(connector->style.transparent);
  EXPECT_FALSE(connector->ApplyMenuChoice(nullptr));  // menu closed without a choice
  // One for the width, one for the tube, three from the loop and one for unchecking; the null
  // choice adds none.
  EXPECT_EQ(window.updates, 6);
  // The window is declared after the scene and so destroyed before it. Without this line the
  // crystal would be left pointing at a dead window.
  scene.crystal->window = nullptr;
}

// ---- measurement drawing

int CountPixels(const QImage& image, QRect box, bool (*test)(QRgb)) {
  int n = 0;
  // QRect's bottom and right are the last row and column inside, hence <=. The box may reach past
  // the picture; those pixels are skipped.
  for (int y = box.top(); y <= box.bottom(); ++y)
    for (int x = box.left(); x <= box.right(); ++x)
      if (image.rect().contains(x, y) && test(image.pixel(x, y))) ++n;
  return n;
}

// CountPixels takes a plain function of one argument, which Mostly with its channel number is not.
bool Red(QRgb c) { return Mostly(c, 0); }
bool Green(QRgb c) { return Mostly(c, 1); }
bool Black(QRgb c) { return qRed(c) < 60 && qGreen(c) < 60 && qBlue(c) < 60; }

TEST(MeasurementDrawing, CrossesLinesAndLabelsInTheirColours) {
  ConnectorScene scene;
  const QPoint na = scene.along(0), mid = scene.along(0.5);
  const QRect label(mid.x(), mid.y() - 20, 120, 24);  // right of and above the baseline start

  TLineMeasurement single(scene.na, nullptr);
  QImage image = Render(single);
  EXPECT_TRUE(Red(image.pixel(na + QPoint(3, 0))));
  // With a single atom there is nothing to measure, so the place where the label would stand stays
  // free of both colours.
  EXPECT_EQ(CountPixels(image, label, Red) + CountPixels(image, label, Green), 0);

  single.SetSecondAtom(scene.cl);
  image = Render(single);
  EXPECT_TRUE(Red(image.pixel(scene.along(0.25))));
  // A minimum count instead of fixed pixels, because the shape of the digits depends on the font
  // at hand.
  EXPECT_GT(CountPixels(image, label, Green), 10);  // the label, in the measurement's green

  TPlaneMeasurement plane(scene.na, scene.cl);
  TVector hkl(2, 0, 0);
  // The spacing fits the indices: 5.64 / 2 = 2.82 A for (2, 0, 0) in a cubic cell.
  plane.SetPlaneNormalAndPlaneSeparation(hkl, static_cast<float>(kNaClA / 2));
  image = Render(plane);
  EXPECT_TRUE(Red(image.pixel(scene.along(0.25))));
  EXPECT_GT(CountPixels(image, label.translated(2, 2), Black), 10);
  EXPECT_DOUBLE_EQ(plane.planeNormal[0], 2);

  SAtom* corner = ScreenAtomAt(*scene.crystal, 0, 0.5, 0);
  // The vertex is the middle argument: Na, with one Cl along a and one along b, which makes 90
  // degrees.
  TAngleMeasurement angle(scene.cl, scene.na, corner);
  image = Render(angle);
  EXPECT_NEAR(angle.angle, 90, 1e-4);
  EXPECT_TRUE(Red(image.pixel(scene.along(0.5))));
}

}  // namespace

TEST(LineConnectReadBack, StructureFileEndsWithTheConnectorsAndOnlyWhenThereAreObjects) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  auto crystal = RockSalt();
  QString plain = dir.filePath("plain.at");
  // Saved before any object is added, to show that the heading is left out rather than written
  // over an empty list.
  ASSERT_TRUE(crystal->SaveAsStructureFile(plain));
  QFile plainFile(plain);
  ASSERT_TRUE(plainFile.open(QIODevice::ReadOnly));
  EXPECT_FALSE(plainFile.readAll().contains("Annotations:"));

  const int na = RecordAt(*crystal, 0, 0, 0), cl = RecordAt(*crystal, 0.5, 0, 0);
  crystal->AddObject(new TLineConnect(na, cl, crystal.get()));
  QString annotated = dir.filePath("annotated.at");
  ASSERT_TRUE(crystal->SaveAsStructureFile(annotated));
  QFile file(annotated);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray text = file.readAll();
  // Compared with the function's own output, so the section must be complete and nothing may
  // follow it.
  EXPECT_TRUE(text.endsWith(ConnectorAnnotations(*crystal))) << text.constData();
  EXPECT_EQ(text.count("Annotations:"), 1);
  EXPECT_EQ(text.count("TLineConnect:\t"), 1);

  // The structure reader takes the file as it takes one without the section.
  TStrandelDataRec record;
  record.InitializeFromStrandelStructureFile(text.constData());
  // The cell edge and space group must survive, which shows that the added section does not
  // disturb the parsing of the crystal data.
  EXPECT_NEAR(record.a, kNaClA, 1e-4);
  EXPECT_EQ(record.spaceGroup, 225);
}
