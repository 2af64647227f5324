#pragma once
// TWindow: the document-window base (a QMainWindow and a TListener) with its
// four-character kind code, its pan/zoom coordinate mapping and the operations
// that objects and crystals call through the interfaces core declares
// (TCoordinateMapper, TObjectWindow). The window framework completes it.

#include <QMainWindow>
#include <cstdint>

#include "core/FourCC.h"
#include "core/TCommander.h"
#include "core/TCoordinateMapper.h"
#include "core/TObjectWindow.h"

class TDrawingArea;

class TWindow : public QMainWindow, public TListener, public TCoordinateMapper, public TObjectWindow {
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

  uint32_t GetWindowKind() const override { return kind; }
  // Appends the text and a line feed to the log; a null text only the line feed.
  void WriteInfo(const char* text) override;
  void DoUpdate() override { update(); }
  // Crystal windows shade with their starting light until they give their own.
  bool GetShadingLight(float light[3]) override;
  virtual float GetMagnification() { return static_cast<float>(magnification); }

  using TListener::ListenToMessage;
  bool ListenToMessage(TMessage&) override { return false; }

  // TCoordinateMapper: screen = object x magnification + (panX, panY).
  QPointF MapperOrigin() override { return QPointF(panX, panY); }
  double MapperMagnification() override { return GetMagnification(); }
};
