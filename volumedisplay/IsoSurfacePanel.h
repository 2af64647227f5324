#pragma once
// The control dock the two volume iso-surface windows share: iso value and
// slider, range labels, colour, opacity, sampling step, show boxes, the
// generate button and the window colour. Widgets carry the object names the
// windows look up.

#include <QString>

class QDockWidget;
class QMainWindow;
class QWidget;

struct TIsoSurfacePanelOptions {
  bool complexMode = false;   // the complex-mode selector and the log-scale box
  bool crystalBoxes = false;  // "Show Surface" and "Show  Crystal" beside the axes box
  QString generateText;       // the generate button's text
  int colourLayoutHeight = 21;
};

// Builds the dock on `window` (right dock area) and returns it. The panel is
// laid out as wide as its texts need and scrolls where the window is lower.
QDockWidget* BuildIsoSurfacePanel(QMainWindow* window, const TIsoSurfacePanelOptions& options);

// The sampling step typed in "samplingInterval": a base-10 int, 0 otherwise.
int ReadSamplingInterval(QWidget* window);
