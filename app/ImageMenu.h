#pragma once
// The Image menu: one of the shared menus, shown after Commands by the windows
// that show images (image and graph windows) and by no other. Its commands are
// slots of those windows, which live above this library; the front window is
// asked for them by name, and a window without the slot leaves its entry off.

#include <vector>

class QMenu;
class QWidget;
class TWindow;

struct TImageMenuCommand {
  const char* code;    // the command code its action sends
  const char* action;  // the shared action's object name
  const char* slot;    // the front window's slot it runs
};
const std::vector<TImageMenuCommand>& ImageMenuCommands();

// The shared Image menu ("menuImage"); null before the application built it.
QMenu* ImageMenu();
// True for the windows whose menu bar shows the Image menu.
bool ShowsImageMenu(const QWidget* window);
// Runs the command's slot on the window when it has one.
void RunImageMenuCommand(TWindow* window, const TImageMenuCommand& command);
// The menu refresh for the front window: every entry off and unchecked, then
// the window's own slot on_actionImageMenuAboutToShow() enables what applies.
void RefreshImageMenu(TWindow* window);
