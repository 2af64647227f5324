#pragma once
// TGraphWindow ('igrf'): the document window that plots curves: a line trace's
// profile, a one-row image or spectrum, the rows of an image, pairs of x and y
// arrays. It owns one TImage holding what it plots (so the graph can be copied,
// pasted, transformed and found by its tag like any image) and derives from it,
// per curve, a row of x values and a row of y values in graphData.
//
// The style dialog (app/TGraphStyleDialog.h) edits the window through
// TGraphStyleHost; the display range, the curve styles and colours, the chosen
// curve and the dialog pointer live in that host part, and the names below are
// references to them so there is one copy of each.

#include <QString>
#include <cstdint>
#include <vector>

#include "app/GraphWindowProperties.h"
#include "app/TGraphStyleDialog.h"
#include "app/TWindow.h"
#include "core/Geometry.h"
#include "core/RGBColor.h"
#include "image/ImageScreen.h"

class QContextMenuEvent;
class QKeyEvent;
class QMouseEvent;
class QPaintEvent;
class QPainter;
class QResizeEvent;
class QWheelEvent;
class TArray;
class TCommander;
class TGraphMarker;
class TImage;
class TImageVolumeOwner;
class TLineTrace;

class TGraphWindow : public TWindow, public TGraphStyleHost, public TImageWindowLink {
  Q_OBJECT

 public:
  // "Empty" data range.
  static constexpr float kEmptyMax = -1e20f;
  static constexpr float kEmptyMin = 1e20f;

  // ---- state ----
  std::vector<GraphWindowProperties>& graphProperties = curveStyles;  // one per curve
  TGraphOptionsWindow*& optionsWindow = optionsDialog;  // null until first asked for
  TArray* graphData = nullptr;  // owned: P x 2n, rows 0..n-1 x, rows n..2n-1 y
  TImage* image = nullptr;      // owned (a stack's slice excepted: its stack frees it)
  std::vector<RGBColorF>& graphColors = curveColors;  // the colour each curve is drawn in
  float dataXMax = kEmptyMax, dataXMin = kEmptyMin, dataYMax = kEmptyMax, dataYMin = kEmptyMin;
  char xAxisTitle[32] = {};
  char yAxisTitle[32] = {};
  float& displayXMin = xMin;
  float& displayXMax = xMax;
  float& displayYMin = yMin;
  float& displayYMax = yMax;
  int& chosenGraph = currentCurve;
  int64_t numGraphs = 0;
  std::vector<int64_t> graphLengths;  // points of each curve, each <= P
  char windowTag[8] = {};             // "A<n>", empty without a tag
  TLineTrace* lineTrace = nullptr;    // not owned; it points back at this window
  TGraphMarker* graphMarker = nullptr;  // owned
  int handMode = 0;                     // 0 none, 1 pan, 2 stretch x, 3 stretch y

  // ---- construction (Part of the window: from a trace, an image, a copy, nothing) ----
  TGraphWindow(TLineTrace* trace, TCommander* commander);
  explicit TGraphWindow(TGraphWindow* other);
  TGraphWindow(TImage* image, TCommander* commander);
  explicit TGraphWindow(TCommander* commander = nullptr);
  // From arrays and pairs of images; the arrays and images stay the caller's.
  TGraphWindow(const char* title, TArray* array, TCommander* commander);
  TGraphWindow(const char* title, TArray* x, TArray* y, const char* xTitle, const char* yTitle,
               TCommander* commander);
  TGraphWindow(const char* title, TImage* x, TImage* y, const char* xTitle, const char* yTitle,
               TCommander* commander);
  ~TGraphWindow() override;

  // ---- data ----
  // Recomputes every curve and the data range from the image; with true also
  // the display range. Nothing without an image.
  void DoUpdate(bool resetRange);
  void DoUpdate() override { DoUpdate(false); }
  // Takes the trace's new profile.
  virtual void Update(TLineTrace* trace);
  // Appends every row of `other` as further curves; returns the new image.
  TImage* AddGraph(TImage* other);
  void SetOffsetAndCalibrationX(float offset, float calibration);
  void SetGraphColors(TArray* colors);
  void AssignWindowTag(short tag);
  void SetWindowTag(short tag);
  // Graph x positions shown on the line trace; x2 = -1 for one position.
  void ShowMarkerPositionOnLineTrace(float x1, float x2);
  // The data width P (points of the longest curve); 0 without data.
  int DataWidth() const;
  // Deletes the marker (repaints nothing).
  void DeleteMarker();

  // ---- drawing and coordinates ----
  void Draw(QPainter& painter);
  // The drawing rectangle D and the mapping rectangle M of the client area.
  TRect DrawingRect() const;
  TRect MappingRect() const;
  void GetGraphXYFromWindowPosition(double wx, double wy, double& gx, double& gy);
  void GetWindowPositionFromGraphXY(double gx, double gy, double& wx, double& wy);
  void GetGraphXYDataFromWindowPosition(double wx, double wy, double& gx, double& gy);
  void GetWindowPositionFromGraphXYData(double gx, double gy, double& wx, double& wy);
  long NumGraphChosen(TPoint& p);
  void ResetPanAndZoom() override;
  // Display range of the view: zoom about a window point by f, or to a window rectangle.
  void ZoomAboutPoint(double wx, double wy, double f);
  void ZoomToRect(double left, double top, double right, double bottom);
  // Display range from the data range by the widening rule (x ends equal at 0:
  // the image's x scale + 0.05 when imageScaleAtZero).
  void WidenDisplayRange(bool specialCaseAtZero, bool imageScaleAtZero);

  // ---- tools ----
  virtual void DoMouseDownPointerTool(QMouseEvent* event);
  virtual void DoMouseDownMagnifyingGlass(QMouseEvent* event);
  virtual void DoMouseDownSelectionTool(QMouseEvent* event);
  virtual void DoMouseDownHandTool(QMouseEvent* event);
  virtual void DoMouseDownRulerTool(QMouseEvent* event);
  virtual void DoMouseMovedPointerTool(QMouseEvent* event);
  virtual void DoMouseMovedMagnifyingGlass(QMouseEvent* event);
  virtual void DoMouseMovedSelectionTool(QMouseEvent* event);
  virtual void DoMouseMovedHandTool(QMouseEvent* event);
  virtual void DoMouseMovedRulerTool(QMouseEvent* event);

  // ---- closing, menus, commands ----
  bool AttemptClose() override;
  void SetupMenuCallBacks() override;
  // Every tool, the rectangle selection (a range of the curves) included.
  void SetToolButtons() override;
  // Writes the curves as text; false (with a message) when the file cannot be written.
  bool Save(QString& path);
  bool SaveContent(QString& path);

  // TImageWindowLink: the tag text; a shown image handed back (a stack's next
  // slice, or the image itself again) is plotted; null: the window lets its
  // image go without deleting it.
  QString WindowTagText() const override { return QString::fromLatin1(windowTag); }
  void SetWindowImage(TImage* shown) override;

  // Long line curves are drawn thinned to what their pixels need (off only to
  // compare with the plain drawing).
  static bool thinLongCurves;

  // TGraphStyleHost
  QWidget* GraphWidget() override { return this; }
  void RedrawGraph() override { update(); }

 public slots:
  void doCommandSave() override;
  void doCommandPaste() override;
  void doCommandSaveAs() override;
  void doCommandCopy() override;
  void doFFT();
  void doInverseFFT();
  void doInvert();
  void doPowerSpectrum();
  void on_actionFileMenuAboutToShow() override;
  // The Image menu offers the four transforms above (ImageMenuCommands.cpp).
  void on_actionImageMenuAboutToShow();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  // Shared start of every constructor.
  void StartWindow();
  // n styles, colours and lengths P with the colour walk from the default blue.
  void SetUpCurves(int64_t n, int64_t p, int drawMode);
  // Geometry max(600, P) x 400 at the cascade position, then the tag.
  void PlaceWindow(int64_t p, short tag);
  void SetTitle(const QString& text);
  // Fills the curves and the data range from the image by its kind and mode.
  void FillCurvesFromImage(bool fromConstructor);
  // A new one-row float image of the trace's profile (scale, unit from the trace).
  TImage* ImageFromTrace(TLineTrace* trace);
  // Constructors from two arrays and from two images.
  void BuildFromArrays(const TArray* x, const TArray* y, const char* xTitle, const char* yTitle);
  // The tag number written after "A", or -1.
  int TagNumber() const;
  // Deletes the image unless a stack or volume still lists it.
  void ReleaseImage(TImage* old);
  // Refreshes the style dialog when it exists.
  void RefreshOptions();
  bool PointInMappingRect(const QPoint& p) const;
  // The stack or volume of a slice that AddGraph replaced: the slice stays
  // listed by it, and closing this window deletes it.
  TImageVolumeOwner* retiredOwner = nullptr;
};

// Opens a graph window on an image of display mode 4, 6 or 7; the window takes it over.
void ShowImageInGraphWindow(TImage* image);
