/*
 * Collects small helpers that keep nothing between calls, except for the theme setters, which
 * share the flag gDarkMode. Each setter tests that flag first, so a repeated call changes nothing.
 * Both setters need a running QApplication, because they work through its style, palette and style
 * sheet.
 */
#include "app/ShellUtilities.h"

#include <QApplication>
#include <QColor>
#include <QGuiApplication>
#include <QOperatingSystemVersion>
#include <QPalette>
#include <QStyleFactory>
#include <QWidget>

#include "app/TQuarvelApplication.h"
#include "app/TWindow.h"
#include "app/TWindowList.h"
#include "core/FourCC.h"

bool gDarkMode = false;

void SetWindowTitleText(QWidget* widget, const char* text) {
  if (widget) widget->setWindowTitle(QString::fromUtf8(text ? text : ""));
}

int numberOfOpenCrystalWindows() {
  int n = 0;
  // The cast gives null for windows of another class, so their entries are passed over before kind
  // is read.
  for (TWindowEntry* e = gQuarvelDocuments.head; e; e = e->next)
    if (auto* w = qobject_cast<TWindow*>(e->window); w && w->kind == FourCC("CryW")) ++n;
  return n;
}

void addListener(TListener* l) {
  if (gTheApp && l) AddListenerToCommander(gTheApp, l);
}

int cpuByteOrder() { return 0x4949; }

bool isMouseDown() { return QGuiApplication::mouseButtons() != Qt::NoButton; }

QString getResourcesPath() { return QCoreApplication::applicationDirPath() + QStringLiteral("/../Resources/"); }

char* ReadLine(char* buffer, long size, FILE* file) {
  if (!buffer || size < 1 || !file) return nullptr;
  long i = 0;
  while (i < size) {
    const int c = std::fgetc(file);
    const unsigned char byte = static_cast<unsigned char>(c);
    // c is kept as an int so that EOF differs from data; a 0xFF byte ends the text in the same
    // way. Text gathered so far is still returned, so a last line without a line end is not lost.
    if (c == EOF || byte == 0xFF) {
      if (i == 0) return nullptr;
      buffer[i] = '\0';
      return buffer;
    }
    if (byte == '\n' || byte == '\r') {
      // Skips empty lines and also the '\n' of a "\r\n" pair, whose '\r' ended the previous call.
      if (i == 0) continue;
      buffer[i] = '\0';
      return buffer;
    }
    if (byte == ' ' && i == 0) continue;
    buffer[i++] = static_cast<char>(byte);
  }
  // The buffer is full, so the last character read gives way to the terminator. With size 4 and
  // "abcdef" the result is "abc", and the next call starts at 'e'.
  buffer[size - 1] = '\0';
  return buffer;
}

QPalette DarkPalette() {
  QPalette p;
  const QColor dark(53, 53, 53), blue(42, 130, 218), grey(128, 128, 128);
  p.setColor(QPalette::Window, dark);
  p.setColor(QPalette::WindowText, Qt::white);
  p.setColor(QPalette::Base, QColor(25, 25, 25));
  p.setColor(QPalette::AlternateBase, dark);
  p.setColor(QPalette::ToolTipBase, blue);
  p.setColor(QPalette::ToolTipText, Qt::white);
  p.setColor(QPalette::Text, Qt::white);
  p.setColor(QPalette::Button, dark);
  p.setColor(QPalette::ButtonText, Qt::white);
  p.setColor(QPalette::Link, blue);
  p.setColor(QPalette::Highlight, blue);
  p.setColor(QPalette::HighlightedText, Qt::black);
  // setColor without a group sets all groups, so the lines that name a group must come after
  // those. darker(200) halves the brightness, from 128 to about 64.
  p.setColor(QPalette::Active, QPalette::Button, grey.darker(200));
  p.setColor(QPalette::Disabled, QPalette::ButtonText, grey);
  p.setColor(QPalette::Disabled, QPalette::WindowText, grey);
  p.setColor(QPalette::Disabled, QPalette::Text, grey);
  p.setColor(QPalette::Disabled, QPalette::Light, dark);
  return p;
}

void setWindowsDarkTheme() {
  if (gDarkMode) return;
  gDarkMode = true;
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QApplication::setPalette(DarkPalette());
  qApp->setStyleSheet(
      QStringLiteral("QToolTip { color: #ffffff; background-color: #2a82da; border: 1px solid white; }"));
}

void setWindowsLightTheme() {
  if (!gDarkMode) return;
  gDarkMode = false;
  qApp->setStyleSheet(QString());
}

bool windowsIsInDarkTheme() { return gDarkMode; }

// Build 10.0.17762 gives false and 10.0.17763 gives true; above major version 10 the build is not
// looked at.
bool DarkThemeAvailableFor(int major, int micro) { return major == 10 ? micro > 17762 : major > 10; }

bool windowsDarkThemeAvailable() {
  const QOperatingSystemVersion v = QOperatingSystemVersion::current();
  return DarkThemeAvailableFor(v.majorVersion(), v.microVersion());
}
