// A structure file's microscope reaches the patterns of its crystal window;
// the SAD pattern command is on, the others wait, disabled with their tip,
// for their dialogs.
#include <gtest/gtest.h>

#include <QAction>
#include <QFileOpenEvent>
#include <QMenu>
#include <QTemporaryDir>
#include <memory>

#include "app/SharedMenus.h"
#include "app/TQuarvelApplication.h"
#include "crystal/TCrystal.h"
#include "crystal/TMicroscope.h"
#include "crystalwindow/TCrystalWindow.h"
#include "diffraction/TRecipLattice.h"
#include "tests/common/TestSupport.h"

namespace {

// Relativistic electron wavelength (A) at 120 kV: h / sqrt(2 m0 e V (1 + e V / 2 m0 c^2)).
constexpr double kLambda120kV = 0.033492;

TEST(PatternCommands, AStructureFileAt120kVGivesItsPatternsThe120kVWavelength) {
  QTemporaryDir dir;
  QString path = dir.filePath("si120.at");
  {
    // Written by the program itself: silicon with a 120 kV microscope.
    ASSERT_TRUE(gTheApp->loadFile(TestDataDir("crystal") + "/silicon.at"));
    auto* source = qobject_cast<TCrystalWindow*>(gFrontWindow);
    ASSERT_NE(source, nullptr);
    TMicroscope microscope = source->crystal->Microscope();
    microscope.SetVoltage(120);
    source->crystal->SetMicroscope(microscope);
    ASSERT_TRUE(source->crystal->SaveAsStructureFile(path));
    source->crystal->modified = false;
    source->CloseWindow();
  }
  // Opened the way the command line and the desktop open files.
  QCoreApplication::postEvent(gTheApp, new QFileOpenEvent(path));
  QCoreApplication::processEvents();
  auto* window = qobject_cast<TCrystalWindow*>(gFrontWindow);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->windowTitle(), "si120");
  for (int kind : {0, 1, 2}) {
    std::unique_ptr<TRecipLattice> lattice(window->patternLattice(kind));
    ASSERT_TRUE(lattice) << kind;
    EXPECT_NEAR(lattice->mWavelength, kLambda120kV, 1e-4 * kLambda120kV) << kind;
  }
  // The pattern commands have their dialogs and window.
  window->SetMenuItems();
  for (const char* name :
       {"actionKinematical_SAD_Pattern", "actionPowder_Diffraction_Pattern", "actionKinematical_CBED_Pattern"}) {
    QAction* action = FindSharedAction(name);
    ASSERT_NE(action, nullptr) << name;
    EXPECT_TRUE(action->isEnabled()) << name;
    EXPECT_TRUE(action->statusTip().isEmpty()) << name;
  }
  window->crystal->modified = false;
  window->CloseWindow();
}

}  // namespace

#include <QApplication>
#include <QTimer>

#include "diffraction/TMatrixPrecipitateDialog.h"
#include "diffraction/TMatrixPrecipitateWindow.h"

namespace {

// Commands > Matrix / Precipitate Diffraction... in the crystal window's menu
// opens the orientation dialog over the window, then on OK the pattern window.
TEST(PatternCommands, TheMatrixPrecipitateMenuItemOpensTheDialogThenThePatternWindow) {
  ASSERT_TRUE(gTheApp->loadFile(TestDataDir("crystal") + "/silicon.at"));
  auto* window = qobject_cast<TCrystalWindow*>(gFrontWindow);
  ASSERT_NE(window, nullptr);
  window->SetMenuItems();
  QAction* action = FindSharedAction("actionCreate_Precipitate");
  ASSERT_NE(action, nullptr);
  EXPECT_TRUE(action->isEnabled());
  QWidget* dialogParent = nullptr;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<TMatrixPrecipitateDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    dialogParent = dialog->parentWidget();
    dialog->accept();
  });
  action->trigger();
  EXPECT_EQ(dialogParent, window);
  auto* made = dynamic_cast<TMatrixPrecipitateWindow*>(gFrontWindow);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->windowTitle(), "Matrix silicon - Precipitate silicon");
  made->CloseWindow();
  window->crystal->modified = false;
  window->CloseWindow();
}

}  // namespace
