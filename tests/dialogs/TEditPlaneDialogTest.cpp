// The plane dialog: indices, opacity, hide flags and colour go into the crystal
// at once; the plane is rebuilt only when shown and its indices changed.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QLabel>
#include <QSlider>
#include <QTest>

#include "app/TColorButton.h"
#include "dialogs/TEditPlaneDialog.h"
#include "tests/dialogs/EditorTestSupport.h"

using namespace editortest;

namespace {

template <class T>
T* Child(TEditPlaneDialog& dialog, const char* name) {
  T* w = dialog.findChild<T*>(name);
  EXPECT_TRUE(w) << name;
  return w;
}

// A marker the next CreatePlane overwrites: tells whether the plane was rebuilt.
constexpr short kUntouched = 99;

}  // namespace

TEST(TEditPlaneDialog, IndicesBuildThePlaneOthersDoNot) {
  auto crystal = SiteCrystal({{29, "", 0.5, 0, 0, 0}}, "Cu");
  crystal->planeHKL = TVector(0, 0, 0, 0);
  crystal->showPlane = true;
  TEditPlaneDialog dialog(crystal.get(), nullptr);
  EXPECT_EQ(dialog.windowTitle(), "Plane Control: Cu");
  // Laid out: every text shows whole.
  dialog.show();
  for (QLabel* label : dialog.findChildren<QLabel*>())
    EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text())) << label->text().toStdString();
  for (QCheckBox* box : dialog.findChildren<QCheckBox*>())
    EXPECT_GE(box->width(), box->sizeHint().width()) << box->text().toStdString();
  dialog.hide();
  EXPECT_EQ(Child<QLineEdit>(dialog, "planeH")->text(), "0");
  EXPECT_FALSE(crystal->plane);
  struct Step {
    const char* field;
    double h, k, l;
  } steps[] = {{"planeH", 1, 0, 0}, {"planeK", 1, 1, 0}, {"planeL", 1, 1, 1}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.field);
    crystal->planeVertexCount = kUntouched;
    Child<QLineEdit>(dialog, s.field)->setText("1");
    EXPECT_EQ(crystal->planeHKL.x, s.h);
    EXPECT_EQ(crystal->planeHKL.y, s.k);
    EXPECT_EQ(crystal->planeHKL.z, s.l);
    ASSERT_TRUE(crystal->plane);
    EXPECT_NE(crystal->planeVertexCount, kUntouched);  // rebuilt
  }
  // (111) through the middle of one cell cuts it in a hexagon.
  EXPECT_EQ(crystal->planeVertexCount, 6);
  crystal->planeVertexCount = kUntouched;
  Child<QSlider>(dialog, "opacity")->setValue(37);
  Child<QCheckBox>(dialog, "hideAtomsInside")->setChecked(true);
  Child<QLineEdit>(dialog, "planeL")->setText("1 ");  // the same index
  EXPECT_EQ(crystal->planeVertexCount, kUntouched);
  EXPECT_FLOAT_EQ(crystal->planeOpacity, 0.37f);
  EXPECT_TRUE(crystal->hideAtomsInside);
  // Off and on again: the same plane, not rebuilt.
  Child<QCheckBox>(dialog, "showPlane")->setChecked(false);
  EXPECT_FALSE(crystal->showPlane);
  EXPECT_TRUE(crystal->plane);
  Child<QCheckBox>(dialog, "showPlane")->setChecked(true);
  EXPECT_EQ(crystal->planeVertexCount, kUntouched);
  // Texts that are no whole numbers count as 0.
  Child<QLineEdit>(dialog, "planeH")->setText("x");
  EXPECT_EQ(crystal->planeHKL.x, 0);
  dialog.show();
  EXPECT_TRUE(dialog.grab().save(QDir::temp().filePath("quarvel-plane-dialog.png")));
}

TEST(TEditPlaneDialog, UpdateShowsTheCrystalAndChangesNothing) {
  auto crystal = SiteCrystal({{29, "", 0.5, 0, 0, 0}}, "Cu");
  TEditPlaneDialog dialog(crystal.get(), nullptr);
  crystal->planeOpacity = 0.5f;
  crystal->planeHKL = TVector(2, -1, 3, 0);
  crystal->hideAtomsOutside = true;
  crystal->showPlane = true;
  dialog.Update();
  EXPECT_EQ(Child<QSlider>(dialog, "opacity")->value(), 50);
  EXPECT_EQ(Child<QLineEdit>(dialog, "planeH")->text(), "2");
  EXPECT_EQ(Child<QLineEdit>(dialog, "planeK")->text(), "-1");
  EXPECT_EQ(Child<QLineEdit>(dialog, "planeL")->text(), "3");
  EXPECT_TRUE(Child<QCheckBox>(dialog, "hideAtomsOutside")->isChecked());
  EXPECT_TRUE(Child<QCheckBox>(dialog, "showPlane")->isChecked());
  EXPECT_FALSE(crystal->plane);  // refilling applied nothing
  EXPECT_FLOAT_EQ(crystal->planeOpacity, 0.5f);
}

TEST(TEditPlaneDialog, ColourButtonStoresTheChosenColour) {
  auto crystal = SiteCrystal({{29, "", 0.5, 0, 0, 0}}, "Cu");
  TEditPlaneDialog dialog(crystal.get(), nullptr);
  auto* button = Child<TColorButton>(dialog, "planeColor");
  EXPECT_EQ(button->color(), QColor(0, 0, 255));
  ScriptedMessages().colourAnswers = {QColor(255, 255, 0)};
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(crystal->planeColor.red, 65535);
  EXPECT_EQ(crystal->planeColor.green, 65535);
  EXPECT_EQ(crystal->planeColor.blue, 0);
  QTest::mouseClick(button, Qt::LeftButton);  // cancelled
  EXPECT_EQ(crystal->planeColor.red, 65535);
  EXPECT_EQ(ScriptedMessages().colourStarts.size(), 2u);
}
