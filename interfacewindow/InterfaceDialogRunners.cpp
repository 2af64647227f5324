/*
 * Keeps one replaceable runner for each dialog and passes the record and parent straight to it,
 * returning its answer unchanged. With an empty slot the user gets a message and the caller gets
 * false, the same answer as for a cancelled dialog.
 */
#include "interfacewindow/InterfaceDialogRunners.h"

#include "core/UserMessages.h"
#include "interface/InterfaceRecords.h"

namespace {

// A function-local static is built on first use, so a runner can be installed even during the
// static initialisation of another source file.
TInterfaceRecordRunner& NewRunner() {
  static TInterfaceRecordRunner runner;
  return runner;
}
TInterfaceRecordRunner& EditRunner() {
  static TInterfaceRecordRunner runner;
  return runner;
}
TInterfaceOptionsRunner& OptionsRunner() {
  static TInterfaceOptionsRunner runner;
  return runner;
}

bool NoDialog() {
  PutMessage(QStringLiteral("The interface dialogs are not available in this version."));
  return false;
}

}  // namespace

// The slot owns the callable and whatever it captured until the next install replaces it.
void SetNewInterfaceDialogRunner(TInterfaceRecordRunner runner) { NewRunner() = std::move(runner); }
void SetEditInterfaceDialogRunner(TInterfaceRecordRunner runner) { EditRunner() = std::move(runner); }
void SetInterfaceOptionsDialogRunner(TInterfaceOptionsRunner runner) { OptionsRunner() = std::move(runner); }

bool RunNewInterfaceDialog(TInterfaceRecord* record, QWidget* parent) {
  if (NewRunner()) return NewRunner()(record, parent);
  return NoDialog();
}

bool RunEditInterfaceDialog(TInterfaceRecord* record, QWidget* parent) {
  if (EditRunner()) return EditRunner()(record, parent);
  return NoDialog();
}

bool RunInterfaceOptionsDialog(TInterfaceOptionsRecord* record, QWidget* parent) {
  if (OptionsRunner()) return OptionsRunner()(record, parent);
  return NoDialog();
}
