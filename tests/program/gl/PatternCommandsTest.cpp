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
  // The SAD pattern has its window and dialog; the others wait for their
  // dialogs: disabled, with their tip.
  window->SetMenuItems();
  QAction* sad = FindSharedAction("actionKinematical_SAD_Pattern");
  ASSERT_NE(sad, nullptr);
  EXPECT_TRUE(sad->isEnabled());
  EXPECT_TRUE(sad->statusTip().isEmpty());
  for (const char* name : {"actionPowder_Diffraction_Pattern", "actionKinematical_CBED_Pattern"}) {
    QAction* action = FindSharedAction(name);
    ASSERT_NE(action, nullptr) << name;
    EXPECT_FALSE(action->isEnabled()) << name;
    EXPECT_EQ(action->statusTip(), "Needs the diffraction pattern windows, which this version does not have yet.");
  }
  window->crystal->modified = false;
  window->CloseWindow();
}

}  // namespace
