// The line-trace tool's trace.

#include "imagewindow/ImageWindowTools.h"

#include <QPoint>

#include "image/TImage.h"
#include "imagewindow/TLineTrace.h"

TObject* NewLineTrace(QPoint& point, TImage* image) { return new TLineTrace(point, image, nullptr, false); }

bool FinishLineTrace(TObject* trace) {
  auto* lineTrace = dynamic_cast<TLineTrace*>(trace);
  // A null trace or an object of another class answers false, and finishCreate is then not called
  // on it.
  return lineTrace && lineTrace->finishCreate();
}

