#pragma once
// "Search Structure Database..." opens a window of a library above this one:
// that library installs how the window is made.

class QWidget;

using TDatabaseSearchWindowMaker = QWidget* (*)();
void SetDatabaseSearchWindowMaker(TDatabaseSearchWindowMaker maker);
TDatabaseSearchWindowMaker GetDatabaseSearchWindowMaker();
