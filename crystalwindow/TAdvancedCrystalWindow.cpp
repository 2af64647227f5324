// The crystal window of opened structures, with its Info and Sites panels.
#include "crystalwindow/TAdvancedCrystalWindow.h"

TAtomSitePaletteWindow::TAtomSitePaletteWindow(QWidget* parent) : QWidget(parent) { setFixedWidth(40); }

TAdvancedCrystalWindow::TAdvancedCrystalWindow(TCrystal* c, QString path) : TCrystalWindow(static_cast<TCommander*>(nullptr)) {
  crystal = c;
  filePath = path;
}
TAdvancedCrystalWindow::~TAdvancedCrystalWindow() {}
void TAdvancedCrystalWindow::WriteInfo(const char* text) { TCrystalWindow::WriteInfo(text); }
void TAdvancedCrystalWindow::setRenderer(RendererType type) { TCrystalWindow::setRenderer(type); }
void TAdvancedCrystalWindow::toggleBottomDockVisibillity() {}
