/*
 * Runs three modal dialogs behind plain functions and registers them, with the periodic-table
 * chooser, so that callers reach them through hooks. Each runner builds its dialog on the stack,
 * blocks in exec and turns the outcome into a bool. The atom and group runners also hand their
 * result back through the reference they were given.
 */
#include <QCursor>
#include <QString>

#include "app/TToolWindow.h"
#include "core/Colors.h"
#include "crystal/TCrystalViewHooks.h"
#include "dialogs/CrystalDialogs.h"
#include "dialogs/TAtomInfoDialog.h"
#include "dialogs/TChooseUnitCellContentDialog.h"
#include "dialogs/TGroupDialog.h"
#include "dialogs/TPeriodicTableDialog.h"
#include "interface/UnitCellContent.h"

namespace {

bool RunAtomInfo(QWidget* parent, const QString& title, TAtom& atom, QPoint topLeft) {
  TAtomInfoDialog dialog(&atom, parent);
  dialog.setWindowTitle(title);
  // Cross-sections and interfaces show Cartesian coordinates.
  if (title.startsWith(QLatin1String("Cross Section")))
    dialog.setGroupBoxTitle(QStringLiteral("Cross Section Coordinates [A]"));
  else if (title.startsWith(QLatin1String("Interface")))
    dialog.setGroupBoxTitle(QStringLiteral("Interface Coordinates [A]"));
  dialog.move(topLeft);
  // OK alone is not enough: an accepted dialog without an edit returns false, as Cancel does.
  return dialog.exec() == QDialog::Accepted && dialog.isEdited();
}

bool RunGroup(QWidget* parent, TTagGroupChoice& choice) {
  TGroupDialog dialog(choice.tag, parent);
  if (dialog.exec() != QDialog::Accepted) return false;
  choice.tag = dialog.tagId();
  choice.useColour = dialog.useColor();
  // The colour is written only when it is to be used; otherwise choice.colour keeps its former
  // value.
  if (choice.useColour) ConvertQColorToRGBColor(&dialog.groupColor, &choice.colour);
  return true;
}

bool RunUnitCellContent(QWidget* parent) {
  TChooseUnitCellContentDialog dialog(parent);
  dialog.exec();  // OK or Escape: the radio buttons answer either way
  return dialog.includeAll();
}

}  // namespace

void InstallPickerDialogs() {
  SetAtomInfoDialogRunner(&RunAtomInfo);
  SetGroupDialogRunner(&RunGroup);
  SetUnitCellContentRunner(&RunUnitCellContent);
  TToolWindow::setDefaultElementChooser(&ChooseElementFromPeriodicTable);
}
