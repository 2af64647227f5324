/*
 * Builds the floating tool palette from one table and keeps the current tool for the whole
 * program. A click travels from the button through the signal mapper, clickedEvent and the clicked
 * signal to selectTool, which runs the extra step that some tools have, then moves the checked
 * button and the current number together and sets the document windows' cursors. The free
 * functions reach the palette through gToolWindow; while that is null, GetCurrentTool answers the
 * rotate tool and the others change no tool. The last function moves a dialog that would open over
 * the palette.
 */
#include "app/TToolWindow.h"

#include <QApplication>
#include <algorithm>
#include <QDialog>
#include <QScreen>
#include <QBitmap>
#include <QCloseEvent>
#include <QColor>
#include <QIcon>
#include <QPointer>
#include <QSignalMapper>
#include <QToolButton>

#include "app/FirstPaint.h"
#include "app/GeneralDialogs.h"
#include "app/ImageWindowTools.h"
#include "app/PalettePlacement.h"
#include "app/ScreenFit.h"
#include "app/ShellStyle.h"
#include "app/TWindow.h"
#include "core/Colors.h"
#include "core/KeyState.h"
#include "core/UserMessages.h"

// The constructor does not set this pointer; the destructor clears it when it names the palette
// being destroyed.
TToolWindow* gToolWindow = nullptr;
int gCurrentElementToAdd = 29;
int gAnimationFrameTime = 20;
bool gIsQuitting = false;

namespace {

enum class CursorKind { Arrow, OpenHand, Cross, Bitmap, Zoom };

// One row describes one tool: its button, pictures and cursors. Column and row count cells of 32
// pixels. Where either cursor is Bitmap, the bitmap name must be set, because ToolCursor builds
// both picture paths from it. A hot spot of -1 lets Qt use the centre of the picture.
struct ToolEntry {
  int tool;
  const char* button;
  int column, row;
  const char* iconOff;
  const char* iconOn;
  const char* iconSelected;  // null: none
  CursorKind windowCursor, areaCursor;
  const char* bitmap;  // cursor picture without ".png"; its mask adds "Mask"
  int hotX, hotY;
};

// In the order the buttons are laid out.
const ToolEntry kTools[] = {
    {kPointerTool, "pointerButton", 0, 0, "pointerNew", "pointerNew2", "pointerNew2", CursorKind::Arrow, CursorKind::Arrow, nullptr, 0, 0},
    {kRotateTool, "rotateButton", 0, 1, "rotateNew", "rotateNew2", "rotateNew2", CursorKind::Arrow, CursorKind::Arrow, nullptr, 0, 0},
    {kZoomTool, "zoomButton", 0, 2, "magnifyingGlass", "magnifyingGlass2", nullptr, CursorKind::Zoom, CursorKind::Zoom, nullptr, -1, -1},
    {kRulerTool, "rulerButton", 1, 4, "rulerNew", "rulerNew2", nullptr, CursorKind::Bitmap, CursorKind::Bitmap, "rulerCursor", 8, 4},
    {kUnitCellTool, "unitcellButton", 1, 5, "unitCellNew", "unitCellNew2", nullptr, CursorKind::Bitmap, CursorKind::Bitmap, "unitCellCursor", 8, 4},
    {kInterfaceTool, "interfaceButton", 1, 6, "interfaceNew", "interfaceNew2", nullptr, CursorKind::Arrow, CursorKind::Arrow, nullptr, 0, 0},
    {kQuestionMarkTool, "questionmarkButton", 1, 8, "questionMarkNew", "questionMarkNew2", "questionmark2", CursorKind::Bitmap, CursorKind::Bitmap, "questionMarkCursor", 8, 4},
    {kPlaneTool, "planeButton", 0, 5, "planeNew", "planeNew2", nullptr, CursorKind::Bitmap, CursorKind::Bitmap, "planeCursor", 8, 4},
    {kAngleTool, "angleButton", 0, 4, "angleNew", "angleNew2", "angleNew2", CursorKind::Arrow, CursorKind::Bitmap, "angleCursor", 8, 4},
    {kAddAtomTool, "addAtomButton", 0, 7, "addAtomsNew", "addAtomsNew2", nullptr, CursorKind::Bitmap, CursorKind::Bitmap, "addAtomCursor", 8, 4},
    {kDeleteAtomTool, "deleteAtomButton", 1, 7, "deleteAtomsNew", "deleteAtomsNew2", nullptr, CursorKind::Bitmap, CursorKind::Bitmap, "deleteAtomCursor", 8, 4},
    {kMoveAtomTool, "moveAtomButton", 0, 6, "moveAtomsNew", "moveAtomsNew2", nullptr, CursorKind::Arrow, CursorKind::Bitmap, "moveAtomCursor", 8, 4},
    {kAnimateTool, "animateButton", 0, 8, "animateNew", "animateNew2", nullptr, CursorKind::Arrow, CursorKind::Arrow, nullptr, 0, 0},
    {kPickerTool, "pickerButton", 1, 9, "pickerNew", "pickerNew2", nullptr, CursorKind::Bitmap, CursorKind::Bitmap, "pickerCursor", 8, 22},
    {kLineTool, "lineToolButton", 0, 9, "lineToolNew", "lineToolNew2", nullptr, CursorKind::Cross, CursorKind::Cross, nullptr, 0, 0},
    {kHandTool, "handToolButton", 0, 3, "HandTool", "HandTool2", nullptr, CursorKind::OpenHand, CursorKind::OpenHand, nullptr, 0, 0},
    {kSelection3DRectTool, "selection3DRectButton", 1, 0, "rect3dselection", "rect3dselection2", nullptr, CursorKind::Cross, CursorKind::Cross, nullptr, 0, 0},
    {kSelection3DOvalTool, "selection3DOvalButton", 1, 1, "oval3dselection", "oval3dselection2", "ovalselection2", CursorKind::Cross, CursorKind::Cross, nullptr, 0, 0},
    {kSelection3DPolygonTool, "selection3DPolygonButton", 1, 3, "poly3dselection", "poly3dselection2", "polyselection2", CursorKind::Cross, CursorKind::Cross, nullptr, 0, 0},
    {kSelection3DEllipsoidTool, "selection3DEllipsoidButton", 1, 2, "ellipse3DSelectionNew", "ellipse3DSelectionNew2", "ellipse3DSelectionNew2", CursorKind::Cross, CursorKind::Cross, nullptr, 0, 0},
    // The image window's own tools, in a third column beside their 3D counterparts.
    {kRectangleSelectionTool, "rectSelectionButton", 2, 0, "rectSelectionNew", "rectSelectionNew2", nullptr, CursorKind::Cross, CursorKind::Cross, nullptr, 0, 0},
    {kOvalSelectionTool, "ovalSelectionButton", 2, 1, "ovalSelectionNew", "ovalSelectionNew2", nullptr, CursorKind::Cross, CursorKind::Cross, nullptr, 0, 0},
    {kPolygonSelectionTool, "polygonSelectionButton", 2, 2, "polySelectionNew", "polySelectionNew2", nullptr, CursorKind::Cross, CursorKind::Cross, nullptr, 0, 0},
    {kLineTraceTool, "lineTraceButton", 2, 3, "lineTraceNew", "lineTraceNew2", nullptr, CursorKind::Cross, CursorKind::Cross, nullptr, 0, 0},
};

// Must stay above the largest column used in the table, since the fixed width is 32 times this
// number and buttons beyond it would be cut off.
constexpr int kPaletteColumns = 3;

// Gives null for a number without a row. The pointer leads into the static table, so it stays
// valid and is not to be freed.
const ToolEntry* Entry(int tool) {
  for (const ToolEntry& e : kTools)
    if (e.tool == tool) return &e;
  return nullptr;
}

QString Image(const char* name) { return QStringLiteral(":/Images/%1.png").arg(QString::fromLatin1(name)); }

// The pictures the palette starts with, read as PNG straight away (no image
// format plugins before the first paint).
QIcon StartIcon(const ToolEntry& e) {
  QIcon icon;
  icon.addPixmap(ReadPngPicture(Image(e.iconOff)), QIcon::Normal, QIcon::Off);
  // Only the rotate button starts checked, so the other buttons can do without an "on" picture
  // until the full icons replace these.
  if (e.tool != kRotateTool) return icon;
  icon.addPixmap(ReadPngPicture(Image(e.iconOn)), QIcon::Normal, QIcon::On);
  if (e.iconSelected) icon.addPixmap(ReadPngPicture(Image(e.iconSelected)), QIcon::Selected, QIcon::On);
  return icon;
}

// The button's pictures: off and on, and selected where it has one.
QIcon FullIcon(const ToolEntry& e) {
  QIcon icon;
  icon.addFile(Image(e.iconOff), QSize(), QIcon::Normal, QIcon::Off);
  icon.addFile(Image(e.iconOn), QSize(), QIcon::Normal, QIcon::On);
  if (e.iconSelected) icon.addFile(Image(e.iconSelected), QSize(), QIcon::Selected, QIcon::On);
  return icon;
}

QCursor BitmapCursor(const QString& picture, const QString& mask, int hotX, int hotY) {
  return QCursor(QBitmap(picture), QBitmap(mask), hotX, hotY);
}

}  // namespace

// On false the cursor is left untouched. The cursor pointer itself is not checked and must not be
// null.
bool ToolCursor(int tool, bool onDrawingArea, QCursor* cursor) {
  const ToolEntry* e = Entry(tool);
  if (!e) return false;
  switch (onDrawingArea ? e->areaCursor : e->windowCursor) {
    case CursorKind::Arrow: *cursor = QCursor(Qt::ArrowCursor); break;
    case CursorKind::OpenHand: *cursor = QCursor(Qt::OpenHandCursor); break;
    case CursorKind::Cross: *cursor = QCursor(Qt::CrossCursor); break;
    case CursorKind::Zoom: *cursor = BitmapCursor(Image("zoomUpCursor"), Image("zoomCursorMask"), -1, -1); break;
    // The mask path comes from the picture path: "rulerCursor" gives ":/Images/rulerCursor.png"
    // and ":/Images/rulerCursorMask.png".
    case CursorKind::Bitmap:
      *cursor = BitmapCursor(Image(e->bitmap), Image(e->bitmap).replace(QLatin1String(".png"), QLatin1String("Mask.png")),
                             e->hotX, e->hotY);
      break;
  }
  return true;
}

TToolWindow::TToolWindow(QWidget* parent) : QWidget(parent) {
  if (objectName().isEmpty()) setObjectName(QStringLiteral("TToolWindow"));
  // Three columns make 96 pixels. The table's rows run from 0 to 9, which takes 320 of the 324
  // pixels in height; a further row needs a taller palette.
  const QSize paletteSize(32 * kPaletteColumns, 324);
  resize(paletteSize);
  QSizePolicy policy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  policy.setHeightForWidth(sizePolicy().hasHeightForWidth());
  setSizePolicy(policy);
  setMinimumSize(paletteSize);
  setMaximumSize(paletteSize);
  for (const ToolEntry& e : kTools) {
    auto* b = new QToolButton(this);
    b->setObjectName(QString::fromLatin1(e.button));
    // The ruler, in column 1 and row 4, gets its corner at x 32 and y 128.
    b->setGeometry(32 * e.column, 32 * e.row, 32, 32);
    b->setFocusPolicy(Qt::ClickFocus);
    // The first picture shows each button as it starts (only rotate is on);
    // the other pictures are read once it has painted.
    b->setIcon(StartIcon(e));
    b->setIconSize(QSize(32, 32));
    b->setCheckable(true);
    // Qt keeps auto-exclusive buttons of the same parent to one checked button, so all of them
    // must remain direct children of the palette.
    b->setAutoExclusive(true);
    b->setChecked(e.tool == kRotateTool);
  }
  setWindowTitle(QStringLiteral("Tools"));
  setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint);
  // The two corners span 64 by 544 pixels, but the fixed size set above holds it at 96 by 324.
  // Only the position (0, 20) takes effect.
  setGeometry(QRect(QPoint(0, 20), QPoint(63, 563)));

  mapper = new QSignalMapper(this);
  for (const ToolEntry& e : kTools) {
    // The button is found again by its object name, so the names in the table must be unique.
    auto* b = findChild<QToolButton*>(QString::fromLatin1(e.button));
    connect(b, &QToolButton::clicked, mapper, qOverload<>(&QSignalMapper::map));
    mapper->setMapping(b, e.tool);
    buttons[e.tool] = b;
  }
  connect(mapper, &QSignalMapper::mappedInt, this, &TToolWindow::clickedEvent);
  // Connected before anyone outside can connect to clicked. Qt calls slots in connection order, so
  // a direct listener added later already sees the new current tool.
  connect(this, &TToolWindow::clicked, this, &TToolWindow::selectTool);

  current = kRotateTool;
  checked = buttons[kRotateTool];
  checked->setChecked(true);
  checked->setFocus(Qt::OtherFocusReason);
  setAttribute(Qt::WA_MacAlwaysShowToolWindow, false);

  // The icons are replaced after the constructor has returned, when the palette may already be
  // gone; the QPointer is then null and the work is skipped.
  QPointer<TToolWindow> self(this);
  AfterFirstPaint([self] {
    if (!self) return;
    for (const ToolEntry& e : kTools)
      if (e.tool != kRotateTool) self->buttons[e.tool]->setIcon(FullIcon(e));
  });
}

// The buttons are children and are freed by Qt. Clearing the global pointer lets the free
// functions go on working without a palette.
TToolWindow::~TToolWindow() {
  delete mapper;
  if (gToolWindow == this) gToolWindow = nullptr;
}

QToolButton* TToolWindow::buttonFor(int tool) const {
  auto it = buttons.find(tool);
  return it == buttons.end() ? nullptr : it->second;
}

// A null button is accepted, so enableTool and disableTool can pass on the result of buttonFor for
// an unknown number.
void TToolWindow::setToolEnabled(QToolButton* button, bool enabled) {
  if (!button) return;
  button->setEnabled(enabled);
  update();
}

namespace {
// A static inside a function is built on first use, so a chooser can be installed at any moment,
// even while other globals are still being constructed.
TToolWindow::ElementChooser& DefaultElementChooser() {
  static TToolWindow::ElementChooser chooser;
  return chooser;
}
}  // namespace

void TToolWindow::setDefaultElementChooser(ElementChooser chooser) { DefaultElementChooser() = std::move(chooser); }
bool TToolWindow::hasDefaultElementChooser() { return bool(DefaultElementChooser()); }

void TToolWindow::enableTool(int tool) { setToolEnabled(buttonFor(tool), true); }
void TToolWindow::disableTool(int tool) { setToolEnabled(buttonFor(tool), false); }
bool IsImageWindowTool(int tool) {
  return tool == kRectangleSelectionTool || tool == kPolygonSelectionTool || tool == kOvalSelectionTool ||
         tool == kLineTraceTool;
}

// The image window's own tools do nothing elsewhere: only it enables them.
void TToolWindow::enableAllTools() {
  for (auto& [tool, button] : buttons) setToolEnabled(button, !IsImageWindowTool(tool));
}
// Only the buttons change. The current tool stays as it was, and GetCurrentTool goes on answering
// it.
void TToolWindow::disableAllTools() {
  for (auto& [tool, button] : buttons) setToolEnabled(button, false);
}

void TToolWindow::clickedEvent(int tool) { emit clicked(tool); }

// The extra steps come before the test for an unchanged tool, so choosing the current tool again
// can still change the colour, the frame time or the element.
void TToolWindow::selectTool(int tool) {
  if (tool == kPickerTool) {
    if (OptionKeyDown()) {
      // The picker owns this colour, and null means none. It starts as full red, with components
      // up to 65535, and keeps its present value if the colour dialog is cancelled. Choosing the
      // picker without Option frees it again.
      if (!gReplaceColor) gReplaceColor = new RGBColorF{65535.0f, 0.0f, 0.0f};
      QColor colour = ToQColor(*gReplaceColor);
      if (ChooseColor(&colour)) ConvertQColorToRGBColor(&colour, gReplaceColor);
    } else {
      delete gReplaceColor;
      gReplaceColor = nullptr;
    }
  } else if (tool == kAnimateTool) {
    if (OptionKeyDown()) gAnimationFrameTime = PromptInteger("Frame Time Duration in msec:", gAnimationFrameTime);
  } else if (tool == kAddAtomTool) {
    // The chooser works on a copy, so a refused choice leaves the global element alone. The
    // palette's own chooser goes before the default one, and neither is called outside the GUI
    // thread.
    int element = gCurrentElementToAdd;
    const ElementChooser& chooser = elementChooser ? elementChooser : DefaultElementChooser();
    if (chooser && IsGuiThread() && chooser(element, QCursor::pos())) gCurrentElementToAdd = element;
  }

  // Nothing moves for the same tool, but its button is checked again in case the click changed its
  // state.
  if (tool == current) {
    if (checked) checked->setChecked(true);
    return;
  }
  QToolButton* next = buttonFor(tool);
  if (!next) return;  // a number without a button is never current
  if (checked) checked->setChecked(false);
  current = tool;
  checked = next;
  checked->setChecked(true);
  checked->setFocus(Qt::OtherFocusReason);
  // SetCursor ignores its argument and asks GetCurrentTool, so current must already hold the new
  // number here.
  SetCursor(tool);
}

void TToolWindow::setVisible(bool visible) {
  // No minimise, maximise or close button. A flag change re-creates the window
  // (and hides it), so only a flag that is present is taken away.
  for (Qt::WindowType hint : {Qt::WindowMaximizeButtonHint, Qt::WindowCloseButtonHint, Qt::WindowMinimizeButtonHint})
    if (windowFlags() & hint) setWindowFlags(windowFlags() & ~hint);
  // Comes after the flag changes, because setWindowFlags hides a window and would undo an earlier
  // show.
  QWidget::setVisible(visible);
}

// A refused close leaves the palette open, so the tools stay at hand until the program quits.
void TToolWindow::closeEvent(QCloseEvent* event) {
  if (gIsQuitting)
    event->accept();
  else
    event->ignore();
}

int GetCurrentTool() { return gToolWindow ? gToolWindow->currentTool() : kRotateTool; }

void SetCurrentTool(int tool) {
  if (gToolWindow) gToolWindow->selectTool(tool);
}
void EnableTool(int tool) {
  if (gToolWindow) gToolWindow->enableTool(tool);
}
void DisableTool(int tool) {
  if (gToolWindow) gToolWindow->disableTool(tool);
}
void EnableAllTools() {
  if (gToolWindow) gToolWindow->enableAllTools();
}
void DisableAllTools() {
  if (gToolWindow) gToolWindow->disableAllTools();
}

void SetCursor(int) {
  const int tool = GetCurrentTool();
  QCursor onWindow, onArea;
  // Both cursors are made before any window is touched; a tool without a table row leaves all
  // cursors as they are.
  if (!ToolCursor(tool, false, &onWindow) || !ToolCursor(tool, true, &onArea)) return;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    auto* window = qobject_cast<TWindow*>(top);
    if (!window) continue;
    window->setCursor(onWindow);
    // The drawing area is a widget of a higher layer; find it by its class.
    for (QWidget* child : window->findChildren<QWidget*>())
      if (child->inherits("TDrawingArea")) child->setCursor(onArea);
  }
}

// Works out where the dialog's frame will open and moves it only if that would cover the visible
// palette. Meant to be called before the dialog is placed, though one already moved is judged by
// its actual position.
void KeepDialogClearOfPalette(QDialog* dialog) {
  TToolWindow* palette = gToolWindow;
  if (!dialog || !dialog->isWindow() || !palette || !palette->isVisible() || static_cast<QWidget*>(dialog) == palette) return;
  QScreen* screen = dialog->screen() ? dialog->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect available = screen->availableGeometry();
  // The frame as it will open; a frame the window manager has not drawn yet is assumed.
  QRect opening = dialog->geometry().marginsAdded(WindowFrame(dialog));
  // Without an explicit move the dialog is expected at the centre of its parent window, or of the
  // screen if there is no visible parent, and inside the available area.
  if (!dialog->testAttribute(Qt::WA_Moved)) {
    QWidget* parent = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
    const QPoint centre = parent && parent->isVisible() ? parent->frameGeometry().center() : available.center();
    opening.moveCenter(centre);
    // The upper bound is the last left edge at which the frame still fits: with a screen from 0 to
    // 1919 and a frame 500 wide it is 1420. The max keeps that bound from falling below the lower
    // one for a frame wider than the screen, which std::clamp does not allow.
    opening.moveLeft(std::clamp(opening.left(), available.left(), std::max(available.left(), available.right() + 1 - opening.width())));
    opening.moveTop(std::clamp(opening.top(), available.top(), std::max(available.top(), available.bottom() + 1 - opening.height())));
  }
  const QRect obstacle = palette->geometry().marginsAdded(WindowFrame(palette));
  if (!opening.intersects(obstacle)) return;
  const QPoint clear = FrameClearOf(opening, obstacle, available);
  // Returning without a move leaves the dialog unmarked as moved, so Qt still places it by its
  // usual rule.
  if (clear == opening.topLeft()) return;
  dialog->move(clear);  // the frame's top left: move() places the frame
}
