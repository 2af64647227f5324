// Command dispatch: a code from the mapper runs an application command, or the
// window command of the front window (nothing when no window is in front).

#include <QMetaObject>
#include <QWidget>

#include "app/ImageMenu.h"
#include "app/TLogWindow.h"
#include "app/TQuarvelApplication.h"
#include "app/WindowCommands.h"
#include "app/WindowsMenu.h"
#include "core/FourCC.h"
#include "core/UserMessages.h"

void TQuarvelApplication::clickedEvent(int code) { emit clicked(code); }

namespace {

uint32_t CodeOf(const char* s) {
  return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) | (uint32_t(uint8_t(s[2])) << 8) |
         uint32_t(uint8_t(s[3]));
}

}  // namespace

void TQuarvelApplication::handleCommand(int command) {
  TWindow* front = gFrontWindow;
  switch (static_cast<uint32_t>(command)) {
    case FourCC("new "): return doCommandNewDocument();
    case FourCC("open"): return doCommandOpenDocument();
    case FourCC("plMv"): return doCommandPlayMovie();
    case FourCC("tube"): return doCommandCreateNanotube();
    case FourCC("COct"): return doCommandCreateCubeOctahedralParticle();
    case FourCC("Icos"): return doCommandCreateIcosahedralParticle();
    case FourCC("abou"): return showAboutScreen();
    case FourCC("oImg"): return doCommandOpenImage();
    case FourCC("nImg"): return doCommandNewImage();
    case FourCC("srch"): return doCommandSearchDatabse();
    case FourCC("IcDo"): return doCommandCreateIcosiDodecahedralParticle();
    case FourCC("SySh"): return doCommandCreateSymmetryShapes();
    case FourCC("LogW"): return doCommandOpenLogWindow();
    case FourCC("oHDF"): return doCommandParseHDFFile();
    case FourCC("sPlt"): return doCommandSurfacePlot();
    default:
      for (const TImageMenuCommand& c : ImageMenuCommands())
        if (static_cast<uint32_t>(command) == CodeOf(c.code)) return RunImageMenuCommand(front, c);
      // Window commands and the kind-tested ones; unknown codes ("quit",
      // "lpMv") and a missing front window do nothing.
      DispatchWindowCommand(front, command);
  }
}

void TQuarvelApplication::doCommandOpenLogWindow() { OpenLogWindow(); }

void TQuarvelApplication::doCommandViewLogWindow() {
  if (gLogWindow)
    gLogWindow->raise();
  else
    OpenLogWindow();
}
