#include "imagewindow/TImageWindow.h"

#include <QPixmap>

#include "core/MovieRecorder.h"
#include "image/TImage.h"

TImageWindow::TImageWindow(TRect& rect, QString& title, TImage* img, TCommander* commander)
    : TWindow(commander), image(img) {
  kind = FourCC("iwnd");
}
TImageWindow::TImageWindow(TImage* img, TCommander* commander) : TWindow(commander), image(img) {
  kind = FourCC("iwnd");
}
TImageWindow::~TImageWindow() {}
void TImageWindow::AssignWindowTag(short) {}
QSizeF TImageWindow::GetIdealSize(TPoint&) { return QSizeF(); }
void TImageWindow::SetWindowRect(TRect*) {}
void TImageWindow::SizeAndPosition(short, short, float) {}
void TImageWindow::SetMagnification(float) {}
void TImageWindow::ResetPanAndZoom() {}
void TImageWindow::DoZoomOut() {}
void TImageWindow::DoZoomIn() {}
void TImageWindow::ZoomAboutPoint(QPoint, double) {}
bool TImageWindow::ZoomToRectangle(const FRect&) { return false; }
void TImageWindow::PanBy(int, int) {}
void TImageWindow::WindowToImagePoint(TPoint&) {}
void TImageWindow::WindowToImagePoint(FPoint&) {}
void TImageWindow::WindowToImagePoint(QPoint&) {}
void TImageWindow::WindowToImagePoint(QPointF&) {}
void TImageWindow::ImageToWindowPoint(TPoint&) {}
void TImageWindow::ImageToWindowPoint(FPoint&) {}
void TImageWindow::ImageToWindowPoint(QPoint&) {}
void TImageWindow::ImageToWindowPoint(QPointF&) {}
void TImageWindow::WindowToImageRect(TRect&) {}
void TImageWindow::WindowToImageRect(FRect&) {}
void TImageWindow::WindowToImageRect(QRect&) {}
void TImageWindow::WindowToImageRect(QRectF&) {}
void TImageWindow::ImageToWindowRect(TRect&) {}
void TImageWindow::ImageToWindowRect(FRect&) {}
void TImageWindow::ImageToWindowRect(QRect&) {}
void TImageWindow::ImageToWindowRect(QRectF&) {}
double TImageWindow::ScreenToObjectX(double x) { return x; }
double TImageWindow::ScreenToObjectY(double y) { return y; }
double TImageWindow::ObjectToScreenX(double x) { return x; }
double TImageWindow::ObjectToScreenY(double y) { return y; }
int TImageWindow::ScreenToObjectX(int x) { return x; }
int TImageWindow::ScreenToObjectY(int y) { return y; }
int TImageWindow::ObjectToScreenX(int x) { return x; }
int TImageWindow::ObjectToScreenY(int y) { return y; }
bool TImageWindow::GetImageCalibration(float&, int32_t&) { return false; }
QImage TImageWindow::qImage() { return QImage(); }
QPixmap* TImageWindow::getPixmap() { return nullptr; }
QByteArray TImageWindow::getPixels() { return QByteArray(); }
void TImageWindow::AddObject(TObject* o) { TWindow::AddObject(o); }
void TImageWindow::DoUpdate() {}
void TImageWindow::UpdateImage(bool) {}
bool TImageWindow::AttemptClose() { return true; }
void TImageWindow::SetupMenuCallBacks() { TWindow::SetupMenuCallBacks(); }
void TImageWindow::SetWindowImage(TImage* i) { image = i; }
void TImageWindow::paintEvent(QPaintEvent*) {}
void TImageWindow::resizeEvent(QResizeEvent* e) { TWindow::resizeEvent(e); }
void TImageWindow::closeEvent(QCloseEvent* e) { TWindow::closeEvent(e); }
void TImageWindow::Construct(int, int, const QString&, bool) {}
void TImageWindow::DrawContent(QPainter&) {}
void TImageWindow::DeleteOwnedImage() {}

TImage* FindImageWithWindowTag(const char*) { return nullptr; }
TImage* FindImageWithWindowName(const char*) { return nullptr; }
void DrawImageDisplaySettings(TImage*, bool) {}
void TestGaussianRandomNumbers() {}
