#pragma once
// What a crystal window opens in windows that live above its library: new
// cross-sections and pasted documents of other kinds. The library of those
// windows installs them; a pasted kind it does not take goes on to the hook it
// replaced.

#include <functional>

class TCrystalWindow;
class TObject;

struct TCrystalWindowDialogHooks {
  // "New Cross-Section...": asks for the cut of the window's crystal and opens it.
  std::function<void(TCrystalWindow* window)> openCrossSection;
  // Opens a copy of the clipboard object; false when the kind is not taken.
  std::function<bool(TObject* clip, TCrystalWindow* window)> openPastedDocument;
};
TCrystalWindowDialogHooks& CrystalWindowDialogHooks();
