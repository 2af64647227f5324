#pragma once
// GraphWindowProperties: how one curve of a graph is drawn. One record serves
// the plotting functions (imagewindow/Plotting.h), the graph window, which keeps
// one per curve, and the "Graph Window Style" dialog that edits it.

#include <cstdint>

#include "core/RGBColor.h"

// Drawing modes of a curve (also the style argument of the plain curve call).
enum TGraphDrawMode : int { kDrawFilled = 0, kDrawLine = 1, kDrawFilledLine = 2, kDrawPoints = 3, kDrawPointsLine = 4 };
// Marker shapes.
enum TGraphMarkerShape : int { kMarkerSquares = 0, kMarkerCrosses = 1, kMarkerCircles = 2 };

struct GraphWindowProperties {
  bool drawGrid = true;
  int32_t drawMode = kDrawLine;
  RGBColorF lineColor{0.0f, 0.0f, 35980.0f};  // dark blue on the 0..65535 scale
  int32_t markerShape = kMarkerSquares;
  int16_t markerSize = 4;  // half size in pixels
  bool filledMarkers = true;
  int16_t labelInterval = 0;  // the marker symbol at every n-th point of a line; 0 none
  int16_t lineWidth = 1;      // pen width of circles
};

// The name the style dialog has always used for it.
using TGraphCurveStyle = GraphWindowProperties;
