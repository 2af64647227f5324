/*
 * Holds tasks back until RunFirstPaintTasks sets the ran flag; from then on AfterFirstPaint runs
 * them directly. The shared state is a function-local static, so it exists by the first call.
 */
#include "app/FirstPaint.h"

#include <vector>

namespace {
struct TFirstPaintTasks {
  std::vector<std::function<void()>> queued;
  bool ran = false;
};
TFirstPaintTasks& Tasks() {
  static TFirstPaintTasks tasks;
  return tasks;
}
}  // namespace

void AfterFirstPaint(std::function<void()> task) {
  if (!task) return;
  if (!Tasks().ran) {
    Tasks().queued.push_back(std::move(task));
    return;
  }
  task();
}

void RunFirstPaintTasks() {
  if (Tasks().ran) return;
  Tasks().ran = true;
  // A task that adds another runs it at once.
  std::vector<std::function<void()>> tasks;
  tasks.swap(Tasks().queued);
  for (auto& task : tasks) task();
}

bool FirstPaintTasksRan() { return Tasks().ran; }
