#pragma once
// The model-view menu of a crystal's display settings, shared by the crystal
// drawing area's right click and the crystal window's (the OpenGL view has no
// menu of its own). Items with a command reach the window's slots by
// signature; the line, tube and DNA settings are written into the crystal
// after the menu closes.

#include <QPoint>

class QAction;
class QMenu;
class QObject;
class QWidget;
class TCrystal;

// Adds an item to a window's menu: checkable and ticked by `checked` unless it
// is -1, connected to the window's slot `slot` ("doCommandX()") when the window
// has one.
QAction* AddWindowMenuItem(QMenu* menu, const char* text, QWidget* window, const char* slot, int checked = -1,
                           bool enabled = true);

struct TModelViewMenuSetup {
  QWidget* window = nullptr;      // receiver of the command slots; may be null
  QWidget* menuParent = nullptr;  // parent of the menu; may be null
  QObject* groupParent = nullptr; // parent of the three exclusive groups
  int renderer = 0;               // 0 QPainter, 1 OpenGL
  int windowColour = 0;           // 0 none .. 6 custom
  // The window's item is checkable and shows the crystal's use-OpenGL flag;
  // the area's is a plain item.
  bool useOpenGLChecked = false;
  bool useOpenGLCheckable = false;
  // The window's "Analyse DNA Structure" is disabled once the groups exist.
  bool analyseOnce = false;
};

// Runs the menu at `globalPos` and applies the choice to the crystal. Returns
// true when "Use OpenGL" was chosen; the caller repaints, then switches.
bool RunCrystalModelViewMenu(TCrystal& crystal, const TModelViewMenuSetup& setup, const QPoint& globalPos);
