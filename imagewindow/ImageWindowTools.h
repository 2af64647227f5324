#pragma once
// The line trace as the image window's line-trace tool makes and finishes it.
// The window reaches the trace only through these two calls.

class QPoint;
class TImage;
class TObject;

// A new line trace (kind 'trac') starting and ending at the window point, over
// the image in its window, with no limiting rectangle; owned by the caller.
TObject* NewLineTrace(QPoint& point, TImage* image);
// Ends the drag that drew the trace: true when it is long enough to keep (it
// then reads its profile); the trace is selected either way.
bool FinishLineTrace(TObject* trace);
