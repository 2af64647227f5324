#include "builders/BuilderWindows.h"

#include <QPalette>

#include "app/OpenDocuments.h"
#include "app/WindowsMenu.h"

TWindow* OpenBuiltCrystal(TCrystal* crystal) {
  TWindow* window = MakeCrystalDocumentWindow(crystal, QString());
  if (!window) return nullptr;
  QPalette palette = window->palette();
  palette.setColor(QPalette::Window, Qt::black);
  window->setPalette(palette);
  window->show();
  AddWindowToWindowsMenu(window);
  return window;
}
