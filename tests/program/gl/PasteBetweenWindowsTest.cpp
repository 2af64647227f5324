// Copy in each kind of document window and Paste in each other kind, through the
// Edit menu: whatever the clipboard holds opens in a new window of its own kind,
// and nothing is refused. The matrix/precipitate window's Copy is on in its menu.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>

#include "app/SharedMenus.h"
#include "app/TClipboard.h"
#include "app/TLogWindow.h"
#include "app/TQuarvelApplication.h"
#include "app/TToolWindow.h"
#include "core/FourCC.h"
#include "crystal/TCrystal.h"
#include "crystal/TCrystalFromRecord.h"
#include "crystalwindow/CrystalWindows.h"
#include "crystalwindow/TCrystalWindow.h"
#include "diffraction/TMatrixPrecipitateDialog.h"
#include "diffraction/TMatrixPrecipitateWindow.h"
#include "diffraction/TRecipLattice.h"
#include "interface/TCrossSection.h"
#include "interface/TInterface.h"
#include "interfacewindow/TCrossSectionWindow.h"
#include "interfacewindow/TInterfaceWindow.h"
#include "tests/common/TestSupport.h"

namespace {

// The file is read on the first call only. The static pointer keeps the crystal until the program
// ends, so each later call returns the same object and callers must not delete it.
TCrystal* Silicon() {
  static std::unique_ptr<TCrystal> silicon(FromDocument(TestDataDir("crystal") + "/silicon.at"));
  return silicon.get();
}

// Pending events run first, while the windows they may concern still exist. After that every
// window except the log window is deleted.
void CloseEverything() {
  QCoreApplication::processEvents();
  // A copy of the list is walked, so a window that leaves qWindowList while being deleted does not
  // disturb the loop.
  for (TWindow* w : QList<TWindow*>(qWindowList)) {
    // The flag is cleared before the delete so that the crystal no longer counts as changed when
    // its window goes.
    if (auto* c = qobject_cast<TCrystalWindow*>(w); c && c->crystal) c->crystal->modified = false;
    if (w != gLogWindow) delete w;
  }
  gFrontWindow = nullptr;
  // Objects handed to deleteLater go only when their DeferredDelete event is delivered. Sending
  // those events here keeps leftovers out of the next pair or test.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The document windows of one kind code.
int Count(uint32_t kind) {
  int n = 0;
  for (TWindow* w : QList<TWindow*>(qWindowList)) n += w->kind == kind;
  return n;
}

// The Edit menu as the user opens it in front of the window, then one of its entries.
QAction* EditEntry(TWindow* window, const char* name) {
  MakeFrontWindow(window);
  // Emitting the signal runs the slots that prepare the entries without popping the menu up, so
  // nothing blocks. The window has to be in front before this.
  if (QMenu* edit = FindSharedMenu("menuEdit")) emit edit->aboutToShow();
  return FindSharedAction(name);
}

// One row of the test table. Count compares the code in window with each open window's kind, and
// open makes a fresh window or returns null on failure.
struct Kind {
  const char* name;
  uint32_t window;  // the window kind that shows this document
  std::function<TWindow*()> open;
};

const std::vector<Kind>& Kinds() {
  static const std::vector<Kind> kinds = {
      {"crystal", FourCC("CryW"),
       [] {
         const QString path = TestDataDir("crystal") + "/silicon.at";
         TCrystalWindow* w = MakeCrystalDocumentWindow(FromDocument(path), path);
         w->show();
         return static_cast<TWindow*>(w);
       }},
      {"cross-section", FourCC("CrsW"),
       [] {
         CrossSectionViewRecord record = DefaultCrossSectionViewRecord(Silicon());
         record.width = record.height = 15;
         return static_cast<TWindow*>(ShowCrossSection(new TCrossSection(Silicon(), record)));
       }},
      {"interface", FourCC("IntW"),
       [] {
         TInterfaceRecord record;
         record.crystalA = record.crystalB = Silicon();
         record.view.width = record.view.height = 15;
         return static_cast<TWindow*>(ShowInterface(new TInterface(Silicon(), Silicon(), record)));
       }},
      {"pattern", FourCC("DfrW"),
       [] {
         const QString path = TestDataDir("crystal") + "/silicon.at";
         // This crystal window serves only to make the lattice. It is gone before Display, so the
         // pattern window is the one left open.
         std::unique_ptr<TCrystalWindow> source(MakeCrystalDocumentWindow(FromDocument(path), path));
         TRecipLattice* lattice = source->patternLattice(0);
         source->crystal->modified = false;
         source.reset();
         lattice->ReCalculate();
         lattice->Display();
         // A null window is passed on as null, which the test's ASSERT_NE then reports.
         return lattice->window ? dynamic_cast<TWindow*>(lattice->window) : nullptr;
       }},
  };
  return kinds;
}

class PasteBetweenWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!gToolWindow) gToolWindow = new TToolWindow;
    gTheApp->hideAboutScreen();
    CloseEverything();
    // Messages left by an earlier test would otherwise fail the check that none was shown.
    ScriptedMessages().clear();
  }
  void TearDown() override {
    if (gClipBoard) gClipBoard->AddObjectToClipBoard(nullptr);
    CloseEverything();
  }
};

// Each of the four kinds is pasted into each of the four, its own included, which makes 16 pairs.
// A failed ASSERT ends the whole walk, while a failed EXPECT lets the next pair run.
TEST_F(PasteBetweenWindows, WhatIsCopiedInOneKindOpensInItsOwnWindowFromEveryOther) {
  for (const Kind& from : Kinds()) {
    for (const Kind& into : Kinds()) {
      SCOPED_TRACE(std::string(from.name) + " pasted in a " + into.name + " window");
      CloseEverything();
      TWindow* source = from.open();
      ASSERT_NE(source, nullptr);
      QAction* copy = EditEntry(source, "actionCopy");
      ASSERT_TRUE(copy && copy->isEnabled());
      copy->trigger();
      ASSERT_NE(gClipBoard->ClipObject(), nullptr);
      TWindow* target = into.open();
      ASSERT_NE(target, nullptr);
      // Counted after the target opens. When both kinds are the same the target is already
      // included, so the pasted window alone accounts for the extra one.
      const int before = Count(from.window);
      QAction* paste = EditEntry(target, "actionPaste");
      ASSERT_TRUE(paste && paste->isEnabled());
      paste->trigger();
      QCoreApplication::processEvents();
      EXPECT_EQ(Count(from.window), before + 1);
      // The streamed text is evaluated only when the check fails, so front() is not called on an
      // empty list.
      EXPECT_TRUE(ScriptedMessages().messages().empty())
          << ScriptedMessages().messages().front().toStdString();
      ScriptedMessages().clear();
    }
  }
}

TEST_F(PasteBetweenWindows, TheMatrixPrecipitateWindowCopiesItsPictureFromTheEditMenu) {
  ASSERT_TRUE(gTheApp->loadFile(TestDataDir("crystal") + "/silicon.at"));
  auto* crystalWindow = qobject_cast<TCrystalWindow*>(gFrontWindow);
  ASSERT_NE(crystalWindow, nullptr);
  crystalWindow->SetMenuItems();
  // The timer is set before the trigger because the dialog is modal and the trigger returns only
  // once it closes. The timer fires inside the dialog's own event loop and accepts it.
  QTimer::singleShot(0, [] {
    if (auto* dialog = qobject_cast<TMatrixPrecipitateDialog*>(QApplication::activeModalWidget())) dialog->accept();
  });
  FindSharedAction("actionCreate_Precipitate")->trigger();
  auto* window = dynamic_cast<TMatrixPrecipitateWindow*>(gFrontWindow);
  ASSERT_NE(window, nullptr);
  // With the system clipboard emptied first, an image found there later must come from this Copy.
  QGuiApplication::clipboard()->clear();
  QAction* copy = EditEntry(window, "actionCopy");
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->isEnabled());
  copy->trigger();
  const QImage copied = QGuiApplication::clipboard()->image();
  EXPECT_EQ(copied.size(), window->size());
  EXPECT_FALSE(copied.isNull());
}

}  // namespace
