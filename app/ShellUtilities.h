#pragma once
// Small process-wide helpers of the shell: window titles, counting crystal
// windows, the mouse-button test, the byte-order code, the program's Resources
// folder, a line reader for C files and the dark and light themes.

#include <QString>
#include <cstdio>

class QPalette;
class QWidget;
class TListener;

// Sets the window title to the UTF-8 text; null gives an empty title.
void SetWindowTitleText(QWidget* widget, const char* text);
// Document windows of kind "CryW".
int numberOfOpenCrystalWindows();
// Registers the listener with the application object when there is one.
void addListener(TListener* l);
// 0x4949, "II": the machine is little endian.
int cpuByteOrder();
// True while any mouse button is pressed.
bool isMouseDown();
// The folder of the executable followed by "/../Resources/".
QString getResourcesPath();
// The next non-empty line of the file without leading blanks, at most size - 1
// characters (the one after them is lost); null at the end of the file.
char* ReadLine(char* buffer, long size, FILE* file);

extern bool gDarkMode;
// The Fusion style with the dark palette, once.
void setWindowsDarkTheme();
// Drops the dark style sheet; the style and palette stay.
void setWindowsLightTheme();
bool windowsIsInDarkTheme();
// Windows 10 from build 17763 on, or any later major version.
bool windowsDarkThemeAvailable();
// Whether the running system's version offers the dark theme.
bool DarkThemeAvailableFor(int major, int micro);
QPalette DarkPalette();
