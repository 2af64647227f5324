// The interface drawing area driven by synthetic events on an offscreen
// widget: the tool table of a press, the guards of a press, the zoom and the
// wheel, the conversions through the interface's mapping, the background
// image's scale, layer stepping, atom drags with the Shift axis lock, the 2D
// selection tools, double clicks and the context menus.
#include <gtest/gtest.h>

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QStringList>
#include <cmath>

#include "app/TToolWindow.h"
#include "image/TImage.h"
#include "crystal/TCrystal.h"
#include "drawing/TInterfaceDrawingArea.h"
#include "interface/TInterface.h"
#include "tests/common/TestSupport.h"
#include "tests/drawing/DrawingEventSupport.h"

using namespace drawingtest;

namespace {

QString Pt(QPoint const& p) { return QString("(%1,%2)").arg(p.x()).arg(p.y()); }

// Logs every tool action the area hands to the interface.
class LoggingInterface : public TInterface {
 public:
  QStringList log;
  bool pressHandled = false;
  bool mousePressEvent(QMouseEvent*, int tool) override {
    log << QString("press %1").arg(tool);
    return pressHandled;
  }
  void MeasureDistance(QPoint const& p, bool o) override { log << "distance " + Pt(p) + (o ? " opt" : ""); }
  void MeasureAngle(QPoint const& p, bool o) override { log << "angle " + Pt(p) + (o ? " opt" : ""); }
  void MeasurePlane(QPoint const& p, bool o) override { log << "plane " + Pt(p) + (o ? " opt" : ""); }
  void Inquire(QPoint const& p, bool o) override { log << "inquire " + Pt(p) + (o ? " opt" : ""); }
  void connectAtoms(QPoint const& p, bool s) override { log << "connect " + Pt(p) + (s ? " shift" : ""); }
  void DefineUCell(QPoint& p, bool o, bool s) override {
    log << "cell " + Pt(p) + (o ? " opt" : "") + (s ? " shift" : "");
  }
  void DefineInterfaceSegment(QPoint const& p, bool s) override { log << "segment " + Pt(p) + (s ? " shift" : ""); }
  // Logs and then runs the real code, so the tests can read the new model.scale. Nine significant
  // digits are enough to tell floats apart, so 1.1 as a float shows as 1.10000002.
  void ChangeMagnification(double f) override {
    log << QString("zoom %1").arg(f, 0, 'g', 9);
    TInterface::ChangeMagnification(f);
  }
  // Recorded but not carried out. Four digits hide the float noise in values such as 0.3.
  void MoveSelectedAtoms(float x, float y, float z) override {
    log << QString("move %1 %2 %3").arg(x, 0, 'g', 4).arg(y, 0, 'g', 4).arg(z, 0, 'g', 4);
  }
  void ResetView() override {
    log << "reset";
    TInterface::ResetView();
  }
};

// Takes two roles: the Qt parent of the area and the link through which the window is called back.
// Apart from IsAnimating, which answers from a flag the test sets, each callback adds a line, so
// the log shows their order as well.
class RecordingWindow : public QWidget, public TSectionWindowLink {
 public:
  QStringList log;
  bool animating = false;
  void ClickSelect() override { log << "front"; }
  void AreaMousePress(QMouseEvent*) override { log << "window press"; }
  bool IsAnimating() override { return animating; }
  // Does not set animating, so a start in one table row cannot turn the next row's press into a
  // stop.
  void StartAnimating(TypeRotAxis axis) override { log << QString("animate %1").arg(int(axis)); }
  void StopAnimating() override { log << "stop"; }
  void UpdateLayerSelector(int index) override { log << QString("layer combo %1").arg(index); }
  void RunCommand(const char* slot) override { log << slot; }
};

// The model and window must outlive the area, which is given pointers to both. Members are
// destroyed in reverse order, model before window, so leaving the area to its parent window would
// destroy it after the model; TearDown therefore deletes it by hand.
struct InterfaceAreaTest : testing::Test {
  ScopedPalette tools;
  RecordingWindow window;
  LoggingInterface model;
  TInterfaceDrawingArea* area = nullptr;
  TCrystal crystalA, crystalB;

  void SetUp() override {
    model.viewExtent[0] = 40, model.viewExtent[1] = 30;
    model.window = &window;
    crystalA.SetName("Cu");
    crystalB.SetName("Al2O3");
    model.crystalA = &crystalA;
    model.crystalB = &crystalB;
    area = new TInterfaceDrawingArea(&model, &window);
    area->resize(400, 300);
    // Qt holds back the resize event of a hidden widget until it is shown, so the event is sent by
    // hand.
    QResizeEvent resize(QSize(400, 300), QSize());
    QApplication::sendEvent(area, &resize);
    ScriptedMessages().clear();
    SetSelectionMaker(nullptr);
    window.log.clear();
    model.log.clear();
  }
  void TearDown() override {
    delete area;
    SetCurrentTool(8);
    SetSelectionMaker(nullptr);
  }
};

TEST_F(InterfaceAreaTest, EachToolsPressReachesTheInterfaceOrTheWindow) {
  model.latticeDisplayMode = 4;
  const QPoint at(120, 80);
  struct Case { int tool; Qt::KeyboardModifiers mods; const char* model; const char* window; };
  // An empty model or window text means that side gets no action of its own. Tool 18 hands nothing
  // to the interface unless Option is held, and then the interface is told tool 0 rather than 18.
  const Case cases[] = {
      {4, Qt::NoModifier, "distance (120,80)", ""},
      {4, Qt::AltModifier, "distance (120,80) opt", ""},
      {4, Qt::ControlModifier, "distance (120,80) opt", ""},  // Ctrl stands in for Alt
      {9, Qt::NoModifier, "inquire (120,80)", ""},
      {13, Qt::AltModifier, "angle (120,80) opt", ""},
      {15, Qt::NoModifier, "plane (120,80)", ""},
      {24, Qt::ShiftModifier, "connect (120,80) shift", ""},
      {5, Qt::NoModifier, "press 5", ""},
      {14, Qt::NoModifier, "press 14", ""},
      {16, Qt::NoModifier, "press 16", ""},
      {8, Qt::NoModifier, "press 8", ""},
      {11, Qt::AltModifier | Qt::ShiftModifier, "cell (120,80) opt shift", ""},
      {7, Qt::ShiftModifier, "segment (120,80) shift", ""},
      {18, Qt::NoModifier, "", ""},
      {18, Qt::AltModifier, "press 0", ""},
      {12, Qt::NoModifier, "", "animate 1"},
      {12, Qt::ShiftModifier, "", "animate 2"},
      {12, Qt::AltModifier | Qt::ShiftModifier, "", "animate 0"},  // Option wins over Shift
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "tool " << c.tool << " modifiers " << int(c.mods));
    model.log.clear();
    window.log.clear();
    SetCurrentTool(c.tool);
    Press(area, at, c.mods);
    Release(area, at, c.mods);
    EXPECT_EQ(model.log.join("|"), QString(c.model));
    // Whatever the tool, the window comes to the front first and hears of the press last, with an
    // animation start between the two.
    QStringList expected = {"front"};
    if (*c.window) expected << c.window;
    expected << "window press";
    EXPECT_EQ(window.log, expected);
  }
}

TEST_F(InterfaceAreaTest, InterfaceToolNeedsPenetratingLatticesAndAnimateStopsARunningAnimation) {
  SetCurrentTool(7);
  model.latticeDisplayMode = 2;
  Click(area, QPoint(50, 50));
  EXPECT_TRUE(model.log.isEmpty());
  EXPECT_EQ(ScriptedMessages().texts(TUserMessageKind::Message).back(), "You must be displaying penetrating lattices");

  SetCurrentTool(12);
  window.animating = true;
  window.log.clear();
  Click(area, QPoint(50, 50), Qt::AltModifier);
  EXPECT_EQ(window.log, QStringList({"front", "stop", "window press"}));
}

TEST_F(InterfaceAreaTest, PressesOutsideTheWidgetAreIgnoredAndOtherButtonsOnlyRecord) {
  SetCurrentTool(4);
  // The measured flag says that the tool acted, recorded that the press position and drag state
  // were taken over. They differ for the right button, which records without measuring.
  struct Case { QPoint at; Qt::MouseButton button; bool measured; bool recorded; };
  const Case cases[] = {
      {QPoint(400, 300), Qt::LeftButton, true, true},  // the width and height count as inside
      {QPoint(-1, 10), Qt::LeftButton, false, false},
      {QPoint(10, 301), Qt::LeftButton, false, false},
      {QPoint(30, 40), Qt::RightButton, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.at.x() << "," << c.at.y());
    model.log.clear();
    // Marker values that a recorded press overwrites with its own position and 0; an ignored press
    // leaves them.
    area->pressPosition = QPoint(-99, -99);
    area->dragState = 3;
    Press(area, c.at, Qt::NoModifier, c.button);
    Release(area, c.at);
    EXPECT_EQ(!model.log.isEmpty(), c.measured);
    EXPECT_EQ(area->pressPosition == c.at, c.recorded);
    EXPECT_EQ(area->dragState, c.recorded ? 0 : 3);
  }
}

TEST_F(InterfaceAreaTest, ZoomToolPassesTheSinglePrecisionRatioToTheInterface) {
  SetCurrentTool(1);
  struct Case { Qt::KeyboardModifiers mods; double magnification; const char* ratio; };
  const Case cases[] = {
      {Qt::NoModifier, 1.1, "zoom 1.10000002"},  // 1.1 as a float
      {Qt::ShiftModifier, 2.0, "zoom 2"},
      {Qt::AltModifier, 1.0 / 1.1, "zoom 0.909090936"},
      {Qt::AltModifier | Qt::ShiftModifier, 0.5, "zoom 0.5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ratio);
    // Starting from 1 makes the new magnification equal to the ratio passed on.
    area->magnification = 1.0;
    model.log.clear();
    const float scale = model.scale;
    Click(area, QPoint(200, 150), c.mods);
    // The area keeps the ratio as a double, while the interface gets it as a float, which is why
    // the scale is compared within a tolerance.
    EXPECT_DOUBLE_EQ(area->magnification, c.magnification);
    EXPECT_EQ(model.log.join("|"), QString(c.ratio));
    EXPECT_NEAR(model.scale, scale * c.magnification, 1e-4 * scale);
    model.scale = scale;
  }
}

TEST_F(InterfaceAreaTest, WheelZoomsTheInterfaceOrWithOptionOnlyTheLattices) {
  // Static because the hook's lambda captures nothing; the lists therefore outlast the test and
  // are emptied at its end, as they hold pointers to the fixture's crystals.
  static QList<TCrystal*> zoomed;
  static QList<double> factors;
  SetLatticeZoomHook([](TCrystal* c, double f) {
    zoomed << c;
    factors << f;
    return true;
  });
  const float s = model.scale;
  EXPECT_TRUE(Wheel(area, 5));
  EXPECT_FLOAT_EQ(model.scale, s);
  // The factor is 1.2^(delta / 240): 120 gives 1.2^0.5, about 1.095, 240 gives 1.2 and -240 gives
  // 1 / 1.2.
  EXPECT_TRUE(Wheel(area, 120));  // one notch: the square root of 1.2
  EXPECT_NEAR(model.scale, s * std::sqrt(1.2), 1e-4);
  EXPECT_TRUE(zoomed.isEmpty());

  model.crystalB = nullptr;  // a crystal that is not there is skipped
  const float s2 = model.scale;
  Wheel(area, 240, Qt::AltModifier);
  EXPECT_FLOAT_EQ(model.scale, s2);
  ASSERT_EQ(zoomed.size(), 1);
  EXPECT_EQ(zoomed[0], &crystalA);
  EXPECT_NEAR(factors[0], 1.2, 1e-12);

  model.latticeView = 1;  // reciprocal lattice only: the wheel zooms the lattices
  Wheel(area, -240);
  EXPECT_FLOAT_EQ(model.scale, s2);
  EXPECT_NEAR(factors.back(), 1 / 1.2, 1e-12);
  SetLatticeZoomHook(nullptr);
  zoomed.clear();
  factors.clear();
}

TEST_F(InterfaceAreaTest, ConversionsGoThroughTheInterfaceMappingWithTheirRounding) {
  // Screen x is scale x X + shift + origin; screen y is the display height less the same sum,
  // because structure y runs upwards.
  model.scale = 20;
  model.viewShift[0] = 3, model.viewShift[1] = -2;
  model.viewOrigin.x = 10, model.viewOrigin.y = 5;
  model.displayHeight = 300;
  // x 1.5 -> 1.5 * 20 + 3 + 10 = 43; y 2.02 -> 300 - (40.4 - 2 + 5) = 256.6.
  FPoint f(1.5, 2.02);
  area->ObjectToScreen(f);
  EXPECT_NEAR(f.x, 43.0, 1e-9);
  EXPECT_NEAR(f.y, 256.6, 1e-9);
  QPoint q(0, 0);
  area->ObjectToScreen(q);
  EXPECT_EQ(q, QPoint(13, 297));
  QPointF back(43, 256.6);
  area->ScreenToObject(back);
  EXPECT_NEAR(back.x(), 1.5, 1e-9);
  EXPECT_NEAR(back.y(), 2.02, 1e-9);
  // Undoing the mapping for the first corner: (43 - 13) / 20 = 1.5 and (300 - 259 - 3) / 20 = 1.9.
  // The lower screen edge, 259, gives the smaller y, so the flipped y order comes out ascending.
  TRect r(43, 259, 63, 239);  // truncated back: (1.5, 1.9) -> (1, 1); (2.5, 2.9) -> (2, 2)
  area->ScreenToObject(r);
  EXPECT_EQ(r, TRect(1, 1, 2, 2));
  EXPECT_EQ(area->ObjectToScreenY(1), 300 - 23);
  EXPECT_NEAR(area->convertPointToAngstrom(q).x(), 0.0, 1e-9);

  // 3D with the identity rotation: to the screen by the scale, pan and origin.
  FPoint3D p(2, 1, 0.5);
  FPoint3D screen = area->ObjectToScreen(p);
  EXPECT_NEAR(screen.x, 20 * 2 + 3 + 10, 1e-5);
  EXPECT_NEAR(screen.y, 300 - (20 * 1 - 2 + 5), 1e-5);
  // Depth takes the scale alone, without shift, origin or flip: 20 x 0.5 = 10.
  EXPECT_NEAR(screen.z, 20 * 0.5, 1e-5);
}

TEST_F(InterfaceAreaTest, BackgroundImageScalesOnlyWhenCalibratedInLengths) {
  model.scale = 20;  // pixels per Angstrom
  struct Case { int unit; float perPixel; TRect bounds; };
  // First case: 0.1 nm is 1 Angstrom, so 10 x 6 pixels become 200 x 120 on the screen, centred on
  // (100, 100); edges include the last pixel, hence 199 and 159. Second case: 0.5 Angstrom a pixel
  // gives 100 x 60.
  const Case cases[] = {
      {kImageNanometre, 0.1f, TRect(0, 40, 199, 159)},  // 1 A a pixel: 20 screen pixels each
      {kImageAngstrom, 0.5f, TRect(50, 70, 149, 129)},
      {kImagePixels, 0.5f, TRect(0, 0, 10, 6)},  // never resized
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unit);
    auto* image = new TImage(10, 6);
    image->unitKind = c.unit;
    image->scaleX = c.perPixel;
    area->setBackgroundImage(image);
    area->imageCentre = QPoint(100, 100);
    area->scaleImageToModel();
    EXPECT_EQ(image->bounds, c.bounds);
  }
  area->removeBackgroundImage();
  EXPECT_EQ(area->backgroundImage, nullptr);
}

TEST_F(InterfaceAreaTest, ArrowKeysStepTheLayerSelectorRoundTheLayers) {
  model.layerCount = 3;
  struct Case { short layer; int key; int combo; };
  // The selector's index is layer + 1, with 0 standing for layer -1, so three layers give four
  // entries. Up from layer 2, entry 3, wraps to 0, and Down from layer -1, entry 0, wraps to 3.
  const Case cases[] = {
      {-1, Qt::Key_Up, 1}, {0, Qt::Key_Up, 2}, {2, Qt::Key_Up, 0},
      {-1, Qt::Key_Down, 3}, {1, Qt::Key_Down, 1}, {0, Qt::Key_Down, 0},
  };
  for (const Case& c : cases) {
    model.currentLayer = c.layer;
    window.log.clear();
    Key(area, c.key);
    // The keys report to the window's selector by entry; selectLayer below turns an entry back
    // into a layer, 3 into 2 and 0 into -1.
    EXPECT_EQ(window.log, QStringList({QString("layer combo %1").arg(c.combo)})) << c.layer;
  }
  area->selectLayer(0);
  EXPECT_EQ(model.currentLayer, -1);
  area->selectLayer(3);
  EXPECT_EQ(model.currentLayer, 2);

  model.layerCount = 0;
  window.log.clear();
  Key(area, Qt::Key_Up);
  EXPECT_TRUE(window.log.isEmpty());
}

TEST_F(InterfaceAreaTest, KeysMoveOrDeleteTheSelectedBackgroundImage) {
  auto* image = new TImage(10, 10);
  area->setBackgroundImage(image);
  TRect where(20, 20, 30, 30);
  image->SetRect(where);
  area->imageCentre = QPoint(25, 25);
  Key(area, Qt::Key_X);  // nothing selected: nothing happens
  EXPECT_EQ(area->backgroundImage, image);
  image->Select(true);
  // An arrow key moves the image by one pixel, and imageCentre goes with it; left behind, it would
  // pull the image back at the next scaleImageToModel.
  Key(area, Qt::Key_Left);
  Key(area, Qt::Key_Up);
  EXPECT_EQ(image->bounds, TRect(19, 19, 29, 29));
  EXPECT_EQ(area->imageCentre, QPoint(24, 24));
  area->imageScaledToModel = true;
  Key(area, Qt::Key_Delete);
  EXPECT_EQ(area->backgroundImage, nullptr);
  EXPECT_FALSE(area->imageScaledToModel);
}

TEST_F(InterfaceAreaTest, ShiftDragOfSelectedAtomsKeepsTheFirstMovesAxis) {
  model.scale = 10;  // 10 pixels an Angstrom, y up
  SetCurrentTool(6);
  Press(area, QPoint(100, 100), Qt::ShiftModifier);
  // The move is (3, 5) pixels, 0.3 and 0.5 Angstrom; screen y runs down, so the atoms move by
  // -0.5. The next step is (10, 1): x is dropped and 1 pixel gives -0.1.
  Move(area, QPoint(103, 105), Qt::ShiftModifier);  // mostly y: the drag keeps to y
  Move(area, QPoint(113, 106), Qt::ShiftModifier);  // mostly x, still y only
  Release(area, QPoint(113, 106), Qt::ShiftModifier);
  EXPECT_EQ(model.log, QStringList({"move 0 -0.5 0", "move 0 -0.1 0"}));
  // The drag state outlives the release; the next press sets it back to 0, so the second drag
  // moves freely on both axes.
  EXPECT_EQ(area->dragState, 2);

  model.log.clear();
  Press(area, QPoint(100, 100));
  Move(area, QPoint(103, 105));
  Release(area, QPoint(103, 105));
  EXPECT_EQ(model.log, QStringList({"move 0.3 -0.5 0"}));
}

TEST_F(InterfaceAreaTest, EllipsoidToolsOvalWithoutExtentLeavesNoSelection) {
  TestSelectionMaker maker;
  SetSelectionMaker(&maker);
  SetCurrentTool(28);
  // Nothing is dragged, so the oval keeps zero size: the release throws it away, builds no 3D
  // selection and still returns to tool 0.
  Press(area, QPoint(50, 60));
  EXPECT_TRUE(area->currentSelection);  // the oval the ellipsoid is built from
  Release(area, QPoint(50, 60));
  EXPECT_FALSE(area->currentSelection);
  EXPECT_FALSE(area->current3DSelection);
  EXPECT_EQ(GetCurrentTool(), 0);
  EXPECT_EQ(maker.made2D, 1);

  // A pointer press beside a selected 2D selection deselects it and goes on to the interface.
  Qt::KeyboardModifiers none;
  // Ownership passes to the area. The click at (300, 250) is away from the selection, which
  // deselects it but keeps the object in place.
  area->currentSelection.reset(maker.MakeAreaSelection(2, QPoint(50, 60), none, area));
  area->currentSelection->Select(true);
  model.log.clear();
  Click(area, QPoint(300, 250));
  EXPECT_FALSE(area->currentSelection->IsSelected());
  EXPECT_EQ(model.log, QStringList({"press 0"}));
}

TEST_F(InterfaceAreaTest, DoubleClickResetsTheViewAndSwallowsItsRelease) {
  SetCurrentTool(0);
  DoubleClick(area, QPoint(100, 100));
  EXPECT_EQ(model.log, QStringList({"press 0", "reset"}));
  EXPECT_FALSE(area->ignoreNextRelease);

  SetCurrentTool(1);
  area->magnification = 3;
  area->pinchBase = 2;
  // Sent alone, without the release that follows a real double click, so the flag can be seen
  // still set.
  Mouse(area, QEvent::MouseButtonDblClick, QPoint(10, 10));
  EXPECT_EQ(area->magnification, 1.0);
  EXPECT_EQ(area->pinchBase, 1.0);
  EXPECT_TRUE(area->ignoreNextRelease);
}

TEST_F(InterfaceAreaTest, PressInAGuideStripPullsOutAGuideThatFollowsTheDrag) {
  SetCurrentTool(4);
  Click(area, QPoint(100, 3));  // guides hidden: the strip is not there
  EXPECT_EQ(model.log, QStringList({"distance (100,3)"}));
  EXPECT_FALSE(area->displayList);

  area->guidesShown = true;
  model.log.clear();
  window.log.clear();
  // The strip takes the press before the tool does: the window comes to the front, but the
  // measuring tool and the usual forwarding are skipped.
  Press(area, QPoint(100, 3));
  ASSERT_TRUE(area->displayList);
  TObject* guide = area->displayList->GetObjectOfType(FourCC("guid"));
  ASSERT_NE(guide, nullptr);
  EXPECT_TRUE(guide->IsSelected());
  EXPECT_EQ(area->currentObject, guide);
  EXPECT_EQ(area->cursor().shape(), Qt::SizeVerCursor);
  EXPECT_TRUE(model.log.isEmpty());  // no tool action, no forwarding
  EXPECT_EQ(window.log, QStringList({"front"}));
  // The release ends the drag: the guide is deselected but stays in the display list, which is why
  // the count below reaches 2.
  Release(area, QPoint(100, 40));
  EXPECT_FALSE(guide->IsSelected());
  EXPECT_EQ(area->currentObject, nullptr);
  EXPECT_EQ(area->cursor().shape(), Qt::ArrowCursor);

  Press(area, QPoint(3, 100));  // the left strip gives a vertical guide
  EXPECT_EQ(area->displayList->NumberOfObjectsOfType(FourCC("guid")), 2);
  EXPECT_EQ(area->cursor().shape(), Qt::SizeHorCursor);
  Release(area, QPoint(3, 100));
}

// Paint order: each object writes its name when drawn.
QStringList gDrawn;
struct Drawn2D : TestRectSelection {
  Drawn2D() : TestRectSelection(QPoint()) {}
  void Draw(QPainter&) override { gDrawn << "2D"; }
};
// Answers that it exists and is defined, so no such test can keep it from being painted.
struct Drawn3D : TArea3DSelection {
  bool IsNullSelection() override { return false; }
  void SetDefined(bool) override {}
  bool IsDefined() override { return true; }
  bool IsInside(FPoint3D&, bool) override { return false; }
  const TVolume* BoundingVolume() const override { return nullptr; }
  void Draw(QPainter&) override { gDrawn << "3D"; }
};
struct DrawnObject : TObject {
  QString name;
  DrawnObject(const char* n, uint32_t kind) : name(n) { objectType = kind; }
  void Draw(QPainter&) override { gDrawn << name; }
};

TEST_F(InterfaceAreaTest, PaintDrawsGuidesFirstAndTheSelectionsOnlyWithTheRealLatticeShown) {
  area->current3DSelection = std::make_unique<Drawn3D>();
  area->currentSelection = std::make_unique<Drawn2D>();
  // The guide is added between the other two, so its place at the front of the drawn list comes
  // from the paint order and not from the order of adding.
  area->AddObject(new DrawnObject("label", FourCC("text")));
  area->AddObject(new DrawnObject("guide", FourCC("guid")));
  area->AddObject(new DrawnObject("arrow", FourCC("arow")));
  struct Case { int latticeView; bool guides; bool antialias; QStringList drawn; };
  const Case cases[] = {
      {0, false, true, {"label", "arrow", "3D", "2D"}},
      {2, true, false, {"guide", "label", "arrow", "3D", "2D"}},
      {1, true, true, {"guide", "label", "arrow"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.latticeView);
    model.latticeView = c.latticeView;
    area->guidesShown = c.guides;
    area->antialias = c.antialias;
    gDrawn.clear();
    // A new QImage has undefined contents, so the white corner must come from Draw; a new painter
    // likewise starts without the antialiasing hint.
    QImage canvas(400, 300, QImage::Format_RGB32);
    QPainter painter(&canvas);
    area->Draw(painter);
    EXPECT_EQ(gDrawn, c.drawn);
    EXPECT_EQ(painter.testRenderHint(QPainter::Antialiasing), c.antialias);
    EXPECT_EQ(canvas.pixel(399, 299), qRgb(255, 255, 255));  // the white ground
    EXPECT_EQ(model.bounds, TRect(0, 0, 399, 299));
  }
}

// Menus are read through the runner: it records the entries and picks one.
struct MenuScript {
  static inline QStringList entries;
  static inline QString choose;
  // Goes through submenus recursively, two blanks deeper each time, and writes the checked and
  // enabled state into the line, so one string list comparison covers the menu's shape and state.
  static void Walk(QMenu* menu, const QString& indent) {
    for (QAction* a : menu->actions()) {
      if (a->isSeparator()) {
        entries << indent + "--";
        continue;
      }
      QString line = indent + a->text();
      if (a->isCheckable()) line += a->isChecked() ? " [x]" : " [ ]";
      if (!a->isEnabled()) line += " (off)";
      entries << line;
      if (a->menu()) Walk(a->menu(), indent + "  ");
    }
  }
  // Takes the place of showing the menu, which would wait for a user. It records the menu as it
  // was on opening, before the choice takes effect, and can pick from the top level alone.
  static QAction* Run(QMenu* menu, QPoint) {
    entries << "# " + menu->title();
    Walk(menu, "");
    for (QAction* a : menu->actions())
      if (a->text() == choose) return a;
    return nullptr;
  }
};

// The runner is installed for this one event. sendEvent returns after the handler has run, so the
// runner can be removed straight away and the entries are complete.
void OpenMenu(QWidget* w, QPoint at, const QString& choose = QString()) {
  MenuScript::entries.clear();
  MenuScript::choose = choose;
  SetPopupMenuRunner(MenuScript::Run);
  QContextMenuEvent e(QContextMenuEvent::Mouse, at, w->mapToGlobal(at));
  QApplication::sendEvent(w, &e);
  SetPopupMenuRunner(nullptr);
}

TEST_F(InterfaceAreaTest, MainMenuListsTheViewStateAndTogglesTheCrystalsItself) {
  model.showBonds = true;
  model.modelView = 1;
  // The choice flips showCrystalA in the area without a window command, yet the recorded entry
  // still reads [x], as it was written before the flip. Choosing it again brings the crystal back.
  OpenMenu(area, QPoint(10, 10), "Show Crystal Cu (A)");
  const QStringList expected = {
      "# ", "Edit...", "More Options...", "--", "View Options", "  View Real Lattice [x]",
      "  View Reciprocal Lattice [ ]", "  View Real and Reciprocal Lattice [ ]", "  --",
      "  Show Unit Cell Boundary [x]", "  Draw Labels [ ]", "  --", "  Show Bonds [x]", "  Edit Bonds...", "  --",
      "  Show Site Properties Inspector", "  --", "Model View", "  Ball && Stick [ ]", "  Wireframe [x]",
      "  Space Filling [ ]", "--", "Show Crystal Cu (A) [x]", "Show Crystal Al2O3 (B) [x]", "--",
      "Outline Atoms not in Current Layer [x]", "Draw Bonds not in visible Layer [ ]", "--",
      "Constrain Clicks to Atoms [x]", "--", "Create Crystal From View"};  // on from the start
  EXPECT_EQ(MenuScript::entries, expected);
  EXPECT_FALSE(model.showCrystalA);
  EXPECT_TRUE(window.log.isEmpty());
  OpenMenu(area, QPoint(10, 10), "Show Crystal Cu (A)");
  EXPECT_TRUE(model.showCrystalA);

  model.latticeView = 2;
  // With latticeView 2 an edit entry for each crystal follows the first separator; mid(3, 4) skips
  // the title and the two entries before it.
  OpenMenu(area, QPoint(10, 10), "Edit...");
  EXPECT_EQ(MenuScript::entries.mid(3, 4), QStringList({"--", "Edit Reciprocal Lattice for Cu",
                                                        "Edit Reciprocal Lattice for Al2O3", "--"}));
  EXPECT_EQ(window.log, QStringList({"doCommandInterfaceEdit"}));
}

TEST_F(InterfaceAreaTest, SelectedBackgroundImageOpensOnlyTheImageMenu) {
  auto* image = new TImage(10, 10);
  TRect where(0, 0, 100, 100);
  image->SetRect(where);
  area->setBackgroundImage(image);
  OpenMenu(area, QPoint(20, 20));
  EXPECT_EQ(MenuScript::entries.first(), "# ");  // unselected: the main menu
  image->Select(true);
  // The unit is not a length yet, so the entry is disabled. The runner returns it anyway, and no
  // command may follow: the log at the end holds one line, from the last opening.
  OpenMenu(area, QPoint(20, 20), "Scale to model");
  EXPECT_EQ(MenuScript::entries, QStringList({"# Image Options", "Scale to model [ ] (off)"}));
  image->unitKind = kImageNanometre;
  area->imageScaledToModel = true;
  OpenMenu(area, QPoint(20, 20), "Scale to model");
  EXPECT_EQ(MenuScript::entries, QStringList({"# Image Options", "Scale to model [x]"}));
  EXPECT_EQ(window.log, QStringList({"doCommandScaleBackgroundImage"}));
}

}  // namespace
