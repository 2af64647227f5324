#pragma once
// Start-up work the first picture does not need (the start-up picture, the
// window icon, files named on the command line, the update check) waits until
// the first document window (not the palette, the splash or a dialog) has
// painted: the application runs the tasks then, or after kFirstPaintWaitMs on
// a platform that never paints.

#include <functional>

inline constexpr int kFirstPaintWaitMs = 3000;

// Queues the task; runs it at once once the tasks have run.
void AfterFirstPaint(std::function<void()> task);
// Runs the queued tasks in order (once; later calls do nothing).
void RunFirstPaintTasks();
bool FirstPaintTasksRan();
