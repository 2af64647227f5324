#pragma once
// The printing behind app/Printing.h on Qt Print Support: the print dialog, the
// preview and PDF files on high-resolution printers. The program loads it as a
// module the first time something is printed.

#include "app/Printing.h"

class QPrintDialog;

// Installs the printing of this folder (SetPrinting).
void InstallPrinting();
// Titles the dialog "Print Document" and offers the selection when the job asks.
void SetupPrintDialog(QPrintDialog* dialog, const TPrintJob& job);
