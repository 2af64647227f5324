#pragma once
// Dialogs open beside the always-on-top tool palette, never under it.

#include <QPoint>
#include <QRect>

class QDialog;

// Where a window frame goes so that it does not lie under `obstacle` (the
// palette): beside it on the right, else on the left, else below, else above,
// each kept inside `available`, `gap` pixels away. The frame's own place when
// they do not overlap or no side has room.
QPoint FrameClearOf(const QRect& frame, const QRect& obstacle, const QRect& available, int gap = 8);

// A dialog about to show (from the application's Show filter, before Qt
// centres it): where it would open is worked out as Qt does (centred on its
// parent's window, else on its screen) and moved clear of the palette when the
// two overlap.
void KeepDialogClearOfPalette(QDialog* dialog);
