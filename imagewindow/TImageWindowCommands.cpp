#include "imagewindow/TImageWindow.h"

#include "image/TImage.h"

bool TImageWindow::ListenToMessage(TMessage&) { return false; }
TImage* TImageWindow::PowerSpectrumOf(TImage*, const TRect*) { return nullptr; }
bool TImageWindow::SelectionImageRect(TRect&) { return false; }
void TImageWindow::SendPowerSpectrum() {}
void TImageWindow::BroadcastSelectionChanged() {}
void TImageWindow::BroadcastSelectionDeleted() {}
bool TImageWindow::SaveImageToPath(const QString&) { return false; }
void TImageWindow::on_actionSelectionChanged(TImageWindow*) {}
void TImageWindow::on_actionMaskChanged(TImageWindow*) {}
void TImageWindow::on_actionEditMenuAboutToShow() {}
void TImageWindow::on_actionFileMenuAboutToShow() {}
void TImageWindow::doCommandClose() {}
void TImageWindow::doCommandClear() {}
void TImageWindow::doCommandCut() {}
void TImageWindow::doCommandPaste() {}
void TImageWindow::doCommandSelectAll() {}
void TImageWindow::doCommandPrint() {}
void TImageWindow::doCommandCopy() {}
void TImageWindow::doCommandSave() {}
void TImageWindow::doCommandSaveAs() {}
void TImageWindow::doCommandDuplicate() {}
void TImageWindow::doEditImage() {}
void TImageWindow::doCommandThresholdVolume() {}
void TImageWindow::doSetGrayScalePalette() {}
void TImageWindow::doSetBlackBodyPalette() {}
void TImageWindow::doSetRainbowPalette() {}
void TImageWindow::doResetIndexedPalette() {}
void TImageWindow::doSetRGB() {}
void TImageWindow::displayImageModulus() {}
void TImageWindow::displayImagePhase() {}
void TImageWindow::displayImageModulusSquare() {}
void TImageWindow::displayImageRealPart() {}
void TImageWindow::displayImageImaginaryPart() {}
void TImageWindow::extractImageModulus() {}
void TImageWindow::extractImagePhase() {}
void TImageWindow::extractImageModulusSquare() {}
void TImageWindow::extractImageRealPart() {}
void TImageWindow::extractImageImaginaryPart() {}
void TImageWindow::contextMenuEvent(QContextMenuEvent* e) { TWindow::contextMenuEvent(e); }
void TImageWindow::ExtractImage(int, const char*) {}
void TImageWindow::SetComplexDisplayMode(int) {}
void TImageWindow::TakeReceivedImage(TImage*) {}
