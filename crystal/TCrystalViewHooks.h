#pragma once
// What the crystal's mouse tools, measurements and 3D selections need from the
// folders above it (tool palette, crystal-editing dialogs, crystal window,
// drawing area). The crystal library declares each need here; the upper library
// or app/main.cpp installs the function that meets it. Nothing installed: the
// fallbacks below apply, so a crystal works alone (and in its tests).

#include <QPoint>
#include <QString>

#include "core/RGBColor.h"

class QWidget;
class TCrystal;
struct TAtom;

// The colour the picker tool gives atoms; null until first needed. The picker
// tool of the palette clears it whenever the picker is chosen plainly, so the
// picker's colour dialog comes back.
extern RGBColorF* gReplaceColor;

// ---- tool palette
using TToolGetter = int (*)();
using TToolSetter = void (*)(int tool);
void SetCrystalToolAccess(TToolGetter getter, TToolSetter setter);
bool HasCrystalToolAccess();
// The palette's current tool; the rotate tool (8) without a palette.
int CrystalCurrentTool();
// Makes a tool current; nothing without a palette.
void CrystalSelectTool(int tool);

// ---- group dialog (tag number and optional colour of a group of atoms)
struct TTagGroupChoice {
  int tag = 1;             // offered on entry, chosen on exit
  bool useColour = false;  // the dialog's colour box
  RGBColorF colour{65535, 0, 0};
};
// True when accepted. The parent is the crystal's window.
using TGroupDialogRunner = bool (*)(QWidget* parent, TTagGroupChoice& choice);
void SetGroupDialogRunner(TGroupDialogRunner runner);
bool HasGroupDialogRunner();
// Without an installed dialog the tag number is asked through PromptInteger.
bool RunGroupDialog(QWidget* parent, TTagGroupChoice& choice);

// ---- atom info dialog of the question-mark tool
// Edits the atom in place; true when accepted with a change. The dialog opens
// with its top-left corner at `topLeft` (global pixels).
using TAtomInfoDialogRunner = bool (*)(QWidget* parent, const QString& title, TAtom& atom, QPoint topLeft);
void SetAtomInfoDialogRunner(TAtomInfoDialogRunner runner);
bool HasAtomInfoDialogRunner();
// Without an installed dialog nothing is edited (false).
bool RunAtomInfoDialog(QWidget* parent, const QString& title, TAtom& atom, QPoint topLeft);

// ---- number-of-slices dialog of the unit-cell slicing
// Offers `count` slices of a cell `c` Angstrom long (at most count, at least 1);
// true when accepted, with the chosen number in count (unchanged otherwise).
using TSliceCountRunner = bool (*)(float c, int& count, QWidget* parent);
void SetSliceCountRunner(TSliceCountRunner runner);
bool HasSliceCountRunner();
// Without an installed dialog the number is asked through PromptIntegerInRange.
bool RunSliceCountDialog(float c, int& count, QWidget* parent);

// ---- the drawing area's 3D selection display flags
struct TSelectionDisplayFlags {
  bool dimInside = false, dimOutside = false;
  bool drawInside = true, drawOutside = true;
};
// The crystal's drawing area (or its window) implements this to share its flags.
class TSelectionDisplayFlagsHolder {
 public:
  virtual ~TSelectionDisplayFlagsHolder() = default;
  virtual TSelectionDisplayFlags selectionDisplayFlags() const = 0;
};
// The flags of the area (else the window) that holds them; the reset values
// (off, off, on, on) when neither does.
TSelectionDisplayFlags SelectionDisplayFlagsOf(QWidget* drawingArea, QWidget* window);

// ---- a crystal shown in a window of its own
// Opens the crystal in a new crystal window, shows it and lists it in the
// Windows menu. The window owns the crystal from then on (a maker that makes no
// window deletes it); true when the crystal was handed over.
using TCrystalDisplayer = bool (*)(TCrystal* crystal);
void SetCrystalDisplayer(TCrystalDisplayer displayer);
bool HasCrystalDisplayer();
// Without an installed displayer nothing is shown and the caller keeps the crystal.
bool DisplayCrystal(TCrystal* crystal);
