// The crystal window's view commands with their dialogs: "Draw Crystal...",
// "Extend Crystal...", "Number of Unit Cells To View..." and "Change Bounding
// Volume", each driven as a user would and checked on the crystal.
#include <QApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>
#include <functional>

#include "dialogs/TChangeBoundingVolumeDialog.h"
#include "dialogs/TExtendCrystalDialog.h"
#include "dialogs/TNumberOfUnitCellsDialog.h"
#include "dialogs/TViewCrystalDialog.h"
#include "tests/crystalwindow/CrystalWindowTestFixture.h"

using namespace crystalwindowtest;

namespace {

// Acts on the first visible dialog of type D once the command's modal run
// shows it; `seen` tells whether it did.
template <class D>
class WhenShown {
 public:
  // Must be built before the command, which blocks while its dialog is open; the timer then ticks
  // inside the dialog's event loop and runs the action there. The callback captures this object,
  // so it has to stay in scope until the command returns.
  explicit WhenShown(std::function<void(D&)> act) : act_(std::move(act)) {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<D*>(w); d && d->isVisible()) {
          // Stopped before acting, so an action that runs events of its own, such as a message, is
          // not started a second time.
          timer_.stop();
          seen = true;
          act_(*d);
          return;
        }
    });
    timer_.start();
  }
  bool seen = false;

 private:
  std::function<void(D&)> act_;
  QTimer timer_;
};

QLineEdit* Field(QWidget& d, const char* name) { return d.findChild<QLineEdit*>(name); }

// Replaces the text as typing would, through the field's validator.
void Retype(QLineEdit* field, const QString& text) {
  // Each character goes in by itself, so the validator judges every intermediate text as it does
  // for a typist. An empty text just leaves the field empty, which the tests use for missing
  // counts.
  field->selectAll();
  field->del();
  for (QChar c : text) field->insert(QString(c));
}

// Magnesium on hexagonal axes: a = 3.2094 A, c = 5.2107 A, gamma = 120 deg.
std::unique_ptr<TCrystal> Magnesium() {
  // One listed atom is enough: the symmetry of space group 194 supplies the second atom of the
  // hexagonal close-packed cell.
  auto crystal = crystaltest::MakeCrystal({3.2094, 3.2094, 5.2107, 90, 90, 120}, 194, {{12, 1.0 / 3, 2.0 / 3, 0.25}});
  crystal->hexagonalAxes = true;
  return crystal;
}

class ViewDialogCommands : public CrystalWindowTest {};

TEST_F(ViewDialogCommands, DrawCrystalKeepsAHexagonalDirectionWithoutWholeFourIndices) {
  TCrystalWindow* w = Open(Magnesium());
  {
    WhenShown<TViewCrystalDialog> user([](TViewCrystalDialog& d) {
      Retype(Field(d, "viewUH"), "2");
      Retype(Field(d, "viewVK"), "0");
      // In three-index notation this field holds the last index, so the direction typed is [2 0
      // 1]. After the switch to four indices it holds the third, dependent index and viewWL takes
      // over the last one.
      Retype(Field(d, "viewTI"), "1");
      Retype(Field(d, "viewNumCellsA"), "2");
      d.findChild<QRadioButton*>("fourIndexNotation")->click();
      // From [U V W] the four indices are u = (2U - V) / 3, v = (2V - U) / 3, t = -(u + v) and w =
      // W. For [2 0 1] that is 4/3, -2/3, -2/3 and 1.
      EXPECT_EQ(Field(d, "viewUH")->text(), "1.33333");
      EXPECT_EQ(Field(d, "viewVK")->text(), "-0.666667");
      EXPECT_EQ(Field(d, "viewTI")->text(), "-0.666667");
      EXPECT_EQ(Field(d, "viewWL")->text(), "1");
      d.accept();
    });
    w->doCommandDrawCrystal();
    EXPECT_TRUE(user.seen);
  }
  EXPECT_TRUE(w->viewRecord.useFourIndex);
  // The record keeps the direction in three indices, whichever notation the dialog shows.
  EXPECT_EQ(w->viewRecord.direction, TVector(2, 0, 1));
  EXPECT_EQ(w->crystal->na, 2);
  EXPECT_EQ(w->crystal->ViewingDirection(), TVector(2, 0, 1));

  // Opened again in four indices and accepted unedited, the direction stays.
  {
    WhenShown<TViewCrystalDialog> user([](TViewCrystalDialog& d) {
      EXPECT_EQ(Field(d, "viewUH")->text(), "1.33333");
      EXPECT_EQ(Field(d, "viewNumCellsA")->text(), "2");
      d.accept();
    });
    w->doCommandDrawCrystal();
    EXPECT_TRUE(user.seen);
  }
  // Rebuilding the direction from the printed text would give u - t = 1.33333 + 0.666667 =
  // 1.999997, not 2. Accepting without an edit must therefore not let the rounding creep in.
  EXPECT_EQ(w->viewRecord.direction, TVector(2, 0, 1));
  EXPECT_EQ(w->crystal->ViewingDirection(), TVector(2, 0, 1));
}

TEST_F(ViewDialogCommands, DrawCrystalCancelledLeavesTheCrystalAsDrawn) {
  TCrystalWindow* w = Open(Magnesium());
  const TVector before = w->crystal->ViewingDirection();
  WhenShown<TViewCrystalDialog> user([](TViewCrystalDialog& d) {
    // Edited but then rejected, so the crystal must still show one cell along b.
    Retype(Field(d, "viewNumCellsB"), "3");
    d.findChild<QRadioButton*>("fourIndexNotation")->click();
    d.reject();
  });
  w->doCommandDrawCrystal();
  EXPECT_TRUE(user.seen);
  EXPECT_EQ(w->crystal->nb, 1);
  EXPECT_EQ(w->crystal->ViewingDirection(), before);
  EXPECT_TRUE(w->viewRecord.useFourIndex) << "the notation switch outlasts Cancel";
}

TEST_F(ViewDialogCommands, ExtendRefusesAnEmptyCountAndBuildsTheSupercell) {
  TCrystalWindow* w = Open(Silicon());
  WhenShown<TExtendCrystalDialog> user([](TExtendCrystalDialog& d) {
    for (const char* name : {"numCellsA", "numCellsB", "numCellsC"}) EXPECT_EQ(Field(d, name)->text(), "2");
    // The refused accept leaves the dialog open and accounts for the single message counted after
    // the command. The second accept, with 1 x 2 x 2 cells, must add none.
    Retype(Field(d, "numCellsA"), "");
    d.accept();
    EXPECT_TRUE(d.isVisible()) << "an empty count is refused";
    Retype(Field(d, "numCellsA"), "1");
    d.accept();
  });
  w->doCommandExtendCrystal();
  EXPECT_TRUE(user.seen);
  EXPECT_EQ(messages.messages().size(), 1u);
  EXPECT_NEAR(w->crystal->a, kSiliconA, 1e-9);
  EXPECT_NEAR(w->crystal->b, 2 * kSiliconA, 1e-9);
  EXPECT_NEAR(w->crystal->c, 2 * kSiliconA, 1e-9);
  // Four silicon cells of 8 atoms each give 32 basis atoms in the new cell.
  EXPECT_EQ(w->crystal->numBasisAtoms, 8 * 4);
  // The nearest neighbours stay a sqrt(3) / 4 apart across the new cell.
  EXPECT_NEAR(NearestDistance(*w->crystal), kSiliconA * std::sqrt(3.0) / 4, 1e-4);

  // The first helper is still in scope, but its timer stopped when it acted, so only this one
  // answers the second dialog.
  WhenShown<TExtendCrystalDialog> cancel([](TExtendCrystalDialog& d) { d.reject(); });
  // Two cells are drawn beforehand so that the return to one cell after Cancel can be seen.
  w->crystal->CreateView(2, 1, 1);
  w->doCommandExtendCrystal();
  EXPECT_TRUE(cancel.seen);
  EXPECT_EQ(w->crystal->numBasisAtoms, 8 * 4);
  EXPECT_EQ(w->crystal->na, 1) << "one cell is drawn again";
}

TEST_F(ViewDialogCommands, NumberOfUnitCellsStartsAtTheDrawnBlock) {
  TCrystalWindow* w = Open(SimpleCubic(29, 3.61));
  // The drawn block is 3 x 1 x 2, and the dialog has to open with these counts.
  w->crystal->CreateView(3, 1, 2);
  {
    // An emptied field is read as one cell: nothing changes, nothing is rebuilt
    // (a rebuild would refit the scale).
    WhenShown<TNumberOfUnitCellsDialog> user([w](TNumberOfUnitCellsDialog& d) {
      // An arbitrary mark, set while the dialog is already open; it survives only if accepting
      // does not rebuild the view.
      w->crystal->scale = 1234.5f;
      EXPECT_EQ(Field(d, "numCellsA")->text(), "3");
      EXPECT_EQ(Field(d, "numCellsB")->text(), "1");
      EXPECT_EQ(Field(d, "numCellsC")->text(), "2");
      // The count along b is already 1, so reading the empty field as 1 leaves the block at 3 x 1
      // x 2.
      Retype(Field(d, "numCellsB"), "");
      d.accept();
    });
    w->doCommandDrawNumberOfUnitCells();
    EXPECT_TRUE(user.seen);
  }
  EXPECT_FLOAT_EQ(w->crystal->scale, 1234.5f);
  {
    WhenShown<TNumberOfUnitCellsDialog> user([](TNumberOfUnitCellsDialog& d) {
      for (const char* name : {"numCellsA", "numCellsB", "numCellsC"}) Retype(Field(d, name), "4");
      d.accept();
    });
    w->doCommandDrawNumberOfUnitCells();
    EXPECT_TRUE(user.seen);
  }
  EXPECT_EQ(w->crystal->na, 4);
  EXPECT_EQ(w->crystal->nb, 4);
  EXPECT_EQ(w->crystal->nc, 4);
}

TEST_F(ViewDialogCommands, BoundingVolumeTakesTheFactorsAndRefusesZero) {
  TCrystalWindow* w = Open(crystaltest::MakeCrystal({4.05, 4.05, 4.05, 90, 90, 90}, 225, {{13, 0, 0, 0}}));
  {
    WhenShown<TChangeBoundingVolumeDialog> user([](TChangeBoundingVolumeDialog& d) {
      // The dialog opens with a factor of 1.2 on the cell edge: 4.05 * 1.2 = 4.86.
      EXPECT_EQ(Field(d, "valueA")->text(), "4.86");
      Retype(Field(d, "scalingB"), "0");
      d.accept();
      EXPECT_TRUE(d.isVisible()) << "a factor of 0 is refused";
      // Typing a length replaces the refused factor of 0, since length and factor follow each
      // other. For a, 8.1 / 4.05 gives the factor 2 checked below.
      Retype(Field(d, "valueB"), "4.05");
      Retype(Field(d, "valueA"), "8.1");
      EXPECT_EQ(Field(d, "scalingA")->text(), "2");
      d.accept();
    });
    w->doCommandScaleUnitCellVolume();
    EXPECT_TRUE(user.seen);
  }
  EXPECT_EQ(messages.messages().size(), 1u);
  EXPECT_NEAR(w->crystal->a, 8.1, 1e-5);
  EXPECT_NEAR(w->crystal->b, 4.05, 1e-5);
  // The fields for c were not touched, so the proposed factor of 1.2 is applied to it.
  EXPECT_NEAR(w->crystal->c, 4.86, 1e-5);
  {
    WhenShown<TChangeBoundingVolumeDialog> user([](TChangeBoundingVolumeDialog& d) { d.reject(); });
    w->doCommandScaleUnitCellVolume();
    EXPECT_TRUE(user.seen);
  }
  EXPECT_NEAR(w->crystal->a, 8.1, 1e-5) << "Cancel changes nothing";
}

// Opening the second window puts it in front, which leaves the first one behind for all four
// commands.
TEST_F(ViewDialogCommands, OnlyTheFrontWindowOpensTheDialogs) {
  TCrystalWindow* behind = Open(Silicon());
  Open(Silicon());
  int opened = 0;
  QTimer closer;
  closer.setInterval(5);
  QObject::connect(&closer, &QTimer::timeout, [&opened] {
    // Any modal dialog that does appear is counted and rejected, so a command that wrongly opens
    // one fails the test instead of blocking it.
    if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
      ++opened;
      d->reject();
    }
  });
  closer.start();
  behind->doCommandDrawCrystal();
  behind->doCommandExtendCrystal();
  behind->doCommandDrawNumberOfUnitCells();
  behind->doCommandScaleUnitCellVolume();
  EXPECT_EQ(opened, 0);
  EXPECT_TRUE(messages.captured.empty());
}

}  // namespace
