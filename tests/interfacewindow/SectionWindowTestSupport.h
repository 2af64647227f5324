#pragma once
// Cross-section and interface windows for the window tests: the application's
// own menus and command dispatch (the test program's QApplication is the
// application object), a tool palette, silicon and germanium crystals, and the
// windows deleted after each test.

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QPointer>
#include <memory>
#include <vector>

#include "app/SharedMenus.h"
#include "app/TQuarvelApplication.h"
#include "app/TToolWindow.h"
#include "app/TWindow.h"
#include "core/FourCC.h"
#include "crystal/TCrystal.h"
#include "drawing/TCrossSectionDrawingArea.h"
#include "drawing/TInterfaceDrawingArea.h"
#include "interface/TCrossSection.h"
#include "interface/TInterface.h"
#include "interfacewindow/InterfaceWindows.h"
#include "interfacewindow/TCrossSectionWindow.h"
#include "interfacewindow/TInterfaceWindow.h"
#include "tests/common/TestSupport.h"
#include "tests/interface/InterfaceTestSupport.h"

namespace sectionwindowtest {

inline std::unique_ptr<TCrystal> Named(std::unique_ptr<TCrystal> crystal, const char* name) {
  crystal->SetName(name);
  return crystal;
}
inline std::unique_ptr<TCrystal> Silicon() { return Named(interfacetest::Silicon(), "Si"); }
inline std::unique_ptr<TCrystal> Germanium() { return Named(interfacetest::Germanium(), "Ge"); }

inline int Code(const char* s) {
  return int((uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) | (uint32_t(uint8_t(s[2])) << 8) |
             uint32_t(uint8_t(s[3])));
}
inline void Dispatch(const char* code) { gTheApp->handleCommand(Code(code)); }
inline QAction* Action(const char* name) { return FindSharedAction(name); }
// Runs a shared menu's refresh as showing it would.
inline void ShowMenu(const char* name) {
  if (QMenu* menu = FindSharedMenu(name)) emit menu->aboutToShow();
}

class SectionWindowTest : public ::testing::Test {
 protected:
  TToolWindow palette;
  std::unique_ptr<TCrystal> silicon = Silicon();
  std::unique_ptr<TCrystal> germanium = Germanium();
  std::vector<QPointer<QWidget>> windows;

  void SetUp() override {
    InstallInterfaceWindows();
    gToolWindow = &palette;
    ScriptedMessages().clear();
  }
  void TearDown() override {
    for (auto& w : windows) delete w.data();
    windows.clear();
    // Windows the commands opened.
    std::vector<QPointer<QWidget>> opened;
    for (QWidget* top : QApplication::topLevelWidgets())
      if (dynamic_cast<TWindow*>(top)) opened.push_back(top);
    for (auto& w : opened) delete w.data();
    gToolWindow = nullptr;
    gFrontWindow = nullptr;
  }

  TCrossSectionWindow* OpenSection(TCrystal* crystal, float width = 30, float height = 30) {
    CrossSectionViewRecord record = DefaultCrossSectionViewRecord(crystal);
    record.width = width;
    record.height = height;
    auto* window = ShowCrossSection(new TCrossSection(crystal, record));
    windows.push_back(window);
    QCoreApplication::processEvents();
    return window;
  }
  TInterfaceWindow* OpenInterface(TCrystal* a, TCrystal* b, float width = 30, float height = 30) {
    TInterfaceRecord record;
    record.crystalA = a;
    record.crystalB = b;
    record.view.width = width;
    record.view.height = height;
    auto* window = ShowInterface(new TInterface(a, b, record));
    windows.push_back(window);
    QCoreApplication::processEvents();
    return window;
  }
  // The windows the commands opened since, of one class.
  template <class W>
  std::vector<W*> Open() {
    std::vector<W*> found;
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* w = dynamic_cast<W*>(top)) found.push_back(w);
    return found;
  }
};

}  // namespace sectionwindowtest
