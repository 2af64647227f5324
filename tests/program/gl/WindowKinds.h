/*
 * Builds live windows on request and gathers the commands that can be run against them, for tests
 * that pair the two. A caller goes through kWindowKinds, calls make for a shown window, runs
 * actions from SharedActions and ends with CloseEverything, which clears the way for the next
 * kind. They work on the program's own globals: gTheApp for the menus, qWindowList for the windows
 * to delete, and gFrontWindow, through which ShowImage finds its result. The log window and the
 * silicon crystal outlive a round and are used again.
 */
#pragma once
// The kinds of document window the program has, each made as a user would
// meet it, and the commands of the shared menus: what the menu walks go
// through.
#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <functional>
#include <memory>
#include <vector>

#include "app/ImageMenu.h"
#include "app/TLogWindow.h"
#include "app/TQuarvelApplication.h"
#include "app/TTable.h"
#include "app/TTextWindow.h"
#include "crystal/TCrystal.h"
#include "crystal/TCrystalFromRecord.h"
#include "crystalwindow/CrystalWindows.h"
#include "crystalwindow/TClipboardWindow.h"
#include "crystalwindow/TCrystalWindow.h"
#include "image/TImage.h"
#include "imagewindow/TGraphWindow.h"
#include "imagewindow/TImageWindow.h"
#include "interface/TCrossSection.h"
#include "interface/TInterface.h"
#include "interfacewindow/TCrossSectionWindow.h"
#include "interfacewindow/TInterfaceWindow.h"
#include "tests/common/TestSupport.h"

namespace windowkinds {

// Walks depth first and appends to out without clearing it. An action that opens a submenu is
// replaced by the submenu's own actions, so the result holds just commands that can be triggered.
inline void Collect(QMenu* menu, std::vector<QAction*>& out) {
  for (QAction* a : menu->actions()) {
    if (a->isSeparator()) continue;
    if (a->menu()) Collect(a->menu(), out);
    else out.push_back(a);
  }
}

// Every menu of the set, the Image menu (shown by image and graph windows only) included.
inline std::vector<QAction*> SharedActions() {
  std::vector<QAction*> out;
  QList<QMenu*> menus = gTheApp->topLevelMenus();
  menus << ImageMenu();
  for (QMenu* menu : menus) Collect(menu, out);
  return out;
}

inline QString NameOf(QAction* a) { return a->objectName().isEmpty() ? a->text() : a->objectName(); }

inline void CloseEverything() {
  QCoreApplication::processEvents();
  // The loop runs over a copy, so a window that leaves qWindowList while it is deleted cannot
  // upset the iteration.
  for (TWindow* w : QList<TWindow*>(qWindowList)) {
    // A command may have changed the crystal; with the flag cleared the document counts as
    // unmodified when its window goes.
    if (auto* c = qobject_cast<TCrystalWindow*>(w); c && c->crystal) c->crystal->modified = false;
    if (w != gLogWindow) delete w;
  }
  // Dialogs that a command left open are hidden, not deleted, as this code does not own them.
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->isVisible() && top != gLogWindow && top != gToolWindow && !qobject_cast<QMenu*>(top)) top->hide();
  // The front window may be one of those just deleted, so the pointer must not survive.
  gFrontWindow = nullptr;
  // processEvents does not deliver deferred deletes, so objects given to deleteLater are flushed
  // here, for every receiver.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

struct TWindowKind {
  const char* name;
  std::function<TWindow*()> make;
};

// The crystal the section windows are cut from; they keep copies of their own.
inline TCrystal* SiliconForSections() {
  // Loaded on the first call and kept until the program ends; callers borrow the pointer and must
  // not delete it.
  static std::unique_ptr<TCrystal> silicon(FromDocument(TestDataDir("crystal") + "/silicon.at"));
  return silicon.get();
}

// A shown image of w x h pixels (a gradient; complex with a phase ramp) in the
// window Display opens for it.
inline TWindow* ShowImage(int w, int h, bool complex) {
  // Complex pixels take two floats, real part then imaginary part: 32 x 32 complex needs 2048.
  // Widening to size_t first keeps the product out of int arithmetic.
  std::vector<float> values(size_t(w) * h * (complex ? 2 : 1));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const size_t i = size_t(y) * w + x;
      if (complex) {
        values[2 * i] = float(x + y);
        values[2 * i + 1] = float(x - y);
      } else {
        values[i] = float(x * x + 3 * y);
      }
    }
  auto* image = new TImage(w, h, values.data(), 90.0f, complex ? kComplexFloatData : kFloatData);
  image->SetName(QStringLiteral("gradient"));
  image->Display(nullptr, nullptr);
  image->modified = false;  // as a file just opened: closing asks nothing
  // Relies on Display having made its new window the front one.
  return gFrontWindow;
}

// The graph window comes from ShowImage like the image windows; its data is one row of 128 pixels.
inline const TWindowKind kWindowKinds[] = {
    {"crystal window",
     [] {
       const QString path = TestDataDir("crystal") + "/silicon.at";
       TCrystalWindow* w = MakeCrystalDocumentWindow(FromDocument(path), path);
       w->show();
       return static_cast<TWindow*>(w);
     }},
    {"plain window",
     [] {
       auto* w = new TWindow(nullptr);
       w->setWindowTitle("Brillouin Zone");
       w->show();
       return w;
     }},
    {"log window",
     [] {
       // The new object is not stored here: the next line relies on the constructor setting
       // gLogWindow. A log window from an earlier round is reused.
       if (!gLogWindow) new TLogWindow;
       gLogWindow->show();
       gLogWindow->AddText("log\n");
       return static_cast<TWindow*>(gLogWindow);
     }},
    {"text window",
     [] {
       auto* w = new TTextWindow("Notes");
       w->show();
       return static_cast<TWindow*>(w);
     }},
    {"clipboard window",
     [] {
       auto* picture = new QImage(120, 80, QImage::Format_RGB32);
       picture->fill(Qt::darkCyan);
       auto* w = new TClipboardWindow(picture, nullptr);
       w->show();
       return static_cast<TWindow*>(w);
     }},
    {"table",
     [] {
       auto* w = new TTable(static_cast<TCommander*>(nullptr));
       w->show();
       return static_cast<TWindow*>(w);
     }},
    {"cross-section window",
     [] {
       CrossSectionViewRecord record = DefaultCrossSectionViewRecord(SiliconForSections());
       record.width = record.height = 20;
       return static_cast<TWindow*>(ShowCrossSection(new TCrossSection(SiliconForSections(), record)));
     }},
    {"image window", [] { return ShowImage(64, 48, false); }},
    {"complex image window", [] { return ShowImage(32, 32, true); }},
    {"graph window", [] { return ShowImage(128, 1, false); }},
    {"interface window",
     [] {
       TInterfaceRecord record;
       record.crystalA = record.crystalB = SiliconForSections();
       record.view.width = record.view.height = 20;
       return static_cast<TWindow*>(
           ShowInterface(new TInterface(SiliconForSections(), SiliconForSections(), record)));
     }},
};

}  // namespace windowkinds
