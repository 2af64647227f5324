// Menu refresh operations and display commands of the crystal window. The
// menus are the one shared set (found by object name); every refresh and
// command acts only for the front window.

#include <QAction>
#include <QDockWidget>
#include <QMenu>
#include <QMenuBar>
#include <algorithm>
#include <initializer_list>

#include "app/SharedMenus.h"
#include "crystal/CrystalSelectedAtoms.h"
#include "app/TClipboard.h"
#include "app/WindowShellHooks.h"
#include "app/WindowsMenu.h"
#include "core/Colors.h"
#include "image/TImage.h"
#include "core/TObjectList.h"
#include "app/UnavailableCommands.h"
#include "core/UserMessages.h"
#include "crystalwindow/CrystalWindowDialogHooks.h"
#include "crystalwindow/TCrystalWindow.h"
#include "crystalwindow/TOpenGLWidget.h"
#include "dialogs/TBondsDialog.h"
#include "dialogs/TEditPlaneDialog.h"
#include "dialogs/TEditPolyhedraStyleDialog.h"
#include "dialogs/TSiteBrowser.h"
#include "dialogs/TNumberOfUnitCellsDialog.h"
#include "diffraction/CrystalLatticeInstall.h"
#include "diffraction/TRecipLattice.h"
#include "drawing/TCrystalDrawingArea.h"

namespace {

// Keeps the shared menus in step with the front crystal window and carries out the commands behind
// them. The refresh handlers, apart from the one for diffraction patterns, let TWindow set its
// states first and then override labels, enabled states and ticks by action name. Commands change
// the crystal or the window and then usually ask for a repaint. Those that copy the crystal or
// rebuild its view first turn a pending atom edit into a plain cell. Windows and dialogs from
// other libraries are reached through hooks, with a message where none is installed.
struct TActionState {
  const char* name;
  bool enabled;
  int checked = -1;  // -1: the check mark stays
};

void Apply(std::initializer_list<TActionState> states) {
  for (const TActionState& s : states) {
    // Actions that the shared menus do not have are skipped, so a list may name more than the
    // menus hold.
    QAction* a = FindSharedAction(s.name);
    if (!a) continue;
    a->setEnabled(s.enabled);
    // Zero clears the tick and a positive value sets it. The comparisons in the lists below arrive
    // here as 0 or 1.
    if (s.checked >= 0) a->setChecked(s.checked != 0);
  }
}

void SetLabel(const char* name, const QString& text) {
  if (QAction* a = FindSharedAction(name)) a->setText(text);
}

// The optional object is handed to the lookup to say where the menu is to be found.
void EnableMenu(const char* name, bool enabled, QObject* inside = nullptr) {
  if (QMenu* menu = FindSharedMenu(name, inside)) menu->setEnabled(enabled);
}

void RepaintMenuAndBar(const char* name) {
  if (QMenu* menu = FindSharedMenu(name)) menu->update();
  if (QMenuBar* bar = FindSharedMenuBar()) bar->update();
}

// "Hide <what>" while the dock shows, "Show <what>" otherwise; no dock: unchanged.
void LabelDockAction(const char* name, QDockWidget* dock, const char* what) {
  if (!dock) return;
  QAction* a = FindSharedAction(name);
  if (!a) return;
  // A visible dock with "Sites" gives "Hide Sites", and a hidden one "Show Sites".
  a->setText(QStringLiteral("%1 %2").arg(dock->isVisible() ? "Hide" : "Show", what));
  a->setEnabled(true);
}

// Cubic for the octahedral-particle builder: a cubic space group, or a cell of
// three equal edges and right angles whatever its group.
bool IsCubicCell(const TCrystal& x) {
  // Space groups 195 to 230 are the cubic ones. For lower groups the edges and sines are compared
  // exactly: 5, 5, 5 with right angles passes, while 5, 5, 5.001 does not.
  return x.spaceGroup > 194 ||
         (x.a == x.b && x.b == x.c && x.sinAlpha == 1.0 && x.sinBeta == 1.0 && x.sinGamma == 1.0);
}

// Does nothing unless the view atoms were edited, so commands can call it freely before they copy
// the crystal or rebuild its view.
void ConvertPending(TCrystal* c) {
  if (c->viewAtomsEdited) c->ConvertUnitCellToMonoClinic();
}

// A new crystal window of the crystal (taken over), shown and listed.
void OpenCrystalWindow(TCrystal* crystal, CrystalWindowColor colour, const RGBColorF& background) {
  auto* window = new TCrystalWindow(crystal, QString());
  // The colours are set before show(), so the window first appears with them.
  window->setWindowColor(colour);
  window->backgroundColor = background;
  window->show();
  AddWindowToWindowsMenu(window);
}

}  // namespace

// ---- menu refresh

void TCrystalWindow::on_actionFileMenuAboutToShow() {
  // TWindow's handler comes first; run after this one, it could undo the states set below.
  TWindow::on_actionFileMenuAboutToShow();
  if (!IsFront() || !crystal) return;
  SetToolButtons();
  ShowModifiedState();
  const QString quoted = QStringLiteral("\"%1\"").arg(windowTitle());
  // A crystal without a file gets the plain "Save...", and its Save As entry is disabled below.
  SetLabel("actionSave", crystal->hasFile ? "Save " + quoted : QStringLiteral("Save..."));
  SetLabel("actionSave_As", "Save " + quoted + " As...");
  SetLabel("actionSave_As_CIF_File", "Export " + quoted + " As CIF File...");
  SetLabel("actionSave_As_XYZ_File", "Export " + quoted + " As XYZ File...");
  SetLabel("actionSlice_Unit_Cell_to_File", "Slice " + quoted + " Unit Cell To Files...");
  SetLabel("actionRevert_to_Saved", "Revert " + quoted + " To Saved");
  // Save needs changes, Save As needs a file, and Revert needs both. A new, edited crystal can
  // therefore be saved, but not reverted.
  Apply({{"actionSave", crystal->modified},
         {"actionSave_As", crystal->hasFile},
         {"actionSave_As_CIF_File", true},
         {"actionSave_As_XYZ_File", true},
         {"actionSave_View_As_XYZ_File", true},
         {"actionSlice_Unit_Cell_to_File", true},
         {"actionRevert_to_Saved", crystal->modified && crystal->hasFile}});
}

void TCrystalWindow::on_actionEditMenuAboutToShow() {
  TWindow::on_actionEditMenuAboutToShow();
  if (!IsFront() || !crystal) return;
  // The crystal may have no annotation list at all, so both tests below check the pointer first.
  TObjectList* objects = crystal->objectList.get();
  const bool objectSelected = objects && objects->GetSelectedObject();
  const bool hasObjects = objects && objects->count > 0;
  TImage* image = crystalArea ? crystalArea->backgroundImage : nullptr;
  SetLabel("actionCopy", QStringLiteral("Copy Crystal"));
  SetLabel("actionUndo", QStringLiteral("Undo Last Annotation"));
  SetLabel("actionDuplicate", QStringLiteral("Duplicate Crystal"));
  // The label follows the Option key as it was when the menu opened.
  SetLabel("actionCut_Atoms", optionDown ? QStringLiteral("Cut Atoms outside of Selection")
                                         : QStringLiteral("Cut Atoms inside of Selection"));
  SetLabel("actionSelect_All", QStringLiteral("Select Visible Atoms"));
  SetLabel("actionDeselectAllAtoms", QStringLiteral("DeSelect All Atoms"));
  // Scaling the background needs an image with a unit other than pixels, because pixels alone give
  // no size to match to the model. Its tick follows the area's flag.
  Apply({{"actionRedo", false},
         {"actionCut", objectSelected},
         {"actionCopy", true},
         {"actionUndo", hasObjects},
         {"actionDelete", objectSelected},
         {"actionDuplicate", true},
         {"actionCreate_A_Precipitate", false},
         {"actionCreate_B_Precipitate", false},
         {"actionSelect_All", true},
         {"actionDeselectAllAtoms", crystal->atomsSelected},
         {"actionLoad_Background_Image", crystalArea != nullptr},
         {"actionRemove_Background_Image", image != nullptr},
         {"actionScale_Background_Image", image && image->unitKind != kImagePixels,
          crystalArea && crystalArea->imageScaled}});
  // Cut Atoms and Copy Atoms have their own refresh, which Deselect All Atoms calls too, so the
  // rule for them stands in one place.
  refreshAtomCommands();
}

void TCrystalWindow::refreshAtomCommands() {
  if (!IsFront() || !crystal) return;
  // Either a 3D selection in the drawing area or at least one picked atom is enough.
  const bool volume = crystalArea && crystalArea->current3DSelection;
  const bool picked = SelectedScreenAtomCount(*crystal) > 0;
  Apply({{"actionCut_Atoms", volume || picked}, {"actionCopy_Atoms", volume || picked}});
}

void TCrystalWindow::on_actionViewMenuAboutToShow() {
  TWindow::on_actionViewMenuAboutToShow();
  if (!IsFront() || !crystal) return;
  const int mode = crystal->latticeView;
  const bool painter = renderer == kQPainterRenderer;
  // The reciprocal views are offered only with the QPainter renderer. The display options menu
  // keeps the other half of this rule by offering OpenGL only in the real lattice view.
  Apply({{"actionReal_Lattice", true, mode == 0},
         {"actionReciprocal_Lattice", painter, mode == 1},
         {"actionReal_Reciprocal_Lattice", painter, mode == 2}});
  // Only ever switched on here: leaving the lattice view keeps the base's state.
  if (mode != 0) Apply({{"actionReciprocal_Lattice_Options", true}});
  // Only switches the action on when there are annotations; an action that TWindow has already
  // enabled is left as it is.
  QAction* remove = FindSharedAction("actionRemove_Annotations");
  if (remove && !remove->isEnabled())
    remove->setEnabled(crystal->objectList && crystal->objectList->count > 0);
}

void TCrystalWindow::on_actionWindowsMenuAboutToShow() {
  TWindow::on_actionWindowsMenuAboutToShow();
  if (!IsFront() || !crystal) return;
  // The site browser can always be opened, but the polyhedra window needs at least one
  // coordination shape. The ticks show which of them are visible now.
  Apply({{"actionViewSiteProperties", true, crystal->siteBrowser && crystal->siteBrowser->isVisible()},
         {"actionViewPolyhedraProperties", crystal->coordinationShapes.count > 0,
          polyhedraDialog && polyhedraDialog->isVisible()}});
}

void TCrystalWindow::on_actionCommandsMenuAboutToShow() {
  TWindow::on_actionCommandsMenuAboutToShow();
  if (!IsFront() || !crystal) return;
  // The diffraction submenu is looked up inside the Commands menu.
  EnableMenu("menuCreate_Diffraction_Pattern", true, FindSharedMenu("menuCommands"));
  // Only the octahedral particle depends on the crystal, as it must start from a cubic cell.
  Apply({{"actionShow_Crystal_Data", true},
         {"actionDraw_Crystal", true},
         {"actionCreate_Precipitate", true},
         {"actionScale_Unit_Cell_Volume", true},
         {"actionExtend_Crystal", true},
         {"actionConvert_Symmetry_Operators", false},
         {"actionCreateOctahedralParticleFromCube", IsCubicCell(*crystal)},
         {"actionRandomize_Atoms", true},
         {"actionCreateMovie", true},
         {"actionCreateSurface", true},
         {"actionCreateBrillouinZone", true}});
}

void TCrystalWindow::on_actionDisplayOptionMenuAboutToShow() {
  TWindow::on_actionDisplayOptionMenuAboutToShow();
  if (!IsFront() || !crystal) return;
  const TCrystal& c = *crystal;
  SetLabel("actionDraw_Unit_Cell_Outline", QStringLiteral("Draw Unit Cell Outline"));
  // OpenGL can be chosen only in the real lattice view. Editing polyhedra needs shapes, while the
  // switch for showing them stays available without any.
  Apply({{"actionUse_OpenGL", c.latticeView == 0, renderer == kOpenGLRenderer},
         {"actionDefine_Bonds", true},
         {"actionShow_Bonds", true, c.showBonds},
         {"actionEditPolyhedra", c.coordinationShapes.count > 0},
         {"actionShowPolyhedra", true, c.showPolyhedra},
         {"actionEditSiteProperties", true},
         {"actionDrawZoneAxis", true, c.drawZoneAxis},
         {"actionPlaneControl", true},
         {"actionDraw_Bonds_not_in_visible_Layer", false},
         {"actionOutline_Atoms_not_in_Layer", false},
         {"actionCrystalSurfaceDetermination", true},
         {"actionDrawNumberOfUnitCells", true},
         {"actionDraw_Unit_Cell_Outline", true, c.drawUnitCellOutline},
         {"actionDraw_Origin", true, c.drawOrigin},
         {"actionDraw_Labels", true, c.drawLabels}});
  EnableMenu("menuDisplay_Style", true);
  EnableMenu("menuBackground_color", true);
  // The dock entries are named after what a click will do, so they must be set again each time the
  // menu opens.
  LabelDockAction("actionToggleLeftDockVisibility", leftDock, "Sites");
  LabelDockAction("actionBottomDockVisibility", bottomDock, "Info Panel");
}

void TCrystalWindow::on_actionDisplayStyleMenuAboutToShow() {
  TWindow::on_actionDisplayStyleMenuAboutToShow();
  if (!IsFront() || !crystal) return;
  // The values are 0 for ball and stick, 1 for wire frame and 2 for space filling, the same as the
  // style commands store.
  const int style = crystal->modelView;
  // All three stay enabled so the menu can switch styles; the tick shows the current one.
  Apply({{"actionBall_and_Stick", true, style == 0},
         {"actionWire_Frame", true, style == 1},
         {"actionSpace_Filling", true, style == 2}});
  RepaintMenuAndBar("menuDisplay_Style");
}

void TCrystalWindow::on_actionWindowColorMenuAboutToShow() {
  TWindow::on_actionWindowColorMenuAboutToShow();
  if (!IsFront()) return;
  // The position in this array is compared with windowColor, so the names must stay in the order
  // of the colour values. Moving one would put the tick on the wrong entry.
  const char* names[] = {"actionNoColor", "actionBlack", "actionWhite", "actionRed",
                         "actionGreen",   "actionBlue",  "actionChooseColor"};
  // Enabled whatever the colour, or the menu could never change it.
  for (int colour = 0; colour < 7; ++colour) Apply({{names[colour], true, windowColor == colour}});
  RepaintMenuAndBar("menuBackground_color");
}

void TCrystalWindow::on_actionInterfaceOptionsMenuAboutToShow() {
  TWindow::on_actionInterfaceOptionsMenuAboutToShow();
  if (!IsFront()) return;
  // No crystal is needed here, only the front window. The entries that work on an interface or on
  // a defined unit cell are disabled for a crystal window.
  Apply({{"actionNew_Cross_Section", true},
         {"actionNew_Interface", true},
         {"actionXSectionInterfaceEdit", false},
         {"actionXSectionInterfaceOptions", false},
         {"actionCreate_Crystal", false},
         {"actionShow_Defined_Unit_Cell", false},
         {"actionSave_Unit_Cell", false},
         {"actionSlice_Unit_Cell_To_Files", false}});
}

void TCrystalWindow::on_actionCreateDiffractionPatternMenuAboutToShow() {
  // Unlike the other refresh handlers, this one does not call TWindow's.
  if (!IsFront()) return;
  Apply({{"actionKinematical_SAD_Pattern", true},
         {"actionPowder_Diffraction_Pattern", true},
         {"actionKinematical_CBED_Pattern", true}});
}

// ---- clipboard, undo, duplicate

void TCrystalWindow::doCommandCopy() {
  if (!IsFront() || !crystal) return;
  // A block with cut atoms keeps them in its cell records with a negative
  // occupancy, shared by every cell: copied as it is, it would paste empty.
  // It becomes the one P1 cell it shows first, as for Duplicate.
  ConvertPending(crystal);
  // The clipboard is given a new TCrystal built from this one, not the window's own object.
  gClipBoard->AddObjectToClipBoard(new TCrystal(crystal));
  AddImageToClipBoard(qImage());
  SetClipBoardIsConverted(false);
  // Enables Paste at once, without waiting for a menu to refresh.
  Apply({{"actionPaste", true}});
}

void TCrystalWindow::doCommandPaste() {
  if (!IsFront()) return;
  // Having no clipboard object and having an empty clipboard are treated alike: nothing is pasted.
  TObject* clip = gClipBoard ? gClipBoard->ClipObject() : nullptr;
  if (!clip) return;
  // The four-character type code decides which cast is valid, so every cast below must match its
  // case label.
  switch (clip->GetObjectType()) {
    case FourCC("imag"): {
      auto* image = new TImage(static_cast<TImage*>(clip), nullptr);
      image->SetName(QStringLiteral("untitled"));
      // If the image cannot be displayed, nothing else has taken it over, so it is deleted here.
      if (!image->Display(nullptr, nullptr)) delete image;
      break;
    }
    case FourCC("crys"):
      // A pasted crystal opens on black whatever this window's colour is; Duplicate passes on the
      // window's own colours instead.
      OpenCrystalWindow(new TCrystal(static_cast<TCrystal*>(clip)), kWindowColorBlack, RGBblack);
      break;
    case FourCC("diff"):
      // A pattern opens in a diffraction window of its own.
      if (GetDiffractionDialogs()) {
        (new TRecipLattice(static_cast<TRecipLattice*>(clip)))->Display();
        break;
      }
      PutMessage(
          QStringLiteral("Pasting diffraction patterns needs their windows, which this version does not have yet."));
      break;
    case FourCC("xsec"):
    case FourCC("infc"):
      // The hook is tested before it is called. If it is missing or returns false, the user gets
      // the message.
      if (CrystalWindowDialogHooks().openPastedDocument && CrystalWindowDialogHooks().openPastedDocument(clip, this))
        break;
      PutMessage(QStringLiteral("Pasting cross-sections and interfaces needs their windows, "
                                "which this version does not have yet."));
      break;
    case FourCC("shap"):
      // A shape is pasted into this window, so it needs the drawing area. Adding a copy leaves the
      // clipboard's shape free for the next paste.
      if (crystalArea) {
        if (TObject* copy = clip->Copy()) {
          crystalArea->AddObject(copy);
          crystalArea->update();
        }
      }
      break;
    default:
      break;
  }
}

// Runs for any window: the window that asks is the one whose annotation goes.
void TCrystalWindow::doCommandUndo() {
  if (!crystal || !crystal->objectList || crystal->objectList->count == 0) return;
  // The newest annotation is the head of the list; the list deletes what it owns.
  crystal->objectList->RemoveObject(crystal->objectList->GetLastObject());
  update();
}

void TCrystalWindow::doCommandDuplicate() {
  if (!IsFront() || !crystal) return;
  // The conversion comes before the copy, so the new window starts from the cell that is shown
  // here.
  ConvertPending(crystal);
  OpenCrystalWindow(new TCrystal(crystal), windowColor, backgroundColor);
}

// ---- selection and annotations

void TCrystalWindow::doCommandDeselectAllAtoms() {
  if (!IsFront() || !crystal) return;
  crystal->clearSelectedAtomList();
  // The flag is cleared with the list, since the Edit menu uses it to enable DeSelect All Atoms.
  crystal->atomsSelected = false;
  update();
  // Cut Atoms and Copy Atoms are refreshed at once, as the picked atoms they may have relied on
  // are gone.
  refreshAtomCommands();
}

void TCrystalWindow::doCommandRemoveAnnotations() {
  if (!IsFront() || !crystal) return;
  crystal->RemoveAllObjects();
  // The area's pointer to a plane being built is dropped as well, so it cannot outlast the
  // annotations removed above.
  if (crystalArea) crystalArea->planeUnderConstruction = nullptr;
  update();
}

// ---- display switches

namespace {

// Flips a display flag of the front window's crystal and repaints.
void ToggleFlag(TCrystalWindow* w, bool TCrystal::*flag) {
  // The member pointer picks the flag, so the six commands below share one guard and one repaint.
  if (!w->IsFront() || !w->crystal) return;
  w->crystal->*flag = !(w->crystal->*flag);
  w->update();
}

}  // namespace

void TCrystalWindow::doCommandToggleShadeAtoms() { ToggleFlag(this, &TCrystal::shadedBalls); }
void TCrystalWindow::doCommandToggleDrawZoneAxis() { ToggleFlag(this, &TCrystal::drawZoneAxis); }
void TCrystalWindow::doCommandToggleDrawUnitCellOutline() { ToggleFlag(this, &TCrystal::drawUnitCellOutline); }
void TCrystalWindow::doCommandToggleDrawOrigin() { ToggleFlag(this, &TCrystal::drawOrigin); }
void TCrystalWindow::doCommandToggleDrawLabels() { ToggleFlag(this, &TCrystal::drawLabels); }
void TCrystalWindow::doCommandToggleShowBonds() { ToggleFlag(this, &TCrystal::showBonds); }

void TCrystalWindow::doCommandToggleDrawAntiAliased() {
  if (!IsFront()) return;
  // This flag belongs to the window and not to the crystal, so ToggleFlag cannot be used for it.
  drawAntiAliased = !drawAntiAliased;
  update();
}

void TCrystalWindow::doCommandToggleUseOpenGL() {
  if (!IsFront()) return;
  // The command swaps the two renderers; anything other than QPainter switches back to QPainter.
  setRenderer(renderer == kQPainterRenderer ? kOpenGLRenderer : kQPainterRenderer);
  update();
  DoUpdate();
}

// ---- display styles

namespace {

// Ball and stick (0) or space filling (2), with the atoms' size factor; the 2D
// view places its atoms again.
void SetSolidStyle(TCrystalWindow* w, int style, float sizeFactor) {
  if (!w->IsFront() || !w->crystal) return;
  w->crystal->modelView = style;
  // Set before UpdateViewAtoms, so the atoms are placed again with the new style and size factor.
  // Ball and stick uses 0.5 and space filling 2.0.
  w->crystal->atomSizeFactor = sizeFactor;
  if (w->renderer == TCrystalWindow::kQPainterRenderer) w->crystal->UpdateViewAtoms();
  w->update();
}

}  // namespace

void TCrystalWindow::doCommandDrawBallAndSticks() { SetSolidStyle(this, 0, 0.5f); }
void TCrystalWindow::doCommandDrawSpaceFilling() { SetSolidStyle(this, 2, 2.0f); }

// The wire frame keeps the size factor of the style before.
void TCrystalWindow::doCommandDrawWireFrame() {
  if (!IsFront() || !crystal) return;
  crystal->modelView = 1;
  activateWindow();
  update();
}

// ---- lattice views

void TCrystalWindow::doCommandViewRealLattice() {
  // Returns early when the real lattice is already shown, so choosing it again causes no repaint.
  if (!IsFront() || !crystal || crystal->latticeView == 0) return;
  crystal->latticeView = 0;
  update();
}

namespace {

// Shows the reciprocal lattice (mode 1) or both lattices (mode 2); the lattice
// is made once and coloured for a black or white window.
void ViewLatticeMode(TCrystalWindow* w, int mode) {
  if (!w->IsFront() || !w->crystal) return;
  TCrystal* c = w->crystal;
  // A pending edit is settled before the lattice is made, and even when the mode turns out to be
  // unchanged.
  ConvertPending(c);
  if (c->latticeView == mode) return;
  c->latticeView = mode;
  // This must be read before the next call, which may create the lattice. Only a new lattice gets
  // its colours here; one that existed keeps its own when the mode goes from 1 to 2.
  const bool existed = c->recipLattice != nullptr;
  TCrystalLatticeView* lattice = CrystalLatticeView(c, true);
  if (lattice && !existed) {
    // White lines are chosen on black and black lines on white. For other window colours the
    // lattice keeps the colours it was made with.
    if (w->windowColor == kWindowColorBlack) lattice->SetColours(RGBwhite, RGBwhite);
    if (w->windowColor == kWindowColorWhite) lattice->SetColours(RGBblack, RGBblack);
  }
  w->update();
}

}  // namespace

void TCrystalWindow::doCommandViewReciprocalLattice() { ViewLatticeMode(this, 1); }
void TCrystalWindow::doCommandViewRealAndReciprocalLattice() { ViewLatticeMode(this, 2); }

void TCrystalWindow::doSetReciprocalLatticeOptions() {
  // The options apply only while a reciprocal lattice is in view, matching the View menu, which
  // enables them for modes other than 0.
  if (!IsFront() || !crystal || crystal->latticeView == 0) return;
  TRecipLattice* lattice = CrystalRecipLattice(crystal);
  if (!lattice) return;
  lattice->SetOptions();
  update();
}

// ---- number of unit cells

void TCrystalWindow::doCommandDrawNumberOfUnitCells() {
  if (!IsFront() || !crystal) return;
  // The dialog starts from the block as drawn once a cut block is one cell.
  ConvertPending(crystal);
  TNumberOfUnitCellsDialog dialog(crystal->na, crystal->nb, crystal->nc, this);
  // Cancelling leaves the cell counts alone, although a pending edit has been converted by then.
  if (dialog.exec() != QDialog::Accepted) return;
  drawNumberOfUnitCells(dialog.counts);
}

// Needs only a crystal and not the front window, so it can be called without the dialog. It does
// its own conversion and range check for that reason.
void TCrystalWindow::drawNumberOfUnitCells(const int asked[3]) {
  if (!crystal) return;
  ConvertPending(crystal);
  // The counts are 16-bit in the crystal: keep them from wrapping.
  int counts[3];
  // A request of 0 becomes 1 and 40000 becomes 32767. Unclamped, 32768 would turn into -32768 in
  // the short casts below.
  for (int i = 0; i < 3; ++i) counts[i] = std::clamp(asked[i], 1, 32767);
  // Compared after clamping, so a request that ends up equal to the present block does no work.
  if (counts[0] == crystal->na && counts[1] == crystal->nb && counts[2] == crystal->nc) return;
  // More cells of a deposited model show its symmetry mates, cell by cell.
  if (counts[0] > 1 || counts[1] > 1 || counts[2] > 1) crystal->PackUnitCell();
  // The new block is made first, then the scale and centre are set for it, and the view atoms are
  // created last, before the repaint. The casts lose nothing, because the counts were clamped
  // above.
  crystal->CreateView(short(counts[0]), short(counts[1]), short(counts[2]));
  crystal->SetScale();
  crystal->SetCenter();
  crystal->CreateUnitCellViewAtoms();
  update();
}

// The bonds, site, plane and polyhedra editors come with the crystal editing
// dialogs.
void TCrystalWindow::doCommandEditBonds() {
  if (IsFront() && crystal) crystal->editBonds();
}

// Makes a new dialog on every call and keeps no pointer to it, so the caller has to hold on to the
// result.
QWidget* TCrystalWindow::createBondsDialog(TCrystalObject* object) { return new TBondsDialog(object, this); }

QWidget* TCrystalWindow::createSiteBrowser(TCrystalObject* object) { return new TSiteBrowser(object, this); }

namespace {

// Showing alone would leave a dialog that is already open behind other windows, so it is also
// raised and activated. Null is accepted and ignored.
void ShowRaiseActivate(QWidget* dialog) {
  if (!dialog) return;
  dialog->show();
  dialog->raise();
  dialog->activateWindow();
}

}  // namespace

void TCrystalWindow::doCommandEditPlane() {
  if (!IsFront() || !crystal) return;
  ConvertPending(crystal);
  // An open plane dialog is updated, as the conversion above may have changed the crystal under
  // it. The cast gives null when there is no such dialog, and a new one is then made.
  if (auto* dialog = qobject_cast<TEditPlaneDialog*>(planeDialog.data())) dialog->Update();
  else planeDialog = new TEditPlaneDialog(crystal, this);
  ShowRaiseActivate(planeDialog);
}

void TCrystalWindow::doCommandEditPolyhedra() {
  if (!IsFront() || !crystal) return;
  // One dialog is made and used again on later calls.
  if (!polyhedraDialog) polyhedraDialog = new TEditPolyhedraStyleDialog(crystal, this);
  ShowRaiseActivate(polyhedraDialog);
}

void TCrystalWindow::dismissEditPolyhedra() {
  // The dialog is hidden and not deleted, so the next edit command shows the same one again.
  if (polyhedraDialog) polyhedraDialog->hide();
}

void TCrystalWindow::doCommandShowPolyhedra() {
  if (!IsFront() || !crystal) return;
  crystal->showPolyhedra = !crystal->showPolyhedra;
  // Runs on switching off as well as on, after the flag has its new value.
  crystal->FindCoordinationSites();
  update();
}

void TCrystalWindow::doCommandEditSiteProperties() {
  if (IsFront() && crystal) crystal->ShowSiteBrowser();
}

void TCrystalWindow::doCommandViewSiteProperties() {
  if (!IsFront() || !crystal) return;
  // One command both shows and hides the browser: a hidden or missing one goes through the
  // crystal's ShowSiteBrowser.
  if (crystal->siteBrowser && crystal->siteBrowser->isVisible()) crystal->siteBrowser->hide();
  else crystal->ShowSiteBrowser();
}

void TCrystalWindow::doCommandViewPolyhedraProperties() {
  // Without coordination shapes there is nothing to edit, which matches the disabled entry in the
  // Windows menu.
  if (!IsFront() || !crystal || crystal->coordinationShapes.count == 0) return;
  // A visible dialog is hidden; otherwise the edit command makes it if needed and brings it to the
  // front.
  if (polyhedraDialog && polyhedraDialog->isVisible()) polyhedraDialog->hide();
  else doCommandEditPolyhedra();
}

// ---- background colours

namespace {

void SetBackground(TCrystalWindow* w, CrystalWindowColor colour) {
  if (!w->IsFront()) return;
  w->windowColor = colour;
  // The OpenGL widget holds a colour of its own, so while it is the renderer it must be told too.
  // Setting only the window's value would leave the two different.
  if (w->renderer == TCrystalWindow::kOpenGLRenderer && w->openGLWidget) w->openGLWidget->windowColor = colour;
  w->update();
}

}  // namespace

void TCrystalWindow::doCommandNoBackground() { SetBackground(this, kWindowColorNone); }
void TCrystalWindow::doCommandBlackBackground() { SetBackground(this, kWindowColorBlack); }
void TCrystalWindow::doCommandWhiteBackground() { SetBackground(this, kWindowColorWhite); }
void TCrystalWindow::doCommandRedBackground() { SetBackground(this, kWindowColorRed); }
void TCrystalWindow::doCommandGreenBackground() { SetBackground(this, kWindowColorGreen); }
void TCrystalWindow::doCommandBlueBackground() { SetBackground(this, kWindowColorBlue); }

// ---- new documents

// File > New is the application's own command.
void TCrystalWindow::doCommandNewDocument() {}

// Interfaces and cross-sections open in windows of their own, which the
// library above this one installs.
void TCrystalWindow::doCommandNewInterface() {
  // Also runs when this window is not in front but is the only crystal window, since there is then
  // no doubt which one is meant. With two windows open, the one behind does nothing.
  if (!IsFront() && numberOfCrystalWindows != 1) return;
  // The hook is looked up at the time of the command; if none is installed, the user is told that
  // the command is unavailable.
  if (WindowShellHooks().newInterface) WindowShellHooks().newInterface(this);
  else SayUnavailable("actionNew_Interface");
}

void TCrystalWindow::doCommandNewCrossSection() {
  // The same front or only window rule holds as for a new interface, but a cross-section also
  // needs a crystal to start from.
  if ((!IsFront() && numberOfCrystalWindows != 1) || !crystal) return;
  if (CrystalWindowDialogHooks().openCrossSection) CrystalWindowDialogHooks().openCrossSection(this);
  else SayUnavailable("actionNew_Cross_Section");
}
