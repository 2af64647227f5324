#pragma once
// Progress and cancel for the long reads and writes of stacks and volumes, and
// the memory check that comes before them.
//
// On the GUI thread a progress dialog appears once an operation has run for
// half a second; its Cancel button stops the operation. Tests and callers that
// want no dialog install a handler instead.

#include <QString>
#include <cstdint>
#include <memory>

#include "core/AvailableMemory.h"

class QProgressDialog;

// Told of each step; answers false to cancel. Installed handlers replace the
// dialog; null restores it.
typedef bool (*VolumeProgressHandler)(const QString& label, int64_t done, int64_t total);
void SetVolumeProgressHandler(VolumeProgressHandler handler);

class TVolumeProgress {
 public:
  TVolumeProgress(const QString& label, int64_t total);
  ~TVolumeProgress();
  TVolumeProgress(const TVolumeProgress&) = delete;
  TVolumeProgress& operator=(const TVolumeProgress&) = delete;
  // Reports done of total; false once the user cancelled.
  bool Step(int64_t done);
  bool Cancelled() const { return cancelled_; }

 private:
  QString label_;
  int64_t total_;
  int64_t startMs_;
  bool cancelled_ = false;
  std::unique_ptr<QProgressDialog> dialog_;
};

// True when `bytes` more can be had; otherwise a message saying that `what`
// needs more memory than there is, and false.
bool EnoughMemoryFor(int64_t bytes, const QString& what);
