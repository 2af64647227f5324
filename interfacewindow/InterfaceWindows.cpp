/*
 * Connects the interface and cross-section windows to the application. InstallInterfaceWindows
 * enables the two menu actions, fills the hooks for new, opened and pasted models, and registers
 * the window commands by window kind and command code. A creation hook then runs a dialog on a
 * record, builds the model from it and shows it, while a command goes through Run to a method of
 * the window.
 */
#include "interfacewindow/InterfaceWindows.h"

#include <QCoreApplication>

#include "app/UnavailableCommands.h"
#include "app/WindowCommands.h"
#include "app/WindowShellHooks.h"
#include "core/FourCC.h"
#include "core/UserMessages.h"
#include "crystal/TCrystal.h"
#include "crystalwindow/CrystalWindowDialogHooks.h"
#include "crystalwindow/TCrystalWindow.h"
#include "interface/SectionDisplay.h"
#include "interface/TCreateNewCrossSectionDialog.h"
#include "interface/TCrossSection.h"
#include "interface/TInterface.h"
#include "interfacewindow/TCreateNewInterfaceDialog.h"
#include "interfacewindow/TCrossSectionWindow.h"
#include "interfacewindow/TInterfaceWindow.h"

namespace {

// The dynamic type of the model picks the window. Null, or a model of neither type, gives false,
// as does a Show call that returns null.
bool DisplayInWindow(TSectionModel* model) {
  if (auto* in = dynamic_cast<TInterface*>(model)) return ShowInterface(in) != nullptr;
  if (auto* section = dynamic_cast<TCrossSection*>(model)) return ShowCrossSection(section) != nullptr;
  return false;
}

void OpenCrossSection(TCrystalWindow* window) {
  if (!window || !window->crystal) return;
  CrossSectionViewRecord record = DefaultCrossSectionViewRecord(window->crystal);
  // Set before the dialog gets the record, so whatever the dialog writes wins over these values.
  record.useIntegralDepth = true;
  record.repeatCount = 1;
  record.viewDirectionIsHKL = false;
  if (!RunNewCrossSectionDialog(window->crystal, &record, window)) return;
  auto* section = new TCrossSection(window->crystal, record);
  // A refused cut has said why and holds no atoms.
  if (section->screenAtomCount == 0) {
    // No window has been given the section yet, so it is still owned here.
    delete section;
    return;
  }
  ShowCrossSection(section);
}

void NewInterface(QWidget* parent) {
  // The dialog refuses without an open crystal window to take crystals from.
  TInterfaceRecord record;
  if (!RunNewInterfaceDialog(&record, parent)) return;
  // An accepted record can still lack a crystal, since a runner may return true without filling in
  // both.
  if (!record.crystalA || !record.crystalB) {
    PutMessage(QStringLiteral("Choose the crystals A and B of the interface."));
    return;
  }
  ShowInterface(new TInterface(record.crystalA, record.crystalB, record));
}

// Makes a plain function out of a window method, which the command table can hold without captured
// state. A null window or one of another class is ignored. Operation must be declared in Window
// itself, because a pointer to an inherited method does not convert as a template argument.
template <class Window, void (Window::*Operation)()>
void Run(TWindow* window) {
  if (auto* w = dynamic_cast<Window*>(window)) (w->*Operation)();
}

}  // namespace

void InstallInterfaceWindows() {
  ReleaseUnavailableAction(QCoreApplication::instance(), "actionNew_Interface");
  ReleaseUnavailableAction(QCoreApplication::instance(), "actionNew_Cross_Section");
  SetSectionDisplayer(&DisplayInWindow);
  WindowShellHooks().newInterface = &NewInterface;
  TCrystalWindowDialogHooks& hooks = CrystalWindowDialogHooks();
  hooks.openCrossSection = &OpenCrossSection;
  // Installed once: a second install must not chain onto itself.
  static bool chained = false;
  if (!chained) {
    chained = true;
    // The hook found here is captured by value, as the local is gone when the lambda runs; it
    // receives what the lambda does not handle.
    auto previous = hooks.openPastedDocument;
    hooks.openPastedDocument = [previous](TObject* clip, TCrystalWindow* window) {
      // A null clip gets kind 0, which matches neither code, so it goes on to the previous hook.
      const uint32_t kind = clip ? clip->GetObjectType() : 0;
      if (kind == FourCC("xsec") || kind == FourCC("infc")) {
        auto* copy = dynamic_cast<TSectionModel*>(clip->Copy());
        // The clip itself is left alone; its copy is what gets shown, and it is deleted here when
        // showing fails.
        if (copy && !DisplaySection(copy)) delete copy;
        // True even when nothing was shown: the kind was recognised, so the previous hook must not
        // try it as well.
        return true;
      }
      return previous ? previous(clip, window) : false;
    };
  }

  const uint32_t crossSection = FourCC("CrsW"), interface = FourCC("IntW");
  // The same command code is registered once for each window kind, so "edXs" edits the
  // cross-section in one window and the interface in the other.
  RegisterKindCommand(crossSection, FourCC("crCr"), &Run<TCrossSectionWindow, &TCrossSectionWindow::doCommandCreateCrystal>);
  RegisterKindCommand(interface, FourCC("crCr"), &Run<TInterfaceWindow, &TInterfaceWindow::doCommandCreateCrystal>);
  RegisterKindCommand(crossSection, FourCC("edXs"),
                      &Run<TCrossSectionWindow, &TCrossSectionWindow::doCommandCrossSectionEdit>);
  RegisterKindCommand(interface, FourCC("edXs"), &Run<TInterfaceWindow, &TInterfaceWindow::doCommandInterfaceEdit>);
  RegisterKindCommand(interface, FourCC("edIn"), &Run<TInterfaceWindow, &TInterfaceWindow::doCommandInterfaceOptions>);
  // These methods belong to the shared base TSectionWindow, so one Run instantiation serves both
  // kinds.
  for (uint32_t kind : {crossSection, interface}) {
    RegisterKindCommand(kind, FourCC("shUC"), &Run<TSectionWindow, &TSectionWindow::doCommandShowDefinedUnitCell>);
    RegisterKindCommand(kind, FourCC("saUC"), &Run<TSectionWindow, &TSectionWindow::doCommandSaveUnitCell>);
    RegisterKindCommand(kind, FourCC("slic"), &Run<TSectionWindow, &TSectionWindow::doCommandSliceUnitCellToFiles>);
  }
}
