#pragma once
// The crystal windows as the program's windows for crystals: structures
// opened from files, the command line and the builders, and crystals that
// commands make.

#include <QString>

class TCrystal;
class TCrystalWindow;
class TImage;

// The (not yet shown) document window of a crystal read from `path` ("" for a
// new crystal): a TAdvancedCrystalWindow with a black background; it owns the
// crystal. Null for a null crystal.
TCrystalWindow* MakeCrystalDocumentWindow(TCrystal* crystal, const QString& path);
// A crystal made by a command, shown in a new untitled crystal window listed
// in the Windows menu. Always takes the crystal; false for a null one.
bool DisplayCrystalInNewWindow(TCrystal* crystal);

// Asks for a structure file ("Open Structure File", in the folder of the
// setting "structurefile/opendirectory") and reads it through FromDocument;
// with `openWindow` the crystal opens in a crystal window titled with the path,
// black, shown and listed in the Windows menu, which then owns it; otherwise
// the caller owns it. The chosen file's folder is remembered. Null when
// cancelled or unreadable.
TCrystal* FromDocumentWithDialog(bool openWindow);

// A picture file as a grey float image (0 .. 255); null when unreadable.
TImage* ImageFromFile(const QString& path);
