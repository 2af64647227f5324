// Copy and Paste Crystal as New after a user has cut atoms inside a 3D
// selection, dimmed and selected the visible atoms inside another and recorded
// a movie of the crystal: the pasted crystal holds the atoms the source shows.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTest>
#include <QWindow>

#include "app/TClipboard.h"
#include "app/TWindow.h"
#include "core/MovieRecorder.h"
#include "drawing/TCrystalDrawingArea.h"
#include "selection/SelectionShapes.h"
#include "selection/T3DSelection.h"
#include "tests/crystal/FakeMovieRecorder.h"
#include "tests/crystalwindow/WindowCoreSupport.h"

namespace {

void DragThrough(QWidget* w, std::initializer_list<QPoint> points) {
  const QPoint* p = points.begin();
  QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, *p);
  for (++p; p != points.end(); ++p) {
    QMouseEvent e(QEvent::MouseMove, QPointF(*p), w->mapToGlobal(QPointF(*p)), Qt::NoButton, Qt::LeftButton,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
  }
  QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, *(points.end() - 1));
}

bool WaitExposed(QWidget* w) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < 5000) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    if (w->windowHandle() && w->windowHandle()->isExposed()) return true;
  }
  return false;
}

// Screen atoms neither cut nor hidden: what the window shows.
// Shown atoms inside the area's box: a box that holds none tests nothing.
int ShownAtomsInside(TCrystal& crystal, TCrystalDrawingArea* area) {
  T3DSelection* box = area->current3DSelection ? area->current3DSelection->CrystalSelection() : nullptr;
  TSelectionVolume* volume = SelectionVolumeOf(box);
  if (!volume) return -1;
  int n = 0;
  for (int i = 0; i < crystal.screenAtomCount; ++i) {
    const SAtom& s = crystal.screenAtoms[i];
    if (s.drawingState == kDrawCut || s.drawingState == kDrawHidden || !(s.atom.occupancy > 0)) continue;
    TVector v(s.atom.x, s.atom.y, s.atom.z, 0);
    crystal.ConvertFromRelativeABCCoordinatesToXYZCoordinates(v);
    FPoint3D p(v.x, v.y, v.z);
    n += volume->IsInside(p, false);
  }
  return n;
}

int ShownAtoms(const TCrystal& crystal) {
  int n = 0;
  for (int i = 0; i < crystal.screenAtomCount; ++i) {
    const SAtom& s = crystal.screenAtoms[i];
    n += s.drawingState != kDrawCut && s.drawingState != kDrawHidden && s.atom.occupancy > 0;
  }
  return n;
}

class PasteAfterEdits : public windowcore::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // As the program installs them: the tools' shapes, and the box as the
    // volume that the crystal's cut, dim and select commands test atoms with.
    InstallSelectionShapes();
    SetSelectionVolumeOf([](T3DSelection* s) -> TSelectionVolume* { return s; });
    SetMovieRecorderMaker([this](const QString&, int) { return std::make_unique<FakeRecorder>(log); });
    SetCreateMovieDialogRunner([](QWidget*, QStringList& checked) {
      checked << QStringLiteral("rotateX");
      return true;
    });
  }
  void TearDown() override {
    SetSelectionVolumeOf(nullptr);
    SetMovieRecorderMaker(nullptr);
    SetCreateMovieDialogRunner(nullptr);
    gClipBoard->AddObjectToClipBoard(nullptr);  // empties it
    WindowTest::TearDown();
  }
  // A box drawn with the 3D rectangle tool from a to b; the window repaints
  // as it does for the user.
  void Box(TCrystalDrawingArea* area, QPoint a, QPoint b) {
    Tool(26);
    DragThrough(area, {a, (a + b) / 2, b});
    Settle(area);
  }
  static void Settle(QWidget* w) {
    w->repaint();
    for (int i = 0; i < 3; ++i) QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  RecorderLog log;
};

TEST_F(PasteAfterEdits, ThePastedCrystalHoldsTheAtomsTheSourceShows) {
  if (QGuiApplication::platformName() == QLatin1String("offscreen")) GTEST_SKIP() << "needs a display";
  auto copper = crystaltest::MakeCrystal({3.615, 3.615, 3.615, 90, 90, 90}, 225, {{29, 0, 0, 0}});
  copper->SetName(QStringLiteral("Cu"));
  TCrystalWindow* w = Open(std::move(copper), QStringLiteral("/d/Cu.cif"));
  w->resize(640, 560);
  w->show();
  ASSERT_TRUE(WaitExposed(w));
  gFrontWindow = w;
  TCrystalDrawingArea* area = w->crystalArea;
  ASSERT_NE(area, nullptr);
  const QPoint m = area->rect().center();
  const int before = ShownAtoms(*w->crystal);
  ASSERT_GT(before, 10);

  // Cut inside a box over the middle of the crystal.
  Box(area, m + QPoint(-60, -50), m + QPoint(60, 50));
  ASSERT_TRUE(area->current3DSelection) << "the drag made no box";
  ASSERT_TRUE(area->current3DSelection->IsDefined());
  const int inFirst = ShownAtomsInside(*w->crystal, area);
  ASSERT_GT(inFirst, 0) << "the box holds no atom: the cut would test nothing";
  ASSERT_LT(inFirst, before);
  w->doCommandCutAtomsInsideSelection();
  Settle(area);
  const int afterCut = ShownAtoms(*w->crystal);
  ASSERT_EQ(afterCut, before - inFirst) << "the cut takes exactly the atoms inside the box";

  // Dim inside a second box, then select the visible atoms inside it.
  // It takes the left column's upper atoms, beside the cut ones.
  Box(area, m + QPoint(-170, -170), m + QPoint(-20, 20));
  ASSERT_TRUE(area->current3DSelection) << "the drag made no second box";
  ASSERT_GT(ShownAtomsInside(*w->crystal, area), 0) << "the second box holds no shown atom";
  w->doCommandDimAtomsInSelection();
  w->doCommandSelectAll();
  Settle(area);
  int selected = 0;
  for (int i = 0; i < w->crystal->screenAtomCount; ++i) selected += w->crystal->screenAtoms[i].drawingState == kDrawSelected;
  EXPECT_GT(selected, 0) << "Select Visible Atoms took none inside the box";

  // A movie of the source.
  ScriptedMessages().fileAnswers.push_back(QStringLiteral("/tmp/quarvel-paste-movie.mpg"));
  w->doCommandCreateMovie();
  ASSERT_TRUE(w->recording);
  for (int guard = 0; w->recording && guard < 1000; ++guard) w->recordNextVideoFrame();
  ASSERT_FALSE(w->recording);
  const int shown = ShownAtoms(*w->crystal);
  ASSERT_GT(shown, 0);

  // Copy, then Paste Crystal as New.
  w->doCommandCopy();
  ASSERT_FALSE(gClipBoard->IsEmpty());
  auto* clip = static_cast<TCrystal*>(gClipBoard->ClipObject());
  EXPECT_GT(clip->numBasisAtoms, 0);
  EXPECT_GT(ShownAtoms(*clip), 0) << "the clipboard copy holds no atom";
  const QList<TWindow*> windowsBefore = qWindowList;
  w->doCommandPaste();
  TCrystalWindow* pasted = nullptr;
  for (TWindow* x : qWindowList)
    if (!windowsBefore.contains(x)) pasted = qobject_cast<TCrystalWindow*>(x);
  ASSERT_NE(pasted, nullptr);
  ASSERT_NE(pasted->crystal, nullptr);
  EXPECT_GT(pasted->crystal->numBasisAtoms, 0);
  EXPECT_EQ(ShownAtoms(*pasted->crystal), shown) << "the pasted crystal differs from what the source shows";
  pasted->crystal->modified = false;
  delete pasted;
}

}  // namespace
