#pragma once
// Lookups in the one shared menu set by object name: actions among the
// children of the application object, menus inside the shared menu bar
// "menuBar". Null when not found (tests build only part of the set).

class QAction;
class QMenu;
class QMenuBar;
class QObject;

QMenuBar* FindSharedMenuBar();
QAction* FindSharedAction(const char* name);
// A menu inside `inside`, or inside the menu bar when `inside` is null.
QMenu* FindSharedMenu(const char* name, QObject* inside = nullptr);
