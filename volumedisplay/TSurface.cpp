/*
 * Turns a crystal's on-screen atoms into a shell volume and opens it as a 3D image. The
 * constructor copies the atoms and starts a job that computes on a pool thread. When the worker
 * ends, the job's finish hands the result to take, which builds the array, the image and its
 * window. While it runs, both sides share an atomic cancel flag and an atomic percentage. A
 * blocking wait goes through the same finish, so the result is taken over once, whichever way it
 * arrives.
 */
#include "volumedisplay/TSurface.h"

#include <QApplication>
#include <QFutureWatcher>
#include <QKeyEvent>
#include <QMainWindow>
#include <QPointer>
#include <QStatusBar>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <atomic>
#include <new>

#include "core/TAtom.h"
#include "core/UserMessages.h"
#include "crystal/TCrystal.h"
#include "imagewindow/TImageWindow.h"
#include "volume/TArray3D.h"
#include "volume/TImage3D.h"

namespace {
constexpr int kSurfaceWindowSide = 384;  // pixels the section is magnified towards
}  // namespace

// Copies positions and radii by value, so the worker can use them without reading the crystal from
// another thread.
std::vector<TShellAtom> DisplayedShellAtoms(TCrystal& crystal) {
  std::vector<TShellAtom> atoms;
  if (!crystal.screenAtoms) return atoms;
  // A negative count would turn into a huge size_t here; the loop below simply does not run for
  // it.
  atoms.reserve(size_t(std::max(0, crystal.screenAtomCount)));
  for (int i = 0; i < crystal.screenAtomCount; ++i) {
    const SAtom& a = crystal.screenAtoms[i];
    atoms.push_back({float(a.viewX), float(a.viewY), float(a.viewZ), float(a.atom.radius)});
  }
  return atoms;
}

// The worker, its progress in the status line and Escape while it runs.
class TSurfaceJob : public QObject {
 public:
  struct TResult {
    TShellVolume shell;
    bool done = false;
    QString failure;
  };

  TSurfaceJob(TSurface* owner_, std::vector<TShellAtom> atoms, QWidget* window_) : owner(owner_), window(window_) {
    // The lambda captures these shared pointers and not the job itself, so it touches no member
    // from the pool thread.
    auto cancelled = cancel;
    auto progress = percent;
    watcher.setFuture(QtConcurrent::run([atoms = std::move(atoms), cancelled, progress] {
      auto result = std::make_shared<TResult>();
      try {
        const char* why = nullptr;
        // The callback's answer is the only way to stop the worker: false once the flag is set.
        // The percentage is whole, so 30 of 120 stores 25, and the lower bound of 1 avoids
        // dividing by zero.
        result->done = MakeShellVolume(atoms, result->shell, &why, [&](int done, int total) {
          progress->store(100 * done / std::max(1, total));
          return !cancelled->load();
        });
        // A result that is neither done nor has a failure text is what finish reports as
        // cancelled.
        if (!result->done && why) result->failure = QString::fromLatin1(why);
      } catch (const std::bad_alloc&) {
        // Releases the partly filled volume before more memory is asked for.
        result->shell = TShellVolume();
        result->failure = QStringLiteral("There is not enough memory for the surface volume.");
      }
      return result;
    }));
    connect(&watcher, &QFutureWatcherBase::finished, this, [this] { finish(); });
    // Installed on the application, so Escape is seen whichever of its widgets has the focus.
    if (qApp) qApp->installEventFilter(this);
    timerId = startTimer(200);
  }
  ~TSurfaceJob() override {
    // The flag has to be set before waiting, or the destructor would block for the whole
    // computation and not just until the next progress call.
    cancel->store(true);
    watcher.waitForFinished();
    if (qApp) qApp->removeEventFilter(this);
  }

  void finish() {
    // Reached from the watcher's signal and from wait; after a blocking wait the signal may still
    // arrive, and the flag makes that second call harmless.
    if (finished || !watcher.isFinished()) return;
    finished = true;
    if (qApp) qApp->removeEventFilter(this);
    killTimer(timerId);
    std::shared_ptr<TResult> result = watcher.future().result();
    if (!result->done) {
      status(result->failure.isEmpty() ? QStringLiteral("Surface volume cancelled") : result->failure);
      if (!result->failure.isEmpty()) PutMessage(result->failure);
      return;
    }
    status(QString());
    owner->take(result->shell);
  }

  void wait() {
    watcher.waitForFinished();
    // Called directly, because a blocked thread cannot process the event that would deliver the
    // signal.
    finish();
  }

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
      cancel->store(true);
      // Swallows the key, so no widget reacts to Escape while the job runs.
      return true;
    }
    return QObject::eventFilter(object, event);
  }
  void timerEvent(QTimerEvent*) override {
    status(QStringLiteral("Making the surface volume... %1% (Escape cancels)").arg(percent->load()));
  }

 private:
  void status(const QString& text) {
    // A window that has been destroyed, or is no main window, casts to null and the text is
    // dropped.
    if (auto* main = qobject_cast<QMainWindow*>(window.data())) main->statusBar()->showMessage(text);
  }

  TSurface* owner;
  QPointer<QWidget> window;
  QFutureWatcher<std::shared_ptr<TResult>> watcher;
  std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<std::atomic<int>> percent = std::make_shared<std::atomic<int>>(0);
  bool finished = false;
  int timerId = 0;
};

TSurface::TSurface(TCrystal* crystal_) : crystal(crystal_) { CreateFromCrystal(); }

TSurface::~TSurface() {
  // The job goes first: it holds a bare pointer to this object and its destructor waits for the
  // worker.
  job.reset();
  delete volume;
}

// Gives 0 without a crystal or atoms and 1 once the job is started, not when the volume exists.
int TSurface::CreateFromCrystal() {
  if (!crystal) return 0;
  std::vector<TShellAtom> atoms = DisplayedShellAtoms(*crystal);
  if (atoms.empty()) {
    PutMessage(QStringLiteral("The crystal shows no atoms: there is no surface to make."));
    return 0;
  }
  job = std::make_unique<TSurfaceJob>(this, std::move(atoms), crystal->OwnerWindow());
  return 1;
}

void TSurface::waitForVolume() {
  if (job) job->wait();
}

void TSurface::take(TShellVolume& shell) {
  std::copy(shell.min, shell.min + 3, boxMin);
  std::copy(shell.max, shell.max + 3, boxMax);
  try {
    // The constructor reports failure by throwing a text; the assignment then never happens and
    // the member keeps its former value.
    volume = new TArray3D(shell.nx, shell.ny, shell.nz, kRealArray, shell.voxels.data());
  } catch (const char* failure) {
    PutMessage(QString::fromLatin1(failure));
    return;
  }
  auto* image = new TImage3D(volume);
  image->name = QStringLiteral("Crystal Surface");
  if (TSectionImage* section = image->SectionImage()) section->SetName(QStringLiteral("Crystal Surface"));
  // The middle section cuts through the atoms' shells; the first lies in the
  // empty margin of the box and would show black.
  image->currentSection = std::max(0, shell.nz / 2);
  // Without an image window to own it (no window library installed) it goes.
  QWidget* window = image->Display(nullptr);
  if (!window) {
    delete image;
    return;
  }
  // A few dozen voxels across: magnified by a whole factor to a size one can see.
  if (auto* imageWindow = qobject_cast<TImageWindow*>(window)) {
    const int across = std::max(1, std::max(shell.nx, shell.ny));
    // Whole division keeps the picture within the target: 60 voxels give 6 and 360 pixels, 20
    // would give 19 but stop at 16, and more than 384 give 0, raised to 1.
    const int factor = std::clamp(kSurfaceWindowSide / across, 1, 16);
    if (factor > 1) imageWindow->SetMagnification(float(factor));
    imageWindow->update();
  }
  // Made again from the crystal at any time: closing it loses nothing, so it
  // starts unmodified and goes without a question until the user changes it.
  if (TSectionImage* section = image->SectionImage()) section->modified = false;
}
