#pragma once
// The palette's buttons of the image window's own tools (the other tool
// numbers: TToolNumber in app/TToolWindow.h). They do nothing in other
// windows: EnableAllTools leaves them off, and the image window (the graph
// window, for its range selection) enables them.

enum TImageToolNumber : int {
  kRectangleSelectionTool = 2,
  kPolygonSelectionTool = 3,
  kOvalSelectionTool = 10,
  kLineTraceTool = 25
};

bool IsImageWindowTool(int tool);
