// The recorder and movie dialog hooks, and the dialog the window falls back on.

#include "crystalwindow/TMovieFrameSink.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>
#include <stdexcept>

namespace {

// Holds two replaceable hooks, one making the movie recorder and one running the axis dialog, and
// prepares the frames a recorder receives. Without a recorder hook, making one throws; without a
// dialog hook, the built-in dialog runs. The chosen axis travels back as the object name of the
// checked radio button.
TMovieRecorderMaker& RecorderMaker() {
  static TMovieRecorderMaker maker;
  return maker;
}

// The static is built on the first call, so a runner can be set even while other files' statics
// are still being initialized.
TCreateMovieDialogRunner& DialogRunner() {
  static TCreateMovieDialogRunner runner;
  return runner;
}

bool RunDefaultDialog(QWidget* parent, QStringList& checked) {
  // Owned here although it has a parent: otherwise each run would leave a dialog behind until the
  // parent goes.
  std::unique_ptr<QDialog> dialog(NewCreateMovieDialog(parent));
  if (dialog->exec() != QDialog::Accepted) return false;
  for (QRadioButton* button : dialog->findChildren<QRadioButton*>())
    if (button->isChecked()) checked << button->objectName();
  return true;
}

}  // namespace

void SetMovieRecorderMaker(TMovieRecorderMaker maker) { RecorderMaker() = std::move(maker); }

std::unique_ptr<TMovieFrameSink> MakeMovieRecorder(const QString& path, int codec) {
  // Both failures leave as exceptions whose text startRecording shows to the user, so a returned
  // recorder is never null.
  if (!RecorderMaker()) throw std::runtime_error("No movie encoder is installed.");
  std::unique_ptr<TMovieFrameSink> recorder = RecorderMaker()(path, codec);
  if (!recorder) throw std::runtime_error("The movie encoder could not be created.");
  return recorder;
}

void SetCreateMovieDialogRunner(TCreateMovieDialogRunner runner) { DialogRunner() = std::move(runner); }

bool RunCreateMovieDialog(QWidget* parent, QStringList& checked) {
  // Cleared first, so names left from an earlier call cannot mix with this answer, whichever
  // dialog runs.
  checked.clear();
  return DialogRunner() ? DialogRunner()(parent, checked) : RunDefaultDialog(parent, checked);
}

QDialog* NewCreateMovieDialog(QWidget* parent) {
  auto* dialog = new QDialog(parent);
  dialog->setObjectName(QStringLiteral("TCreateMovieDialog"));
  dialog->setWindowTitle(QStringLiteral("Create Movie"));
  dialog->setModal(true);
  auto* group = new QGroupBox(QStringLiteral("Axis of Rotation"), dialog);
  auto* buttons = new QVBoxLayout(group);
  const struct {
    const char* name;
    const char* text;
  } kAxes[] = {{"rotateX", "Rotate about X"},
               {"rotateY", "Rotate about Y"},
               {"rotateZ", "Rotate about Z"},
               {"rotateXYZ", "Rotate about y followed by x  followed by z"},
               {"rotate111", "Rotate about (1,1,1)"}};
  for (const auto& axis : kAxes) {
    auto* button = new QRadioButton(QString::fromLatin1(axis.text), group);
    button->setObjectName(QString::fromLatin1(axis.name));
    // qstrcmp gives 0 for equal names, so rotateY alone starts checked; the shared parent group
    // keeps the buttons exclusive.
    button->setChecked(qstrcmp(axis.name, "rotateY") == 0);
    buttons->addWidget(button);
  }
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
  QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  auto* layout = new QVBoxLayout(dialog);
  layout->addWidget(group);
  layout->addWidget(box);
  return dialog;
}

// The recorder gets bare pixel bytes without a size, so each frame must match the size given when
// encoding started, even if the window was resized since. A 90 x 80 view for a 100 x 80 movie
// gains 10 black columns on the right; a larger view is cropped at the right and bottom, not
// scaled.
QImage MovieFrameImage(const QImage& view, QSize size) {
  // RGB32 is 0xffRRGGBB per pixel: blue first in memory on this little-endian platform.
  static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "movie frames are written as little-endian RGB32");
  if (view.isNull()) {
    QImage black(size, QImage::Format_RGB32);
    black.fill(Qt::black);
    return black;
  }
  QImage frame = view.convertToFormat(QImage::Format_RGB32);
  // Outside the picture copy() gives zero bytes: black.
  if (frame.size() != size) frame = frame.copy(QRect(QPoint(0, 0), size));
  return frame;
}
