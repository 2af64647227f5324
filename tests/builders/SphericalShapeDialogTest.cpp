// The spherical-shape window driven through its buttons, and its viewer's
// wheel, double click, keys and coordinate conversions.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <cmath>
#include <map>

#include "app/TDisplayObjectList.h"
#include "app/TToolWindow.h"
#include "app/TWindow.h"
#include "builders/SphericalShapeDialog.h"
#include "core/TShape.h"
#include "tests/common/TestSupport.h"

namespace {

// Finds a push button by its object name, which is how these tests reach the dialog's controls. A
// missing name is only recorded with EXPECT_NE and null is still returned, so a caller that
// dereferences the result crashes after the failure has named the button.
QPushButton* Button(QWidget& d, const char* name) {
  auto* b = d.findChild<QPushButton*>(name);
  EXPECT_NE(b, nullptr) << name;
  return b;
}

void Click(QWidget& d, const char* name) { QTest::mouseClick(Button(d, name), Qt::LeftButton); }

// The buttons Prev, Next, Create Dual, Show Dual Shape, Create Separate Window.
std::vector<bool> Enabled(QWidget& d) {
  std::vector<bool> out;
  for (const char* n : {"previous", "next", "createDual", "showDual", "createSeparateWindow"})
    out.push_back(Button(d, n)->isEnabled());
  return out;
}

// Tallies the faces by corner count, so a solid can be recognised without relying on face order:
// twelve pentagons give {5: 12}.
std::map<int, int> FacesByCorners(TShape* s) {
  std::map<int, int> out;
  for (int i = 0; i < s->planes.GetCount(); ++i) ++out[s->planes.GetItem(i)->vertices.GetCount()];
  return out;
}

TSingleObjectDisplayWidget* Viewer(QWidget& d) { return d.findChild<TSingleObjectDisplayWidget*>("objectWidget"); }

// Only fills in the two inputs; nothing is built until "create" is clicked, so this has to come
// before that click. Item 1 is the icosidodecahedral entry, item 0 the icosahedral one.
void Choose(TSphericalSymmetryShapeDialog& d, int item, const QString& cardinality) {
  d.findChild<QComboBox*>("shape")->setCurrentIndex(item);
  d.findChild<QLineEdit*>("cardinality")->setText(cardinality);
}

}  // namespace

TEST(SphericalShapeDialog, FormAndStartState) {
  TSphericalSymmetryShapeDialog d;
  EXPECT_EQ(d.windowTitle(), "Create Icosahedral Spherical Shapes");
  EXPECT_EQ(d.size(), QSize(884, 644));
  ASSERT_NE(Viewer(d), nullptr);
  // The shape takes the room the column of controls leaves, whatever their font.
  const QRect viewer = Viewer(d)->geometry();
  EXPECT_GT(viewer.left(), Button(d, "createSeparateWindow")->geometry().right());
  EXPECT_GE(Button(d, "createSeparateWindow")->width(), Button(d, "createSeparateWindow")->sizeHint().width());
  EXPECT_GE(viewer.width(), 600);
  EXPECT_GE(viewer.height(), 600);
  EXPECT_EQ(d.findChild<QLineEdit*>("cardinality")->text(), "1");
  auto* shape = d.findChild<QComboBox*>("shape");
  ASSERT_EQ(shape->count(), 2);
  EXPECT_EQ(shape->itemText(1), "IcosaDodecahedral");
  // With no shape in the list there is nothing to browse, dualise or copy, so all five buttons
  // start disabled while the two create buttons stay usable.
  EXPECT_EQ(Enabled(d), std::vector<bool>(5, false));
  EXPECT_TRUE(Button(d, "create")->isEnabled());
  EXPECT_TRUE(Button(d, "createOctahedralparticle")->isEnabled());
  // Before any shape the browsing slots change nothing.
  d.nextShape();
  // The slots are called directly here because a disabled button swallows mouse clicks and would
  // never reach them.
  d.previousShape();
  d.createDual();
  d.showDual();
  d.createSeparateWindow();
  EXPECT_EQ(d.shapeCount(), 0);
  // An index of -1 stands for "no current shape"; the first shape created gets index 0.
  EXPECT_EQ(d.currentIndex, -1);
}

TEST(SphericalShapeDialog, IcosahedraAppendAndDualsSwitch) {
  TSphericalSymmetryShapeDialog d;
  Choose(d, 0, "1");
  Click(d, "create");
  ASSERT_EQ(d.shapeCount(), 1);
  EXPECT_EQ(d.currentShape->vertices.GetCount(), 12);
  EXPECT_EQ(Viewer(d)->caption(), "Length of Verticies = 0.951");  // edge 1: sqrt(10 + 2 sqrt 5) / 4
  // A lone icosahedron has no neighbours to browse to and no dual in the list yet, so only Create
  // Dual and Create Separate Window are enabled.
  EXPECT_EQ(Enabled(d), (std::vector<bool>{false, false, true, false, true}));
  Click(d, "create");
  EXPECT_EQ(d.shapeCount(), 2);
  // A second create appends to the list instead of replacing the first shape, and selects the new
  // entry, which is why Previous becomes available.
  EXPECT_EQ(d.currentIndex, 1);
  EXPECT_TRUE(Button(d, "previous")->isEnabled());

  // The pointer is kept so that the checks below can tell that Show Dual Shape goes back to this
  // very object and does not build another one.
  TShape* ico = d.currentShape;
  Click(d, "createDual");
  ASSERT_EQ(d.shapeCount(), 3);
  TShape* dodeca = d.currentShape;
  EXPECT_EQ(d.currentIndex, 2);
  // Duality swaps corners and faces: the icosahedron's 20 triangles become 20 vertices and its 12
  // vertices become 12 pentagons.
  EXPECT_EQ(dodeca->vertices.GetCount(), 20);
  EXPECT_EQ(FacesByCorners(dodeca), (std::map<int, int>{{5, 12}}));
  // Its vertices lie at the icosahedron's radius.
  EXPECT_NEAR(dodeca->vertices.GetItem(0)->position.length(), 0.951057, 1e-5);
  EXPECT_TRUE(Button(d, "showDual")->isEnabled());
  EXPECT_FALSE(Button(d, "next")->isEnabled());
  Click(d, "showDual");
  EXPECT_EQ(d.currentShape, ico);
  // The icosahedron sits at index 1 and its dual at index 2, so showing the dual's partner steps
  // back in the list and Next becomes available again.
  EXPECT_EQ(d.currentIndex, 1);
  EXPECT_TRUE(Button(d, "next")->isEnabled());
  Click(d, "showDual");
  EXPECT_EQ(d.currentShape, dodeca);

  // The first icosahedron's dual was never listed: Show Dual Shape stays put.
  Click(d, "previous");
  Click(d, "previous");
  // Two steps back from index 2 must land on 0, otherwise the check below would examine the wrong
  // icosahedron.
  ASSERT_EQ(d.currentIndex, 0);
  Click(d, "showDual");
  EXPECT_EQ(d.currentIndex, 0);
  EXPECT_EQ(d.shapeCount(), 3);
}

TEST(SphericalShapeDialog, IcosidodecahedralFamiliesAreBrowsed) {
  // Text that is no number, zero, and a value too large for a 32-bit int each end up as a single
  // shell of radius 1.0, while "2" yields the eight shells of the larger family.
  const struct {
    QString cardinality;
    int shapes;
    double firstRadius;
  } cases[] = {{"2", 8, 0.618}, {"abc", 1, 1.0}, {"0", 1, 1.0}, {"99999999999", 1, 1.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cardinality.toStdString());
    // A fresh dialog for each case keeps the shape count and index free of the shapes from the
    // case before.
    TSphericalSymmetryShapeDialog d;
    Choose(d, 1, c.cardinality);
    Click(d, "create");
    ASSERT_EQ(d.shapeCount(), c.shapes);
    // After creating a family the selection is its first shell, not its last, so the caption shows
    // the first radius and browsing runs forwards.
    EXPECT_EQ(d.currentIndex, 0);
    EXPECT_EQ(Viewer(d)->caption(), QString::asprintf("Length of Verticies = %.3f", c.firstRadius));
    EXPECT_EQ(Button(d, "next")->isEnabled(), c.shapes >= 2);
    EXPECT_FALSE(Button(d, "previous")->isEnabled());
    // Walks to the end of the list. With 8 shapes Next stays enabled for i = 1 to 6 and goes off
    // at i = 7, the last index.
    for (int i = 1; i < c.shapes; ++i) {
      Click(d, "next");
      EXPECT_EQ(d.currentIndex, i);
      EXPECT_EQ(Button(d, "next")->isEnabled(), i < c.shapes - 1);
      EXPECT_TRUE(Button(d, "previous")->isEnabled());
      // Unlike a fresh icosahedron, these shells have Show Dual Shape enabled without a click on
      // Create Dual.
      EXPECT_TRUE(Button(d, "showDual")->isEnabled());
    }
  }
}

TEST(SphericalShapeDialog, TooManyShellsAreRefusedWithAMessage) {
  TSphericalSymmetryShapeDialog d;
  // One above the limit is the smallest cardinality that has to be refused, so this pins the
  // boundary itself.
  Choose(d, 1, QString::number(TSphericalSymmetryShapeDialog::kMaxCardinality + 1));
  // Cleared so that the count below covers only the message raised by this click.
  ScriptedMessages().clear();
  Click(d, "create");
  EXPECT_EQ(d.shapeCount(), 0);
  ASSERT_EQ(ScriptedMessages().messages().size(), 1u);
}

TEST(SphericalShapeDialog, SeparateWindowHoldsAnIndependentCopy) {
  TSphericalSymmetryShapeDialog d;
  // No choice is made first, so this builds the default: the first combo entry with cardinality 1,
  // an icosahedron.
  Click(d, "create");
  // The dialog does not hand back the window it opens, so the test compares the top-level widgets
  // before and after the click to find it.
  const QList<QWidget*> before = QApplication::topLevelWidgets();
  Click(d, "createSeparateWindow");
  TWindow* window = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (!before.contains(w)) window = qobject_cast<TWindow*>(w);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->windowTitle(), "Icosahedral");
  EXPECT_TRUE(window->isVisible());
  // The copy is the window's; moving its corners leaves the dialog's shape alone.
  TShape* mine = d.currentShape;
  ASSERT_NE(window->displayList, nullptr);
  auto* copy = dynamic_cast<TShape*>(window->displayList->GetListObject(0));
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy, mine);
  EXPECT_EQ(copy->vertices.GetCount(), 12);
  // The magnification scales the radius of 0.951057 to 250 pixels, about 262.87 pixels per unit.
  EXPECT_NEAR(copy->magnification, 250 / 0.951057, 1e-3);
  const double x = mine->vertices.GetItem(0)->position.x;
  copy->vertices.GetItem(0)->position.x += 1;
  copy->planes.GetItem(0)->vertices.GetItem(0)->x += 1;
  EXPECT_EQ(mine->vertices.GetItem(0)->position.x, x);
  window->close();
}

TEST(SphericalShapeDialog, ViewerWheelDoubleClickAndArrows) {
  TSphericalSymmetryShapeDialog d;
  Click(d, "create");
  TSingleObjectDisplayWidget* v = Viewer(d);
  TShape* s = d.currentShape;
  // Taken before any wheel event, as the later magnification checks are relative to it.
  const double mag = s->magnification;
  EXPECT_NEAR(mag, 250 / 0.951057, 1e-3);

  // Sends the event straight to the viewer, so it has been handled by the time the call returns.
  // Only the angle delta is filled in; the pixel delta stays empty.
  auto wheel = [&](int delta) {
    QWheelEvent e(QPointF(50, 50), v->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, delta), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(v, &e);
  };
  wheel(5);  // below 6: ignored
  EXPECT_EQ(v->zoom, 1.0);
  wheel(120);  // one notch: 1.2^(120/240)
  EXPECT_NEAR(v->zoom, std::sqrt(1.2), 1e-12);
  // The wheel scales the shape's own magnification along with the viewer's zoom: about 262.87 x
  // 1.0954 = 288.
  EXPECT_NEAR(s->magnification, mag * std::sqrt(1.2), 1e-9);

  // The tools come from the palette.
  TToolWindow palette;
  gToolWindow = &palette;
  // Non-zero pans, so that the reset to 0 further down can be seen.
  v->panX = 7;
  v->panY = -3;
  SetCurrentTool(8);
  QTest::mouseDClick(v, Qt::LeftButton, Qt::NoModifier, QPoint(40, 40));
  EXPECT_EQ(v->zoom, std::sqrt(1.2)) << "only the zoom tool resets";
  SetCurrentTool(1);
  QTest::mouseDClick(v, Qt::LeftButton, Qt::NoModifier, QPoint(40, 40));
  EXPECT_EQ(v->zoom, 1.0);
  EXPECT_EQ(v->panX, 0.0);
  EXPECT_EQ(v->panY, 0.0);
  EXPECT_NEAR(s->magnification, mag * std::sqrt(1.2), 1e-9) << "the shape keeps its magnification";
  // The tool is set back while the palette is still installed. The global pointer is cleared next,
  // because the palette is a local that dies with this test.
  SetCurrentTool(8);
  gToolWindow = nullptr;

  // Arrow keys move the shape one pixel (screen y grows downwards).
  const double x0 = s->displayMatrix(0, 3), y0 = s->displayMatrix(1, 3);
  // The offsets are totals from the starting point, not steps per key: Left gives -1 and Right
  // brings it back to 0, then Up gives +1 and Down returns to 0.
  const struct {
    Qt::Key key;
    double dx, dy;
  } arrows[] = {{Qt::Key_Left, -1, 0}, {Qt::Key_Right, 0, 0}, {Qt::Key_Up, 0, 1}, {Qt::Key_Down, 0, 0}};
  for (const auto& a : arrows) {
    QTest::keyClick(v, a.key);
    EXPECT_EQ(s->displayMatrix(0, 3), x0 + a.dx) << a.key;
    EXPECT_EQ(s->displayMatrix(1, 3), y0 + a.dy) << a.key;
  }
  QTest::keyPress(v, Qt::Key_Alt, Qt::AltModifier);
  EXPECT_TRUE(v->optionDown);
  QTest::keyRelease(v, Qt::Key_Alt, Qt::NoModifier);
  EXPECT_FALSE(v->optionDown);
}

TEST(SphericalShapeDialog, ViewerCoordinateConversions) {
  // A bare viewer without dialog or shape is enough, as the conversions depend on zoom and pan
  // alone: screen = object x zoom + pan.
  TSingleObjectDisplayWidget v;
  v.zoom = 2;
  v.panX = 10;
  v.panY = -5;
  QPoint p(15, 0);
  v.ScreenToObject(p);
  EXPECT_EQ(p, QPoint(3, 3));  // (15 - 10) / 2 = 2.5 -> 3, (0 + 5) / 2 = 2.5 -> 3
  v.ObjectToScreen(p);
  // 3 x 2 + 10 = 16 and 3 x 2 - 5 = 1. Integer points are rounded on the way in, so the round trip
  // does not return to (15, 0).
  EXPECT_EQ(p, QPoint(16, 1));
  QRectF r(QPointF(12, -1), QPointF(14, 3));
  v.ScreenToObject(r);
  // Floating-point rectangles convert corner by corner without rounding: (12 - 10) / 2 = 1 and (-1
  // + 5) / 2 = 2, then (14 - 10) / 2 = 2 and (3 + 5) / 2 = 4. That makes the round trip below
  // exact.
  EXPECT_EQ(r, QRectF(QPointF(1, 2), QPointF(2, 4)));
  v.ObjectToScreen(r);
  EXPECT_EQ(r, QRectF(QPointF(12, -1), QPointF(14, 3)));
  FPoint f(11, -4);
  v.ScreenToObject(f);
  EXPECT_DOUBLE_EQ(f.x, 0.5);
  EXPECT_DOUBLE_EQ(f.y, 0.5);
  v.ObjectToScreen(f);
  EXPECT_DOUBLE_EQ(f.x, 11);
  EXPECT_DOUBLE_EQ(f.y, -4);
  FRect fr;
  fr.top = -5;
  fr.left = 10;
  fr.bottom = 1;
  fr.right = 14;
  // Top and bottom go with panY, left and right with panX: bottom is (1 + 5) / 2 = 3 and right is
  // (14 - 10) / 2 = 2.
  v.ScreenToObject(fr);
  EXPECT_DOUBLE_EQ(fr.top, 0);
  EXPECT_DOUBLE_EQ(fr.left, 0);
  EXPECT_DOUBLE_EQ(fr.bottom, 3);
  EXPECT_DOUBLE_EQ(fr.right, 2);
}

TEST(SphericalShapeDialog, OctahedralParticleAsksTheSizeAndWritesTheGrid) {
  QTemporaryDir home;
  const QByteArray savedHome = qgetenv("HOME");
  // The grid is written as test.xyz under HOME, so HOME points at a temporary directory for the
  // duration of the click.
  qputenv("HOME", home.path().toUtf8());
  TSphericalSymmetryShapeDialog d;
  ScriptedMessages().clear();
  // The answer must be queued before the click, because the size is asked for while the click is
  // being handled.
  ScriptedMessages().floatAnswers.push_back(4);
  const QList<QWidget*> before = QApplication::topLevelWidgets();
  Click(d, "createOctahedralparticle");
  // Restored straight after the click and ahead of the first ASSERT, since a failing ASSERT
  // returns from the test at once.
  qputenv("HOME", savedHome);
  TWindow* window = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (!before.contains(w) && qobject_cast<TWindow*>(w)) window = qobject_cast<TWindow*>(w);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->windowTitle(), "Octahedral");
  QFile grid(home.filePath("test.xyz"));
  ASSERT_TRUE(grid.open(QIODevice::ReadOnly));
  // |i| + |j| + |k| <= 2 for size 4: 1 + 6 + 18 = 25 points.
  EXPECT_EQ(grid.readLine().trimmed(), "25");
  window->close();
}

TEST(SphericalShapeDialog, CommandOpensANewWindowEachTime) {
  const QList<QWidget*> before = QApplication::topLevelWidgets();
  doCommandCreateSymmetryShapes();
  doCommandCreateSymmetryShapes();
  int opened = 0;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (!before.contains(w) && qobject_cast<TSphericalSymmetryShapeDialog*>(w)) {
      EXPECT_TRUE(w->isVisible());
      // Being non-modal, the first window does not block the second command, and both can be open
      // together.
      EXPECT_FALSE(w->isModal());
      ++opened;
      w->close();  // deletes itself
    }
  EXPECT_EQ(opened, 2);
  // Closing only schedules the deletion, and no event loop runs here to carry it out, so the
  // pending deletions are delivered by hand.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(SphericalShapeDialog, ViewerPaintsItsGroundAndTheShape) {
  TSphericalSymmetryShapeDialog d;
  Click(d, "create");
  TSingleObjectDisplayWidget* v = Viewer(d);
  const struct {
    int code;
    QRgb ground;
  } grounds[] = {{1, qRgb(0, 0, 0)}, {2, qRgb(255, 255, 255)}, {5, qRgb(0, 0, 255)}};
  for (const auto& g : grounds) {
    v->backgroundColour = g.code;
    const QImage image = v->grab().toImage();
    // Two pixels in from the bottom right corner lies outside the shape: the viewer is at least
    // 600 pixels each way, so the corner is over 400 pixels from the centre and the shape reaches
    // only 250.
    EXPECT_EQ(image.pixel(image.width() - 2, image.height() - 2), g.ground) << g.code;
    // The icosahedron fills the middle (radius 250 pixels about the centre).
    EXPECT_NE(image.pixel(image.width() / 2, image.height() / 2), g.ground) << g.code;
  }
}
