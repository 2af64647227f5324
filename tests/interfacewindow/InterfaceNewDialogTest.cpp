// The new-interface dialog: the crystals it offers, the record it opens with,
// the orientation-relationship check, the four-index notation of hexagonal
// crystals, what OK stores and what it refuses, and its fit on a low screen.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QStyle>
#include <QStyleOptionFrame>
#include <cmath>

#include "interfacewindow/InterfaceDialogFields.h"
#include "interfacewindow/TCreateNewInterfaceDialog.h"
#include "interfacewindow/TEditInterfaceDialog.h"
#include "tests/interfacewindow/InterfaceDialogTestSupport.h"

using namespace interfacedialogtest;

namespace {

const QString kNotPossible = QString::fromUtf8(interfacedialog::kRelationshipNotPossible);

class NewInterfaceDialog : public CrystalWindows {};

// Sets plane and direction fields of one crystal ("A" or "B") without typing.
void Set(QDialog& d, const char* crystal, const char* kind, std::initializer_list<const char*> texts) {
  const char* suffixes = std::string(kind) == "Plane" ? "HKL" : "UVW";
  int i = 0;
  for (const char* t : texts) {
    const QString name = QStringLiteral("crystal%1_%2%3").arg(crystal, kind).arg(QChar(suffixes[i++]));
    auto* edit = d.findChild<QLineEdit*>(name);
    ASSERT_NE(edit, nullptr) << name.toStdString();
    edit->setText(QString::fromLatin1(t));
  }
}

TEST_F(NewInterfaceDialog, ItOffersTheCrystalWindowsOldestFirst) {
  TCrystal* si = Open(Silicon());
  TCrystal* ge = Open(Germanium());
  TInterfaceRecord r;
  TCreateNewInterfaceDialog dialog(&r, nullptr);
  EXPECT_EQ(dialog.windowTitle(), "Create New Interface");
  EXPECT_EQ(dialog.size(), QSize(758, 441));
  for (const char* list : {"chooseCrystalA", "chooseCrystalB"}) {
    auto* combo = Child<QComboBox>(dialog, list);
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(0), "Si");  // the title as shown, no "[*]"
    EXPECT_EQ(combo->itemText(1), "Ge");
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_GE(combo->minimumWidth(), 240);
  }
  // Both start as the oldest window's crystal.
  EXPECT_EQ(r.crystalA, si);
  EXPECT_EQ(r.crystalB, si);
  EXPECT_EQ(Child<QLabel>(dialog, "nameA")->text(), "Si");
  EXPECT_EQ(Child<QLabel>(dialog, "nameB")->text(), "Si");
  for (const char* button : {"interfaceIsRelativeToA", "zoneAxisIsRelativeToA"})
    EXPECT_EQ(Child<QRadioButton>(dialog, button)->text(), "Relative to: Si");
  // A fresh record shows its defaults; the axis/angle fields keep the form's.
  const struct {
    const char* field;
    const char* text;
  } shown[] = {{"crystalA_PlaneH", "1"},     {"crystalA_PlaneK", "0"},     {"crystalA_PlaneL", "0"},
               {"crystalB_PlaneH", "1"},     {"crystalA_DirectionU", "0"}, {"crystalA_DirectionV", "1"},
               {"crystalA_DirectionW", "0"}, {"crystalB_DirectionV", "1"}, {"rotationAxisL", "1"},
               {"rotationAngle", "0"},       {"interfaceH", "0"},          {"interfaceK", "1"},
               {"zoneAxisWL", "1"},          {"rotationCrystalA", "0"},    {"rotationCrystalB", "0"},
               {"interfaceWidth", "50"},     {"interfaceHeight", "50"},    {"minDistance", "1.5"}};
  for (const auto& s : shown) EXPECT_EQ(Text(dialog, s.field), s.text) << s.field;
  // Cubic crystals: no four-index notation anywhere.
  for (const char* hidden : {"labelT", "crystalA_DirectionT", "crystalB_DirectionT", "zoneAxisT", "fourIndexA",
                             "fourIndexB", "fourIndexAB"})
    EXPECT_FALSE(ShownIn(dialog, hidden)) << hidden;

  // B = Ge, OK: the record takes both crystals.
  Child<QComboBox>(dialog, "chooseCrystalB")->setCurrentIndex(1);
  EXPECT_EQ(Child<QLabel>(dialog, "nameB")->text(), "Ge");
  EXPECT_EQ(Child<QRadioButton>(dialog, "zoneAxisIsRelativeToB")->text(), "Relative to: Ge");
  EXPECT_EQ(r.crystalB, si);  // only OK sets the record's crystals
  dialog.show();
  PressOk(dialog);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(r.crystalA, si);
  EXPECT_EQ(r.crystalB, ge);
  EXPECT_TRUE(ScriptedMessages().messages().empty());
}

// Cubic A = B, plane (1 0 0) both; the normal-direction angles of A and B must
// agree within 0.1 degree. B's direction [x 1 0] makes 90 - atan(x) degrees.
TEST_F(NewInterfaceDialog, TheOrientationRelationshipIsChecked) {
  Open(Silicon());
  auto tangent = [](double degrees) {
    // The float the field reads, nudged so that its angle is not below `degrees`.
    float x = float(std::tan(degrees * M_PI / 180));
    while (std::atan(double(x)) * 180 / M_PI < degrees + 1e-9) x = std::nextafter(x, 1.0f);
    return QString::number(double(x), 'g', 9);
  };
  const struct {
    QString directionA, directionB;
    bool passes;
  } cases[] = {
      {"0 1 0", "0 1 0", true},
      {"1 0 0", "0 1 0", false},  // 0 against 90 degrees
      {"0 1 0", "0 0 1", true},   // 90 and 90
      {"0 1 0", tangent(0.1) + " 1 0", false},
      {"0 1 0", tangent(0.09) + " 1 0", true},
      {"0 0 0", "0 1 0", false},  // no angle at all
  };
  for (const auto& c : cases) {
    SCOPED_TRACE((c.directionA + " / " + c.directionB).toStdString());
    ScriptedMessages().clear();
    TInterfaceRecord r;
    TCreateNewInterfaceDialog dialog(&r, nullptr);
    const QStringList a = c.directionA.split(' '), b = c.directionB.split(' ');
    for (int i = 0; i < 3; ++i) {
      Child<QLineEdit>(dialog, QStringLiteral("crystalA_Direction%1").arg(QChar("UVW"[i])).toLatin1())->setText(a[i]);
      Child<QLineEdit>(dialog, QStringLiteral("crystalB_Direction%1").arg(QChar("UVW"[i])).toLatin1())->setText(b[i]);
    }
    dialog.show();
    PressOk(dialog);
    EXPECT_EQ(dialog.result() == QDialog::Accepted, c.passes);
    EXPECT_EQ(dialog.isVisible(), !c.passes);  // a failed OK leaves it open
    if (c.passes) {
      EXPECT_TRUE(ScriptedMessages().messages().empty());
    } else {
      EXPECT_EQ(ScriptedMessages().messages(), std::vector<QString>{kNotPossible});
      // The record is written all the same.
      EXPECT_FLOAT_EQ(r.orientation.directionB.y, b[1].toFloat());
    }
  }
}

// What OK refuses: no crystal to build from, a zero zone axis, interface
// plane or rotation axis, a width or height not above 0. Each says why and
// keeps the dialog open.
TEST_F(NewInterfaceDialog, OkRefusesWhatCannotBuildAnInterface) {
  Open(Silicon());
  const struct {
    const char* field;
    const char* text;
    const char* message;
  } cases[] = {
      {"zoneAxisWL", "0", interfacedialog::kZeroZoneAxis},
      {"interfaceK", "0", interfacedialog::kZeroInterfacePlane},
      {"rotationAxisL", "0", interfacedialog::kZeroRotationAxis},  // typing selects axis/angle mode
      {"interfaceWidth", "0", interfacedialog::kBadSize},
      {"interfaceHeight", "-5", interfacedialog::kBadSize},
      {"interfaceWidth", "wide", interfacedialog::kBadSize},
      {"crystalA_PlaneH", "0", interfacedialog::kRelationshipNotPossible},  // a zero plane has no angle
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    ScriptedMessages().clear();
    TInterfaceRecord r;
    TCreateNewInterfaceDialog dialog(&r, nullptr);
    dialog.show();
    Type(dialog, c.field, c.text);
    PressOk(dialog);
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(ScriptedMessages().messages(), std::vector<QString>{QString::fromUtf8(c.message)});
    // Mended, the same dialog accepts.
    ScriptedMessages().clear();
    Type(dialog, c.field, std::string(c.field) == "crystalA_PlaneH" ? "1" : "2");
    PressOk(dialog);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(ScriptedMessages().messages().empty());
  }
}

TEST_F(NewInterfaceDialog, WithoutACrystalWindowThereIsNothingToBuildFrom) {
  TInterfaceRecord r;
  {
    TCreateNewInterfaceDialog dialog(&r, nullptr);
    EXPECT_EQ(Child<QComboBox>(dialog, "chooseCrystalA")->count(), 0);
    EXPECT_EQ(Child<QComboBox>(dialog, "chooseCrystalA")->currentIndex(), -1);
    dialog.show();
    PressOk(dialog);
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(r.crystalA, nullptr);
    EXPECT_EQ(r.crystalB, nullptr);
    EXPECT_EQ(ScriptedMessages().messages(),
              std::vector<QString>{QString::fromUtf8(interfacedialog::kNoCrystalWindow)});
  }
  // The command's run opens nothing and says so.
  ScriptedMessages().clear();
  EXPECT_EQ(OpenCrystalWindowCount(), 0);
  EXPECT_FALSE(RunNewInterfaceDialog(&r, nullptr));
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_EQ(ScriptedMessages().messages(), std::vector<QString>{QString::fromUtf8(interfacedialog::kNoCrystalWindow)});
}

TEST_F(NewInterfaceDialog, RunFillsTheRecordOnOk) {
  Open(Silicon());
  TCrystal* ge = Open(Germanium());
  EXPECT_EQ(OpenCrystalWindowCount(), 2);
  for (bool ok : {true, false}) {
    TInterfaceRecord r;
    QTimer::singleShot(0, [ok] {
      auto* dialog = qobject_cast<TCreateNewInterfaceDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      Child<QComboBox>(*dialog, "chooseCrystalB")->setCurrentIndex(1);
      Type(*dialog, "interfaceWidth", "30");
      Child<QDialogButtonBox>(*dialog, "buttonBox")->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
    });
    EXPECT_EQ(RunNewInterfaceDialog(&r, nullptr), ok);
    if (ok) {
      EXPECT_EQ(r.crystalB, ge);
      EXPECT_FLOAT_EQ(r.view.width, 30);
    }
  }
}

TEST_F(NewInterfaceDialog, OkStoresEveryFieldWithTheSignsOfTheRecord) {
  TCrystal* si = Open(Silicon());
  TInterfaceRecord r;
  TCreateNewInterfaceDialog dialog(&r, nullptr);
  Set(dialog, "A", "Plane", {"1", "1", "0"});
  Set(dialog, "B", "Plane", {"1", "1", "0"});
  Set(dialog, "A", "Direction", {"0", "0", "1"});
  Set(dialog, "B", "Direction", {"0", "0", "1"});
  Type(dialog, "interfaceL", "2");
  Type(dialog, "zoneAxisUH", "1");
  Type(dialog, "zoneAxisVK", "-1");
  Type(dialog, "zoneAxisWL", "0");
  Type(dialog, "rotationCrystalA", "10");
  Type(dialog, "rotationCrystalB", "10");  // clockwise: stored negated
  Type(dialog, "minDistance", "2.25");
  Type(dialog, "interfaceHeight", "35.5");
  Click(dialog, "interfaceIsRelativeToB");
  Click(dialog, "zoneAxisIsRelativeToB");
  Click(dialog, "zoneAxisIsHKL");
  Click(dialog, "drawPenetratingLattices");
  dialog.show();
  PressOk(dialog);
  ASSERT_EQ(dialog.result(), QDialog::Accepted);
  const TOrientationRecord& o = r.orientation;
  EXPECT_TRUE(o.specifyAsPlaneDirection);
  EXPECT_EQ(o.planeA, TVector(1, 1, 0));
  EXPECT_EQ(o.directionB, TVector(0, 0, 1));
  EXPECT_EQ(o.interfacePlane, TVector(0, 1, 2));
  EXPECT_EQ(o.zoneAxis, TVector(1, -1, 0));
  EXPECT_FALSE(o.interfaceIsRelativeToA);
  EXPECT_FALSE(o.zoneAxisIsRelativeToA);
  EXPECT_FALSE(o.zoneAxisIsUVW);
  EXPECT_TRUE(o.drawPenetratingLattices);
  EXPECT_FLOAT_EQ(o.rotationA, 10);
  EXPECT_FLOAT_EQ(o.rotationB, -10);
  EXPECT_FLOAT_EQ(r.minDistance, 2.25f);
  EXPECT_FLOAT_EQ(r.view.width, 50);
  EXPECT_FLOAT_EQ(r.view.height, 35.5f);
  EXPECT_FALSE(r.fourIndexA || r.fourIndexB || r.fourIndexZone);
  EXPECT_EQ(r.crystalA, si);

  // Axis/angle: 30 typed is stored as -30; the planes and directions stay.
  TInterfaceRecord axis;
  axis.orientation.planeA = TVector(1, 1, 1);
  TCreateNewInterfaceDialog second(&axis, nullptr);
  Set(second, "A", "Plane", {"2", "0", "0"});
  Type(second, "rotationAxisH", "1");
  EXPECT_TRUE(Child<QRadioButton>(second, "specifyAsAxisAngle")->isChecked());
  Type(second, "rotationAngle", "30");
  second.show();
  PressOk(second);
  ASSERT_EQ(second.result(), QDialog::Accepted);
  EXPECT_FALSE(axis.orientation.specifyAsPlaneDirection);
  EXPECT_EQ(axis.orientation.rotationAxis, TVector(1, 0, 1));
  EXPECT_FLOAT_EQ(axis.orientation.rotationAngle, -30);
  EXPECT_EQ(axis.orientation.planeA, TVector(1, 1, 1));
}

// Typing in a field of one mode selects that mode; W, plane and interface
// fields select nothing.
TEST_F(NewInterfaceDialog, TypingSelectsTheMode) {
  Open(Silicon());
  const struct {
    const char* field;
    bool startAxisAngle;
    bool endAxisAngle;
  } cases[] = {
      {"rotationAxisH", false, true}, {"rotationAxisK", false, true}, {"rotationAxisL", false, true},
      {"rotationAngle", false, true}, {"crystalA_DirectionU", true, false}, {"crystalA_DirectionV", true, false},
      {"crystalB_DirectionU", true, false}, {"crystalB_DirectionV", true, false}, {"zoneAxisUH", true, false},
      {"zoneAxisVK", true, false},    {"crystalA_DirectionW", true, true}, {"crystalA_PlaneH", true, true},
      {"interfaceH", true, true},     {"zoneAxisWL", true, true},   {"crystalA_DirectionW", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    TInterfaceRecord r;
    TCreateNewInterfaceDialog dialog(&r, nullptr);
    Child<QRadioButton>(dialog, c.startAxisAngle ? "specifyAsAxisAngle" : "specifyAsPlaneDirection")->setChecked(true);
    Type(dialog, c.field, "2");
    EXPECT_EQ(Child<QRadioButton>(dialog, "specifyAsAxisAngle")->isChecked(), c.endAxisAngle);
    EXPECT_NE(Child<QRadioButton>(dialog, "specifyAsPlaneDirection")->isChecked(), c.endAxisAngle);
  }
}

// Hexagonal A (= B): directions and the zone axis in four indices, stored in three.
TEST_F(NewInterfaceDialog, FourIndexNotationIsStoredInThreeIndices) {
  TCrystal* mg = Open(Magnesium());
  const struct {
    const char* u;
    const char* v;
    const char* t;  // what the T field shows
    TVector stored;
  } cases[] = {
      {"1", "0", "-1", TVector(2, 1, 0)},
      {"2", "-1", "-1", TVector(3, 0, 0)},
      {"1", "1", "-2", TVector(3, 3, 0)},
      {"1.5", "0", "0", TVector(3, 1.5, 0)},  // 1.5 is no integer for T, but OK reads it
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.u) + " " + c.v);
    TInterfaceRecord r;
    TCreateNewInterfaceDialog dialog(&r, nullptr);
    EXPECT_TRUE(ShownIn(dialog, "fourIndexA"));
    EXPECT_TRUE(ShownIn(dialog, "fourIndexB"));
    EXPECT_TRUE(ShownIn(dialog, "fourIndexAB"));
    EXPECT_FALSE(ShownIn(dialog, "crystalA_DirectionT"));
    Set(dialog, "A", "Plane", {"0", "0", "1"});
    Set(dialog, "B", "Plane", {"0", "0", "1"});
    Click(dialog, "fourIndexA");
    EXPECT_TRUE(r.fourIndexA);
    EXPECT_TRUE(ShownIn(dialog, "crystalA_DirectionT"));
    EXPECT_TRUE(ShownIn(dialog, "labelT"));
    EXPECT_FALSE(Child<QLineEdit>(dialog, "crystalA_DirectionT")->isEnabled());
    Type(dialog, "crystalA_DirectionU", c.u);
    Type(dialog, "crystalA_DirectionV", c.v);
    Type(dialog, "crystalA_DirectionW", "0");
    EXPECT_EQ(Text(dialog, "crystalA_DirectionT"), c.t);
    // B's direction in three indices: the same direction passes the check.
    Set(dialog, "B", "Direction", {"1", "0", "0"});
    dialog.show();
    PressOk(dialog);
    ASSERT_EQ(dialog.result(), QDialog::Accepted) << ScriptedMessages().messages().size();
    EXPECT_EQ(r.orientation.directionA, c.stored);
    EXPECT_EQ(r.orientation.directionA.t, 0);
    EXPECT_EQ(r.orientation.directionB, TVector(1, 0, 0));
    EXPECT_TRUE(r.fourIndexA);
    EXPECT_FALSE(r.fourIndexB);
    EXPECT_EQ(r.crystalA, mg);
  }
}

TEST_F(NewInterfaceDialog, TheZoneAxisInFourIndices) {
  Open(Magnesium());
  const struct {
    bool relativeToB;
    bool hkl;
    TVector stored;
  } cases[] = {
      {false, false, TVector(2, 1, 0)},
      {false, true, TVector(1, 0, 0)},  // (1 0 -1 0) as a plane normal keeps H K L
      {true, false, TVector(2, 1, 0)},
      {true, true, TVector(1, 0, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.relativeToB) + std::to_string(c.hkl));
    TInterfaceRecord r;
    TCreateNewInterfaceDialog dialog(&r, nullptr);
    if (c.relativeToB) {
      Click(dialog, "zoneAxisIsRelativeToB");
      Click(dialog, "fourIndexB");  // the zone box follows B's
      EXPECT_TRUE(ShownIn(dialog, "fourIndexAB"));
      EXPECT_TRUE(Child<QCheckBox>(dialog, "fourIndexAB")->isChecked());
      // B's direction [0 1 0] in four indices is [-1 2 0]: make it A's too.
      Type(dialog, "crystalB_DirectionU", "0");
      Type(dialog, "crystalB_DirectionV", "1");
      Set(dialog, "A", "Direction", {"1", "2", "0"});
    } else {
      Click(dialog, "fourIndexAB");
    }
    if (c.hkl) Click(dialog, "zoneAxisIsHKL");
    Type(dialog, "zoneAxisUH", "1");
    Type(dialog, "zoneAxisVK", "0");
    Type(dialog, "zoneAxisWL", "0");
    EXPECT_TRUE(ShownIn(dialog, "zoneAxisT"));
    EXPECT_EQ(Text(dialog, "zoneAxisT"), "-1");
    dialog.show();
    PressOk(dialog);
    ASSERT_EQ(dialog.result(), QDialog::Accepted) << ScriptedMessages().messages().size();
    EXPECT_EQ(r.orientation.zoneAxis, c.stored);
    EXPECT_EQ(r.orientation.zoneAxis.t, 0);
    EXPECT_TRUE(r.fourIndexZone);
    EXPECT_EQ(r.orientation.zoneAxisIsUVW, !c.hkl);
    if (c.relativeToB) EXPECT_EQ(r.orientation.directionB, TVector(1, 2, 0));
  }
}

// Choosing a crystal without hexagonal axes drops the notation of that side.
TEST_F(NewInterfaceDialog, ACubicCrystalChosenDropsTheFourIndices) {
  Open(Magnesium());
  Open(Silicon());
  TInterfaceRecord r;
  TCreateNewInterfaceDialog dialog(&r, nullptr);
  Click(dialog, "fourIndexA");
  Type(dialog, "crystalA_DirectionU", "1");  // [1 1 -2 0]
  ASSERT_EQ(Text(dialog, "crystalA_DirectionT"), "-2");
  ASSERT_TRUE(ShownIn(dialog, "zoneAxisT"));
  Child<QComboBox>(dialog, "chooseCrystalA")->setCurrentIndex(1);  // Si
  EXPECT_FALSE(ShownIn(dialog, "fourIndexA"));
  EXPECT_FALSE(Child<QCheckBox>(dialog, "fourIndexA")->isChecked());
  EXPECT_FALSE(ShownIn(dialog, "crystalA_DirectionT"));
  EXPECT_FALSE(ShownIn(dialog, "fourIndexAB"));
  EXPECT_FALSE(ShownIn(dialog, "zoneAxisT"));
  EXPECT_FALSE(ShownIn(dialog, "labelT"));
  // Si [1 0 0] against Mg: choose planes and directions that agree (90 degrees).
  Set(dialog, "A", "Direction", {"0", "1", "0"});
  Set(dialog, "B", "Plane", {"0", "0", "1"});
  Set(dialog, "B", "Direction", {"1", "0", "0"});
  dialog.show();
  PressOk(dialog);
  ASSERT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(r.orientation.directionA, TVector(0, 1, 0));
  EXPECT_FALSE(r.fourIndexA);
  EXPECT_FALSE(r.fourIndexZone);
  EXPECT_EQ(r.orientation.zoneAxis, TVector(0, 0, 1));
  // Back to Mg: the box shows again, unchecked.
  Child<QComboBox>(dialog, "chooseCrystalA")->setCurrentIndex(0);
  EXPECT_TRUE(ShownIn(dialog, "fourIndexA"));
  EXPECT_FALSE(Child<QCheckBox>(dialog, "fourIndexA")->isChecked());
}

TEST_F(NewInterfaceDialog, FitsALowScreen) {
  Open(Magnesium());
  TInterfaceRecord r;
  TCreateNewInterfaceDialog dialog(&r, nullptr);
  Click(dialog, "fourIndexA");
  Click(dialog, "fourIndexB");  // every notation widget in view
  ExpectFitsLowScreen(dialog);
}

}  // namespace

namespace {

// A record that was filled before shows its values: indices truncated toward
// zero, the user's signs for the angle and B's rotation.
TEST_F(NewInterfaceDialog, ItShowsAFilledRecord) {
  Open(Silicon());
  const struct {
    bool planeDirection;
    const char* field;
    const char* text;
  } cases[] = {
      {true, "crystalA_PlaneH", "1"},      // 1.5
      {true, "crystalA_PlaneK", "-1"},     // -1.7
      {true, "crystalA_PlaneL", "0"},      // -0.5, never "-0"
      {true, "crystalB_DirectionW", "3"},
      {true, "rotationAngle", "0"},        // the other mode keeps the form's text
      {true, "rotationAxisH", "0"},
      {false, "rotationAxisH", "1"},
      {false, "rotationAngle", "30"},      // stored -30
      {false, "crystalA_PlaneK", "0"},     // the form's plane (1 0 0)
      {false, "crystalA_DirectionW", "1"}, // the form's direction [0 0 1]
      {true, "rotationCrystalB", "10"},    // stored -10
      {true, "rotationCrystalA", "12.3456"},
      {true, "interfaceWidth", "42.5"},
      {true, "zoneAxisVK", "-2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    TInterfaceRecord r;
    r.orientation.specifyAsPlaneDirection = c.planeDirection;
    r.orientation.planeA = TVector(1.5, -1.7, -0.5);
    r.orientation.directionB = TVector(0, 1, 3);
    r.orientation.rotationAxis = TVector(1, 1, 0);
    r.orientation.rotationAngle = -30;
    r.orientation.rotationA = 12.3456f;
    r.orientation.rotationB = -10;
    r.orientation.zoneAxis = TVector(1, -2, 0);
    r.view.width = 42.5f;
    TCreateNewInterfaceDialog dialog(&r, nullptr);
    EXPECT_EQ(Text(dialog, c.field), c.text);
    EXPECT_EQ(Child<QRadioButton>(dialog, "specifyAsPlaneDirection")->isChecked(), true);  // the form's state
  }
}

// What the new dialog stores in three indices, the edit dialog shows and
// hands back unchanged, however often it is confirmed.
TEST_F(NewInterfaceDialog, EditKeepsWhatTheNewDialogStored) {
  Open(Magnesium());
  TInterfaceRecord r;
  {
    TCreateNewInterfaceDialog dialog(&r, nullptr);
    Set(dialog, "A", "Plane", {"0", "0", "1"});
    Set(dialog, "B", "Plane", {"0", "0", "1"});
    Click(dialog, "fourIndexA");
    Type(dialog, "crystalA_DirectionU", "1");
    Type(dialog, "crystalA_DirectionV", "0");
    Type(dialog, "crystalA_DirectionW", "0");
    Set(dialog, "B", "Direction", {"2", "1", "0"});
    Type(dialog, "zoneAxisUH", "1");
    Type(dialog, "zoneAxisVK", "0");
    Type(dialog, "zoneAxisWL", "0");
    dialog.show();
    PressOk(dialog);
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
  }
  ASSERT_EQ(r.orientation.directionA, TVector(2, 1, 0));
  ASSERT_EQ(r.orientation.zoneAxis, TVector(2, 1, 0));
  ASSERT_TRUE(r.fourIndexA);
  for (int round = 0; round < 3; ++round) {
    TInterfaceRecord copy = r;
    TEditInterfaceDialog edit(&copy, nullptr);
    EXPECT_EQ(Text(edit, "crystalA_DirectionU"), "2");
    EXPECT_EQ(Text(edit, "zoneAxisUH"), "2");
    edit.show();
    PressOk(edit);
    ASSERT_EQ(edit.result(), QDialog::Accepted);
    EXPECT_EQ(copy.orientation.directionA, TVector(2, 1, 0));
    EXPECT_EQ(copy.orientation.zoneAxis, TVector(2, 1, 0));
    EXPECT_EQ(copy.orientation.directionA.t, 0);
    r = copy;
  }
}

}  // namespace

namespace {

// A hexagonal crystal chosen after opening has its notation switches too.
TEST_F(NewInterfaceDialog, AHexagonalCrystalChosenLaterTakesFourIndices) {
  Open(Silicon());
  TCrystal* mg = Open(Magnesium());
  TInterfaceRecord r;
  TCreateNewInterfaceDialog dialog(&r, nullptr);
  ASSERT_FALSE(ShownIn(dialog, "fourIndexA"));
  Child<QComboBox>(dialog, "chooseCrystalA")->setCurrentIndex(1);
  Child<QComboBox>(dialog, "chooseCrystalB")->setCurrentIndex(1);
  EXPECT_TRUE(ShownIn(dialog, "fourIndexA"));
  EXPECT_TRUE(ShownIn(dialog, "fourIndexB"));
  EXPECT_TRUE(ShownIn(dialog, "fourIndexAB"));  // the zone is given in A's indices
  Click(dialog, "fourIndexA");
  EXPECT_TRUE(ShownIn(dialog, "crystalA_DirectionT"));
  EXPECT_TRUE(ShownIn(dialog, "zoneAxisT"));
  Type(dialog, "crystalA_DirectionU", "2");
  Type(dialog, "crystalA_DirectionV", "-1");
  EXPECT_EQ(Text(dialog, "crystalA_DirectionT"), "-1");
  Set(dialog, "A", "Plane", {"0", "0", "1"});
  Set(dialog, "B", "Plane", {"0", "0", "1"});
  Set(dialog, "B", "Direction", {"1", "0", "0"});
  dialog.show();
  PressOk(dialog);
  ASSERT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(r.crystalA, mg);
  EXPECT_EQ(r.orientation.directionA, TVector(3, 0, 0));
  EXPECT_TRUE(r.fourIndexA);
}

}  // namespace

namespace {

// The room a line edit gives its text: its width less the frame and the
// edit's own margins.
int TextRoom(QLineEdit* edit) {
  QStyleOptionFrame option;
  option.initFrom(edit);
  option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
  const QRect r = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
  const QMargins m = edit->textMargins();
  return r.width() - m.left() - m.right() - 4;  // the edit keeps 2 pixels each side
}

// The angle of the axis-angle pair and the overlap distance show their whole
// text, at the form's size and fitted to a low screen.
TEST_F(NewInterfaceDialog, AngleAndDistanceShowTheirWholeText) {
  Open(Silicon());
  Open(Germanium());
  TInterfaceRecord r;
  TCreateNewInterfaceDialog dialog(&r, nullptr);
  Click(dialog, "specifyAsAxisAngle");
  const struct {
    const char* field;
    const char* text;
  } fields[] = {{"rotationAngle", "-38.9424"}, {"rotationAngle", "-109.471"}, {"minDistance", "1.5"},
                {"minDistance", "2.55618"}};
  for (QSize size : {dialog.size(), QSize(560, 300)}) {
    dialog.resize(size);
    dialog.show();
    QCoreApplication::processEvents();
    for (const auto& f : fields) {
      auto* edit = Child<QLineEdit>(dialog, f.field);
      ASSERT_NE(edit, nullptr);
      edit->setText(QString::fromLatin1(f.text));
      EXPECT_GE(TextRoom(edit), edit->fontMetrics().horizontalAdvance(edit->text()))
          << f.field << " " << f.text << " at " << dialog.width() << "x" << dialog.height();
    }
    dialog.grab().save(QStringLiteral("new-interface-%1.png").arg(size.width()));
    dialog.hide();
  }
}

}  // namespace
