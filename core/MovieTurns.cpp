// The movie dialog hook and the dialog the window falls back on.

#include "core/MovieTurns.h"

#include "core/UserMessages.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

TCreateMovieDialogRunner& DialogRunner() {
  static TCreateMovieDialogRunner runner;
  return runner;
}

bool RunDefaultDialog(QWidget* parent, QStringList& checked) {
  std::unique_ptr<QDialog> dialog(NewCreateMovieDialog(parent));
  if (dialog->exec() != QDialog::Accepted) return false;
  for (QRadioButton* button : dialog->findChildren<QRadioButton*>())
    if (button->isChecked()) checked << button->objectName();
  return true;
}

}  // namespace

void SetCreateMovieDialogRunner(TCreateMovieDialogRunner runner) { DialogRunner() = std::move(runner); }

bool RunCreateMovieDialog(QWidget* parent, QStringList& checked) {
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

void SayVideoExportFailed(const QString& reason) {
  PutMessage(QStringLiteral("Video Export Failed"), QStringLiteral("Failed to initialize video export:\n%1").arg(reason));
}

TMovieRotation MovieRotationFor(const QStringList& checked) {
  struct Choice {
    const char* button;
    int axis;
    int frames;
  };
  static const Choice kChoices[] = {{"rotateX", kRotXAxis, 120},
                                    {"rotateY", kRotYAxis, 120},
                                    {"rotateZ", kRotZAxis, 120},
                                    {"rotateXYZ", kMovieAxesInTurn, 360},
                                    {"rotate111", kRotDiagonal, 120}};
  for (const Choice& choice : kChoices)
    if (checked.contains(QString::fromLatin1(choice.button))) return {choice.axis, choice.frames};
  return {};
}
