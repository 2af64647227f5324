#pragma once
// Windows and dialogs open at sizes chosen for a large screen; a small screen,
// or a desktop scaled by 2, has less room. Their first size and place are
// fitted to the part of their screen that windows may use.

#include <QMargins>
#include <QRect>
#include <QSize>

class QDialog;
class QWidget;

// The window frame assumed while the window manager has not told its own.
inline constexpr QMargins kAssumedWindowFrame(4, 30, 4, 4);

// The frame the window manager drew around `window` (none yet: null margins).
QMargins DrawnWindowFrame(const QWidget* window);

// The frame around `window`: the drawn one, or the assumed one before it is drawn.
QMargins WindowFrame(const QWidget* window);

// The client rectangle closest to `geometry` whose frame lies inside
// `available`: the size shrinks to fit (not below `minimum`), then the
// rectangle moves in. With `keepPlace` only the size changes.
QRect FitFrameInside(const QRect& geometry, const QMargins& frame, const QRect& available, const QSize& minimum,
                     bool keepPlace = false);

// Fits a top-level widget's size, and unless it is a dialog that its parent
// still places, its position, to the available geometry of its screen.
void FitWindowToScreen(QWidget* window);

// A dialog form laid out by its layouts gets the size its texts need: the
// fixed sizes a form may carry are dropped. When the form needs more room than
// the screen has (a small or scaled desktop), it scrolls inside the dialog and
// the button box stays below it, so no text is ever squeezed.
void FitDialogFormToScreen(QDialog* dialog);

// A dialog drawn at one fixed size is freed of it: it opens at that size where
// its texts fit in it, larger where they need more (a larger font), and
// scrolls its form where the screen is too small for what it needs.
void FreeFixedDialogSize(QDialog* dialog);

// Every line edit of `form` holding a value gets room for the whole of it in
// the form's font (fixed widths drawn for another font or scale would cut the
// digits): its minimum width, and its maximum if smaller, grow to fit. Called
// once the fields hold the values the form opens with.
void WidenFieldsToTheirValues(QWidget* form);
