#include "app/TWindow.h"

#include <QString>

#include "core/UserMessages.h"

TWindow::TWindow(TCommander* commander) : QMainWindow(nullptr), TListener(commander) {
  setFocusPolicy(Qt::ClickFocus);
}

TWindow::~TWindow() = default;

void TWindow::WriteInfo(const char* text) {
  QString line = text ? QString::fromUtf8(text) : QString();
  line += QLatin1Char('\n');
  Report(line);
}
