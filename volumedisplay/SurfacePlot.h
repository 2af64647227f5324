#pragma once
// Surface Plot: an image's picture as a 3D height map (Qt Data Visualization),
// in a document window of its own. Lives with volume rendering in the module
// the program loads on first use.

#include <QImage>
#include <QString>

#include "app/TWindow.h"

class Q3DSurface;
class QSurface3DSeries;

// The longest side of the height map drawn: larger pictures are scaled down
// (the axes keep the image's pixel numbers).
inline constexpr int kSurfacePlotMaxSide = 512;

class TSurfacePlotWindow : public TWindow {
  Q_OBJECT

 public:
  // `heights` holds one grey level per image pixel (Format_Grayscale8);
  // `pixels` is the image's size, which the x and z axes run over.
  TSurfacePlotWindow(const QImage& heights, QSize pixels, const QString& title);

  Q3DSurface* graph = nullptr;
  QSurface3DSeries* series = nullptr;
};

// The window, shown and in the Windows menu; null after a message when the
// picture has no pixel.
QWidget* ShowSurfacePlot(const QImage& heights, QSize pixels, const QString& title);
// Installs ShowSurfacePlot as the program's surface plot maker.
void InstallSurfacePlot();
