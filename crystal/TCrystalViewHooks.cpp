/*
 * Holds the function pointers through which crystal code reaches tools, dialogs and windows that
 * live in higher layers. They are file-wide, start out null and are tested at each call: an
 * installed function gets the request, otherwise a prompt, a fixed value or a plain false answers
 * it. An installer must therefore run before the first call it should serve, and installing again
 * replaces the earlier function.
 */
#include "crystal/TCrystalViewHooks.h"

#include <QWidget>
#include <algorithm>

#include "core/UserMessages.h"

RGBColorF* gReplaceColor = nullptr;

namespace {
TToolGetter gToolGetter = nullptr;
TToolSetter gToolSetter = nullptr;
TGroupDialogRunner gGroupDialog = nullptr;
TAtomInfoDialogRunner gAtomInfoDialog = nullptr;
TCrystalDisplayer gDisplayer = nullptr;
TSliceCountRunner gSliceCount = nullptr;
constexpr int kRotateTool = 8;
}  // namespace

void SetCrystalToolAccess(TToolGetter getter, TToolSetter setter) {
  gToolGetter = getter;
  gToolSetter = setter;
}

int CrystalCurrentTool() { return gToolGetter ? gToolGetter() : kRotateTool; }

void CrystalSelectTool(int tool) {
  if (gToolSetter) gToolSetter(tool);
}

void SetGroupDialogRunner(TGroupDialogRunner runner) { gGroupDialog = runner; }

bool RunGroupDialog(QWidget* parent, TTagGroupChoice& choice) {
  if (gGroupDialog) return gGroupDialog(parent, choice);
  // Works on a copy, so a cancelled prompt leaves the caller's choice untouched.
  int tag = choice.tag;
  if (!PromptInteger("Tag number of the group:", &tag)) return false;
  choice.tag = tag;
  // The prompt cannot ask for a colour, so a flag set on entry must not pass as chosen.
  choice.useColour = false;
  return true;
}

void SetAtomInfoDialogRunner(TAtomInfoDialogRunner runner) { gAtomInfoDialog = runner; }

bool RunAtomInfoDialog(QWidget* parent, const QString& title, TAtom& atom, QPoint topLeft) {
  return gAtomInfoDialog ? gAtomInfoDialog(parent, title, atom, topLeft) : false;
}

void SetSliceCountRunner(TSliceCountRunner runner) { gSliceCount = runner; }
bool HasSliceCountRunner() { return gSliceCount != nullptr; }

bool RunSliceCountDialog(float c, int& count, QWidget* parent) {
  if (gSliceCount) return gSliceCount(c, count, parent);
  // The offered count is also the upper limit: 5 allows 1 to 5, and 0 is raised to allow just 1.
  int value = std::max(count, 1);
  if (!PromptIntegerInRange("Sice Crystal [001]", "Set the number of Slices", 1, value, &value)) return false;
  count = value;
  return true;
}

TSelectionDisplayFlags SelectionDisplayFlagsOf(QWidget* drawingArea, QWidget* window) {
  // The drawing area wins over the window. A null widget fails the cast and is passed over.
  for (QWidget* w : {drawingArea, window})
    if (auto* holder = dynamic_cast<TSelectionDisplayFlagsHolder*>(w)) return holder->selectionDisplayFlags();
  return {};
}

void SetCrystalDisplayer(TCrystalDisplayer displayer) { gDisplayer = displayer; }

bool DisplayCrystal(TCrystal* crystal) { return crystal && gDisplayer && gDisplayer(crystal); }

bool HasCrystalToolAccess() { return gToolGetter && gToolSetter; }
bool HasGroupDialogRunner() { return gGroupDialog != nullptr; }
bool HasAtomInfoDialogRunner() { return gAtomInfoDialog != nullptr; }
bool HasCrystalDisplayer() { return gDisplayer != nullptr; }
