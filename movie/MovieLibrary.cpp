/*
 * Connects the movie classes to the rest of the program and opens playback windows. Installing
 * hands over two callbacks, one that makes a TMovieRecorder and one that runs the dialog, so the
 * recording windows need not know either class. Playing by dialog picks a file, remembers its
 * folder and goes on to PlayMovieFile.
 */
#include "movie/MovieLibrary.h"

#include <QDir>
#include <QFileInfo>
#include <QRadioButton>
#include <QSettings>

#include "core/MovieRecorder.h"
#include "core/UserMessages.h"
#include "movie/Exceptions.h"
#include "movie/TCreateMovieDialog.h"
#include "movie/TMovieRecorder.h"
#include "movie/TVideoPlayer.h"
#include "movie/TVideoWindow.h"

namespace {

bool gInstalled = false;

bool RunMovieDialog(QWidget* parent, QStringList& checked) {
  TCreateMovieDialog dialog(parent);
  if (dialog.exec() != QDialog::Accepted) return false;
  // Buttons are found by object name, so these must match the names in the dialog's form; one that
  // is not found is skipped.
  for (const char* name : {"rotateX", "rotateY", "rotateZ", "rotateXYZ", "rotate111"})
    if (auto* button = dialog.findChild<QRadioButton*>(QLatin1String(name)); button && button->isChecked())
      checked << QLatin1String(name);
  return true;
}

}  // namespace

void InstallMovieLibrary() {
  SetMovieRecorderMaker([](const QString& path, int codec) -> std::unique_ptr<TMovieFrameSink> {
    return std::make_unique<TMovieRecorder>(path, static_cast<AVCodecID>(codec));
  });
  SetCreateMovieDialogRunner(&RunMovieDialog);
  gInstalled = true;
}

// Asks the seam too, since the flag alone would not show a callback taken out later.
bool IsMovieLibraryInstalled() { return gInstalled && HasMovieRecorderMaker() && HasCreateMovieDialogRunner(); }

TVideoWindow* PlayMovieWithDialog() {
  QSettings settings;
  const QString folder = settings.value(QStringLiteral("moviefile/opendirectory"), QDir::homePath()).toString();
  const QString path = GetOpenFileName({QStringLiteral("Open Movie"), folder, QString(), QString()});
  if (path.isEmpty()) return nullptr;
  // The next Open Movie starts where this one ended.
  settings.setValue(QStringLiteral("moviefile/opendirectory"), QFileInfo(path).absolutePath());
  return PlayMovieFile(path);
}

TVideoWindow* PlayMovieFile(const QString& path) {
  try {
    auto* window = new TVideoWindow(path);
    window->show();
    window->player()->play();
    return window;
  } catch (const tgt::Exception& e) {
    PutMessage(QStringLiteral("Video Import Failed"),
               QStringLiteral("Failure to import video file:\n%1").arg(QString::fromLocal8Bit(e.what())));
    return nullptr;
  }
}
