/*
 * Turns a grey picture into a 3D height map in a window. InstallSurfacePlot registers
 * ShowSurfacePlot as the maker; that function checks the sizes, builds the window, shows it and
 * enters it in the Windows menu. The heights may be scaled down on the way, while the separate
 * pixel size keeps the axes in image coordinates.
 */
#include "volumedisplay/SurfacePlot.h"

#include <Q3DSurface>
#include <QHeightMapSurfaceDataProxy>
#include <QSurface3DSeries>
#include <QValue3DAxis>
#include <QWidget>

#include "app/WindowsMenu.h"
#include "core/FourCC.h"
#include "core/UserMessages.h"
#include "volume/VolumeViews.h"

TSurfacePlotWindow::TSurfacePlotWindow(const QImage& heights, QSize pixels, const QString& title) : TWindow(nullptr) {
  kind = FourCC("SrfP");
  setWindowTitle(title);
  QImage map = heights;
  if (map.width() > kSurfacePlotMaxSide || map.height() > kSurfacePlotMaxSide)
    map = map.scaled(kSurfacePlotMaxSide, kSurfacePlotMaxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  graph = new Q3DSurface();
  graph->setObjectName(QStringLiteral("surfacePlotGraph"));
  auto* proxy = new QHeightMapSurfaceDataProxy(map);
  // A 2048 x 1024 image is drawn from a 512 x 256 map, yet x still runs from 0 to 2047.
  proxy->setValueRanges(0.0f, float(pixels.width() - 1), 0.0f, float(pixels.height() - 1));
  series = new QSurface3DSeries(proxy);
  series->setItemLabelFormat(QStringLiteral("(@xLabel, @zLabel): @yLabel"));
  series->setDrawMode(QSurface3DSeries::DrawSurface);
  graph->addSeries(series);
  graph->axisX()->setLabelFormat(QStringLiteral("%.0f"));
  graph->axisX()->setRange(0.0f, float(pixels.width() - 1));
  graph->axisZ()->setLabelFormat(QStringLiteral("%.0f"));
  graph->axisZ()->setRange(0.0f, float(pixels.height() - 1));
  graph->axisY()->setTitle(QStringLiteral("Intensity"));
  graph->axisY()->setTitleVisible(true);
  graph->axisY()->setAutoAdjustRange(true);
  // The graph is a QWindow, so it needs this container to sit in a widget layout; the container
  // takes ownership of it, as the graph does of the series.
  QWidget* view = QWidget::createWindowContainer(graph, this);
  view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  view->setFocusPolicy(Qt::StrongFocus);
  setCentralWidget(view);
  resize(800, 600);
}

QWidget* ShowSurfacePlot(const QImage& heights, QSize pixels, const QString& title) {
  // A side of one pixel would give its axis the empty range 0 to 0.
  if (heights.isNull() || pixels.width() < 2 || pixels.height() < 2) {
    PutMessage(QStringLiteral("A surface plot needs an image of at least 2 x 2 pixels."));
    return nullptr;
  }
  auto* window = new TSurfacePlotWindow(heights, pixels, title);
  window->show();
  AddWindowToWindowsMenu(window);
  return window;
}

void InstallSurfacePlot() { SetSurfacePlotMaker(&ShowSurfacePlot); }
