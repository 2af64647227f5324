#pragma once
// The "Create Movie" dialog as the crystal window uses it, beside the movie
// recorder of core. The movie library above this one installs its dialog, when
// it has one, at start-up; tests install fakes.

#include <QStringList>
#include <functional>

#include "core/MovieRecorder.h"

class QDialog;
class QWidget;

// Runs the modal "Create Movie" dialog; true when accepted, with `checked` the
// object names of its checked radio buttons.
using TCreateMovieDialogRunner = std::function<bool(QWidget* parent, QStringList& checked)>;
// An empty runner restores the default, which runs NewCreateMovieDialog.
void SetCreateMovieDialogRunner(TCreateMovieDialogRunner runner);
bool RunCreateMovieDialog(QWidget* parent, QStringList& checked);

// The dialog "Create Movie": group "Axis of Rotation" with the radio buttons
// rotateX, rotateY (checked), rotateZ, rotateXYZ and rotate111; OK and Cancel.
QDialog* NewCreateMovieDialog(QWidget* parent);
