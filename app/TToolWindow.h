#pragma once
// The tool palette: one floating window with twenty exclusive tool buttons.
// Exactly one tool is current; drawing areas ask GetCurrentTool on every mouse
// event. Choosing a tool sets the cursors of every document window.

#include <QCursor>
#include <QWidget>
#include <functional>
#include <map>

#include "core/RGBColor.h"

class QCloseEvent;
class QSignalMapper;
class QToolButton;

enum TToolNumber : int {
  kPointerTool = 0,
  kZoomTool = 1,
  kRulerTool = 4,
  kAddAtomTool = 5,
  kMoveAtomTool = 6,
  kInterfaceTool = 7,
  kRotateTool = 8,
  kQuestionMarkTool = 9,
  kUnitCellTool = 11,
  kAnimateTool = 12,
  kAngleTool = 13,
  kDeleteAtomTool = 14,
  kPlaneTool = 15,
  kPickerTool = 16,
  kHandTool = 18,
  kLineTool = 24,
  kSelection3DRectTool = 26,
  kSelection3DOvalTool = 27,
  kSelection3DEllipsoidTool = 28,
  kSelection3DPolygonTool = 29
};

class TToolWindow : public QWidget {
  Q_OBJECT

 public:
  // Asks for the element the add-atom tool inserts: starts at the current atomic
  // number, true with the choice when accepted. Set by the application, which
  // owns the periodic-table dialog; without one the element stays.
  using ElementChooser = std::function<bool(int& atomicNumber, const QPoint& at)>;

  explicit TToolWindow(QWidget* parent = nullptr);
  ~TToolWindow() override;

  int currentTool() const { return current; }
  QToolButton* buttonFor(int tool) const;
  void enableTool(int tool);
  void disableTool(int tool);
  void enableAllTools();
  void disableAllTools();
  void setElementChooser(ElementChooser chooser) { elementChooser = std::move(chooser); }
  // The chooser of every palette that was given none of its own; the editing
  // dialogs install the periodic table here once.
  static void setDefaultElementChooser(ElementChooser chooser);
  static bool hasDefaultElementChooser();

  void setVisible(bool visible) override;

 signals:
  void clicked(int tool);

 public slots:
  void clickedEvent(int tool);
  void selectTool(int tool);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void setToolEnabled(QToolButton* button, bool enabled);

  QSignalMapper* mapper = nullptr;
  int current = kRotateTool;
  std::map<int, QToolButton*> buttons;
  QToolButton* checked = nullptr;
  ElementChooser elementChooser;
};

extern TToolWindow* gToolWindow;
extern int gCurrentElementToAdd;  // atomic number the add-atom tool inserts (29, copper)
extern int gAnimationFrameTime;   // milliseconds between animation frames (20)
extern RGBColorF* gReplaceColor;  // colour the picker applies; null for none
// Set by the application while it quits; the palette and the log window
// accept a close only then.
extern bool gIsQuitting;

// The current tool; the rotate tool while there is no palette.
int GetCurrentTool();
void SetCurrentTool(int tool);
void EnableTool(int tool);
void DisableTool(int tool);
void EnableAllTools();
void DisableAllTools();
// Sets the window and drawing-area cursors of every document window for the
// current tool (the argument is not consulted).
void SetCursor(int tool);

// The cursor a tool shows over a window's frame (onDrawingArea false) or over its
// drawing area; false for a tool without one.
bool ToolCursor(int tool, bool onDrawingArea, QCursor* cursor);
