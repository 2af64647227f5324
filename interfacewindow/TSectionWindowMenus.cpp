// Menu refresh of the cross-section and interface windows: after the base
// window's refresh has disabled what it does not support, the actions the
// front section window can run are enabled, checked and relabelled.

#include <QAction>
#include <QDockWidget>
#include <QMenu>

#include "app/SharedMenus.h"
#include "app/TClipboard.h"
#include "app/WindowsMenu.h"
#include "core/TGrid.h"
#include "core/TObjectList.h"
#include "crystal/TCrystal.h"
#include "image/TImage.h"
#include "interface/TInterface.h"
#include "interface/TSectionModel.h"
#include "interfacewindow/TSectionWindow.h"

namespace {

// A name FindSharedAction does not resolve is skipped, so a missing action leaves the rest of the
// refresh intact. Text and check mark stay as the last refresh left them; use SetText or
// SetChecked where those must change too.
void Set(const char* name, bool enabled) {
  if (QAction* a = FindSharedAction(name)) a->setEnabled(enabled);
}

// Sets both states on every call, because the action is shared and may still carry the check mark
// of another window. QAction::setChecked emits toggled but not triggered.
void SetChecked(const char* name, bool enabled, bool checked) {
  if (QAction* a = FindSharedAction(name)) {
    a->setEnabled(enabled);
    a->setChecked(checked);
  }
}

// The label lives on the shared action and outlasts this window's turn at the front, so callers
// pass the full text for their own kind on each refresh.
void SetText(const char* name, const QString& text, bool enabled) {
  if (QAction* a = FindSharedAction(name)) {
    a->setText(text);
    a->setEnabled(enabled);
  }
}

// Both the cell object and the unitCellDefined flag are needed: with definedUnitCell set but the
// flag false, the cell still counts as incomplete. A null model also gives false.
bool CompleteCell(const TSectionModel* model) { return model && model->definedUnitCell && model->unitCellDefined; }

}  // namespace

// Only the front window may write to the shared actions; a section window behind it returns before
// changing anything.
void TSectionWindow::on_actionFileMenuAboutToShow() {
  if (!IsFront()) return;
  if (IsInterfaceWindow()) SetToolButtons();
  TWindow::on_actionFileMenuAboutToShow();
  if (!IsInterfaceWindow()) {
    SetWindowsMenu(this);
    SetToolButtons();
  }
  // These calls must follow the base refresh, or its settings for the same actions would win.
  Set("actionSave", false);
  Set("actionSave_As", false);
  Set("actionSave_As_CIF_File", false);
  // XYZ export and the unit cell commands of the interface options menu exclude each other: once
  // the cell is complete, both XYZ actions go off and the cell actions come on.
  const bool xyz = !CompleteCell(model);
  Set("actionSave_As_XYZ_File", xyz);
  Set("actionSave_View_As_XYZ_File", xyz);
}

void TSectionWindow::on_actionEditMenuAboutToShow() {
  if (!IsFront()) return;
  TWindow::on_actionEditMenuAboutToShow();
  const bool interface = IsInterfaceWindow();
  SetText("actionCopy", interface ? QStringLiteral("Copy Interface") : QStringLiteral("Copy Cross Section"), true);
  SetText("actionDuplicate", interface ? QStringLiteral("Duplicate Interface") : QStringLiteral("Duplicate Cross Section"),
          true);
  // Enabled only with an annotation to take back, as in the crystal window.
  SetText("actionUndo", QStringLiteral("Undo Last Annotation"), model && model->objectList && model->objectList->count > 0);
  // Either kind of area selection is enough, the flat one or the 3D one.
  const bool selection = area && (area->currentSelection || area->current3DSelection);
  const bool selectedAtoms = model && !model->selectedAtoms.isEmpty();
  Set("actionCut_Atoms", selectedAtoms || selection);
  Set("actionCopy_Atoms", selectedAtoms || selection);
  // A filled pasteBuffer means pasted atoms are waiting to be merged, so the action becomes "Merge
  // Atoms" and stays enabled even when gAtomClipboard is empty. With neither, it reads "Paste
  // Atoms" and is disabled.
  SetText("actionPaste_Atoms",
          model && model->pasteBuffer ? QStringLiteral("Merge Atoms") : QStringLiteral("Paste Atoms"),
          !gAtomClipboard.IsEmpty() || (model && model->pasteBuffer));
  // dynamic_cast gives null for a null model or another model type, which leads to the branch that
  // disables both precipitate actions.
  auto* in = dynamic_cast<TInterface*>(model);
  if (interface && in) {
    // Needs an area selection as well as latticeDisplayMode 4; selectedAtoms alone does not enable
    // it.
    const bool precipitate = selection && in->latticeDisplayMode == 4;
    // The label carries the crystal's name, for example "Create Si Precipitate" for a crystal
    // named Si, and falls back to "A" when there is no crystalA.
    SetText("actionCreate_A_Precipitate",
            QStringLiteral("Create %1 Precipitate").arg(QString::fromLatin1(in->crystalA ? in->crystalA->name : "A")),
            precipitate);
    SetText("actionCreate_B_Precipitate",
            QStringLiteral("Create %1 Precipitate").arg(QString::fromLatin1(in->crystalB ? in->crystalB->name : "B")),
            precipitate);
  } else {
    Set("actionCreate_A_Precipitate", false);
    Set("actionCreate_B_Precipitate", false);
  }
  Set("actionDeselectAllAtoms", selectedAtoms);
  SetText("actionSelect_All", QStringLiteral("Select All Atoms"), true);
  Set("actionLoad_Background_Image", true);
  const TImage* image = area ? area->backgroundImage : nullptr;
  Set("actionRemove_Background_Image", image != nullptr);
  // Scaling needs an image whose unitKind is not 0. The check mark follows imageScaledToModel on
  // its own, so it can be set while the action is disabled.
  SetChecked("actionScale_Background_Image", image && image->unitKind != 0, area && area->imageScaledToModel);
}

void TSectionWindow::on_actionViewMenuAboutToShow() {
  if (!IsFront()) return;
  TWindow::on_actionViewMenuAboutToShow();
  // False for a missing area, a missing grid or a hidden grid, so the grid can be edited only
  // while it is shown.
  const bool grid = area && area->grid && area->grid->visible;
  SetChecked("actionShow_Grid", true, grid);
  Set("actionEdit_Grid", grid);
  SetChecked("actionShow_Guides", true, guidesAreShown());
  // The three modes act as a radio group: latticeView 1 checks only the reciprocal entry. Without
  // a model the value is 0, the real lattice.
  const int lattice = model ? model->latticeView : 0;
  SetChecked("actionReal_Lattice", true, lattice == 0);
  SetChecked("actionReciprocal_Lattice", true, lattice == 1);
  SetChecked("actionReal_Reciprocal_Lattice", true, lattice == 2);
  // The options belong to a lattice on view: with the real lattice alone there is none.
  if (!IsInterfaceWindow()) SetChecked("actionReciprocal_Lattice_Options", lattice != 0, lattice != 0);
  Set("actionRemove_Annotations", model && model->objectList && model->objectList->count > 0);
}

void TSectionWindow::on_actionCommandsMenuAboutToShow() {
  if (!IsFront()) return;
  TWindow::on_actionCommandsMenuAboutToShow();
  // Runs after the base refresh so that these commands end up disabled whatever it set.
  for (const char* name : {"actionShow_Crystal_Data", "actionDraw_Crystal", "actionCreate_Precipitate",
                           "actionScale_Unit_Cell_Volume", "actionExtend_Crystal",
                           "actionConvert_Symmetry_Operators"})
    Set(name, false);
  Set("actionRandomize_Atoms", true);
  Set("actionCreateMovie", true);
}

void TSectionWindow::on_actionDisplayOptionMenuAboutToShow() {
  if (!IsFront()) return;
  TWindow::on_actionDisplayOptionMenuAboutToShow();
  // The check mark is cleared along with the enabled state, so none set for another window remains
  // on the shared action.
  SetChecked("actionUse_OpenGL", false, false);
  Set("actionDefine_Bonds", true);
  Set("actionEditSiteProperties", true);
  Set("actionShade_Atoms", true);
  SetChecked("actionShow_Bonds", true, model && model->showBonds);
  SetChecked("actionDraw_Bonds_not_in_visible_Layer", true, model && model->drawBondsNotInVisibleLayer);
  SetChecked("actionOutline_Atoms_not_in_Layer", true, model && model->outlineAtomsNotInLayer);
  SetChecked("actionDraw_Labels", true, model && model->drawLabels);
  Set("actionDrawNumberOfUnitCells", false);
  SetChecked("actionDraw_Unit_Cell_Outline", false, false);
  SetChecked("actionDraw_Origin", false, false);
  if (QMenu* style = FindSharedMenu("menuDisplay_Style")) style->setEnabled(true);
  if (QMenu* colour = FindSharedMenu("menuBackground_color")) colour->setEnabled(false);
  // isHidden reports an explicit hide, unlike isVisible, which is also false while a parent is not
  // shown. Without a left dock the action keeps what the base refresh gave it.
  if (leftDock)
    SetText("actionToggleLeftDockVisibility",
            leftDock->isHidden() ? QStringLiteral("Show Sidebar") : QStringLiteral("Hide Sidebar"), true);
  if (bottomDock)
    SetText("actionBottomDockVisibility",
            bottomDock->isHidden() ? QStringLiteral("Show Control Strip") : QStringLiteral("Hide Control Strip"), false);
}

void TSectionWindow::on_actionDisplayStyleMenuAboutToShow() {
  if (!IsFront()) return;
  TWindow::on_actionDisplayStyleMenuAboutToShow();
  // modelView selects one of three exclusive styles; 2, for example, checks only space filling.
  // Without a model, ball and stick is checked.
  const int style = model ? model->modelView : 0;
  // Both windows enable their Model View actions: they run in both.
  SetChecked("actionBall_and_Stick", true, style == 0);
  SetChecked("actionWire_Frame", true, style == 1);
  SetChecked("actionSpace_Filling", true, style == 2);
}

// Also reached through RefreshSectionMenu, so it can run without the menu opening. It must stay
// repeatable and derive everything from the current state.
void TSectionWindow::on_actionInterfaceOptionsMenuAboutToShow() {
  if (!IsFront()) return;
  TWindow::on_actionInterfaceOptionsMenuAboutToShow();
  const bool interface = IsInterfaceWindow();
  Set("actionXSectionInterfaceEdit", true);
  Set("actionXSectionInterfaceOptions", interface);
  SetText("actionCreate_Crystal",
          interface ? QStringLiteral("Create Crystal From Interface") : QStringLiteral("Create Crystal From Cross-Section"),
          true);
  // The three cell commands share one condition, evaluated afresh on each refresh.
  const bool cell = CompleteCell(model);
  Set("actionShow_Defined_Unit_Cell", cell);
  Set("actionSave_Unit_Cell", cell);
  Set("actionSlice_Unit_Cell_To_Files", cell);
  SetChecked("actionConstrain_Clicks_To_Atoms", true, model && model->constrainClicksToAtoms);
}

void TSectionWindow::on_actionWindowsMenuAboutToShow() {
  if (!IsFront()) return;
  TWindow::on_actionWindowsMenuAboutToShow();
  // A site browser that exists but is closed leaves the action unchecked, since visibility decides
  // and not the pointer alone.
  SetChecked("actionViewSiteProperties", true, model && model->siteBrowser && model->siteBrowser->isVisible());
}
