// The line-trace tool's trace. Where the line trace with its profile is not
// part of this library yet, the tool draws a red line of kind 'trac' that is
// kept exactly when the trace itself would be.

#include "imagewindow/ImageWindowTools.h"

#include <QPoint>
#include <cmath>
#include <utility>

#include "core/Colors.h"
#include "core/FourCC.h"
#include "core/TLine.h"
#include "image/TImage.h"

#if __has_include("imagewindow/TLineTrace.h")
#include "imagewindow/TLineTrace.h"

TObject* NewLineTrace(QPoint& point, TImage* image) { return new TLineTrace(point, image, nullptr, false); }

bool FinishLineTrace(TObject* trace) {
  auto* lineTrace = dynamic_cast<TLineTrace*>(trace);
  return lineTrace && lineTrace->finishCreate();
}

#else

TObject* NewLineTrace(QPoint& point, TImage* image) {
  auto* trace = new TLine(point, image ? image->window : nullptr, &RGBred, nullptr);
  trace->objectType = FourCC("trac");
  return trace;
}

bool FinishLineTrace(TObject* trace) {
  auto* line = dynamic_cast<TLine*>(trace);
  if (!line) return false;
  line->complete = false;
  // Kept when longer than 4 window pixels, its ends then ordered left to right.
  const double dx = line->screenEnd.x - line->screenStart.x, dy = line->screenEnd.y - line->screenStart.y;
  if (std::sqrt(dx * dx + dy * dy) > 4) {
    if (line->endPoint.x < line->startPoint.x) std::swap(line->startPoint, line->endPoint);
    line->complete = true;
  }
  line->Select(true);
  return line->complete;
}

#endif
