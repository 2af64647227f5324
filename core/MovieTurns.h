#pragma once
// The frame-step rule of rotation movies, shared by every window that records
// one, beside the movie recorder and the "Create Movie" dialog runner.

#include <QStringList>
#include <functional>

#include "core/MovieRecorder.h"
#include "core/TObject.h"
#include "core/TVector.h"

// "Video Export Failed" with the reason, as every window that records says it.
void SayVideoExportFailed(const QString& reason);

// The rotation a movie records: `axis` 0-2 a screen axis, kRotDiagonal the
// (1, 1, 1) direction, kMovieAxesInTurn y, x and z in turn; `frameCount` the
// number of the last frame.
constexpr int kMovieAxesInTurn = 4;
struct TMovieRotation {
  int axis = kRotYAxis;
  int frameCount = 120;
};
// The rotation the dialog's checked radio buttons choose (the first known name wins).
TMovieRotation MovieRotationFor(const QStringList& checked);

// Turns `object` for frame `frame`: -360/n degrees (n = 120 for the axes in
// turn, else frameCount), rounded to single precision; the axes in turn take a
// third of the frames each, and the frame past them does not turn.
template <class T>
void TurnForMovieFrame(T& object, const TMovieRotation& movie, int frame) {
  const int turns = movie.frameCount == 360 ? 120 : movie.frameCount;
  const double step = double(float(-360.0 / turns));
  int axis = movie.axis;
  if (axis == kMovieAxesInTurn) {
    const int part = frame / turns;
    axis = part == 0 ? kRotYAxis : part == 1 ? kRotXAxis : part == 2 ? kRotZAxis : kMovieAxesInTurn;
  }
  if (axis == kRotDiagonal) {
    TVector diagonal(1, 1, 1, 0);
    object.Rotate(diagonal, step);
  } else if (axis >= kRotXAxis && axis <= kRotZAxis) {
    object.Rotate(step, static_cast<TypeRotAxis>(axis));
  }
}
