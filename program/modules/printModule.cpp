// Printing on Qt Print Support: the print dialog, the preview and PDF files
// behind the windows' Print commands.
#include "print/PrinterPrinting.h"

extern "C" __attribute__((visibility("default"))) void QuarvelInstallModule() { InstallPrinting(); }
