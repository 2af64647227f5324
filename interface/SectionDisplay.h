#pragma once
// A cross-section or an interface shown in a window of its own. The windows
// live above this library; the library that has them installs the displayer.

class TSectionModel;

// Opens the model in a new window, titles it, shows it and lists it in the
// Windows menu; the window owns the model from then on. False when no window
// was made: the caller keeps the model.
using TSectionDisplayer = bool (*)(TSectionModel* model);
void SetSectionDisplayer(TSectionDisplayer displayer);
bool HasSectionDisplayer();
bool DisplaySection(TSectionModel* model);
