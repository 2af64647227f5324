#pragma once
// TWindow: the document-window base (a QMainWindow and a TListener) with its
// four-character kind code, its pan/zoom coordinate mapping and the operations
// that objects and crystals call. This is the least the core needs; the window
// framework completes it. Core reaches it only through virtual calls
// (TCoordinateMapper, AsTWindow), so core does not link app.

#include <QMainWindow>
#include <cstdint>

#include "core/FourCC.h"
#include "core/TCommander.h"
#include "core/TCoordinateMapper.h"

class TDrawingArea;

class TWindow : public QMainWindow, public TListener, public TCoordinateMapper {
  Q_OBJECT

 public:
  bool shiftDown = false;
  bool optionDown = false;
  bool controlDown = false;
  uint32_t kind = FourCC("wind");
  bool modified = false;
  double magnification = 1.0;
  double panX = 0.0, panY = 0.0;
  TDrawingArea* drawingArea = nullptr;

  explicit TWindow(TCommander* commander = nullptr);
  ~TWindow() override;

  virtual uint32_t GetWindowKind() const { return kind; }
  // Appends the text and a line feed to the log; a null text only the line feed.
  virtual void WriteInfo(const char* text);
  virtual void DoUpdate() { update(); }
  virtual float GetMagnification() { return static_cast<float>(magnification); }

  using TListener::ListenToMessage;
  bool ListenToMessage(TMessage&) override { return false; }

  // TCoordinateMapper: screen = object x magnification + (panX, panY).
  QPointF MapperOrigin() override { return QPointF(panX, panY); }
  double MapperMagnification() override { return GetMagnification(); }
  TWindow* AsWindow() override { return this; }
};
