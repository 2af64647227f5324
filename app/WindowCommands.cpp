/*
 * Turns a four-character menu code into a call on the front window. DispatchWindowCommand tries
 * the fixed table of TWindow operations first, then the kind-tested codes, whose functions are
 * found by window kind and code in a map that RegisterKindCommand fills at run time. A code that
 * belongs to neither group is reported as not handled, so the caller can look elsewhere.
 */
#include "app/WindowCommands.h"

#include <map>
#include <utility>

#include "app/TWindow.h"
#include "core/FourCC.h"

namespace {

// Pairs a code with a member function of TWindow. Where that member is virtual, calling it through
// the pointer still runs the override of the front window's own class.
struct TCommandEntry {
  // Case and spaces count: "dslA" and "dsLA" are two different commands, and "cut " and "red " are
  // filled up to four characters with a space.
  uint32_t code;
  TWindowCommand operation;
};

// The window commands of the menus, by menu.
const TCommandEntry kWindowCommands[] = {
    {FourCC("clos"), &TWindow::doCommandClose},
    {FourCC("save"), &TWindow::doCommandSave},
    {FourCC("svas"), &TWindow::doCommandSaveAs},
    {FourCC("sCIF"), &TWindow::doCommandSaveAsCIFFile},
    {FourCC("sXYZ"), &TWindow::doCommandSaveAsXYZFile},
    {FourCC("vXYZ"), &TWindow::doCommandSaveViewAsXYZFile},
    {FourCC("sScr"), &TWindow::doCommandSaveScreen},
    {FourCC("rvrt"), &TWindow::doCommandRevertToSaved},
    {FourCC("prnt"), &TWindow::doCommandPrint},
    {FourCC("undo"), &TWindow::doCommandUndo},
    {FourCC("redo"), &TWindow::doCommandRedo},
    {FourCC("cut "), &TWindow::doCommandCut},
    {FourCC("copy"), &TWindow::doCommandCopy},
    {FourCC("past"), &TWindow::doCommandPaste},
    {FourCC("clea"), &TWindow::doCommandClear},
    {FourCC("dupl"), &TWindow::doCommandDuplicate},
    {FourCC("cutA"), &TWindow::doCommandCutAtoms},
    {FourCC("copA"), &TWindow::doCommandCopyAtoms},
    {FourCC("pstA"), &TWindow::doCommandPasteAtoms},
    {FourCC("crAP"), &TWindow::doCommandCreateAPrecipitate},
    {FourCC("crBP"), &TWindow::doCommandCreateBPrecipitate},
    {FourCC("lImg"), &TWindow::doCommandLoadBackgroundImage},
    {FourCC("rImg"), &TWindow::doCommandRemoveBackgroundImage},
    {FourCC("sImg"), &TWindow::doCommandScaleBackgroundImage},
    {FourCC("dslA"), &TWindow::doCommandDeselectAllAtoms},
    {FourCC("sall"), &TWindow::doCommandSelectAll},
    {FourCC("dsLA"), &TWindow::doCommandViewRealLattice},
    {FourCC("dsRc"), &TWindow::doCommandViewReciprocalLattice},
    {FourCC("dRRc"), &TWindow::doCommandViewRealAndReciprocalLattice},
    {FourCC("ORRc"), &TWindow::doSetReciprocalLatticeOptions},
    {FourCC("shGr"), &TWindow::doCommandToggleShowGrid},
    {FourCC("edGr"), &TWindow::doCommandEditGrid},
    {FourCC("shGu"), &TWindow::doCommandShowGuides},
    {FourCC("rmAn"), &TWindow::doCommandRemoveAnnotations},
    {FourCC("data"), &TWindow::doCommandShowCrystalData},
    {FourCC("dCry"), &TWindow::doCommandDrawCrystal},
    {FourCC("cSAD"), &TWindow::doCommandCreateKinematicalSADPattern},
    {FourCC("cPWD"), &TWindow::doCommandCreatePowderDiffractionPattern},
    {FourCC("cCBD"), &TWindow::doCommandCreateKinematicalCBEDPattern},
    {FourCC("cPre"), &TWindow::doCommandMatrixPrecipitateDiffraction},
    {FourCC("scal"), &TWindow::doCommandScaleUnitCellVolume},
    {FourCC("xtnd"), &TWindow::doCommandExtendCrystal},
    {FourCC("rand"), &TWindow::doCommandRandomizeAtoms},
    {FourCC("crMv"), &TWindow::doCommandCreateMovie},
    {FourCC("Octa"), &TWindow::doCommandCreateOctahedralParticle},
    {FourCC("sBnd"), &TWindow::doCommandToggleShowBonds},
    {FourCC("dBnd"), &TWindow::doCommandEditBonds},
    {FourCC("sPol"), &TWindow::doCommandShowPolyhedra},
    {FourCC("ePol"), &TWindow::doCommandEditPolyhedra},
    {FourCC("Site"), &TWindow::doCommandEditSiteProperties},
    {FourCC("Srfc"), &TWindow::doCommandFindCrystalSurface},
    {FourCC("NCls"), &TWindow::doCommandDrawNumberOfUnitCells},
    {FourCC("opGL"), &TWindow::doCommandToggleUseOpenGL},
    {FourCC("Outl"), &TWindow::doCommandToggleDrawUnitCellOutline},
    {FourCC("drOr"), &TWindow::doCommandToggleDrawOrigin},
    {FourCC("Lbls"), &TWindow::doCommandToggleDrawLabels},
    {FourCC("Zone"), &TWindow::doCommandToggleDrawZoneAxis},
    {FourCC("Plan"), &TWindow::doCommandEditPlane},
    {FourCC("bLay"), &TWindow::doCommandDrawBondsNotInVisibleLayer},
    {FourCC("aLay"), &TWindow::doCommandOutlineAtomsNotInLayer},
    {FourCC("blSt"), &TWindow::doCommandDrawBallAndSticks},
    {FourCC("wFrm"), &TWindow::doCommandDrawWireFrame},
    {FourCC("Fill"), &TWindow::doCommandDrawSpaceFilling},
    {FourCC("trns"), &TWindow::doCommandNoBackground},
    {FourCC("blck"), &TWindow::doCommandBlackBackground},
    {FourCC("whit"), &TWindow::doCommandWhiteBackground},
    {FourCC("red "), &TWindow::doCommandRedBackground},
    {FourCC("gren"), &TWindow::doCommandGreenBackground},
    {FourCC("blue"), &TWindow::doCommandBlueBackground},
    {FourCC("colr"), &TWindow::doCommandCustomBackground},
    {FourCC("nXsc"), &TWindow::doCommandNewCrossSection},
    {FourCC("nwIn"), &TWindow::doCommandNewInterface},
    {FourCC("Clck"), &TWindow::doCommandToggleConstrainClicks},
    {FourCC("vSit"), &TWindow::doCommandViewSiteProperties},
    {FourCC("vPol"), &TWindow::doCommandViewPolyhedraProperties},
    {FourCC("salA"), &TWindow::doCommandSelectAll},
    {FourCC("Alis"), &TWindow::doCommandToggleDrawAntiAliased},
    {FourCC("Shad"), &TWindow::doCommandToggleShadeAtoms},
    {FourCC("mrgA"), &TWindow::doCommandMergeAtoms},
};

// These codes must stay out of the table above. That table is asked first, so a code in both would
// run the TWindow operation and never reach the one registered for the window's kind.
const uint32_t kKindTestedCommands[] = {FourCC("edXs"), FourCC("edIn"), FourCC("crCr"),
                                        FourCC("shUC"), FourCC("saUC"), FourCC("slic")};

// The map is built on first use, so a registration made while other files' static objects are
// still being set up finds it ready.
std::map<std::pair<uint32_t, uint32_t>, TKindCommand>& KindCommands() {
  static std::map<std::pair<uint32_t, uint32_t>, TKindCommand> table;
  return table;
}

}  // namespace

// Searches from the front, so the first entry would win if a code were entered twice. The cast
// compares the int with the codes in the unsigned form in which they are stored.
TWindowCommand WindowCommandFor(int code) {
  for (const TCommandEntry& e : kWindowCommands)
    if (e.code == uint32_t(code)) return e.operation;
  return nullptr;
}

bool IsKindTestedCommand(int code) {
  for (uint32_t c : kKindTestedCommands)
    if (c == uint32_t(code)) return true;
  return false;
}

void RegisterKindCommand(uint32_t windowKind, int code, TKindCommand operation) {
  // A code outside the kind-tested list is dropped, since DispatchWindowCommand would never look
  // it up in the map.
  if (!IsKindTestedCommand(code)) return;
  // A second registration for the same kind and code replaces the first.
  KindCommands()[{windowKind, uint32_t(code)}] = operation;
}

// With an "IntW" window in front, "save" is found in the table and runs at once. "edXs" is not
// there, passes the kind-tested check and runs the function registered for "IntW" and "edXs". An
// unknown code fails both tests and gives false.
bool DispatchWindowCommand(TWindow* front, int code) {
  if (TWindowCommand operation = WindowCommandFor(code)) {
    if (front) (front->*operation)();
    return true;
  }
  if (!IsKindTestedCommand(code)) return false;
  // From here on the result is true: it says that the code is known, not that something ran. This
  // test also has to come before kind is read from the window.
  if (!front) return true;
  const uint32_t kind = front->kind;
  // Only these two kinds answer; a registration for any other kind is never used.
  if (kind != FourCC("IntW") && kind != FourCC("CrsW")) return true;
  // find leaves the map as it is, where the index operator would add a null entry for each pair
  // asked about.
  auto found = KindCommands().find({kind, uint32_t(code)});
  // A null operation can have been registered, so the pointer is tested as well as the entry.
  if (found != KindCommands().end() && found->second) found->second(front);
  return true;
}
