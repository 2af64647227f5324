#pragma once
// Crystal windows for the tests of the window core: made from known crystals,
// deleted at the end of the test, with the shared "New Interface..." action and
// a tool palette present.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <memory>
#include <vector>

#include "app/TToolWindow.h"
#include "crystalwindow/TAdvancedCrystalWindow.h"
#include "crystalwindow/TCrystalWindow.h"
#include "tests/common/TestSupport.h"
#include "tests/crystal/CrystalTestSupport.h"

namespace windowcore {

// Silicon (Fd-3m, a = 5.4307 A): 8 atoms in the cell.
inline std::unique_ptr<TCrystal> SiliconCrystal() {
  return crystaltest::MakeCrystal({5.4307, 5.4307, 5.4307, 90, 90, 90}, 227, {{14, 0, 0, 0}});
}

class WindowTest : public ::testing::Test {
 protected:
  TToolWindow palette;
  QAction* newInterface = nullptr;
  std::vector<QPointer<TCrystalWindow>> windows;

  void SetUp() override {
    gToolWindow = &palette;
    newInterface = new QAction(QStringLiteral("New Interface..."), qApp);
    newInterface->setObjectName(QStringLiteral("actionNew_Interface"));
    newInterface->setEnabled(false);
    ScriptedMessages().clear();
  }
  void TearDown() override {
    for (auto& w : windows) delete w.data();
    windows.clear();
    delete newInterface;
    gToolWindow = nullptr;
  }
  // A window of the crystal read from `path` ("" for none).
  TCrystalWindow* Open(std::unique_ptr<TCrystal> crystal, const QString& path = QString()) {
    auto* w = new TCrystalWindow(crystal.release(), path);
    windows.push_back(w);
    return w;
  }
  TAdvancedCrystalWindow* OpenAdvanced(std::unique_ptr<TCrystal> crystal, const QString& path = QString()) {
    auto* w = new TAdvancedCrystalWindow(crystal.release(), path);
    windows.push_back(w);
    return w;
  }
  void Tool(int tool) { palette.selectTool(tool); }
};

// One silicon window, 600 x 500, in front.
class FrontWindowTest : public WindowTest {
 protected:
  TCrystalWindow* w = nullptr;
  void SetUp() override {
    WindowTest::SetUp();
    w = Open(SiliconCrystal(), QStringLiteral("/d/Si.cif"));
    w->resize(600, 500);
    QCoreApplication::processEvents();
    gFrontWindow = w;
    ScriptedMessages().clear();
  }
};

}  // namespace windowcore
