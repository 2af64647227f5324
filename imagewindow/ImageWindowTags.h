#pragma once
// The window tags A0 to A499 that image, graph and table windows share: one
// process-wide table of 500 flags (gImageWindowTags, declared with the table
// window), made on first use.

#include <QByteArray>
#include <QString>

// Ensures the table exists and answers it.
unsigned char* ImageWindowTagTable();

// Takes a tag for a new window. A negative request takes the lowest free
// number, or answers -1 when all 500 are in use. A request of 500 or more
// shows "Please use a window tag in the range 0-499" and takes 499. A number
// already in use is taken again.
int TakeImageWindowTag(int requested);

// Frees the number of a tag text ("A7"); an empty or malformed text frees nothing.
void ReleaseImageWindowTag(const char* tagText);
void ReleaseImageWindowTag(int number);

// The number in a tag text, or -1.
int ImageWindowTagNumber(const char* tagText);

// "A%d" for a number, empty for a negative one.
QByteArray ImageWindowTagText(int number);

// The window title "tag : name" in UTF-8, cut to 255 bytes on a character
// boundary; an empty name reads "untitled".
QString ImageWindowTitle(const QByteArray& tagText, const QString& name);

// Cuts UTF-8 text to at most maxBytes bytes without splitting a character.
QByteArray TruncateUtf8(const QByteArray& text, int maxBytes);
