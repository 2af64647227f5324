#pragma once
// Opening structure documents: File > Open, the recent files, the desktop's
// open requests and the command line all end here, read the file through the
// one road from a path to a crystal (FromDocument) and show the crystal in a
// crystal window. A CIF file of several structures opens the chooser over them
// (not waited for), which opens each one wanted in a window of its own.

#include <QString>

// File > Open: "Open Structure File" in the folder of "structurefile/opendirectory".
void OpenStructureWithDialog();
// A path from the recent list, the desktop or the command line; with Option
// held a CIF file is dumped to the log instead. True when a window opened.
bool OpenStructurePath(const QString& path);
// The structures of a CIF file read against the dictionaries: one opens in a
// window; several open the chooser (not waited for), which opens each one
// wanted in a window of its own. The file joins the recent files.
void OpenCifStructures(const QString& path);
