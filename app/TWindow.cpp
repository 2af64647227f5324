#include "app/TWindow.h"

#include <QString>

#include "core/UserMessages.h"

TWindow::TWindow(TCommander* commander) : QMainWindow(nullptr), TListener(commander) {
  setFocusPolicy(Qt::ClickFocus);
}

TWindow::~TWindow() = default;

bool TWindow::GetShadingLight(float light[3]) {
  if (kind != FourCC("CryW")) return false;
  for (int i = 0; i < 3; ++i) light[i] = kDefaultCrystalLight[i];
  return true;
}

void TWindow::WriteInfo(const char* text) {
  QString line = text ? QString::fromUtf8(text) : QString();
  line += QLatin1Char('\n');
  Report(line);
}
