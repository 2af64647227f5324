// The base window's menu refresh: it describes a window that supports almost
// nothing, so it disables the document commands and puts back the neutral
// labels; window kinds enable what they support in their own refresh.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>

#include "app/SharedMenus.h"
#include "app/TClipboard.h"
#include "app/ImageMenu.h"
#include "app/TWindow.h"

// The shared menu bar: a child of the application object or of a top-level window.
QMenuBar* FindSharedMenuBar() {
  const QString name = QStringLiteral("menuBar");
  if (QCoreApplication* app = QCoreApplication::instance())
    if (auto* bar = app->findChild<QMenuBar*>(name)) return bar;
  // Reached when the application object has no such descendant. findChild does not consider the
  // object it is called on, so a menu bar that is itself a top-level widget needs the separate
  // test.
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (auto* bar = qobject_cast<QMenuBar*>(top); bar && bar->objectName() == name) return bar;
    if (auto* bar = top->findChild<QMenuBar*>(name)) return bar;
  }
  return nullptr;
}

// An action has to be a descendant of the application object to be found. The result is null
// otherwise, which the helpers below take as nothing to do.
QAction* FindSharedAction(const char* name) {
  QCoreApplication* app = QCoreApplication::instance();
  return app ? app->findChild<QAction*>(QString::fromLatin1(name)) : nullptr;
}

QMenu* FindSharedMenu(const char* name, QObject* inside) {
  // A null `inside` means the whole shared menu bar. A caller that passes the result of another
  // FindSharedMenu therefore gets this wider search when that menu is missing.
  if (!inside) inside = FindSharedMenuBar();
  return inside ? inside->findChild<QMenu*>(QString::fromLatin1(name)) : nullptr;
}

namespace {

void Enable(const char* name, bool enabled) {
  // Looked up by name on each call and not kept, so an action that is gone or not yet made is
  // skipped rather than reached through a stale pointer.
  if (QAction* a = FindSharedAction(name)) a->setEnabled(enabled);
}

void Disable(std::initializer_list<const char*> names) {
  for (const char* name : names) Enable(name, false);
}

void SetText(const char* name, const char* text) {
  if (QAction* a = FindSharedAction(name)) a->setText(QString::fromLatin1(text));
}

// The actions are shared by the windows, so a label that one window has set would still be showing
// when another comes to the front; the text is put back together with the disabling.
void DisableWithText(const char* name, const char* text) {
  Enable(name, false);
  SetText(name, text);
}

void DisableUnchecked(const char* name) {
  if (QAction* a = FindSharedAction(name)) {
    a->setEnabled(false);
    // Clearing the mark can emit toggled but not triggered, so code connected to triggered does
    // not run as if the user had chosen the command.
    a->setChecked(false);
  }
}

void EnableMenu(QMenu* menu, bool enabled) {
  if (menu) menu->setEnabled(enabled);
}

void RepaintMenu(const char* name) {
  if (QMenu* menu = FindSharedMenu(name)) menu->update();
}

struct TMenuSlot {
  const char* menu;
  void (TWindow::*slot)();
};

// Ties a menu's object name to the slot that refreshes it. A further menu needs an entry here
// besides its slot; a name that is not in the menu bar is skipped when the connections are made.
const TMenuSlot kMenuSlots[] = {
    {"menuFILE", &TWindow::on_actionFileMenuAboutToShow},
    {"menuEdit", &TWindow::on_actionEditMenuAboutToShow},
    {"menuView", &TWindow::on_actionViewMenuAboutToShow},
    {"menuCommands", &TWindow::on_actionCommandsMenuAboutToShow},
    {"menuDisplay_Option", &TWindow::on_actionDisplayOptionMenuAboutToShow},
    {"menuDisplay_Style", &TWindow::on_actionDisplayStyleMenuAboutToShow},
    {"menuBackground_color", &TWindow::on_actionWindowColorMenuAboutToShow},
    {"menuInterface_Options", &TWindow::on_actionInterfaceOptionsMenuAboutToShow},
    {"menuCreate_Diffraction_Pattern", &TWindow::on_actionCreateDiffractionPatternMenuAboutToShow},
    {"menuWindows", &TWindow::on_actionWindowsMenuAboutToShow},
};

}  // namespace

// Each window that calls this connects to the same shared menus, so opening a menu reaches the
// slots of all of them; that is why the slots below first compare gFrontWindow with this. Call it
// once per window: a second call would connect again and run each refresh twice. Qt drops the
// connections when the window is destroyed.
void TWindow::SetupMenuCallBacks() {
  for (const TMenuSlot& entry : kMenuSlots)
    if (QMenu* menu = FindSharedMenu(entry.menu)) connect(menu, &QMenu::aboutToShow, this, entry.slot);
}

void TWindow::on_actionFileMenuAboutToShow() {
  if (gFrontWindow != this) return;
  // Close, Save Window As Image, New and Print are the entries a plain window keeps. They are
  // switched on explicitly because another window's refresh could have left the shared actions
  // disabled.
  Enable("actionClose", true);
  DisableWithText("actionSave", "Save...");
  DisableWithText("actionSave_As", "Save As...");
  DisableWithText("actionSave_As_CIF_File", "Export As CIF File...");
  DisableWithText("actionSave_As_XYZ_File", "Export As XYZ File...");
  Enable("actionSave_View_As_XYZ_File", false);
  DisableWithText("actionSlice_Unit_Cell_to_File", "Slice Unit Cell To Files...");
  Enable("actionSave_Window_As_Image", true);
  DisableWithText("actionRevert_to_Saved", "Revert To Saved");
  Enable("action_New", true);
  Enable("actionPrint", true);
}

void TWindow::on_actionEditMenuAboutToShow() {
  if (gFrontWindow != this) return;
  Disable({"actionRedo", "actionCut"});
  DisableWithText("actionCopy", "Copy");
  DisableWithText("actionUndo", "Undo");
  // Paste is the one entry here that depends on the clipboard rather than on the window:
  // ClipboardPasteLabel gives both the enabled state and the label.
  if (QAction* paste = FindSharedAction("actionPaste")) {
    QString label;
    paste->setEnabled(ClipboardPasteLabel(&label));
    // A label still null means that none was given, and the text the action has now stays.
    if (!label.isNull()) paste->setText(label);
  }
  Enable("actionDelete", false);
  DisableWithText("actionDuplicate", "Duplicate");
  DisableWithText("actionCut_Atoms", "Cut Atoms");
  DisableWithText("actionCopy_Atoms", "Copy Atoms");
  DisableWithText("actionPaste_Atoms", "Paste Atoms");
  DisableWithText("actionDeselectAllAtoms", "Deselect All Atoms");
  // An interface window names its crystals here; other windows show the plain texts.
  DisableWithText("actionCreate_A_Precipitate", "Create A Precipitate");
  DisableWithText("actionCreate_B_Precipitate", "Create B Precipitate");
  DisableWithText("actionSelect_All", "Select All");
  Enable("actionLoad_Background_Image", false);
  DisableUnchecked("actionScale_Background_Image");
  Enable("actionRemove_Background_Image", false);
}

void TWindow::on_actionViewMenuAboutToShow() {
  if (gFrontWindow != this) return;
  Disable({"actionShow_Grid", "actionEdit_Grid", "actionShow_Guides", "actionReal_Lattice",
           "actionReciprocal_Lattice", "actionReal_Reciprocal_Lattice", "actionReciprocal_Lattice_Options",
           "actionRemove_Annotations"});
}

void TWindow::on_actionCommandsMenuAboutToShow() {
  if (gFrontWindow != this) return;
  // The submenu is looked for inside the Commands menu; should that menu be missing, the null
  // makes FindSharedMenu search the whole menu bar.
  EnableMenu(FindSharedMenu("menuCreate_Diffraction_Pattern", FindSharedMenu("menuCommands")), false);
  Disable({"actionShow_Crystal_Data", "actionDraw_Crystal", "actionCreate_Precipitate",
           "actionScale_Unit_Cell_Volume", "actionDraw_Labels", "actionExtend_Crystal",
           "actionConvert_Symmetry_Operators", "actionRandomize_Atoms", "actionCreateOctahedralParticleFromCube",
           "actionCreateBrillouinZone", "actionCreateSurface"});
  // These creation commands stay available with a plain window in front, unlike the ones disabled
  // above.
  Enable("actionCreateNanotube", true);
  Enable("actionCreateCubeOctahedralParticle", true);
  Enable("actionCreateIcosahedralParticle", true);
  Enable("actionCreateIcosiDodecahedralParticle", true);
  Enable("actionCreateSphericalShapes", true);
  Enable("actionCreateMovie", false);
  // Only a playback window in front offers Loop.
  Enable("actionLoopMovie", false);
}

void TWindow::on_actionDisplayOptionMenuAboutToShow() {
  if (gFrontWindow != this) return;
  // A disabled submenu does not open, so its own refresh slot is not reached from here unless a
  // window kind enables the menu again.
  EnableMenu(FindSharedMenu("menuDisplay_Style"), false);
  EnableMenu(FindSharedMenu("menuBackground_color"), false);
  DisableUnchecked("actionUse_OpenGL");
  Enable("actionDefine_Bonds", false);
  DisableUnchecked("actionShow_Bonds");
  // The Commands refresh disables this action too but leaves its check mark; here the mark is
  // cleared as well.
  DisableUnchecked("actionLoopMovie");
  Disable({"actionEditSiteProperties", "actionEditPolyhedra"});
  DisableUnchecked("actionShowPolyhedra");
  DisableUnchecked("actionShade_Atoms");
  DisableUnchecked("actionDrawZoneAxis");
  Enable("actionPlaneControl", false);
  DisableUnchecked("actionDraw_Bonds_not_in_visible_Layer");
  DisableUnchecked("actionOutline_Atoms_not_in_Layer");
  Enable("actionDrawNumberOfUnitCells", false);
  DisableUnchecked("actionDraw_Unit_Cell_Outline");
  DisableUnchecked("actionDraw_Origin");
  Enable("actionCrystalSurfaceDetermination", false);
}

void TWindow::on_actionDisplayStyleMenuAboutToShow() {
  if (gFrontWindow != this) return;
  // Only asks for a repaint; which style entries are enabled or checked is not changed here.
  RepaintMenu("menuDisplay_Style");
}

void TWindow::on_actionWindowColorMenuAboutToShow() {
  if (gFrontWindow != this) return;
  for (const char* name : {"actionBlack", "actionWhite", "actionRed", "actionGreen", "actionBlue"})
    DisableUnchecked(name);
  RepaintMenu("menuBackground_color");
}

void TWindow::on_actionInterfaceOptionsMenuAboutToShow() {
  if (gFrontWindow != this) return;
  // actionNew_Cross_Section is also in the UnavailableCommands table. While it is held there, a
  // window kind that enables it after this refresh is overruled.
  Disable({"actionNew_Cross_Section", "actionXSectionInterfaceEdit", "actionXSectionInterfaceOptions"});
  DisableWithText("actionCreate_Crystal", "Create Crystal From...");
  Disable({"actionShow_Defined_Unit_Cell", "actionSave_Unit_Cell", "actionSlice_Unit_Cell_To_Files"});
}

void TWindow::on_actionWindowsMenuAboutToShow() {
  if (gFrontWindow != this) return;
  for (const char* name : {"actionViewSiteProperties", "actionViewPolyhedraProperties"}) {
    if (QAction* a = FindSharedAction(name)) {
      a->setEnabled(false);
      // Makes sure the entry can carry a check mark. Unlike DisableUnchecked, this leaves a mark
      // that is already set.
      a->setCheckable(true);
    }
  }
}

void TWindow::on_actionCreateDiffractionPatternMenuAboutToShow() {
  if (gFrontWindow != this) return;
  Disable({"actionKinematical_SAD_Pattern", "actionPowder_Diffraction_Pattern", "actionKinematical_CBED_Pattern"});
}

// ---- the Image menu

namespace {

// Asks the meta-object of the window's actual class, which covers inherited slots too. indexOfSlot
// wants a full signature, so "()" is added and only a slot callable without arguments matches.
bool HasSlot(const QObject* object, const char* slot) {
  const QByteArray signature = QByteArray(slot) + "()";
  return object->metaObject()->indexOfSlot(signature.constData()) >= 0;
}

}  // namespace

// The slot is called by name, so a window kind supports an image command just by declaring the
// slot, with nothing to add to TWindow. A window without it is passed over, where invokeMethod
// alone would fail with a warning. The direct connection means the command has run by the time
// this returns.
void RunImageMenuCommand(TWindow* window, const TImageMenuCommand& command) {
  if (window && HasSlot(window, command.slot))
    QMetaObject::invokeMethod(window, command.slot, Qt::DirectConnection);
}

// The order matters: everything is first disabled and unchecked, then the window's own slot
// switches on what it supports. The other way round, its choices would be wiped out. A window
// without that slot keeps the whole menu in the disabled state.
void RefreshImageMenu(TWindow* window) {
  if (!window || gFrontWindow != window) return;
  for (const TImageMenuCommand& command : ImageMenuCommands()) DisableUnchecked(command.action);
  Enable("actionSurface_Plot", false);
  EnableMenu(FindSharedMenu("menuComplex_Image"), false);
  if (HasSlot(window, "on_actionImageMenuAboutToShow"))
    QMetaObject::invokeMethod(window, "on_actionImageMenuAboutToShow", Qt::DirectConnection);
}
