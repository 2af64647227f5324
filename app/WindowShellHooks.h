#pragma once
// Commands of the shell whose windows live above the application library: the
// library that has them installs them at start-up.

#include <functional>

class QWidget;

struct TWindowShellHooks {
  // "New Interface...": asks for the two crystals and the relationship and
  // opens the interface; the parent is the window that asked (null: none).
  std::function<void(QWidget* parent)> newInterface;
  // "New Image": asks for the size and content of a synthetic image
  // (gCreateNewImageRec) and shows it.
  std::function<void()> newImage;
  // "Surface Plot": the front image window's picture as a 3D height map in a
  // window of its own; nothing when the front window shows no image.
  std::function<void()> surfacePlot;
};
TWindowShellHooks& WindowShellHooks();
