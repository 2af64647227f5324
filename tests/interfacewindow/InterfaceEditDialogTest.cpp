// The edit-interface dialog: what it shows of a record, that OK reads the
// shown three indices back unconverted, its signs, its checks, and its fit on
// a low screen.

#include <gtest/gtest.h>

#include "interfacewindow/InterfaceDialogFields.h"
#include "interfacewindow/TEditInterfaceDialog.h"
#include "tests/interfacewindow/InterfaceDialogTestSupport.h"

using namespace interfacedialogtest;

namespace {

// Owns the crystals that the records point to. The records hold raw pointers, so a record made by
// either helper is valid only while the fixture lives. The helpers return records by value, and
// each test changes its own copy before giving its address to a dialog.
struct EditFixture : ::testing::Test {
  std::unique_ptr<TCrystal> mg = Magnesium(), si = Silicon(), ge = Germanium();
  // What the new-interface dialog stores for hexagonal A = B, direction A
  // typed as [1 0 -1 0] and the zone as [1 0 -1 0] relative to A.
  TInterfaceRecord HexRecord() {
    TInterfaceRecord r;
    r.crystalA = r.crystalB = mg.get();
    r.orientation.planeA = r.orientation.planeB = TVector(0, 0, 1);
    // Four-index [u v t w] is stored as U = 2u + v and V = u + 2v, so [1 0 -1 0] becomes 2 1 0.
    // Direction B differs from A, but both lie at 90 degrees to the (0 0 1) normal, which is what
    // the relationship check compares.
    r.orientation.directionA = TVector(2, 1, 0);
    r.orientation.directionB = TVector(1, 0, 0);
    r.orientation.zoneAxis = TVector(2, 1, 0);
    r.orientation.interfacePlane = TVector(0, 0, 1);
    // These flags only remember the notation used for typing; the stored indices are three-index
    // values whatever the flags say.
    r.fourIndexA = true;
    r.fourIndexZone = true;
    return r;
  }
  // Sets the crystals alone and leaves the orientation at its defaults. The refusal cases rely on
  // those: plane (1 0 0), direction [0 1 0], interface plane (0 1 0) and zone [0 0 1].
  TInterfaceRecord SiGe() {
    TInterfaceRecord r;
    r.crystalA = si.get();
    r.crystalB = ge.get();
    return r;
  }
};

TEST_F(EditFixture, AFourIndexRecordKeepsItsStoredIndices) {
  TInterfaceRecord r = HexRecord();
  const TInterfaceRecord before = r;
  TEditInterfaceDialog dialog(&r, nullptr);
  EXPECT_EQ(dialog.windowTitle(), "Edit Interface");
  EXPECT_EQ(dialog.size(), QSize(815, 385));
  EXPECT_EQ(Text(dialog, "crystalA_DirectionU"), "2");
  EXPECT_EQ(Text(dialog, "crystalA_DirectionV"), "1");
  EXPECT_EQ(Text(dialog, "crystalA_DirectionW"), "0");
  // A's fourth index shows, fixed; B had none.
  EXPECT_TRUE(ShownIn(dialog, "crystalA_DirectionTI"));
  EXPECT_FALSE(Child<QLineEdit>(dialog, "crystalA_DirectionTI")->isEnabled());
  EXPECT_FALSE(ShownIn(dialog, "crystalB_DirectionTI"));
  EXPECT_TRUE(ShownIn(dialog, "zoneAxisTI"));
  EXPECT_FALSE(Child<QLineEdit>(dialog, "zoneAxisTI")->isEnabled());
  dialog.show();
  // The flags are still set while OK reads the fields. Converting 2 1 a second time would give 2x2
  // + 1 = 5 and 2 + 2x1 = 4, which is the result ruled out below.
  PressOk(dialog);
  ASSERT_EQ(dialog.result(), QDialog::Accepted);
  // Never [5 4 0]: the shown indices are the stored ones.
  EXPECT_EQ(r.orientation.directionA, TVector(2, 1, 0));
  EXPECT_EQ(r.orientation.directionA.t, 0);
  EXPECT_EQ(r.orientation.zoneAxis, TVector(2, 1, 0));
  EXPECT_EQ(r.orientation.zoneAxis.t, 0);
  EXPECT_EQ(r.fourIndexA, before.fourIndexA);
  EXPECT_EQ(r.fourIndexZone, before.fourIndexZone);
  EXPECT_EQ(r.crystalA, mg.get());

  // OK again on the result: still the same.
  TEditInterfaceDialog again(&r, nullptr);
  again.show();
  PressOk(again);
  EXPECT_EQ(r.orientation.directionA, TVector(2, 1, 0));
  EXPECT_EQ(r.orientation.zoneAxis, TVector(2, 1, 0));
}

TEST_F(EditFixture, TheZoneFourthIndexFollowsTheCrystalItIsGivenIn) {
  // A's and B's flags differ in each row, so looking at the wrong crystal gives the wrong answer.
  // The record's own fourIndexZone stays true throughout, yet two rows expect the field hidden:
  // visibility follows the crystal's flag, not the zone's.
  const struct {
    bool relativeToA, fourA, fourB, shown;
  } cases[] = {
      {true, true, false, true}, {true, false, true, false}, {false, false, true, true}, {false, true, false, false}};
  for (const auto& c : cases) {
    TInterfaceRecord r = HexRecord();
    r.orientation.zoneAxisIsRelativeToA = c.relativeToA;
    r.fourIndexA = c.fourA;
    r.fourIndexB = c.fourB;
    TEditInterfaceDialog dialog(&r, nullptr);
    // ShownIn asks for visibility relative to the dialog, so the dialog need not be shown. It is
    // also false for a name that does not exist.
    EXPECT_EQ(ShownIn(dialog, "zoneAxisTI"), c.shown);
    EXPECT_EQ(ShownIn(dialog, "crystalB_DirectionTI"), c.fourB);
    EXPECT_EQ(Child<QRadioButton>(dialog, "zoneAxisIsRelativeToB")->isChecked(), !c.relativeToA);
  }
}

TEST_F(EditFixture, ItShowsTheRecordWithTheSignsTheUserGave) {
  TInterfaceRecord r = SiGe();
  r.orientation.planeA = TVector(1.5, -1.7, 0);  // indices show truncated toward zero
  // Equals plane A once that is truncated to (1 -1 0). Both planes are then at 90 degrees to [1 1
  // 0] and OK passes; the untruncated (1.5 -1.7 0) would be at about 93.6 degrees.
  r.orientation.planeB = TVector(1, -1, 0);
  r.orientation.directionA = r.orientation.directionB = TVector(1, 1, 0);
  r.orientation.rotationA = 12.3456f;
  // B's rotation has opposite signs in record and field: -10 shows as 10, and OK negates it back
  // to -10.
  r.orientation.rotationB = -10;
  r.orientation.interfaceIsRelativeToA = false;
  r.orientation.zoneAxisIsUVW = false;
  r.orientation.drawPenetratingLattices = true;
  r.view.width = 30;
  r.view.height = 45.25f;
  r.minDistance = 2;
  TEditInterfaceDialog dialog(&r, nullptr);
  EXPECT_EQ(Child<QLabel>(dialog, "nameOfA")->text(), "Si");
  EXPECT_EQ(Child<QLabel>(dialog, "nameOfB")->text(), "Ge");
  for (const char* a : {"interfaceIsRelativeToA", "zoneAxisIsRelativeToA"})
    EXPECT_EQ(Child<QRadioButton>(dialog, a)->text(), "Relative to: Si");
  for (const char* b : {"interfaceIsRelativeToB", "zoneAxisIsRelativeToB"})
    EXPECT_EQ(Child<QRadioButton>(dialog, b)->text(), "Relative to: Ge");
  EXPECT_TRUE(Child<QRadioButton>(dialog, "interfaceIsRelativeToB")->isChecked());
  EXPECT_TRUE(Child<QRadioButton>(dialog, "zoneAxisIsHKL")->isChecked());
  EXPECT_TRUE(Child<QCheckBox>(dialog, "drawPenetratingLattices")->isChecked());
  const struct {
    const char* field;
    const char* text;
  } shown[] = {{"crystalA_PlaneH", "1"},      {"crystalA_PlaneK", "-1"},      {"rotationCrystalA", "12.35"},
               {"rotationCrystalB", "10"},    {"interfaceWidth", "30"},       {"interfaceHeight", "45.25"},
               {"minDistance", "2"},          {"rotationAngle", "0.00"},      {"rotationAxisL", "1"}};
  for (const auto& s : shown) EXPECT_EQ(Text(dialog, s.field), s.text) << s.field;
  dialog.show();
  PressOk(dialog);
  ASSERT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(r.orientation.planeA, TVector(1, -1, 0));
  // The angle was shown with two decimals, so confirming replaces 12.3456 by 12.35.
  EXPECT_FLOAT_EQ(r.orientation.rotationA, 12.35f);
  EXPECT_FLOAT_EQ(r.orientation.rotationB, -10);
  EXPECT_FALSE(r.orientation.interfaceIsRelativeToA);
  EXPECT_FALSE(r.orientation.zoneAxisIsUVW);
  EXPECT_TRUE(r.orientation.drawPenetratingLattices);
  EXPECT_FLOAT_EQ(r.view.height, 45.25f);
  EXPECT_FLOAT_EQ(r.minDistance, 2);
}

TEST_F(EditFixture, AnAxisAngleRecordOpensInItsMode) {
  TInterfaceRecord r = SiGe();
  r.orientation.specifyAsPlaneDirection = false;
  r.orientation.rotationAxis = TVector(1, 1, 1);
  r.orientation.rotationAngle = -30;
  r.orientation.planeA = TVector(1, 1, 0);
  r.orientation.directionA = TVector(0, 0, 1);  // against B's [0 1 0]: no relationship
  TEditInterfaceDialog dialog(&r, nullptr);
  EXPECT_TRUE(Child<QRadioButton>(dialog, "specifyAsAxisAngle")->isChecked());
  EXPECT_FALSE(Child<QRadioButton>(dialog, "specifyAsPlaneDirection")->isChecked());
  EXPECT_EQ(Text(dialog, "rotationAxisK"), "1");
  EXPECT_EQ(Text(dialog, "rotationAngle"), "30");
  // The other mode's fields keep the form's texts.
  EXPECT_EQ(Text(dialog, "crystalA_PlaneH"), "1");
  // The telling field: the record's plane is (1 1 0), so K would read 1 if the record were shown.
  EXPECT_EQ(Text(dialog, "crystalA_PlaneK"), "0");
  EXPECT_EQ(Text(dialog, "crystalA_DirectionW"), "1");
  EXPECT_EQ(Text(dialog, "crystalA_DirectionTI"), "0");
  EXPECT_TRUE(ShownIn(dialog, "crystalA_DirectionTI"));
  dialog.show();
  PressOk(dialog);  // no check in this mode
  ASSERT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_FLOAT_EQ(r.orientation.rotationAngle, -30);
  // The plane fields show 1 0 0 at this point, so a stored (1 1 0) proves that OK in axis/angle
  // mode does not write them back.
  EXPECT_EQ(r.orientation.planeA, TVector(1, 1, 0));
  EXPECT_EQ(r.orientation.directionA, TVector(0, 0, 1));

  // Planes/directions chosen: the form's planes (1 0 0) and directions [0 0 1]
  // are checked, and pass.
  TEditInterfaceDialog back(&r, nullptr);
  // Switching the mode makes the plane and direction fields count, so OK now overwrites the stored
  // (1 1 0) with the form's own values.
  Click(back, "specifyAsPlaneDirection");
  back.show();
  PressOk(back);
  ASSERT_EQ(back.result(), QDialog::Accepted);
  EXPECT_TRUE(r.orientation.specifyAsPlaneDirection);
  EXPECT_EQ(r.orientation.planeA, TVector(1, 0, 0));
  EXPECT_EQ(r.orientation.directionB, TVector(0, 0, 1));
}

TEST_F(EditFixture, OkRefusesWhatCannotBuildAnInterface) {
  // Each row changes one field of a record that would otherwise pass. Setting U to 1 turns B's
  // direction to 45 degrees from its plane normal against A's 90; a single 0 is enough for the
  // zone and the interface plane because their defaults have just one nonzero index.
  const struct {
    const char* field;
    const char* text;
    const char* message;
  } cases[] = {
      {"crystalB_DirectionU", "1", interfacedialog::kRelationshipNotPossible},  // [1 1 0] against [0 1 0]
      {"zoneAxisWL", "0", interfacedialog::kZeroZoneAxis},
      {"interfaceK", "0", interfacedialog::kZeroInterfacePlane},
      {"interfaceWidth", "-1", interfacedialog::kBadSize},
      {"interfaceHeight", "0", interfacedialog::kBadSize},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    // The message log is shared between dialogs. Clearing it lets the check below demand exactly
    // one message, that of this case.
    ScriptedMessages().clear();
    TInterfaceRecord r = SiGe();
    TEditInterfaceDialog dialog(&r, nullptr);
    dialog.show();
    Type(dialog, c.field, c.text);
    PressOk(dialog);
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(ScriptedMessages().messages(), std::vector<QString>{QString::fromUtf8(c.message)});
  }
  // A zero rotation axis in axis/angle mode.
  ScriptedMessages().clear();
  TInterfaceRecord r = SiGe();
  TEditInterfaceDialog dialog(&r, nullptr);
  // The planes and directions keep their default values, so the zero axis typed next is the reason
  // for the refusal.
  Click(dialog, "specifyAsAxisAngle");
  for (const char* f : {"rotationAxisH", "rotationAxisK", "rotationAxisL"}) Type(dialog, f, "0");
  dialog.show();
  PressOk(dialog);
  EXPECT_NE(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(ScriptedMessages().messages(), std::vector<QString>{QString::fromUtf8(interfacedialog::kZeroRotationAxis)});
}

TEST_F(EditFixture, RunRewritesTheRecordOnOkOnly) {
  for (bool ok : {true, false}) {
    TInterfaceRecord r = SiGe();
    // Queued before the blocking call below and run by the modal dialog's event loop. The lambda
    // captures ok by value, and a failed ASSERT in it leaves the lambda only, not the test.
    QTimer::singleShot(0, [ok] {
      auto* dialog = qobject_cast<TEditInterfaceDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      Type(*dialog, "rotationCrystalB", "5");
      Child<QDialogButtonBox>(*dialog, "buttonBox")->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
    });
    EXPECT_EQ(RunEditInterfaceDialog(&r, nullptr), ok);
    // The typed 5 is stored negated, as B's rotation is throughout.
    if (ok) EXPECT_FLOAT_EQ(r.orientation.rotationB, -5);
  }
}

TEST_F(EditFixture, FitsALowScreen) {
  TInterfaceRecord r = HexRecord();
  // HexRecord already marks A and the zone; with B marked too, all three fourth-index fields take
  // up room, which is the most crowded form to fit.
  r.fourIndexB = true;
  TEditInterfaceDialog dialog(&r, nullptr);
  ExpectFitsLowScreen(dialog);
}

}  // namespace
