#pragma once
// The file name a window's picture is offered under (Save Window As Image).

#include <QString>

// The title without the window's tag ("A7 : ") and with "/" and ":" made "_";
// "untitled" when nothing is left.
QString PictureNameOfWindowTitle(const QString& title);
