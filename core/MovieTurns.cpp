// The movie failure box and the rotation a movie dialog's choice stands for.

#include "core/MovieTurns.h"

#include "core/UserMessages.h"

void SayVideoExportFailed(const QString& reason) {
  PutMessage(QStringLiteral("Video Export Failed"), QStringLiteral("Failed to initialize video export:\n%1").arg(reason));
}

// The table order settles ties: with rotateZ and rotateX both checked, rotateX wins. No known name
// gives the default, 120 frames about y. The 360 of rotateXYZ makes TurnForMovieFrame spend 120
// frames on each axis at -3 degrees a frame, one full turn each.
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
