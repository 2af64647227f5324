#pragma once
// The three interface dialogs as the windows' commands run them: modal, on a
// caller-owned record, true after OK with the record filled in. Tests and
// scripted callers install runners in their place.

#include <functional>

class QWidget;
struct TInterfaceRecord;
struct TInterfaceOptionsRecord;

using TInterfaceRecordRunner = std::function<bool(TInterfaceRecord* record, QWidget* parent)>;
using TInterfaceOptionsRunner = std::function<bool(TInterfaceOptionsRecord* record, QWidget* parent)>;

// An empty runner restores the dialog.
void SetNewInterfaceDialogRunner(TInterfaceRecordRunner runner);
void SetEditInterfaceDialogRunner(TInterfaceRecordRunner runner);
void SetInterfaceOptionsDialogRunner(TInterfaceOptionsRunner runner);

bool RunNewInterfaceDialog(TInterfaceRecord* record, QWidget* parent);
bool RunEditInterfaceDialog(TInterfaceRecord* record, QWidget* parent);
bool RunInterfaceOptionsDialog(TInterfaceOptionsRecord* record, QWidget* parent);
