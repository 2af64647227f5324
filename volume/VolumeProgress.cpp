/*
 * Passes the progress of a long operation to whoever can show it and brings back the wish to
 * cancel. A step goes to the installed handler if there is one, otherwise to a dialog made late
 * and only on the GUI thread; elsewhere it just lets the work go on. A cancel is latched, so later
 * steps answer false without asking again.
 */
#include "volume/VolumeProgress.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QProgressDialog>

#include "core/UserMessages.h"

namespace {

VolumeProgressHandler gProgressHandler = nullptr;
constexpr int64_t kDialogDelayMs = 500;

int64_t NowMs() { return QDateTime::currentMSecsSinceEpoch(); }

}  // namespace

void SetVolumeProgressHandler(VolumeProgressHandler handler) { gProgressHandler = handler; }

TVolumeProgress::TVolumeProgress(const QString& label, int64_t total)
    : label_(label), total_(total), startMs_(NowMs()) {}

TVolumeProgress::~TVolumeProgress() = default;

bool TVolumeProgress::Step(int64_t done) {
  if (cancelled_) return false;
  if (gProgressHandler) {
    cancelled_ = !gProgressHandler(label_, done, total_);
    return !cancelled_;
  }
  // Only the GUI thread of a widget application may show the dialog.
  if (!IsGuiThread() || !qobject_cast<QApplication*>(QCoreApplication::instance())) return true;
  if (!dialog_) {
    if (done >= total_ || NowMs() - startMs_ < kDialogDelayMs) return true;
    dialog_ = std::make_unique<QProgressDialog>(label_, QStringLiteral("Cancel"), 0, 1000);
    dialog_->setWindowModality(Qt::ApplicationModal);
    dialog_->setMinimumDuration(0);
  }
  const int value = total_ > 0 ? int(1000.0 * double(done) / double(total_)) : 1000;
  // Held at 999 because a QProgressDialog resets and hides itself at its maximum: 250 of 1000 done
  // shows 250, but 1000 of 1000 shows 999.
  dialog_->setValue(value < 1000 ? value : 999);
  QCoreApplication::processEvents();
  cancelled_ = dialog_->wasCanceled();
  return !cancelled_;
}

bool EnoughMemoryFor(int64_t bytes, const QString& what) {
  const int64_t available = AvailableMemoryBytes();
  // A negative figure counts as unknown and does not stop the operation.
  if (available < 0 || bytes <= available) return true;
  PutMessage(QStringLiteral("%1 needs %2 MB of memory, but only %3 MB are available.")
                 .arg(what)
                 .arg(bytes / (1024 * 1024))
                 .arg(available / (1024 * 1024)));
  return false;
}
