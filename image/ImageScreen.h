#pragma once
// What an image on screen asks of the windows above it (image, graph and table
// windows live in a higher layer), and the replaceable runner of its pop-up menu.

#include <QPoint>
#include <QString>

class QAction;
class QMenu;
class TImage;

// Implemented by the windows that show one image ('iwnd', 'igrf', 'iTbl').
class TImageWindowLink {
 public:
  virtual ~TImageWindowLink() = default;
  // The window's tag text ("A3"), which titles use.
  virtual QString WindowTagText() const = 0;
  // Points the window at an image; null: the window no longer shows one.
  virtual void SetWindowImage(TImage* image) = 0;
  // Records the shown stack's slices as a movie at path; windows that record
  // nothing ignore it.
  virtual void StartMovieRecording(const QString& path) { (void)path; }
  // The window's image took another shape: the window takes it too.
  virtual void RefitToImage() {}
};

// The link of a window, or null when it has none.
TImageWindowLink* ImageWindowLinkOf(QWidget* window);

// Runs a pop-up menu at a global position and answers the chosen entry (null:
// none). The default runs the menu modally; tests install their own.
typedef QAction* (*ImageMenuRunner)(QMenu* menu, QPoint globalPosition);
void SetImageMenuRunner(ImageMenuRunner runner);  // null restores the default
QAction* RunImageMenu(QMenu* menu, QPoint globalPosition);

// The image window's slots behind the complex-display menu, in menu order
// (a null entry stands for the separator).
extern const char* const kComplexMenuSlots[11];
